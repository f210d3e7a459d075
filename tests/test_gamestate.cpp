// The game ticker: pending actions, commands into players, game commands, consistency, respawning, the digest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_digest.h"
#include "g_game.h"
#include "i_input.h"
#include "i_system.h"
#include "m_random.h"
#include "p_mobj.h"
#include "test_support.h"
#include "wad_writer.h"
#include "z_zone.h"

static void StartGame() {
    Z_StartupBytes(1 << 20);
    C_RegisterCommandTable(DispatchCommands);
    C_RegisterCommandTable(CVarCommands);
    C_CreateStaticCVars();
    G_Init();
    NC_InitBuffers();
    PlayerInGame[0] = true;
    D_InitLocalUserInfo();
}

// Runs one tic as the loop does: the command of every player in the game is given for it first.
static std::string Tick() {
    testing::internal::CaptureStdout();
    G_RunTic();
    GameTic++;
    return testing::internal::GetCapturedStdout();
}

static std::vector<int> actions;
static void LoadLevel() { actions.push_back(GA_LOADLEVEL); }
static void NewGame() {
    actions.push_back(GA_NEWGAME);
    PendingAction = GA_LOADLEVEL;  // an action may ask for the next one
}
static void Failing() {
    actions.push_back(GA_SAVEGAME);
    I_RecoverableError("cannot save");
}
static int adjusted;
static void Adjust() { adjusted++; }

TEST(GameTicker, PendingActionsAreClearedBeforeTheyRun) {
    StartGame();
    GameLink.actions[GA_LOADLEVEL] = LoadLevel;
    GameLink.actions[GA_NEWGAME] = NewGame;
    GameLink.actions[GA_SAVEGAME] = Failing;
    GameLink.adjustconsole = Adjust;
    PendingAction = GA_NEWGAME;
    Tick();
    EXPECT_EQ(actions, (std::vector<int>{GA_NEWGAME, GA_LOADLEVEL}));
    EXPECT_EQ(adjusted, 2);
    EXPECT_EQ(PendingAction, GA_NOTHING);
    // An action that fails does not come back at the next tic.
    PendingAction = GA_SAVEGAME;
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(G_RunTic());
    EXPECT_EQ(PendingAction, GA_NOTHING);
    Tick();
    EXPECT_EQ(actions.size(), 3u);
    // The victory action only clears; the full console is the console state without its module.
    PendingAction = GA_VICTORY;
    Tick();
    PendingAction = GA_FULLCONSOLE;
    Tick();
    EXPECT_EQ(RunState, RS_FULLCONSOLE);
    EXPECT_EQ(actions.size(), 3u);
    ScreenshotName = (char *)malloc(8);
    PendingAction = GA_SCREENSHOT;
    Tick();
    EXPECT_EQ(ScreenshotName, nullptr);
}

TEST(GameTicker, CommandsReachThePlayersOfTheirTic) {
    StartGame();
    PlayerInGame[2] = true;
    TicCmds[0][3].forwardmove = 100;
    TicCmds[2][3].yaw = 7;
    TicCmds[2][4].yaw = 9;
    GameTic = 3;
    Tick();
    EXPECT_EQ(players[0].cmd.forwardmove, 100);
    EXPECT_EQ(players[2].cmd.yaw, 7);
    // With tic duplication 2 the slot changes every second tic.
    TicDup = 2;
    GameTic = 8;
    Tick();
    EXPECT_EQ(players[2].cmd.yaw, 9);
    Tick();
    EXPECT_EQ(players[2].cmd.yaw, 9);
}

static std::vector<int> recorded;
static void Record(int player, const TicCmd *cmd) { recorded.push_back(player * 1000 + cmd->yaw); }
static void Play(int player, TicCmd *cmd) { cmd->yaw = (int16_t)(500 + player); }

TEST(GameTicker, DemosRecordTheCommandsAndPlaybackReplacesThem) {
    StartGame();
    PlayerInGame[1] = true;
    GameLink.recordtic = Record;
    GameLink.playbacktic = Play;
    TicCmds[0][0].yaw = 7;
    TicCmds[1][0].yaw = 8;
    GameTic = 0;
    Tick();
    EXPECT_TRUE(recorded.empty());
    DemoRecording = true;
    GameTic = 0;
    Tick();
    EXPECT_EQ(recorded, (std::vector<int>{7, 1008}));
    DemoRecording = false;
    DemoPlayback = true;
    GameTic = 0;
    Tick();
    EXPECT_EQ(players[0].cmd.yaw, 500);
    EXPECT_EQ(players[1].cmd.yaw, 501);
}

