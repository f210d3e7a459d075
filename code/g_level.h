// g_level: level and cluster records (built-in tables and MAPINFO), the current level, and the flow from new game to level to intermission to the next level.
#pragma once
#include "c_dispatch.h"
#include "m_types.h"

// Level flags.
enum {
    LEVEL_NOINTERMISSION = 0x1,
    LEVEL_DOUBLESKY = 0x4,
    LEVEL_NOSOUNDCLIPPING = 0x8,
    LEVEL_MAP07SPECIAL = 0x10,
    LEVEL_BRUISERSPECIAL = 0x20,
    LEVEL_CYBORGSPECIAL = 0x40,
    LEVEL_SPIDERSPECIAL = 0x80,
    LEVEL_SPECLOWERFLOOR = 0x100,
    LEVEL_SPECOPENDOOR = 0x200,
    LEVEL_SPECACTIONSMASK = 0x300,  // neither: the special action exits the level
    LEVEL_MONSTERSTELEFRAG = 0x400,
    LEVEL_EVENLIGHTING = 0x800,
    LEVEL_SNDSEQTOTALCTRL = 0x1000,  // no automatic sound sequences
    LEVEL_FORCENOSKYSTRETCH = 0x2000,
    LEVEL_JUMP_NO = 0x4000,
    LEVEL_JUMP_YES = 0x8000,
    LEVEL_FREELOOK_NO = 0x10000,
    LEVEL_FREELOOK_YES = 0x20000,
    LEVEL_MAPINFO = 0x20000000,         // the record came from MAPINFO
    LEVEL_CHANGEMAPCHEAT = 0x40000000,  // the map was changed by a "changemap" network command
    LEVEL_VISITED = 0x80000000,
};
// The flags every map of the numbered MAPINFO style starts with.
#define LEVEL_NUMBEREDSTYLE (LEVEL_NOINTERMISSION | LEVEL_EVENLIGHTING | LEVEL_SNDSEQTOTALCTRL)

// Names of lumps are 8 characters; the arrays keep a terminating zero.
#define LEVELNAMESIZE 9

// One map: what it is called, what follows it, its sky, music, cluster and flags.
struct LevelInfo {
    char mapname[LEVELNAMESIZE];
    int32_t levelnum;
    char *levelname;                 // owned; null in a record that carries no information
    char titlepatch[LEVELNAMESIZE];  // intermission title picture
    char nextmap[LEVELNAMESIZE];     // or "EndGame1".."EndGame4", "EndGameC"
    char secretmap[LEVELNAMESIZE];
    int32_t partime;  // seconds
    char skypic1[LEVELNAMESIZE];
    char music[LEVELNAMESIZE];
    uint32_t flags;
    int32_t cluster;
    void *snapshot;  // the level kept for a hub (the savegame code owns it)
    void *deferred;  // deferred script actions for the level (the script code owns them)
    char skypic2[LEVELNAMESIZE];
    Fixed skyspeed1, skyspeed2;     // per tic
    uint32_t fadeto;                // 0x00RRGGBB, 0 none
    char fadetable[LEVELNAMESIZE];  // colormap lump
    uint32_t outsidefog;            // 0xFF000000 none
};

enum { CLUSTER_HUB = 0x1 };

// A group of levels with the texts, music and background shown between groups.
struct ClusterInfo {
    int32_t cluster;  // 0 ends the built-in table
    char music[LEVELNAMESIZE];
    char flat[LEVELNAMESIZE];
    char *exittext;   // owned, or null
    char *entertext;  // owned, or null
    uint32_t flags;
};

// The built-in records, each table ended by an empty record.
#define NUMBUILTINLEVELS 68
#define NUMBUILTINCLUSTERS 10
extern LevelInfo BuiltinLevels[NUMBUILTINLEVELS + 1];
extern ClusterInfo BuiltinClusters[NUMBUILTINCLUSTERS + 1];

// The records MAPINFO (and levels entered without any record) added, in the runtime heap.
extern LevelInfo *MapInfoLevels;
extern int NumMapInfoLevels;
extern ClusterInfo *MapInfoClusters;
extern int NumMapInfoClusters;

#define NUMMAPVARS 32
#define NUMWORLDVARS 64

