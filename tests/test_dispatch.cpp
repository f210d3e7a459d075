// Command dispatch: tokens and pieces, buttons, commands, aliases, exec, the name list and the command buffer.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "i_system.h"
#include "m_argv.h"
#include "test_support.h"
#include "wad_writer.h"

// "rec" notes every call as its arguments joined with '|'.
static std::vector<std::string> calls;
// argv[0] is the command's own name, so the joining starts at 1. A call without arguments and a
// call with one empty argument both note an empty string.
static void Cmd_Rec(Player *, int argc, char **argv) {
    std::string s;
    for (int i = 1; i < argc; i++) s += (i > 1 ? "|" : "") + std::string(argv[i]);
    calls.push_back(s);
}

// StartTables does not reset this count. The mlook test reads it as a running total over its two
// command lines.
static int centred;
static void CentreView(Player *, int, char **) { centred++; }

// The commands of both modules, "rec" and the game's "centerview", which "-mlook" may run.
static void StartTables() {
    // The list is static and outlives a test, so each start of the tables empties it before
    // anything is noted.
    calls.clear();
    StartEngine({.commands = true, .cvars = true});
    C_RegisterCommand("rec", Cmd_Rec);
    C_RegisterCommand("centerview", CentreView);
}

// Gives the expected lists a short name. A list of several entries needs parentheses inside an
// EXPECT macro, as in (Calls{"1", "2"}), because the preprocessor would split the braces at the
// comma.
typedef std::vector<std::string> Calls;

// Each row is one command line, checked for the text it prints, the "rec" calls it makes and the
// button bits it leaves. In "rec $nosuch $skill $" only $skill names a variable, so it becomes 2
// and the other two words stay as typed. An unclosed quote runs to the end of the line and takes
// the semicolon with it. Control bytes and bytes above 127 part words as blanks do.
TEST(Dispatch, CommandLinesRunTheirCommandsAndButtons) {
    const struct {
        const char *text;
        // One entry for each run of "rec". An empty list means it did not run, while a list
        // holding "" means it ran with an empty argument.
        Calls calls;
        // The bits left once the whole line has run: "+forward; -forward ; +JUMP" sets and clears
        // forward, so only jump remains.
        uint32_t buttons;
        const char *output;
    } cases[] = {
        {"+forward;+attack", {}, BUTTON_FORWARD | BUTTON_ATTACK, ""},
        {"+forward; -forward ; +JUMP", {}, BUTTON_JUMP, ""},
        {"+urg", {}, 0, "Unknown command \"+urg\"\n"},  // same hash as "use"
        {"-urg", {}, 0, "Unknown command \"-urg\"\n"},
        {"rec a \"b;c\" d", {"a|b;c|d"}, 0, ""},
        {"rec \"unclosed; rec x", {"unclosed; rec x"}, 0, ""},
        {"rec a;;rec b;", {"a", "b"}, 0, ""},
        {"rec $nosuch $skill $", {"$nosuch|2|$"}, 0, ""},
        {"rec \"say \\\"hi\\\"\" c:\\dir\\", {"say \"hi\"|c:\\dir\\"}, 0, ""},
        {"rec \"a\\\";b\" ; rec c", {"a\";b", "c"}, 0, ""},
        {"  rec\t\x01tab\x90x  ", {"tab|x"}, 0, ""},
        {"rec \"\"", {""}, 0, ""},
        {"nothing here", {}, 0, "Unknown command \"nothing\"\n"},
        {"", {}, 0, ""},
        {";;", {}, 0, ""},
    };
    StartTables();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        calls.clear();
        // Buttons stay down until something releases them. Without this the first row's forward
        // and attack would show up in the rows after it.
        ButtonBits = 0;
        // This call runs the line, so it must come before the checks of calls and ButtonBits.
        EXPECT_EQ(ConsoleOutput(c.text), c.output);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(ButtonBits, c.buttons);
    }
}

TEST(Dispatch, MlookReleasedWithLookspringCentresTheView) {
    StartTables();
    C_ExecuteText("+mlook; -mlook");
    EXPECT_EQ(centred, 1);
    // With lookspring off the release no longer centres the view, so the count stays at 1.
    // "-klook" releases a button that was not pressed, which must leave the bits at 0.
    C_ExecuteText("lookspring 0; +mlook; -mlook; -klook");
    EXPECT_EQ(centred, 1);
    EXPECT_EQ(ButtonBits, 0u);
}

