// p_acs: the action-code scripts of extended maps: the BEHAVIOR lump, script instances and their run
// list, the running-script slots, deferred requests for other levels and the stack machine.
#include "p_acs.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "d_player.h"
#include "g_rules.h"
#include "g_state.h"
#include "m_random.h"
#include "p_lnspec.h"
#include "p_mobj.h"
#include "p_poly.h"
#include "p_setup.h"
#include "p_spec.h"
#include "p_telept.h"
#include "r_data.h"
#include "s_sndseq.h"
#include "s_sound.h"
#include "w_wad.h"
#include "z_zone.h"

// Loads compiled map scripts from a lump and steps their instances through a stack interpreter.
// P_LoadBehavior fills the directory and string table, which P_BeginScript and the instruction
// handlers rely on. P_BeginScript links an instance into the run list, and P_TickScripts walks
// that list, wakes instances whose wait is over, runs them through P_RunScript and frees those
// that ended. Handlers share the current instance and instruction through acs and acsop, and stop
// a script by changing its state. Calls aimed at another map are queued by P_Defer until
// P_DoDeferredScripts replays them.
#define ACS_RANDOMSTREAM 52

// Both ends are null when the list is empty. New instances enter at the head, and those that begin
// to wait for another script move to the tail.
ScriptInstance *ScriptRunHead, *ScriptRunTail;
// The one instance that owns each script number, or null. Copies started with always set run
// without a slot, so pausing or ending by number does not reach them.
ScriptInstance *RunningScripts[ACS_MAXSCRIPTS];

// One directory entry; key is the script's identity (number mod 1000).
struct ScriptEntry {
    // The number as stored in the lump. A value of ACS_MAXSCRIPTS or more marks a script that
    // P_RunOpenScripts starts: 1005 is script 5, started that way.
    int32_t number;
    // Byte position of the first instruction. It is not checked at load; P_Fetch checks it when
    // the script first runs.
    int32_t offset;
    int32_t argc;
    int32_t key;
};

static const uint8_t *behavior;  // the cached lump, null without scripts
static int32_t behaviorsize;
static std::vector<ScriptEntry> directory;
static std::vector<const char *> strings;  // null for an offset that holds no terminated string

// Fallback storage for map and world variables, used until P_SetScriptLinks points the links
// elsewhere.
static int32_t ownmapvars[ACS_MAPVARS], ownworldvars[ACS_WORLDVARS];
// Without a deferredlist function, requests for other maps are dropped by P_Defer.
static ScriptLevelLinks links = {ownmapvars, ownworldvars, nullptr};

void P_SetScriptLinks(const ScriptLevelLinks &l) { links = l; }

//
// The lump.
//

