// c_cvars: console variables (flags, latching, callbacks, packing for peers and demos) and their commands.
#include "c_cvars.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "c_console.h"
#include "g_state.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_argv.h"

CVar *CVarList;
bool CVarsReady;
uint32_t DefaultCreateFlags;

float C_ReadCVarValue(const char *text) {
    const char *p = text;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '+' || *p == '-') p++;
    // Only decimal numbers: no hexadecimal, infinity or not-a-number.
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return 0;
    float v = strtof(text, nullptr);
    return std::isfinite(v) ? v : 0;
}

CVar *C_LookupCVar(const char *name) {
    for (CVar *v = CVarList; v; v = v->next)
        if (!strcasecmp(v->name, name)) return v;
    return nullptr;
}

CVar *C_CachedCVar(CVar **slot, const char *name) {
    if (!*slot) *slot = C_LookupCVar(name);
    return *slot;
}

float C_CachedValue(CVar **slot, const char *name, float absent) {
    CVar *cvar = C_CachedCVar(slot, name);
    return cvar ? cvar->value : absent;
}

const char *C_CachedText(CVar **slot, const char *name, const char *absent) {
    CVar *cvar = C_CachedCVar(slot, name);
    return cvar ? cvar->text : absent;
}

// Records taken off the list by C_ResetCVars. Modules keep pointers to their cvars,
// so a record is never freed: creating a cvar of the same name takes it back.
static CVar *retiredcvars;

static CVar *C_NewCVarRecord(const char *name) {
    for (CVar **link = &retiredcvars; *link; link = &(*link)->next)
        if (!strcasecmp((*link)->name, name)) {
            CVar *v = *link;
            *link = v->next;
            free(v->text);
            return v;
        }
    CVar *v = (CVar *)M_Calloc(1, sizeof(CVar));
    v->name = M_CopyString(name);
    return v;
}

CVar *C_CreateCVar(const char *name, const char *defaultText, uint32_t flags) {
    CVar *v = C_LookupCVar(name);
    if (!v) {
        v = C_NewCVarRecord(name);
        v->text = M_CopyString(defaultText);
        v->value = C_ReadCVarValue(defaultText);
        v->next = CVarList;
        CVarList = v;
        C_AddName(name);
    }
    v->flags = flags | DefaultCreateFlags;
    return v;
}

static bool C_RemotePlayer() { return NetGame && ConsolePlayer != 0; }

static bool C_ShareNothing(uint32_t, const CVar *, const char *) { return false; }
static bool (*sharesink)(uint32_t kind, const CVar *cvar, const char *text) = C_ShareNothing;

void C_SetShareSink(bool (*sink)(uint32_t kind, const CVar *cvar, const char *text)) { sharesink = sink; }

void C_StoreCVar(CVar *v, const char *text) {
    if (C_RefuseLineBreak(v->name, text)) return;
    bool running = RunState != RS_FULLCONSOLE && RunState != RS_STARTUP;
    bool shared = (v->flags & CVAR_SERVERINFO) && !DemoPlayback;
    if ((v->flags & CVAR_LATCH) && running) {
        // Only player 1 may latch a game setting too, or the machines would part at the next game.
        if (shared && C_RemotePlayer()) {
            C_Print(PRINT_HIGH, "Only player 1 can change %s\n", v->name);
            return;
        }
        v->modified = 1;
        char *pending = M_CopyString(text);
        free(v->latched);
        v->latched = pending;
        return;
    }
    if (shared && RunState != RS_STARTUP) {
        if (C_RemotePlayer()) {
            C_Print(PRINT_HIGH, "Only player 1 can change %s\n", v->name);
            return;
        }
        if (sharesink(CVAR_SERVERINFO, v, text)) return;
    }
    // text may be v->text itself; copy before freeing.
    char *copy = M_CopyString(text);
    free(v->text);
    v->text = copy;
    v->value = C_ReadCVarValue(copy);
    v->modified = 1;
    // A direct store supersedes a pending latched value.
    free(v->latched);
    v->latched = nullptr;
    if (v->flags & CVAR_USERINFO) sharesink(CVAR_USERINFO, v, v->text);
    if ((v->flags & CVAR_CALLBACK) && v->callback) v->callback(v);
}