TEST(Dispatch, RegisteringTwiceKeepsTheFirstHandler) {
    StartTables();
    EXPECT_EQ(ConsoleOutput("rec 1"), "");
    CaptureOutput();
    // Names are compared ignoring case, so "REC" clashes with "rec". Had this handler won, the
    // "Rec 2" below would note "second" instead of "2".
    C_RegisterCommand("REC", [](Player *, int, char **) { calls.push_back("second"); });
    EXPECT_EQ(CapturedOutput(), "C_RegisterCommand: REC exists\n");
    C_ExecuteText("Rec 2");
    EXPECT_EQ(calls, (Calls{"1", "2"}));
}

TEST(Dispatch, KeyAndCmdlistShowHashesAndTables) {
    StartTables();
    // "use" and "urg" share the hash 00000409, so a lookup has to compare the name as well. The
    // "+urg" and "-urg" rows of the first test depend on this pair.
    EXPECT_EQ(ConsoleOutput("key use urg Forward"), " 00000409 00000409 000041c4\n");
    std::string list = ConsoleOutput("cmdlist");
    // rfind from position 0 can only match at the very start, so this tests how the list begins.
    EXPECT_EQ(list.rfind("+use\n-use\n+back\n", 0), 0u);
    // A button takes two lines, one for "+" and one for "-". A new button therefore raises the
    // total below by two and a new command by one.
    EXPECT_NE(list.find("\n+showscores\n-showscores\n"), std::string::npos);
    // 36 button lines, the 10 commands of both modules, "rec" and "centerview".
    EXPECT_NE(list.find("\n48 commands\n"), std::string::npos);
}

TEST(Dispatch, CvarNameAloneShowsAndWithAValueSets) {
    StartTables();
    EXPECT_EQ(ConsoleOutput("freelook"), "\"freelook\" is \"0\"\n");
    EXPECT_EQ(ConsoleOutput("freelook 1"), "");
    EXPECT_STREQ(C_LookupCVar("freelook")->text, "1");
    // A variable's name followed by arguments is handled as "set", so a surplus value brings the
    // usage line of "set".
    EXPECT_EQ(ConsoleOutput("freelook 1 2"), "usage: set <variable> <value>\n");
}

TEST(Dispatch, QuotedAliasTextRunsSeveralCommands) {
    StartTables();
    // The quotes keep the semicolon inside the alias text. Without them "rec y" would run at once
    // as a command of its own.
    C_ExecuteText("alias both \"rec x; rec y\"");
    EXPECT_STREQ(C_AliasText("both"), "rec x; rec y");
    C_ExecuteText("both");
    EXPECT_EQ(calls, (Calls{"x", "y"}));
    // More arguments are joined; quoting keeps what was one argument together.
    C_ExecuteText("alias many rec \"a;b\" c");
    calls.clear();
    C_ExecuteText("many");
    EXPECT_EQ(calls, Calls{"a;b|c"});
    // An alias may be named like a button word that is no button.
    C_ExecuteText("alias +fire \"rec on\"; +fire");
    EXPECT_EQ(calls.back(), "on");
    // Bucket by bucket: "many" hashes to bucket 29, "+fire" to 87, "both" to 199.
    EXPECT_EQ(ConsoleOutput("alias"),
              "Current alias commands:\nmany : rec \"a;b\" c\n+fire : rec on\nboth : rec x; rec y\n");
    // An alias command with a name and no text removes the alias, after which the name is unknown
    // again.
    C_ExecuteText("alias both");
    EXPECT_EQ(C_AliasText("both"), nullptr);
    EXPECT_EQ(ConsoleOutput("both"), "Unknown command \"both\"\n");
}

// The first "swap" gives the alias the new text "rec second", yet the rest of the old text must
// still run and notes "first" and "still". Only the second "swap" uses the new text. The text
// being run must therefore outlast its replacement.
TEST(Dispatch, AliasThatRedefinesItselfWhileRunningIsSafe) {
    StartTables();
    C_ExecuteText("alias swap \"alias swap \\\"rec second\\\"; rec first; rec still\"");
    C_ExecuteText("swap");
    C_ExecuteText("swap");
    EXPECT_EQ(calls, (Calls{"first", "still", "second"}));
}

