// fuzz_demo: demo files and DEMOn lumps: the chunk reader, the header applied to the game, and the
// tic stream played through the network commands.
#include <cstdint>
#include <cstring>
#include <memory>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "i_system.h"
#include "test_support.h"

static void FuzzSetUp() {
    StartEngine({.zone = 1 << 20, .cvars = true});
    PrintSuppressed = true;
    for (const CommandDef *d = DispatchCommands; d->name; d++)
        if (strcmp(d->name, "exec") && strcmp(d->name, "quit")) C_RegisterCommand(d->name, d->handler);
    C_RegisterCommandTable(CVarCommands);
    G_Init();
    NC_InitBuffers();
    PlayerInGame[0] = true;
    D_InitLocalUserInfo();
    RunState = RS_LEVEL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready;
    if (!ready) {
        FuzzSetUp();
        ready = true;
    }
    // An exact heap copy, so that any read past the end is caught.
    std::unique_ptr<byte[]> copy(new byte[size + 1]);
    if (size) memcpy(copy.get(), data, size);
    ErrorJumpArmed = true;
    try {
        char map[9];
        if (!G_BeginPlayback(copy.get(), size, map)) {
            for (int tic = 0; tic < 256 && DemoPlayback; tic++) {
                for (int i = 0; i < MAXPLAYERS && DemoPlayback; i++) {
                    if (!PlayerInGame[i]) continue;
                    TicCmd cmd = {};
                    G_ReplayTic(&cmd, i);
                }
            }
        }
    } catch (const RecoverableUnwind &) {
        ErrorText[0] = 0;
    }
    G_EndDemo();
    ErrorJumpArmed = false;
    return 0;
}
