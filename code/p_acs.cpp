// p_acs: action-code scripts; silent: no script is read or run.
#include "p_acs.h"

#include "c_console.h"

// Whether this level has said that its scripts do not run.
static bool toldnoscripts;

void P_ReadBehaviorLump(int) {}

void P_ClearScripts() { toldnoscripts = false; }

void P_TickScripts() {}

void P_RunOpenScripts() {}

static int P_NoScripts(int script) {
    if (!toldnoscripts)
        C_DevPrint("Scripts do not run: script %d and the level's other scripts stay idle\n", script);
    toldnoscripts = true;
    return 0;
}

int P_StartScript(Actor *, Line *, int script, const char *, int, int, int, int, bool) {
    return P_NoScripts(script);
}

int P_PauseScript(int script, const char *) { return P_NoScripts(script); }

int P_EndScript(int script, const char *) { return P_NoScripts(script); }
