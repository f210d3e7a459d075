// c_cmds: the built-in commands of the game, the cheats every machine applies from network
// commands, and the typed cheat sequences with their matcher.
#include "c_cmds.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_iwad.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_level.h"
#include "g_state.h"
#include "i_system.h"
#include "p_acs.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_segs.h"
#include "r_things.h"
#include "s_music.h"
#include "z_zone.h"

// Takes cheats typed as key sequences or given as console commands and carries them out in two
// steps. A request that is allowed is written as network bytes; C_DoGenericCheat and C_DoGiveCheat
// then change the player on each machine that applies them. Sequences are matched one key at a
// time in writable copies that C_ResetCommands fills, so no sequence can match before it has run.
// Other commands, such as dir and logfile, act directly on the machine they are typed on. The two
// pointers here cache the settings used by the permission test.
static CVar *cv_cheats, *cv_skill;

//
// Permission.
//

// Skill and the network flag are the same on every machine, and so is "cheats" (server information).
static bool C_CheatsBarred() {
    // A network game is guarded at any skill, a single game only at skill 4. A "cheats" value
    // other than 0 lifts the guard in both.
    bool guarded = NetGame || int(C_CachedValue(&cv_skill, "skill")) == 4;
    return guarded && C_CachedValue(&cv_cheats, "cheats") == 0;
}

// Prints the refusal itself, so callers simply stop, and should ask only when the player has
// really requested a cheat.
bool C_CheatsForbidden() {
    if (!C_CheatsBarred()) return false;
    C_Print(PRINT_HIGH, "You must run the server with '+set cheats 1' to enable this command.\n");
    return true;
}

// Number 3 passes in every game, matching C_TypedCheatKey, which sends the chainsaw cheat without
// asking. Unlike C_CheatsForbidden this prints nothing.
bool C_CheatAllowed(int number) { return number == 3 || !C_CheatsBarred(); }

static void C_SendGenericCheat(int number) {
    NC_PutByte(NC_GENERICCHEAT);
    NC_PutByte(number);
}

//
// The cheats as every machine applies them.
//

static void C_CheatMessage(Player *player, const char *text) {
    if (player == &players[ConsolePlayer]) C_Print(PRINT_HIGH, "%s\n", text);
    else C_Print(PRINT_HIGH, "%s is a cheater: %s\n", player->userinfo.name, text);
}

static void C_GiveArmor(Player *p, int points, int armorclass) {
    p->armorvalue = points;
    p->armorclass = armorclass;
}

static void C_GiveWeapons(Player *p) {
    // The pending weapon choice is put back afterwards, so awarding the whole set does not leave
    // the player switching to one of them.
    int pending = p->wantedweapon;
    for (int w = 0; w < NUMWEAPONS; w++) P_AwardWeapon(p, w, false);
    p->wantedweapon = pending;
}

// Health is kept both in the player and in the body, and the two must agree; the body may be
// missing when there is no level.
static void C_SetHealth(Player *p, int health) {
    p->health = health;
    if (p->body) p->body->health = health;
}

// The monsters of the level and the lost souls die; returns how many were alive.
static int C_KillMonsters() {
    int killed = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap;) {
        // The link is read before the damage, so the walk does not rely on the actor's own link
        // after its death.
        Thinker *next = t->next;
        if (P_ThinkerIsActor(t)) {
            Actor *a = reinterpret_cast<Actor *>(t);
            // Lost souls are named by type, so they are included even without MF_COUNTKILL.
            // Corpses, with no health left, are neither hurt nor counted.
            if (!P_ActorRemoved(a) && ((a->flags & MF_COUNTKILL) || a->type == MT_SKULL) && a->health > 0) {
                // Cleared first so that neither flag can shield the monster from the damage below.
                a->moreflags &= ~(MF2_INVULNERABLE | MF2_DORMANT);
                P_HurtActor(a, nullptr, nullptr, 10000, MOD_UNKNOWN);
                killed++;
            }
        }
        t = next;
    }
    return killed;
}

