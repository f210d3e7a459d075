// fuzz_dispatch: command text, aliases, cvars and the command buffer, and unpacking settings from peers.
#include <cstdint>
#include <cstring>
#include <string>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_main.h"
#include "i_system.h"
#include "test_support.h"
#include "z_zone.h"

// Every command of both modules except those that touch files or end the program.
static void FuzzSetUp() {
    StartEngine({.zone = 1 << 20, .cvars = true});
    PrintSuppressed = true;
    for (const CommandDef *d = DispatchCommands; d->name; d++)
        if (strcmp(d->name, "exec") && strcmp(d->name, "quit")) C_RegisterCommand(d->name, d->handler);
    C_RegisterCommandTable(CVarCommands);
    RunState = RS_LEVEL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready;
    if (!ready) {
        FuzzSetUp();
        ready = true;
    }
    if (size == 0) return 0;
    // The first byte picks what the rest is.
    const uint8_t *rest = data + 1;
    size_t len = size - 1;
    switch (data[0] % 3) {
    case 0: {  // settings from a savegame, demo or peer, exactly as long as given
        const uint8_t *pos = rest;
        while (pos < rest + len)
            C_UnpackCVars(&pos, rest + len, data[0] & 0x80 ? CVAR_MASK_DEMO : CVAR_MASK_NETWORK);
        break;
    }
    case 1: {  // a console line
        std::string text((const char *)rest, len);
        C_ExecuteText(text.c_str());
        break;
    }
    default: {  // buffered text, run over a few tics
        std::string text((const char *)rest, len);
        C_BufferText(text.c_str(), (data[0] & 0x80) != 0);
        C_RunCommandBuffer();
        for (int i = 0; i < 4; i++) C_TickCommandBuffer();
        break;
    }
    }
    C_ApplyLatched();
    return 0;
}
