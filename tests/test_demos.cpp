// Demos: the tic stream a recording writes, the header checks of playback, "stop", record and replay
// with the per-tic digests, the title cycle's demos and the timed report.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_iwad.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "d_title.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_level.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_bytes.h"
#include "m_random.h"
#include "mini_game.h"
#include "test_support.h"
#include "wad_writer.h"

//
// Building and taking apart demo files.
//
static std::string BE32(uint32_t v) {
    return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}
static std::string BE16(int v) { return std::string{(char)(v >> 8), (char)v}; }

// A chunk with its length; an odd one gets its pad byte unless told otherwise.
static std::string Chunk(const std::string &id, const std::string &data, bool pad = true) {
    std::string c = id + BE32((uint32_t)data.size()) + data;
    if (pad && data.size() % 2) c += '\0';
    return c;
}

static std::string VKHD(const std::string &map = "MAP01", int lowest = 269, uint32_t seed = 1234,
                        int console = 0) {
    std::string m = map;
    m.resize(8, '\0');
    return Chunk("VKHD", BE16(273) + BE16(lowest) + m + BE32(seed) + std::string(1, (char)console));
}

static std::string UINF(int player, const std::string &info = "\\name\\Demo") {
    return Chunk("UINF", std::string(1, (char)player) + info + std::string(1, '\0'));
}

static std::string Form(const std::string &chunks, const std::string &type = "VKEM") {
    return "FORM" + BE32((uint32_t)(4 + chunks.size())) + type + chunks;
}

// Twelve tics of a still player.
static const std::string STILLBODY = std::string("\x01\x00\x02\x0a\x07", 5);

static std::string PlainDemo(const std::string &body = STILLBODY) {
    return Form(VKHD() + UINF(0) + Chunk("VARS", std::string(1, '\0')) + Chunk("BODY", body));
}

// The data of the file's BODY chunk, or "" when the chunks do not lead to one.
static std::string BodyOf(const std::string &file) {
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        const unsigned char *p = (const unsigned char *)file.data() + pos;
        uint32_t length = (uint32_t)p[4] << 24 | p[5] << 16 | p[6] << 8 | p[7];
        if (!memcmp(p, "BODY", 4)) return file.substr(pos + 8, length);
        pos += 8 + length + (length & 1);
    }
    return "";
}

static std::string Hex(const std::string &bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        snprintf(b, sizeof(b), "%02x ", c);
        out += b;
    }
    return out;
}

//
// The tic stream a recording writes.
//
struct Recording : testing::Test {
    std::string dir, path;
    void SetUp() override {
        dir = MakeTempDir();
        path = dir + "rec.lmp";
        StartEngine({.zone = 8 << 20, .commands = true, .cvars = true, .game = true});
        ErrorJumpArmed = true;
        strcpy(CurrentLevel.mapname, "MAP01");
        PlayerInGame[0] = true;
    }
    void TearDown() override { ErrorJumpArmed = false; }

    // Network commands of player that run at the tic (as the ticker runs them), or none.
    static void RunCommands(int player, const std::string &commands) {
        int slot = GameTic % BACKUPTICS;
        if (!commands.empty()) {
            std::string tic = std::string(2, '\0') + commands + std::string("\x01\x00", 2);
            ByteReader r;
            M_InitReader(&r, tic.data(), tic.size());
            TicCmd ignored;
            ASSERT_TRUE(NC_ReadTic(&ignored, &r, player, slot));
        }
        NC_RunTicCommands(player, slot);
    }
};

// One player's part of a tic: the command, the network commands that ran for it.
struct TicPart {
    int yaw;
    std::string commands;
};

struct BodyCase {
    const char *what;
    int players;
    std::vector<std::vector<TicPart>> tics;  // per tic, per player in the game
    int leaveattic, leaver;                  // player leaver leaves before that tic (-1: nobody)
    std::string body;
};

static std::vector<std::vector<TicPart>> StillTics(int count, int numplayers) {
    return std::vector<std::vector<TicPart>>(count, std::vector<TicPart>(numplayers, TicPart{0, ""}));
}

