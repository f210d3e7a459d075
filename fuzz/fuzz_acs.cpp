// fuzz_acs: the BEHAVIOR reader and the interpreter over arbitrary bytecode. The input is the
// lump; its open scripts and scripts 0..15 run for a few tics in a small extended level with a
// monster and a polyobject.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "i_system.h"
#include "mini_game.h"
#include "p_acs.h"
#include "p_info.h"
#include "p_mobj.h"
#include "test_support.h"
#include "z_zone.h"

// Feeds each input as a script lump to an engine that is started once per process and then reused,
// level included. An input is copied into the zone, loaded, and, if the loader accepts it, its
// scripts are started and ticked. Cleanup runs whether or not the load succeeded, and it frees the
// leftover script instances before the lump.
static const char *Level = R"(map MAP01
format extended
sector room walls WALL1 tag 5
  loop 0 0 0 512 512 512 512 0
sector hidden walls WALL1
  loop 1024 0 1024 256 1280 256 1280 0
  hole 1100 100 1164 100 1164 164 1100 164
line 0 0 0 512 flags 0
line 1100 100 1164 100 special 1 args 1 0 0 0 0
thing 1090 132 type 9300 angle 1
thing 100 250 type 9301 angle 1
thing 64 64 type 1
thing 300 300 type 3004 tid 9
)";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The initializer of a function-level static runs on the first call only, so later inputs
    // reuse its result, and a failed start turns every one of them away.
    static bool ready = [] {
        std::string dir = "/tmp/fuzz_acs_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
        bool ok = StartEngine({.zone = 64 << 20,
                               .cvars = true,
                               .files = {WriteMiniGame(dir, {Level})},
                               .palette = true,
                               .graphics = true,
                               .map = "MAP01"});
        PrintSuppressed = true;
        return ok;
    }();
    if (!ready || size > (1 << 20)) return 0;
    // The extra byte holds a zero just past the lump, while the loader is still told the true
    // size; an empty input thus gets a one-byte block.
    uint8_t *lump = (uint8_t *)Z_Malloc(size + 1, PU_STATIC, nullptr);
    memcpy(lump, data, size);
    lump[size] = 0;
    P_ClearScripts();
    if (P_LoadBehavior(lump, (int)size, "BEHAVIOR")) {
        P_RunOpenScripts();
        // The last argument is false for scripts 0 to 7 and true for 8 to 15, so both values meet
        // even and odd fifth arguments.
        for (int s = 0; s < 16; s++) P_StartScript(nullptr, nullptr, s, "MAP01", s & 1, s, 1, 2, s >= 8);
        for (int t = 0; t < 4; t++) P_TickScripts();
    }
    // The link is read before the free, because the instance that holds it is gone afterwards.
    for (ScriptInstance *s = ScriptRunHead, *next; s; s = next) {
        next = s->next;
        Z_Free(s);
    }
    P_ClearScripts();
    Z_Free(lump);
    return 0;
}
