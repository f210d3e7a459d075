// Console: the scroll-back with wrapping, highlights and the msg filter, notify lines, resizing,
// the input line with history and Tab completion, the drop-down animation, and the program's console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c_bind.h"
#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_keys.h"
#include "d_main.h"
#include "i_input.h"
#include "i_system.h"
#include "test_support.h"
#include "v_text.h"
#include "v_video.h"

// Runs the console on a clock that moves only when a test raises faketic, and reads the results
// through its query functions: scroll-back rows, notify lines, the input line and the state of the
// drop-down. Start brings up a closed console of a given width, and StartDown also sends it down,
// since keys are refused while it is up or rising. Held keys and the sliding need C_Tick after the
// clock has moved, whereas notify lines expire by the clock alone. Two tests go further: one looks
// at drawn pixels, the other runs the whole program.
static int faketic;
static int FakeTicCount() { return faketic; }

// A console of the given columns in text mode, with the static commands and cvars, started in
// that run state.
static void Start(int columns, int height = 200, bool ingame = false, int runstate = RS_STARTUP) {
    StartEngine({.commands = true, .cvars = true});
    I_TicCount = FakeTicCount;
    C_RegisterCommandTable(ConsoleCommands);
    RunState = runstate;
    // Two columns of 8 pixels are margins, so 38 columns need (38 + 2) * 8 = 320 pixels. The run
    // state is set just before, so that the console already starts in it.
    C_StartConsole((columns + 2) * 8, height, ingame);
}

// Row back from the newest, as stored (highlighted characters keep their high bit).
static std::string Row(int back, bool *continued = nullptr) {
    // Row 0 is the line still being written. After a newline it is empty, which is why the tests
    // look for finished text in row 1. The flag is true when the text runs on into the next newer
    // row.
    int length;
    bool cont;
    const byte *row = C_ScrollbackRow(back, &length, &cont);
    if (!row) return "<none>";
    if (continued) *continued = cont;
    return std::string((const char *)row, length);
}

// Flips the high bit that marks a highlighted character: 'b', 0x62, becomes 0xe2.
static std::string Hi(const std::string &s) {
    std::string out;
    for (char c : s) out += (char)(c ^ 0x80);
    return out;
}

TEST(Console, PrintWrapsHighlightsAndFilters) {
    Start(10);
    EXPECT_EQ(C_ScrollbackColumns(), 10);
    EXPECT_EQ(C_ScrollbackRowCount(), 250);
    CaptureOutput();
    // The result counts characters printed, 25 letters and the newline. At 10 columns they fill
    // rows of 10, 10 and 5, and the first two are flagged as continued.
    EXPECT_EQ(C_Print(PRINT_HIGH, "%s\n", "abcdefghijklmnopqrstuvwxy"), 26);
    bool cont = false;
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1, &cont), "uvwxy");
    EXPECT_FALSE(cont);
    EXPECT_EQ(Row(2, &cont), "klmnopqrst");
    EXPECT_TRUE(cont);
    EXPECT_EQ(Row(3, &cont), "abcdefghij");
    EXPECT_TRUE(cont);

    // Exactly a row's width and a newline: no empty row between.
    C_Print(PRINT_HIGH, "0123456789\nnext\n");
    // A full row must wait for an eleventh character before it wraps. Wrapping at the tenth would
    // let the newline that follows add an empty row.
    EXPECT_EQ(Row(2), "0123456789");
    EXPECT_EQ(Row(1), "next");

    // The byte 0x8a starts an escape: '+' turns the highlight on and '-' turns it off. Chat text
    // starts highlighted, so the '-' makes its z plain. Bold text starts highlighted too but swaps
    // the signs, so in "b+c-d" the c is plain and the d is highlighted.
    const struct {
        int level;
        bool bold;
        const char *text;
        std::string stored;
    } cases[] = {
        {PRINT_HIGH, false, "a\x8a+b\x8a-c\tz", "a" + Hi("b") + "c\tz"},
        {PRINT_CHAT, false, "x\x8a+y\x8a-z", Hi("xy") + "z"},  // 3..63 are highlighted
        {63, false, "q", Hi("q")},
        {64, false, "q", "q"},
        {PRINT_ECHO, false, "]e", "]e"},
        {PRINT_HIGH, true, "b\x8a+c\x8a-d", Hi("b") + "c" + Hi("d")},
        {PRINT_HIGH, false, "after bold", "after bold"},  // the highlight is reset
        {PRINT_HIGH, false, "end\x8a", "end"},            // an escape before the newline keeps the newline
    };
    for (const auto &c : cases) {
        if (c.bold) C_PrintBold("%s\n", c.text);
        else C_Print(c.level, "%s\n", c.text);
        // The newline has already opened an empty row 0, so the printed text is in row 1.
        EXPECT_EQ(Row(1), c.stored) << c.text;
    }

    C_ExecuteText("msg 2");
    C_Print(PRINT_MEDIUM, "hidden\n");
    // With msg at 2, a lower level such as PRINT_MEDIUM is dropped from the scroll-back as well as
    // from the program's output, so the row before it is still the newest.
    EXPECT_EQ(Row(1), "end");
    C_Print(PRINT_HIGH, "shown\n");
    EXPECT_EQ(Row(1), "shown");
    std::string out = CapturedOutput();
    EXPECT_EQ(out.find("hidden"), std::string::npos);
    EXPECT_NE(out.find("xyz\n"), std::string::npos);  // no escapes or highlight bits
    EXPECT_NE(out.find("bcd\n"), std::string::npos);
    EXPECT_NE(out.find("end\nshown\n"), std::string::npos);
}