TEST(Dispatch, SelfCallingAliasesStopAtTheNestingLimit) {
    StartTables();
    std::string out = ConsoleOutput("alias loop \"rec x; loop\"; loop; rec after");
    EXPECT_NE(out.find("nest deeper than 64"), std::string::npos);
    EXPECT_EQ(out.find("nest deeper", out.find("nest deeper") + 1), std::string::npos);  // said once
    // Each level notes one "x" before it calls itself. "rec after" would add a 64th entry, so the
    // exact count also shows that the outer line was dropped.
    EXPECT_EQ(calls.size(), 63u);  // the rest of the abandoned line does not run
    // Two calls per level would double at every level without the stop.
    calls.clear();
    out = ConsoleOutput("alias fork \"fork; fork\"; fork");
    EXPECT_NE(out.find("nest deeper"), std::string::npos);
    // The stop must not outlast the line that caused it: the next line starts with the nesting
    // back at its beginning.
    C_ExecuteText("rec fine");
    EXPECT_EQ(calls, Calls{"fine"});
}

TEST(Dispatch, AliasesThatFanOutStopAfterTooManyCommands) {
    StartTables();
    // Forty levels of two calls each would run 2^40 commands.
    std::string text;
    // Builds f0 as "f1; f1" and so on up to f39 as "f40; f40". That is only some forty levels
    // deep, below the nesting limit of 64, so the count of commands has to be what stops it.
    for (int i = 0; i < 40; i++)
        text += "alias f" + std::to_string(i) + " \"f" + std::to_string(i + 1) + "; f" +
                std::to_string(i + 1) + "\";";
    text += "alias f40 \"rec leaf\"";
    C_ExecuteText(text.c_str());
    std::string out = ConsoleOutput("f0; rec after");
    EXPECT_NE(out.find("More than 200000 commands at once; the rest is dropped\n"), std::string::npos);
    EXPECT_LT(calls.size(), 200000u);
    // "rec after" stands on the same line as f0 and is dropped with the rest.
    EXPECT_NE(calls.back(), "after");
    calls.clear();
    C_ExecuteText("rec fine");
    EXPECT_EQ(calls, Calls{"fine"});
}

// A single argument is joined as it is, since it is already the whole text, as with a quoted
// alias. Among several arguments, one that is empty or holds a blank, semicolon, quote or
// backslash gets quotes. In the last row the final backslash is doubled, or it would escape the
// closing quote.
TEST(Dispatch, JoinArgsQuotesWhatWouldNotComeBackAsOneToken) {
    const struct {
        std::vector<std::string> args;
        const char *joined;
    } cases[] = {
        {{"one two"}, "one two"},
        {{"bind", "a", "+forward"}, "bind a +forward"},
        {{"set", "name", "Big Guy"}, "set name \"Big Guy\""},
        {{"echo", "a;b", ""}, "echo \"a;b\" \"\""},
        {{"say", "\"hi\"\\"}, "say \"\\\"hi\\\"\\\\\""},
    };
    for (const auto &c : cases) {
        std::vector<char *> argv;
        // The rows are const but argv needs writable characters. argv points into these strings,
        // so the copy must live until C_JoinArgs has returned.
        std::vector<std::string> copy = c.args;
        for (std::string &a : copy) argv.push_back(a.data());
        char *j = C_JoinArgs((int)argv.size(), argv.data());
        EXPECT_STREQ(j, c.joined);
        // The joined text is allocated for the caller, who has to free it.
        free(j);
    }
    // Quoting gives back exactly the text through the tokeniser.
    const char *texts[] = {"",           "a b",  "q\"uo\"te", "back\\slash\\",
                           "semi;colon", "\\\"", "$skill",    "a $skill \\$"};
    // The variable exists so that "$skill" could be replaced. If quoting failed to protect the
    // dollar sign, the token would come back as 2.
    C_CreateCVar("skill", "2", 0);
    for (const char *t : texts) {
        std::string token;
        std::string quoted = C_QuoteString(t);
        // Even the empty text must yield a token: its quoted form is a pair of quotes, not
        // nothing.
        ASSERT_NE(C_NextToken(quoted.c_str(), &token), nullptr);
        EXPECT_EQ(token, t);
    }
}

