// c_bind: key names, key bindings and double-click bindings, and the binding commands.
#include "c_bind.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "c_console.h"
#include "g_state.h"
#include "i_system.h"

// clang-format off
static const char *const keynames[NUMKEYS] = {
    // 0
    nullptr, "escape", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "backspace", "tab",
    // 16
    "q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "[", "]", "enter", "ctrl", "a", "s",
    // 32
    "d", "f", "g", "h", "j", "k", "l", ";", "-", "`", "shift", "\\", "z", "x", "c", "v",
    // 48
    "b", "n", "m", ",", ".", "/", nullptr, "kp*", "alt", "space", "capslock", "f1", "f2", "f3", "f4", "f5",
    // 64
    "f6", "f7", "f8", "f9", "f10", "numlock", "scroll", "kp7", "kp8", "kp9", "kp-", "kp4", "kp5", "kp6", "kp+",
    "kp1",
    // 80
    "kp2", "kp3", "kp0", "kp.", nullptr, nullptr, nullptr, "f11", "f12", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    // 96
    nullptr, nullptr, nullptr, nullptr, "f13", "f14", "f15", nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    // 112
    "kana", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "convert", nullptr,
    "noconvert", nullptr, "yen", nullptr, nullptr,
    // 128
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, "kp=", nullptr, nullptr,
    // 144
    "circumflex", "@", ":", "_", "kanji", "stop", "ax", "unlabeled", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    // 160
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    // 176
    nullptr, nullptr, nullptr, "kp,", nullptr, "kp/", nullptr, "sysrq", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    // 192
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "home", "uparrow", "pgup", nullptr,
    "leftarrow", nullptr, "rightarrow", nullptr, "end",
    // 208
    "downarrow", "pgdn", "ins", "del", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "lwin",
    "rwin", "apps", nullptr, nullptr,
    // 224
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    // 240
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, "pause",
    // 256
    "mouse1", "mouse2", "mouse3", "mouse4", "mwheelup", "mwheeldown", nullptr, nullptr, "joy1", "joy2", "joy3",
    "joy4", "joy5", "joy6", "joy7", "joy8",
    // 272
    "joy9", "joy10", "joy11", "joy12", "joy13", "joy14", "joy15", "joy16", "joy17", "joy18", "joy19", "joy20",
    "joy21", "joy22", "joy23", "joy24",
    // 288
    "joy25", "joy26", "joy27", "joy28", "joy29", "joy30", "joy31", "joy32",
};
// clang-format on

static char *bindings[NUMKEYS];
// Each entry is null or a strdup copy that the table owns, freed by C_StoreBinding when it is
// replaced. Entry 0 stays null, since C_StoreBinding turns code 0 away.
static char *doublebindings[NUMKEYS];
static bool doubleclicked[NUMKEYS];    // the key's current press is a double click
static int doubleclicklimit[NUMKEYS];  // tic before which a further press is a double click

//
// Key names.
//

int C_GetKeyFromName(const char *name) {
    // A lone "#" has no digits and is looked up as an ordinary name. "#28" builds 2 and then 28,
    // the code of "enter"; "#0" comes out as 0, the same answer as an unknown name.
    if (name[0] == '#' && name[1]) {
        int key = 0;
        for (const char *p = name + 1; *p; p++) {
            if (*p < '0' || *p > '9') return 0;
            key = key * 10 + (*p - '0');
            // Testing after each digit keeps a long run of digits from overflowing the int, since
            // the loop stops at the first value outside the tables.
            if (key >= NUMKEYS) return 0;
        }
        return key;
    }
    for (int key = 0; key < NUMKEYS; key++)
        if (keynames[key] && !strcasecmp(keynames[key], name)) return key;
    return 0;
}

// clang-format off
const char *C_KeyName(int key) {
    static char numbered[16];
    // The table name is used only if it leads back to this key. Codes 12 and 40 are both named "-"
    // and the search finds 12 first, so 40 is given as "#40" and a bind line written for it lands
    // on the same key again.
    if (key > 0 && key < NUMKEYS && keynames[key] && C_GetKeyFromName(keynames[key]) == key) return keynames[key];
    snprintf(numbered, sizeof(numbered), "#%d", key);
    return numbered;
}

//
// The tables.
//

static bool C_ValidKey(int key) { return key > 0 && key < NUMKEYS; }

