// fuzz_polyobj: polyobject spawning and moving over damaged layouts. A level with two polyobjects
// (one from a start line, one from explicit lines) is compiled once; each input is a list of
// 4-byte edits (lump: 0 SEGS, 1 LINEDEFS, 2 THINGS; a 16-bit offset; a byte) applied to it, and
// when the level loads its polyobjects are rotated, moved and opened as doors for a while.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "i_system.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_poly.h"
#include "p_setup.h"
#include "r_data.h"
#include "test_support.h"
#include "w_wad.h"

static const char *Level = R"(map MAP01
format extended
sector room walls WALL1
  loop 0 0 0 512 512 512 512 0
sector hidden walls WALL1
  loop 1024 0 1024 256 1400 256 1400 0
  hole 1100 100 1164 100 1164 164 1100 164
  hole 1200 100 1264 100 1264 164 1200 164
line 1100 100 1164 100 special 1 args 1 2 0 0 0
line 1200 100 1264 100 special 5 args 2 1 1 3 0
line 1264 100 1264 164 special 5 args 2 2 0 0 0
line 1264 164 1200 164 special 5 args 2 3 0 0 0
line 1200 164 1200 100 special 5 args 2 4 0 0 0
thing 1090 132 type 9300 angle 1
thing 100 250 type 9301 angle 1
thing 1190 132 type 9300 angle 2
thing 300 250 type 9302 angle 2
thing 200 400 type 1
)";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string path;
    static WadWriter base;
    static bool ready = [] {
        base.iwad = true;
        AddMiniBaseLumps(base);
        if (!AddCompiledMap(base, Level)) return false;
        path = "/tmp/fuzz_polyobj_" + std::to_string(getpid()) + ".wad";
        bool ok = base.write(path) &&
                  StartEngine({.zone = 64 << 20, .cvars = true, .files = {path}, .palette = true});
        PrintSuppressed = true;
        W_Shutdown();
        return ok;
    }();
    if (!ready) return 0;
    WadWriter wad = base;
    static const char *const targets[] = {"SEGS", "LINEDEFS", "THINGS"};
    for (size_t i = 0; i + 4 <= size && i < 256; i += 4) {
        const char *name = targets[data[i] % 3];
        size_t at = (size_t)(data[i + 1] | data[i + 2] << 8);
        for (WadLump &l : wad.lumps)
            if (l.name == name && at < l.data.size()) l.data[at] = data[i + 3];
    }
    W_Shutdown();
    if (!wad.write(path)) return 0;
    const char *files[] = {path.c_str(), nullptr};
    W_InitMultipleFiles(files);
    if (R_TryLoadGraphics() || R_TryLoadSpriteDefs(SpriteNames, 1)) {
        R_FreeGraphics();
        W_Shutdown();
        return 0;
    }
    ErrorJumpArmed = true;
    try {
        P_OpenMap("MAP01", 0);
        int seed = size ? data[0] : 0;
        for (int n = 1; n <= 2; n++) {
            if (!PO_Find(n)) continue;
            EV_RotatePoly(nullptr, n, seed, 32, 1, true);
            EV_MovePoly(nullptr, n, 4 * FRACUNIT, (Angle)seed << 24, 64 * FRACUNIT, true);
            EV_OpenPolyDoor(nullptr, n, 8 * FRACUNIT, 0, 4, 32 * FRACUNIT, PODOOR_SLIDE);
        }
        for (int t = 0; t < 40; t++) P_TickThinkers();
    } catch (...) {
        ErrorText[0] = 0;
    }
    ErrorJumpArmed = false;
    R_FreeGraphics();
    W_Shutdown();
    return 0;
}
