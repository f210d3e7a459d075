// c_dispatch: command text (tokens, ';' pieces, $cvar), the command, alias and button tables, and the command buffer.
#include "c_dispatch.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "d_player.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_argv.h"

// Turns command text into calls. C_ExecuteText runs text at once and C_BufferText queues it for
// C_RunCommandBuffer; both cut it at ';' (unless it was queued whole) and hand each piece to
// C_RunCommand, which tries buttons, commands, aliases and cvars in that order. An alias or an
// exec file leads back into C_ExecuteText, so the nesting level, the command count and the
// abandoned and wait flags are shared by all levels and cleared when the outermost one ends. A
// "wait" sets pausetics, and C_TickCommandBuffer resumes the queued rest once that has run down.
uint32_t ButtonBits;

static inline unsigned char C_Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
// Bytes whose signed value is 32 or less separate tokens: blanks, control characters and 128..255.
static inline bool C_IsSeparator(char c) { return (signed char)c <= 32; }

// The second character is added to three times the first, and later ones to twice the sum so far.
// For "use": 117 * 3 + 115 = 466, then 466 * 2 + 101 = 1033. The hashes in buttons[] are written
// out by hand, so changing this formula means recomputing that table.
uint32_t C_NameHash(const char *name) {
    const unsigned char *s = (const unsigned char *)name;
    if (!s[0]) return 0;
    uint32_t h = C_Lower(s[0]);
    if (!s[1]) return h;
    h = h * 3 + C_Lower(s[1]);
    for (s += 2; *s; s++) h = h * 2 + C_Lower(*s);
    return h;
}

//
// Buttons, sorted by name hash.
//
struct Button {
    const char *name;
    uint32_t bit;
    uint32_t hash;
};

// C_FindButton needs ascending hashes, no two of them equal, and each the C_NameHash of its name.
// A new button must go in at the place its hash gives it, not at the end.
static const Button buttons[] = {
    {"use", BUTTON_USE, 1033},
    {"back", BUTTON_BACK, 1869},
    {"left", BUTTON_LEFT, 2020},
    {"jump", BUTTON_JUMP, 2070},
    {"klook", BUTTON_KLOOK, 4205},
    {"mlook", BUTTON_MLOOK, 4253},
    {"right", BUTTON_RIGHT, 4312},
    {"speed", BUTTON_SPEED, 4362},
    {"attack", BUTTON_ATTACK, 8133},
    {"lookup", BUTTON_LOOKUP, 8622},
    {"moveup", BUTTON_MOVEUP, 8702},
    {"strafe", BUTTON_STRAFE, 8981},
    {"forward", BUTTON_FORWARD, 16836},
    {"lookdown", BUTTON_LOOKDOWN, 34696},
    {"moveleft", BUTTON_MOVELEFT, 35012},
    {"movedown", BUTTON_MOVEDOWN, 35016},
    {"moveright", BUTTON_MOVERIGHT, 70248},
    {"showscores", BUTTON_SHOWSCORES, 143693},
};
#define NUMBUTTONS ((int)(sizeof(buttons) / sizeof(buttons[0])))

// Binary search by hash; the name must match too, since other words share a hash.
static const Button *C_FindButton(const char *name) {
    uint32_t h = C_NameHash(name);
    int lo = 0, hi = NUMBUTTONS - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        // An equal hash settles the search either way. "urg" also hashes to 930 + 103 = 1033, so
        // it lands on "use" and the name comparison turns it down.
        if (buttons[mid].hash < h) lo = mid + 1;
        else if (buttons[mid].hash > h) hi = mid - 1;
        else return strcasecmp(buttons[mid].name, name) ? nullptr : &buttons[mid];
    }
    return nullptr;
}

//
// The command and alias tables: 251 hash buckets, each chain in ascending name order.
//
#define NUMBUCKETS 251

struct Command {
    Command *next;
    char *name;
    CommandHandler handler;
};

struct Alias {
    Alias *next;
    char *name;
    char *text;
};

