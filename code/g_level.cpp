// g_level: level and cluster records (built-in tables and MAPINFO), the current level, and the flow from new game to level to intermission to the next level.
#include "g_level.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "am_map.h"
#include "c_console.h"
#include "c_cvars.h"
#include "d_title.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "f_finale.h"
#include "f_wipe.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_rules.h"
#include "g_save.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_random.h"
#include "p_acs.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_spec.h"
#include "r_data.h"
#include "s_sound.h"
#include "st_stuff.h"
#include "wi_stuff.h"
#include "d_iwad.h"
#include "p_info.h"
#include "sc_man.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

// Turns a map name into a running level and decides which map follows it. Level and cluster
// records come from built-in tables and from parsed MAPINFO text, which is searched first;
// entering a level copies its record into CurrentLevel, and play and the exits work on that copy.
// An exit only sets PendingAction: G_LevelCompleted then fills chosennext, G_AfterIntermission may
// put a finale in between, and G_NextLevel moves chosennext into currentmap and calls
// G_EnterLevel. G_InitLevels has to run first, because names and MAPINFO build on the finished
// built-in records. The extra last entry of both built-in tables is an empty record that stands
// for "not found".
LevelInfo BuiltinLevels[NUMBUILTINLEVELS + 1];
ClusterInfo BuiltinClusters[NUMBUILTINCLUSTERS + 1];
// Both MAPINFO arrays grow by reallocation, so a pointer into one is good only until the next
// record is appended to it. Code that may append keeps an index instead.
LevelInfo *MapInfoLevels;
int NumMapInfoLevels;
ClusterInfo *MapInfoClusters;
int NumMapInfoClusters;
static int maxmapinfolevels, maxmapinfoclusters;
static bool numberedstyle;  // some MAPINFO used the numbered style, which also changes how levels load

// The caller owns the copy. Record texts are made here and released with free, so a literal must
// not be stored in their place.
static char *G_CopyText(const char *text) {
    size_t len = strlen(text) + 1;
    char *copy = (char *)M_Alloc(len);
    memcpy(copy, text, len);
    return copy;
}

// Copies at most 8 characters and terminates.
static void G_CopyName(char dest[LEVELNAMESIZE], const char *name) {
    size_t n = strnlen(name, LEVELNAMESIZE - 1);
    memcpy(dest, name, n);
    dest[n] = 0;
}

//
// Built-in tables.
//
static const int episodepartimes[3][9] = {
    {30, 75, 120, 90, 165, 180, 180, 30, 165},
    {90, 90, 90, 120, 90, 360, 240, 30, 170},
    {90, 45, 90, 150, 90, 90, 165, 30, 135},
};
static const int secretreturn[4] = {4, 6, 7, 3};  // where each episode's ninth map leads
static const char *const episode4music[9] = {"D_E3M4", "D_E3M2", "D_E3M3", "D_E1M5", "D_E2M7",
                                             "D_E2M4", "D_E2M6", "D_E2M5", "D_E1M9"};
static const int commercialpartimes[32] = {30,  90,  120, 120, 90,  150, 120, 120, 270, 90,  210,
                                           150, 150, 150, 210, 150, 420, 150, 210, 150, 240, 150,
                                           180, 150, 150, 300, 330, 420, 300, 180, 120, 30};
static const char *const commercialmusic[32] = {
    "D_RUNNIN", "D_STALKS", "D_COUNTD", "D_BETWEE", "D_KRAG",   "D_THE_DA", "D_SHAWN",  "D_DDTBLU",
    "D_IN_CIT", "D_DEAD",   "D_STLKS2", "D_THEDA2", "D_KRAG2",  "D_DDTBL2", "D_RUNNI2", "D_DEAD2",
    "D_STLKS3", "D_ZANTHO", "D_SHAWN2", "D_MESSAG", "D_COUNT2", "D_DDTBL3", "D_AMPIE",  "D_THEDA3",
    "D_ADRIAN", "D_MESSG2", "D_ZANTH2", "D_TENSE",  "D_SHAWN3", "D_OPENIN", "D_EVIL",   "D_ULTIMA"};
static const char *const clusterflats[NUMBUILTINCLUSTERS] = {"FLOOR4_8", "SFLR6_1", "MFLR8_4", "MFLR8_3",
                                                             "SLIME16",  "RROCK14", "RROCK07", "RROCK17",
                                                             "RROCK13",  "RROCK19"};

// The record defaults every MAPINFO "map" starts from.
static void G_ClearLevelInfo(LevelInfo *info) {
    // Overwrites levelname without freeing it. Callers that reuse a record free the name first,
    // and mapdefaults has no name of its own to lose.
    memset(info, 0, sizeof(*info));
    strcpy(info->fadetable, "COLORMAP");
    info->outsidefog = 0xff000000u;
}

// Returning the record by value lets mapdefaults be filled during static initialisation, so
// G_ParseMapInfo has usable defaults even if G_ReadMapInfo has not run.
static LevelInfo G_DefaultLevelInfo() {
    LevelInfo info;
    G_ClearLevelInfo(&info);
    return info;
}

// The record every MAPINFO "map" starts from; "defaultmap" changes it for the maps that
// follow, in the same lump and in later ones.
static LevelInfo mapdefaults = G_DefaultLevelInfo();

static bool builtinsforpatches;  // start-up built the records for patches; G_InitLevels keeps them

// Fills the 36 episode records and then the 32 MAPxx records, leaving each levelname null for
// G_NameBuiltinRecords. When start-up calls this early, the flag makes the next G_InitLevels skip
// its own build, which would otherwise wipe what patches changed in the records.
void G_BuildBuiltinLevels() {
    builtinsforpatches = true;
    int n = 0;
    for (int e = 1; e <= 4; e++) {
        for (int m = 1; m <= 9; m++) {
            LevelInfo *info = &BuiltinLevels[n++];
            free(info->levelname);
            G_ClearLevelInfo(info);
            snprintf(info->mapname, LEVELNAMESIZE, "E%dM%d", e, m);
            // Each episode takes a block of ten numbers: E1M9 is 9, E2M1 is 11 and E2M3 is 13. The
            // number 10 stays unused.
            info->levelnum = (e - 1) * 10 + m;
            snprintf(info->titlepatch, LEVELNAMESIZE, "WILV%d%d", e - 1, m - 1);
            // Map 8 ends the episode with an "EndGame" name, which G_AfterIntermission recognises
            // by its first seven letters. Map 9 goes back into the episode through secretreturn,
            // so E2M9 leads to E2M6.
            if (m == 8) snprintf(info->nextmap, LEVELNAMESIZE, "EndGame%d", e);
            else snprintf(info->nextmap, LEVELNAMESIZE, "E%dM%d", e, m == 9 ? secretreturn[e - 1] : m + 1);
            // A secret exit from maps 1 to 8 leads to the episode's ninth map. On the ninth map
            // itself both exits lead to the same place.
            snprintf(info->secretmap, LEVELNAMESIZE, "E%dM%d", e, m == 9 ? secretreturn[e - 1] : 9);
            info->partime = e < 4 ? episodepartimes[e - 1][m - 1] : 0;
            snprintf(info->skypic1, LEVELNAMESIZE, "SKY%d", e);
            if (e < 4) snprintf(info->music, LEVELNAMESIZE, "D_E%dM%d", e, m);
            else G_CopyName(info->music, episode4music[m - 1]);
            info->cluster = e;
        }
    }
    // The index is (e - 1) * 9 + m - 1, so E4M6 is at 27 + 5 = 32. These assignments have to
    // follow the loop, because G_ClearLevelInfo zeroes the flags.
    BuiltinLevels[7].flags = 0x129;   // E1M8
    BuiltinLevels[16].flags = 0x49;   // E2M8
    BuiltinLevels[25].flags = 0x89;   // E3M8
    BuiltinLevels[32].flags = 0x240;  // E4M6
    BuiltinLevels[34].flags = 0x189;  // E4M8
    // n goes on from 36 here, so MAPxx lies at index 35 + xx: MAP01 at 36 and MAP32 at 67.
    for (int map = 1; map <= 32; map++) {
        LevelInfo *info = &BuiltinLevels[n++];
        free(info->levelname);
        G_ClearLevelInfo(info);
        snprintf(info->mapname, LEVELNAMESIZE, "MAP%02d", map);
        info->levelnum = map;
        snprintf(info->titlepatch, LEVELNAMESIZE, "CWILV%02d", map - 1);
        // MAP30 ends the game, and both secret maps, 31 and 32, come back to MAP16.
        if (map == 30) strcpy(info->nextmap, "EndGameC");
        else snprintf(info->nextmap, LEVELNAMESIZE, "MAP%02d", map >= 31 ? 16 : map + 1);
        // Only MAP15 and MAP31 have a secret map of their own. Elsewhere secretmap repeats
        // nextmap, so a secret exit there acts like a normal one.
        int secret = map == 15 ? 31 : map == 31 ? 32 : 0;
        if (secret) snprintf(info->secretmap, LEVELNAMESIZE, "MAP%02d", secret);
        else strcpy(info->secretmap, info->nextmap);
        info->partime = commercialpartimes[map - 1];
        snprintf(info->skypic1, LEVELNAMESIZE, "SKY%d", map <= 11 ? 1 : map <= 20 ? 2 : 3);
        G_CopyName(info->music, commercialmusic[map - 1]);
        info->flags = map == 7 ? 0x10 : map == 30 ? 0x400 : 0;
        // Clusters 1 to 4 are the episodes, so these start at 5. A change of cluster is what
        // brings up a story text: MAP06 is in cluster 5 and MAP07 in 6, so going from one to the
        // other shows cluster 5's exit text.
        info->cluster = map <= 6 ? 5 : map <= 11 ? 6 : map <= 20 ? 7 : map <= 30 ? 8 : map == 31 ? 9 : 10;
    }
    // The end record keeps an empty mapname, no flags and cluster 0. G_DeferredScripts tells it
    // from a real record by that empty name.
    G_ClearLevelInfo(&BuiltinLevels[NUMBUILTINLEVELS]);
}

