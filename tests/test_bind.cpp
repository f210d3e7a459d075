// Key bindings: key names, the binding commands, key events with double clicks, and the configuration round trip.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "c_bind.h"
#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "hu_chat.h"
#include "i_system.h"
#include "test_support.h"

// Drives the key-binding tables through console text and made-up key events, then reads the
// outcome back from C_GetBinding, captured console output or the calls list. Cmd_Rec is the
// handler behind the recording commands: it joins its arguments with blanks, so an entry such as
// "rec b" shows both which command ran and with what. StartTables has to run before bindings are
// touched, because it registers those commands and swaps the tic counter for faketic. Time then
// stands still until a test moves it, which makes the double-click limit exact.
static std::vector<std::string> calls;
static void Cmd_Rec(Player *, int argc, char **argv) {
    std::string s = argv[0];
    for (int i = 1; i < argc; i++) s += " " + std::string(argv[i]);
    calls.push_back(s);
}

// Keeps its value from one test to the next, since StartTables does not reset it. A test that
// depends on timing sets it before sending keys.
static int faketic;
static int FakeTicCount() { return faketic; }

static void StartTables() {
    calls.clear();
    StartEngine({.commands = true, .cvars = true});
    C_RegisterCommandTable(BindCommands);
    // The names come in plus and minus pairs because releasing a key runs the minus form of what
    // its press ran. One handler can serve them all, as argv[0] tells them apart.
    for (const char *name : {"rec", "+note", "-note", "+other", "-other"}) C_RegisterCommand(name, Cmd_Rec);
    I_TicCount = FakeTicCount;
}

// Returns whether the event was taken, which is separate from whether a command ran; the tests
// check the two apart.
static bool Key(int type, int key) {
    Event ev = {type, key, 0, 0};
    return C_HandleKeyEvent(&ev);
}