static uint32_t P_Word(int32_t offset) {
    // Assembles the little-endian word byte by byte, so neither the host's byte order nor
    // alignment matters. There is no bounds check: the caller must have proved that offset lies in
    // 0..behaviorsize - 4.
    const uint8_t *b = behavior + offset;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

// A fault of the lump's layout: the level keeps no scripts.
static void P_RejectBehavior(const char *name, const char *why) {
    C_Print(PRINT_HIGH, "P_ReadBehaviorLump: %s has a damaged header (%s): no scripts\n", name, why);
    behavior = nullptr;
    behaviorsize = 0;
    directory.clear();
    strings.clear();
}

// Keeps pointers into data rather than a copy, so after true the memory must outlive the scripts.
// After false nothing is kept and the caller may free it.
bool P_LoadBehavior(const uint8_t *data, int size, const char *name) {
    behavior = nullptr;
    behaviorsize = 0;
    directory.clear();
    strings.clear();
    // The length test comes first so that memcmp cannot read past a tiny lump.
    if (size < 4 || memcmp(data, "ACS\0", 4) != 0) return false;
    behavior = data;
    behaviorsize = size;
    if (size < 8) return P_RejectBehavior(name, "size"), false;
    uint32_t dir = P_Word(4);
    // The directory must leave room for its own count word; size is at least 8 here, so the
    // subtraction cannot wrap.
    if (dir > (uint32_t)size - 4 || dir % 4) return P_RejectBehavior(name, "directory offset"), false;
    uint32_t count = P_Word((int32_t)dir);
    uint32_t room = (uint32_t)size - dir - 4;
    // Dividing the room instead of multiplying the count avoids overflow with a huge count. With
    // size 64 and dir 8, room is 52, so at most 4 entries of 12 bytes pass.
    if (count > room / 12) return P_RejectBehavior(name, "script count"), false;
    uint32_t at = dir + 4 + count * 12;
    // In the same example 4 entries end at 60, which leaves exactly the 4 bytes of the string
    // count.
    if ((uint32_t)size - at < 4) return P_RejectBehavior(name, "string count"), false;
    uint32_t scount = P_Word((int32_t)at);
    if (scount > ((uint32_t)size - at - 4) / 4) return P_RejectBehavior(name, "string count"), false;

    directory.resize(count);
    for (uint32_t i = 0; i < count; i++) {
        ScriptEntry &e = directory[i];
        e.number = (int32_t)P_Word((int32_t)(dir + 4 + i * 12));
        e.offset = (int32_t)P_Word((int32_t)(dir + 8 + i * 12));
        e.argc = (int32_t)P_Word((int32_t)(dir + 12 + i * 12));
        // The unsigned remainder keeps the key within 0..ACS_MAXSCRIPTS - 1 even for a negative
        // number, so it can index RunningScripts directly.
        e.key = (int32_t)((uint32_t)e.number % ACS_MAXSCRIPTS);
    }
    // Equal identities keep their order in the lump, so a lookup always finds the same entry.
    std::stable_sort(directory.begin(), directory.end(),
                     [](const ScriptEntry &a, const ScriptEntry &b) { return a.key < b.key; });
    strings.resize(scount);
    for (uint32_t i = 0; i < scount; i++) {
        uint32_t off = P_Word((int32_t)(at + 4 + i * 4));
        // The terminator has to lie inside the lump; otherwise a later use as a C string would run
        // past its end.
        bool terminated = off < (uint32_t)size && memchr(data + off, 0, (size_t)size - off) != nullptr;
        strings[i] = terminated ? (const char *)data + off : nullptr;
    }
    C_DevPrint("Loaded %d scripts, %d strings\n", (int)count, (int)scount);
    return true;
}

void P_ReadBehaviorLump(int lump) {
    char name[9];
    W_CopyLumpName(name, lump);
    void *data = W_CacheLumpNum(lump, PU_LEVEL);
    // An accepted lump stays cached because the code and the strings are read from it in place; a
    // refused one has no user left.
    if (!P_LoadBehavior((const uint8_t *)data, W_LumpLength(lump), name)) Z_Free(data);
}

const uint8_t *P_BehaviorData(int32_t *size) {
    *size = behaviorsize;
    return behavior;
}

int P_ScriptCount() { return (int)directory.size(); }
int P_ScriptStringCount() { return (int)strings.size(); }

// Indexes come from script code, so a bad one yields null, which the handlers take as nothing to
// do or to print.
const char *P_ScriptString(int32_t index) {
    if (index < 0 || (size_t)index >= strings.size()) return nullptr;
    return strings[(size_t)index];
}

static const ScriptEntry *P_FindScript(int number) {
    if (number < 0 || number >= ACS_MAXSCRIPTS) return nullptr;
    // Relies on the directory being sorted by key. Of several entries with the same key, the first
    // is found.
    auto it = std::lower_bound(directory.begin(), directory.end(), number,
                               [](const ScriptEntry &e, int n) { return e.key < n; });
    return it != directory.end() && it->key == number ? &*it : nullptr;
}

//
// The run list.
//

static void P_LinkAtHead(ScriptInstance *s) {
    s->prev = nullptr;
    s->next = ScriptRunHead;
    if (ScriptRunHead) ScriptRunHead->prev = s;
    else ScriptRunTail = s;
    ScriptRunHead = s;
}

static void P_LinkAtTail(ScriptInstance *s) {
    s->next = nullptr;
    s->prev = ScriptRunTail;
    if (ScriptRunTail) ScriptRunTail->next = s;
    else ScriptRunHead = s;
    ScriptRunTail = s;
}

static void P_Unlink(ScriptInstance *s) {
    if (s->prev) s->prev->next = s->next;
    else ScriptRunHead = s->next;
    if (s->next) s->next->prev = s->prev;
    else ScriptRunTail = s->prev;
    // Cleared links let the instance be linked again at either end, as the script waits do.
    s->next = s->prev = nullptr;
}

// An activator that is freed is forgotten by every script that waits with it.
static void P_ForgetScriptActivator(Actor *gone) {
    // Without this sweep, a waiting script could wake with a pointer to an actor that no longer
    // exists.
    for (ScriptInstance *s = ScriptRunHead; s; s = s->next)
        if (s->activator == gone) s->activator = nullptr;
}

// Only forgets the instances and the lump without freeing them, since the level's memory is
// released as a whole. P_FreeScriptInstances is the one that releases them singly.
void P_ClearScripts() {
    ScriptRunHead = ScriptRunTail = nullptr;  // instances live in the zone with the level
    memset(RunningScripts, 0, sizeof(RunningScripts));
    behavior = nullptr;
    behaviorsize = 0;
    directory.clear();
    strings.clear();
    P_AddReferenceSweeper(P_ForgetScriptActivator);
    P_AddLevelSweepHook(P_ClearScripts);  // the instances and the lump go with the level memory
}

// Also zeroes the built-in variables and returns the links to them, which P_ClearScripts leaves
// alone so that values can outlast a level.
void P_ResetScripts() {
    P_ClearScripts();
    memset(ownmapvars, 0, sizeof(ownmapvars));
    memset(ownworldvars, 0, sizeof(ownworldvars));
    links = {ownmapvars, ownworldvars, nullptr};
}

//
// Starting, suspending and ending.
//

static int P_BeginScript(const ScriptEntry *entry, Actor *activator, Line *line, int side, int a0, int a1,
                         int a2, bool always) {
    int number = entry->key;
    // A number whose slot is taken is not started twice. If its instance is suspended, it
    // continues where it stopped with its old activator, line and variables, and the new arguments
    // are ignored. An instance marked for ending still holds the slot until P_TickScripts frees
    // it, so a start before then returns 0.
    if (!always && RunningScripts[number]) {
        if (RunningScripts[number]->state != SCRIPT_SUSPENDED) return 0;
        RunningScripts[number]->state = SCRIPT_RUNNING;
        return 1;
    }
    ScriptInstance *s = (ScriptInstance *)Z_Malloc(sizeof(ScriptInstance), PU_SCRIPTS, nullptr);
    // Zeroing sets the empty stack, the print mark and the remaining variables, so a script begins
    // with 0 in each variable beyond the three arguments.
    memset(s, 0, sizeof(*s));
    s->number = number;
    s->vars[0] = a0;
    s->vars[1] = a1;
    s->vars[2] = a2;
    s->pc = entry->offset;
    s->activator = activator;
    s->line = line;
    s->side = side;
    s->state = SCRIPT_RUNNING;
    if (!always) RunningScripts[number] = s;
    // Linking at the head means that a script started by another during P_TickScripts is not
    // reached by that walk; its first instruction runs on the next one.
    P_LinkAtHead(s);
    C_DevPrint("Script %d started.\n", number);
    return 1;
}

// Compares at most 8 characters without regard to case, the length of a lump name.
static bool P_IsCurrentMap(const char *mapname) { return strncasecmp(mapname, P_MapName(), 8) == 0; }

// Puts the request at the front of the target map's list. The result is 0 even when it was queued,
// because nothing has started yet.
static int P_Defer(const char *mapname, int kind, int script, int a0, int a1, int a2) {
    DeferredScript **list = links.deferredlist ? links.deferredlist(mapname) : nullptr;
    if (!list) return 0;
    DeferredScript *d = (DeferredScript *)Z_Malloc(sizeof(DeferredScript), PU_STATIC, nullptr);
    *d = {*list, kind, script, {a0, a1, a2}};
    *list = d;
    C_DevPrint("Script %d on map %.8s defered\n", script, mapname);
    return 0;
}

int P_StartScript(Actor *activator, Line *line, int script, const char *mapname, int side, int a0, int a1,
                  int a2, bool always) {
    // A null mapname means the current level. For another map the script number is not checked
    // until P_DoDeferredScripts, as only that map's directory can tell.
    if (mapname && !P_IsCurrentMap(mapname))
        return P_Defer(mapname, always ? DEFER_STARTALWAYS : DEFER_START, script, a0, a1, a2);
    const ScriptEntry *entry = P_FindScript(script);
    if (!entry) {
        C_Print(PRINT_HIGH, "P_StartScript: Unknown script %d\n", script);
        return 0;
    }
    return P_BeginScript(entry, activator, line, side, a0, a1, a2, always);
}

// The instance in the slot of script number gets state; 1 when there was one.
static int P_SetSlotState(int script, int state) {
    if (script < 0 || script >= ACS_MAXSCRIPTS || !RunningScripts[script]) return 0;
    // Only the state changes; the instance is not freed here. The old state is overwritten, so a
    // script paused during a delay or wait continues at once when started again, without the rest
    // of that wait.
    RunningScripts[script]->state = state;
    return 1;
}

int P_PauseScript(int script, const char *mapname) {
    if (mapname && !P_IsCurrentMap(mapname)) return P_Defer(mapname, DEFER_SUSPEND, script, 0, 0, 0);
    return P_SetSlotState(script, SCRIPT_SUSPENDED);
}

int P_EndScript(int script, const char *mapname) {
    if (mapname && !P_IsCurrentMap(mapname)) return P_Defer(mapname, DEFER_TERMINATE, script, 0, 0, 0);
    return P_SetSlotState(script, SCRIPT_TERMINATE);
}

void P_RunOpenScripts() {
    // Tests the stored number, not the key, because the key has already lost the thousand that
    // marks these scripts.
    for (const ScriptEntry &e : directory)
        if (e.number >= ACS_MAXSCRIPTS) P_BeginScript(&e, nullptr, nullptr, 0, 0, 0, 0, false);
}

void P_DoDeferredScripts() {
    DeferredScript **list = links.deferredlist ? links.deferredlist(P_MapName()) : nullptr;
    if (!list) return;
    // The list is detached before its entries are worked through and freed, so the map's list head
    // never points at a freed request.
    DeferredScript *d = *list;
    *list = nullptr;
    while (d) {
        DeferredScript *next = d->next;
        if (d->kind == DEFER_SUSPEND) {
            P_SetSlotState(d->script, SCRIPT_SUSPENDED);
            C_DevPrint("Defered suspend of script %d\n", d->script);
        } else if (d->kind == DEFER_TERMINATE) {
            P_SetSlotState(d->script, SCRIPT_TERMINATE);
            C_DevPrint("Defered terminate of script %d\n", d->script);
        } else if (const ScriptEntry *entry = P_FindScript(d->script)) {
            // The activator and line belonged to another level, so a deferred script starts
            // without them and with side 0.
            P_BeginScript(entry, nullptr, nullptr, 0, d->args[0], d->args[1], d->args[2],
                          d->kind == DEFER_STARTALWAYS);
        } else {
            C_Print(PRINT_HIGH, "P_DoDeferredScripts: Unknown script %d\n", d->script);
        }
        Z_Free(d);
        d = next;
    }
}

//
// The stack machine. Every instruction runs with the instance and its own number; a fault of the
// bytecode prints and ends only this script.
//

static ScriptInstance *acs;  // the instance being run
static int acsop;            // its current instruction number

static void P_ScriptFault(const char *format, ...) PRINTF_LIKE(1, 2);
static void P_ScriptFault(const char *format, ...) {
    char text[160];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    C_Print(PRINT_HIGH, "%s in script %d\n", text, acs->number);
    // The state is the only signal: the current handler goes on to its end, and P_RunScript stops
    // before the next instruction.
    acs->state = SCRIPT_TERMINATE;
}

// The next inline word; a position outside the lump or off a word boundary ends the script (0).
static int32_t P_Fetch() {
    int32_t pc = acs->pc;
    // After a fault, further operands read as 0 without another message, so handlers with several
    // operands need no check after each one.
    if (acs->state == SCRIPT_TERMINATE) return 0;
    // With no lump loaded behaviorsize is 0, so every position fails this test.
    if (pc < 0 || pc % 4 || pc > behaviorsize - 4) {
        P_ScriptFault("Code position %d outside the BEHAVIOR lump", pc);
        return 0;
    }
    acs->pc = pc + 4;
    return (int32_t)P_Word(pc);
}

static void P_Push(int32_t v) {
    if (acs->sp >= ACS_STACKSIZE) {
        C_Print(PRINT_HIGH, "Stack overflow in script %d\n", acs->number);
        acs->state = SCRIPT_TERMINATE;
        return;
    }
    acs->stack[acs->sp++] = v;
}

// Missing values are 0.
static int32_t P_Pop() { return acs->sp > 0 ? acs->stack[--acs->sp] : 0; }

static int32_t &P_Top() {
    static int32_t none;
    if (acs->sp > 0) return acs->stack[acs->sp - 1];
    none = 0;
    return none;
}

// Pops n values into out in push order.
static void P_PopArgs(int32_t *out, int n) {
    // The last value pushed is popped first, so filling from the end restores the order in which
    // the script pushed them.
    for (int i = n - 1; i >= 0; i--) out[i] = P_Pop();
}

static void P_Jump(int32_t offset) {
    if (offset < 0 || offset % 4 || offset > behaviorsize - 4)
        P_ScriptFault("Jump to %d outside the BEHAVIOR lump", offset);
    else acs->pc = offset;
}

// Signed 32-bit arithmetic that wraps; division and modulus by 0, and INT_MIN / -1, give 0.
static int32_t P_Wrap(uint32_t v) { return (int32_t)v; }
// INT32_MIN / -1 does not fit in 32 bits and is undefined in C++, so it is caught together with
// division by 0. Otherwise the quotient is cut towards zero: -7 / 2 gives -3.
static int32_t P_Divide(int32_t a, int32_t b) { return b == 0 || (b == -1 && a == INT32_MIN) ? 0 : a / b; }
// A remainder by -1 is 0 for every value, so answering directly also avoids the undefined
// INT32_MIN % -1.
static int32_t P_Modulo(int32_t a, int32_t b) { return b == 0 || b == -1 ? 0 : a % b; }

// The result of the binary operation numbered op on a and b (ADD..MOD, EQ..GE, AND..BIT_XOR, SHL, SHR).
static int32_t P_Binary(int op, int32_t a, int32_t b) {
    switch (op) {
    case 14: return P_Wrap((uint32_t)a + (uint32_t)b);
    case 15: return P_Wrap((uint32_t)a - (uint32_t)b);
    case 16: return P_Wrap((uint32_t)a * (uint32_t)b);
    case 17: return P_Divide(a, b);
    case 18: return P_Modulo(a, b);
    case 19: return a == b;
    case 20: return a != b;
    case 21: return a < b;
    case 22: return a > b;
    case 23: return a <= b;
    case 24: return a >= b;
    case 70: return a && b;
    case 71: return a || b;
    case 72: return a & b;
    case 73: return a | b;
    case 74: return a ^ b;
    // Masking the count avoids an undefined shift by 32 or more; a count of 33 shifts by 1.
    case 76: return P_Wrap((uint32_t)a << (b & 31));
    default: return a >> (b & 31);  // 77, arithmetic
    }
}

static void I_Nop() {}
static void I_End() { acs->state = SCRIPT_TERMINATE; }
static void I_Suspend() { acs->state = SCRIPT_SUSPENDED; }
static void I_Push() { P_Push(P_Fetch()); }

// Calls special with args; numbers outside 0..255 end the script.
static void P_CallSpecial(int32_t special, const int32_t *args) {
    // Stops a special from running with operands that a failed fetch replaced by 0.
    if (acs->state == SCRIPT_TERMINATE) return;
    if ((uint32_t)special > 255) return P_ScriptFault("Line special %d out of range", special);
    P_RunSpecial(special, acs->line, acs->activator, args[0], args[1], args[2], args[3], args[4]);
}

static void I_Special() {
    int32_t args[5] = {};
    int32_t special = P_Fetch();
    // Instructions 4..8 take one to five arguments from the stack: number 6 pops 6 - 3 = 3, and
    // the rest stay 0.
    P_PopArgs(args, acsop - 3);
    P_CallSpecial(special, args);
}

static void I_SpecialImm() {
    int32_t args[5] = {};
    int32_t special = P_Fetch();
    // The same five variants as numbers 9..13, with the arguments inline after the special's
    // number.
    for (int i = 0; i < acsop - 8; i++) args[i] = P_Fetch();
    P_CallSpecial(special, args);
}

static void I_Binary() {
    // The right operand was pushed last, so it comes off first: pushing 10 and then 3 before a
    // subtraction gives 7.
    int32_t b = P_Pop(), a = P_Pop();
    P_Push(P_Binary(acsop, a, b));
}

// The variable named by the inline index of a variable instruction (first of a group of three
// numbered kind 0 script, 1 map, 2 world); null after ending the script on a bad index.
static int32_t *P_Variable(int first) {
    int kind = (acsop - first) % 3;
    static const int counts[3] = {ACS_SCRIPTVARS, ACS_MAPVARS, ACS_WORLDVARS};
    int32_t *arrays[3] = {acs->vars, links.mapvars, links.worldvars};
    // The unsigned cast turns a negative index into a huge one, so one comparison below covers
    // both ends.
    uint32_t index = (uint32_t)P_Fetch();
    if (acs->state == SCRIPT_TERMINATE) return nullptr;
    if (index >= (uint32_t)counts[kind]) {
        P_ScriptFault("Variable %u out of range", index);
        return nullptr;
    }
    return &arrays[kind][index];
}

static void I_SetVar() {
    if (int32_t *v = P_Variable(25)) *v = P_Pop();
}
static void I_GetVar() {
    if (int32_t *v = P_Variable(28)) P_Push(*v);
}

// ADD..MOD into a variable (groups from 31): the arithmetic of the matching binary instruction.
static void I_AssignVar() {
    // Each operation has three instructions, one for each kind of variable. For 38 the group is 2,
    // which gives binary operation 16 (multiply), and P_Variable(37) selects kind 1, a map
    // variable.
    int group = (acsop - 31) / 3;
    if (int32_t *v = P_Variable(31 + group * 3)) *v = P_Binary(14 + group, *v, P_Pop());
}

static void I_StepVar() {
    int first = acsop < 49 ? 46 : 49;
    // Adding ~0u is the same as subtracting 1 in wrapping arithmetic, so both directions share one
    // expression.
    if (int32_t *v = P_Variable(first)) *v = P_Wrap((uint32_t)*v + (first == 46 ? 1u : ~0u));
}

static void I_Jump() { P_Jump(P_Fetch()); }

static void I_JumpIf() {
    int32_t target = P_Fetch();
    bool value = P_Pop() != 0;
    // Instruction 53 jumps on a non-zero value and 79 on zero. The value is popped in both cases,
    // whether or not the jump is taken.
    if (value == (acsop == 53)) P_Jump(target);
}

static void I_Drop() { P_Pop(); }

static void P_Wait(int state, int32_t data) {
    // Keeps a failed operand fetch from turning an ended script back into a waiting one.
    if (acs->state == SCRIPT_TERMINATE) return;
    acs->state = state;
    acs->statedata = data;
}

// The odd-numbered instruction of the pair takes its operand from the stack, the other reads it
// inline; the tag and polyobject waits do the same.
static void I_Delay() { P_Wait(SCRIPT_DELAY, acsop == 55 ? P_Pop() : P_Fetch()); }

// min + R mod (max - min + 1) in unsigned arithmetic; a range of every value takes R itself.
static void P_PushRandom(int32_t min, int32_t max) {
    uint32_t r = 0;
    // Four bytes are drawn for each number, first byte highest, so a call moves the stream by the
    // same amount whatever the range.
    for (int i = 0; i < 4; i++) r = r << 8 | (uint32_t)M_RandomByte(ACS_RANDOMSTREAM);
    // For 1..6 the range is 6, and r = 20 gives 1 + 20 % 6 = 3. Bounds covering all 32-bit values
    // wrap the range to 0, which must not reach the remainder.
    uint32_t range = (uint32_t)max - (uint32_t)min + 1;
    P_Push(P_Wrap((uint32_t)min + (range ? r % range : r)));
}

static void I_Random() {
    int32_t v[2];
    if (acsop == 57) P_PopArgs(v, 2);
    else v[0] = P_Fetch(), v[1] = P_Fetch();
    P_PushRandom(v[0], v[1]);
}

static bool P_Counted(const Actor *a, int row) {
    if (P_ActorRemoved(a)) return false;
    // Row 0 stands for any type and counts dead actors too; a particular type counts only while it
    // has health.
    return row == 0 || (a->type == row && a->health > 0);
}

static void I_ThingCount() {
    int32_t v[2];
    if (acsop == 59) P_PopArgs(v, 2);
    else v[0] = P_Fetch(), v[1] = P_Fetch();
    int32_t type = v[0], tid = v[1];
    int count = 0;
    // An unknown type also yields row 0, which P_Counted would take as any type. The next test
    // therefore lets row 0 through only when the script asked for type 0.
    int row = type >= 1 && type < NUMSPAWNNUMBERS ? SpawnNumbers[type] : 0;
    if (type >= 0 && type <= 150 && (type == 0 || row != 0)) {
        // With a tid only the actors carrying it are visited; tid 0 means the whole thinker list.
        if (tid) {
            for (Actor *a = P_FindByTID(nullptr, tid); a; a = P_FindByTID(a, tid)) count += P_Counted(a, row);
        } else {
            for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
                if (P_ThinkerIsActor(t)) count += P_Counted((Actor *)t, row);
        }
    }
    P_Push(count);
}

static void I_TagWait() { P_Wait(SCRIPT_TAGWAIT, acsop == 61 ? P_Pop() : P_Fetch()); }
static void I_PolyWait() { P_Wait(SCRIPT_POLYWAIT, acsop == 63 ? P_Pop() : P_Fetch()); }

// SET_FLOOR and SET_CEILING with tag and string index.
static void I_SetFlat() {
    int32_t v[2];
    if (acsop == 65 || acsop == 67) P_PopArgs(v, 2);
    else v[0] = P_Fetch(), v[1] = P_Fetch();
    const char *name = P_ScriptString(v[1]);
    // The state test matters when inline operands ran off the lump: they then read as 0, which can
    // be a valid string index.
    if (!name || acs->state == SCRIPT_TERMINATE) return;
    int flat = R_FlatNumForName(name);
    bool floor = acsop <= 66;
    for (int s = P_NextTaggedSector(v[0], -1); s >= 0; s = P_NextTaggedSector(v[0], s))
        (floor ? sectors[s].floorpic : sectors[s].ceilingpic) = (int16_t)flat;
}

static void I_Restart() {
    // Only the code position goes back; variables and stack contents are kept. The entry is looked
    // up afresh because the instance stores just its number.
    if (const ScriptEntry *e = P_FindScript(acs->number)) acs->pc = e->offset;
    else P_ScriptFault("Script is gone");
}

static void I_Not() {
    int32_t &top = P_Top();
    top = top == 0;
}

static void I_Negate() {
    int32_t &top = P_Top();
    top = P_Wrap(0u - (uint32_t)top);
}

static void I_LineSide() { P_Push(acs->side); }

static void I_ScriptWait() {
    int32_t n = acsop == 81 ? P_Pop() : P_Fetch();
    if (acs->state == SCRIPT_TERMINATE) return;
    if (n < 0 || n >= ACS_MAXSCRIPTS) return P_ScriptFault("Script number %d out of range", n);
    // If the awaited script is not running yet, the first stage waits for it to start and the
    // second for it to end.
    P_Wait(RunningScripts[n] ? SCRIPT_SCRIPTWAIT : SCRIPT_SCRIPTWAITPRE, n);
    P_Unlink(acs);
    // At the tail, this instance comes after the others in the walk, so the end of the awaited
    // script can be noticed in the same pass. P_TickScripts saved its next pointer before the
    // move.
    P_LinkAtTail(acs);
}

static void I_ClearLineSpecial() {
    if (acs->line) acs->line->special = 0;
}

static void I_CaseJump() {
    int32_t value = P_Fetch(), target = P_Fetch();
    // The stack is tested explicitly because P_Top gives 0 when it is empty, which would match a
    // case for 0. On a mismatch the value stays for the next case to test.
    if (acs->state == SCRIPT_TERMINATE || acs->sp == 0 || P_Top() != value) return;
    P_Pop();
    P_Jump(target);
}

// Remembers where the printed values start, so that I_PrintEnd leaves whatever lay below them on
// the stack.
static void I_PrintBegin() { acs->printstart = acs->sp; }
// Pushes 0, 1 or 2 after the value already on the stack, for text, number or character; I_PrintEnd
// reads the two as a pair.
static void I_PrintKind() { P_Push(acsop - 87); }

// Replaces the escapes of the text (a backslash and what follows it) in place.
static void P_ReplaceEscapes(std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        c = text[++i];
        // A backslash before a line break removes both, which joins the two lines.
        if (c == '\n') continue;
        bool hex = c == 'x' || c == 'X';
        if (hex || (c >= '0' && c <= '7')) {
            int base = hex ? 16 : 8, steps = hex ? 2 : 3, value = 0;
            if (hex) i++;
            for (int n = 0; n < steps; n++) {
                value *= base;
                int digit = -1;
                char d = i < text.size() ? text[i] : 0;
                if (d >= '0' && d <= (hex ? '9' : '7')) digit = d - '0';
                else if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
                if (digit < 0) break;
                value += digit;
                i++;
            }
            out += (char)value;
            // The digit loop has already moved past the number, and the outer loop will step once
            // more. In "\101B" the three digits give 65, 'A', and stepping back lets 'B' come
            // next.
            i--;
            continue;
        }
        switch (c) {
        case 'c': out += (char)138; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += c;
        }
    }
    text = out;
}