// The text after prefix and any blanks, or the whole text when it lacks the prefix.
static char *G_NameAfterPrefix(const char *text, const char *prefix) {
    // The prefix is looked for anywhere in the text, not only at its start. For E1M1 the prefix is
    // "1:", so "E1M1: Name" matches at its fourth character and gives "Name". The result is a
    // fresh copy in either case.
    const char *p = strstr(text, prefix);
    if (!p) return G_CopyText(text);
    p += strlen(prefix);
    while (*p == ' ' || *p == '\t') p++;
    return G_CopyText(p);
}

// The message numbers of the current mission's level names and six story texts.
static void G_MissionMessages(int *names, int *texts) {
    // The caller counts on from both results: 32 level names in a row from names and six story
    // texts in a row from texts.
    switch (DataSeries) {
    case SER_MISSION2:
        *names = MSG_XHUSTR_1;
        *texts = MSG_X1TEXT;
        break;
    case SER_MISSION3:
        *names = MSG_YHUSTR_1;
        *texts = MSG_Y1TEXT;
        break;
    default:
        *names = MSG_HUSTR_1;
        *texts = MSG_C1TEXT;
        break;
    }
}

// Level names and cluster texts from the message strings (after patches changed them).
static void G_NameBuiltinRecords() {
    // Sets each levelname without freeing an old one, so it relies on the null names that
    // G_BuildBuiltinLevels leaves and must run once per build.
    int names, texts;
    G_MissionMessages(&names, &texts);
    char prefix[8];
    for (int i = 0; i < NUMBUILTINLEVELS; i++) {
        LevelInfo *info = &BuiltinLevels[i];
        if (i < 36) {
            snprintf(prefix, sizeof(prefix), "%d:", i % 9 + 1);
            info->levelname = G_NameAfterPrefix(P_Message(MSG_HUSTR_E1M1 + i), prefix);
        } else {
            // i runs from 36 here, so the first MAPxx record gets prefix "1:" and message names +
            // 0, and the last gets "32:" and names + 31.
            snprintf(prefix, sizeof(prefix), "%d:", i - 35);
            info->levelname = G_NameAfterPrefix(P_Message(names + i - 36), prefix);
        }
    }
    for (int c = 0; c < NUMBUILTINCLUSTERS; c++) {
        ClusterInfo *info = &BuiltinClusters[c];
        free(info->exittext);
        free(info->entertext);
        memset(info, 0, sizeof(*info));
        info->cluster = c + 1;
        strcpy(info->music, c < 4 ? "D_VICTOR" : "D_READ_M");
        G_CopyName(info->flat, clusterflats[c]);
        // Clusters 1 to 8 show their text on leaving. Clusters 9 and 10 hold just MAP31 and MAP32
        // and show theirs on arrival, taken from texts + 4 and texts + 5.
        if (c < 4) info->exittext = G_CopyText(P_Message(MSG_E1TEXT + c));
        else if (c < 8) info->exittext = G_CopyText(P_Message(texts + c - 4));
        else info->entertext = G_CopyText(P_Message(texts + c - 4));
    }
    memset(&BuiltinClusters[NUMBUILTINCLUSTERS], 0, sizeof(ClusterInfo));
}

//
// Lookup.
//
LevelInfo *G_FindLevel(const char *mapname) {
    // MAPINFO records come first, so one hides a built-in record of the same name. Case is ignored
    // and only the first 8 characters count. The result is never null: an unknown name gives the
    // shared empty record, which must not be written to; G_LevelRecord is the lookup for callers
    // that store something.
    for (int i = 0; i < NumMapInfoLevels; i++)
        if (!strncasecmp(MapInfoLevels[i].mapname, mapname, 8)) return &MapInfoLevels[i];
    for (int i = 0; i < NUMBUILTINLEVELS; i++)
        if (!strncasecmp(BuiltinLevels[i].mapname, mapname, 8)) return &BuiltinLevels[i];
    return &BuiltinLevels[NUMBUILTINLEVELS];
}

// An unknown number gives the empty record, with no flags and null texts, so callers can test its
// fields without a null check first.
ClusterInfo *G_FindCluster(int cluster) {
    for (int i = 0; i < NumMapInfoClusters; i++)
        if (MapInfoClusters[i].cluster == cluster) return &MapInfoClusters[i];
    for (int i = 0; i < NUMBUILTINCLUSTERS; i++)
        if (BuiltinClusters[i].cluster == cluster) return &BuiltinClusters[i];
    return &BuiltinClusters[NUMBUILTINCLUSTERS];
}

// The result lies in a static buffer that the next call overwrites, so a caller that keeps the
// name must copy it, as G_QueueNewGame does. With MAPxx names the episode is ignored; otherwise
// both numbers are cut to their last digit to keep the name at four characters.
const char *G_MapName(int episode, int map) {
    static char name[LEVELNAMESIZE + 8];
    if (GameInfo.flags & GI_MAPXX) snprintf(name, sizeof(name), "MAP%02d", map);
    else snprintf(name, sizeof(name), "E%cM%c", '0' + episode % 10, '0' + map % 10);
    return name;
}

// Lump names hold at most 8 characters, so a longer name is refused before the lookup instead of
// being compared in part.
bool G_MapExists(const char *name) { return strlen(name) <= 8 && W_CheckNumForName(name) >= 0; }

//
// MAPINFO records.
//
static int G_MapInfoLevelIndex(const char *mapname) {
    // Finds the map's record or appends a cleared one, and returns an index because growing may
    // move the array. Room doubles from 32 to 64 and so on. A new record does not take over
    // mapdefaults; G_BeginMapBlock copies those itself.
    for (int i = 0; i < NumMapInfoLevels; i++)
        if (!strncasecmp(MapInfoLevels[i].mapname, mapname, 8)) return i;
    if (NumMapInfoLevels == maxmapinfolevels) {
        maxmapinfolevels = maxmapinfolevels ? maxmapinfolevels * 2 : 32;
        MapInfoLevels = (LevelInfo *)M_Realloc(MapInfoLevels, maxmapinfolevels * sizeof(LevelInfo));
    }
    LevelInfo *info = &MapInfoLevels[NumMapInfoLevels];
    G_ClearLevelInfo(info);
    G_CopyName(info->mapname, mapname);
    return NumMapInfoLevels++;
}