TEST_F(Recording, CommandSequencesGiveTheseBodyBytes) {
    using S = std::string;
    std::string print = S("\x05", 1) + "hi" + S(1, '\0');
    std::vector<BodyCase> cases = {
        // The first command in full, a run of 256 tics, then a new run.
        {"300 still tics", 1, StillTics(300, 1), -1, 0, S("\x01\x00\x02\xff\x02\x2a\x07", 7)},
        // One last command and one run for every player.
        {"two players share one run", 2, StillTics(3, 2), -1, 0, S("\x01\x00\x02\x04\x07", 5)},
        {"a turn is written in full and repeated",
         1,
         {{{0, ""}}, {{1280, ""}}, {{1280, ""}}, {{1280, ""}}, {{0, ""}}},
         -1,
         0,
         S("\x01\x00\x01\x04\x05\x00\x02\x01\x01\x00\x07", 11)},
        // Anything written between two equal commands starts a new run.
        {"network commands break a run",
         1,
         {{{0, ""}}, {{0, ""}}, {{0, print}}, {{0, ""}}},
         -1,
         0,
         S("\x01\x00\x02\x00", 4) + print + S("\x02\x01\x07", 3)},
        {"a player who leaves is written out first",
         2,
         {{{0, ""}, {0, ""}}, {{0, ""}}, {{0, ""}}},
         1,
         1,
         S("\x01\x00\x02\x00\x0d\x01\x02\x01\x07", 9)},
    };
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.what);
        StartEngine({.zone = 8 << 20, .commands = true, .cvars = true, .game = true});
        strcpy(CurrentLevel.mapname, "MAP01");
        for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i < c.players;
        G_PrepareDemoRecording(path.c_str());
        G_WriteDemoHeader();
        CaptureOutput();
        for (size_t t = 0; t < c.tics.size(); t++) {
            GameTic = (int)t;
            if ((int)t == c.leaveattic) PlayerInGame[c.leaver] = false;
            int part = 0;
            for (int i = 0; i < MAXPLAYERS; i++) {
                if (!PlayerInGame[i]) continue;
                const TicPart &p = c.tics[t][part++];
                RunCommands(i, p.commands);
                TicCmd cmd = {};
                cmd.yaw = (int16_t)p.yaw;
                cmd.consistency = (uint16_t)t;  // never part of the comparison
                G_RecordTic(&cmd, i);
            }
        }
        G_EndDemo();
        std::string out = CapturedOutput();
        EXPECT_NE(out.find("Demo " + path + " recorded"), std::string::npos) << out;
        EXPECT_FALSE(::DemoRecording);
        EXPECT_EQ(Hex(BodyOf(ReadFile(path))), Hex(c.body));
    }
}

// One tic's network commands may be far longer than the 64 bytes kept free after a tic; every one
// of them lands whole in the file.
TEST_F(Recording, LongNetworkCommandsAreWrittenWhole) {
    std::string text(3000, 'x');
    std::string print = std::string("\x05", 1) + text + std::string(1, '\0');
    G_PrepareDemoRecording(path.c_str());
    G_WriteDemoHeader();
    CaptureOutput();
    for (int t = 0; t < 100; t++) {
        GameTic = t;
        RunCommands(0, print);
        TicCmd cmd = {};
        G_RecordTic(&cmd, 0);
    }
    G_EndDemo();
    CapturedOutput();
    std::string body = BodyOf(ReadFile(path));
    ASSERT_EQ(body.size(), 100 * (print.size() + 2) + 1);
    EXPECT_EQ(body.substr(0, print.size() + 2), print + std::string("\x01\x00", 2));
    EXPECT_EQ(body.substr(99 * (print.size() + 2)), print + std::string("\x02\x00\x07", 3));
}