static Command *commands[NUMBUCKETS];
static Alias *aliases[NUMBUCKETS];

// The link in front of the first record whose name is not below name.
template <typename T>
static T **C_ChainLink(T **buckets, const char *name) {
    // The result is either the bucket slot itself or the next field of a record, so callers insert
    // and unlink at the head of a chain just as in the middle. Hash and comparison both ignore
    // case, so "Foo" and "foo" meet in the same chain.
    T **link = &buckets[C_NameHash(name) % NUMBUCKETS];
    while (*link && strcasecmp((*link)->name, name) < 0) link = &(*link)->next;
    return link;
}

template <typename T>
static T *C_FindInChain(T **buckets, const char *name) {
    T *r = *C_ChainLink(buckets, name);
    return r && !strcasecmp(r->name, name) ? r : nullptr;
}

// The record named name; when there is none, one is made with a copy of the name (the caller fills the
// rest), linked in its place in the sorted chain, and its name joins the completion list. *made tells
// which.
template <typename T>
static T *C_ChainRecord(T **buckets, const char *name, bool *made) {
    T **link = C_ChainLink(buckets, name);
    *made = !*link || strcasecmp((*link)->name, name);
    if (!*made) return *link;
    // No constructor runs on this memory and the records are released with free(), so T has to
    // stay a plain struct.
    T *r = (T *)M_Alloc(sizeof(T));
    r->name = M_CopyString(name);
    r->next = *link;
    *link = r;
    C_AddName(name);
    return r;
}

static bool buttonsnamed;  // the "+name" and "-name" of every button are in the name list

void C_RegisterCommand(const char *name, CommandHandler handler) {
    // The button names join the list with the first command. C_ResetDispatch empties the list and
    // clears this flag, so the next registration adds them again.
    if (!buttonsnamed) {
        buttonsnamed = true;
        for (const Button &b : buttons) {
            std::string n = std::string("+") + b.name;
            C_AddName(n.c_str());
            n[0] = '-';
            C_AddName(n.c_str());
        }
    }
    bool made;
    Command *c = C_ChainRecord(commands, name, &made);
    // The first registration wins: the existing record keeps its handler.
    if (!made) {
        C_Print(PRINT_HIGH, "C_RegisterCommand: %s exists\n", name);
        return;
    }
    c->handler = handler;
}

void C_RegisterCommandTable(const CommandDef *table) {
    for (; table->name; table++) C_RegisterCommand(table->name, table->handler);
}

bool C_CommandExists(const char *name) { return C_FindInChain(commands, name) != nullptr; }

// "-mlook" with "lookspring" on runs the "centerview" command, which the game registers.
static void C_CentreView() {
    // An array rather than a literal, because argv holds char pointers that a handler may write
    // through. The handler is called directly, so this call is not counted in commandsrun.
    static char name[] = "centerview";
    char *argv[] = {name, nullptr};
    if (Command *c = C_FindInChain(commands, name)) c->handler(&players[ConsolePlayer], 1, argv);
}

// The result is the record's own text. C_SetAlias on the same name, C_RemoveAlias and
// C_ResetDispatch free it, so copy it to keep it longer.
const char *C_AliasText(const char *name) {
    Alias *a = C_FindInChain(aliases, name);
    return a ? a->text : nullptr;
}

void C_SetAlias(const char *name, const char *text) {
    std::string what = std::string("alias ") + name;
    if (C_RefuseLineBreak(what.c_str(), name) || C_RefuseLineBreak(what.c_str(), text)) return;
    char *copy = M_CopyString(text);  // first: text may be the alias's own text
    bool made;
    Alias *a = C_ChainRecord(aliases, name, &made);
    // Only a record that already existed has an old text to free; in a new one the field has not
    // been set yet.
    if (!made) free(a->text);
    a->text = copy;
}