static void I_PrintEnd() {
    // The script may have popped below its mark since I_PrintBegin, so the start is limited to the
    // present stack.
    int32_t start = std::clamp(acs->printstart, 0, acs->sp);
    Actor *who = acs->activator;
    bool bold = acsop == 101;
    bool build = bold || !who || who->player;
    // An ordinary message appears only for the player who activated the script; a bold one, or one
    // without an activator, appears for everyone.
    bool show = bold || !who || who == players[ConsolePlayer].body;
    if (build && show) {
        std::string text;
        for (int32_t i = start; i + 1 < acs->sp; i += 2) {
            int32_t value = acs->stack[i], kind = acs->stack[i + 1];
            if (kind == 0) {
                if (const char *s = P_ScriptString(value)) text += s;
            } else if (kind == 1) {
                text += std::to_string(value);
            } else if (kind == 2) {
                text += (char)value;
            }
        }
        P_ReplaceEscapes(text);
        C_CentrePrint(text.c_str());
    }
    // The pairs are dropped even when nothing was shown, so the script goes on with the same stack
    // whichever player is at this console.
    acs->sp = start;
    acs->printstart = start;
}

static void I_PlayerCount() {
    int n = 0;
    for (bool in : PlayerInGame) n += in;
    P_Push(n);
}