TEST_F(Recording, HeaderChunks) {
    C_AssignCVar("name", "Recorder");
    D_InitLocalUserInfo();
    RandomSeed = 0x01020304;
    G_PrepareDemoRecording((dir + "head").c_str());  // ".lmp" is added
    G_WriteDemoHeader();
    CaptureOutput();
    G_EndDemo();
    CapturedOutput();
    std::string file = ReadFile(dir + "head.lmp");
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(file.substr(0, 4), "FORM");
    EXPECT_EQ(file.substr(4, 4), BE32((uint32_t)file.size() - 8));
    EXPECT_EQ(file.substr(8, 4), "VKEM");
    EXPECT_EQ(Hex(file.substr(12, 8 + 17)),
              Hex(std::string("VKHD") + BE32(17) + BE16(273) + BE16(269) + std::string("MAP01\0\0\0", 8) +
                  BE32(0x01020304) + std::string(1, '\0')));
    EXPECT_NE(file.find(std::string("UINF")), std::string::npos);
    EXPECT_NE(file.find("\\name\\Recorder\\"), std::string::npos);
    size_t vars = file.find("VARS");
    ASSERT_NE(vars, std::string::npos);
    EXPECT_NE(file.find("\\skill\\", vars), std::string::npos);     // server information
    EXPECT_EQ(file.find("\\autoexec\\", vars), std::string::npos);  // a path is never kept
    EXPECT_EQ(Hex(BodyOf(file)), Hex(std::string(1, '\x07')));
    EXPECT_EQ(file.size() % 2, 0u);  // every chunk padded to an even length
}

// "stop" ends the recording at the next recorded tic: the file is written and the full console follows.
TEST_F(Recording, StopWritesTheFileAndOpensTheConsole) {
    G_PrepareDemoRecording(path.c_str());
    G_WriteDemoHeader();
    TicCmd cmd = {};
    for (GameTic = 0; GameTic < 5; GameTic++) G_RecordTic(&cmd, 0);
    C_ExecuteText("stop");
    EXPECT_TRUE(::DemoRecording);
    EXPECT_FALSE(M_CanOpen(path.c_str()));
    CaptureOutput();
    G_RecordTic(&cmd, 0);
    std::string out = CapturedOutput();
    EXPECT_FALSE(::DemoRecording);
    EXPECT_NE(out.find("Demo " + path + " recorded"), std::string::npos) << out;
    EXPECT_EQ(Hex(BodyOf(ReadFile(path))), Hex(std::string("\x01\x00\x02\x03\x07", 5)));
    EXPECT_EQ(PendingAction, GA_FULLCONSOLE);
    RunState = RS_LEVEL;
    G_RunPendingActions();
    EXPECT_EQ(RunState, RS_FULLCONSOLE);
    EXPECT_TRUE(C_ConsoleDown());
}

//
// Playback of demo files in the engine.
//
static std::string Room() {
    return R"(map MAP01
format classic
sector a floor 0 ceiling 128 walls WALL1
  loop 0 0  0 512  512 512  512 0
thing 64 64 type 1 angle 90
thing 128 64 type 2 angle 90
thing 300 300 type 2035
thing 400 200 type 3001 angle 180
)";
}

struct Playback : testing::Test {
    std::string dir;
    void SetUp() override { dir = MakeTempDir(); }
    void Open(const std::function<void(WadWriter &)> &edit = {}, const std::vector<std::string> &args = {}) {
        std::string wad = WriteMiniGame(dir, {Room()}, "game.wad", edit);
        ASSERT_FALSE(wad.empty());
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .args = args,
                                 .commands = true,
                                 .cvars = true,
                                 .files = {wad},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true,
                                 .levels = true}));
        RunState = RS_FULLCONSOLE;
    }
    void TearDown() override { ErrorJumpArmed = false; }
    // "playdemo" with the file, run as the ticker runs the pending action; what it printed.
    std::string Play(const std::string &bytes) {
        std::string path = dir + "demo.lmp";
        WriteFile(path, bytes);
        C_ExecuteText(("playdemo " + path).c_str());
        EXPECT_EQ(PendingAction, GA_PLAYDEMO);
        CaptureOutput();
        try {
            G_RunPendingActions();
        } catch (const RecoverableUnwind &) {
            C_Print(PRINT_HIGH, "error: %s\n", ErrorText);
            ErrorText[0] = 0;
        }
        return CapturedOutput();
    }
};