void C_DoGenericCheat(Player *p, int number) {
    char text[64];
    const char *message = nullptr;
    switch (number) {
    case 12:
        if (!p->body) return;  // no level: no body to restore
        // Health is restored only when god mode is about to go on, so this test has to come before
        // the toggle that number 12 shares with number 0.
        if (!(p->cheats & CF_GODMODE)) C_SetHealth(p, Settings.godmodehealth);
        [[fallthrough]];
    case 0:
        p->cheats ^= CF_GODMODE;
        message = P_Message(p->cheats & CF_GODMODE ? MSG_STSTR_DQDON : MSG_STSTR_DQDOFF);
        break;
    case 1:
        p->cheats ^= CF_NOCLIP;
        message = P_Message(p->cheats & CF_NOCLIP ? MSG_STSTR_NCON : MSG_STSTR_NCOFF);
        break;
    case 2:
        p->cheats ^= CF_NOTARGET;
        message = p->cheats & CF_NOTARGET ? "notarget ON" : "notarget OFF";
        break;
    case 3:
        P_AwardWeapon(p, WP_CHAINSAW, false);
        P_AwardPower(p, 0);
        message = P_Message(MSG_STSTR_CHOPPERS);
        break;
    case 4:
    case 5:
        // The backpack comes before the ammo, so the fill below uses the limits as they stand
        // after it. Number 4 also gives the keys, and each number takes its armor from its own
        // settings.
        P_GiveBackpack(p);
        C_GiveWeapons(p);
        for (int i = 0; i < NUMAMMO; i++) p->ammo[i] = p->ammolimit[i];
        if (number == 4) {
            for (int k = 0; k < NUMCARDS; k++) p->cards[k] = 1;
            C_GiveArmor(p, Settings.vxkfaarmor, Settings.vxkfaarmorclass);
            message = P_Message(MSG_STSTR_KFAADDED);
        } else {
            C_GiveArmor(p, Settings.vxfaarmor, Settings.vxfaarmorclass);
            message = P_Message(MSG_STSTR_FAADDED);
        }
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: {
        // Numbers 6 to 11 map to powers 0 to 5. Number 9 is power 3: at 0 it is awarded, at 500 it
        // drops to 1 instead of being cleared. Only pw_strength is switched straight off.
        int power = number - 6;
        if (!p->powers[power]) P_AwardPower(p, power);
        else if (power == pw_strength) p->powers[power] = 0;
        else p->powers[power] = 1;
        message = P_Message(MSG_STSTR_BEHOLDX);
        break;
    }
    case 13: {
        int killed = C_KillMonsters();
        snprintf(text, sizeof text, "%d Monster%s Killed", killed, killed == 1 ? "" : "s");
        message = text;
        break;
    }
    case 14:
        p->cheats ^= CF_CHASECAM;
        message = p->cheats & CF_CHASECAM ? "chasecam ON" : "chasecam OFF";
        break;
    default: return;
    }
    C_CheatMessage(p, message);
}