// An existing cluster is returned as it is, so a second "clusterdef" for the same number adds to
// the earlier one instead of starting over.
static int G_MapInfoClusterIndex(int cluster) {
    for (int i = 0; i < NumMapInfoClusters; i++)
        if (MapInfoClusters[i].cluster == cluster) return i;
    if (NumMapInfoClusters == maxmapinfoclusters) {
        maxmapinfoclusters = maxmapinfoclusters ? maxmapinfoclusters * 2 : 16;
        MapInfoClusters = (ClusterInfo *)M_Realloc(MapInfoClusters, maxmapinfoclusters * sizeof(ClusterInfo));
    }
    ClusterInfo *info = &MapInfoClusters[NumMapInfoClusters];
    memset(info, 0, sizeof(*info));
    info->cluster = cluster;
    return NumMapInfoClusters++;
}

bool G_NumberedMapInfo() { return numberedstyle; }

// Frees the texts before the arrays that point to them, then zeroes pointers, counts and
// capacities together, so the next append starts from an empty array.
void G_ClearMapInfo() {
    for (int i = 0; i < NumMapInfoLevels; i++) free(MapInfoLevels[i].levelname);
    for (int i = 0; i < NumMapInfoClusters; i++) {
        free(MapInfoClusters[i].exittext);
        free(MapInfoClusters[i].entertext);
    }
    free(MapInfoLevels);
    free(MapInfoClusters);
    MapInfoLevels = nullptr;
    MapInfoClusters = nullptr;
    NumMapInfoLevels = NumMapInfoClusters = 0;
    maxmapinfolevels = maxmapinfoclusters = 0;
    numberedstyle = false;
    G_ClearLevelInfo(&mapdefaults);
}

//
// MAPINFO reader. Tokens come from SC_NextToken; ';' starts a comment here as well.
//
enum { BLOCK_NONE, BLOCK_DEFAULT, BLOCK_MAP, BLOCK_CLUSTER };

// The state of one pass over one MAPINFO text; the current token itself is in the shared
// TokenText, which each read replaces. index refers to MapInfoLevels or MapInfoClusters depending
// on block, and is an index because either array may move while the block is open. It means
// nothing in BLOCK_NONE and BLOCK_DEFAULT.
struct MapInfoReader {
    const char *pos;
    const char *name;
    int line;
    bool numbered;  // the numbered style: integer sky speeds, "cluster" makes a hub
    int block;
    int index;  // the map or cluster record of the block
};

static void G_MapInfoWarning(const MapInfoReader *r, const char *what, const char *token) {
    C_Print(PRINT_HIGH, "G_ReadMapInfo: %s line %d: %s \"%s\"\n", r->name, r->line, what, token);
}

// Skips blanks and comments, then leaves the next token in TokenText and moves pos past it. False
// means the text has ended. line is kept up to date on the way for the warnings.
static bool G_MapInfoToken(MapInfoReader *r) {
    const char *p = r->pos;
    // Read as signed characters, bytes from 128 up are negative and so are skipped like blanks.
    // After a comment the loop starts over, because more blanks or another comment may follow.
    for (;;) {
        while (*p && (signed char)*p <= 32) r->line += *p++ == '\n';
        if (*p == ';' || (p[0] == '/' && p[1] == '/')) {
            while (*p && *p != '\n') p++;
            continue;
        }
        break;
    }
    r->pos = p;
    if (!*p) return false;
    const char *next = SC_NextToken(p);
    if (!next) return false;
    // A quoted token that runs to the end of the text must end in a quote of its own. The length
    // test covers a lone quote as the last character, where next[-1] would be the opening quote
    // itself.
    if (*p == '"' && !*next && (next - p < 2 || next[-1] != '"'))
        G_MapInfoWarning(r, "unclosed quote at", TokenText);
    // A quoted text may span several lines, so the line breaks inside the token count too;
    // otherwise later warnings would name too low a line.
    for (; p < next; p++) r->line += *p == '\n';
    r->pos = next;
    return true;
}

// The argument of a keyword; false at the end of the text.
static bool G_MapInfoArgument(MapInfoReader *r, const char *keyword) {
    if (G_MapInfoToken(r)) return true;
    G_MapInfoWarning(r, "missing argument of", keyword);
    return false;
}

// A decimal integer, saturated to 32 bits.
static bool G_ParseInteger(const char *text, int *value) {
    // The whole token has to be a number: "12x" and an empty token are refused and leave *value
    // alone, while 99999999999 is accepted as INT_MAX.
    char *stop;
    errno = 0;
    long long v = strtoll(text, &stop, 10);
    if (stop == text || *stop) return false;
    *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
    return true;
}

// The limits are tested before the cast, because converting a double outside the range of int is
// undefined. A NaN is the one value unequal to itself, and it becomes 0.
static Fixed G_ClampFixed(double v) {
    if (!(v == v)) return 0;
    if (v >= (double)INT_MAX) return INT_MAX;
    if (v <= (double)INT_MIN) return INT_MIN;
    return (Fixed)v;
}

// An empty text does not count as digits, and neither does a signed number, so "-1" stays an
// ordinary name.
static bool G_DigitsOnly(const char *text) {
    if (!*text) return false;
    for (; *text; text++)
        if (!isdigit((unsigned char)*text)) return false;
    return true;
}

// A digits-only map name means "MAP%02u" of its value.
static void G_MapInfoMapName(char dest[LEVELNAMESIZE], const char *text) {
    if (!G_DigitsOnly(text)) {
        G_CopyName(dest, text);
        return;
    }
    // "5" becomes "MAP05" and "100" becomes "MAP100". Very large numbers saturate first, and the
    // final copy cuts the name to 8 characters.
    errno = 0;
    unsigned long long v = strtoull(text, nullptr, 10);
    if (v > UINT_MAX) v = UINT_MAX;
    char name[24];
    snprintf(name, sizeof(name), "MAP%02u", (unsigned)v);
    G_CopyName(dest, name);
}

// The kind decides how many arguments G_MapKeyword reads: two for the skies, none for MI_FLAG and
// MI_NOTHING, one for the rest. MI_IGNOREDARGUMENT still reads its argument, since the word would
// otherwise be taken for the next keyword.
enum {
    MI_LEVELNUM,
    MI_NEXT,
    MI_SECRETNEXT,
    MI_CLUSTER,
    MI_SKY1,
    MI_SKY2,
    MI_FADE,
    MI_OUTSIDEFOG,
    MI_TITLEPATCH,
    MI_PAR,
    MI_MUSIC,
    MI_FADETABLE,
    MI_FLAG,
    MI_NOTHING,
    MI_IGNOREDARGUMENT
};

struct MapInfoKeyword {
    const char *name;
    int kind;
    uint32_t set, clear;  // MI_FLAG
};