void C_RemoveAlias(const char *name) {
    Alias **link = C_ChainLink(aliases, name);
    Alias *a = *link;
    if (!a || strcasecmp(a->name, name)) return;
    *link = a->next;
    // Must come before the name is freed, since the list is searched with it.
    C_RemoveName(a->name);
    free(a->name);
    free(a->text);
    free(a);
}

// fn must not remove the alias it is given, because a->next is read after the call.
void C_ForEachAlias(void (*fn)(const char *, const char *, void *), void *ctx) {
    for (Alias *chain : aliases)
        for (Alias *a = chain; a; a = a->next) fn(a->name, a->text, ctx);
}

//
// The sorted name list for Tab completion.
//
struct NameEntry {
    char *name;
    // How many additions the entry stands for. A command and an alias of the same name share one
    // entry with count 2, and removing the alias leaves it at 1, so the name still completes.
    int count;
};
static NameEntry *names;
static int numnames;

// Index of the first entry whose first length characters are not below prefix.
static int C_LowerBound(const char *prefix, size_t length) {
    // Entries before lo are below prefix and entries from hi on are not. The result is numnames
    // when all are below, and 0 when length is 0, since then nothing compares as below.
    int lo = 0, hi = numnames;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (strncasecmp(names[mid].name, prefix, length) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

void C_AddName(const char *name) {
    // Counting the terminating zero compares whole names, so i is either the equal entry or the
    // place where the new name keeps the list sorted.
    int i = C_LowerBound(name, strlen(name) + 1);
    if (i < numnames && !strcasecmp(names[i].name, name)) {
        names[i].count++;
        return;
    }
    names = (NameEntry *)M_Realloc(names, sizeof(NameEntry) * (size_t)(numnames + 1));
    memmove(&names[i + 1], &names[i], sizeof(NameEntry) * (size_t)(numnames - i));
    names[i].name = M_CopyString(name);
    names[i].count = 1;
    numnames++;
}

void C_RemoveName(const char *name) {
    int i = C_LowerBound(name, strlen(name) + 1);
    // The decrement stands last, so it is reached only when entry i really is this name.
    if (i >= numnames || strcasecmp(names[i].name, name) || --names[i].count > 0) return;
    free(names[i].name);
    memmove(&names[i], &names[i + 1], sizeof(NameEntry) * (size_t)(numnames - i - 1));
    numnames--;
}

int C_FindNamePosition(const char *prefix, int length, bool *equal) {
    // A negative length counts as 0, which matches the first entry of a list that is not empty.
    // The position returned can be numnames, for which C_NameAt gives null.
    size_t len = length > 0 ? (size_t)length : 0;
    int i = C_LowerBound(prefix, len);
    if (equal) *equal = i < numnames && !strncasecmp(names[i].name, prefix, len);
    return i;
}

int C_NameCount() { return numnames; }
const char *C_NameAt(int index) { return index >= 0 && index < numnames ? names[index].name : nullptr; }

//
// Text: tokens and ';' pieces. Inside double quotes \" is a quote, \\ a backslash
// and \$ a dollar sign that names no cvar.
//
static inline bool C_IsEscape(const char *p) {
    // A zero at p[0] stops the test before p[1] is read, and a match means p[1] is not the
    // terminator, so callers may step over both characters.
    return p[0] == '\\' && (p[1] == '"' || p[1] == '\\' || p[1] == '$');
}

const char *C_NextToken(const char *text, std::string *token) {
    const char *p = text;
    while (*p && C_IsSeparator(*p)) p++;
    if (!*p) return nullptr;
    token->clear();
    bool literal = false;
    if (*p == '"') {
        // Has to be noted before the loop drops the backslash: afterwards "\$x" and "$x" both read
        // as $x, and only the second may be replaced.
        literal = p[1] == '\\' && p[2] == '$';
        for (p++; *p && *p != '"'; p++) {
            if (C_IsEscape(p)) p++;
            token->push_back(*p);
        }
        if (*p == '"') p++;
    } else {
        const char *start = p;
        while (*p && !C_IsSeparator(*p)) p++;
        // In a token that does not start with a quote, quotes and backslashes are ordinary
        // characters.
        token->assign(start, (size_t)(p - start));
    }
    // An empty quoted token is a real, empty argument; its [0] reads as a zero. A cvar's text
    // replaces the token as a whole and is not split or scanned again, so a value of two words
    // stays one argument.
    if ((*token)[0] == '$' && !literal) {
        if (CVar *v = C_LookupCVar(token->c_str() + 1)) token->assign(v->text);
    }
    return p;
}

// Length of the piece at text: up to the first ';' outside double quotes.
static size_t C_PieceLength(const char *text) {
    bool quoted = false;
    const char *p = text;
    for (; *p; p++) {
        // Stepping over an escape keeps \" from ending the quoted part. In say "a;b";wait the
        // first ';' is inside quotes, so the length is 9. With no closing quote the piece runs to
        // the end of the text.
        if (quoted && C_IsEscape(p)) p++;
        else if (*p == '"') quoted = !quoted;
        else if (*p == ';' && !quoted) break;
    }
    return (size_t)(p - text);
}

std::string C_QuoteString(const char *text) {
    std::string out = "\"";
    for (const char *p = text; *p; p++) {
        // Only a '$' in first place would make C_NextToken look up a cvar, so later ones stay
        // bare: $a$b becomes "\$a$b".
        if (*p == '"' || *p == '\\' || (*p == '$' && p == text)) out.push_back('\\');
        out.push_back(*p);
    }
    out.push_back('"');
    return out;
}

bool C_RefuseLineBreak(const char *what, const char *text) {
    if (!strpbrk(text, "\r\n")) return false;
    C_Print(PRINT_HIGH, "%s cannot hold a line break: not stored\n", what);
    return true;
}

char *C_JoinArgs(int count, char **args) {
    // A lone argument is returned without quotes. Quoted, a text such as say hi would be read back
    // as one token and no longer as a command with an argument.
    if (count == 1) return M_CopyString(args[0]);
    std::string out;
    for (int i = 0; i < count; i++) {
        const char *a = args[i];
        // An empty argument must be quoted or it would vanish. The arguments say, a b and an empty
        // one give say "a b" "".
        bool plain = *a != 0;
        for (const char *p = a; *p && plain; p++) plain = !C_IsSeparator(*p) && *p != '"' && *p != ';';
        if (i) out.push_back(' ');
        out += plain ? std::string(a) : C_QuoteString(a);
    }
    return M_CopyString(out.c_str());
}

//
// Running commands. Nesting counts the levels of command text in progress (the
// buffer's piece, aliases, exec files); text that nests past the limit, or runs
// more commands at once than any script needs, is abandoned as a whole. A "wait"
// moves the rest of every level to the front of the buffer, innermost first.
// Guards keep these counts right when a recoverable error unwinds through a command.
//
struct CmdText {
    CmdText *next;
    bool whole;
    // Must stay the last field: C_NewCmdText allocates the text's length beyond the struct, and
    // this one byte makes room for the terminating zero.
    char text[1];
};

static CmdText *cmdbuffer;
static int pausetics;
static int nesting;
static bool abandoned;
static int commandsrun;        // since the outermost text began
static bool waitbegun;         // a wait started inside the command text being run
static CmdText **defercursor;  // where the next deferred rest goes
static bool bufferrunning;

struct NestGuard {
    NestGuard() { nesting++; }
    ~NestGuard() {
        // An inner level must leave the flags alone. If it cleared waitbegun, the text that called
        // it would run on past the wait.
        if (--nesting == 0) {
            waitbegun = false;
            abandoned = false;
            commandsrun = 0;
        }
    }
};

static CmdText *C_NewCmdText(const char *text, bool whole) {
    size_t n = strlen(text);
    CmdText *t = (CmdText *)M_Alloc(sizeof(CmdText) + n);
    t->next = nullptr;
    t->whole = whole;
    memcpy(t->text, text, n + 1);
    return t;
}

// Moving the cursor behind each new entry keeps the rests in running order. With alias a as "wait;
// x" and the text "a; y", the inner level defers x first and the outer one y after it, both ahead
// of what was already queued.
static void C_DeferText(const char *text) {
    CmdText *t = C_NewCmdText(text, false);
    t->next = *defercursor;
    *defercursor = t;
    defercursor = &t->next;
}

static bool C_NestingTooDeep() {
    // Callers create their NestGuard first, so nesting already includes the level being tested: 64
    // levels run and the 65th is refused.
    if (nesting <= MAX_COMMAND_NESTING) return false;
    if (!abandoned)
        C_Print(PRINT_HIGH, "Commands nest deeper than %d levels (an alias or exec that calls itself?)\n",
                MAX_COMMAND_NESTING);
    abandoned = true;
    return true;
}

void C_RunCommand(const char *text) {
    // Outside any guard nothing else resets the count, so a direct call starts afresh.
    if (nesting == 0) commandsrun = 0;
    if (abandoned) return;
    // The depth limit alone is not enough: an alias that runs another twice, repeated over many
    // levels, doubles the work at each one. Pieces without a token count too.
    if (++commandsrun > MAX_COMMANDS_AT_ONCE) {
        C_Print(PRINT_HIGH, "More than %d commands at once; the rest is dropped\n", MAX_COMMANDS_AT_ONCE);
        abandoned = true;
        return;
    }
    std::string first;
    const char *p = C_NextToken(text, &first);
    if (!p) return;
    // A word with '+' or '-' that names no button goes on to the ordinary lookup, so a command or
    // alias may have such a name.
    if (first[0] == '+' || first[0] == '-') {
        if (const Button *b = C_FindButton(first.c_str() + 1)) {
            if (first[0] == '+') {
                ButtonBits |= b->bit;
            } else {
                ButtonBits &= ~b->bit;
                CVar *spring = C_LookupCVar("lookspring");
                if (b->bit == BUTTON_MLOOK && spring && spring->value != 0) C_CentreView();
            }
            return;
        }
    }
    std::vector<std::string> args;
    args.push_back(first);
    std::string token;
    while ((p = C_NextToken(p, &token))) args.push_back(token);
    // Taken only after args is complete, because growing the vector can move the strings and leave
    // earlier pointers stale.
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = (int)args.size();

    // The order decides between equal names: a command hides an alias, and an alias hides a cvar.
    if (Command *c = C_FindInChain(commands, first.c_str())) {
        c->handler(&players[ConsolePlayer], argc, argv.data());
    } else if (Alias *a = C_FindInChain(aliases, first.c_str())) {
        C_ExecuteText(a->text);
    } else if (CVar *v = C_LookupCVar(first.c_str())) {
        C_CVarCommand(v, argc, argv.data());
    } else {
        C_Print(PRINT_HIGH, "Unknown command \"%s\"\n", first.c_str());
    }
}

void C_ExecuteText(const char *text) {
    NestGuard guard;
    if (C_NestingTooDeep()) return;
    std::string copy(text);  // the text may be an alias that redefines itself
    const char *p = copy.c_str();
    while (*p && !abandoned) {
        size_t len = C_PieceLength(p);
        std::string piece(p, len);
        p += len;
        if (*p == ';') p++;
        C_RunCommand(piece.c_str());
        // The flag may have been set by a deeper level, such as an alias in this piece. What is
        // left here then waits too.
        if (waitbegun) {
            if (*p) C_DeferText(p);
            return;
        }
    }
}

//
// The command buffer.
//
void C_BufferText(const char *text, bool whole) {
    CmdText **link = &cmdbuffer;
    while (*link) link = &(*link)->next;
    *link = C_NewCmdText(text, whole);
}

struct BufferGuard {
    BufferGuard() { bufferrunning = true; }
    ~BufferGuard() { bufferrunning = false; }
};

void C_RunCommandBuffer() {
    // A command that asks for the buffer to be run gets nothing, so the next piece cannot start
    // before its own has finished.
    if (bufferrunning) return;
    BufferGuard running;
    while (cmdbuffer && pausetics == 0) {
        CmdText *t = cmdbuffer;
        std::string piece;
        size_t len = t->whole ? strlen(t->text) : C_PieceLength(t->text);
        piece.assign(t->text, len);
        const char *rest = t->text + len;
        if (*rest == ';') rest++;
        // The piece is taken out of the buffer before it runs, because the command may itself add
        // to the buffer: a "wait" puts the deferred rests at cmdbuffer, ahead of what is left of
        // this entry.
        if (*rest) {
            memmove(t->text, rest, strlen(rest) + 1);
        } else {
            cmdbuffer = t->next;
            free(t);
        }
        // Declared inside the loop, so the command count and the flags start afresh for each
        // buffered piece.
        NestGuard guard;
        C_RunCommand(piece.c_str());
    }
}

void C_TickCommandBuffer() {
    // Counting down comes first, so after "wait 1" the buffer goes on at the next tick.
    if (pausetics > 0) pausetics--;
    C_RunCommandBuffer();
}

int C_BufferPauseTics() { return pausetics; }
bool C_BufferEmpty() { return !cmdbuffer; }

//
// Commands of this module.
//
static void Cmd_Wait(Player *, int argc, char **argv) {
    long tics = 1;
    if (argc >= 2) {
        char *end;
        // strtol sets errno on overflow but does not clear it, so an old ERANGE would be taken for
        // this number's.
        errno = 0;
        tics = strtol(argv[1], &end, 10);
        if (end == argv[1] || *end || errno == ERANGE) {
            C_Print(PRINT_HIGH, "wait: \"%s\" is not a number of tics\n", argv[1]);
            return;
        }
        if (tics < 1) tics = 1;
        if (tics > INT_MAX) tics = INT_MAX;
    }
    // A pause is lengthened but not shortened: "wait 2" during a pause of 5 leaves 5.
    if (tics > pausetics) pausetics = (int)tics;
    // Only the first wait in the running text sets the cursor; a second would send it back to the
    // front and reverse the rests. With no level open there is no rest to move and no guard to
    // clear the flag.
    if (nesting > 0 && !waitbegun) {
        waitbegun = true;
        defercursor = &cmdbuffer;
    }
}

static void Cmd_Alias(Player *, int argc, char **argv) {
    if (argc == 1) {
        C_Print(PRINT_HIGH, "Current alias commands:\n");
        C_ForEachAlias(
            [](const char *name, const char *text, void *) { C_Print(PRINT_HIGH, "%s : %s\n", name, text); },
            nullptr);
    } else if (argc == 2) {
        C_RemoveAlias(argv[1]);
    } else if (argc == 3) {
        C_SetAlias(argv[1], argv[2]);
    } else {
        // The arguments lost their quotes when they were split, and joining puts back those that
        // matter: alias x say "a b" stores say "a b".
        char *text = C_JoinArgs(argc - 2, argv + 2);
        C_SetAlias(argv[1], text);
        free(text);
    }
}

static void Cmd_CmdList(Player *, int, char **) {
    int count = 0;
    for (const Button &b : buttons) {
        C_Print(PRINT_HIGH, "+%s\n", b.name);
        C_Print(PRINT_HIGH, "-%s\n", b.name);
        count += 2;
    }
    // Commands come out bucket by bucket, so the list as a whole is not alphabetical.
    for (Command *chain : commands)
        for (Command *c = chain; c; c = c->next, count++) C_Print(PRINT_HIGH, "%s\n", c->name);
    C_Print(PRINT_HIGH, "%d commands\n", count);
}

static void Cmd_Key(Player *, int argc, char **argv) {
    // Printed in hexadecimal, while buttons[] has decimal: "key use" shows 00000409, which is
    // 1033.
    for (int i = 1; i < argc; i++) C_Print(PRINT_HIGH, " %08x", C_NameHash(argv[i]));
    C_Print(PRINT_HIGH, "\n");
}

// Cuts a line at the first "//" outside double quotes.
static void C_CutComment(std::string *line) {
    bool quoted = false;
    for (size_t i = 0; i < line->size(); i++) {
        const char *p = line->c_str() + i;
        if (quoted && C_IsEscape(p)) i++;
        else if (*p == '"') quoted = !quoted;
        else if (!quoted && p[0] == '/' && p[1] == '/') {
            line->resize(i);
            return;
        }
    }
}

bool C_ExecFile(const char *path) {
    char found[4096];
    std::string data;
    TextFileResult result = strlen(path) < sizeof(found) && I_FindFile(path, found, sizeof(found))
                                ? M_ReadTextFile(found, &data)
                                : TF_MISSING;
    if (result == TF_MISSING) {
        C_Print(PRINT_HIGH, "Could not open \"%s\"\n", path);
        return false;
    }
    if (result == TF_NOTREGULAR || result == TF_TOOLARGE) {
        C_Print(PRINT_HIGH, "Could not exec \"%s\": it %s\n", path, M_TextFileProblem(result));
        return false;
    }
    // After a read error the lines in data still run; the message follows at the end and the
    // result is still true.
    bool failed = result == TF_READERROR;

    std::vector<std::string> lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t nl = data.find('\n', start);
        size_t stop = nl == std::string::npos ? data.size() : nl;
        std::string line = data.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A zero byte ends what the line says.
        line.resize(strlen(line.c_str()));
        C_CutComment(&line);
        lines.push_back(line);
        start = stop + 1;
    }
    // The file holds a level of its own around its lines. It keeps waitbegun set after the line
    // with the wait has returned, and it makes a file that execs itself reach the nesting limit.
    NestGuard guard;
    if (!C_NestingTooDeep()) {
        for (size_t i = 0; i < lines.size() && !abandoned; i++) {
            C_ExecuteText(lines[i].c_str());
            if (waitbegun) {
                // C_ExecuteText has already deferred the rest of the waiting line, so the
                // following lines queue up behind it in file order.
                for (i++; i < lines.size(); i++)
                    if (!lines[i].empty()) C_DeferText(lines[i].c_str());
                break;
            }
        }
    }
    if (failed) C_Print(PRINT_HIGH, "Error parsing \"%s\"\n", path);
    return true;
}

static void Cmd_Exec(Player *, int argc, char **argv) {
    if (argc >= 2) C_ExecFile(argv[1]);
}

static void Cmd_Quit(Player *, int, char **) { I_Quit(0); }

const CommandDef DispatchCommands[] = {
    {"alias", Cmd_Alias}, {"cmdlist", Cmd_CmdList}, {"exec", Cmd_Exec}, {"key", Cmd_Key},
    {"quit", Cmd_Quit},   {"wait", Cmd_Wait},       {nullptr, nullptr},
};

void C_ResetDispatch() {
    // chain refers to the bucket slot itself, so each bucket ends up null and ready for new
    // registrations.
    for (Command *&chain : commands)
        while (Command *c = chain) {
            chain = c->next;
            free(c->name);
            free(c);
        }
    for (Alias *&chain : aliases)
        while (Alias *a = chain) {
            chain = a->next;
            free(a->name);
            free(a->text);
            free(a);
        }
    for (int i = 0; i < numnames; i++) free(names[i].name);
    free(names);
    names = nullptr;
    numnames = 0;
    buttonsnamed = false;
    while (CmdText *t = cmdbuffer) {
        cmdbuffer = t->next;
        free(t);
    }
    // Not to be called from a running command: the guards still open would then take nesting below
    // zero.
    pausetics = nesting = commandsrun = 0;
    abandoned = waitbegun = bufferrunning = false;
    defercursor = nullptr;
    ButtonBits = 0;
}