// The level being played; rebuilt at every level load. Its clock (LevelTime, which goes on
// through a hub) and its totals of kills, items and secrets are kept with the map objects.
struct LevelLocals {
    char mapname[LEVELNAMESIZE];
    char levelname[64];
    int levelnum;
    int cluster;
    int partime;  // seconds
    uint32_t flags;
    char nextmap[LEVELNAMESIZE];
    char secretmap[LEVELNAMESIZE];
    char music[LEVELNAMESIZE];
    char skypic1[LEVELNAMESIZE];
    char skypic2[LEVELNAMESIZE];
    Fixed skyspeed1, skyspeed2;
    uint32_t fadeto;
    char fadetable[LEVELNAMESIZE];
    uint32_t outsidefog;
    int starttime;                // I_TicCount() when the level was entered
    int32_t mapvars[NUMMAPVARS];  // script map variables, cleared at each level start
};
extern LevelLocals CurrentLevel;
extern int32_t WorldVars[NUMWORLDVARS];  // cleared when a new hub is entered or a new game starts

// What the intermission shows about the level just completed.
struct CompletionPlayer {
    bool ingame;
    int kills, items, secrets;
    int time;  // tics
    int frags[MAXPLAYERS];
};
struct LevelCompletion {
    int episode;  // cluster - 1
    char lastmap[LEVELNAMESIZE], nextmap[LEVELNAMESIZE];
    char lastpic[LEVELNAMESIZE], nextpic[LEVELNAMESIZE];  // title pictures, may be empty
    const char *lastname, *nextname;                      // level names, never null
    int maxkills, maxitems, maxsecrets;
    int partime;  // tics
    int consoleplayer;
    CompletionPlayer players[MAXPLAYERS];
};
extern LevelCompletion Completion;

extern bool SecretExit;      // the level is being left by its secret exit
extern bool RestoringWorld;  // a saved world is being restored: no snapshot clearing, no resets
extern bool FastMonsters;    // the setting the last new game applied
extern bool UserGame;        // a game the player started (not a demo)
extern bool ViewActive;      // the 3D view is shown (not hidden by the intermission)

// Builds the built-in level records (par times, music ...) from the built-in tables. Start-up builds
// them before patches change them; G_InitLevels then keeps them, and builds them itself otherwise.
void G_BuildBuiltinLevels();
// At start-up, after the data files are open: completes the built-in tables from the message strings, reads
// MAPINFO and registers the level commands.
void G_InitLevels();
// Back to the state before G_InitLevels: no level records, no current level, no level flow under way.
void G_ResetLevels();
// Reads every "MAPINFO" lump in file order.
void G_ReadMapInfo();
// Reads one MAPINFO text (zero-terminated); name and lump number appear in its messages.
void G_ParseMapInfo(const char *text, const char *name);
// Some MAPINFO used the numbered style.
bool G_NumberedMapInfo();
// Frees every MAPINFO record (tests and fuzzing).
void G_ClearMapInfo();

// The MAPINFO record of that name, else the built-in one, else the empty terminating record.
LevelInfo *G_FindLevel(const char *mapname);
// The MAPINFO or built-in cluster, else the terminating record (number 0).
ClusterInfo *G_FindCluster(int cluster);
// The record of a map; a map without one gets a record of its own (the array of records may move).
LevelInfo *G_LevelRecord(const char *mapname);
// "MAP%02d" of map in commercial games, else "E%dM%d".
const char *G_MapName(int episode, int map);
// True when name fits 8 characters and a lump of that name exists.
bool G_MapExists(const char *name);

void G_QueueNewGame(const char *mapname);  // action 2 on that map
void G_BeginNewGame();                     // action 2
void G_StartNewGame(const char *mapname);
void G_EnterLevel(int position);  // -1: the position of the last call
void G_LoadLevel();               // action 1: the level again from its last position
void G_LeaveLevel(int position);
void G_LeaveLevelSecret(int position);
void G_ChangeMap(const char *mapname);  // network command 14
void G_LevelCompleted();                // action 6
void G_AfterIntermission();             // when the intermission ends
void G_NextLevel();                     // action 8

// "map", "vxclev", "changemap".
extern const CommandDef LevelCommands[];
