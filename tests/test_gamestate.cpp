// The game ticker: pending actions, commands into players, game commands, consistency, respawning, the digest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "d_title.h"
#include "g_digest.h"
#include "g_game.h"
#include "g_level.h"
#include "i_system.h"
#include "m_random.h"
#include "mini_game.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "s_sound.h"
#include "test_support.h"
#include "wad_writer.h"
#include "z_zone.h"

// A single player's game without a level.
static void StartGame() {
    StartEngine({.zone = 1 << 20, .commands = true, .cvars = true});
    G_Init();
    NC_InitBuffers();
    PlayerInGame[0] = true;
    D_InitLocalUserInfo();
}

// Runs one tic as the loop does: the command of every player in the game is given for it first.
static std::string Tick() {
    CaptureOutput();
    G_RunTic();
    GameTic++;
    return CapturedOutput();
}

// A room with the starts of players 1 to 4 along y 128 (x 100, 200, 300, 400), three deathmatch
// starts (x 600, 800, 1000) and an imp; MAP02 is the same room.
static std::string Room(const char *name) {
    return std::string("map ") + name + R"(
format classic
sector a floor 8 ceiling 128 walls WALL1
  loop 0 0  0 256  1100 256  1100 0
thing 100 128 type 1
thing 200 128 type 2
thing 300 128 type 3
thing 400 128 type 4
thing 600 128 type 11
thing 800 128 type 11
thing 1000 128 type 11
thing 700 40 type 3001
)";
}

// Starts a game of the first count players on MAP01 of the room; a network game for more than one.
static void StartLevel(int count) {
    std::string wad = WriteMiniGame(MakeTempDir(), {Room("MAP01"), Room("MAP02")});
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .commands = true,
                             .cvars = true,
                             .files = {wad},
                             .palette = true,
                             .graphics = true,
                             .game = true}));
    NC_InitBuffers();
    for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i < count;
    NetGame = count > 1;
    G_InitLevels();
    D_InitLocalUserInfo();
    RunState = RS_LEVEL;
    CaptureOutput();
    G_StartNewGame("MAP01");
    CapturedOutput();
    for (int i = 0; i < count; i++) ASSERT_TRUE(players[i].body) << i;
}

static int CountActors(int type) {
    int n = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t) && ((Actor *)t)->type == type) n++;
    return n;
}