// Every change to either table goes through here. A key out of range or a refused command leaves
// the old binding in place; a null command clears it.
static void C_StoreBinding(char **table, int key, const char *command) {
    if (!C_ValidKey(key)) return;
    // C_WriteBindings puts each binding on one line, which a line break in the command would
    // split.
    if (command && C_RefuseLineBreak((std::string("the binding of ") + C_KeyName(key)).c_str(), command)) return;
    // The new copy is made before the old text is freed, so command may point at the very text now
    // stored, as C_GetBinding returns it.
    char *old = table[key];
    table[key] = command ? strdup(command) : nullptr;
    free(old);
}

const char *C_GetBinding(int key) { return C_ValidKey(key) ? bindings[key] : nullptr; }
const char *C_GetDoubleBinding(int key) { return C_ValidKey(key) ? doublebindings[key] : nullptr; }
void C_SetBinding(int key, const char *command) { C_StoreBinding(bindings, key, command); }
void C_SetDoubleBinding(int key, const char *command) { C_StoreBinding(doublebindings, key, command); }

void C_UnbindAll() {
    for (int key = 0; key < NUMKEYS; key++) {
        C_StoreBinding(bindings, key, nullptr);
        C_StoreBinding(doublebindings, key, nullptr);
    }
}

//
// Key events.
//

bool C_HandleKeyEvent(const Event *ev) {
    if (ev->type != EV_KEYDOWN && ev->type != EV_KEYUP) return false;
    int key = ev->data1;
    if (!C_ValidKey(key)) return false;
    bool down = ev->type == EV_KEYDOWN;
    const char *text;
    if (down) {
        int now = I_TicCount();
        // A press at tic 100 sets the limit to 120: a second press at 119 is a double click, one
        // at 120 counts as a first press again.
        if (now < doubleclicklimit[key]) {
            text = doublebindings[key];
            doubleclicked[key] = true;
        } else {
            text = bindings[key];
            doubleclicklimit[key] = now + DOUBLECLICK_TICS;
        }
    } else if (doubleclicked[key]) {
        // The release follows the table its press used, so a "+" command from the double binding
        // is the one that gets ended. Clearing the limit makes a third quick press a single click
        // again.
        text = doublebindings[key];
        doubleclicked[key] = false;
        doubleclicklimit[key] = 0;
    } else {
        text = bindings[key];
    }
    // A double click on a key without a double binding acts as a plain press, and its release
    // falls back the same way.
    if (!text) text = bindings[key];
    if (!text) return false;
    // The double-click state is already updated here, so press and release stay paired even when
    // chat mode keeps the binding from running.
    if (key >= KEY_MOUSE1 && ChatMode) return false;

    // The command may rebind this very key, so it runs from a copy.
    char *copy = strdup(text);
    if (down) {
        C_ExecuteText(copy);
    } else {
        // A release matters only to commands with a plus: "+attack" runs again as "-attack". Only
        // the first plus is examined, and without one the event is not taken.
        char *plus = strchr(copy, '+');
        if (!plus) {
            free(copy);
            return false;
        }
        // The plus must begin the text or follow a blank or control character to count as a
        // command's sign. In "say a+b" it does neither, so nothing runs, yet the release is still
        // taken.
        if (plus == copy || (unsigned char)plus[-1] <= ' ') {
            *plus = '-';
            C_ExecuteText(copy);
        }
    }
    free(copy);
    return true;
}

//
// The configuration file and the controls menu.
//

void C_WriteBindings(FILE *file) {
    // Running the file then empties both tables first, so a key that was unbound when it was
    // written does not keep a binding set earlier.
    fprintf(file, "unbindall\n");
    for (int key = 1; key < NUMKEYS; key++)
        if (bindings[key])
            fprintf(file, "bind %s %s\n", C_QuoteString(C_KeyName(key)).c_str(), C_QuoteString(bindings[key]).c_str());
    for (int key = 1; key < NUMKEYS; key++)
        if (doublebindings[key])
            fprintf(file, "doublebind %s %s\n", C_QuoteString(C_KeyName(key)).c_str(),
                    C_QuoteString(doublebindings[key]).c_str());
}

// The search stops at the second match. With the default bindings "+attack" is on ctrl, mouse1 and
// joy1, so ctrl and mouse1 are returned and joy1 is not.
void C_FindKeysForCommand(const char *command, int *first, int *second) {
    *first = *second = 0;
    for (int key = 1; key < NUMKEYS; key++) {
        if (!bindings[key] || strcasecmp(bindings[key], command)) continue;
        if (!*first) {
            *first = key;
        } else {
            *second = key;
            return;
        }
    }
}

