// fuzz_maprender: a map from an arbitrary add-on over the sample game, rendered and played. The
// input is a WAD file (lumps of any size); its first map marker followed by THINGS is loaded, the
// view is drawn from spots spread over the level at two screen sizes, and the player walks,
// strafes, turns, uses and fires for a few tics, the view drawn after each. Seeds (seed_corpus):
// each map of the data files in a WAD of its own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "c_cvars.h"
#include "d_player.h"
#include "g_state.h"
#include "i_system.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_data.h"
#include "r_main.h"
#include "test_support.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

static std::string path;

// The name of the first map of the add-on (a marker followed by THINGS), or "". The directory
// sorts lumps by namespace, so the add-on's lumps are told by their file.
static std::string FirstMap() {
    const std::string base = W_LumpFileName(0);
    char name[9];
    for (int i = 0; i + 1 < numlumps; i++)
        if (W_LumpNameIs(i + 1, "THINGS") && base != W_LumpFileName(i + 1)) {
            W_CopyLumpName(name, i);
            return name;
        }
    return "";
}

static void DrawViewFrom(Fixed x, Fixed y, Fixed z, Angle angle) {
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(x, y, z, angle, 0);
    R_RenderView();
    V_UnlockCanvas(&Screen);
}

// The view from the middle of a few subsectors spread over the level, at the eye height above the
// floor, each looking another way.
static void DrawSpots() {
    int step = numsubsectors / 6 > 0 ? numsubsectors / 6 : 1;
    for (int i = 0, n = 0; i < numsubsectors; i += step, n++) {
        const Subsector *ss = &subsectors[i];
        int64_t sx = 0, sy = 0;
        for (int k = 0; k < ss->numlines; k++) {
            sx += (int64_t)segs[ss->firstline + k].v1->x + segs[ss->firstline + k].v2->x;
            sy += (int64_t)segs[ss->firstline + k].v1->y + segs[ss->firstline + k].v2->y;
        }
        Fixed x = (Fixed)(sx / (2 * ss->numlines)), y = (Fixed)(sy / (2 * ss->numlines));
        DrawViewFrom(x, y, (Fixed)((int64_t)ss->sector->floorheight + 41 * FRACUNIT), (Angle)n * 0x3456789u);
    }
}

// A few tics of the player moving, the player's view drawn after each.
static void PlayTics() {
    Player *p = &players[0];
    if (!p->body) return;
    for (int t = 0; t < 12; t++) {
        p->cmd = {};
        p->cmd.forwardmove = (int16_t)(t & 4 ? -0x3200 : 0x3200);
        p->cmd.sidemove = (int16_t)(t & 2 ? 0x2800 : -0x2800);
        p->cmd.yaw = (int16_t)(t * 0x0321);
        p->cmd.buttons = (byte)((t & 1 ? TCB_ATTACK : 0) | (t % 3 == 0 ? TCB_USE : 0));
        P_PlayTick();
        GameTic++;
        if (!p->body) return;
        V_LockCanvas(&Screen);
        R_DrawPlayerView(p);
        V_UnlockCanvas(&Screen);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = [] {
        path = "/tmp/fuzz_maprender_" + std::to_string(getpid()) + ".wad";
        bool ok = StartEngine({.zone = 256 << 20,
                               .cvars = true,
                               .files = {DataPath("sample.wad")},
                               .palette = true,
                               .graphics = true,
                               .game = true,
                               .width = 320,
                               .height = 200,
                               .sprites = true});
        PrintSuppressed = true;
        R_FreeGraphics();
        W_Shutdown();
        return ok;
    }();
    if (!ready || size < 12) return 0;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    bool written = fwrite(data, 1, size, f) == size;
    if (fclose(f) != 0 || !written) return 0;

    std::string base = DataPath("sample.wad");
    const char *files[] = {base.c_str(), path.c_str(), nullptr};
    W_InitMultipleFiles(files);
    std::string map = FirstMap();
    if (!map.empty() && !R_TryLoadGraphics() && !R_TryLoadSpriteDefs(SpriteNames, 1)) {
        ErrorJumpArmed = true;
        try {
            for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i == 0;
            P_ResetPlayer(0);
            P_OpenMap(map.c_str(), 0);
            for (int s : {0, 1}) {
                V_UnlockCanvas(&Screen);
                if (!V_AllocCanvas(&Screen, 320 << s, 200 << s, 8)) break;
                DrawSpots();
            }
            PlayTics();
        } catch (...) {
            ErrorText[0] = 0;
        }
        ErrorJumpArmed = false;
    }
    R_FreeGraphics();
    W_Shutdown();
    return 0;
}