TEST(GameTicker, PendingActionsAreClearedBeforeTheyRun) {
    StartLevel(1);
    // A completed level shows its intermission; when that hands over, the next tic enters the
    // next level and the action is gone.
    G_LeaveLevel(0);
    Tick();
    EXPECT_EQ(RunState, RS_INTERMISSION);
    EXPECT_EQ(PendingAction, GA_NOTHING);
    G_AfterIntermission();
    Tick();
    EXPECT_STREQ(CurrentLevel.mapname, "MAP02");
    EXPECT_EQ(RunState, RS_LEVEL);
    EXPECT_EQ(PendingAction, GA_NOTHING);
    // An action that fails does not come back at the next tic.
    G_QueueNewGame("MAP09");
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(G_RunTic());
    EXPECT_EQ(PendingAction, GA_NOTHING);
    Tick();
    EXPECT_STREQ(CurrentLevel.mapname, "MAP02");
    // The victory action only clears; the full console is a run state of its own.
    PendingAction = GA_VICTORY;
    Tick();
    EXPECT_EQ(RunState, RS_LEVEL);
    PendingAction = GA_FULLCONSOLE;
    Tick();
    EXPECT_EQ(RunState, RS_FULLCONSOLE);
    // The screenshot's name is checked and freed.
    ScreenshotName = strdup("sub/shot.pcx");
    PendingAction = GA_SCREENSHOT;
    EXPECT_NE(Tick().find("is not a plain file name"), std::string::npos);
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

TEST(GameTicker, GameCommandsPauseAndSave) {
    StartGame();
    PlayerInGame[1] = true;
    TicCmds[1][0].buttons = TCB_SPECIAL | TCBS_PAUSE;
    GameTic = 0;
    Tick();
    EXPECT_TRUE(Paused);
    EXPECT_TRUE(S_SoundPaused());  // sound pauses with the game
    GameTic = 0;
    Tick();
    EXPECT_FALSE(Paused);
    EXPECT_FALSE(S_SoundPaused());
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

// "map" and "vxclev" would start a new game on one machine only: a network game refuses them and
// points at "changemap".
TEST(GameTicker, ANetworkGameRefusesMapAndVxclev) {
    for (const char *command : {"map MAP02", "vxclev 02"}) {
        SCOPED_TRACE(command);
        StartLevel(2);
        std::string out = ConsoleOutput(command);
        EXPECT_NE(out.find("changemap"), std::string::npos) << out;
        EXPECT_EQ(PendingAction, GA_NOTHING);
        EXPECT_TRUE(NetGame);
    }
    StartLevel(1);
    ConsoleOutput("map MAP02");
    EXPECT_EQ(PendingAction, GA_NEWGAME);
}

// The network loop reports each newly inconsistent player once on the console.
TEST(GameTicker, AConsistencyFailureIsReportedOncePerPlayer) {
    StartGame();
    PlayerInGame[1] = PlayerInGame[2] = true;
    NetGame = true;
    CaptureOutput();
    D_RunSingleTic();
    PlayerInconsistent[2] = true;
    D_RunSingleTic();
    D_RunSingleTic();
    PlayerInconsistent[1] = true;
    D_RunSingleTic();
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Consistency failure: player 3\nConsistency failure: player 2\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("Consistency failure: player 3", out.find("player 3") + 1), std::string::npos) << out;
    EXPECT_EQ(out.find("player 1\n"), std::string::npos) << out;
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
TEST(Respawning, EditorNumbersOfThePlayers) {
    const int types[MAXPLAYERS] = {1, 2, 3, 4, 4001, 4002, 4003, 4004};
    for (int i = 0; i < MAXPLAYERS; i++) EXPECT_EQ(G_PlayerStartType(i), types[i]);
}

TEST(Respawning, ASinglePlayerReloadsTheLevel) {
    StartLevel(1);
    players[0].lifestate = PST_REBORN;
    players[0].health = 0;
    Tick();  // the reload runs in the same tic
    EXPECT_EQ(PendingAction, GA_NOTHING);
    EXPECT_STREQ(CurrentLevel.mapname, "MAP01");
    EXPECT_EQ(players[0].lifestate, PST_LIVE);
    EXPECT_EQ(players[0].health, 100);
    ASSERT_TRUE(players[0].body);
    EXPECT_EQ(players[0].body->x, 100 * FRACUNIT);
}

TEST(Respawning, APlayerWhoseStartIsTakenUsesTheFirstFreeStart) {
    StartLevel(3);
    // Player 1 dies at its start, where an imp now stands; players 0 and 2 stand on theirs.
    Actor *old = players[1].body;
    old->flags &= ~MF_SOLID;
    old->health = 0;
    P_SpawnActor(200 * FRACUNIT, 128 * FRACUNIT, ONFLOORZ, MT_TROOP);
    Fixed oldz = old->z;
    LevelTime = 5;
    players[1].lifestate = PST_REBORN;
    Tick();
    // Player 4's start (the first free one) was used with player 1's number; its own number is back.
    ASSERT_TRUE(players[1].body);
    EXPECT_NE(players[1].body, old);
    EXPECT_EQ(players[1].body->x, 400 * FRACUNIT);
    EXPECT_EQ(players[1].body->y, 128 * FRACUNIT);
    EXPECT_EQ(playerstarts[3].type, 4);
    EXPECT_EQ(old->player, nullptr);
    EXPECT_EQ(BodyQueue[0], old);
    EXPECT_EQ(old->z, oldz);  // the test height is put back
    EXPECT_FALSE(old->flags & MF_SOLID);
    // A teleport fog 20 units ahead of the start (angle 0) at the floor.
    int fogs = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        if (!P_ThinkerIsActor(t) || ((Actor *)t)->type != MT_TFOG) continue;
        fogs++;
        EXPECT_NEAR(((Actor *)t)->x, 420 * FRACUNIT, 20);
        EXPECT_EQ(((Actor *)t)->z, 8 * FRACUNIT);
    }
    EXPECT_EQ(fogs, 1);
}

TEST(Respawning, TheFirstSpawnAvoidsAnEarlierPlayersSpot) {
    StartLevel(3);
    players[1].body = nullptr;  // not spawned yet
    EXPECT_FALSE(G_SpotIsFree(1, &playerstarts[0]));
    EXPECT_TRUE(G_SpotIsFree(1, &playerstarts[1]));
    EXPECT_TRUE(G_SpotIsFree(1, &playerstarts[2]));  // only earlier players count
    EXPECT_EQ(CountActors(MT_TFOG), 0);
}

TEST(Respawning, TheBodyQueueRemovesTheOldestOfThirtyTwo) {
    StartLevel(2);
    Actor *olds[33];
    for (int i = 0; i < 33; i++) {
        olds[i] = P_SpawnActor(900 * FRACUNIT, 200 * FRACUNIT, ONFLOORZ, MT_PLAYER);
        olds[i]->flags &= ~MF_SOLID;
        players[1].body = olds[i];
        ASSERT_TRUE(G_SpotIsFree(1, &playerstarts[3]));
    }
    EXPECT_TRUE(P_ActorRemoved(olds[0]));
    for (int i = 1; i < 33; i++) EXPECT_FALSE(P_ActorRemoved(olds[i])) << i;
    EXPECT_EQ(BodyQueue[0], olds[32]);
    players[2].camera = players[3].attacker = players[1].body = olds[5];
    G_ForgetActor(olds[5]);
    EXPECT_EQ(BodyQueue[5], nullptr);
    EXPECT_EQ(players[2].camera, nullptr);
    EXPECT_EQ(players[3].attacker, nullptr);
    EXPECT_EQ(players[1].body, nullptr);
    EXPECT_EQ(BodyQueue[6], olds[6]);
}

// A new level forgets every object of the old one: the body queue, the players' bodies,
// cameras and attackers. A level without player 1's start then stops the game.
TEST(Respawning, ALevelChangeForgetsTheOldObjects) {
    std::string nostart =
        "map MAP03\nformat classic\nsector a floor 8 ceiling 128 walls WALL1\n"
        "  loop 0 0  0 256  1100 256  1100 0\nthing 200 128 type 2\n";
    std::string wad = WriteMiniGame(MakeTempDir(), {Room("MAP01"), Room("MAP02"), nostart});
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .commands = true,
                             .cvars = true,
                             .files = {wad},
                             .palette = true,
                             .graphics = true,
                             .game = true}));
    NC_InitBuffers();
    PlayerInGame[0] = true;
    G_InitLevels();
    D_InitLocalUserInfo();
    RunState = RS_LEVEL;
    CaptureOutput();
    G_StartNewGame("MAP01");
    CapturedOutput();
    ASSERT_TRUE(players[0].body);
    Actor *corpse = P_SpawnActor(900 * FRACUNIT, 200 * FRACUNIT, ONFLOORZ, MT_PLAYER);
    BodyQueue[3] = corpse;
    BodyQueueCount = 4;
    players[0].attacker = players[1].camera = corpse;
    players[1].body = corpse;
    CaptureOutput();
    G_StartNewGame("MAP02");
    CapturedOutput();
    for (Actor *b : BodyQueue) EXPECT_EQ(b, nullptr);
    EXPECT_EQ(BodyQueueCount, 0);
    EXPECT_EQ(players[0].attacker, nullptr);
    EXPECT_EQ(players[1].camera, nullptr);
    EXPECT_EQ(players[1].body, nullptr);
    ASSERT_TRUE(players[0].body);
    EXPECT_EQ(players[0].body->x, 100 * FRACUNIT);

    CaptureOutput();
    G_StartNewGame("MAP03");
    EXPECT_EQ(players[0].body, nullptr);
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(G_RunTic());
    ErrorJumpArmed = false;
    CapturedOutput();
    EXPECT_NE(std::string(ErrorText).find("No player 1 start"), std::string::npos) << ErrorText;
}