struct HeaderCase {
    const char *what;
    std::string demo;
    const char *message;  // null: the demo plays
    bool network;
};

TEST_F(Playback, HeaderTable) {
    using S = std::string;
    std::string vars = Chunk("VARS", S(1, '\0'));
    std::string body = Chunk("BODY", STILLBODY);
    std::string plain = PlainDemo();
    std::string past = VKHD() + UINF(0) + "BODY" + BE32(100) + STILLBODY;
    std::vector<HeaderCase> cases = {
        {"no FORM", "LMP\x01" + plain.substr(4), "error: Krag v1.9 demos are no longer supported.", false},
        {"too short for FORM", "FO", "error: Krag v1.9 demos are no longer supported.", false},
        {"wrong type", Form(VKHD() + UINF(0) + vars + body, "ZDEM"), "Not a Velka demo file!", false},
        {"form shorter than its type", "FORM" + BE32(2) + "VK", "Not a Velka demo file!", false},
        {"version 274", Form(VKHD("MAP01", 274) + UINF(0) + vars + body),
         "Demo requires a newer version of Velka!", false},
        {"a chunk past the end of the form", Form(past), "Demo is mangled!", false},
        {"a length that wraps", Form(VKHD() + UINF(0) + "BODY" + BE32(0xffffffffu) + STILLBODY),
         "Demo is mangled!", false},
        {"a header cut short", Form(Chunk("VKHD", BE16(273) + BE16(269) + "MAP") + UINF(0) + body),
         "Demo is mangled!", false},
        {"player 8", Form(VKHD() + UINF(8) + vars + body), "Demo is mangled!", false},
        {"user information without its zero", Form(VKHD() + Chunk("UINF", S("\0\\name\\x", 8)) + body),
         "Demo is mangled!", false},
        {"a console player not in the game", Form(VKHD("MAP01", 269, 1, 3) + UINF(0) + body),
         "Demo is mangled!", false},
        {"no players", Form(VKHD() + vars + body), "Demo has no players!", false},
        {"no BODY", Form(VKHD() + UINF(0) + vars), "Demo has no BODY chunk!", false},
        {"no VKHD", Form(UINF(0) + vars + body), "Demo has no VKHD chunk!", false},
        {"an even chunk has no pad", Form(UINF(0, "\\name\\ab") + VKHD() + body), nullptr, false},
        {"odd padding", Form(VKHD() + UINF(0, "\\name\\odd") + Chunk("XTRA", "abc") + vars + body), nullptr,
         false},
        {"a form length past the data", "FORM" + BE32(5000) + "VKEM" + VKHD() + UINF(0) + vars + body,
         nullptr, false},
        {"two UINF: a network demo",
         Form(VKHD() + UINF(0) + UINF(1, "\\name\\Other") + vars +
              Chunk("BODY", S("\x01\x00\x02\x14\x07", 5))),
         nullptr, true},
    };
    Open();
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.what);
        RandomSeed = 99;
        for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i == 0;
        std::string out = Play(c.demo);
        EXPECT_NE(out.find("Playing demo "), std::string::npos) << out;
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
            EXPECT_FALSE(DemoPlayback);
            // A refused demo changes nothing.
            EXPECT_EQ(RandomSeed, 99u);
            EXPECT_TRUE(PlayerInGame[0]);
            EXPECT_FALSE(PlayerInGame[1]);
            EXPECT_EQ(ConsolePlayer, 0);
            continue;
        }
        EXPECT_TRUE(DemoPlayback) << out;
        EXPECT_EQ(RunState, RS_LEVEL);
        EXPECT_EQ(RandomSeed, 1234u);
        EXPECT_EQ(NetGame, c.network);
        EXPECT_EQ(PlayerInGame[1], c.network);
        // The demo runs to its end; the console follows and the players go.
        CaptureOutput();
        for (int t = 0; t < 40 && DemoPlayback; t++) G_RunTic(), GameTic++;
        std::string end = CapturedOutput();
        EXPECT_FALSE(DemoPlayback);
        EXPECT_NE(end.find("Demo ended."), std::string::npos) << end;
        EXPECT_FALSE(NetGame);
        EXPECT_FALSE(PlayerInGame[1]);
        G_RunPendingActions();
        EXPECT_EQ(RunState, RS_FULLCONSOLE);
    }
}