// G_FindKeyword stops at the null name, so that entry has to stay last.
static const MapInfoKeyword mapkeywords[] = {
    {"levelnum", MI_LEVELNUM, 0, 0},
    {"next", MI_NEXT, 0, 0},
    {"secretnext", MI_SECRETNEXT, 0, 0},
    {"cluster", MI_CLUSTER, 0, 0},
    {"sky1", MI_SKY1, 0, 0},
    {"sky2", MI_SKY2, 0, 0},
    {"fade", MI_FADE, 0, 0},
    {"outsidefog", MI_OUTSIDEFOG, 0, 0},
    {"titlepatch", MI_TITLEPATCH, 0, 0},
    {"par", MI_PAR, 0, 0},
    {"music", MI_MUSIC, 0, 0},
    {"fadetable", MI_FADETABLE, 0, 0},
    {"nointermission", MI_FLAG, LEVEL_NOINTERMISSION, 0},
    {"doublesky", MI_FLAG, LEVEL_DOUBLESKY, 0},
    {"nosoundclipping", MI_FLAG, LEVEL_NOSOUNDCLIPPING, 0},
    {"allowmonstertelefrags", MI_FLAG, LEVEL_MONSTERSTELEFRAG, 0},
    {"map07special", MI_FLAG, LEVEL_MAP07SPECIAL, 0},
    {"baronspecial", MI_FLAG, LEVEL_BRUISERSPECIAL, 0},
    {"cyberdemonspecial", MI_FLAG, LEVEL_CYBORGSPECIAL, 0},
    {"spidermastermindspecial", MI_FLAG, LEVEL_SPIDERSPECIAL, 0},
    {"specialaction_exitlevel", MI_FLAG, 0, LEVEL_SPECACTIONSMASK},
    {"specialaction_opendoor", MI_FLAG, LEVEL_SPECOPENDOOR, LEVEL_SPECLOWERFLOOR},
    {"specialaction_lowerfloor", MI_FLAG, LEVEL_SPECLOWERFLOOR, LEVEL_SPECOPENDOOR},
    {"evenlighting", MI_FLAG, LEVEL_EVENLIGHTING, 0},
    {"noautosequences", MI_FLAG, LEVEL_SNDSEQTOTALCTRL, 0},
    {"forcenoskystretch", MI_FLAG, LEVEL_FORCENOSKYSTRETCH, 0},
    {"allowfreelook", MI_FLAG, LEVEL_FREELOOK_YES, LEVEL_FREELOOK_NO},
    {"nofreelook", MI_FLAG, LEVEL_FREELOOK_NO, LEVEL_FREELOOK_YES},
    {"allowjump", MI_FLAG, LEVEL_JUMP_YES, LEVEL_JUMP_NO},
    {"nojump", MI_FLAG, LEVEL_JUMP_NO, LEVEL_JUMP_YES},
    {"lightning", MI_NOTHING, 0, 0},
    {"cdtrack", MI_IGNOREDARGUMENT, 0, 0},
    {"cd_start_track", MI_IGNOREDARGUMENT, 0, 0},
    {"cd_end1_track", MI_IGNOREDARGUMENT, 0, 0},
    {"cd_end2_track", MI_IGNOREDARGUMENT, 0, 0},
    {"cd_end3_track", MI_IGNOREDARGUMENT, 0, 0},
    {"cd_intermission_track", MI_IGNOREDARGUMENT, 0, 0},
    {"cd_title_track", MI_IGNOREDARGUMENT, 0, 0},
    {"warptrans", MI_IGNOREDARGUMENT, 0, 0},
    {nullptr, 0, 0, 0},
};

static const MapInfoKeyword *G_FindKeyword(const MapInfoKeyword *table, const char *token) {
    for (const MapInfoKeyword *k = table; k->name; k++)
        if (!strcasecmp(k->name, token)) return k;
    return nullptr;
}

// Valid only inside a map or defaultmap block, and only until a level record is appended.
static LevelInfo *G_BlockLevel(MapInfoReader *r) {
    return r->block == BLOCK_MAP ? &MapInfoLevels[r->index] : &mapdefaults;
}

// The reader's flag lasts for this text, while numberedstyle stays set until G_ClearMapInfo. Only
// a "map" with a digits-only name leads here, so keywords that stand before the first such map are
// still read in the other style.
static void G_UseNumberedStyle(MapInfoReader *r) {
    r->numbered = true;
    numberedstyle = true;
}

// Returns 1 with *value set, 0 when the argument was there but is no number, and -1 when the text
// ended. Callers go on after 0 and stop reading after -1.
static int G_MapInfoNumber(MapInfoReader *r, const char *keyword, int *value) {
    if (!G_MapInfoArgument(r, keyword)) return -1;
    if (G_ParseInteger(TokenText, value)) return 1;
    G_MapInfoWarning(r, "not a number:", TokenText);
    return 0;
}

// The numbered style counts in 1/256 steps: "256" gives 256 * 256 = 65536, the same speed as "1.0"
// in the other style. The product is formed as a double so that a large number is clamped and does
// not overflow. Text that is no number gives speed 0 and a warning.
static Fixed G_MapInfoSkySpeed(const MapInfoReader *r, const char *text) {
    if (r->numbered) {
        int v;
        if (!G_ParseInteger(text, &v)) {
            G_MapInfoWarning(r, "not a number:", text);
            return 0;
        }
        return G_ClampFixed((double)v * 256);
    }
    char *stop;
    double v = strtod(text, &stop);
    if (stop == text || *stop) {
        G_MapInfoWarning(r, "not a number:", text);
        return 0;
    }
    return G_ClampFixed(v * 65536);
}

// One keyword of a "map" or "defaultmap" block; false when its argument is missing.
static bool G_MapKeyword(MapInfoReader *r, const MapInfoKeyword *k) {
    // The first switch completes the keywords that take a number, two arguments or none. The
    // others break out of it and share the single argument read below.
    LevelInfo *info = G_BlockLevel(r);
    int value = 0, got;
    switch (k->kind) {
    case MI_LEVELNUM:
    case MI_PAR:
    case MI_CLUSTER:
        got = G_MapInfoNumber(r, k->name, &value);
        if (got < 0) return false;
        if (!got) return true;
        if (k->kind == MI_LEVELNUM) info->levelnum = value;
        if (k->kind == MI_PAR) info->partime = value;
        if (k->kind == MI_CLUSTER) {
            info->cluster = value;
            // In the numbered style, naming a cluster is enough to make it a hub. If MAPINFO has
            // no record for that number, one is appended here, and it then hides a built-in
            // cluster with the same number. info stays valid, since only the cluster array can
            // move.
            if (r->numbered) {
                int index = G_MapInfoClusterIndex(value);  // may move the array
                MapInfoClusters[index].flags |= CLUSTER_HUB;
            }
        }
        return true;
    case MI_SKY1:
    case MI_SKY2: {
        if (!G_MapInfoArgument(r, k->name)) return false;
        // The name has to be copied before the speed is read, because that read replaces
        // TokenText. Nothing is stored until both arguments are there.
        char sky[LEVELNAMESIZE];
        G_CopyName(sky, TokenText);
        if (!G_MapInfoArgument(r, k->name)) return false;
        Fixed speed = G_MapInfoSkySpeed(r, TokenText);
        if (k->kind == MI_SKY1) {
            strcpy(info->skypic1, sky);
            info->skyspeed1 = speed;
        } else {
            strcpy(info->skypic2, sky);
            info->skyspeed2 = speed;
        }
        return true;
    }
    // The clear bits go out before the set bits go in, so of two opposing words the later wins:
    // "nojump" followed by "allowjump" leaves only LEVEL_JUMP_YES.
    case MI_FLAG: info->flags = (info->flags & ~k->clear) | k->set; return true;
    case MI_NOTHING: return true;
    default: break;
    }
    if (!G_MapInfoArgument(r, k->name)) return false;
    switch (k->kind) {
    case MI_NEXT: G_MapInfoMapName(info->nextmap, TokenText); break;
    case MI_SECRETNEXT: G_CopyName(info->secretmap, TokenText); break;
    case MI_FADE: info->fadeto = V_ParseColorOrName(TokenText); break;
    case MI_OUTSIDEFOG: info->outsidefog = V_ParseColorOrName(TokenText); break;
    case MI_TITLEPATCH: G_CopyName(info->titlepatch, TokenText); break;
    case MI_MUSIC: G_CopyName(info->music, TokenText); break;
    case MI_FADETABLE:
        W_UpperName(info->fadetable, TokenText);
        info->fadetable[8] = 0;
        break;
    default:  // MI_IGNOREDARGUMENT
        break;
    }
    return true;
}

