// c_dispatch: command text (tokens, ';' pieces, $cvar), the command, alias and button tables, and the command buffer.
#pragma once
#include <cstdint>
#include <string>

struct Player;

// Handlers get the console player's record, the argument count and the arguments; argument 0 is
// the command's name. The arguments are the dispatcher's own copies and stay valid during the call.
typedef void (*CommandHandler)(Player *player, int argc, char **argv);

struct CommandDef {
    const char *name;
    CommandHandler handler;
};

// Button bits that "+name" sets and "-name" clears.
enum {
    BUTTON_MLOOK = 0x1,
    BUTTON_KLOOK = 0x2,
    BUTTON_USE = 0x4,
    BUTTON_ATTACK = 0x8,
    BUTTON_SPEED = 0x10,
    BUTTON_MOVERIGHT = 0x20,
    BUTTON_MOVELEFT = 0x40,
    BUTTON_STRAFE = 0x80,
    BUTTON_LOOKDOWN = 0x100,
    BUTTON_LOOKUP = 0x200,
    BUTTON_BACK = 0x400,
    BUTTON_FORWARD = 0x800,
    BUTTON_RIGHT = 0x1000,
    BUTTON_LEFT = 0x2000,
    BUTTON_MOVEDOWN = 0x4000,
    BUTTON_MOVEUP = 0x8000,
    BUTTON_JUMP = 0x10000,
    BUTTON_SHOWSCORES = 0x20000,
};
extern uint32_t ButtonBits;  // read by the tic-command builder

// Nesting limit of aliases, execs and command text run from inside commands,
// and the most commands one text may run with everything it calls.
#define MAX_COMMAND_NESTING 64
#define MAX_COMMANDS_AT_ONCE 200000

// Name hash: case-insensitive; the empty string gives 0.
uint32_t C_NameHash(const char *name);

void C_RegisterCommand(const char *name, CommandHandler handler);
void C_RegisterCommandTable(const CommandDef *table);  // ends with a null name
bool C_CommandExists(const char *name);
// Back to the state before the first command was registered: no commands, aliases,
// names, buffered text or held buttons.
void C_ResetDispatch();

// Reads the next token at text into token ($name replaced by that cvar's text
// when the cvar exists); returns the position after it, or null when none is left.
// Inside double quotes \" stands for a quote, \\ for a backslash and \$ for a
// dollar sign; a quoted token that begins with \$ is not replaced.
const char *C_NextToken(const char *text, std::string *token);
// Runs one command (no ';' splitting).
void C_RunCommand(const char *text);
// Runs ';'-separated commands now. A "wait" among them moves the rest to the
// front of the command buffer. The text is copied first; the caller's text is never written.
void C_ExecuteText(const char *text);
// Joins arguments with blanks; arguments that would not come back as one token
// are quoted. The result is owned by the caller (free()).
char *C_JoinArgs(int count, char **args);
// text in double quotes, escaped so that C_NextToken gives back exactly text
// (what the configuration file writes its values with).
std::string C_QuoteString(const char *text);
// Settings, aliases and bindings are kept one to a line of the configuration file, so none of them
// may hold a line break ('\n' or '\r'): true when text holds one, after printing that what
// (a cvar's name, "alias x", ...) is not stored.
bool C_RefuseLineBreak(const char *what, const char *text);

// Aliases.
const char *C_AliasText(const char *name);            // null when there is no such alias
void C_SetAlias(const char *name, const char *text);  // refused when either holds a line break
void C_RemoveAlias(const char *name);
// Calls fn for every alias, bucket by bucket, each chain in order.
void C_ForEachAlias(void (*fn)(const char *name, const char *text, void *ctx), void *ctx);

// The sorted name list for Tab completion (commands, aliases, cvars, buttons).
void C_AddName(const char *name);
void C_RemoveName(const char *name);
// Index of the first name whose first length characters are not below prefix
// (ignoring case); *equal tells whether they match it.
int C_FindNamePosition(const char *prefix, int length, bool *equal);
int C_NameCount();
const char *C_NameAt(int index);

// The command buffer: command-line, exec and console text waiting to run.
// C_BufferText appends text (whole: one command, no ';' splitting).
void C_BufferText(const char *text, bool whole);
// Runs buffered commands until the buffer is empty or a "wait" pauses it.
void C_RunCommandBuffer();
// Once per tic from the main loop: counts a pause down, then runs the buffer.
void C_TickCommandBuffer();
int C_BufferPauseTics();  // tics left of the current pause
bool C_BufferEmpty();

// "alias", "cmdlist", "key", "exec", "wait".
extern const CommandDef DispatchCommands[];
// Runs a file of commands line by line ("exec"); false when it cannot be opened.
bool C_ExecFile(const char *path);