TEST(Console, LongTextIsBoundedAndNeverAFormat) {
    Start(40);
    std::string big(20000, 'x');
    CaptureOutput();
    // The formatted text is cut at 8191 characters, and the result reports the cut length, not the
    // 20000 asked for.
    EXPECT_EQ(C_Print(PRINT_HIGH, "%s", big.c_str()), 8191);
    C_Print(PRINT_HIGH, "\n");
    // Percent signs that arrive as an argument, or typed after echo, must come out as they are.
    // Formatting such text a second time would read arguments that do not exist.
    C_Print(PRINT_HIGH, "%s\n", "%s%n%d");
    C_ExecuteText("echo %s%n \"two words\"");
    CapturedOutput();
    EXPECT_EQ(Row(2), "%s%n%d");
    EXPECT_EQ(Row(1), "%s%n two words");
}

// Rewrapping needs the continued flags: they tell which rows belong to one line, so the 25 letters
// can be joined again and split as 20 and 5. Without them the old breaks at 10 would stay.
TEST(Console, ResizingKeepsTheTextRewrapped) {
    Start(10);
    C_Print(PRINT_HIGH, "abcdefghijklmnopqrstuvwxy\nshort\npartial");
    C_StartConsole((20 + 2) * 8, 200, false);
    bool cont;
    EXPECT_EQ(Row(0), "partial");
    EXPECT_EQ(Row(1, &cont), "short");
    EXPECT_FALSE(cont);
    EXPECT_EQ(Row(2, &cont), "uvwxy");
    EXPECT_FALSE(cont);
    EXPECT_EQ(Row(3, &cont), "abcdefghijklmnopqrst");
    EXPECT_TRUE(cont);
    C_Print(PRINT_HIGH, " line\n");  // the unfinished line goes on
    EXPECT_EQ(Row(1), "partial line");
    C_StartConsole((4 + 2) * 8, 16, false);  // smaller than the text: the newest rows stay
    // The row count follows the height: 250 rows at 200 pixels and 20 at 16, both ten times the
    // number of 8-pixel rows that fit.
    EXPECT_EQ(C_ScrollbackRowCount(), 20);
    // At 4 columns "partial line" becomes "part", "ial " and "line". The lines above it are split
    // the same way, which leaves "t" and "y" as short last rows.
    EXPECT_EQ(Row(1), "line");
    EXPECT_EQ(Row(2), "ial ");
    EXPECT_EQ(Row(3), "part");
    EXPECT_EQ(Row(4), "t");
    EXPECT_EQ(Row(5), "shor");
    EXPECT_EQ(Row(6), "y");
    EXPECT_EQ(Row(7), "uvwx");
}