void C_ApplyServerInfo(CVar *v, const char *text) {
    uint32_t flags = v->flags;
    v->flags &= ~CVAR_SERVERINFO;
    C_StoreCVar(v, text);
    v->flags = flags;
}

CVar *C_ForceAssignCVar(const char *name, const char *text) {
    CVar *v = C_LookupCVar(name);
    if (v) C_StoreCVar(v, text);
    return v;
}

CVar *C_AssignCVar(const char *name, const char *text) {
    CVar *v = C_LookupCVar(name);
    if (v && !((v->flags & CVAR_NOSET) && CVarsReady)) C_StoreCVar(v, text);
    return v;
}

void C_AssignCVarNumber(CVar *v, double number) {
    char text[32];
    snprintf(text, sizeof(text), "%g", number);
    C_StoreCVar(v, text);
}

void C_ApplyLatched() {
    for (CVar *v = CVarList; v; v = v->next) {
        if (!(v->flags & CVAR_LATCH) || !v->modified) continue;
        v->modified = 0;
        char *pending = v->latched;
        if (!pending) continue;  // stored directly since it was latched
        v->latched = nullptr;
        uint32_t flags = v->flags;
        v->flags &= ~(CVAR_LATCH | CVAR_SERVERINFO);
        C_StoreCVar(v, pending);
        v->flags = flags;
        free(pending);
    }
}

//
// Packing for user info, server info, savegames and demos.
//
size_t C_PackedCVarsLength(uint32_t mask) {
    size_t n = 1;
    for (CVar *v = CVarList; v; v = v->next)
        if (v->flags & mask) n += 2 + strlen(v->name) + strlen(v->text);
    return n;
}

void C_PackCVars(byte **pos, byte *end, uint32_t mask) {
    size_t need = C_PackedCVarsLength(mask);
    if (*pos > end || (size_t)(end - *pos) < need)
        I_RecoverableError("C_PackCVars: %zu bytes do not fit", need);
    byte *p = *pos;
    for (CVar *v = CVarList; v; v = v->next) {
        if (!(v->flags & mask)) continue;
        size_t nl = strlen(v->name), tl = strlen(v->text);
        *p++ = '\\';
        memcpy(p, v->name, nl);
        p += nl;
        *p++ = '\\';
        memcpy(p, v->text, tl);
        p += tl;
    }
    *p++ = 0;
    *pos = p;
}

bool C_NextInfoPair(const char **text, InfoPair *pair) {
    const char *p = *text;
    if (*p != '\\') return false;
    const char *key = ++p;
    while (*p && *p != '\\') p++;
    if (!*p) {  // a key without a value
        *text = p;
        return false;
    }
    pair->key.assign(key, (size_t)(p - key));
    const char *value = ++p;
    while (*p && *p != '\\') p++;
    pair->value.assign(value, (size_t)(p - value));
    *text = p;
    return true;
}

bool C_UnpackCVars(const byte **pos, const byte *end, uint32_t mask) {
    const byte *start = *pos;
    const byte *zero = start < end ? (const byte *)memchr(start, 0, (size_t)(end - start)) : nullptr;
    if (!zero) {
        *pos = end;
        C_Print(PRINT_HIGH, "C_UnpackCVars: the settings have no end\n");
        return false;
    }
    *pos = zero + 1;
    const char *p = (const char *)start;
    for (InfoPair pair; C_NextInfoPair(&p, &pair);) {
        CVar *v = C_LookupCVar(pair.key.c_str());
        if (!v) continue;
        if (!(v->flags & mask)) {
            C_Print(PRINT_HIGH, "C_UnpackCVars: %s cannot be set from here\n", v->name);
            continue;
        }
        C_AssignCVar(v->name, pair.value.c_str());
    }
    return true;
}

