// fuzz_bind: key names, the binding commands, key events and console keys, and the written bindings read back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c_bind.h"
#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_main.h"
#include "i_system.h"
#include "test_support.h"
#include "z_zone.h"

static int fuzztic;
static int FuzzTicCount() { return fuzztic; }
static char configpath[64];

// The commands of the console modules and the dispatcher, except those that touch files or end the program.
static void FuzzSetUp() {
    StartEngine({.zone = 1 << 20, .cvars = true});
    I_TicCount = FuzzTicCount;
    for (const CommandDef *d = DispatchCommands; d->name; d++)
        if (strcmp(d->name, "exec") && strcmp(d->name, "quit")) C_RegisterCommand(d->name, d->handler);
    C_RegisterCommandTable(CVarCommands);
    C_RegisterCommandTable(ConsoleCommands);
    C_RegisterCommandTable(BindCommands);
    C_StartConsole(320, 200, false);
    RunState = RS_LEVEL;
    C_FlipConsole();
    snprintf(configpath, sizeof(configpath), "/tmp/fuzz_bind_%d.cfg", (int)getpid());
    PrintSuppressed = true;
}

static std::vector<std::string> Snapshot() {
    std::vector<std::string> all;
    for (int key = 0; key < NUMKEYS; key++) {
        all.push_back(C_GetBinding(key) ? std::string("+") + C_GetBinding(key) : "");
        all.push_back(C_GetDoubleBinding(key) ? std::string("+") + C_GetDoubleBinding(key) : "");
    }
    return all;
}

// A configuration file is line-based: a binding with a line break cannot come back whole.
static bool OneLineEach() {
    for (int key = 0; key < NUMKEYS; key++)
        for (const char *b : {C_GetBinding(key), C_GetDoubleBinding(key)})
            if (b && strpbrk(b, "\r\n")) return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready;
    if (!ready) {
        FuzzSetUp();
        ready = true;
    }
    if (size == 0) return 0;
    const uint8_t *rest = data + 1;
    size_t len = size - 1;
    std::string text((const char *)rest, len);
    switch (data[0] % 3) {
    case 0: {  // a key name must read back as the key it names
        int key = C_GetKeyFromName(text.c_str());
        if (key < 0 || key >= NUMKEYS) abort();
        if (key && C_GetKeyFromName(C_KeyName(key)) != key) abort();
        break;
    }
    case 1: {  // a console line, then the bindings written and read back
        C_ExecuteText(text.c_str());
        if (!OneLineEach()) break;
        std::vector<std::string> before = Snapshot();
        FILE *f = fopen(configpath, "w");
        if (!f) break;
        C_WriteBindings(f);
        fclose(f);
        C_UnbindAll();
        C_ExecFile(configpath);
        unlink(configpath);
        if (Snapshot() != before) abort();
        break;
    }
    default:  // key events: pairs of (kind, key) bytes through the console and the bindings
        for (size_t i = 0; i + 1 < len; i += 2) {
            Event ev = {rest[i] & 1 ? EV_KEYUP : EV_KEYDOWN, rest[i + 1] | ((rest[i] & 2) << 7), rest[i] >> 2,
                        rest[i] >> 1};
            fuzztic += rest[i] >> 4;
            if (!C_ConsoleInput(&ev)) C_HandleKeyEvent(&ev);
            C_Tick();
        }
        break;
    }
    return 0;
}