TEST(Console, ClearEmptiesTheScrollback) {
    Start(10);
    // The last piece has no newline, so clear must drop the unfinished line too. Otherwise the
    // next print would give "thrx".
    C_Print(PRINT_HIGH, "one\ntwo\nthr");
    C_ExecuteText("clear");
    for (int i = 0; i < C_ScrollbackRowCount(); i++) EXPECT_EQ(Row(i), "") << i;
    C_Print(PRINT_HIGH, "x\n");
    EXPECT_EQ(Row(1), "x");
}

// The notify lines, oldest first.
static std::vector<std::string> Notify() {
    // Unused and expired slots return null and are skipped, so the result is as long as the number
    // of lines showing. The level is put in front, as in "2:Loaded".
    std::vector<std::string> lines;
    for (int i = 0; i < CONSOLE_NUMNOTIFY; i++) {
        int level;
        if (const char *t = C_NotifyLine(i, &level)) lines.push_back(std::to_string(level) + ":" + t);
    }
    return lines;
}

typedef std::vector<std::string> Lines;

TEST(Console, NotifyLinesAppendReplaceAndStartNewLines) {
    Start(38, 200, true);
    // Notify lines are added only in a level; the last step of this test switches the state to
    // show it.
    RunState = RS_LEVEL;
    faketic = 1000;
    C_Print(PRINT_LOW, "Picked up ");
    C_Print(PRINT_LOW, "a");
    // Pieces of the same level join up until a newline ends the line. A change of level also ends
    // it, and the blank after "first" is dropped.
    C_Print(PRINT_LOW, " clip.\n");
    EXPECT_EQ(Notify(), (Lines{"0:Picked up a clip."}));
    C_Print(PRINT_MEDIUM, "first ");
    C_Print(PRINT_HIGH, "second\n");  // another level: a line of its own
    EXPECT_EQ(Notify(), (Lines{"0:Picked up a clip.", "1:first", "2:second"}));
    // A carriage return leaves the line open to be overwritten, so the two progress texts and
    // "Loaded" take up one line between them. The doubled percent sign is there because this
    // argument is a format.
    C_Print(PRINT_HIGH, "Loading 10%%\r");
    C_Print(PRINT_HIGH, "Loading 60%%\r");
    C_Print(PRINT_HIGH, "Loaded\n");
    EXPECT_EQ(Notify(), (Lines{"0:Picked up a clip.", "1:first", "2:second", "2:Loaded"}));
    C_Print(PRINT_HIGH, "pushes the oldest\n");
    // Four lines fit, so a fifth pushes out the oldest.
    EXPECT_EQ(Notify(), (Lines{"1:first", "2:second", "2:Loaded", "2:pushes the oldest"}));

    // Lines wider than the screen (4 pixels a character without a HUD font) break.
    C_Print(PRINT_CHAT, "%s\n", std::string(100, 'w').c_str());
    Lines now = Notify();
    ASSERT_EQ(now.size(), 4u);
    // The screen is 320 pixels wide, so 320 / 4 = 80 characters fit and the other 20 go to a
    // second line. Both parts keep the level of the message.
    EXPECT_EQ(now[2], "3:" + std::string(80, 'w'));
    EXPECT_EQ(now[3], "3:" + std::string(20, 'w'));

    // 35 tics make a second, so this is 3 seconds. No C_Tick is needed, because the age is judged
    // when a line is asked for.
    faketic += 3 * 35;  // con_notifytime seconds later they are gone
    EXPECT_EQ(Notify(), Lines{});

    C_ExecuteText("msg 2");
    C_Print(PRINT_MEDIUM, "filtered\n");
    EXPECT_EQ(Notify(), Lines{});
    C_ExecuteText("msg 0; show_messages 0");
    C_Print(PRINT_HIGH, "off\n");
    // With show_messages off, PRINT_HIGH is dropped although msg would let it pass. PRINT_ALWAYS,
    // level 128, still gets through.
    C_Print(PRINT_ALWAYS, "always\n");
    EXPECT_EQ(Notify(), (Lines{"128:always"}));

    RunState = RS_FULLCONSOLE;  // outside a level nothing is added
    C_Print(PRINT_ALWAYS, "not in a level\n");
    EXPECT_EQ(Notify(), (Lines{"128:always"}));
}