// One keyword of a "clusterdef" block; false when its argument is missing.
static bool G_ClusterKeyword(MapInfoReader *r) {
    // The position of a word in this table selects its field below: 0 and 1 are the texts, 2 the
    // music, 3 the flat and 4 the hub flag. The order must not change without the tests that
    // follow.
    static const char *const words[] = {"entertext", "exittext", "music", "flat", "hub", nullptr};
    int i = 0;
    while (words[i] && strcasecmp(words[i], TokenText)) i++;
    if (!words[i]) return true;  // any other word is skipped
    ClusterInfo *info = &MapInfoClusters[r->index];
    if (i == 4) {
        info->flags |= CLUSTER_HUB;
        return true;
    }
    if (!G_MapInfoArgument(r, words[i])) return false;
    if (i < 2) {
        char **text = i == 0 ? &info->entertext : &info->exittext;
        // The same text may be given twice; the earlier copy is freed and the later one stays.
        free(*text);
        *text = G_CopyText(TokenText);
    } else {
        G_CopyName(i == 2 ? info->music : info->flat, TokenText);
    }
    return true;
}

// "map" NAME LEVELNAME begins a map block; false when an argument is missing.
static bool G_BeginMapBlock(MapInfoReader *r) {
    if (!G_MapInfoArgument(r, "map")) return false;
    char mapname[LEVELNAMESIZE];
    // Both tests of the first token come before the next argument is read, since the level name
    // then takes its place in TokenText.
    bool numbered = G_DigitsOnly(TokenText);
    G_MapInfoMapName(mapname, TokenText);
    if (!G_MapInfoArgument(r, "map")) return false;
    if (numbered) G_UseNumberedStyle(r);
    int index = G_MapInfoLevelIndex(mapname);
    LevelInfo *info = &MapInfoLevels[index];
    // A repeated "map" starts over from mapdefaults and does not add to the earlier block. The
    // snapshot and the deferred scripts belong to the running game, not to MAPINFO, so they are
    // carried across the assignment; the old name is freed because the assignment would lose it.
    void *snapshot = info->snapshot, *deferred = info->deferred;
    free(info->levelname);
    *info = mapdefaults;
    info->snapshot = snapshot;
    info->deferred = deferred;
    strcpy(info->mapname, mapname);
    info->levelname = G_CopyText(TokenText);
    // A numbered map takes no flags from "defaultmap", though it does take the other defaults.
    // LEVEL_MAPINFO is what makes G_SetupLevelState use the record's sky speeds and fade settings.
    info->flags = (numbered ? LEVEL_NUMBEREDSTYLE : mapdefaults.flags) | LEVEL_MAPINFO;
    // "MAP07" gets level number 7 from its name. "MAP00" keeps the number from the defaults, and a
    // "levelnum" keyword in the block can still replace either.
    if (strlen(mapname) == 5 && !strncasecmp(mapname, "MAP", 3) && isdigit((unsigned char)mapname[3]) &&
        isdigit((unsigned char)mapname[4])) {
        int number = atoi(mapname + 3);
        if (number >= 1) info->levelnum = number;
    }
    r->block = BLOCK_MAP;
    r->index = index;
    return true;
}

// Blocks have no end mark: "defaultmap", "map" and "clusterdef" are tested first and so close
// whatever block is open. The text must end in a zero, and name serves only for the warnings.
// mapdefaults is not reset here, which lets defaults carry over from one lump to the next.
void G_ParseMapInfo(const char *text, const char *name) {
    MapInfoReader r;
    r.pos = text;
    r.name = name;
    r.line = 1;
    r.numbered = false;
    r.block = BLOCK_NONE;
    r.index = -1;
    while (G_MapInfoToken(&r)) {
        bool ok = true;
        if (!strcasecmp(TokenText, "defaultmap")) {
            // Each "defaultmap" starts from cleared defaults and does not build on the one before.
            G_ClearLevelInfo(&mapdefaults);
            r.block = BLOCK_DEFAULT;
        } else if (!strcasecmp(TokenText, "map")) {
            ok = G_BeginMapBlock(&r);
        } else if (!strcasecmp(TokenText, "clusterdef")) {
            int cluster;
            int got = G_MapInfoNumber(&r, "clusterdef", &cluster);
            ok = got >= 0;
            if (got > 0) {
                r.block = BLOCK_CLUSTER;
                r.index = G_MapInfoClusterIndex(cluster);
            } else {
                // Without a valid cluster number the block is closed, so the keywords that follow
                // are skipped and do not end up in the map or cluster before it.
                r.block = BLOCK_NONE;
            }
        } else if (r.block == BLOCK_CLUSTER) {
            ok = G_ClusterKeyword(&r);
        } else if (r.block != BLOCK_NONE) {
            // An unknown word is skipped without a warning, and whatever follows it is then read
            // as a keyword in its own right.
            const MapInfoKeyword *k = G_FindKeyword(mapkeywords, TokenText);
            if (k) ok = G_MapKeyword(&r, k);
        }
        if (!ok) break;
    }
}

void G_ReadMapInfo() {
    G_ClearLevelInfo(&mapdefaults);
    // last is the search position that W_NextLumpNamed moves on. A map defined in several lumps
    // ends up as the last one read defines it, since G_BeginMapBlock reuses the record.
    int last = 0, lump;
    while ((lump = W_NextLumpNamed("MAPINFO", &last)) >= 0) {
        char name[1100];
        snprintf(name, sizeof(name), "MAPINFO in %s", W_LumpFileName(lump));
        // The cache block carries a terminating zero; a zero inside the lump ends the text there.
        const char *text = (const char *)W_CacheLumpNum(lump, PU_STATIC);
        G_ParseMapInfo(text, name);
        // PU_STATIC holds the text in place during parsing. By now the records have copied what
        // they keep, so the zone may reclaim the block.
        Z_ChangeTag(text, PU_CACHE);
    }
}

//
// The current level.
//
LevelLocals CurrentLevel;
int32_t WorldVars[NUMWORLDVARS];
LevelCompletion Completion;
bool SecretExit;
// While this is set, G_StartNewGame keeps the stored level states, deferred scripts, visited
// flags, random sequence and player states that it would otherwise reset.
bool RestoringWorld;
bool FastMonsters;
bool UserGame;
bool ViewActive = true;

static char currentmap[LEVELNAMESIZE];  // the map the next G_EnterLevel builds
static char chosennext[LEVELNAMESIZE];  // the map that follows the completed level
static char newgamemap[64];             // of a deferred new game; a longer name than a map's is refused then
static int leaveposition;               // where the player arrives in the next level
static int lastposition;                // of the last G_EnterLevel

// The record of a map; a map without one gets a record of its own, so that what is
// kept per level (visited flag, hub snapshot) never lands on a shared record.
LevelInfo *G_LevelRecord(const char *mapname) {
    LevelInfo *info = G_FindLevel(mapname);
    if (info != &BuiltinLevels[NUMBUILTINLEVELS]) return info;
    // The new record has no flags and a null levelname, which sends G_SetupLevelState to its
    // "Unnamed" defaults.
    int index = G_MapInfoLevelIndex(mapname);  // may move the array
    return &MapInfoLevels[index];
}