TEST(GameTicker, GameCommandsPauseAndSave) {
    StartGame();
    PlayerInGame[1] = true;
    TicCmds[1][0].buttons = TCB_SPECIAL | TCBS_PAUSE;
    GameTic = 0;
    Tick();
    EXPECT_TRUE(Paused);
    EXPECT_TRUE(InputGame.paused());  // the input devices see it
    GameTic = 0;
    Tick();
    EXPECT_FALSE(Paused);
    EXPECT_FALSE(InputGame.paused());
    TicCmds[1][0].buttons = TCB_SPECIAL | TCBS_SAVEGAME | 5 << TCBS_SAVESHIFT;
    GameTic = 0;
    Tick();
    EXPECT_EQ(PendingAction, GA_SAVEGAME);
    EXPECT_EQ(SaveSlot, 5);
    EXPECT_STREQ(SaveDescription, "NET GAME");
}

TEST(GameTicker, TurboMovesAreNamed) {
    StartGame();
    snprintf(players[0].userinfo.name, MAXPLAYERNAME, "%%s");
    PlayerInGame[1] = true;
    snprintf(players[1].userinfo.name, MAXPLAYERNAME, "Fast");
    // Every 32 tics one of the first four players is looked at in turn.
    TicCmds[0][0].forwardmove = 50 * 256;  // the running speed at turbo 100
    TicCmds[1][0].forwardmove = 51 * 256;
    GameTic = 0;
    EXPECT_EQ(Tick(), "");  // player 0's turn, and its move is not too fast
    TicCmds[1][33 % BACKUPTICS].forwardmove = 51 * 256;
    GameTic = 33;
    EXPECT_EQ(Tick(), "");  // not a multiple of 32
    TicCmds[1][32 % BACKUPTICS].forwardmove = 51 * 256;
    GameTic = 32;
    EXPECT_EQ(Tick(), "Fast is turbo!\n");
    TicCmds[0][384 % BACKUPTICS].forwardmove = 51 * 256;
    GameTic = 384;  // player 0's turn again; the name is text, not a format
    EXPECT_EQ(Tick(), "%s is turbo!\n");
}

TEST(GameTicker, ConsistencyIsCheckedInNetworkGames) {
    StartGame();
    PlayerInGame[1] = true;
    NetGame = true;
    Actor body = {};
    body.x = 0x12345678;
    players[1].body = &body;
    // Until tic 13 nothing is compared; the values are recorded.
    for (GameTic = 0; GameTic <= 12;) Tick();
    EXPECT_FALSE(PlayerInconsistent[1]);
    EXPECT_EQ(Consistency[1][12 % BACKUPTICS], 0x5678);
    EXPECT_EQ(Consistency[0][12 % BACKUPTICS], 0);
    TicCmds[1][13 % BACKUPTICS].consistency = 0x5678;
    Tick();
    EXPECT_FALSE(PlayerInconsistent[1]);
    TicCmds[1][14 % BACKUPTICS].consistency = 0x5679;
    Tick();
    EXPECT_TRUE(PlayerInconsistent[1]);
    EXPECT_FALSE(PlayerInconsistent[0]);
}

TEST(GameTicker, NetworkCommandsRunWithTheTicTheyBelongTo) {
    StartGame();
    const byte tic[] = {0, 0, NC_PRINT, 'l', 'a', 't', 'e', 'r', '\n', 0, NC_USERCMD, 0};
    ByteReader r;
    M_InitReader(&r, tic, sizeof(tic));
    ASSERT_TRUE(NC_ReadTic(&TicCmds[0][6], &r, 0, 6));
    GameTic = 5;
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(Tick(), "later\n");
    EXPECT_EQ(Tick(), "");
}

TEST(GameTicker, TheTitlePageTimerAsksForTheNextPage) {
    StartGame();
    RunState = RS_DEMOSCREEN;
    PageTics = 1;
    Tick();
    EXPECT_FALSE(TitleStepPending);
    Tick();
    EXPECT_TRUE(TitleStepPending);
}