TEST(Console, CentreMessageBreaksAndExpires) {
    Start(38, 200, true);
    faketic = 50;
    C_CentrePrint("one\ntwo");
    EXPECT_STREQ(C_CentreLine(0), "one");
    EXPECT_STREQ(C_CentreLine(1), "two");
    EXPECT_EQ(C_CentreLine(2), nullptr);
    // One tic short of 3 seconds, 104 of 105, so the message must still be there. Expiry is
    // noticed while drawing, hence the draw call before each look.
    faketic += 3 * 35 - 1;
    C_DrawCentreMessage(200);
    EXPECT_STREQ(C_CentreLine(0), "one");
    faketic++;  // con_midtime seconds later it is gone
    C_DrawCentreMessage(200);
    EXPECT_EQ(C_CentreLine(0), nullptr);
    C_CentrePrint("again");
    // Null removes the message at once, without waiting for its time.
    C_CentrePrint(nullptr);
    EXPECT_EQ(C_CentreLine(0), nullptr);
}

TEST(Console, ReportsWhatItStopsCoveringOfALevel) {
    static int uncovered;
    // Static so that the lambda can use it without a capture. It is zeroed here because it would
    // keep its value if the test ran again in the same process.
    uncovered = 0;
    Start(38);
    C_SetUncoverSink([] { uncovered++; });
    RunState = RS_LEVEL;
    C_FlipConsole();
    // Ten tics are more than the seven the console needs to come down at this height.
    for (int i = 0; i < 10; i++, faketic++) C_Tick(), C_Draw();
    EXPECT_EQ(C_ConsoleState(), CONSOLE_DOWN);
    EXPECT_EQ(uncovered, 0);  // coming down it covers more
    C_FlipConsole();
    faketic++;
    C_Tick();
    C_Draw();
    EXPECT_EQ(uncovered, 1);  // every frame it rises
    // Drawn again with no tic in between, the console has not moved, so nothing new is reported.
    C_Draw();
    EXPECT_EQ(uncovered, 1);
    RunState = RS_INTERMISSION;  // outside a level nothing is told
    faketic++;
    C_Tick();
    C_Draw();
    EXPECT_EQ(uncovered, 1);

    RunState = RS_LEVEL;
    C_CentrePrint("gone");
    C_DrawCentreMessage(200);
    EXPECT_EQ(uncovered, 1);
    faketic += 3 * 35;
    C_DrawCentreMessage(200);  // the message went
    EXPECT_EQ(uncovered, 2);
}

static bool Key(int key, int ch = 0, int type = EV_KEYDOWN) {
    // The character goes into both data fields, apart from the key code. That is what lets Type
    // send a whole text with a single key code.
    Event ev = {type, key, ch, ch};
    return C_ConsoleInput(&ev);
}

static void Type(const char *text) {
    for (const char *p = text; *p; p++) Key(KEY_A, *p);
}

// A console that is coming down, ready for input.
static void StartDown(int columns = 38) {
    Start(columns);
    RunState = RS_LEVEL;
    // The flip starts the drop, and input is taken from this moment, before the console has
    // reached the bottom.
    C_FlipConsole();
    ASSERT_EQ(C_ConsoleState(), CONSOLE_FALLING);
}