// Fills CurrentLevel from the map's record in two steps: sky speeds and fading depend on
// LEVEL_MAPINFO, names and exits on whether the record has a levelname. Later changes, such as the
// next map set by G_ChangeMap, touch only this copy and are gone when the next level is set up.
static void G_SetupLevelState(const char *mapname) {
    LevelInfo *info = G_LevelRecord(mapname);
    G_CopyName(CurrentLevel.mapname, mapname);
    if (info->flags & LEVEL_MAPINFO) {
        CurrentLevel.skyspeed1 = info->skyspeed1;
        CurrentLevel.skyspeed2 = info->skyspeed2;
        G_CopyName(CurrentLevel.skypic2, info->skypic2[0] ? info->skypic2 : info->skypic1);
        CurrentLevel.fadeto = info->fadeto;
        // A fade colour wins over a fade table: with one set, the standard colormap is used
        // whatever the record names.
        G_CopyName(CurrentLevel.fadetable, info->fadeto ? "COLORMAP" : info->fadetable);
        CurrentLevel.outsidefog = info->outsidefog;
    } else {
        CurrentLevel.skyspeed1 = CurrentLevel.skyspeed2 = 0;
        CurrentLevel.fadeto = 0;
        strcpy(CurrentLevel.fadetable, "COLORMAP");
        CurrentLevel.outsidefog = 0xff000000u;
    }
    if (info->levelname) {
        CurrentLevel.partime = info->partime;
        CurrentLevel.cluster = info->cluster;
        CurrentLevel.flags = info->flags;
        CurrentLevel.levelnum = info->levelnum;
        snprintf(CurrentLevel.levelname, sizeof(CurrentLevel.levelname), "%s", info->levelname);
        G_CopyName(CurrentLevel.nextmap, info->nextmap);
        G_CopyName(CurrentLevel.secretmap, info->secretmap);
        G_CopyName(CurrentLevel.music, info->music);
        // A MAPINFO map without a sky gets the first sky rather than none.
        G_CopyName(CurrentLevel.skypic1, info->skypic1[0] ? info->skypic1 : "SKY1");
        // Built-in levels use one sky for both. A MAPINFO level gets here with an empty second sky
        // only when it named none at all, and then takes the SKY1 chosen just above.
        if (!(info->flags & LEVEL_MAPINFO) || !CurrentLevel.skypic2[0])
            strcpy(CurrentLevel.skypic2, CurrentLevel.skypic1);
    } else {
        CurrentLevel.partime = CurrentLevel.cluster = 0;
        strcpy(CurrentLevel.levelname, "Unnamed");
        CurrentLevel.nextmap[0] = CurrentLevel.secretmap[0] = CurrentLevel.music[0] = 0;
        strcpy(CurrentLevel.skypic1, "SKY1");
        strcpy(CurrentLevel.skypic2, "SKY1");
        CurrentLevel.flags = 0;
        CurrentLevel.levelnum = 1;
    }

    // The level may forbid or allow jumping and free look for everyone.
    CVar *dmflags = C_LookupCVar("dmflags");
    uint32_t dm = G_DMFlags(), was = dm;
    if (CurrentLevel.flags & LEVEL_JUMP_YES) dm &= ~DF_NO_JUMP;
    if (CurrentLevel.flags & LEVEL_JUMP_NO) dm |= DF_NO_JUMP;
    if (CurrentLevel.flags & LEVEL_FREELOOK_YES) dm &= ~DF_NO_FREELOOK;
    if (CurrentLevel.flags & LEVEL_FREELOOK_NO) dm |= DF_NO_FREELOOK;
    // The cvar is written only when a bit really changes, so a level that says nothing about
    // jumping or free look leaves dmflags alone.
    if (dm != was) {
        char text[16];
        snprintf(text, sizeof(text), "%d", (int)dm);
        C_ApplyServerInfo(dmflags, text);
    }
    memset(CurrentLevel.mapvars, 0, sizeof(CurrentLevel.mapvars));
    // The colormaps are rebuilt only when the fade colour differs from the one in use.
    if (CurrentLevel.fadeto != FadeColor) {
        FadeColor = CurrentLevel.fadeto;
        V_BuildColormaps();
    }
    R_LoadBaseColormap(CurrentLevel.fadetable);
}

// Builds the level's map with the settings loading takes from the level.
static void G_BuildLevel(int position) {
    // P_OpenMap is not given these values, so they have to be in place before it runs.
    MapSettings.fadecolor = CurrentLevel.fadeto;
    MapSettings.outsidefog = CurrentLevel.outsidefog;
    MapSettings.flags = CurrentLevel.flags;
    MapSettings.skyspeed1 = CurrentLevel.skyspeed1;
    MapSettings.skyspeed2 = CurrentLevel.skyspeed2;
    strcpy(SkyFlatName, numberedstyle ? "F_SKY" : "F_SKY1");
    NumberedMapInfo = numberedstyle;
    P_OpenMap(CurrentLevel.mapname, position);
    // In deathmatch every player starts at a deathmatch start instead of the own one.
    if (G_Deathmatch()) {
        for (int i = 0; i < MAXPLAYERS; i++) {
            if (!PlayerInGame[i]) continue;
            players[i].body = nullptr;
            G_PickDeathmatchStart(i);
        }
    }
}

// Builds and starts the map named in currentmap. A position of -1 means the one used last, which
// is how G_LoadLevel restarts a level where the player came in.
void G_EnterLevel(int position) {
    if (position == -1) position = lastposition;
    else lastposition = position;
    // Checked before CurrentLevel is touched.
    if (!G_MapExists(currentmap)) I_RecoverableError("G_EnterLevel: Could not find map %s", currentmap);
    G_SetupLevelState(currentmap);

    char bar[34];
    bar[0] = 0x1d;
    memset(bar + 1, 0x1e, 31);
    bar[32] = 0x1f;
    bar[33] = 0;
    C_Print(PRINT_HIGH, "\n%s\n\x8a+%s\n\n", bar, CurrentLevel.levelname);

    // Has to be read before RunState is overwritten just below.
    bool fromstartup = RunState == RS_STARTUP;
    F_ForceWipe();
    RunState = RS_LEVEL;
    if (DemoPlayback || fromstartup) C_CloseConsole();
    C_ClearNotify();

    // The sky flat is chosen when the map is built; the sky textures now.
    Sky1Texture = R_TextureOrDefault(CurrentLevel.skypic1);
    Sky2Texture = R_TextureOrDefault(CurrentLevel.skypic2);

    // Frags count per level. G_LevelCompleted has already copied them into Completion for the
    // intermission, so they can be cleared here. Dead players are marked for rebirth before the
    // map is built.
    for (int i = 0; i < MAXPLAYERS; i++) {
        if (PlayerInGame[i] && players[i].lifestate == PST_DEAD) players[i].lifestate = PST_REBORN;
        memset(players[i].frags, 0, sizeof(players[i].frags));
        players[i].fragtotal = 0;
    }

    S_LevelStart(CurrentLevel.music);
    G_BuildLevel(position);
    DisplayPlayer = ConsolePlayer;
    ST_BeginLevel();
    PendingAction = GA_NOTHING;
    Z_CheckHeap();

    // Input held from before the level does not carry into it, except looking.
    WeaponRequest = 0;
    JoyX = JoyY = MouseX = MouseY = 0;
    CenterViewRequest = false;
    PauseRequest = false;
    NetSaveRequest = false;
    ButtonBits &= BUTTON_MLOOK | BUTTON_KLOOK;

    // Taken after the map is built, so loading does not count as time in the level.
    CurrentLevel.starttime = I_TicCount();
    // The stored state is put back before the deferred scripts start, so that they act on the
    // level as it was left.
    G_RestoreLevelState(!RestoringWorld);
    P_DoDeferredScripts();
    G_StartDemoTiming();
}

void G_LoadLevel() { G_EnterLevel(-1); }

