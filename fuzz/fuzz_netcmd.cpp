// fuzz_netcmd: tic streams from peers and demos: measuring, reading, running their commands, user information.
#include <cstdint>
#include <cstring>
#include <memory>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "i_system.h"
#include "test_support.h"
#include "m_bytes.h"
#include "z_zone.h"

static void FuzzSetUp() {
    StartEngine({.zone = 1 << 20, .cvars = true});
    PrintSuppressed = true;
    for (const CommandDef *d = DispatchCommands; d->name; d++)
        if (strcmp(d->name, "exec") && strcmp(d->name, "quit")) C_RegisterCommand(d->name, d->handler);
    C_RegisterCommandTable(CVarCommands);
    G_Init();
    NC_InitBuffers();
    for (bool &in : PlayerInGame) in = true;
    D_InitLocalUserInfo();
    RunState = RS_LEVEL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready;
    if (!ready) {
        FuzzSetUp();
        ready = true;
    }
    if (size == 0) return 0;
    // The first byte picks the sender, the slot and whether this is a network game.
    int player = data[0] & 7;
    int slot = (data[0] >> 3) % BACKUPTICS;
    NetGame = (data[0] & 0x80) != 0;
    // An exact heap copy, so that any read past the end is caught.
    std::unique_ptr<byte[]> copy(new byte[size - 1 + 1]);
    if (size > 1) memcpy(copy.get(), data + 1, size - 1);
    ByteReader r;
    M_InitReader(&r, copy.get(), size - 1);
    ByteReader measure = r;
    NC_SkipTics(&measure, 12);
    ErrorJumpArmed = true;
    while (!r.failed && M_ReaderLeft(&r)) {
        TicCmd cmd;
        if (!NC_ReadTic(&cmd, &r, player, slot)) break;
        try {
            NC_RunTicCommands(player, slot);
        } catch (const RecoverableUnwind &) {
            ErrorText[0] = 0;
        }
    }
    ByteReader u;
    M_InitReader(&u, copy.get(), size - 1);
    D_ApplyUserInfo(player, &u, true);
    ErrorJumpArmed = false;
    return 0;
}