//
// Respawning.
//
static std::vector<int> placed;
static void Place(MapThing *start) { placed.push_back(start->type * 1000 + start->x); }
static Actor bodies[8];
static int nbodies;
static Actor *Spawn(Fixed x, Fixed y, Fixed z, int type) {
    Actor *a = &bodies[nbodies++ % 8];
    memset(a, 0, sizeof(*a));
    a->x = x;
    a->y = y;
    a->z = z;
    a->type = type;
    return a;
}
static std::vector<Actor *> removed;
static void Remove(Actor *a) { removed.push_back(a); }
static Fixed blockedx;
static bool Fits(Actor *body, Fixed x, Fixed) { return x != blockedx && (body->flags & MF_SOLID); }
static Fixed Floor(Fixed, Fixed) { return 8 * FRACUNIT; }

static MapThing starts[MAXPLAYERS];
static bool startfound[MAXPLAYERS];
static MapThing *dmstarts;
static int numdmstarts;
static int leveltime = 5;

static void StartLevel(int count) {
    StartGame();
    NetGame = true;
    for (int i = 0; i < count; i++) PlayerInGame[i] = true;
    for (int i = 0; i < MAXPLAYERS; i++) {
        starts[i] = {};
        starts[i].x = (int16_t)(100 * (i + 1));
        starts[i].type = (int16_t)G_PlayerStartType(i);
        startfound[i] = i < 4;
    }
    World.playerstarts = starts;
    World.playerstartfound = startfound;
    World.deathmatchstarts = &dmstarts;
    World.numdeathmatchstarts = &numdmstarts;
    World.leveltime = &leveltime;
    World.spawnactor = Spawn;
    World.removeactor = Remove;
    World.testposition = Fits;
    World.floorheightat = Floor;
    GameLink.placeplayer = Place;
}

TEST(Respawning, EditorNumbersOfThePlayers) {
    const int types[MAXPLAYERS] = {1, 2, 3, 4, 4001, 4002, 4003, 4004};
    for (int i = 0; i < MAXPLAYERS; i++) EXPECT_EQ(G_PlayerStartType(i), types[i]);
}

TEST(Respawning, ASinglePlayerReloadsTheLevel) {
    StartGame();
    players[0].lifestate = PST_REBORN;
    GameLink.actions[GA_LOADLEVEL] = LoadLevel;
    Tick();
    EXPECT_EQ(actions, (std::vector<int>{GA_LOADLEVEL}));  // the reload runs in the same tic
}

TEST(Respawning, APlayerWhoseStartIsTakenUsesTheFirstFreeStart) {
    StartLevel(3);
    Actor old = {};
    players[1].body = &old;
    old.player = &players[1];
    blockedx = 200 * FRACUNIT;  // player 1's own start
    players[1].lifestate = PST_REBORN;
    Tick();
    // Player 0's start (type 1) was free and used with player 1's number; its own number is back.
    EXPECT_EQ(placed, (std::vector<int>{2 * 1000 + 100}));
    EXPECT_EQ(starts[0].type, 1);
    EXPECT_EQ(old.player, nullptr);
    EXPECT_EQ(BodyQueue[0], &old);
    EXPECT_EQ(old.z, 0);  // the test height is put back
    EXPECT_FALSE(old.flags & MF_SOLID);
    // A teleport fog 20 units ahead of the start (angle 0) at the tested height.
    ASSERT_EQ(nbodies, 1);
    EXPECT_EQ(bodies[0].type, MT_TFOG);
    EXPECT_NEAR(bodies[0].x, 120 * FRACUNIT, 20);
    EXPECT_EQ(bodies[0].z, 8 * FRACUNIT);
}

TEST(Respawning, TheFirstSpawnAvoidsAnEarlierPlayersSpot) {
    StartLevel(3);
    Actor zero = {}, two = {};
    zero.x = 300 * FRACUNIT;
    two.x = 400 * FRACUNIT;
    players[0].body = &zero;
    players[2].body = &two;
    EXPECT_FALSE(G_SpotIsFree(1, &starts[2]));
    EXPECT_TRUE(G_SpotIsFree(1, &starts[1]));
    EXPECT_TRUE(G_SpotIsFree(1, &starts[3]));  // only earlier players count
    EXPECT_EQ(nbodies, 0);
}