void G_StartNewGame(const char *mapname) {
    // Checked first, so a missing map leaves the game as it was.
    if (!G_MapExists(mapname)) I_RecoverableError("Could not find map %s\n", mapname);
    S_SilenceAll();
    // Records of both kinds can carry the visited flag, so it is cleared in the MAPINFO and the
    // built-in tables alike.
    if (!RestoringWorld) {
        G_DropLevelStates();
        G_DropDeferredScripts();  // requests of the game left behind are not the new game's
        for (int i = 0; i < NumMapInfoLevels; i++) MapInfoLevels[i].flags &= ~LEVEL_VISITED;
        for (int i = 0; i < NUMBUILTINLEVELS; i++) BuiltinLevels[i].flags &= ~LEVEL_VISITED;
    }

    // The first call brings a waiting skill change into force so that the range check sees it. The
    // second does the same for anything the correction left latched.
    C_ApplyLatched();
    CVar *skill = C_LookupCVar("skill");
    // A skill of 7 becomes 4 and -1 becomes 0. The negated test also catches a NaN, which fails
    // both comparisons and ends up as 0.
    if (!(skill->value >= 0 && skill->value <= 4)) C_ApplyServerInfo(skill, skill->value > 4 ? "4" : "0");
    C_ApplyLatched();
    if (Paused) {
        Paused = false;
        S_PauseSound(false);
    }

    int sk = (int)skill->value;
    uint32_t dm = G_DMFlags();
    // Skill 4 turns on both respawning and fast monsters, whatever dmflags says.
    RespawnMonsters = sk == 4 || (dm & DF_MONSTERS_RESPAWN);
    bool fast = (dm & DF_FAST_MONSTERS) || sk == 4;
    // FastMonsters records what is in force, so P_SetFastMonsters is called only for a real
    // change.
    if (fast != FastMonsters) {
        P_SetFastMonsters(fast);
        FastMonsters = fast;
    }

    if (!RestoringWorld) {
        M_ResetRandom();
        for (int i = 0; i < MAXPLAYERS; i++) players[i].lifestate = PST_REBORN;
    }

    LevelTime = 0;
    memset(WorldVars, 0, sizeof(WorldVars));
    UserGame = true;
    Paused = false;
    DemoPlayback = false;
    AM_Close();
    ViewActive = true;
    // Cutting the name at 8 characters loses nothing, since G_MapExists has refused longer ones.
    // currentmap must be set before G_EnterLevel, which reads the map name from it.
    G_CopyName(currentmap, mapname);
    G_EnterLevel(0);
}

// Only stores the request, so the level that is running is not torn down in the middle of a
// command. A second request before the action is carried out replaces the first. The wide buffer
// keeps an overlong name too long, so it is not cut down to the name of some other map.
void G_QueueNewGame(const char *mapname) {
    snprintf(newgamemap, sizeof(newgamemap), "%s", mapname);
    PendingAction = GA_NEWGAME;
}

void G_BeginNewGame() {
    // Remembered because DemoPlayback is cleared at once, while the local user info has to wait
    // until ConsolePlayer is 0 again.
    bool demo = DemoPlayback;
    if (demo) {
        C_PopDemoCVars();
        DemoPlayback = false;
    }
    // A new game from the console is a single-player game.
    for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i == 0;
    NetGame = false;
    ConsolePlayer = DisplayPlayer = 0;
    if (demo) D_InitLocalUserInfo();  // the demo's players described themselves
    G_StartNewGame(newgamemap);
    PendingAction = GA_NOTHING;
}

//
// Leaving a level.
//
static void G_Leave(int position, bool secret) {
    // Nothing is torn down here: the exit is only recorded, and G_LevelCompleted does the work
    // when the pending action is carried out.
    SecretExit = secret;
    leaveposition = position;
    PendingAction = GA_COMPLETED;
    // The inner test matches the cases in which G_LevelCompleted, outside deathmatch, goes
    // straight on without an intermission.
    if (G_FindCluster(CurrentLevel.cluster)->flags & CLUSTER_HUB) {
        strcpy(PendingPageLump, "TELEICON");
        const char *next = secret ? CurrentLevel.secretmap : CurrentLevel.nextmap;
        if ((CurrentLevel.flags & LEVEL_NOINTERMISSION) || G_FindLevel(next)->cluster == CurrentLevel.cluster)
            BorderRedrawFrames = 4;
    }
}

void G_LeaveLevel(int position) { G_Leave(position, false); }
void G_LeaveLevelSecret(int position) { G_Leave(position, true); }

// The exits of the specials: a special that names the next map sets it first.
static void G_SpecialExit(const char *nextmap, int position, bool secret) {
    if (nextmap) G_CopyName(secret ? CurrentLevel.secretmap : CurrentLevel.nextmap, nextmap);
    G_Leave(position, secret);
}

// The first record with that level number (from 1) whose map exists, MAPINFO's before the built-in ones.
static const char *G_LevelMapOfNumber(int number) {
    // Cleared records have level number 0, so a search for 0 would find some map that was never
    // numbered. The name returned lies inside the record and is good only while the MAPINFO array
    // does not move.
    if (number < 1) return nullptr;
    for (int i = 0; i < NumMapInfoLevels; i++)
        if (MapInfoLevels[i].levelnum == number && G_MapExists(MapInfoLevels[i].mapname))
            return MapInfoLevels[i].mapname;
    for (int i = 0; i < NUMBUILTINLEVELS; i++)
        if (BuiltinLevels[i].levelnum == number && G_MapExists(BuiltinLevels[i].mapname))
            return BuiltinLevels[i].mapname;
    return nullptr;
}

// The flag is set on CurrentLevel and not on the record, so it ends with this level. Until then it
// keeps the level from being marked visited, overrides the "same level" deathmatch rule and
// suppresses finales. A name over 8 characters is refused because the copy would cut it to a
// different one.
void G_ChangeMap(const char *mapname) {
    if (strlen(mapname) > 8) {
        C_Print(PRINT_HIGH, "G_ChangeMap: %s is too long for a map name\n", mapname);
        return;
    }
    G_CopyName(CurrentLevel.nextmap, mapname);
    CurrentLevel.flags |= LEVEL_CHANGEMAPCHEAT;
    G_LeaveLevel(0);
}

void G_LevelCompleted() {
    PendingAction = GA_NOTHING;
    bool changed = (CurrentLevel.flags & LEVEL_CHANGEMAPCHEAT) != 0;
    // G_LevelRecord is used here because the visited flag is written to the result. It may move
    // the MAPINFO array, so it has to come before next is looked up.
    LevelInfo *info = G_LevelRecord(CurrentLevel.mapname);
    if (!changed) info->flags |= LEVEL_VISITED;
    AM_Close();

    bool deathmatch = G_Deathmatch();
    // The rule to repeat a level comes first, then an existing secret map, then the normal next
    // map. Without a MAP31, the secret exit of MAP15 therefore leads to MAP16, and SecretExit is
    // cleared to match.
    if (deathmatch && (G_DMFlags() & DF_SAME_LEVEL) && !changed) {
        strcpy(chosennext, CurrentLevel.mapname);
    } else if (SecretExit && G_MapExists(CurrentLevel.secretmap)) {
        strcpy(chosennext, CurrentLevel.secretmap);
    } else {
        SecretExit = false;
        strcpy(chosennext, CurrentLevel.nextmap);
    }

    LevelInfo *next = G_FindLevel(chosennext);
    // Counted from 0, so cluster 1, the first episode, gives 0.
    Completion.episode = CurrentLevel.cluster - 1;
    strcpy(Completion.lastmap, CurrentLevel.mapname);
    strcpy(Completion.lastpic, info->titlepatch);
    // This points into CurrentLevel, and nextname into a record, so both are good only until the
    // next level is set up or the records change.
    Completion.lastname = CurrentLevel.levelname;
    strcpy(Completion.nextmap, chosennext);
    strcpy(Completion.nextpic, next->titlepatch);
    Completion.nextname = next->levelname ? next->levelname : "";
    Completion.maxkills = TotalKills;
    Completion.maxitems = TotalItems;
    Completion.maxsecrets = TotalSecrets;
    // Par times are in seconds and the game runs at 35 tics a second: 30 becomes 1050.
    Completion.partime = CurrentLevel.partime * 35;
    Completion.consoleplayer = ConsolePlayer;
    for (int i = 0; i < MAXPLAYERS; i++) {
        CompletionPlayer &p = Completion.players[i];
        p.ingame = PlayerInGame[i];
        p.kills = players[i].killtally;
        p.items = players[i].itemtally;
        p.secrets = players[i].secrettally;
        p.time = LevelTime;
        memcpy(p.frags, players[i].frags, sizeof(p.frags));
    }

    bool hub = (G_FindCluster(CurrentLevel.cluster)->flags & CLUSTER_HUB) != 0;
    // Between two levels of one hub the state of this level is stored so that the player can come
    // back to it. Deathmatch does not use this.
    bool withinhub = hub && next->cluster == CurrentLevel.cluster && !deathmatch;
    if (withinhub) {
        G_StoreLevelState();  // the level time continues
    } else {
        bool nexthub = (G_FindCluster(next->cluster)->flags & CLUSTER_HUB) != 0;
        // Coming into a hub from outside it, or in deathmatch, starts it afresh: world variables,
        // stored levels and deferred scripts of what came before are dropped.
        if (nexthub) {
            memset(WorldVars, 0, sizeof(WorldVars));
            G_DropLevelStates();
            G_DropDeferredScripts();
        }
        // The time also runs on from one hub to another. Completion took its copy above, so
        // resetting LevelTime here does not affect the intermission.
        if (!(hub && nexthub)) LevelTime = 0;
    }

    // Deathmatch shows the intermission even when the level asks for none.
    if (!deathmatch && ((CurrentLevel.flags & LEVEL_NOINTERMISSION) || withinhub)) {
        G_AfterIntermission();
        return;
    }
    ViewActive = false;
    RunState = RS_INTERMISSION;
    WI_Begin(&Completion);
}

