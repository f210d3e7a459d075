// d_options: the game rules that start-up reads from the command line (-skill, -warp, +map, -turbo ...).
#include "d_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c_console.h"
#include "g_rules.h"
#include "g_state.h"
#include "m_argv.h"

// The argument after option p, or null when there is none.
static const char *D_ArgAfter(int p) { return p && p < ArgCount - 1 ? ArgList[p + 1] : nullptr; }

// Accepts the text only as a whole: "12x", an empty text, a number out of range and NaN all give
// false and leave out unchanged.
static bool D_ReadNumber(const char *text, double *out) {
    if (!text || !*text) return false;
    char *end;
    errno = 0;
    double v = strtod(text, &end);
    if (*end || errno || v != v) return false;
    *out = v;
    return true;
}

// Later options override earlier ones: the first map starts as the game's default, then -warp and
// last +map may replace it. Only a well-formed -skill, -warp or +map sets launch.
void D_ParseStartOptions(StartOptions *o, bool commercial, uint32_t dmflags) {
    memset(o, 0, sizeof(*o));
    // The -1 here and in timelimit means that the option was not given, as 0 is a real skill.
    o->skill = -1;
    o->turbo = 100;
    o->timelimit = -1;

    if (M_FindArg("-nomonsters")) dmflags |= DF_NO_MONSTERS;
    if (M_FindArg("-respawn")) dmflags |= DF_MONSTERS_RESPAWN;
    if (M_FindArg("-fast")) dmflags |= DF_FAST_MONSTERS;
    o->devparm = M_FindArg("-devparm") != 0;
    // This wins when both options are given, and -deathmatch then has no effect, not even its own
    // flag.
    if (M_FindArg("-altdeath")) {
        o->deathmatch = true;
        dmflags |= DF_ITEMS_RESPAWN;
    } else if (M_FindArg("-deathmatch")) {
        o->deathmatch = true;
        dmflags |= DF_WEAPONS_STAY;
    }
    o->dmflags = dmflags;

    snprintf(o->firstmap, sizeof(o->firstmap), "%s", commercial ? "MAP01" : "E1M1");

    if (const char *s = D_ArgAfter(M_FindArg("-skill"))) {
        // Exactly one digit is accepted, and it is stored from 0: "3" gives skill 2.
        if (s[0] >= '1' && s[0] <= '5' && !s[1]) {
            o->skill = s[0] - '1';
            o->launch = true;
        } else {
            C_Print(PRINT_HIGH, "-skill %s: the skill is a number from 1 to 5\n", s);
        }
    }

    int p = M_FindArg("-warp");
    if (p && commercial) {
        if (const char *s = D_ArgAfter(p)) {
            char *end;
            errno = 0;
            long n = strtol(s, &end, 10);
            // The upper limit keeps the name within 8 characters, as in MAP99999; 7 becomes MAP07.
            if (*end || errno || n < 0 || n > 99999) C_Print(PRINT_HIGH, "-warp %s: not a map number\n", s);
            else {
                snprintf(o->firstmap, sizeof(o->firstmap), "MAP%02ld", n);
                o->launch = true;
            }
        }
    } else if (p && p < ArgCount - 2) {
        const char *e = ArgList[p + 1], *m = ArgList[p + 2];
        if (e[0] >= '0' && e[0] <= '9' && m[0] >= '0' && m[0] <= '9') {
            // "-warp 2 5" gives E2M5.
            snprintf(o->firstmap, sizeof(o->firstmap), "E%cM%c", e[0], m[0]);
            o->launch = true;
        } else {
            C_Print(PRINT_HIGH, "-warp %s %s: episode and map are digits\n", e, m);
        }
    }

    p = M_FindArg("+map");
    const char *name = D_ArgAfter(p);
    if (name && (name[0] == '+' || name[0] == '-')) name = nullptr;  // a command or an option follows
    if (const char *s = name) {
        if (strlen(s) > 8) {
            C_Print(PRINT_HIGH, "+map %s: a map name has at most 8 characters\n", s);
        } else {
            snprintf(o->firstmap, sizeof(o->firstmap), "%s", s);
            o->launch = true;
        }
        // Done for a name that is too long as well, so a refused +map is not tried again later. A
        // name was found, so p is not 0 here.
        ArgList[p][0] = '-';  // so the end of start-up does not run it as a command
    }

    if ((p = M_FindArg("-turbo"))) {
        double v;
        // A missing or unreadable number means 200, while without the option the scale stays at
        // 100.
        o->turbo = D_ReadNumber(D_ArgAfter(p), &v) ? v : 200;
        C_Print(PRINT_HIGH, "turbo scale: %g%%\n", o->turbo);
    }

    if ((p = M_FindArg("-timer"))) {
        double v;
        // Without a readable number -timer is ignored and no limit is set.
        if (D_ReadNumber(D_ArgAfter(p), &v)) {
            o->timelimit = v;
            C_Print(PRINT_HIGH, "Levels will end after %g minute%s.\n", v, v > 1 ? "s" : "");
        }
    }
    // Comes after -timer, so its 20 minutes replace any limit given there.
    if (M_FindArg("-avg")) {
        C_Print(PRINT_HIGH, "Austin Virtual Gaming: Levels will end after 20 minutes\n");
        o->timelimit = 20;
    }
}