TEST(Respawning, TheBodyQueueRemovesTheOldestOfThirtyTwo) {
    StartLevel(2);
    static Actor olds[40];
    for (int i = 0; i < 33; i++) {
        players[1].body = &olds[i];
        ASSERT_TRUE(G_SpotIsFree(1, &starts[1]));
    }
    EXPECT_EQ(removed, (std::vector<Actor *>{&olds[0]}));
    EXPECT_EQ(BodyQueue[0], &olds[32]);
    players[2].camera = players[3].attacker = players[1].body = &olds[5];
    G_ForgetActor(&olds[5]);
    EXPECT_EQ(BodyQueue[5], nullptr);
    EXPECT_EQ(players[2].camera, nullptr);
    EXPECT_EQ(players[3].attacker, nullptr);
    EXPECT_EQ(players[1].body, nullptr);
    EXPECT_EQ(BodyQueue[6], &olds[6]);
}

TEST(Respawning, DeathmatchStartsAreDrawnFromStreamTwo) {
    StartLevel(2);
    C_LookupCVar("deathmatch")->value = 1;
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(G_RespawnPlayer(1));
    EXPECT_STREQ(ErrorText, "No deathmatch starts");

    MapThing dm[3] = {};
    for (int i = 0; i < 3; i++) dm[i].x = (int16_t)(1000 + i);
    dmstarts = dm;
    numdmstarts = 3;
    M_ResetRandom();
    int expected = M_RandomByte(2) % 3;
    M_ResetRandom();
    Actor old = {};
    players[1].body = &old;
    G_RespawnPlayer(1);
    EXPECT_EQ(placed, (std::vector<int>{2 * 1000 + 1000 + expected}));
    EXPECT_EQ(dm[expected].type, 2);

    // Spawn farthest: the start whose nearest living body is farthest away.
    placed.clear();
    C_LookupCVar("dmflags")->value = 0x80;
    Actor zero = {};
    zero.x = 1002 * FRACUNIT;
    zero.health = 100;
    players[0].body = &zero;
    G_PickDeathmatchStart(1);
    EXPECT_EQ(placed, (std::vector<int>{2 * 1000 + 1000}));
}

TEST(Respawning, ResetKeepsTheScoresAndTheDescription) {
    StartGame();
    Player *p = &players[3];
    p->frags[1] = 4;
    p->fragtotal = 4;
    p->killtally = 10;
    p->secrettally = 2;
    snprintf(p->userinfo.name, MAXPLAYERNAME, "Kept");
    p->health = -20;
    p->ammo[AMMO_SHELLS] = 40;
    p->ownedweapons[WP_BFG] = 1;
    p->lifestate = PST_REBORN;
    G_ResetPlayer(3);
    EXPECT_EQ(p->frags[1], 4);
    EXPECT_EQ(p->fragtotal, 4);
    EXPECT_EQ(p->killtally, 10);
    EXPECT_EQ(p->secrettally, 2);
    EXPECT_STREQ(p->userinfo.name, "Kept");
    EXPECT_EQ(p->health, 100);
    EXPECT_EQ(p->lifestate, PST_LIVE);
    EXPECT_EQ(p->ammo[AMMO_SHELLS], 0);
    EXPECT_EQ(p->ammo[AMMO_BULLETS], 50);
    EXPECT_EQ(p->ownedweapons[WP_BFG], 0);
    EXPECT_EQ(p->ownedweapons[WP_PISTOL], 1);
    EXPECT_EQ(p->heldweapon, WP_PISTOL);
    EXPECT_TRUE(p->fireheld && p->useheld);
    EXPECT_EQ(p->ammolimit[AMMO_CELLS], MaxAmmo[AMMO_CELLS]);
}

