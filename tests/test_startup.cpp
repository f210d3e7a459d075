// Start-up: command-line options, response files, regrouping, and the real program run headless.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "d_options.h"
#include "i_system.h"
#include "m_argv.h"
#include "test_support.h"

// Checks how the argument list becomes start-up settings, then runs the built program headless for
// the same steps end to end. The in-process tests fill the global ArgList through SetArgs, call
// one parsing or rewriting function, and read back a StartOptions or the words left in the list.
// That list is shared by the whole process, so a test that depends on it sets it first. Calls that
// end the process run inside EXPECT_EXIT in a child, whose memory is lost, so the exit routines
// report through a file.
struct OptionCase {
    std::vector<std::string> args;
    bool commercial;
    int skill;
    const char *map;
    bool launch;
    double turbo;
    double timelimit;
    uint32_t dmflags;
};

// Skill is stored from zero: "-skill 5" gives 4, and -1 means none chosen. A missing or out of
// range number leaves the default and does not set launch. Flags add up: -fast alone gives 0x8000,
// and with -nomonsters and -respawn the sum is 0xb000. An option that follows "-turbo" is not
// eaten as its value.
TEST(StartOptions, CommandLinesGiveTheirSettings) {
    const OptionCase cases[] = {
        {{}, true, -1, "MAP01", false, 100, -1, 0},
        {{}, false, -1, "E1M1", false, 100, -1, 0},
        {{"-skill", "5"}, true, 4, "MAP01", true, 100, -1, 0},
        {{"-skill", "1"}, true, 0, "MAP01", true, 100, -1, 0},
        {{"-skill"}, true, -1, "MAP01", false, 100, -1, 0},
        {{"-skill", "9"}, true, -1, "MAP01", false, 100, -1, 0},
        {{"-skill", "0"}, true, -1, "MAP01", false, 100, -1, 0},
        {{"-warp", "7"}, true, -1, "MAP07", true, 100, -1, 0},
        {{"-warp", "2", "3"}, false, -1, "E2M3", true, 100, -1, 0},
        {{"-warp", "99999999999999999999"}, true, -1, "MAP01", false, 100, -1, 0},
        {{"-warp", "2"}, false, -1, "E1M1", false, 100, -1, 0},
        {{"+map", "E2M3"}, false, -1, "E2M3", true, 100, -1, 0},
        {{"+map", "TOOLONGNAME"}, true, -1, "MAP01", false, 100, -1, 0},
        {{"+map", "+wait", "5"}, true, -1, "MAP01", false, 100, -1, 0},  // a command is no map name
        {{"+map", "-skill", "3"}, true, 2, "MAP01", true, 100, -1, 0},
        {{"+map"}, true, -1, "MAP01", false, 100, -1, 0},
        {{"-turbo", "-fast"}, true, -1, "MAP01", false, 200, -1, 0x8000},
        {{"-turbo"}, true, -1, "MAP01", false, 200, -1, 0},
        {{"-turbo", "150"}, true, -1, "MAP01", false, 150, -1, 0},
        {{"-timer", "5"}, true, -1, "MAP01", false, 100, 5, 0},
        {{"-avg"}, true, -1, "MAP01", false, 100, 20, 0},
        {{"-nomonsters", "-respawn", "-fast"}, true, -1, "MAP01", false, 100, -1, 0xb000},
        {{"-deathmatch"}, true, -1, "MAP01", false, 100, -1, 0x4},
        {{"-altdeath", "-deathmatch"}, true, -1, "MAP01", false, 100, -1, 0x4000},
    };
    for (const OptionCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        SetArgs(c.args);
        // Made anew for each case, so a setting of the case before cannot pass for a parsed one.
        StartOptions o;
        D_ParseStartOptions(&o, c.commercial, 0);
        EXPECT_EQ(o.skill, c.skill);
        EXPECT_STREQ(o.firstmap, c.map);
        EXPECT_EQ(o.launch, c.launch);
        EXPECT_EQ(o.turbo, c.turbo);
        EXPECT_EQ(o.timelimit, c.timelimit);
        EXPECT_EQ(o.dmflags, c.dmflags);
    }
}

TEST(StartOptions, PlusMapIsNotRunAgainAsACommand) {
    SetArgs({"+map", "E2M3"});
    StartOptions o;
    D_ParseStartOptions(&o, false, 0);
    // The parser rewrites the word in place. Without its plus sign, a later pass over the +
    // commands no longer takes it for one.
    EXPECT_STREQ(ArgList[1], "-map");
}