TEST(Dispatch, NameListIsSortedAndCounted) {
    StartTables();
    C_CreateCVar("am_show", "0", 0);
    bool equal;
    // Only the first four characters count, and case is ignored. equal tells whether the name at
    // the returned position begins with them, and the matching names follow it in order.
    int i = C_FindNamePosition("AM_S", 4, &equal);
    EXPECT_TRUE(equal);
    std::vector<std::string> found;
    // C_NameAt gives null past the last name, which must end the loop before strncasecmp sees it.
    for (; C_NameAt(i) && !strncasecmp(C_NameAt(i), "am_s", 4); i++) found.push_back(C_NameAt(i));
    EXPECT_EQ(found,
              (std::vector<std::string>{"am_show", "am_showmonsters", "am_showsecrets", "am_showtime"}));
    C_FindNamePosition("zzzz", 4, &equal);
    EXPECT_FALSE(equal);
    EXPECT_TRUE(C_FindNamePosition("+use", 4, &equal) >= 0 && equal);

    // The alias adds a second entry named "rec" and its removal takes away just that one. The
    // count returns to its old value and the command can still be found.
    int before = C_NameCount();
    C_ExecuteText("alias rec \"rec\"");  // the same name as a command: counted twice
    C_ExecuteText("alias rec");
    EXPECT_EQ(C_NameCount(), before);
    EXPECT_TRUE(C_FindNamePosition("rec", 3, &equal) >= 0 && equal);
}

//
// exec and the command buffer.
//
TEST(Dispatch, ExecRunsLongCrlfLinesAndCutsComments) {
    StartTables();
    std::string dir = MakeTempDir();
    std::string longarg(20000, 'x');
    // Mixes CRLF and LF endings, an empty line, a comment to cut, a "//" kept by its quotes, an
    // argument of 20000 characters that must arrive whole, and a last line without a newline.
    WriteFile(dir + "a.cfg", "rec one // rec no\r\nrec \"two // kept\"\r\n\r\nrec " + longarg + "\nrec last");
    C_ExecuteText(("exec " + C_QuoteString((dir + "a.cfg").c_str())).c_str());
    EXPECT_EQ(calls, (Calls{"one", "two // kept", longarg, "last"}));
    EXPECT_EQ(ConsoleOutput(("exec " + dir + "missing.cfg").c_str()),
              "Could not open \"" + dir + "missing.cfg\"\n");
    EXPECT_EQ(ConsoleOutput("exec"), "");
    // A name that does not exist as spelled is found ignoring case.
    calls.clear();
    C_ExecuteText(("exec " + dir + "A.CFG").c_str());
    EXPECT_EQ(calls.size(), 4u);
}

// exec reads regular files of at most 4 MB: a device would never end and a FIFO would wait
// for a writer; both are reported and nothing runs.
TEST(Dispatch, ExecReadsOnlyRegularFilesOfASaneSize) {
    StartTables();
    std::string dir = MakeTempDir();
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0600), 0);
    WriteFile(dir + "big.cfg", "rec big\n" + std::string(M_TEXTFILELIMIT, '\n'));
    // "rec fits\n" is 9 bytes, so the file is one byte below the limit. big.cfg has 8 bytes more
    // than the limit.
    WriteFile(dir + "fits.cfg", "rec fits\n" + std::string(M_TEXTFILELIMIT - 10, '\n'));
    struct Case {
        std::string path, message;
    } cases[] = {{"/dev/zero", "Could not exec \"/dev/zero\": it is not a regular file\n"},
                 {dir + "fifo", "Could not exec \"" + dir + "fifo\": it is not a regular file\n"},
                 {dir + "big.cfg", "Could not exec \"" + dir + "big.cfg\": it is larger than 4 MB\n"}};
    for (const Case &c : cases) {
        EXPECT_EQ(ConsoleOutput(("exec " + c.path).c_str()), c.message);
        EXPECT_TRUE(calls.empty());
    }
    ConsoleOutput(("exec " + dir + "fits.cfg").c_str());
    EXPECT_EQ(calls, (Calls{"fits"}));
}