void C_DoGiveCheat(Player *p, const char *item) {
    bool me = p == &players[ConsolePlayer];
    if (!me) C_Print(PRINT_HIGH, "%s is a cheater: give %s\n", p->userinfo.name, item);
    bool all = !strcasecmp(item, "all");
    // Only the first six letters are compared, so a number may follow: "health 25" at health 80
    // gives 105. Without a number, or with one not above 0, health is set to godmodehealth
    // instead.
    if (all || !strncasecmp(item, "health", 6)) {
        // Without a body "all" ends here too, before any of the other items is given.
        if (!p->body) return;  // no level: no body to heal
        char *end = nullptr;
        long amount = all ? 0 : strtol(item + 6, &end, 10);
        if (amount > 0 && end != item + 6) {
            int64_t health = int64_t(p->health) + amount;
            C_SetHealth(p, health > INT_MAX ? INT_MAX : int(health));
        } else {
            C_SetHealth(p, Settings.godmodehealth);
        }
        if (!all) return;
    }
    if (all || !strcasecmp(item, "backpack")) {
        P_GiveBackpack(p);
        if (!all) return;
    }
    if (all || !strcasecmp(item, "weapons")) {
        C_GiveWeapons(p);
        if (!all) return;
    }
    if (all || !strcasecmp(item, "ammo")) {
        for (int i = 0; i < NUMAMMO; i++) p->ammo[i] = p->ammolimit[i];
        if (!all) return;
    }
    if (all || !strcasecmp(item, "armor")) {
        C_GiveArmor(p, 200, 2);
        if (!all) return;
    }
    if (all || !strcasecmp(item, "keys")) {
        for (int k = 0; k < NUMCARDS; k++) p->cards[k] = 1;
        // This is the last group, so "all" ends here and is never looked up as an item name.
        return;
    }
    const ItemDef *def = P_FindItem(item);
    if (!def) {
        if (me) C_Print(PRINT_HIGH, "Unknown item\n");
        return;
    }
    switch (def->kind) {
    case IT_AMMO: P_GiveAmmo(p, def->number, def->amount); break;
    case IT_WEAPON: P_AwardWeapon(p, def->number, false); break;
    case IT_ARMOR: P_AwardArmor(p, def->number); break;
    case IT_POWER: P_AwardPower(p, def->number); break;
    case IT_KEY: P_AwardKey(p, def->number); break;
    }
}

// Damage is dealt once: in a sector whose damage can never kill, repeating until death would hang.
void C_KillSelf(Player *p) {
    if (p->body && p->health > 0) P_HurtActor(p->body, p->body, p->body, 10000, MOD_SUICIDE);
}

//
// Typed cheat sequences.
//

bool C_MatchCheat(CheatSequence *cheat, int key) {
    // There is no sequence to match until C_ResetCommands has run.
    if (!cheat->sequence) return false;
    byte *at = cheat->sequence + cheat->position;
    // A slot takes whatever key comes and keeps it unscrambled for C_CheatParameter. With the
    // built-in "vxtune", six letters bring the position to 6, the marker there is stepped over,
    // the next two keys fill 7 and 8, and the end at 9 completes the cheat.
    if (*at == CHEAT_SLOT) {
        *at = byte(key);
        cheat->position++;
    } else if (*at == C_ScrambleByte(byte(key))) {
        cheat->position++;
    } else {
        // A wrong key starts the sequence over and is used up by that, not tried as its first
        // character.
        cheat->position = 0;
    }
    if (cheat->sequence[cheat->position] == CHEAT_PARAM) cheat->position++;
    if (cheat->sequence[cheat->position] == CHEAT_END) {
        cheat->position = 0;
        return true;
    }
    return false;
}

void C_CheatParameter(CheatSequence *cheat, char *out) {
    // Meant for a sequence with a parameter that C_MatchCheat has just completed. The keys are
    // copied up to the end marker and zeroed behind the copy, so out needs one byte more than
    // there are slots.
    byte *p = cheat->sequence;
    while (*p != CHEAT_PARAM && *p != CHEAT_END) p++;
    if (*p == CHEAT_PARAM) p++;
    char c;
    do {
        c = char(*p);
        *out++ = c;
        *p++ = 0;
    } while (c && *p != CHEAT_END);
    // Stopped by the end marker, the copy has no terminator yet; stopped by a zero byte, it
    // already has one.
    if (c) *out = 0;
}