// The VARS chunk sets only the game's settings, never paths; the player's own come back at the end.
TEST_F(Playback, SettingsComeOnlyFromTheGameAndGoBack) {
    Open();
    C_AssignCVar("teamplay", "0");
    std::string autoexec = C_LookupCVar("autoexec")->text;
    std::string vars = Chunk(
        "VARS", std::string("\\teamplay\\1\\autoexec\\evil.cfg\\def_patch\\evil.deh") + std::string(1, '\0'));
    std::string out = Play(Form(VKHD() + UINF(0) + vars + Chunk("BODY", STILLBODY)));
    ASSERT_TRUE(DemoPlayback) << out;
    EXPECT_STREQ(C_LookupCVar("teamplay")->text, "1");
    EXPECT_STREQ(C_LookupCVar("def_patch")->text, "");
    EXPECT_EQ(autoexec, C_LookupCVar("autoexec")->text);
    CaptureOutput();
    G_EndDemo();
    CapturedOutput();
    EXPECT_STREQ(C_LookupCVar("teamplay")->text, "0");
}

// A body cut short, a command cut short and an unknown code end the demo without reading past it.
TEST_F(Playback, BadBodiesEndThePlayback) {
    using S = std::string;
    const S bodies[] = {S("\x01", 1), S("\x01\x04\x05", 3), S("\x02", 1), S("\x01\x00\x05no zero", 9),
                        S("\x0d", 1), S("\x01\x00\x03", 3)};
    Open();
    for (const S &b : bodies) {
        SCOPED_TRACE(Hex(b));
        for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i == 0;
        std::string out = Play(PlainDemo(b));
        ASSERT_TRUE(DemoPlayback) << out;
        CaptureOutput();
        try {
            for (int t = 0; t < 10 && DemoPlayback; t++) G_RunTic(), GameTic++;
        } catch (const RecoverableUnwind &) {
            ErrorText[0] = 0;
            G_EndDemo();  // as the main loop does after the error
        }
        CapturedOutput();
        EXPECT_FALSE(DemoPlayback);
    }
}

// The title cycle plays DEMO1 after the title page, a credit page after it, and then the title again;
// each step leaves nobody's game behind.
TEST_F(Playback, TitleCycleDemosAndCreditPages) {
    Open([](WadWriter &wad) { wad.add("DEMO1", PlainDemo()); });
    GameInfo.titletime = 3;
    GameInfo.pagetime = 2;
    GameInfo.advisortime = 0;
    D_BeginTitleCycle();
    UserGame = Paused = true;
    players[0].lifestate = PST_DEAD;
    D_StepTitleCycle();
    EXPECT_FALSE(UserGame);
    EXPECT_FALSE(Paused);
    EXPECT_EQ(players[0].lifestate, PST_LIVE);
    EXPECT_EQ(RunState, RS_DEMOSCREEN);
    EXPECT_EQ(PageTics, 3 * 35);

    D_StepTitleCycle();  // the title page's time is up: DEMO1
    EXPECT_EQ(PendingAction, GA_PLAYDEMO);
    CaptureOutput();
    G_RunPendingActions();
    EXPECT_TRUE(DemoPlayback);
    EXPECT_EQ(RunState, RS_LEVEL);
    for (int t = 0; t < 40 && DemoPlayback; t++) G_RunTic(), GameTic++;
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Playing demo DEMO1"), std::string::npos) << out;
    EXPECT_EQ(out.find("Demo ended."), std::string::npos) << out;  // a title demo ends quietly
    EXPECT_FALSE(DemoPlayback);
    EXPECT_TRUE(TitleStepPending);

    D_StepTitleCycle();  // a credit page
    EXPECT_EQ(RunState, RS_DEMOSCREEN);
    EXPECT_EQ(PageTics, 2 * 35);
    EXPECT_EQ(PendingAction, GA_NOTHING);
    D_StepTitleCycle();  // DEMO2 does not exist: the title page
    EXPECT_EQ(PendingAction, GA_NOTHING);
    EXPECT_EQ(PageTics, 3 * 35);
    D_StepTitleCycle();  // and DEMO1 again
    EXPECT_EQ(PendingAction, GA_PLAYDEMO);
}