TEST(Console, InputLineEditing) {
    StartDown();
    Type("helo");
    // Moves the cursor in front of the "o", so the next "l" is inserted there and turns "helo"
    // into "hello".
    Key(KEY_LEFTARROW);
    Type("l");
    EXPECT_STREQ(C_InputLine(), "hello");
    Key(KEY_HOME);
    // Delete takes the "h" at the start and the later backspace the "o" at the end, leaving "ell".
    Key(KEY_DELETE);
    Key(KEY_END);
    Key(KEY_BACKSPACE);
    Type(" \x7f\x01~");  // 127 and control characters are not text
    EXPECT_STREQ(C_InputLine(), "ell ~");
    // Taken although it changes no text, so that it does not go on to run a key binding while the
    // user types.
    EXPECT_TRUE(Key(KEY_CTRL));
    EXPECT_FALSE(Key(KEY_A, 'x', EV_KEYUP));  // releases pass on
    EXPECT_STREQ(C_InputLine(), "ell ~");
    // More keys than the line can hold. Those beyond CONSOLE_MAXINPUT are dropped and the text
    // before them stays.
    for (int i = 0; i < 300; i++) Type("z");
    EXPECT_EQ(strlen(C_InputLine()), (size_t)CONSOLE_MAXINPUT);
    Event mouse = {EV_MOUSE, 0, 5, 5};
    EXPECT_FALSE(C_ConsoleInput(&mouse));
}

TEST(Console, EnterRunsTheLineAndKeepsOneHistoryEntryForRepeats) {
    StartDown();
    CaptureOutput();
    Type("echo hi");
    Key(KEY_ENTER);
    // Runs like the first line but counts as a repeat, because history compares without regard to
    // case. The older spelling is the one kept, as the second press of the up arrow shows.
    Type("ECHO HI");
    Key(KEY_ENTER);
    Type("echo two");
    Key(KEY_ENTER);
    Key(KEY_ENTER);  // an empty line is not remembered
    std::string out = CapturedOutput();
    EXPECT_EQ(out, "]echo hi\nhi\n]ECHO HI\nHI\n]echo two\ntwo\n]\n");
    EXPECT_EQ(C_HistoryCount(), 2);
    EXPECT_STREQ(C_InputLine(), "");
    Key(KEY_UPARROW);
    EXPECT_STREQ(C_InputLine(), "echo two");
    Key(KEY_UPARROW);
    EXPECT_STREQ(C_InputLine(), "echo hi");
    Key(KEY_UPARROW);  // the oldest stays
    EXPECT_STREQ(C_InputLine(), "echo hi");
    Key(KEY_DOWNARROW);
    EXPECT_STREQ(C_InputLine(), "echo two");
    // Going down past the newest entry leads to an empty line.
    Key(KEY_DOWNARROW);
    EXPECT_STREQ(C_InputLine(), "");

    // With the two entries already there this makes 62. History keeps the newest 50, so the two
    // echo lines and rec0 to rec9 fall out and the listing begins at rec10.
    for (int i = 0; i < 60; i++) {
        Type(("rec" + std::to_string(i)).c_str());
        Key(KEY_ENTER);
    }
    EXPECT_EQ(C_HistoryCount(), CONSOLE_MAXHISTORY);
    CaptureOutput();
    C_ExecuteText("history");
    out = CapturedOutput();
    EXPECT_EQ(out.rfind("   rec10\n   rec11\n", 0), 0u) << out;
    EXPECT_NE(out.find("   rec59\n"), std::string::npos);
}

