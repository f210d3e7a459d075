// fuzz_argv: the command line: a response file read from disk and spliced in, loose files regrouped,
// options looked up and the "+" commands run, both passes.
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "c_bind.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "g_state.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_config.h"
#include "test_support.h"

// Input: the words of the command line, each ended by a zero byte, then the response file (the
// text after the last zero). Every word that begins with '@' names the response file (a missing
// one ends the program, as it should at start-up).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string response = "/tmp/fuzz_argv_" + std::to_string(getpid()) + ".rsp";
    std::vector<std::string> words;
    size_t at = 0;
    for (const uint8_t *zero; (zero = (const uint8_t *)memchr(data + at, 0, size - at)) != nullptr;) {
        std::string word((const char *)data + at, (size_t)(zero - data) - at);
        words.push_back(word[0] == '@' ? "@" + response : word);
        at = (size_t)(zero - data) + 1;
    }
    if (!WriteFile(response, std::string((const char *)data + at, size - at))) return 0;

    StartEngine({.zone = 1 << 20, .args = words, .cvars = true});
    PrintSuppressed = true;
    for (const CommandDef *d = DispatchCommands; d->name; d++)
        if (strcmp(d->name, "quit") && strcmp(d->name, "exec")) C_RegisterCommand(d->name, d->handler);
    C_RegisterCommandTable(CVarCommands);
    C_RegisterCommandTable(BindCommands);
    RunState = RS_STARTUP;

    M_ExpandResponseFile();
    M_RegroupLooseFiles();
    if (ArgCount < 1 || ArgList[ArgCount]) __builtin_trap();
    for (int i = 0; i < ArgCount; i++)
        if (!ArgList[i]) __builtin_trap();
    for (const char *option : {"-file", "-deh", "-playdemo", "-iwad", "-config", "-warp", "+map"}) {
        int p = M_FindArg(option);
        if (p < 0 || p >= ArgCount || (p && strcasecmp(ArgList[p], option))) __builtin_trap();
    }
    M_ConfigFileName();
    M_RunCommandLine(true);
    M_RunCommandLine(false);
    return 0;
}