// Opening the full console during a title demo ends it, and the console stays.
TEST_F(Playback, FullConsoleEndsATitleDemo) {
    Open([](WadWriter &wad) { wad.add("DEMO1", PlainDemo()); });
    G_QueueDemo("DEMO1");
    CaptureOutput();
    G_RunPendingActions();
    ASSERT_TRUE(DemoPlayback);
    PendingAction = GA_FULLCONSOLE;
    G_RunPendingActions();
    CapturedOutput();
    EXPECT_FALSE(DemoPlayback);
    EXPECT_FALSE(TitleStepPending);
    EXPECT_EQ(RunState, RS_FULLCONSOLE);
}

TEST_F(Playback, AMissingFileIsAnError) {
    Open({}, {"-nodraw", "-noblit"});
    C_ExecuteText(("playdemo " + dir + "nothere").c_str());
    EXPECT_ANY_THROW(G_RunPendingActions());
    EXPECT_NE(std::string(ErrorText).find("nothere.lmp"), std::string::npos) << ErrorText;
    ErrorText[0] = 0;
    EXPECT_FALSE(DemoPlayback);
    // A timed demo from the console that cannot start leaves the frames drawn and shown.
    C_ExecuteText(("timedemo " + dir + "nothere").c_str());
    EXPECT_TRUE(DemoNoDraw);
    EXPECT_TRUE(OneTicPerFrame);
    EXPECT_ANY_THROW(G_RunPendingActions());
    ErrorText[0] = 0;
    EXPECT_FALSE(DemoNoDraw);
    EXPECT_FALSE(DemoNoBlit);
    EXPECT_FALSE(OneTicPerFrame);
    // And so does one that is refused: the next demo plays untimed.
    WriteFile(dir + "classic.lmp", std::string(64, '\x02'));
    C_ExecuteText(("timedemo " + dir + "classic").c_str());
    EXPECT_ANY_THROW(G_RunPendingActions());
    ErrorText[0] = 0;
    EXPECT_FALSE(DemoNoDraw);
    std::string out = Play(PlainDemo());
    ASSERT_TRUE(DemoPlayback) << out;
    CaptureOutput();
    for (int t = 0; t < 40 && DemoPlayback; t++) G_RunTic(), GameTic++;
    out = CapturedOutput();
    EXPECT_NE(out.find("Demo ended."), std::string::npos) << out;
}

//
// The real program: record a scripted run, play it back, time it.
//
static std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

static const char *const SCRIPT =
    "wait 5; +forward; wait 30; -forward; +right; wait 20; -right; +attack; wait 15; -attack; "
    "+forward; +strafe; +left; wait 25; -forward; -strafe; -left; +use; wait 3; -use; name Someone; "
    "wait 10; stop; wait 3; quit\n";
static const int SCRIPTTICS = 108;  // tics of the script before "stop"

struct RecordAndReplay : testing::Test {
    std::string dir, wad;
    void SetUp() override {
        dir = MakeTempDir();
        wad = WriteMiniGame(dir, {Room()}, "game.wad");
        ASSERT_FALSE(wad.empty());
        ASSERT_TRUE(WriteFile(dir + "script.cfg", SCRIPT));
    }
    // Records the script on map with -digest; returns the digest lines.
    std::vector<std::string> Record(const std::string &iwad, const std::string &map, const std::string &demo,
                                    const std::string &script) {
        RunResult r = RunVelka({"-iwad", iwad, "-seed", "4242", "-record", demo, "-digest", dir + "rec.txt",
                                "-fastdemo", "+map", map, "+exec", script},
                               120);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Demo " + demo), std::string::npos) << r.output;
        return Lines(ReadFile(dir + "rec.txt"));
    }
};