//
// The demo backup: the game's settings before a demo changes them.
//
#define MAX_DEMO_CVARS 32
static struct {
    char *name;
    char *text;
} democvars[MAX_DEMO_CVARS];
static int numdemocvars;

static bool C_IsDemoCVar(const CVar *v) {
    return (v->flags & (CVAR_SERVERINFO | CVAR_DEMOSAVE)) && !(v->flags & CVAR_LATCH);
}

void C_BackupDemoCVars() {
    int count = 0;
    for (CVar *v = CVarList; v; v = v->next) count += C_IsDemoCVar(v);
    if (numdemocvars + count > MAX_DEMO_CVARS)
        I_RecoverableError("C_BackupDemoCVars: Too many cvars to save (%d)", MAX_DEMO_CVARS);
    for (CVar *v = CVarList; v; v = v->next) {
        if (!C_IsDemoCVar(v)) continue;
        democvars[numdemocvars].name = M_CopyString(v->name);
        democvars[numdemocvars].text = M_CopyString(v->text);
        numdemocvars++;
    }
}

void C_PopDemoCVars() {
    for (int i = 0; i < numdemocvars; i++) {
        C_AssignCVar(democvars[i].name, democvars[i].text);
        free(democvars[i].name);
        free(democvars[i].text);
    }
    numdemocvars = 0;
}

//
// The built-in cvars, created at start-up in this order. The owners of the
// rest ("transsouls", "turbo", "configver", "ticker", "vid_nummodes", the chat
// macros) create them when they initialise.
//
struct CVarDef {
    const char *name;
    const char *text;
    uint32_t flags;
};