#define CHEATSIZE 16
struct CheatText {
    byte bytes[CHEATSIZE];
};
// A sequence as it is stored: its characters scrambled, two parameter slots when asked, the end.
constexpr CheatText C_Sequence(const char *text, bool parameter) {
    CheatText t{};
    int i = 0;
    for (; text[i]; i++) t.bytes[i] = C_ScrambleByte(byte(text[i]));
    if (parameter) {
        t.bytes[i++] = CHEAT_PARAM;
        t.bytes[i++] = CHEAT_SLOT;
        t.bytes[i++] = CHEAT_SLOT;
    }
    t.bytes[i] = CHEAT_END;
    return t;
}

// The kind picks the branch in C_TypedCheatKey, and the number is read only for TC_GENERIC and
// TC_CHAINSAW. TC_AUTOMAP has no branch there because its sequence is skipped.
enum { TC_GENERIC, TC_CHAINSAW, TC_POWERLIST, TC_POSITION, TC_LEVEL, TC_MUSIC, TC_AUTOMAP };
struct TypedCheat {
    const char *name;  // as patches name it
    CheatText text;    // as built in
    int kind, number;
};
// clang-format off
static const TypedCheat typedcheats[] = {
    {"Change music",     C_Sequence("vxtune", true),    TC_MUSIC, 0},
    {"Chainsaw",         C_Sequence("vxsaw", false),    TC_CHAINSAW, 3},
    {"God mode",         C_Sequence("vxgod", false),    TC_GENERIC, 12},
    {"Ammo & Keys",      C_Sequence("vxkfa", false),    TC_GENERIC, 4},
    {"Ammo",             C_Sequence("vxfa", false),     TC_GENERIC, 5},
    {"No Clipping 1",    C_Sequence("vxclip", false),   TC_GENERIC, 1},
    {"No Clipping 2",    C_Sequence("vxghost", false),  TC_GENERIC, 1},
    {"Invincibility",    C_Sequence("vxpowerv", false), TC_GENERIC, 6},
    {"Berserk",          C_Sequence("vxpowers", false), TC_GENERIC, 7},
    {"Invisibility",     C_Sequence("vxpoweri", false), TC_GENERIC, 8},
    {"Radiation Suit",   C_Sequence("vxpowerr", false), TC_GENERIC, 9},
    {"Auto-map",         C_Sequence("vxpowera", false), TC_GENERIC, 10},
    {"Lite-Amp Goggles", C_Sequence("vxpowerl", false), TC_GENERIC, 11},
    {"BEHOLD menu",      C_Sequence("vxpower", false),  TC_POWERLIST, 0},
    {"Level Warp",       C_Sequence("vxwarp", true),    TC_LEVEL, 0},
    {"Player Position",  C_Sequence("vxwhere", false),  TC_POSITION, 0},
    {"Map cheat",        C_Sequence("vxshow", false),   TC_AUTOMAP, 0},
};
// clang-format on
#define NUMTYPEDCHEATS int(sizeof typedcheats / sizeof *typedcheats)
// Writable copies, because matching stores typed keys in the slots; typedcheats keeps the built-in
// bytes for C_ResetCommands to restore.
static byte cheatbytes[NUMTYPEDCHEATS][CHEATSIZE];
static CheatSequence cheats[NUMTYPEDCHEATS];
CheatSequence AutomapCheat;

// The automap entry has two matchers over one row of bytes. AutomapCheat is the one handed out, as
// C_TypedCheatKey never advances the other. An unknown name gives null.
CheatSequence *C_FindCheat(const char *name) {
    for (int i = 0; i < NUMTYPEDCHEATS; i++)
        if (!strcasecmp(typedcheats[i].name, name))
            return typedcheats[i].kind == TC_AUTOMAP ? &AutomapCheat : &cheats[i];
    return nullptr;
}

