// p_acs: the action-code scripts of extended maps: the BEHAVIOR lump, script instances and their run
// list, the running-script slots, deferred requests for other levels and the stack machine.
#pragma once
#include <cstdint>

struct Actor;
struct Line;

#define ACS_STACKSIZE 200
#define ACS_SCRIPTVARS 10
#define ACS_MAPVARS 32
#define ACS_WORLDVARS 64
#define ACS_MAXSCRIPTS 1000               // script numbers 0..999 index the running-script slots
#define ACS_INSTRUCTIONLIMIT 500000       // per instance and tic
#define ACS_INSTRUCTIONCOUNT 102          // instruction numbers 0..101
#define ACS_STOREDINSTANCESIZE (221 * 4)  // the record in snapshots

// Instance states.
enum {
    SCRIPT_RUNNING,
    SCRIPT_SUSPENDED,
    SCRIPT_DELAY,
    SCRIPT_TAGWAIT,
    SCRIPT_POLYWAIT,
    SCRIPT_SCRIPTWAIT,     // for a script to end
    SCRIPT_SCRIPTWAITPRE,  // for a script to start
    SCRIPT_TERMINATE,
};

// One running script. The fields are those of the stored record, in its order; every one is 32
// bits there (the links, activator and line as object numbers, the position as a lump offset).
struct ScriptInstance {
    ScriptInstance *next, *prev;  // the run list
    int32_t number;
    int32_t stack[ACS_STACKSIZE];
    int32_t sp;  // values on the stack
    int32_t vars[ACS_SCRIPTVARS];
    int32_t pc;  // offset of the next instruction word in the BEHAVIOR lump
    int32_t state;
    int32_t statedata;  // delay count, tag, polyobject number or script number
    Actor *activator;
    Line *line;
    int32_t side;
    int32_t printstart;  // the stack count at PRINT_BEGIN
};

// The run list (scripts run from head to tail each tic) and the running-script slots: the
// non-"always" instance of each script number, or null.
extern ScriptInstance *ScriptRunHead, *ScriptRunTail;
extern ScriptInstance *RunningScripts[ACS_MAXSCRIPTS];

// A request kept for another level until it is entered.
enum { DEFER_START, DEFER_STARTALWAYS, DEFER_SUSPEND, DEFER_TERMINATE };
struct DeferredScript {
    DeferredScript *next;
    int32_t kind;
    int32_t script;
    int32_t args[3];
};

// What the scripts need of the level flow, which sits above play: the map and world variables
// and the deferred list of the level record named by a lump name (null when no level has that
// name). The level code sets them once at start-up; until then the variables are the module's
// own and no request is deferred.
struct ScriptLevelLinks {
    int32_t *mapvars;    // ACS_MAPVARS
    int32_t *worldvars;  // ACS_WORLDVARS
    DeferredScript **(*deferredlist)(const char *mapname);
};
void P_SetScriptLinks(const ScriptLevelLinks &links);

void P_ReadBehaviorLump(int lump);  // the map's BEHAVIOR lump, when it is in the extended format
// The same from bytes that stay valid while the level lasts (name in messages); false when the
// level gets no scripts.
bool P_LoadBehavior(const uint8_t *data, int size, const char *name);
void P_ClearScripts();       // a level is loading: no script runs or waits
void P_RunOpenScripts();     // at the end of the level-start set-up of specials
void P_DoDeferredScripts();  // when a level has been entered, after its open scripts
void P_TickScripts();        // each tic, from the play ticker
void P_ResetScripts();       // no lump, no instance, no links, variables zero

// Starts (or resumes) script number of the level mapname with three arguments; 1 when it ran.
int P_StartScript(Actor *activator, Line *line, int script, const char *mapname, int side, int a0, int a1,
                  int a2, bool always);
int P_PauseScript(int script, const char *mapname);
int P_EndScript(int script, const char *mapname);

// The loaded lump: its bytes and size (null, 0 without scripts), the number of scripts and strings.
const uint8_t *P_BehaviorData(int32_t *size);
int P_ScriptCount();
int P_ScriptStringCount();
// String i of the lump, null when i is not a valid string index.
const char *P_ScriptString(int32_t index);

// For restoring instances from a snapshot: null when the record is usable with the loaded lump
// (number, state, stack count, print start, position, side and awaited script in range), else
// what is wrong with it.
const char *P_CheckRestoredScript(const ScriptInstance *script);
// Frees every instance and empties the running-script slots; the lump stays.
void P_FreeScriptInstances();
// Appends a restored instance at the tail of the run list and gives it its slot when it holds none.
void P_LinkRestoredScript(ScriptInstance *script, bool always);