TEST(Dispatch, QuotedValuesComeBackExactlyThroughAFile) {
    StartTables();
    // Each value holds something the tokeniser or the comment cutter would act on if it were not
    // quoted, or is empty.
    const char *values[] = {"a;b", "say \"hi\"; quit", "c:\\dir\\", "http://x.org // no", "$skill", "\\",
                            "",    "semi;\"quote\\\"", "x\\$y"};
    std::string file;
    for (size_t i = 0; i < std::size(values); i++)
        file += "set zz_v" + std::to_string(i) + " " + C_QuoteString(values[i]) + " // note\r\n";
    std::string dir = MakeTempDir();
    WriteFile(dir + "round.cfg", file);
    EXPECT_EQ(ConsoleOutput(("exec " + dir + "round.cfg").c_str()), "");
    for (size_t i = 0; i < std::size(values); i++) {
        // The variables do not exist before the file runs; its "set" lines create them. The
        // trailing comment and the carriage return must not end up in the value.
        CVar *v = C_LookupCVar(("zz_v" + std::to_string(i)).c_str());
        ASSERT_NE(v, nullptr) << values[i];
        EXPECT_STREQ(v->text, values[i]);
    }
}

TEST(Dispatch, FileThatExecsItselfStops) {
    StartTables();
    std::string dir = MakeTempDir();
    std::string path = dir + "self.cfg";
    // "rec in" comes before the nested exec, so every level reached leaves one call. Files that
    // call themselves meet the same kind of nesting stop as aliases.
    WriteFile(path, "rec in\nexec " + path + "\n");
    std::string out = ConsoleOutput(("exec " + path + "; rec after").c_str());
    EXPECT_NE(out.find("nest deeper"), std::string::npos);
    EXPECT_GT(calls.size(), 10u);
    EXPECT_NE(calls.back(), "after");
}

// The first run notes 1 and a, then pauses for 2 tics. The rest of "pair" goes ahead of the text
// already queued, so the second tic runs b, 2 and 3 up to the plain "wait", which lasts one tic.
// The third tic runs 4.
TEST(Dispatch, WaitPausesTheRestOfTheBufferInOrder) {
    StartTables();
    C_ExecuteText("alias pair \"rec a; wait 2; rec b\"");
    C_BufferText("rec 1; pair; rec 2", false);
    C_BufferText("rec \"3;still 3\"", true);
    C_BufferText("wait; rec 4", false);
    C_RunCommandBuffer();
    EXPECT_EQ(calls, (Calls{"1", "a"}));
    EXPECT_EQ(C_BufferPauseTics(), 2);
    C_TickCommandBuffer();
    EXPECT_EQ(calls.size(), 2u);
    C_TickCommandBuffer();
    EXPECT_EQ(calls, (Calls{"1", "a", "b", "2", "3;still 3"}));
    C_TickCommandBuffer();
    EXPECT_EQ(calls.back(), "4");
    EXPECT_TRUE(C_BufferEmpty());
}

TEST(Dispatch, WaitInsideAnExecFileDefersTheRestOfTheFile) {
    StartTables();
    std::string dir = MakeTempDir();
    WriteFile(dir + "w.cfg", "rec f1; wait 3; rec f2\nrec f3\n");
    // What is left of the file goes ahead of "rec after", so the caller's next command still waits
    // for the whole file.
    C_BufferText(("exec " + dir + "w.cfg; rec after").c_str(), false);
    C_RunCommandBuffer();
    EXPECT_EQ(calls, Calls{"f1"});
    for (int i = 0; i < 3; i++) C_TickCommandBuffer();
    EXPECT_EQ(calls, (Calls{"f1", "f2", "f3", "after"}));
}

