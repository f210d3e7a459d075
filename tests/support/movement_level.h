// movement_level: shared by the movement and traversal tests: small levels built from map sources and
// objects placed in them.
#pragma once
#include <string>
#include <vector>

#include "c_cvars.h"
#include "d_player.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_spec.h"
#include "p_trace.h"
#include "p_user.h"
#include "r_data.h"
#include "s_sound.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

// A level of side-by-side strips (x0..x1, 0..depth) with the given floors and ceilings; extra is
// appended to the source (line and thing statements).
struct Strip {
    int x0, x1, floor = 0, ceiling = 128;
};

inline std::string StripsMap(const std::vector<Strip> &strips, const std::string &extra = "",
                             int depth = 256) {
    std::string src = "map MAP01\nformat extended\n";
    int n = 0;
    for (const Strip &s : strips) {
        src += "sector s" + std::to_string(n++) + " floor " + std::to_string(s.floor) + " ceiling " +
               std::to_string(s.ceiling) + " walls WALL1 face WALL1\n";
        src += "  loop " + std::to_string(s.x0) + " 0 " + std::to_string(s.x0) + " " + std::to_string(depth) +
               " " + std::to_string(s.x1) + " " + std::to_string(depth) + " " + std::to_string(s.x1) + " 0\n";
    }
    return src + extra;
}

inline int NextPlayerSlot;

// Opens the map in a fresh zone, with no sound playing and no line triggered.
inline void LoadLevel(const std::string &source) {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {source})},
                 .palette = true,
                 .graphics = true,
                 .map = "MAP01"});
    S_LevelStart();
    NextPlayerSlot = 0;
}

inline Actor *Spawn(int type, int x, int y, Fixed z = ONFLOORZ) {
    return P_SpawnActor(x * FRACUNIT, y * FRACUNIT, z, type);
}

// A player body in the next free player slot, the player as a new game starts it.
inline Actor *SpawnPlayerBody(int x, int y) {
    int n = NextPlayerSlot++ % MAXPLAYERS;
    P_ResetPlayer(n);
    Player *p = &players[n];
    Actor *a = Spawn(MT_PLAYER, x, y);
    a->player = p;
    p->body = a;
    return a;
}