static void I_GameType() { P_Push(G_Deathmatch() ? 2 : NetGame ? 1 : 0); }

static void I_GameSkill() {
    static CVar *skill;
    P_Push((int32_t)C_CachedValue(&skill, "skill"));
}

static void I_Timer() { P_Push(LevelTime); }

static Sector *P_ScriptSector() { return acs->line ? acs->line->frontsector : nullptr; }

// SECTOR_SOUND and AMBIENT_SOUND: string index and volume.
static void I_PlaceSound() {
    int32_t v[2];
    P_PopArgs(v, 2);
    const char *name = P_ScriptString(v[0]);
    if (!name) return;
    // Instruction 94 sounds at the front sector of the activating line; without a line it falls
    // back to the null source that 95 uses.
    Sector *sec = acsop == 94 ? P_ScriptSector() : nullptr;
    S_PlaySound(sec ? SoundSource(&sec->soundorg) : SoundSource(nullptr), 4, name, (float)v[1] / 127.0f,
                acsop == 94 ? 1 : 0);
}

static void I_SoundSequence() {
    const char *name = P_ScriptString(P_Pop());
    if (Sector *sec = P_ScriptSector(); name && sec) S_StartNamedSequence(&sec->soundorg, name);
}

static void I_SetLineTexture() {
    int32_t v[4];
    P_PopArgs(v, 4);
    const char *name = P_ScriptString(v[3]);
    // Side and slot index fixed arrays below, so they are limited to 0..1 and 0..2; the unsigned
    // casts reject negative numbers too.
    if (!name || (uint32_t)v[1] > 1 || (uint32_t)v[2] > 2) return;
    int texture = R_TextureOrDefault(name);
    for (int l = P_NextLineByIdent(v[0], -1); l >= 0; l = P_NextLineByIdent(v[0], l)) {
        int sidenum = lines[l].sidenum[v[1]];
        // A line may lack the chosen side; it is skipped while the other lines with the same
        // number are still changed.
        if (sidenum < 0 || sidenum >= numsides) continue;
        Side *side = &sides[sidenum];
        int16_t *slots[3] = {&side->toptexture, &side->midtexture, &side->bottomtexture};
        *slots[v[2]] = (int16_t)texture;
    }
}