TEST(Spying, TheViewStepsThroughThePlayersInTheGame) {
    StartGame();
    PlayerInGame[3] = PlayerInGame[6] = true;
    Actor b3 = {}, b6 = {};
    players[3].body = &b3;
    players[6].body = &b6;
    C_ExecuteText("spynext");
    EXPECT_EQ(DisplayPlayer, 0);  // only in a level
    RunState = RS_LEVEL;
    C_ExecuteText("spynext");
    EXPECT_EQ(DisplayPlayer, 3);
    EXPECT_EQ(players[0].camera, &b3);
    C_ExecuteText("spynext; spynext");
    EXPECT_EQ(DisplayPlayer, 0);
    C_ExecuteText("spyprev");
    EXPECT_EQ(DisplayPlayer, 6);
    C_LookupCVar("deathmatch")->value = 1;
    C_ExecuteText("spyprev");
    EXPECT_EQ(DisplayPlayer, 6);
}

//
// The digest.
//
static Thinker cap;
static bool Live(const Thinker *t) { return t->function != nullptr; }
static void Think(Thinker *) {}

TEST(Digest, EveryPartOfTheStateChangesIt) {
    StartGame();
    static Actor a = {}, b = {};
    cap.next = &a.thinker;
    a.thinker.next = &b.thinker;
    b.thinker.next = &cap;
    a.thinker.function = b.thinker.function = Think;
    static Sector secs[2] = {};
    static Sector *secptr = secs;
    static int numsecs = 2;
    World.thinkers = &cap;
    World.islive = Live;
    World.sectors = &secptr;
    World.numsectors = &numsecs;
    M_ResetRandom();
    uint64_t base = G_GameStateDigest();
    EXPECT_EQ(G_GameStateDigest(), base);
    std::vector<uint64_t> seen = {base};
    auto changed = [&](const char *what) {
        uint64_t d = G_GameStateDigest();
        for (uint64_t s : seen) EXPECT_NE(d, s) << what;
        seen.push_back(d);
    };
    b.velx = 1;
    changed("momentum");
    a.x = 1;
    changed("position");
    a.angle = ANG90;
    changed("angle");
    b.health = 3;
    changed("health");
    a.state = &States[1];
    changed("state");
    secs[1].ceilingheight = FRACUNIT;
    changed("sector");
    static int clock = 0;
    World.leveltime = &clock;
    clock = 1;
    changed("level time");
    players[0].ammo[2] = 1;
    changed("inventory");
    M_RandomByte(7);
    changed("random stream");
    a.thinker.function = nullptr;  // removed objects do not count
    b.velx = 0;
    uint64_t without = G_GameStateDigest();
    a.x = 99;
    EXPECT_EQ(G_GameStateDigest(), without);
}

static std::vector<std::string> DigestLines(const std::string &text) {
    std::vector<std::string> rows;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        rows.push_back(text.substr(at, nl - at));
    return rows;
}

static std::string RunWithDigest(const std::string &dir, const std::vector<std::string> &args,
                                 const char *name) {
    std::string path = dir + name;
    std::vector<std::string> all = {"-digest", path};
    all.insert(all.end(), args.begin(), args.end());
    RunResult r = RunVelka(all, 30, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    return ReadFile(path);
}

// Runs of the program with one seed write the same digest, one line per tic, as the level runs.
TEST(Digest, RunsWithOneSeedWriteTheSameLines) {
    std::string dir = MakeTempDir();
    std::string base = DataPath("sample.wad");
    std::vector<std::string> args = {"-iwad", base, "-seed", "5", "+map", "MAP01", "+wait", "15", "+quit"};
    std::string first = RunWithDigest(dir, args, "a.txt");
    EXPECT_EQ(RunWithDigest(dir, args, "b.txt"), first);
    args[3] = "6";
    std::string other = RunWithDigest(dir, args, "c.txt");

    std::vector<std::string> rows = DigestLines(first), otherrows = DigestLines(other);
    ASSERT_GE(rows.size(), 12u) << first;
    ASSERT_EQ(otherrows.size(), rows.size());
    int differing = 0, changes = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        char hex[17];
        int tic;
        ASSERT_EQ(sscanf(rows[i].c_str(), "%d %16[0-9a-f]", &tic, hex), 2) << rows[i];
        EXPECT_EQ(tic, (int)i);
        EXPECT_EQ(strlen(hex), 16u);
        differing += rows[i] != otherrows[i];
        changes += i > 0 && rows[i].substr(rows[i].find(' ')) != rows[i - 1].substr(rows[i - 1].find(' '));
    }
    EXPECT_GT(differing, 0);                   // another seed, another game
    EXPECT_EQ(changes, (int)rows.size() - 1);  // the level's clock runs
}