TEST(Console, TabCyclesThroughMatchingNamesAndBack) {
    StartDown();
    // Added out of order on purpose: Tab has to offer them alphabetically. Two of them, am_rotate
    // and amx, do not start with "am_s" and must not turn up.
    for (const char *name : {"am_showtime", "am_showmonsters", "am_rotate", "amx", "am_showsecrets"})
        C_AddName(name);
    Type("  am_s");
    // Blanks typed in front are kept, and a completed name gets one after it. Past the last match
    // the typed text comes back, and the next Tab starts the round again.
    const char *cycle[] = {"  am_showmonsters ", "  am_showsecrets ", "  am_showtime ", "  am_s",
                           "  am_showmonsters "};
    for (const char *expected : cycle) {
        Key(KEY_TAB);
        EXPECT_STREQ(C_InputLine(), expected);
    }
    Type("x");  // an edit ends completion; the next Tab starts over from the new line
    Key(KEY_TAB);
    // The text to complete is now "am_showmonsters x", which begins no name, so Tab leaves the
    // line alone.
    EXPECT_STREQ(C_InputLine(), "  am_showmonsters x");

    Key(KEY_HOME);
    // More deletes than there are characters; the extra ones at the end of the line do nothing.
    for (int i = 0; i < 40; i++) Key(KEY_DELETE);
    Type("zz");
    Key(KEY_TAB);
    EXPECT_STREQ(C_InputLine(), "zz");
    for (int i = 0; i < 2; i++) Key(KEY_BACKSPACE);
    // Blanks alone give nothing to complete, so Tab must not offer the whole list of names.
    Type("   ");
    Key(KEY_TAB);
    EXPECT_STREQ(C_InputLine(), "   ");
}

TEST(Console, DropsToHalfTheScreenInSevenTics) {
    for (int height : {200, 480, 1024, 8}) {
        Start(38, height, false, RS_LEVEL);
        C_FlipConsole();
        int tics = 0;
        // The limit on tics keeps a console that never arrives from hanging the test; the checks
        // after the loop then fail instead.
        while (C_ConsoleState() == CONSOLE_FALLING && tics < 100) {
            faketic++;
            C_Tick();
            tics++;
        }
        EXPECT_EQ(C_ConsoleBottom(), height / 2) << height;
        // At a height of 8 the drop is 4 pixels, too few to spread over seven tics, so only the
        // end position is checked there.
        if (height >= 200) {
            EXPECT_EQ(tics, 7) << height;
        }
        C_FlipConsole();
        EXPECT_EQ(C_ConsoleState(), CONSOLE_RISING);
        while (C_ConsoleState() == CONSOLE_RISING && tics < 200) {
            faketic++;
            C_Tick();
            // Goes on counting from the drop, which is why the limit of this loop is 200.
            tics++;
        }
        EXPECT_EQ(C_ConsoleState(), CONSOLE_UP);
        EXPECT_EQ(C_ConsoleBottom(), 0);
    }
}

TEST(Console, EscapeAndTheConsoleKeyCloseItExceptAtTheFullConsole) {
    StartDown();
    Type("typed");
    EXPECT_TRUE(Key(KEY_ESCAPE));
    EXPECT_EQ(C_ConsoleState(), CONSOLE_RISING);
    // Closing with escape also throws away the unfinished line.
    EXPECT_STREQ(C_InputLine(), "");
    EXPECT_FALSE(Key(KEY_A, 'a'));  // not down any more

    RunState = RS_LEVEL;
    // A flip while the console is rising sends it down again, so the console key has something to
    // close.
    C_FlipConsole();
    EXPECT_TRUE(Key(KEY_GRAVE, '`'));
    EXPECT_EQ(C_ConsoleState(), CONSOLE_RISING);

    C_OpenFullConsole();
    EXPECT_EQ(RunState, RS_FULLCONSOLE);
    EXPECT_EQ(C_ConsoleState(), CONSOLE_DOWN);
    EXPECT_EQ(C_ConsoleBottom(), 200);
    // The full console leaves escape to others, and neither a flip nor a close moves it.
    EXPECT_FALSE(Key(KEY_ESCAPE));
    C_FlipConsole();
    C_CloseConsole();
    EXPECT_EQ(C_ConsoleState(), CONSOLE_DOWN);

    RunState = RS_DEMOSCREEN;  // on the title pages the console asks for the full console
    // Cleared first, so the value checked below must come from this flip.
    PendingAction = 0;
    C_FlipConsole();
    EXPECT_EQ(PendingAction, 10);
}