//
// Commands.
//

const char DefaultBindings[] =
    "bind ` toggleconsole; bind 1 \"impulse 1\"; bind 2 \"impulse 2\"; bind 3 \"impulse 3\"; "
    "bind 4 \"impulse 4\"; bind 5 \"impulse 5\"; bind 6 \"impulse 6\"; bind 7 \"impulse 7\"; "
    "bind - sizedown; bind = sizeup; bind ctrl +attack; bind alt +strafe; bind shift +speed; "
    "bind space +use; bind rightarrow +right; bind leftarrow +left; bind uparrow +forward; "
    "bind downarrow +back; bind , +moveleft; bind . +moveright; bind mouse1 +attack; bind mouse2 +strafe; "
    "bind mouse3 +forward; bind mouse4 +speed; bind joy1 +attack; bind joy2 +strafe; bind joy3 +speed; "
    "bind joy4 +use; bind capslock \"toggle cl_run\"; bind f1 menu_help; bind f2 menu_save; "
    "bind f3 menu_load; bind f4 menu_options; bind f5 menu_display; bind f6 quicksave; "
    "bind f7 menu_endgame; bind f8 togglemessages; bind f9 quickload; bind f10 menu_quit; "
    "bind tab togglemap; bind pause pause; bind sysrq screenshot; bind t messagemode; "
    "bind \"\\\\\" +showscores; bind f12 spynext";

// The bind and doublebind commands differ only in their table and listing title.
static void C_BindCommand(char **table, const char *title, int argc, char **argv) {
    // No argument lists the table, a key alone shows its binding, a key and a command stores it.
    // Only argv[2] is stored, so a command of several words must be quoted, as in bind 1 "impulse
    // 1".
    if (argc < 2) {
        C_Print(PRINT_HIGH, "%s", title);
        for (int key = 1; key < NUMKEYS; key++)
            if (table[key]) C_Print(PRINT_HIGH, "%s \"%s\"\n", C_KeyName(key), table[key]);
        return;
    }
    int key = C_GetKeyFromName(argv[1]);
    if (!key) {
        C_Print(PRINT_HIGH, "Unknown key \"%s\"\n", argv[1]);
        return;
    }
    if (argc == 2) C_Print(PRINT_HIGH, "\"%s\" = \"%s\"\n", argv[1], table[key] ? table[key] : "");
    else C_StoreBinding(table, key, argv[2]);
}

static void C_UnbindCommand(char **table, int argc, char **argv) {
    if (argc < 2) return;
    int key = C_GetKeyFromName(argv[1]);
    if (!key) C_Print(PRINT_HIGH, "Unknown key \"%s\"\n", argv[1]);
    else C_StoreBinding(table, key, nullptr);
}

static void Cmd_Bind(Player *, int argc, char **argv) {
    C_BindCommand(bindings, "Current key bindings:\n", argc, argv);
}
static void Cmd_DoubleBind(Player *, int argc, char **argv) {
    C_BindCommand(doublebindings, "Current key doublebindings:\n", argc, argv);
}
static void Cmd_Unbind(Player *, int argc, char **argv) { C_UnbindCommand(bindings, argc, argv); }
static void Cmd_UndoubleBind(Player *, int argc, char **argv) { C_UnbindCommand(doublebindings, argc, argv); }
static void Cmd_UnbindAll(Player *, int, char **) { C_UnbindAll(); }
// Runs on top of what is bound: keys the default text does not name keep their bindings, and
// double bindings stay, as the text holds only bind commands.
static void Cmd_BindDefaults(Player *, int, char **) { C_ExecuteText(DefaultBindings); }

const CommandDef BindCommands[] = {
    {"bind", Cmd_Bind},
    {"unbind", Cmd_Unbind},
    {"doublebind", Cmd_DoubleBind},
    {"undoublebind", Cmd_UndoubleBind},
    {"unbindall", Cmd_UnbindAll},
    {"binddefaults", Cmd_BindDefaults},
    {nullptr, nullptr},
};
// clang-format on

void C_ResetBindings() {
    // The click state goes too, so that a press from before the reset cannot turn the next one
    // into a double click.
    C_UnbindAll();
    memset(doubleclicked, 0, sizeof(doubleclicked));
    memset(doubleclicklimit, 0, sizeof(doubleclicklimit));
}
