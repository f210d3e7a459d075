// c_cvars: console variables (flags, latching, callbacks, packing for peers and demos) and their commands.
#pragma once
#include <cstddef>
#include <string>

#include "c_dispatch.h"
#include "m_types.h"

enum {
    CVAR_ARCHIVE = 0x01,     // written to the configuration file
    CVAR_USERINFO = 0x02,    // describes the player; changes go to the other players
    CVAR_SERVERINFO = 0x04,  // describes the game; changes go through the network command stream
    CVAR_NOSET = 0x08,       // write-protected once CVarsReady is set
    CVAR_LATCH = 0x10,       // a change takes effect at the next game
    CVAR_AUTO = 0x20,        // created by "set"; no module owns it
    CVAR_CALLBACK = 0x40,    // has a change callback
    CVAR_DEMOSAVE = 0x80,    // saved in demos (with the server-info cvars)
};

// Masks of the contexts that pack and unpack cvars. Unpacking from a savegame,
// the network or a demo sets only cvars whose flags share a bit with the mask.
#define CVAR_MASK_SAVEGAME CVAR_SERVERINFO
#define CVAR_MASK_NETWORK CVAR_SERVERINFO
#define CVAR_MASK_DEMO (CVAR_SERVERINFO | CVAR_DEMOSAVE)

struct CVar;
typedef void (*CVarCallback)(CVar *cvar);

struct CVar {
    char *name;             // case-insensitive key
    char *text;             // current value
    CVarCallback callback;  // called after a change when CVAR_CALLBACK is set
    char *latched;          // pending text of a latched cvar, or null
    uint32_t flags;
    int modified;  // set to 1 whenever a value is stored or latched
    float value;   // text read as a decimal number (0 when it is none)
    CVar *next;    // the list runs from the newest cvar to the oldest
};

extern CVar *CVarList;
extern bool CVarsReady;              // write-protected cvars can no longer be set by name
extern uint32_t DefaultCreateFlags;  // ORed into the flags of every cvar created while non-zero

// Returns the cvar of that name, creating it with the default when absent.
// Either way its flags become flags | DefaultCreateFlags; an existing cvar keeps
// its value. Creating never calls the callback.
CVar *C_CreateCVar(const char *name, const char *defaultText, uint32_t flags);
CVar *C_LookupCVar(const char *name);
// Back to no cvars. A module's pointer to one of its cvars stays valid and reads an
// empty value with no flags until the cvar is created again, which takes back its record.
void C_ResetCVars();
// The one way to read a cvar often: found by name once and kept in *slot. While there is
// no such cvar every call looks again, and the value or text read is `absent`.
CVar *C_CachedCVar(CVar **slot, const char *name);
float C_CachedValue(CVar **slot, const char *name, float absent = 0);
const char *C_CachedText(CVar **slot, const char *name, const char *absent = "");
// Stores through C_StoreCVar unless the cvar is write-protected and CVarsReady.
CVar *C_AssignCVar(const char *name, const char *text);
CVar *C_ForceAssignCVar(const char *name, const char *text);
void C_AssignCVarNumber(CVar *cvar, double number);  // "%g"
// The one place that changes a value: latching, server info, user info, callback; a text with a
// line break is refused (C_RefuseLineBreak). In a running game a server-info change goes out as a
// network command (stored by C_ApplyServerInfo when it runs), and only the first player of a
// network game may make one.
void C_StoreCVar(CVar *cvar, const char *text);
// Where changes of shared cvars go; the network commands set it when their buffers open. It is
// called with CVAR_SERVERINFO before a game setting is stored (true: the change went out as a network
// command and is stored when that runs) and with CVAR_USERINFO after a setting of the player was
// stored. Until it is set nothing is sent and every change is stored at once.
void C_SetShareSink(bool (*sink)(uint32_t kind, const CVar *cvar, const char *text));
// Stores a server-info change that arrived as a network command (no resend).
void C_ApplyServerInfo(CVar *cvar, const char *text);
void C_ApplyLatched();  // when a new game starts

// Packing: "\name\text" for every cvar sharing a bit with mask, in list order,
// then a terminating zero. C_PackedCVarsLength counts the zero.
size_t C_PackedCVarsLength(uint32_t mask);
// Writes at *pos and moves *pos past the zero; an I_RecoverableError when it does not fit before end.
void C_PackCVars(byte **pos, byte *end, uint32_t mask);
// One pair of an info string: "\key\value" pairs one after another, as packed cvars, user info
// and server-info changes travel.
struct InfoPair {
    std::string key, value;
};
// Reads the pair at *text into pair and moves *text past it; false where no pair starts (the text
// ends or does not begin with a backslash). A key with no backslash after it has no value and is
// never applied: it ends the text, for every reader alike. "\key\" is a pair with an empty value.
bool C_NextInfoPair(const char **text, InfoPair *pair);

// Reads such a string at *pos (never at or past end) and assigns every named cvar
// whose flags share a bit with mask; others are skipped with a message. *pos
// moves past the zero. Returns false when no zero comes before end (*pos = end).
bool C_UnpackCVars(const byte **pos, const byte *end, uint32_t mask);

void C_BackupDemoCVars();  // before a demo plays
void C_PopDemoCVars();     // after it

// The numeric value of a text as a cvar reads it.
float C_ReadCVarValue(const char *text);

// A command line that begins with the cvar's name: alone it prints the value,
// with arguments it runs as "set" (argv[0] is the name).
void C_CVarCommand(CVar *cvar, int argc, char **argv);

// At start-up: the built-in cvars in table order, and "set", "get", "toggle", "cvarlist".
void C_CreateStaticCVars();
extern const CommandDef CVarCommands[];