static const CVarDef staticcvars[] = {
    {"def_patch", "", 0x01},
    {"developer", "0", CVAR_CALLBACK},
    {"con_notifytime", "3", 0x01},
    {"con_midtime", "3", 0x01},
    {"con_scaletext", "0", 0x01},
    {"show_messages", "1", 0x01},
    {"msg", "0", 0x01},
    {"msg0color", "6", 0x41},
    {"msg1color", "5", 0x41},
    {"msg2color", "2", 0x41},
    {"msg3color", "3", 0x41},
    {"msg4color", "3", 0x41},
    {"msgmidcolor", "5", 0x41},
    {"cheats", "0", 0x14},
    {"vxmypos", "0", 0x00},
    {"skill", "2", 0x14},
    {"deathmatch", "0", 0x14},
    {"teamplay", "0", 0x04},
    {"dmflags", "0", 0x44},
    {"alwaysapplydmflags", "0", 0x04},
    {"timelimit", "0", 0x04},
    {"fraglimit", "0", 0x04},
    {"chasedemo", "0", 0x00},
    {"cl_run", "0", 0x01},
    {"mouse_sensitivity", "1.0", 0x01},
    {"invertmouse", "0", 0x01},
    {"freelook", "0", 0x01},
    {"lookspring", "1", 0x01},
    {"lookstrafe", "0", 0x01},
    {"m_pitch", "1.0", 0x01},
    {"m_yaw", "1.0", 0x01},
    {"m_forward", "1.0", 0x01},
    {"m_side", "2.0", 0x01},
    {"name", "Player", 0x03},
    {"autoaim", "5000", 0x03},
    {"color", "40 cf 00", 0x03},
    {"skin", "base", 0x03},
    {"team", "", 0x03},
    {"gender", "male", 0x03},
    {"neverswitchonpickup", "0", 0x03},
    {"sv_gravity", "800", 0x04},
    {"sv_friction", "0.90625", 0x04},
    {"splashfactor", "1.0", 0x44},
    {"var_friction", "1", 0x04},
    {"var_pushers", "1", 0x04},
    {"nobfgaim", "0", 0x04},
    {"testgibs", "0", 0x00},
    {"cl_bloodtype", "0", 0x01},
    {"cl_pufftype", "0", 0x01},
    {"cl_rockettrails", "1", 0x01},
    {"r_particles", "1", 0x00},
    {"screenblocks", "10", 0x41},
    {"r_viewsize", "0", 0x08},
    {"r_detail", "0", 0x41},
    {"r_stretchsky", "1", 0x41},
    {"r_drawplayersprites", "1", 0x00},
    {"r_drawfuzz", "1", 0x01},
    {"r_columnmethod", "1", 0x41},
    {"r_drawflat", "0", 0x00},
    {"crosshair", "0", 0x01},
    {"gamma", "1", 0x41},
    {"dimamount", "0.2", 0x01},
    {"dimcolor", "ff d7 00", 0x01},
    {"wipetype", "1", 0x01},
    {"chase_height", "-8", 0x01},
    {"chase_dist", "90", 0x01},
    {"vid_defwidth", "320", 0x01},
    {"vid_defheight", "200", 0x01},
    {"vid_defid", "INDEX8", 0x01},
    {"vid_fps", "0", 0x00},
    {"win_stretchx", "1.0", 0x41},
    {"win_stretchy", "1.0", 0x41},
    {"fullscreen", "1", 0x41},
    {"vid_noptc", "0", 0x01},
    {"vid_palettehack", "0", 0x01},
    {"am_rotate", "0", 0x01},
    {"am_overlay", "0", 0x01},
    {"am_showsecrets", "1", 0x01},
    {"am_showmonsters", "1", 0x01},
    {"am_showtime", "1", 0x01},
    {"am_usecustomcolors", "1", 0x01},
    {"am_backcolor", "6c 54 40", 0x01},
    {"am_yourcolor", "fc e8 d8", 0x01},
    {"am_wallcolor", "2c 18 08", 0x01},
    {"am_tswallcolor", "88 88 88", 0x01},
    {"am_fdwallcolor", "88 70 58", 0x01},
    {"am_cdwallcolor", "4c 38 20", 0x01},
    {"am_thingcolor", "fc fc fc", 0x01},
    {"am_gridcolor", "8b 5a 2b", 0x01},
    {"am_xhaircolor", "80 80 80", 0x01},
    {"am_notseencolor", "6c 6c 6c", 0x01},
    {"am_lockedcolor", "00 00 98", 0x01},
    {"am_ovyourcolor", "fc e8 d8", 0x01},
    {"am_ovwallcolor", "00 ff 00", 0x01},
    {"am_ovthingcolor", "e8 88 00", 0x01},
    {"am_ovotherwallscolor", "00 88 44", 0x01},
    {"am_ovunseencolor", "00 22 6e", 0x01},
    {"st_scale", "0", 0x41},
    {"wi_percents", "1", 0x01},
    {"snd_surround", "1", 0x01},
    {"snd_sfxvolume", "8", 0x41},
    {"snd_musicvolume", "9", 0x41},
    {"snd_midivolume", "0.5", 0x41},
    {"snd_channels", "8", 0x01},
    {"snd_pitched", "0", 0x01},
    {"snd_samplerate", "44100", 0x01},
    {"noise", "0", 0x00},
    {"snd_mididevice", "-1", 0x41},
    {"use_mouse", "1", 0x01},
    {"use_joystick", "0", 0x01},
    {"i_remapkeypad", "1", 0x01},
    {"in_mouse", "0", 0x41},
    {"joy_speedmultiplier", "1", 0x01},
    {"joy_xsensitivity", "1", 0x01},
    {"joy_ysensitivity", "-1", 0x01},
    {"joy_xthreshold", "0.15", 0x01},
    {"joy_ythreshold", "0.15", 0x01},
};

static void C_DeveloperChanged(CVar *v) { DeveloperMode = v->value != 0; }