TEST(StartOptions, TimerMessageTakesThePluralOnlyAboveOne) {
    CaptureOutput();
    SetArgs({"-timer", "1"});
    StartOptions o;
    D_ParseStartOptions(&o, true, 0);
    SetArgs({"-timer", "5"});
    D_ParseStartOptions(&o, true, 0);
    std::string out = CapturedOutput();
    // The full stop belongs to the search: "1 minute." is not found inside "1 minutes.".
    EXPECT_NE(out.find("Levels will end after 1 minute.\n"), std::string::npos);
    EXPECT_NE(out.find("Levels will end after 5 minutes.\n"), std::string::npos);
}

static std::vector<std::string> Args() {
    std::vector<std::string> v;
    // Entry 0 is skipped but ArgCount includes it, so 500 words make a count of 501.
    for (int i = 1; i < ArgCount; i++) v.push_back(ArgList[i]);
    return v;
}

TEST(CommandLine, LooseFilesAreRegrouped) {
    // The words before the first option are sorted by extension: .lmp to -playdemo, .deh to -deh,
    // .wad or none to -file, while skip.txt is dropped. An existing -file is merged, its b.wad
    // after the loose files, and the other options follow in their old order.
    SetArgs({"mymap.wad", "demo.lmp", "fix.deh", "plain", "skip.txt", "-warp", "3", "-file", "b.wad",
             "-nomonsters"});
    M_RegroupLooseFiles();
    EXPECT_EQ(Args(), (std::vector<std::string>{"-file", "mymap.wad", "plain", "b.wad", "-deh", "fix.deh",
                                                "-playdemo", "demo.lmp", "-warp", "3", "-nomonsters"}));
    SetArgs({"-warp", "3"});
    M_RegroupLooseFiles();
    EXPECT_EQ(Args(), (std::vector<std::string>{"-warp", "3"}));
}

TEST(CommandLine, ResponseFileWordsComeFirst) {
    std::string dir = MakeTempDir();
    // Braces part words as white space does, so "{x}y" gives x and y. The expected list keeps
    // "-warp 3" from after the @ word but not "-nosound" from before it.
    WriteFile(dir + "args.txt", "-file a.wad\r\n\t-skill 3 {x}y");
    SetArgs({"-nosound", "@" + dir + "args.txt", "-warp", "3"});
    M_ExpandResponseFile();
    EXPECT_EQ(Args(), (std::vector<std::string>{"-file", "a.wad", "-skill", "3", "x", "y", "-warp", "3"}));

    // A blank at the very start of the file yields an empty first word.
    WriteFile(dir + "blank.txt", " -devparm");
    SetArgs({"@" + dir + "blank.txt"});
    M_ExpandResponseFile();
    EXPECT_EQ(Args(), (std::vector<std::string>{"", "-devparm"}));

    std::string many;
    for (int i = 0; i < 500; i++) many += "w" + std::to_string(i) + " ";
    WriteFile(dir + "many.txt", many);
    SetArgs({"@" + dir + "many.txt"});
    M_ExpandResponseFile();
    EXPECT_EQ(ArgCount, 501);
    EXPECT_STREQ(ArgList[500], "w499");
}

TEST(CommandLine, MissingResponseFileIsFatal) {
    SetArgs({"@/nonexistent/velka-args"});
    EXPECT_EXIT(M_ExpandResponseFile(), testing::ExitedWithCode(255), "No such response file!");
}

// A response file that is a device or a FIFO would be read for ever: it is refused at once.
TEST(CommandLine, AResponseFileMustBeARegularFile) {
    SetArgs({"@/dev/zero"});
    EXPECT_EXIT(M_ExpandResponseFile(), testing::ExitedWithCode(255),
                "Response file /dev/zero is not a regular file");
    // Nobody writes to this FIFO, so a plain open for reading would wait without end. The refusal
    // has to come from the file's type.
    std::string fifo = MakeTempDir() + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SetArgs({"@" + fifo});
    EXPECT_EXIT(M_ExpandResponseFile(), testing::ExitedWithCode(255), "is not a regular file");
}

