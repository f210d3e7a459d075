// fuzz_mapload: map loading over arbitrary map lumps, and the specials of a map that loads. The
// first input byte picks the format (bit 0: extended, with a BEHAVIOR lump); the rest is cut into
// THINGS, LINEDEFS, SIDEDEFS, VERTEXES, SEGS, SSECTORS, NODES, SECTORS, REJECT, BLOCKMAP (and
// BEHAVIOR), each a 16-bit little-endian length and that many bytes, which follow the small base
// lumps as MAP01. A map that loads gets a player and a monster; every line is triggered by both
// with its own activation kind, and the player stands in sectors for a few tics.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "c_cvars.h"
#include "d_player.h"
#include "i_system.h"
#include "test_support.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_spec.h"
#include "p_user.h"
#include "r_data.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

static std::string path;
static WadWriter base;  // the base lumps, made once

// Triggers every line and runs the sector effects of a loaded map.
static void RunSpecials() {
    if (!numlines || !numsectors) return;
    Fixed x = lines[0].v1->x + lines[0].dx / 2, y = lines[0].v1->y + lines[0].dy / 2;
    P_ResetPlayer(0);
    Actor *body = P_SpawnActor(x, y, ONFLOORZ, MT_PLAYER);
    body->player = &players[0];
    players[0].body = body;
    Actor *imp = P_SpawnActor(x, y, ONFLOORZ, MT_TROOP);
    for (int i = 0; i < numlines; i++) {
        int kind = (lines[i].flags & ML_SPAC_MASK) >> ML_SPAC_SHIFT;
        P_TriggerLine(&lines[i], body, i & 1, kind);
        P_TriggerLine(&lines[i], imp, 0, kind == SPAC_CROSS ? SPAC_MCROSS : kind);
    }
    for (int s = 0; s < numsectors && s < 64; s++) {
        P_UnlinkActor(body);
        body->x = sectors[s].soundorg.x;
        body->y = sectors[s].soundorg.y;
        P_LinkActor(body);
        body->z = body->subsector->sector->floorheight;
        players[0].health = body->health = 100;
        for (int t = 0; t < 4; t++, LevelTime++) {
            P_PlayerSectorEffects(&players[0]);
            P_TickSpecials();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = [] {
        base.iwad = true;
        AddMiniBaseLumps(base);
        path = "/tmp/fuzz_mapload_" + std::to_string(getpid()) + ".wad";
        // The palette tables take long to build and do not depend on the map.
        bool ok = base.write(path) &&
                  StartEngine({.zone = 256 << 20, .cvars = true, .files = {path}, .palette = true});
        PrintSuppressed = true;
        W_Shutdown();
        return ok;
    }();
    if (!ready || size == 0) return 0;

    static const char *const maplumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                           "SEGS",   "SSECTORS", "NODES",    "SECTORS",
                                           "REJECT", "BLOCKMAP", "BEHAVIOR"};
    bool extended = data[0] & 1;
    WadWriter wad = base;
    wad.add("MAP01");
    FuzzChunks in{data, size, 1};
    for (int i = 0; i < (extended ? 11 : 10); i++) wad.add(maplumps[i], in.next());
    if (!wad.write(path)) return 0;

    const char *files[] = {path.c_str(), nullptr};
    W_InitMultipleFiles(files);
    if (!R_TryLoadGraphics() && !R_TryLoadSpriteDefs(SpriteNames, 1)) {
        ErrorJumpArmed = true;
        try {
            P_OpenMap("MAP01", 0);
            RunSpecials();
        } catch (...) {
            ErrorText[0] = 0;
        }
        ErrorJumpArmed = false;
    }
    R_FreeGraphics();
    W_Shutdown();
    return 0;
}