// Failure is reported as 0, so 0 can't be a usable key code. Names match without regard to case,
// and "#n" reaches a key by its code from 1 to 295. The whole text after '#' must be a number in
// range: "#12a" gives 0 and not 12, and a number too long for an int gives 0 as well.
TEST(Bind, KeyNamesReadBackAsTheirKeys) {
    const struct {
        const char *name;
        int key;
    } cases[] = {
        {"escape", 1},
        {"ESCAPE", 1},
        {"-", 12},
        {"#40", 40},
        {"`", 41},
        {"\\", 43},
        {";", 39},
        {"kp*", 55},
        {"f15", 102},
        {"kp,", 179},
        {"pause", 255},
        {"mouse1", 256},
        {"mwheeldown", 261},
        {"joy1", 264},
        {"JOY32", 295},
        {"#1", 1},
        {"#295", 295},
        {"#296", 0},
        {"#99999999999999", 0},
        {"#12a", 0},
        {"#-1", 0},
        {"#", 0},
        {"", 0},
        {"nosuch", 0},
        {"rshift", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(C_GetKeyFromName(c.name), c.key) << c.name;

    EXPECT_STREQ(C_KeyName(12), "-");
    EXPECT_STREQ(C_KeyName(40), "#40");  // its table name is that of key 12
    EXPECT_STREQ(C_KeyName(54), "#54");  // no name
    EXPECT_STREQ(C_KeyName(43), "\\");
    // The configuration file stores these names, so a key whose name led to another key would move
    // its binding on reload. Key 40 shows the danger: under its table name it would come back as
    // 12.
    for (int key = 1; key < NUMKEYS; key++) EXPECT_EQ(C_GetKeyFromName(C_KeyName(key)), key) << key;
}

// The rows run in order on the same tables, so an expected listing depends on the rows above it.
// Listings follow key codes and not the order of binding: t is bound first, yet "-" (12) is
// printed before it. A successful bind prints nothing, and words after the command text are
// dropped.
TEST(Bind, CommandsBindListAndUnbind) {
    StartTables();
    const struct {
        const char *text;
        const char *output;
    } cases[] = {
        {"bind t \"say hi\"", ""},
        {"bind t", "\"t\" = \"say hi\"\n"},
        {"bind Z", "\"Z\" = \"\"\n"},
        {"bind nosuch rec", "Unknown key \"nosuch\"\n"},
        {"unbind nosuch", "Unknown key \"nosuch\"\n"},
        {"bind #40 \"rec apostrophe\" ignored", ""},
        {"bind - sizedown", ""},
        {"bind", "Current key bindings:\n- \"sizedown\"\nt \"say hi\"\n#40 \"rec apostrophe\"\n"},
        {"doublebind mouse1 \"rec twice\"", ""},
        {"doublebind", "Current key doublebindings:\nmouse1 \"rec twice\"\n"},
        {"undoublebind mouse1", ""},
        {"doublebind", "Current key doublebindings:\n"},
        {"unbind t; unbind", ""},
        {"bind", "Current key bindings:\n- \"sizedown\"\n#40 \"rec apostrophe\"\n"},
        {"unbindall; bind", "Current key bindings:\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(ConsoleOutput(c.text), c.output) << c.text;
}

TEST(Bind, DefaultsAreExactlyTheDefaultText) {
    StartTables();
    // Both tables get an entry for f11 first, so the null checks below prove that unbindall
    // emptied the two of them and that the defaults leave this key free.
    C_ExecuteText("bind f11 rec; doublebind f11 rec; unbindall; binddefaults");
    int bound = 0;
    for (int key = 1; key < NUMKEYS; key++) bound += C_GetBinding(key) != nullptr;
    int binds = 0;
    // Counts the bind commands in the default text; p++ steps past a match so that the search
    // moves on. The count equals the number of bound keys only if the lines name different, known
    // keys: two lines for one key would leave bound one short.
    for (const char *p = DefaultBindings; (p = strstr(p, "bind ")); p++) binds++;
    EXPECT_EQ(bound, binds);
    EXPECT_EQ(C_GetBinding(KEY_F11), nullptr);
    EXPECT_EQ(C_GetDoubleBinding(KEY_F11), nullptr);
    const struct {
        int key;
        const char *command;
    } cases[] = {
        {KEY_GRAVE, "toggleconsole"},    {KEY_1, "impulse 1"},           {KEY_MINUS, "sizedown"},
        {KEY_CAPSLOCK, "toggle cl_run"}, {KEY_BACKSLASH, "+showscores"}, {KEY_COMMA, "+moveleft"},
        {KEY_JOY1 + 3, "+use"},          {KEY_F12, "spynext"},           {KEY_SYSRQ, "screenshot"},
    };
    for (const auto &c : cases) EXPECT_STREQ(C_GetBinding(c.key), c.command) << c.key;
}

// Every binding the tables hold, for comparing.
static std::vector<std::string> Snapshot() {
    // Two entries a key, the plain binding and then the double one. The "+" in front keeps a
    // binding to empty text ("+") distinct from no binding (""), which a bare string could not
    // show.
    std::vector<std::string> all;
    for (int key = 0; key < NUMKEYS; key++) {
        all.push_back(C_GetBinding(key) ? std::string("+") + C_GetBinding(key) : "");
        all.push_back(C_GetDoubleBinding(key) ? std::string("+") + C_GetDoubleBinding(key) : "");
    }
    return all;
}

// The texts are chosen from characters the command parser treats specially: quotes, semicolons,
// backslashes and a dollar sign. Written without escaping, they would be split or changed when the
// file is executed.
TEST(Bind, WrittenBindingsReadBackExactly) {
    StartTables();
    C_ExecuteText("binddefaults");
    C_SetBinding(KEY_APOSTROPHE, "say \"don't\"; rec a\\b");
    C_SetBinding(KEY_SEMICOLON, ";");
    C_SetBinding(KEY_MINUS, "\\\"$skill");
    // This key has no name, so the file must refer to it by number, and its text is empty.
    C_SetBinding(54, "");
    C_SetDoubleBinding(KEY_BACKSLASH, "rec \"x;y\"");
    C_SetDoubleBinding(KEY_JOY32, "+note");
    std::vector<std::string> before = Snapshot();

    std::string path = MakeTempDir() + "/binds.cfg";
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    C_WriteBindings(f);
    // Closing flushes the buffered text to disk; executing the file before that could read it cut
    // short.
    fclose(f);
    C_UnbindAll();
    // Made after the file was written, so it must be gone once the file has run. That is the job
    // of the "unbindall" at its top.
    C_SetBinding(KEY_Q, "rec stale");
    ASSERT_TRUE(C_ExecFile(path.c_str()));
    EXPECT_EQ(Snapshot(), before);
    std::string text = ReadFile(path);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("unbindall\n", 0), 0u);
    EXPECT_NE(text.find("bind \"#40\" "), std::string::npos);
}

TEST(Bind, KeyEventsRunBindingsAndReleasePlusCommands) {
    StartTables();
    // The four bindings cover the release cases: one plus command, two in one text, none, and a
    // '+' inside a word.
    C_ExecuteText("bind ctrl +attack; bind a \"+forward; +speed\"; bind b \"rec b\"; bind c \"rec x+y\"");
    EXPECT_TRUE(Key(EV_KEYDOWN, KEY_CTRL));
    EXPECT_EQ(ButtonBits, (uint32_t)BUTTON_ATTACK);
    EXPECT_TRUE(Key(EV_KEYUP, KEY_CTRL));
    EXPECT_EQ(ButtonBits, 0u);

    faketic = 100;
    EXPECT_TRUE(Key(EV_KEYDOWN, KEY_A));
    EXPECT_EQ(ButtonBits, (uint32_t)(BUTTON_FORWARD | BUTTON_SPEED));
    EXPECT_TRUE(Key(EV_KEYUP, KEY_A));  // only the first plus-command is released
    // A release runs the text with its first '+' turned into '-', here "-forward; +speed", so the
    // speed bit stays set.
    EXPECT_EQ(ButtonBits, (uint32_t)BUTTON_SPEED);

    EXPECT_TRUE(Key(EV_KEYDOWN, KEY_B));
    EXPECT_FALSE(Key(EV_KEYUP, KEY_B));  // no '+': nothing on release
    EXPECT_TRUE(Key(EV_KEYDOWN, KEY_C));
    EXPECT_TRUE(Key(EV_KEYUP, KEY_C));  // a '+' inside a word is not released
    EXPECT_EQ(calls, (std::vector<std::string>{"rec b", "rec x+y"}));

    EXPECT_FALSE(Key(EV_KEYDOWN, KEY_D));  // unbound
    // ctrl is bound, so this is refused for its event type alone. The codes after it lie outside 1
    // to NUMKEYS - 1 and must be turned away before they index a table.
    EXPECT_FALSE(Key(EV_MOUSE, KEY_CTRL));
    EXPECT_FALSE(Key(EV_KEYDOWN, 0));
    EXPECT_FALSE(Key(EV_KEYDOWN, NUMKEYS));
    EXPECT_FALSE(Key(EV_KEYDOWN, -5));
}

// While ChatMode is set, mouse and joystick buttons are passed over but a keyboard key still runs
// its binding. The same mouse button works again once the mode is cleared, so "rec k" is recorded
// before "rec m".
TEST(Bind, ChatPromptKeepsButtonsFromBindings) {
    StartTables();
    ChatMode = 1;
    C_ExecuteText("bind mouse1 \"rec m\"; bind joy2 \"rec j\"; bind enter \"rec k\"");
    EXPECT_FALSE(Key(EV_KEYDOWN, KEY_MOUSE1));
    EXPECT_FALSE(Key(EV_KEYDOWN, KEY_JOY1 + 1));
    EXPECT_TRUE(Key(EV_KEYDOWN, KEY_ENTER));
    ChatMode = 0;
    EXPECT_TRUE(Key(EV_KEYDOWN, KEY_MOUSE1));
    EXPECT_EQ(calls, (std::vector<std::string>{"rec k", "rec m"}));
}

TEST(Bind, DoubleClicksWithinTwentyTicsRunTheDoubleBinding) {
    StartTables();
    C_ExecuteText("bind x +note; doublebind x +other; doublebind y \"rec double\"");
    // One timeline, run from top to bottom. The press at 1019 comes 19 tics after the one at 1000
    // and counts as double; the one at 1051 comes exactly 20 after 1031 and does not. A release
    // runs the minus form of whichever binding its press ran.
    const struct {
        int tic, type, key;
        bool taken;
        const char *call;  // null: none
    } steps[] = {
        {1000, EV_KEYDOWN, KEY_X, true, "+note"},
        {1005, EV_KEYUP, KEY_X, true, "-note"},
        {1019, EV_KEYDOWN, KEY_X, true, "+other"},  // second press inside the limit
        {1030, EV_KEYUP, KEY_X, true, "-other"},    // and its release
        {1031, EV_KEYDOWN, KEY_X, true, "+note"},   // third quick press: the limit was reset
        {1032, EV_KEYUP, KEY_X, true, "-note"},
        {1051, EV_KEYDOWN, KEY_X, true, "+note"},  // 20 tics later is no double click
        {1052, EV_KEYUP, KEY_X, true, "-note"},
        {2000, EV_KEYDOWN, KEY_Y, false, nullptr},  // only a double binding: the first press does nothing
        {2001, EV_KEYUP, KEY_Y, false, nullptr},
        {2010, EV_KEYDOWN, KEY_Y, true, "rec double"},
        {2011, EV_KEYUP, KEY_Y, false, nullptr},
    };
    for (const auto &s : steps) {
        faketic = s.tic;
        // Emptied at each step, so a command that ran a step early or late shows up as a mismatch.
        calls.clear();
        EXPECT_EQ(Key(s.type, s.key), s.taken) << s.tic;
        EXPECT_EQ(calls, s.call ? std::vector<std::string>{s.call} : std::vector<std::string>{}) << s.tic;
    }
}

TEST(Bind, BindingThatRebindsItsOwnKeyIsSafe) {
    StartTables();
    // After unquoting, k holds: +note; bind k "+other; bind k rec". The press therefore replaces
    // the very entry whose text is being run, and what is left of that text must not depend on the
    // entry.
    C_ExecuteText("bind k \"+note; bind k \\\"+other; bind k rec\\\"\"");
    EXPECT_TRUE(Key(EV_KEYDOWN, KEY_K));  // rebinds the key while its text runs
    EXPECT_STREQ(C_GetBinding(KEY_K), "+other; bind k rec");
    EXPECT_TRUE(Key(EV_KEYUP, KEY_K));  // "-other; bind k rec", rebinding it again
    EXPECT_STREQ(C_GetBinding(KEY_K), "rec");
    // "-note" is missing because the release looks up the binding as it stands then, which already
    // begins with "+other".
    EXPECT_EQ(calls, (std::vector<std::string>{"+note", "-other"}));
}

// The keys are bound as space, e, joy4 but found by code, so e comes first and joy4, the third
// match, is dropped. The command is compared without regard to case, and a place with no key is
// set to 0.
TEST(Bind, FindKeysForCommandGivesTheFirstTwoInCodeOrder) {
    StartTables();
    C_ExecuteText("bind space +use; bind e +USE; bind joy4 +use; bind f rec");
    int first, second;
    C_FindKeysForCommand("+use", &first, &second);
    EXPECT_EQ(first, KEY_E);
    EXPECT_EQ(second, KEY_SPACE);
    C_FindKeysForCommand("rec", &first, &second);
    EXPECT_EQ(first, KEY_F);
    EXPECT_EQ(second, 0);
    C_FindKeysForCommand("nothing", &first, &second);
    EXPECT_EQ(first + second, 0);
}