TEST_F(RecordAndReplay, ReplayGivesTheSameDigests) {
    std::vector<std::string> recorded = Record(wad, "MAP01", dir + "small.lmp", dir + "script.cfg");
    ASSERT_GT(recorded.size(), (size_t)SCRIPTTICS);
    // The player moved: the state changed over the recorded tics.
    EXPECT_NE(recorded[2].substr(recorded[2].find(' ')),
              recorded[SCRIPTTICS - 1].substr(recorded[2].find(' ')));

    RunResult r = RunVelka(
        {"-iwad", wad, "-playdemo", dir + "small.lmp", "-digest", dir + "play.txt", "+wait", "115", "+quit"},
        60);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Demo ended."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("is now known as Someone"), std::string::npos) << r.output;
    std::vector<std::string> played = Lines(ReadFile(dir + "play.txt"));
    ASSERT_GT(played.size(), (size_t)SCRIPTTICS);
    for (int t = 0; t < SCRIPTTICS; t++) ASSERT_EQ(played[t], recorded[t]) << "tic " << t;
}

// The timed demo of the benchmarks, on the sample game's MAP02 with its crowd, replays tic for tic.
TEST_F(RecordAndReplay, TheBenchmarkDemoOfMap02ReplaysTheSame) {
    std::string here = __FILE__;
    std::string script = here.substr(0, here.rfind('/')) + "/../tools/demos/demo2.cfg";
    std::vector<std::string> recorded = Record(DataPath("sample.wad"), "MAP02", dir + "map02.lmp", script);
    ASSERT_GT(recorded.size(), 2000u);
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-timedemo", dir + "map02.lmp", "-nodraw",
                            "-digest", dir + "play.txt"},
                           120);
    EXPECT_NE(r.output.find("timed "), std::string::npos) << r.output;
    std::vector<std::string> played = Lines(ReadFile(dir + "play.txt"));
    ASSERT_GT(played.size(), 2000u);
    for (size_t t = 0; t + 1 < played.size(); t++) ASSERT_EQ(played[t], recorded[t]) << "tic " << t;
}

// The timed report goes to standard output and standard error and ends the program with a failure
// status, even when no tic of the clock has passed.
TEST_F(RecordAndReplay, TimedReport) {
    ASSERT_TRUE(WriteFile(dir + "still.lmp", PlainDemo()));
    const std::vector<std::vector<std::string>> modes = {
        {"-timedemo", dir + "still.lmp", "-nodraw"},
        {"-timedemo", dir + "still.lmp", "-noblit"},
        {"-fastdemo", dir + "still.lmp"},  // the normal loop on the counting clock
    };
    for (const std::vector<std::string> &mode : modes) {
        SCOPED_TRACE(mode[0] + " " + mode.back());
        std::vector<std::string> args = {"-iwad", wad};
        args.insert(args.end(), mode.begin(), mode.end());
        RunResult r = RunVelka(args, 60);
        EXPECT_GT(r.status, 0) << r.output;
        std::string line = "timed 12 gametics in ";
        size_t first = r.output.find(line);
        ASSERT_NE(first, std::string::npos) << r.output;
        EXPECT_NE(r.output.find(line, first + 1), std::string::npos) << r.output;  // twice: both streams
        EXPECT_EQ(r.output.find("inf fps"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("nan fps"), std::string::npos) << r.output;
    }
    // A timed demo that cannot be played ends the program too, so that no script waits at the console.
    RunResult r = RunVelka({"-iwad", wad, "-timedemo", dir + "nothere.lmp"}, 60);
    EXPECT_GT(r.status, 0);
    EXPECT_NE(r.output.find("Couldn't read file"), std::string::npos) << r.output;
    ASSERT_TRUE(WriteFile(dir + "classic.lmp", std::string(100, '\x02')));
    r = RunVelka({"-iwad", wad, "-timedemo", dir + "classic.lmp"}, 60);
    EXPECT_GT(r.status, 0);
    EXPECT_NE(r.output.find("Krag v1.9 demos are no longer supported."), std::string::npos) << r.output;
}