static void I_SetLineBlocking() {
    int32_t v[2];
    P_PopArgs(v, 2);
    for (int l = P_NextLineByIdent(v[0], -1); l >= 0; l = P_NextLineByIdent(v[0], l)) {
        if (v[1]) lines[l].flags |= ML_BLOCKING;
        else lines[l].flags &= (uint16_t) ~(ML_BLOCKING | 0x8000);
    }
}

static void I_SetLineSpecial() {
    int32_t v[7];
    P_PopArgs(v, 7);
    for (int l = P_NextLineByIdent(v[0], -1); l >= 0; l = P_NextLineByIdent(v[0], l)) {
        // The special keeps only its low 8 bits, so 300 is stored as 44; the arguments below are
        // cut to 16 bits.
        lines[l].special = (byte)v[1];
        for (int i = 0; i < 5; i++) lines[l].args[i] = (int16_t)v[2 + i];
    }
}

static void I_ThingSound() {
    int32_t v[3];
    P_PopArgs(v, 3);
    const char *name = P_ScriptString(v[1]);
    if (!name) return;
    for (Actor *a = P_FindByTID(nullptr, v[0]); a; a = P_FindByTID(a, v[0]))
        S_PlaySound(a, 4, name, (float)v[2] / 127.0f, 1);
}

