// fuzz_config: configuration and autoexec files read from disk as at start-up, then the file written
// from what they set read back by a fresh engine: every cvar, binding and alias comes back as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "c_bind.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_keys.h"
#include "g_state.h"
#include "i_system.h"
#include "m_config.h"
#include "test_support.h"

static std::string dir, config, autoexec;

// A fresh engine with every command of the files except the one that ends the program.
static void StartTables() {
    StartEngine({.zone = 1 << 20, .args = {"-config", config}, .cvars = true});
    PrintSuppressed = true;
    for (const CommandDef *d = DispatchCommands; d->name; d++)
        if (strcmp(d->name, "quit")) C_RegisterCommand(d->name, d->handler);
    C_RegisterCommandTable(CVarCommands);
    C_RegisterCommandTable(BindCommands);
    RunState = RS_STARTUP;
    C_AssignCVar("autoexec", autoexec.c_str());
}

// Runs what a "wait" left in the command buffer, over a few tics; true when nothing is left.
static bool RunBuffer() {
    C_RunCommandBuffer();
    for (int i = 0; i < 8 && !C_BufferEmpty(); i++) C_TickCommandBuffer();
    return C_BufferEmpty();
}

// Everything the configuration file keeps.
struct Settings {
    std::map<std::string, std::string> cvars, binds, doublebinds, aliases;
    bool operator==(const Settings &) const = default;
};

static Settings Take() {
    Settings s;
    for (CVar *v = CVarList; v; v = v->next)
        if (v->flags & CVAR_ARCHIVE) s.cvars[v->name] = v->text;
    for (int key = 1; key < NUMKEYS; key++) {
        if (C_GetBinding(key)) s.binds[std::to_string(key)] = C_GetBinding(key);
        if (C_GetDoubleBinding(key)) s.doublebinds[std::to_string(key)] = C_GetDoubleBinding(key);
    }
    C_ForEachAlias(
        [](const char *name, const char *text, void *ctx) { ((Settings *)ctx)->aliases[name] = text; }, &s);
    return s;
}

// Input: the configuration file, a zero byte, then the autoexec file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (dir.empty()) {
        dir = "/tmp/fuzz_config_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
        config = dir + "/velka.cfg";
        autoexec = dir + "/autoexec.cfg";
    }
    const uint8_t *zero = (const uint8_t *)memchr(data, 0, size);
    size_t configsize = zero ? (size_t)(zero - data) : size;
    if (!WriteFile(config, std::string((const char *)data, configsize)) ||
        !WriteFile(autoexec, zero ? std::string((const char *)zero + 1, size - configsize - 1) : ""))
        return 0;

    StartTables();
    M_LoadConfig();
    bool settled = RunBuffer();
    Settings before = Take();
    M_SaveConfig();
    std::string saved = ReadFile(config);
    // Another autoexec file would add its own settings.
    CVar *named = C_LookupCVar("autoexec");
    bool ownautoexec = named && autoexec == named->text;

    WriteFile(autoexec, "");
    StartTables();
    M_LoadConfig();
    settled = RunBuffer() && settled;
    if (settled && ownautoexec && !(Take() == before)) __builtin_trap();
    M_SaveConfig();
    if (settled && ownautoexec && ReadFile(config) != saved) __builtin_trap();
    return 0;
}
