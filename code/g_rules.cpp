// g_rules: the game rules the settings give: the "dmflags" bits and whether "deathmatch" is on.
#include "g_rules.h"

#include "c_cvars.h"

static CVar *cv_dmflags, *cv_deathmatch;

bool RespawnMonsters;

uint32_t G_DMFlags() {
    double v = C_CachedValue(&cv_dmflags, "dmflags");
    return v >= 0 && v < 4294967296.0 ? (uint32_t)v : 0;
}

bool G_Deathmatch() { return C_CachedValue(&cv_deathmatch, "deathmatch") != 0; }