// Shows a finale; the finale takes over from the pending next level.
static void G_StartFinale(const ClusterInfo *cluster, const char *text) {
    F_BeginFinale(cluster->music, cluster->flat, text);
}

void G_AfterIntermission() {
    // Set before any finale starts. Set afterwards, it would undo the finale's hold on the pending
    // action.
    PendingAction = GA_WORLDDONE;
    if (CurrentLevel.flags & LEVEL_CHANGEMAPCHEAT) return;
    const ClusterInfo *thiscluster = G_FindCluster(CurrentLevel.cluster);
    if (!strncasecmp(chosennext, "EndGame", 7)) {
        G_StartFinale(thiscluster, thiscluster->exittext);
        return;
    }
    const LevelInfo *next = G_FindLevel(chosennext);
    // Within a cluster the story has not moved on, so no text is shown.
    if (next->cluster == CurrentLevel.cluster || G_Deathmatch()) return;
    const ClusterInfo *nextcluster = G_FindCluster(next->cluster);
    // The next cluster's entry text comes before this cluster's exit text, and only one of them is
    // shown. From MAP15 to MAP31 the built-in clusters go from 7 to 9, so the entry text of 9
    // appears and the exit text of 7 does not.
    if (nextcluster->entertext) G_StartFinale(nextcluster, nextcluster->entertext);
    else if (thiscluster->exittext) G_StartFinale(thiscluster, thiscluster->exittext);
}

void G_NextLevel() {
    RunState = RS_LEVEL;
    // Without a next map currentmap stays as it is, so the same level is started again.
    if (chosennext[0]) strcpy(currentmap, chosennext);
    else C_Print(PRINT_HIGH, "No next map specified.\n");
    G_EnterLevel(leaveposition);
    // Cleared only after use; G_EnterLevel has saved the value in lastposition for a restart.
    leaveposition = 0;
    PendingAction = GA_NOTHING;
    ViewActive = true;
}

//
// Commands.
//

// A new game on one machine would leave the others waiting for it: in a network game the map
// changes through "changemap", which every machine runs in the same tic.
static bool G_RefusedInNetGame(const char *command) {
    if (!NetGame || DemoPlayback) return false;
    C_Print(PRINT_HIGH, "%s cannot start a new game in a network game; use changemap\n", command);
    return true;
}

static void G_CmdMap(Player *, int argc, char **argv) {
    if (G_RefusedInNetGame(argv[0])) return;
    if (argc < 2) {
        C_Print(PRINT_HIGH, "map <mapname>: starts a new game on that map\n");
        return;
    }
    if (!G_MapExists(argv[1])) {
        C_Print(PRINT_HIGH, "No map %s\n", argv[1]);
        return;
    }
    G_QueueNewGame(argv[1]);
}

// "vxclev" with two digits: MAPxx, or ExMy in episodic games.
static void G_CmdChangeLevel(Player *, int argc, char **argv) {
    if (G_RefusedInNetGame(argv[0])) return;
    if (argc < 2 || strlen(argv[1]) != 2 || !isdigit((unsigned char)argv[1][0]) ||
        !isdigit((unsigned char)argv[1][1]))
        return;
    // "15" gives MAP15 in a MAPxx game and E1M5 in an episodic one. The name is in G_MapName's
    // static buffer, which lasts until G_QueueNewGame has copied it.
    const char *name =
        G_MapName(argv[1][0] - '0', (GameInfo.flags & GI_MAPXX) ? atoi(argv[1]) : argv[1][1] - '0');
    if (!G_MapExists(name)) return;
    C_Print(PRINT_HIGH, "%s\n", P_Message(MSG_STSTR_CLEV));
    G_QueueNewGame(name);
}

// "changemap": every machine leaves the level for that map when the command's tic runs.
static void G_CmdChangeMap(Player *, int argc, char **argv) {
    if (argc < 2) {
        C_Print(PRINT_HIGH, "changemap <mapname>: goes on to that map\n");
        return;
    }
    if (NetGame && ConsolePlayer != 0) {
        C_Print(PRINT_HIGH, "Only player 1 can change the map.\n");
        return;
    }
    if (!G_MapExists(argv[1])) {
        C_Print(PRINT_HIGH, "No map %s\n", argv[1]);
        return;
    }
    // The change is sent as a command byte followed by the name and is not carried out here, not
    // even for the player who typed it.
    NC_PutByte(NC_CHANGEMAP);
    NC_PutString(argv[1]);
}

const CommandDef LevelCommands[] = {
    {"map", G_CmdMap},
    {"vxclev", G_CmdChangeLevel},
    {"changemap", G_CmdChangeMap},
    {nullptr, nullptr},
};

// The deferred script requests of the level with that map name; null when there is none.
static DeferredScript **G_DeferredScripts(const char *mapname) {
    // G_FindLevel's shared empty record has no map name and is turned away here, so requests for
    // an unknown map do not collect on it. Unlike G_LevelRecord, this creates no record. The
    // address returned goes stale when the MAPINFO array grows.
    LevelInfo *info = G_FindLevel(mapname);
    return info->mapname[0] ? (DeferredScript **)&info->deferred : nullptr;
}

void G_InitLevels() {
    // The order counts: built-in records first, then their names from the message strings, then
    // MAPINFO. Clearing the flag lets a later start after G_ResetLevels build the records anew.
    if (!builtinsforpatches) G_BuildBuiltinLevels();
    builtinsforpatches = false;
    G_NameBuiltinRecords();
    G_ReadMapInfo();
    C_RegisterCommandTable(LevelCommands);
    P_SetLevelExitSink(G_LeaveLevel);
    P_SetLevelFlowLinks({G_SpecialExit, G_LevelMapOfNumber});
    // The script code gets the addresses of these arrays, so both must be cleared in place and not
    // replaced.
    P_SetScriptLinks({CurrentLevel.mapvars, WorldVars, G_DeferredScripts});
}

// Undoes G_InitLevels and the game state, so that G_InitLevels can run again. Each built-in record
// is zeroed right after its texts are freed, which leaves no stale pointer for the next build to
// free a second time.
void G_ResetLevels() {
    G_ClearMapInfo();
    for (LevelInfo &info : BuiltinLevels) {
        free(info.levelname);
        memset(&info, 0, sizeof(info));
    }
    for (ClusterInfo &info : BuiltinClusters) {
        free(info.exittext);
        free(info.entertext);
        memset(&info, 0, sizeof(info));
    }
    CurrentLevel = {};
    memset(WorldVars, 0, sizeof(WorldVars));
    Completion = {};
    SecretExit = RestoringWorld = FastMonsters = RespawnMonsters = UserGame = false;
    ViewActive = true;
    currentmap[0] = chosennext[0] = newgamemap[0] = 0;
    builtinsforpatches = false;
    leaveposition = lastposition = 0;
}