TEST(Dispatch, KeyTextWithWaitGoesToTheBufferAndOddWaitsAreHandled) {
    StartTables();
    // Text run outside the buffer, as a key binding is.
    C_ExecuteText("+attack; wait; -attack");
    EXPECT_EQ(ButtonBits, (uint32_t)BUTTON_ATTACK);
    C_TickCommandBuffer();
    EXPECT_EQ(ButtonBits, 0u);
    EXPECT_EQ(ConsoleOutput("wait soon"), "wait: \"soon\" is not a number of tics\n");
    EXPECT_EQ(C_BufferPauseTics(), 0);
    // A negative count pauses for one tic, while a number too large to hold, further down, leaves
    // no pause.
    C_ExecuteText("wait -5");
    EXPECT_EQ(C_BufferPauseTics(), 1);
    // Uses up that one tic, so the zero checked next comes from the oversized number alone.
    C_TickCommandBuffer();
    C_ExecuteText("wait 99999999999999999999");
    EXPECT_EQ(C_BufferPauseTics(), 0);
}

TEST(Dispatch, ARecoverableErrorInACommandLeavesTheBufferWorking) {
    StartTables();
    C_RegisterCommand("fail", [](Player *, int, char **) { I_RecoverableError("fail: as asked"); });
    // With this set the error leaves C_RunCommandBuffer as an exception, which the test can catch.
    ErrorJumpArmed = true;
    C_BufferText("rec 1; fail; rec 2", false);
    EXPECT_ANY_THROW(C_RunCommandBuffer());
    // Goes on with "rec 2". The failing command must have left the buffer before it ran, or it
    // would fail again here.
    C_RunCommandBuffer();
    EXPECT_EQ(calls, (Calls{"1", "2"}));
    // A wait inside an alias checks that nesting and queueing still work after the exception: 3
    // must come before 4.
    C_ExecuteText("alias p \"wait; rec 3\"; p; rec 4");
    C_TickCommandBuffer();
    EXPECT_EQ(calls, (Calls{"1", "2", "3", "4"}));
}

//
// The real program.
//
TEST(Dispatch, CommandLineCommandsRunInStartUpOrderAndWaitForTics) {
    std::string dir = MakeTempDir();
    WadWriter wad;
    wad.add("NOTHING");                          // a game of no known kind: nothing starts by itself
    wad.add("PLAYPAL", std::string(768, '\0'));  // the display needs a whole palette
    ASSERT_TRUE(wad.write(dir + "maps.wad"));
    // Each "+" word starts a command that takes the words after it. "-skill" ends the "+set name"
    // command, but "-20" is kept as the value of chase_height, so a minus before a digit does not
    // start an option. "Big Guy" is one word here and must stay one argument.
    RunResult r = RunVelka({"-iwad",
                            dir + "maps.wad",
                            "+get",
                            "skill",
                            "+set",
                            "skill",
                            "3",
                            "+wait",
                            "35",
                            "+set",
                            "name",
                            "Big Guy",
                            "-skill",
                            "1",
                            "+get",
                            "name",
                            "+r_viewsize",
                            "4",
                            "+set",
                            "chase_height",
                            "-20",
                            "+get",
                            "chase_height",
                            "+quit",
                            "+get",
                            "skill"},
                           10, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    // "+set" runs right after the configuration; -skill 1 comes later in start-up and wins.
    size_t status = r.output.find("ST_Init: Init status bar.\n");
    // The option counts from 1 and the variable from 0, so "-skill 1" shows as 0.
    size_t skill = r.output.find("\"skill\" is \"0\"\n");
    size_t name = r.output.find("\"name\" is \"Big Guy\"\n");
    size_t prot = r.output.find("r_viewsize is write protected.\n");
    size_t chase = r.output.find("\"chase_height\" is \"-20\"\n");
    // These checks must come before the comparisons: npos is the largest value, so a missing line
    // would pass as the later one in EXPECT_LT.
    ASSERT_NE(status, std::string::npos) << r.output;
    ASSERT_NE(skill, std::string::npos) << r.output;
    ASSERT_NE(name, std::string::npos) << r.output;
    ASSERT_NE(prot, std::string::npos) << r.output;
    ASSERT_NE(chase, std::string::npos) << r.output;
    EXPECT_LT(status, skill);
    EXPECT_LT(skill, name);
    EXPECT_LT(name, prot);
    EXPECT_LT(prot, chase);
    // quit ends the program before the last command.
    EXPECT_EQ(r.output.find("\"skill\" is", skill + 1), std::string::npos) << r.output;
}