TEST(Respawning, DeathmatchStartsAreDrawnFromStreamTwo) {
    StartLevel(2);
    C_LookupCVar("deathmatch")->value = 1;
    ASSERT_EQ(numdeathmatchstarts, 3);
    numdeathmatchstarts = 0;
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(G_RespawnPlayer(1));
    EXPECT_STREQ(ErrorText, "No deathmatch starts");
    numdeathmatchstarts = 3;

    M_ResetRandom();
    int expected = M_RandomByte(2) % 3;
    M_ResetRandom();
    players[1].body->flags &= ~MF_SOLID;
    G_RespawnPlayer(1);
    ASSERT_TRUE(players[1].body);
    EXPECT_EQ(players[1].body->x, deathmatchstarts[expected].x * FRACUNIT);
    EXPECT_EQ(deathmatchstarts[expected].type, 2);

    // Spawn farthest: the start whose nearest living body (player 0's at x 100) is farthest away.
    C_LookupCVar("dmflags")->value = 0x80;
    players[1].body->health = 0;
    G_PickDeathmatchStart(1);
    EXPECT_EQ(players[1].body->x, 1000 * FRACUNIT);
    EXPECT_EQ(deathmatchstarts[2].type, 2);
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
    P_ResetPlayer(3);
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
TEST(Digest, EveryPartOfTheStateChangesIt) {
    StartLevel(1);
    Actor *a = players[0].body;
    Actor *b = nullptr;
    for (Thinker *t = thinkercap.next; t != &thinkercap && !b; t = t->next)
        if (P_ThinkerIsActor(t) && ((Actor *)t)->type == MT_TROOP) b = (Actor *)t;
    ASSERT_TRUE(a && b);
    M_ResetRandom();
    uint64_t base = G_GameStateDigest();
    EXPECT_EQ(G_GameStateDigest(), base);
    std::vector<uint64_t> seen = {base};
    auto changed = [&](const char *what) {
        uint64_t d = G_GameStateDigest();
        for (uint64_t s : seen) EXPECT_NE(d, s) << what;
        seen.push_back(d);
    };
    b->velx = 1;
    changed("momentum");
    a->x += 1;
    changed("position");
    a->angle += ANG90;
    changed("angle");
    b->health = 3;
    changed("health");
    a->state = &States[1];
    changed("state");
    sectors[0].ceilingheight += FRACUNIT;
    changed("sector");
    LevelTime++;
    changed("level time");
    players[0].ammo[2] = 7;
    changed("inventory");
    M_RandomByte(7);
    changed("random stream");
    P_RemoveActor(b);  // removed objects do not count
    uint64_t without = G_GameStateDigest();
    b->x = 99;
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