// A handler takes no parameters and finds its variant in acsop. An entry's position in the table
// below is its instruction number, so moving one changes the meaning of existing scripts.
typedef void (*Instruction)();

// clang-format off
static const Instruction instructions[ACS_INSTRUCTIONCOUNT] = {
    I_Nop, I_End, I_Suspend, I_Push,
    I_Special, I_Special, I_Special, I_Special, I_Special,                     // 4..8
    I_SpecialImm, I_SpecialImm, I_SpecialImm, I_SpecialImm, I_SpecialImm,      // 9..13
    I_Binary, I_Binary, I_Binary, I_Binary, I_Binary,                          // 14..18
    I_Binary, I_Binary, I_Binary, I_Binary, I_Binary, I_Binary,                // 19..24
    I_SetVar, I_SetVar, I_SetVar, I_GetVar, I_GetVar, I_GetVar,                // 25..30
    I_AssignVar, I_AssignVar, I_AssignVar, I_AssignVar, I_AssignVar,           // 31..35
    I_AssignVar, I_AssignVar, I_AssignVar, I_AssignVar, I_AssignVar,           // 36..40
    I_AssignVar, I_AssignVar, I_AssignVar, I_AssignVar, I_AssignVar,           // 41..45
    I_StepVar, I_StepVar, I_StepVar, I_StepVar, I_StepVar, I_StepVar,          // 46..51
    I_Jump, I_JumpIf, I_Drop, I_Delay, I_Delay, I_Random, I_Random,            // 52..58
    I_ThingCount, I_ThingCount, I_TagWait, I_TagWait, I_PolyWait, I_PolyWait,  // 59..64
    I_SetFlat, I_SetFlat, I_SetFlat, I_SetFlat, I_Restart,                     // 65..69
    I_Binary, I_Binary, I_Binary, I_Binary, I_Binary, I_Not,                   // 70..75
    I_Binary, I_Binary, I_Negate, I_JumpIf, I_LineSide,                        // 76..80
    I_ScriptWait, I_ScriptWait, I_ClearLineSpecial, I_CaseJump,                // 81..84
    I_PrintBegin, I_PrintEnd, I_PrintKind, I_PrintKind, I_PrintKind,           // 85..89
    I_PlayerCount, I_GameType, I_GameSkill, I_Timer,                           // 90..93
    I_PlaceSound, I_PlaceSound, I_SoundSequence, I_SetLineTexture,             // 94..97
    I_SetLineBlocking, I_SetLineSpecial, I_ThingSound, I_PrintEnd,             // 98..101
};
// clang-format on