TEST(Console, KeyRepeatRunsHeldEditingKeys) {
    StartDown();
    Type("abcdef");
    Key(KEY_BACKSPACE);
    EXPECT_STREQ(C_InputLine(), "abcde");
    // The press itself deleted one character. While the key is held, the first repeat comes after
    // KeyRepeatDelay tics and another KeyRepeatRate later, so two more go and "abcde" becomes
    // "abc".
    for (unsigned i = 0; i < KeyRepeatDelay + KeyRepeatRate; i++) {
        faketic++;
        C_Tick();
    }
    EXPECT_STREQ(C_InputLine(), "abc");
    Key(KEY_BACKSPACE, 0, EV_KEYUP);
    // Time goes on after the release, and the text must stay as it is.
    for (int i = 0; i < 20; i++) {
        faketic++;
        C_Tick();
    }
    EXPECT_STREQ(C_InputLine(), "abc");
}

TEST(Console, ProgramShowsTheConsoleHeadless) {
    // The wait of 10 tics gives the console time to drop before the program quits. The highlight
    // escape in the echoed text must not reach the plain output.
    RunResult r = RunVelka({"-iwad", "sample.wad", "+echo", "Hello\x8a+ there", "+bind", "f11",
                            "+toggleconsole", "+wait", "10", "+quit"},
                           20);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Hello there\n"), std::string::npos) << r.output;
    // A query and not a new binding: it shows that f11 has no command by default.
    EXPECT_NE(r.output.find("\"f11\" = \"\"\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
}

// Glyph c becomes a solid block of colour c, so drawn text can be found on the screen.
static void SolidGlyph(int c) {
    // A glyph row is 16 bytes wide: the first eight take the colour and the other eight are set to
    // 0.
    for (int r = 0; r < 8; r++)
        for (int i = 0; i < 8; i++) ConsoleFont[c][r][i] = (byte)c, ConsoleFont[c][r][8 + i] = 0;
}

// Rows lie pitch bytes apart, which may be more than the visible width.
static int Pixel(int x, int y) { return Screen.buffer[(size_t)y * Screen.pitch + x]; }

TEST(Console, DrawPutsRowsAbovePromptAndScrollsBack) {
    Start(38, 200, true, RS_FULLCONSOLE);
    ASSERT_TRUE(V_AllocCanvas(&Screen, 320, 200, 8));
    // Besides the letters, glyphs 10, 11 and 12 are filled in because the console draws such
    // characters in the left margin as scroll markers.
    for (int c : {(int)'A', (int)'B', (int)'Q', 10, 11, 12}) SolidGlyph(c);
    C_OpenFullConsole();
    EXPECT_EQ(C_ConsoleBottom(), 200);
    C_Print(PRINT_HIGH, "A\nB\n");
    Type("Q");
    // The canvas stays locked from the first draw to the last pixel read, since Pixel goes
    // straight to its buffer.
    V_LockCanvas(&Screen);
    C_Draw();
    EXPECT_EQ(Pixel(8, 172), 'B');  // the newest full row, just above the prompt
    EXPECT_EQ(Pixel(8, 164), 'A');
    EXPECT_EQ(Pixel(16, 180), 'Q');  // the input line after "]"
    EXPECT_EQ(Pixel(0, 172), 0);     // not scrolled back: no marker

    Key(KEY_PGUP);
    // Page up acts when a tic passes with the key held. It is released straight after, so the view
    // moves by one row.
    faketic++;
    C_Tick();
    Key(KEY_PGUP, 0, EV_KEYUP);
    C_Draw();
    EXPECT_EQ(Pixel(8, 172), 'A');
    EXPECT_EQ(Pixel(0, 172), 10);  // scrolled back, the oldest row not yet shown

    Key(KEY_SHIFT);
    Key(KEY_PGUP);  // with shift: to the oldest row
    C_Draw();
    // A different marker from the one before: here no older row is left above.
    EXPECT_EQ(Pixel(0, 172), 12);
    // Shift is still held, so this jumps back to the newest row in one press.
    Key(KEY_PGDN);
    C_Draw();
    EXPECT_EQ(Pixel(8, 172), 'B');
    V_UnlockCanvas(&Screen);
}