// Each sequence but the automap's must see every key to keep its place, so the loop goes on after
// a match. "vxpower" completes and shows its list while "vxpowerv" still waits for its last
// letter.
bool C_TypedCheatKey(int key) {
    bool completed = false;
    for (int i = 0; i < NUMTYPEDCHEATS; i++) {
        const TypedCheat &c = typedcheats[i];
        if (c.kind == TC_AUTOMAP || !C_MatchCheat(&cheats[i], key)) continue;
        completed = true;
        char param[4] = {}, command[32];
        switch (c.kind) {
        case TC_GENERIC:
            if (!C_CheatsForbidden()) C_SendGenericCheat(c.number);
            break;
        case TC_CHAINSAW: C_SendGenericCheat(c.number); break;
        case TC_POWERLIST:
            if (!C_CheatsForbidden()) C_Print(PRINT_HIGH, "%s\n", P_Message(MSG_STSTR_BEHOLD));
            break;
        case TC_POSITION: C_RunCommand("toggle vxmypos"); break;
        case TC_LEVEL:
        case TC_MUSIC:
            // Two keys and a terminator fit the four bytes. Typing 15 after "vxwarp" runs "vxclev
            // 15".
            C_CheatParameter(&cheats[i], param);
            snprintf(command, sizeof command, c.kind == TC_LEVEL ? "vxclev %s" : "vxmus %s\n", param);
            C_RunCommand(command);
            break;
        }
    }
    return completed;
}

//
// Console commands.
//

static std::string C_JoinArgs(int argc, char **argv, int first) {
    std::string text;
    for (int i = first; i < argc; i++) {
        if (i > first) text += ' ';
        text += argv[i];
    }
    return text;
}

static void Cmd_God(Player *, int, char **argv) {
    // Two command names share this function: "vxdqd" sends 12, which also restores health when god
    // mode goes on, and "god" sends the bare toggle.
    if (!C_CheatsForbidden()) C_SendGenericCheat(!strcasecmp(argv[0], "vxdqd") ? 12 : 0);
}
static void Cmd_Noclip(Player *, int, char **) {
    if (!C_CheatsForbidden()) C_SendGenericCheat(1);
}
static void Cmd_Notarget(Player *, int, char **) {
    if (!C_CheatsForbidden()) C_SendGenericCheat(2);
}

static void Cmd_Give(Player *, int argc, char **argv) {
    if (argc < 2 || C_CheatsForbidden()) return;
    NC_PutByte(NC_GIVECHEAT);
    NC_PutString(C_JoinArgs(argc, argv, 1).c_str());
}

static void Cmd_Chase(Player *, int, char **) {
    // During a demo nothing is sent: the cvar is flipped, and its new value is then copied into
    // the flag of every player.
    if (!DemoPlayback) {
        if (!C_CheatsForbidden()) C_SendGenericCheat(14);
        return;
    }
    CVar *chasedemo = C_CreateCVar("chasedemo", "0", 0);
    C_AssignCVarNumber(chasedemo, chasedemo->value ? 0 : 1);
    for (Player &p : players) p.cheats = chasedemo->value ? p.cheats | CF_CHASECAM : p.cheats & ~CF_CHASECAM;
}

static void Cmd_Kill(Player *, int argc, char **argv) {
    // Only killing the monsters needs permission; any other argument, or none, asks for the
    // player's own death.
    if (argc > 1 && !strcasecmp(argv[1], "monsters")) {
        if (!C_CheatsForbidden()) C_SendGenericCheat(13);
    } else {
        NC_PutByte(NC_SUICIDE);
    }
    C_CloseConsole();
}

// The level a "vxmus" argument names, or null: MAPxx below 100 in the commercial game, else two
// digits for episode and map.
static const char *C_MusicLevel(const char *arg) {
    if (GameInfo.flags & GI_MAPXX) {
        // atoi turns "x" into 0, so the first character is tested for a digit as well. "7" and
        // "07" both name map 7.
        int n = atoi(arg);
        return n >= 0 && n < 100 && isdigit((unsigned char)arg[0]) ? G_MapName(1, n) : nullptr;
    }
    // The length is tested before the second character is read. "13" is episode 1, map 3, and
    // further characters are ignored.
    if (strlen(arg) < 2 || !isdigit((unsigned char)arg[0]) || !isdigit((unsigned char)arg[1])) return nullptr;
    return G_MapName(arg[0] - '0', arg[1] - '0');
}