// Runs the instance until it leaves the running state or reaches the instruction cap.
static void P_RunScript(ScriptInstance *s) {
    acs = s;
    int executed = 0;
    while (s->state == SCRIPT_RUNNING) {
        // The count starts from 0 on each call, so it limits one uninterrupted run. A script that
        // loops forever but delays in each round is not stopped.
        if (++executed > ACS_INSTRUCTIONLIMIT) {
            C_Print(PRINT_HIGH, "Runaway script %d terminated\n", s->number);
            s->state = SCRIPT_TERMINATE;
            break;
        }
        uint32_t op = (uint32_t)P_Fetch();
        // A failed fetch returns 0, which is also the number of a valid instruction, so the state
        // has to be tested before op is used.
        if (s->state == SCRIPT_TERMINATE) break;
        if (op >= ACS_INSTRUCTIONCOUNT) {
            C_Print(PRINT_HIGH, "Unknown P-Code %d in script %d\n", (int32_t)op, s->number);
            s->state = SCRIPT_TERMINATE;
            break;
        }
        acsop = (int)op;
        instructions[op]();
    }
    acs = nullptr;
}

static bool P_TagBusy(int tag) {
    for (int s = P_NextTaggedSector(tag, -1); s >= 0; s = P_NextTaggedSector(tag, s))
        if (sectors[s].floordata || sectors[s].ceilingdata) return true;
    return false;
}

