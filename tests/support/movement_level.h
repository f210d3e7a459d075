// movement_level: shared by the movement and traversal tests: small levels built from map sources, objects
// placed in them, and recorders of what the movement code asks of the modules it calls.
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
#include "r_data.h"
#include "s_sound.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

struct TriggerCall {
    Line *line;
    Actor *thing;
    int side, kind;
};
struct HurtCall {
    Actor *target, *inflictor, *source;
    int damage, means;
};

inline std::vector<TriggerCall> Triggers;
inline std::vector<HurtCall> Hurts;
inline std::vector<std::string> Sounds;
inline bool (*OnTrigger)(Line *line, Actor *thing);  // runs inside the trigger when set
inline std::vector<Actor *> Touched;                 // items touched by a PICKUP object

// The test programs that include this header are linked with --allow-multiple-definition
// (tests/CMakeLists.txt), so these definitions take the place of the engine's: the line
// triggers, damage, item pickups and sounds that the movement code asks for are recorded and
// nothing else happens. Each program includes this header once.
bool P_TriggerLine(Line *line, Actor *thing, int side, int kind) {
    Triggers.push_back({line, thing, side, kind});
    return OnTrigger ? OnTrigger(line, thing) : true;
}
void P_HurtActor(Actor *target, Actor *inflictor, Actor *source, int damage, int means) {
    Hurts.push_back({target, inflictor, source, damage, means});
}
void P_SpecialThing(Actor *special, Actor *) { Touched.push_back(special); }
void S_PlaySound(Actor *, int, const char *name, float, int) { Sounds.push_back(name); }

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

// Opens the map in a fresh zone; the recorders above start empty.
inline void LoadLevel(const std::string &source) {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {source})},
                 .palette = true,
                 .graphics = true,
                 .map = "MAP01"});
    Triggers.clear();
    Hurts.clear();
    Sounds.clear();
    Touched.clear();
}

inline Actor *Spawn(int type, int x, int y, Fixed z = ONFLOORZ) {
    return P_SpawnActor(x * FRACUNIT, y * FRACUNIT, z, type);
}

// A player body in the next free player slot.
inline Actor *SpawnPlayerBody(int x, int y) {
    static int next;
    Player *p = &players[next++ % MAXPLAYERS];
    Actor *a = Spawn(MT_PLAYER, x, y);
    a->player = p;
    p->body = a;
    return a;
}