void C_CreateStaticCVars() {
    for (const CVarDef &d : staticcvars) C_CreateCVar(d.name, d.text, d.flags);
    char path[1100];
    snprintf(path, sizeof(path), "%sautoexec.cfg", I_ConfigDirectory());
    C_CreateCVar("autoexec", path, CVAR_ARCHIVE);
    C_LookupCVar("developer")->callback = C_DeveloperChanged;
}

//
// Commands.
//
static void C_ReportValue(const CVar *v) { C_Print(PRINT_HIGH, "\"%s\" is \"%s\"\n", v->name, v->text); }

static void Cmd_Set(Player *, int argc, char **argv) {
    if (argc != 3) {
        C_Print(PRINT_HIGH, "usage: set <variable> <value>\n");
        return;
    }
    CVar *v = C_AssignCVar(argv[1], argv[2]);
    if (!v) {
        if (C_RefuseLineBreak(argv[1], argv[1]) || C_RefuseLineBreak(argv[1], argv[2])) return;
        C_CreateCVar(argv[1], argv[2], CVAR_AUTO);
        return;
    }
    if ((v->flags & CVAR_NOSET) && CVarsReady) C_Print(PRINT_HIGH, "%s is write protected.\n", v->name);
    else if (v->latched) C_Print(PRINT_HIGH, "%s will be changed for next game.\n", v->name);
}

void C_CVarCommand(CVar *v, int argc, char **argv) {
    if (argc < 2) {
        C_ReportValue(v);
        return;
    }
    // "name value" runs as "set name value"; more values give the usage message.
    char setword[] = "set";
    std::vector<char *> args{setword};
    args.insert(args.end(), argv, argv + argc);
    Cmd_Set(nullptr, argc + 1, args.data());
}

static void Cmd_Get(Player *, int argc, char **argv) {
    if (argc < 2) {
        C_Print(PRINT_HIGH, "get: need variable name\n");
        return;
    }
    if (CVar *v = C_LookupCVar(argv[1])) C_ReportValue(v);
    else C_Print(PRINT_HIGH, "\"%s\" is unset\n", argv[1]);
}

static void Cmd_Toggle(Player *, int argc, char **argv) {
    CVar *v = argc >= 2 ? C_LookupCVar(argv[1]) : nullptr;
    if (!v) return;
    C_AssignCVar(v->name, v->value == 0 ? "1" : "0");
    C_ReportValue(v);
}

static char C_FourthFlagLetter(uint32_t flags) {
    if (flags & CVAR_NOSET) return '-';
    if (flags & CVAR_LATCH) return 'L';
    if (flags & CVAR_CALLBACK) return 'C';
    if (flags & CVAR_AUTO) return '*';
    return ' ';
}

static void Cmd_CVarList(Player *, int, char **) {
    int count = 0;
    for (CVar *v = CVarList; v; v = v->next, count++)
        C_Print(PRINT_HIGH, "%c%c%c%c %s \"%s\"\n", v->flags & CVAR_ARCHIVE ? 'A' : ' ',
                v->flags & CVAR_USERINFO ? 'U' : ' ', v->flags & CVAR_SERVERINFO ? 'S' : ' ',
                C_FourthFlagLetter(v->flags), v->name, v->text);
    C_Print(PRINT_HIGH, "%d cvars\n", count);
}

const CommandDef CVarCommands[] = {
    {"get", Cmd_Get}, {"toggle", Cmd_Toggle}, {"cvarlist", Cmd_CVarList},
    {"set", Cmd_Set}, {nullptr, nullptr},
};

void C_ResetCVars() {
    while (CVar *v = CVarList) {
        CVarList = v->next;
        free(v->text);
        free(v->latched);
        char *name = v->name;
        *v = {};
        v->name = name;
        v->text = M_CopyString("");
        v->next = retiredcvars;
        retiredcvars = v;
    }
    CVarsReady = false;
    DefaultCreateFlags = 0;
    sharesink = C_ShareNothing;
    for (int i = 0; i < numdemocvars; i++) {
        free(democvars[i].name);
        free(democvars[i].text);
    }
    numdemocvars = 0;
}