static void Cmd_Vxmus(Player *, int argc, char **argv) {
    if (argc < 2) return;
    const char *name = C_MusicLevel(argv[1]);
    const LevelInfo *level = name ? G_FindLevel(name) : nullptr;
    if (!level || !level->levelname || !level->music[0]) {
        C_Print(PRINT_HIGH, "%s\n", P_Message(MSG_STSTR_NOMUS));
        return;
    }
    S_PlayMusic(level->music, true);
    C_Print(PRINT_HIGH, "%s\n", P_Message(MSG_STSTR_MUS));
}

static void Cmd_Changemus(Player *, int argc, char **argv) {
    if (argc > 1) S_PlayMusic(argv[1], true);
}

static void Cmd_Gameversion(Player *, int, char **) { C_Print(PRINT_HIGH, "%d.%d : Dec 26 1999\n", 1, 17); }

static void Cmd_Limits(Player *, int, char **) {
    C_Print(PRINT_HIGH, "Note that the following values are\ndynamic and will increase as needed.\n\n");
    C_Print(PRINT_HIGH, "MaxDeathmatchStarts: %u\n", unsigned(maxdeathmatchstarts));
    C_Print(PRINT_HIGH, "MaxDrawSegs: %u\n", unsigned(MaxDrawnWalls));
    C_Print(PRINT_HIGH, "MaxSegs: %u\n", unsigned(MaxDrawnWalls));
    C_Print(PRINT_HIGH, "MaxSpecialCross: %u\n", unsigned(CrossedCapacity));
    C_Print(PRINT_HIGH, "MaxVisSprites: %u\n", unsigned(MaxVisSprites));
    C_Print(PRINT_HIGH, "MaxOpeninings: %u\n", unsigned(MaxOpenings));
}

static void Cmd_Puke(Player *player, int argc, char **argv) {
    // Run here alone, a script would change this machine's game and leave the others behind.
    if (NetGame) {
        C_Print(PRINT_HIGH, "puke is not available in a network game\n");
        return;
    }
    if (argc < 2 || argc > 5) {
        C_Print(PRINT_HIGH, " puke <script> [arg1] [arg2] [arg3]\n");
        return;
    }
    // Arguments not given stay 0: "puke 5 10" starts script 5 with 10, 0 and 0. The limit of five
    // words above keeps i - 2 inside the array.
    int args[3] = {};
    for (int i = 2; i < argc; i++) args[i - 2] = atoi(argv[i]);
    P_StartScript(player ? player->body : nullptr, nullptr, atoi(argv[1]), CurrentLevel.mapname, 0, args[0],
                  args[1], args[2], false);
}

static void Cmd_Error(Player *, int argc, char **argv) {
    I_RecoverableError("%s", C_JoinArgs(argc, argv, 1).c_str());
}

static const char *C_LocalTime() {
    time_t now = time(nullptr);
    // The text ends in a newline, so the formats that print it have none. The static buffer is
    // overwritten by the next call.
    static char text[64];
    struct tm local;
    localtime_r(&now, &local);
    strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y\n", &local);
    return text;
}

static void Cmd_Logfile(Player *, int argc, char **argv) {
    // A running log is closed whether or not a new name is given, so "logfile" alone just stops
    // it. The message is printed while the file is still open.
    if (LogFile) {
        C_Print(PRINT_HIGH, "Log stopped: %s", C_LocalTime());
        fclose(LogFile);
        LogFile = nullptr;
    }
    if (argc < 2) return;
    LogFile = fopen(argv[1], "w");
    if (LogFile) C_Print(PRINT_HIGH, "Log started: %s", C_LocalTime());
    else C_Print(PRINT_HIGH, "Could not start log\n");
}