TEST(FileHelpers, PathPiecesAndNumbers) {
    char buf[64];
    M_BaseName("dir/sub/name.ext.gz", buf, sizeof(buf));
    EXPECT_STREQ(buf, "name");
    M_DirName("a\\b/c.wad", buf, sizeof(buf));
    EXPECT_STREQ(buf, "a\\b/");
    M_DirName("c.wad", buf, sizeof(buf));
    EXPECT_STREQ(buf, "");
    // The dot in "dir.d" is part of the directory and does not count as an extension; the second
    // call finds .lmp and adds nothing.
    strcpy(buf, "dir.d/demo");
    M_AddExtensionIfNone(buf, sizeof(buf), ".lmp");
    EXPECT_STREQ(buf, "dir.d/demo.lmp");
    M_AddExtensionIfNone(buf, sizeof(buf), ".lmp");
    EXPECT_STREQ(buf, "dir.d/demo.lmp");
    // Eight bytes hold the six letters, one more character and the closing zero, so the extension
    // is cut to its dot.
    char small[8] = "abcdef";
    M_AddExtensionIfNone(small, sizeof(small), ".lmp");
    EXPECT_STREQ(small, "abcdef.");
    EXPECT_EQ(M_HexValue("1aF"), 0x1af);
    EXPECT_EQ(M_HexValue(""), 0);
    EXPECT_EQ(M_HexValue("12g4"), 0);
    EXPECT_TRUE(M_IsNumber("-12"));
    EXPECT_FALSE(M_IsNumber("1.5"));
}

// The whole start-up on the sample game: every step to the status bar, then the main loop, which
// runs the command line's commands and quits cleanly.
TEST(Program, StartsHeadlessAndReachesTheMainLoop) {
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "+wait", "2", "+quit"}, 30);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Heapsize: 8 megabytes"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FATAL"), std::string::npos) << r.output;
    std::string last = "ST_Init: Init status bar.\n";
    // Guards the subtraction below: with shorter output the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(r.output.size(), last.size()) << r.output;
    EXPECT_EQ(r.output.substr(r.output.size() - last.size()), last) << r.output;
}

// The compression of level snapshots is checked at start-up: a library that refuses stops the
// program with its message.
TEST(Program, ALzoLibraryThatRefusesIsFatal) {
    // Set in this process so that the child inherits it, and unset right after the run so that
    // later tests load the real library.
    setenv("LD_PRELOAD", VELKA_LZO_REFUSAL, 1);
    // AddressSanitizer stops a program when another library is loaded before its runtime, as a
    // preloaded one is; this turns that check off.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "+quit"}, 30);
    unsetenv("LD_PRELOAD");
    unsetenv("ASAN_OPTIONS");
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Could not initialize LZO routines"), std::string::npos) << r.output;
}

TEST(Program, BadHeapSizeFallsBackToTheDefault) {
    RunResult r = RunVelka({"-heapsize", "lots"}, 2);
    EXPECT_NE(r.output.find("using 8"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Heapsize: 8 megabytes"), std::string::npos) << r.output;
}

//
// Exit routines.
//
static std::string exitlog;
// Registered first, this runs last, so it writes the finished log. The log begins with its own
// file path, ended by "|", which is how the routine knows where to write.
static void ExitA() {
    exitlog += "a";
    WriteFile(exitlog.substr(0, exitlog.find('|')), exitlog);
}
static void ExitB() { exitlog += "b"; }
static void ExitC() { exitlog += "c"; }
// The letter is added before the error, so a second run of this routine would show as a second
// "d".
static void ExitDies() {
    exitlog += "d";
    I_DieWithError("ExitDies: failed");
}

// The exit routines run once each, last registered first, at every end of the program.
// The child's exit removes the test's temporary directories: the log goes beside them.
static std::string ExitLogPath() { return "/tmp/velka-exit-order-" + std::to_string(getpid()); }

TEST(ExitRoutines, RunLastRegisteredFirst) {
    // Built before the child starts, because getpid inside it would give another name.
    std::string path = ExitLogPath();
    EXPECT_EXIT(
        {
            exitlog = path + "|";
            I_AtExit(ExitA);
            I_AtExit(ExitB);
            I_AtExit(ExitC);
            I_Quit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(path), path + "|cba");
    remove(path.c_str());
}

// A fatal error inside an exit routine, at a normal quit or during a fatal exit, is reported and
// the routines that are left still run, once each.
TEST(ExitRoutines, AFatalErrorInsideOneFinishesTheOthers) {
    for (bool fatal : {false, true}) {
        SCOPED_TRACE(fatal);
        std::string path = ExitLogPath();
        EXPECT_EXIT(
            {
                exitlog = path + "|";
                I_AtExit(ExitA);
                I_AtExit(ExitB);
                I_AtExit(ExitDies);
                I_AtExit(ExitC);
                if (fatal) I_DieWithError("first");
                I_Quit(0);
            },
            testing::ExitedWithCode(255), "FATAL ERROR DURING SHUTDOWN:\nExitDies: failed");
        // ExitC runs first, ExitDies adds its letter and fails, then ExitB and ExitA still run:
        // "cdba". The code is 255 even when the quit asked for 0.
        EXPECT_EQ(ReadFile(path), path + "|cdba");
        remove(path.c_str());
    }
}