static bool P_SlotTaken(int32_t n) { return n >= 0 && n < ACS_MAXSCRIPTS && RunningScripts[n]; }

void P_TickScripts() {
    ScriptInstance *next;
    for (ScriptInstance *s = ScriptRunHead; s; s = next) {
        // Taken before the instance runs, because running may move it to the tail and ending frees
        // it.
        next = s->next;
        switch (s->state) {
        case SCRIPT_DELAY:
            if (s->statedata > 0) s->statedata--;
            // A delay of 1 drops to 0 on the next pass and runs there; a delay of 0 or less
            // resumes on that pass too.
            if (s->statedata <= 0) s->state = SCRIPT_RUNNING;
            break;
        case SCRIPT_TAGWAIT:
            if (!P_TagBusy(s->statedata)) s->state = SCRIPT_RUNNING;
            break;
        case SCRIPT_POLYWAIT:
            if (!PO_IsMoving(s->statedata)) s->state = SCRIPT_RUNNING;
            break;
        case SCRIPT_SCRIPTWAIT:
            if (!P_SlotTaken(s->statedata)) {
                s->state = SCRIPT_RUNNING;
                P_Unlink(s);
                // Moves the woken instance back to the head, out of the tail where waiting ones
                // gather; next is already saved, so the walk is not disturbed.
                P_LinkAtHead(s);
            }
            break;
        case SCRIPT_SCRIPTWAITPRE:
            // The script has started, so from the next visit on its end is awaited. No instruction
            // runs in this step.
            if (P_SlotTaken(s->statedata)) s->state = SCRIPT_SCRIPTWAIT;
            break;
        }
        if (s->state == SCRIPT_RUNNING) P_RunScript(s);
        if (s->state == SCRIPT_TERMINATE) {
            P_Unlink(s);
            // A copy started with always set has the same number without owning the slot, so the
            // slot is emptied only if it points to this very instance.
            if (s->number >= 0 && s->number < ACS_MAXSCRIPTS && RunningScripts[s->number] == s)
                RunningScripts[s->number] = nullptr;
            Z_Free(s);
        }
    }
}

//
// Restored instances.
//

const char *P_CheckRestoredScript(const ScriptInstance *s) {
    if (s->number < 0 || s->number >= ACS_MAXSCRIPTS) return "script number";
    if (s->state < SCRIPT_RUNNING || s->state > SCRIPT_TERMINATE) return "state";
    // A count equal to ACS_STACKSIZE is a full stack and valid. The print mark is not compared
    // with it, because I_PrintEnd limits the mark itself.
    if (s->sp < 0 || s->sp > ACS_STACKSIZE) return "stack count";
    if (s->printstart < 0 || s->printstart > ACS_STACKSIZE) return "print start";
    if (s->pc < 0 || s->pc % 4 || s->pc > behaviorsize - 4) return "code position";
    if (s->side < 0 || s->side > 1) return "line side";
    bool waits = s->state == SCRIPT_SCRIPTWAIT || s->state == SCRIPT_SCRIPTWAITPRE;
    // In the two waiting states statedata is a script number; in other states it has other
    // meanings and is left unchecked.
    if (waits && (s->statedata < 0 || s->statedata >= ACS_MAXSCRIPTS)) return "awaited script number";
    return nullptr;
}

void P_FreeScriptInstances() {
    while (ScriptRunHead) {
        ScriptInstance *s = ScriptRunHead;
        P_Unlink(s);
        Z_Free(s);
    }
    // The slots pointed at the instances just freed, so they have to be emptied with the list.
    memset(RunningScripts, 0, sizeof(RunningScripts));
}

void P_LinkRestoredScript(ScriptInstance *s, bool always) {
    // Appending keeps the order in which instances are handed in, whereas P_LinkAtHead would
    // reverse it.
    P_LinkAtTail(s);
    // The number indexes the slots unchecked, so P_CheckRestoredScript must have accepted the
    // instance. If two claim the same slot, the first keeps it.
    if (!always && !RunningScripts[s->number]) RunningScripts[s->number] = s;
}