// Lists a directory's entries that match a pattern; the working directory is never changed.
static void Cmd_Dir(Player *, int argc, char **argv) {
    std::string dir = "./", pattern = "*";
    if (argc > 1) {
        std::string arg = argv[1];
        struct stat st;
        if (stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            dir = arg.back() == '/' ? arg : arg + "/";
        } else {
            size_t slash = arg.find_last_of('/');
            if (slash != std::string::npos) {
                dir = arg.substr(0, slash + 1);
                pattern = arg.substr(slash + 1);
                if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                    C_Print(PRINT_HIGH, "%s not found\n", dir.c_str());
                    return;
                }
            } else {
                pattern = arg;
            }
        }
    }
    DIR *d = opendir(dir.c_str());
    if (!d) {
        C_Print(PRINT_HIGH, "%s not found\n", dir.c_str());
        return;
    }
    C_Print(PRINT_HIGH, "Listing of %s%s:\n", dir.c_str(), pattern.c_str());
    bool any = false;
    while (dirent *e = readdir(d)) {
        // With no flags set, "*" also matches names that begin with a dot, so "." and ".." are
        // listed.
        if (fnmatch(pattern.c_str(), e->d_name, 0) != 0) continue;
        struct stat st;
        // readdir gives bare names, so the directory is put in front for stat. An entry that stat
        // cannot reach is shown as a plain file.
        bool isdir = stat((dir + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (isdir) C_PrintBold("%s <dir>\n", e->d_name);
        else C_Print(PRINT_HIGH, "%s\n", e->d_name);
        any = true;
    }
    closedir(d);
    if (!any) C_Print(PRINT_HIGH, "Nothing matching %s%s\n", dir.c_str(), pattern.c_str());
}

static void Cmd_Endgame(Player *, int, char **) {
    if (NetGame) return;
    PendingAction = GA_FULLCONSOLE;
}

static void Cmd_Mem(Player *, int, char **) { Z_MemoryStats(); }

static void Cmd_Dumpheap(Player *, int argc, char **argv) {
    int low = argc > 1 ? atoi(argv[1]) : 0, high = argc > 2 ? atoi(argv[2]) : INT_MAX;
    Z_PrintBlocks(low, high);
}

static const CommandDef commands[] = {
    {"error", Cmd_Error},       {"endgame", Cmd_Endgame},
    {"mem", Cmd_Mem},           {"puke", Cmd_Puke},
    {"limits", Cmd_Limits},     {"kill", Cmd_Kill},
    {"dumpheap", Cmd_Dumpheap}, {"gameversion", Cmd_Gameversion},
    {"give", Cmd_Give},         {"chase", Cmd_Chase},
    {"god", Cmd_God},           {"vxclip", Cmd_Noclip},
    {"vxdqd", Cmd_God},         {"changemus", Cmd_Changemus},
    {"vxmus", Cmd_Vxmus},       {"vxspispopd", Cmd_Noclip},
    {"logfile", Cmd_Logfile},   {"noclip", Cmd_Noclip},
    {"notarget", Cmd_Notarget}, {"dir", Cmd_Dir},
    {nullptr, nullptr},
};

void C_InitCommands() {
    C_RegisterCommandTable(commands);
    C_ResetCommands();
}

void C_ResetCommands() {
    for (int i = 0; i < NUMTYPEDCHEATS; i++) {
        // Puts back the built-in bytes, undoing any change made through C_FindCheat, and the zero
        // position forgets a half-typed sequence.
        memcpy(cheatbytes[i], typedcheats[i].text.bytes, CHEATSIZE);
        cheats[i] = {cheatbytes[i], 0};
        if (typedcheats[i].kind == TC_AUTOMAP) AutomapCheat = {cheatbytes[i], 0};
    }
    if (LogFile) fclose(LogFile);
    LogFile = nullptr;
    // Dropped so that no cvar pointer found before the reset is used after it.
    cv_cheats = cv_skill = nullptr;
}
