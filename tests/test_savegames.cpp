// Savegames and level snapshots: a loaded game goes on as the saved one, hubs keep their levels, the
// stored record layouts, the LZO blocks, atomic writes, and cut or corrupted files refused untouched.
#include <gtest/gtest.h>

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "c_cvars.h"
#include "d_player.h"
#include "g_digest.h"
#include "g_game.h"
#include "g_level.h"
#include "g_save.h"
#include "g_state.h"
#include "i_system.h"
#include "m_random.h"
#include "mini_game.h"
#include "p_acs.h"
#include "p_ceiling.h"
#include "p_doors.h"
#include "p_info.h"
#include "p_lights.h"
#include "p_mobj.h"
#include "p_plats.h"
#include "p_poly.h"
#include "p_quake.h"
#include "p_scroll.h"
#include "p_setup.h"
#include "p_switch.h"
#include "r_data.h"
#include "p_tick.h"
#include "s_sndseq.h"
#include "s_sound.h"
#include "test_support.h"
#include "v_palette.h"

// The argument is multiplied as an integer before the cast, so fractions are added separately:
// U(2) + FRACUNIT / 4 stands for 2.25 map units.
#define U(v) ((Fixed)((v)*FRACUNIT))

// A line counts only once its newline is there: "a\nb" gives just "a". Empty lines are kept, so
// list positions stay those of the file.
static std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

// Runs of spaces give no empty words, since a word is stored only when sp lies beyond start. An
// argument that itself contains a space cannot be made this way, which is why the tests write the
// save command as one element of the list.
static std::vector<std::string> Words(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t sp = text.find(' ', start);
        if (sp == std::string::npos) sp = text.size();
        if (sp > start) out.push_back(text.substr(start, sp - start));
        start = sp + 1;
    }
    return out;
}

// The digest values of a digest file, without the tic numbers.
static std::vector<std::string> DigestValues(const std::string &path) {
    std::vector<std::string> out;
    // The tic number has to go because the compared runs count their tics from different starts. A
    // line without a space is kept whole, as npos + 1 wraps round to 0.
    for (const std::string &l : Lines(ReadFile(path))) out.push_back(l.substr(l.find(' ') + 1));
    return out;
}

//
// The real program: "save", "load" and -loadgame in scripted runs.
//
TEST(SaveCommands, ALoadedGameGoesOnAsTheSavedOne) {
    std::string dir = MakeTempDir();
    // MAP02 of the sample game has its crowd of monsters; the player walks and fires into it.
    const std::vector<std::string> after =
        Words("+wait 1 +forward +attack +wait 30 -forward +right +wait 40 -right +forward +wait 60 +quit");
    // The save command with its quoted description is a single argument, so the spaces inside it
    // do not split it into further arguments.
    std::vector<std::string> args = {"-iwad",
                                     DataPath("sample.wad"),
                                     "-seed",
                                     "5",
                                     "-digest",
                                     dir + "d1",
                                     "+map",
                                     "MAP02",
                                     "+wait",
                                     "40",
                                     "+save quilsv3 \"before the crowd\""};
    args.insert(args.end(), after.begin(), after.end());
    RunResult saved = RunVelka(args, 120, dir);
    ASSERT_EQ(saved.status, 0) << saved.output;
    EXPECT_NE(saved.output.find("game saved."), std::string::npos) << saved.output;
    // The description stands at the very start of the file, and "before the crowd" is exactly 16
    // characters long.
    EXPECT_EQ(ReadFile(dir + "quilsv3.zds").substr(0, 16), std::string("before the crowd"));

    // By the slot on the command line, and by the file name in the console: the same tics follow.
    const std::vector<std::vector<std::string>> loads = {{"-loadgame", "3"}, {"+load quilsv3.zds"}};
    std::vector<std::string> d1 = DigestValues(dir + "d1");
    // The waits add up to 40 + 1 + 30 + 40 + 60 = 171 tics. The run that loads has just the last
    // 131 of them, hence its lower bound of 130 further down.
    ASSERT_GE(d1.size(), 170u);
    for (const std::vector<std::string> &how : loads) {
        // The seed differs from that of the saving run (9 against 5), so the digests can agree
        // only if the state of the random numbers comes out of the savegame.
        args = {"-iwad", DataPath("sample.wad"), "-seed", "9", "-digest", dir + "d2"};
        args.insert(args.end(), how.begin(), how.end());
        args.insert(args.end(), after.begin(), after.end());
        RunResult loaded = RunVelka(args, 120, dir);
        ASSERT_EQ(loaded.status, 0) << loaded.output;
        std::vector<std::string> d2 = DigestValues(dir + "d2");
        ASSERT_GE(d2.size(), 130u);
        // The save ran in tic 39 of the first run; the load in tic 0 of the second.
        for (size_t t = 0; t + 40 < d1.size() && t < d2.size(); t++)
            ASSERT_EQ(d2[t], d1[t + 39]) << how[0] << " tic " << t;
    }
}

// Two loads fail in one run, one on a file cut to half its length and one on a name that does not
// exist. The echo placed after them shows that the console commands behind a failed load are still
// carried out.
TEST(SaveCommands, ACutOrMissingSavegameIsRefusedAndTheProgramGoesOn) {
    std::string dir = MakeTempDir();
    RunResult saved = RunVelka(
        {"-iwad", DataPath("sample.wad"), "+map", "MAP01", "+wait", "5", "+save good", "+wait", "2", "+quit"},
        60, dir);
    ASSERT_EQ(saved.status, 0) << saved.output;
    std::string good = ReadFile(dir + "good.zds");
    // Half of more than 200 bytes reaches past the fixed fields, which end at byte 56, so the cut
    // file fails on its contents and not for lack of a header.
    ASSERT_GT(good.size(), 200u);
    ASSERT_TRUE(WriteFile(dir + "cut.zds", good.substr(0, good.size() / 2)));
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "+load cut", "+wait", "3", "+load nosuch",
                            "+wait", "3", "+echo still here", "+quit"},
                           60, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Bad savegame: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Couldn't read file nosuch.zds"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("still here"), std::string::npos) << r.output;
}

//
// In the engine: a level with movers, lights, a stasis crusher and monsters.
//
struct Saves : testing::Test {
    std::string dir;
    void SetUp() override { dir = MakeTempDir(); }
    // Writes the map sources into one WAD, with a MAPINFO lump when text for it is given, and
    // starts the engine on that file. Call it before G_StartNewGame. Its ASSERTs leave just this
    // helper, since a fatal gtest failure returns from the function it stands in.
    void Open(const std::vector<std::string> &maps, const std::string &mapinfo = "") {
        std::string path = WriteMiniGame(dir, maps, "game.wad", [&](WadWriter &wad) {
            if (!mapinfo.empty()) wad.add("MAPINFO", mapinfo);
        });
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .cvars = true,
                                 .files = {path},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true,
                                 .levels = true}));
    }
};

// Rooms in a row, 128 wide: the player's room, a door (tag 1), a lift (tag 2), a flashing room (tag 3)
// and a crusher (tag 4) with an imp under it; imps stand in the player's room.
static std::string MoversMap(const char *name = "MAP01") {
    // The order of this table is the sector numbering the tests use: sectors[1] is the door,
    // sectors[2] the lift, sectors[3] the flashing room. The door's floor and ceiling are both 0,
    // so it starts shut.
    struct Room {
        int floor, ceiling, tag;
    } rooms[] = {{0, 128, 0}, {0, 0, 1}, {64, 192, 2}, {0, 160, 3}, {0, 128, 4}};
    std::string src = std::string("map ") + name + "\nformat extended\n";
    for (int i = 0; i < 5; i++) {
        char buf[300];
        // Room i covers x from 128i to 128i + 128, sharing each inner edge with its neighbour.
        // Room 4 thus runs from 512 to 640, and the imp placed at x 576 stands in the middle of it
        // under the crusher.
        int x0 = 128 * i, x1 = x0 + 128;
        snprintf(buf, sizeof buf,
                 "sector r%d floor %d ceiling %d tag %d light 160 walls WALL1 face WALL1\n  loop %d 0 %d 256 "
                 "%d 256 %d 0\n",
                 i, rooms[i].floor, rooms[i].ceiling, rooms[i].tag, x0, x0, x1, x1);
        src += buf;
    }
    return src +
           "thing 32 128 type 1 angle 0\n"
           "thing 96 40 type 3001 angle 90\n"
           "thing 100 220 type 3001 angle 270\n"
           "thing 576 128 type 3001 angle 180\n"
           "thing 448 128 type 2014\n";
}

// What a tic of the scripted game does before it runs: the player's command and the specials started.
static void ScriptTic(int tic) {
    // The command depends on nothing but the tic number, so a run repeated from tic 51 gets the
    // same input as the first. It is cleared beforehand, as the attack button of the tic before
    // would otherwise stay pressed.
    TicCmd &cmd = players[0].cmd;
    cmd = {};
    // The player walks in tics 0 to 19, stands in tics 20 to 39 and so on. With the turns
    // repeating every 30 tics and the shots every 7, the input keeps changing its combination.
    cmd.forwardmove = (tic / 20) % 2 ? 0 : 25;
    cmd.yaw = (int16_t)(tic % 30 < 10 ? 300 : -300);
    if (tic % 7 < 3) cmd.buttons = TCB_ATTACK;
    switch (tic) {
    case 2:
        P_StartDoor(DOOR_RAISE, nullptr, nullptr, 1, U(2) + FRACUNIT / 4, 20, 0);  // fractional heights
        P_StartPlatform(2, nullptr, PLAT_PERPETUAL, 0, U(3) + FRACUNIT / 2, 15, 8, 0);
        P_StartStrobe(&sectors[3], -1, -1, 5, 35, false);
        P_StartLightFlash(&sectors[0]);
        P_StartGlow(&sectors[2]);
        P_StartCeilingMove(6, nullptr, 4, U(1), U(1), U(2), 0, 10, 0, 0);
        break;
    case 40: P_StopCrushingCeilings(4); break;  // in stasis from here
    // This tic and the quake's lie after the save at tic 51, so the uninterrupted and the resumed
    // run each meet them with their own copy of the level.
    case 90: P_StartCeilingMove(6, nullptr, 4, U(1), U(1), U(2), 0, 10, 0, 0); break;
    case 95: P_StartQuake(0, 2, 50, 1, 4); break;
    }
}

// Everything the snapshot stores, and the digest of the game state.
static std::string TicState() {
    // The stream holds the level, but not the random state or the player record. Both are
    // appended, because two games that look alike now could still draw different numbers or carry
    // different weapons in the next tic.
    std::vector<byte> stream = G_LevelStateStream();
    char digest[32];
    snprintf(digest, sizeof digest, "%016llx ", (unsigned long long)G_GameStateDigest());
    byte random[RANDOMSTATESIZE];
    M_PackRandomState(random);
    byte player[SAVE_PLAYERSIZE];
    G_PackPlayer(player, &players[0]);
    // The first and last four bytes of the player record are left out of the comparison. The
    // strings are built with explicit lengths, since the binary data contains zero bytes.
    return digest + std::string(stream.begin(), stream.end()) +
           std::string(random, random + RANDOMSTATESIZE) +
           std::string(player + 4, player + SAVE_PLAYERSIZE - 4);
}

// The range is half open: RunTics(51, 200) plays tics 51 to 199 and returns 149 states, where
// entry 0 is the state after tic 51. The command is set before P_PlayTick, which acts on it.
static std::vector<std::string> RunTics(int from, int to) {
    std::vector<std::string> states;
    for (int t = from; t < to; t++) {
        ScriptTic(t);
        P_PlayTick();
        states.push_back(TicState());
    }
    return states;
}

TEST_F(Saves, ALoadedGameGoesOnAsTheSavedOneWithMoversLightsAndAStasisCrusher) {
    Open({MoversMap()});
    // One engine does everything: it plays to the save, plays on to record what should happen,
    // then loads the file and plays the same tics again. The load therefore has to replace a level
    // that has moved 149 tics further.
    G_StartNewGame("MAP01");
    // Saved with the door on its way up (fractional heights), the crusher in stasis (tic 51) and moving again after the load (tic 90); the quake comes later still.
    RunTics(0, 51);
    // A height between whole units is the hard case: a record that kept whole units alone would
    // put the door back slightly off, and the states would part soon after the load.
    ASSERT_NE(sectors[1].ceilingheight & 0xffff, 0) << "the door stands between whole units";
    ASSERT_EQ(P_FirstActive(ActiveCeilings)->direction, 0) << "the crusher rests in stasis";
    // The request just notes the file name; the saving is done by G_RunPendingActions, which is
    // why the output capture may start between the two. The name is given without its extension,
    // and the file appears as movers.zds.
    G_RequestSaveFile((dir + "movers").c_str(), "movers");
    CaptureOutput();
    G_RunPendingActions();
    EXPECT_NE(CapturedOutput().find("game saved."), std::string::npos);
    EXPECT_EQ(G_LevelRecord("MAP01")->snapshot, nullptr) << "a stale snapshot would come back on a revisit";
    std::vector<std::string> uninterrupted = RunTics(51, 200);

    G_RequestLoad((dir + "movers.zds").c_str());
    G_RunPendingActions();
    ASSERT_EQ(RunState, RS_LEVEL);
    // The crusher is back once, in stasis, in its sector's slot and its list.
    int ceilings = 0;
    // Walks the list of active ceilings to catch a crusher restored twice as well as one lost. In
    // stasis its direction is 0 and its think function null, so it does not run, yet it must keep
    // the sector's slot for a later start to find it.
    for (CeilingMover *m = P_FirstActive(ActiveCeilings); m; m = P_NextActive(ActiveCeilings, m)) {
        ceilings++;
        EXPECT_EQ(m->direction, 0);
        EXPECT_EQ(m->thinker.function, nullptr);
        EXPECT_EQ(sectors[m->sector].ceilingdata, m);
    }
    EXPECT_EQ(ceilings, 1);
    EXPECT_NE(sectors[1].ceilingdata, nullptr) << "the door holds its sector's slot";
    EXPECT_NE(sectors[2].floordata, nullptr) << "the lift holds its sector's slot";
    std::vector<std::string> resumed = RunTics(51, 200);
    // The states are compared with == inside ASSERT_TRUE, so a difference reports its tic number
    // instead of printing two long binary strings.
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t t = 0; t < resumed.size(); t++)
        ASSERT_TRUE(resumed[t] == uninterrupted[t]) << "tic " << 51 + t;
    // The crusher and the fire did their work.
    int imps = 0, dead = 0;
    // The thinker list is a ring closed by thinkercap and mixes actors with movers and lights. The
    // type test must come before the cast, and removed actors may still be linked.
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        if (!P_ThinkerIsActor(t) || P_ActorRemoved((Actor *)t) || ((Actor *)t)->type != MT_TROOP) continue;
        imps++;
        dead += ((Actor *)t)->health <= 0;
    }
    // All three imps of the map are counted, corpses included, because a dead imp remains an actor
    // with health at or below 0.
    EXPECT_EQ(imps, 3);
    EXPECT_GT(dead, 0);
}

// The rooms of MoversMap with a wall that scrolls and a room with a current and a wind beside them.
TEST_F(Saves, ScrollersAndPushersGoOnAfterALoad) {
    // The added room joins the crusher's room at x 640. The first line lies on the west wall of
    // the player's room, while the second stands free inside the new room and names it by its tag
    // 9.
    std::string map = MoversMap() +
                      "sector r5 floor 0 ceiling 128 special 201 tag 9 light 160 walls WALL1\n"
                      "  loop 640 0 640 256 768 256 768 0\n"
                      "line 0 256 0 0 special 100 args 64 0 0 0 0\n"
                      "line 650 20 700 40 special 218 args 9 0 0 0 0\n"
                      "thing 700 128 type 3001 angle 0\n";
    Open({map});
    G_StartNewGame("MAP01");
    // Both kinds are counted by their think functions before anything is saved. If the map made
    // none, the comparison below would hold without testing scrollers or pushers at all.
    int scrollers = 0, pushers = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        scrollers += t->function == P_ScrollerThinker;
        pushers += t->function == P_PusherThinker;
    }
    ASSERT_GT(scrollers, 0);
    ASSERT_GT(pushers, 0);
    RunTics(0, 30);
    G_RequestSaveFile((dir + "scroll").c_str(), "scroll");
    G_RunPendingActions();
    std::vector<std::string> uninterrupted = RunTics(30, 90);
    G_RequestLoad((dir + "scroll.zds").c_str());
    G_RunPendingActions();
    ASSERT_EQ(RunState, RS_LEVEL);
    std::vector<std::string> resumed = RunTics(30, 90);
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t t = 0; t < resumed.size(); t++)
        ASSERT_TRUE(resumed[t] == uninterrupted[t]) << "tic " << 30 + t;
}

// A switch pressed just before the save still flips back after the load, on the same tic.
TEST_F(Saves, ASwitchWaitingToFlipBackGoesOnAfterALoad) {
    Open({MoversMap()});
    G_StartNewGame("MAP01");
    RunTics(0, 10);
    // The side is reached through lines[0] again after the load rather than through this pointer,
    // as loading sets the level up anew.
    Side *side = &sides[lines[0].sidenum[0]];
    int wall = R_FindTexture("WALL1"), door = R_FindTexture("DOOR1");
    ASSERT_GE(door, 0);
    side->midtexture = (int16_t)door;  // as a switch pressed on: it puts WALL1 back in 35 tics
    // The timer is set to 35 before tic 10. Tics 10 to 19 take ten off it, so the save holds 25,
    // and the flip falls within tics 20 to 59 of both runs.
    P_QueueButtonReset(&lines[0], BUTTON_MIDDLE, wall, 35, 0, 0);
    RunTics(10, 20);
    G_RequestSaveFile((dir + "switch").c_str(), "switch");
    G_RunPendingActions();
    std::vector<std::string> uninterrupted = RunTics(20, 60);
    ASSERT_EQ(sides[lines[0].sidenum[0]].midtexture, wall);
    G_RequestLoad((dir + "switch.zds").c_str());
    G_RunPendingActions();
    ASSERT_EQ(RunState, RS_LEVEL);
    ASSERT_EQ(sides[lines[0].sidenum[0]].midtexture, door);
    ASSERT_NE(PendingButtons, nullptr);
    // 35 - 10 = 25: the timer must be the one from the file, not started afresh and not used up by
    // the 40 tics played since the save.
    EXPECT_EQ(PendingButtons->timer, 25);
    std::vector<std::string> resumed = RunTics(20, 60);
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t t = 0; t < resumed.size(); t++)
        ASSERT_TRUE(resumed[t] == uninterrupted[t]) << "tic " << 20 + t;
    EXPECT_EQ(sides[lines[0].sidenum[0]].midtexture, wall);
}

TEST_F(Saves, AHubKeepsItsLevelsAcrossVisits) {
    const char *mapinfo = R"(
map MAP01 "One" next MAP02 cluster 1
map MAP02 "Two" next MAP01 cluster 1
clusterdef 1 hub
)";
    Open({MoversMap("MAP01"), MoversMap("MAP02")}, mapinfo);
    // MAP01 is played and changed, left for MAP02 and entered again. Being in one hub cluster, it
    // must come back from its snapshot and not as a new level.
    G_StartNewGame("MAP01");
    RunTics(0, 50);
    std::string before = TicState();
    Actor *imp = nullptr;
    // The loop has no break, so imp ends up as the last one in the list. Removing it after the
    // loop keeps the walk away from a thinker that is being taken out.
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && ((Actor *)t)->type == MT_TROOP) imp = (Actor *)t;
    ASSERT_NE(imp, nullptr);
    P_RemoveActor(imp);  // gone for good
    // The kill count and the lift height are noted just before leaving. A level set up afresh
    // would have the lift at its starting height of 64 and three imps again.
    int kills = TotalKills;
    Fixed liftheight = sectors[2].floorheight;
    G_LeaveLevel(0);
    G_RunPendingActions();
    ASSERT_STREQ(CurrentLevel.mapname, "MAP02");
    EXPECT_NE(G_LevelRecord("MAP01")->snapshot, nullptr);
    // Read right after MAP02 is entered. Ten tics are played there, so MAP01 must come back with
    // this value plus 10 and not with the time at which it was left.
    int leveltime = LevelTime;
    RunTics(0, 10);
    G_LeaveLevel(0);
    G_RunPendingActions();
    ASSERT_STREQ(CurrentLevel.mapname, "MAP01");
    EXPECT_EQ(G_LevelRecord("MAP01")->snapshot, nullptr) << "restored and detached";
    EXPECT_NE(G_LevelRecord("MAP02")->snapshot, nullptr);
    EXPECT_EQ(LevelTime, leveltime + 10) << "the clock goes on through the hub";
    EXPECT_EQ(sectors[2].floorheight, liftheight);
    EXPECT_EQ(TotalKills, kills);
    int imps = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t) && ((Actor *)t)->type == MT_TROOP) imps++;
    EXPECT_EQ(imps, 2);
    // The player who arrives must have a living link in both directions: players[0] points to a
    // body that has not been removed, and that body points back to players[0].
    ASSERT_NE(players[0].body, nullptr);
    EXPECT_FALSE(P_ActorRemoved(players[0].body));
    EXPECT_EQ(players[0].body->player, &players[0]);
    RunTics(50, 80);  // the restored movers go on
    EXPECT_NE(before, TicState());
}

// Counts the imps that have not been removed from the level. Health is not looked at, so corpses
// count too, which keeps the numbers steady whatever the player shot.
static int LiveImps() {
    int imps = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t) && ((Actor *)t)->type == MT_TROOP) imps++;
    return imps;
}

TEST_F(Saves, ASavegameCarriesTheHubsLevels) {
    const char *mapinfo = R"(
map MAP01 "One" next MAP02 cluster 1
map MAP02 "Two" next MAP01 cluster 1
clusterdef 1 hub
)";
    Open({MoversMap("MAP01"), MoversMap("MAP02")}, mapinfo);
    G_StartNewGame("MAP01");
    RunTics(0, 20);
    // The walk stops after the first removal, so it does not go on from a thinker that has just
    // been removed.
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && ((Actor *)t)->type == MT_TROOP) {
            P_RemoveActor((Actor *)t);
            break;
        }
    ASSERT_EQ(LiveImps(), 2);
    G_LeaveLevel(0);
    G_RunPendingActions();
    ASSERT_STREQ(CurrentLevel.mapname, "MAP02");
    // The save is made in MAP02, while MAP01 exists just as a stored snapshot. The file thus has
    // to hold two levels, the running one and the one that was left.
    G_RequestSaveFile((dir + "hub").c_str(), "hub");
    G_RunPendingActions();
    G_StartNewGame("MAP01");  // a new game forgets the hub
    EXPECT_EQ(G_LevelRecord("MAP01")->snapshot, nullptr);
    // Three imps prove that the new game really started over. The two found at the end can then
    // come from nowhere but the savegame.
    EXPECT_EQ(LiveImps(), 3);
    G_RequestLoad((dir + "hub").c_str());
    G_RunPendingActions();
    ASSERT_STREQ(CurrentLevel.mapname, "MAP02");
    EXPECT_NE(G_LevelRecord("MAP01")->snapshot, nullptr);
    // The load returns to MAP02, so the level must be left once more before the MAP01 snapshot
    // from the file is unpacked and its imps can be counted.
    G_LeaveLevel(0);
    G_RunPendingActions();
    ASSERT_STREQ(CurrentLevel.mapname, "MAP01");
    EXPECT_EQ(LiveImps(), 2) << "the level as it was left";
}

// A level whose stream outgrows the first archive size: every write makes room for itself.
TEST_F(Saves, ALargeLevelGrowsTheStream) {
    Open({MoversMap()});
    G_StartNewGame("MAP01");
    // The barrels form a grid of 60 by 25, x from 8 to 598 and y from 8 to 248, which keeps them
    // inside the row of rooms, 640 wide and 256 deep.
    for (int i = 0; i < 1500; i++)
        P_SpawnActor(U(8 + (i % 60) * 10), U(8 + (i / 60) * 10), ONFLOORZ, MT_BARREL);
    std::vector<byte> stream = G_LevelStateStream();
    // Each object record reaches at least to byte 236, and with its marker byte and the alignment
    // takes 240. The 1500 barrels alone fill 360000 bytes, and sectors, lines and the rest carry
    // the stream past 360448.
    EXPECT_GT(stream.size(), 180224u * 2);
    // Storing and restoring must give the same bytes again, so a record lost or damaged while the
    // archive grew would show here.
    G_StoreLevelState();
    G_RestoreLevelState(true);
    EXPECT_TRUE(G_LevelStateStream() == stream);
}

//
// Record layouts.
//
static int32_t LE32(const byte *p) { return (int32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }
// The result is sign extended: the bytes ff ff give -1. Fields meant as unsigned need a mask with
// 0xffff after the call.
static int LE16(const byte *p) { return (int16_t)(p[0] | p[1] << 8); }

TEST_F(Saves, TheMapObjectRecordHasItsFieldsAtTheirOffsets) {
    Open({MoversMap()});
    G_StartNewGame("MAP01");
    Actor *a = P_SpawnActor(U(100), U(50), ONFLOORZ, MT_TROOP);
    Actor *b = P_SpawnActor(U(150), U(50), ONFLOORZ, MT_SHOTGUY);
    // The fields get values that differ from one another, so that two fields stored in each
    // other's place would not pass.
    a->z = 0x1234567;
    a->angle = 0x89abcdef;
    a->frame = 0x8003;
    a->effects = 0x50000;
    a->pitch = -77;
    a->velx = 11, a->vely = 12, a->velz = 13;
    a->tics = 9;
    a->flags = 0xf00f;
    a->moreflags = 0x0ff0;
    a->health = 44;
    a->movedir = 5;
    a->visdir = -1;
    a->stepcount = 66;
    a->target = b;
    a->tracer = a;
    // Players are stored as their number plus 1, leaving 0 for an actor that is no player's body:
    // players[2] becomes 3 at offset 164.
    a->player = &players[2];
    a->spawnthing.x = 321;
    a->spawnthing.args[4] = 99;
    a->thingid = 1234;
    a->special = 80;
    a->args[0] = 7;
    a->missilecount = 3;
    // A translation is stored as its offset in the tables of 256 bytes each, so table 3 becomes 3
    // * 256 = 768 at offset 220.
    a->translation = V_Translation(3);
    a->alpha = 0x8000;
    a->snowcount = 17;
    // Pointers to other actors cannot go into a file, so the packer looks them up in this map. The
    // target b becomes 6 and the tracer, the actor itself, becomes 5; a null pointer such as the
    // goal is stored as 0.
    ActorNumbers numbers = {{a, 5}, {b, 6}};
    byte r[SAVE_ACTORSIZE];
    G_PackActor(r, a, numbers);
    // Links, subsector and info pointer are expected as 0, since they mean nothing in another run.
    // The state pointer is kept as an index into States.
    struct Field {
        int offset, value;
    } fields[] = {{0, 0},  // links and think function
                  {4, 0},
                  {8, 0},
                  {12, a->x},
                  {16, a->y},
                  {20, 0x1234567},
                  {24, 0},
                  {32, (int32_t)0x89abcdef},
                  {36, a->sprite},
                  {40, 0x8003},
                  {44, 0x50000},
                  {48, -77},
                  {64, 0},  // subsector
                  {76, a->radius},
                  {80, a->height},
                  {84, 11},
                  {88, 12},
                  {92, 13},
                  {100, MT_TROOP},
                  {104, 0},  // info
                  {108, 9},
                  {112, (int32_t)(a->state - States)},
                  {120, 0xf00f},
                  {124, 0x0ff0},
                  {136, 44},
                  {144, 66},
                  {148, 6},  // target: b's number
                  {152, 0},
                  {164, 3},  // player 2 + 1
                  {192, 5},  // tracer: its own number
                  {212, 0},
                  {216, 3},
                  {220, 3 * 256},
                  {224, 0x8000},
                  {228, 17},
                  {232, 0}};
    for (const Field &f : fields) EXPECT_EQ(LE32(r + f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(r[140], 5);
    EXPECT_EQ((int8_t)r[141], -1);
    EXPECT_EQ(LE16(r + 174), 321);
    EXPECT_EQ(r[191], 99);
    EXPECT_EQ(LE16(r + 196), 1234);
    EXPECT_EQ(r[198], 80);
    EXPECT_EQ(r[199], 7);
    // The imp was tied to players[2] for this record alone. The link is taken off again so that it
    // is not left as a body for a player who does not own it.
    a->player = nullptr;
}

TEST_F(Saves, ThePlayerRecordHasItsFieldsAtTheirOffsets) {
    Open({MoversMap()});
    G_StartNewGame("MAP01");
    Player *p = &players[0];
    p->lifestate = PST_DEAD;
    p->cmd.forwardmove = 0x1122;
    p->cmd.consistency = 0xbeef;
    strcpy(p->userinfo.name, "Somebody");
    p->userinfo.color = 0x336699;
    p->eyeheight = U(30);
    p->health = 77;
    p->powers[pw_ironfeet] = 500;
    p->cards[it_redskull] = 1;
    p->frags[7] = 4;
    p->heldweapon = WP_SHOTGUN;
    p->ownedweapons[WP_SUPERSHOTGUN] = 1;
    p->ammo[AMMO_ROCKETS] = 9;
    p->ammolimit[AMMO_CELLS] = 600;
    p->secrettally = 2;
    p->viewshake = 6;
    // The overlay's state is stored as its index, 12 here, at offset 348. An overlay without a
    // state is stored as 0, which the table allows for the weapon at offset 332.
    p->overlays[ov_flash].state = &States[12];
    p->overlays[ov_flash].sy = U(5);
    p->jumptics = 8;
    p->respawntime = 1000;
    p->prevvel[2] = -U(3);
    byte r[SAVE_PLAYERSIZE];
    G_PackPlayer(r, p);
    // Arrays are addressed by their base plus 4 per entry: frags start at 168, so entry 7 lies at
    // 196. The value at offset 80 is the body's z plus the eye height just set, although no tic
    // has run to update the view.
    struct Field {
        int offset, value;
    } fields[] = {{0, 0},
                  {4, PST_DEAD},
                  {64, 0x336699},
                  {80, p->body->z + U(30)},
                  {84, U(30)},
                  {104, 77},
                  {116 + 4 * pw_ironfeet, 500},
                  {140 + 4 * it_redskull, 1},
                  {168 + 28, 4},
                  {204, WP_SHOTGUN},
                  {212 + 4 * WP_SUPERSHOTGUN, 1},
                  {248 + 4 * AMMO_ROCKETS, 9},
                  {264 + 4 * AMMO_CELLS, 600},
                  {304, 2},
                  {316, 0},
                  {328, 6},
                  {332, (int32_t)(p->overlays[ov_weapon].state ? p->overlays[ov_weapon].state - States : 0)},
                  {348, 12},
                  {360, U(5)},
                  {364, 8},
                  {368, 1000},
                  {380, -U(3)},
                  {384, 0}};
    for (const Field &f : fields) EXPECT_EQ(LE32(r + f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(LE16(r + 16), 0x1122);
    // LE16 would return 0xbeef as -16657, so the mask brings back the unsigned value before the
    // comparison.
    EXPECT_EQ(LE16(r + 24) & 0xffff, 0xbeef);
    EXPECT_STREQ((const char *)r + 28, "Somebody");
}

TEST(SaveRecords, ClassSizes) {
    // The sizes are part of the file format, as readers step from one special to the next by them.
    // Size 0 means that no record follows, both for the end mark and for 14, which names no class.
    const int sizes[][2] = {{SC_CEILING, 76},    {SC_DOOR, 40},     {SC_FLOOR, 64},      {SC_PLATFORM, 64},
                            {SC_LIGHTFLASH, 36}, {SC_STROBE, 36},   {SC_GLOW, 28},       {SC_FIREFLICKER, 28},
                            {SC_ELEVATOR, 36},   {SC_GLOWFADE, 36}, {SC_WOBBLE, 48},     {SC_PHASEDLIGHT, 20},
                            {SC_PILLAR, 40},     {SC_FLICKER, 28},  {SC_ROTATEPOLY, 36}, {SC_MOVEPOLY, 36},
                            {SC_POLYDOOR, 56},   {14, 0},           {SC_ENDSPECIALS, 0}};
    for (const auto &s : sizes) EXPECT_EQ(G_SpecialClassSize(s[0]), s[1]) << "class " << s[0];
}

//
// Snapshot blocks.
//
TEST(SaveRecords, AnIncompressibleStreamIsStoredWithLengthZero) {
    std::vector<byte> noise(5000);
    uint32_t x = 12345;
    // The top byte of a simple generator's state gives data without repeats that LZO could use,
    // and the same bytes in every run.
    for (byte &b : noise) b = (byte)((x = x * 1103515245 + 12345) >> 24);
    std::vector<byte> block = G_CompressSnapshot(noise);
    // A block starts with two 32-bit lengths, compressed and uncompressed. Length 0 in the first
    // says that the data follows as it is, here 8 + 5000 bytes.
    ASSERT_EQ(block.size(), 8 + noise.size());
    EXPECT_EQ(LE32(block.data()), 0);
    EXPECT_EQ(LE32(block.data() + 4), 5000);
    std::vector<byte> back;
    ASSERT_TRUE(G_DecompressSnapshot(block.data(), block.size(), &back));
    EXPECT_EQ(back, noise);

    std::vector<byte> plain(5000, 7);
    block = G_CompressSnapshot(plain);
    EXPECT_GT(LE32(block.data()), 0);
    EXPECT_LT(block.size(), 200u);
    ASSERT_TRUE(G_DecompressSnapshot(block.data(), block.size(), &back));
    EXPECT_EQ(back, plain);
    // Cut, corrupt, or announcing more than the data can hold.
    EXPECT_FALSE(G_DecompressSnapshot(block.data(), block.size() - 1, &back));
    std::vector<byte> bad = block;
    // The header keeps its true lengths while all the packed data becomes 0xff, so the refusal has
    // to come from the decompression itself.
    memset(bad.data() + 8, 0xff, bad.size() - 8);
    EXPECT_FALSE(G_DecompressSnapshot(bad.data(), bad.size(), &back));
    bad = block;
    // Byte 7 is the top byte of the uncompressed length. 5000 becomes 0x7f001388, about 2.1
    // thousand million bytes, which so short a block cannot hold.
    bad[7] = 0x7f;  // two gigabytes
    EXPECT_FALSE(G_DecompressSnapshot(bad.data(), bad.size(), &back));
}

//
// Refused files: the game that runs stays as it was.
//

// The file read from memory must be refused with the message and leave the game as it was.
static void ExpectRefused(const std::string &data, const std::string &message, const std::string &what) {
    // The state is taken before the attempt and compared after it, so a reader that changed
    // anything before it found the error is caught. The comparison covers the level, the random
    // numbers and the player.
    std::string state = TicState();
    int health = players[0].health;
    CaptureOutput();
    bool refused = false;
    // The reader reports an error by throwing RecoverableUnwind with the message in ErrorText.
    // Without the catch, the first refused case would end the whole test.
    try {
        G_ReadSaveData((const byte *)data.data(), data.size());
    } catch (const RecoverableUnwind &) {
        refused = true;
    }
    CapturedOutput();
    EXPECT_TRUE(refused) << what;
    EXPECT_NE(std::string(ErrorText).find(message), std::string::npos) << what << ": " << ErrorText;
    EXPECT_TRUE(TicState() == state) << what;
    EXPECT_EQ(players[0].health, health) << what;
    // The flag must be off again after the unwinding, or the engine would go on as if a level were
    // still being restored.
    EXPECT_EQ(RestoringWorld, false) << what;
    // Cleared so that the next case cannot pass on the message left over from this one.
    ErrorText[0] = 0;
}

// The snapshot stream restored over the level must be refused with the message and leave the level
// as it was.
static void ExpectStreamRefused(const std::vector<byte> &s, const std::string &message,
                                const std::string &what) {
    // Does for the bare level stream what ExpectRefused does for a whole file. Damage reaches the
    // checks of the contents directly, with no compression or header in between to stop it first.
    std::string state = TicState();
    bool refused = false;
    CaptureOutput();
    try {
        G_RestoreLevelStream(s.data(), s.size(), false);
    } catch (const RecoverableUnwind &) {
        refused = true;
    }
    CapturedOutput();
    EXPECT_TRUE(refused) << what;
    EXPECT_NE(std::string(ErrorText).find(message), std::string::npos) << what << ": " << ErrorText;
    EXPECT_TRUE(TicState() == state) << what;
    ErrorText[0] = 0;
}

struct SavedGame : Saves {
    std::string file;
    // The file holds tic 60, and ten more tics are played after the save. The running game thus
    // differs from the saved one, and a refused load that had already applied a part of the file
    // would show.
    void SetUp() override {
        Saves::SetUp();
        Open({MoversMap()});
        G_StartNewGame("MAP01");
        RunTics(0, 60);
        G_RequestSaveFile((dir + "s").c_str(), "test");
        G_RunPendingActions();
        file = ReadFile(dir + "s.zds");
        ASSERT_GT(file.size(), 300u);
        RunTics(60, 70);
    }
    // Offset of the first snapshot block in the file.
    size_t BlockOffset() const {
        // The server information starts at byte 56 and ends with a zero byte. Eight more bytes
        // follow, then the block at the next multiple of 4: a sum of 301 gives 304.
        size_t pos = 56;
        pos = file.find('\0', pos) + 1;
        pos += 8;
        return (pos + 3) & ~(size_t)3;
    }
};

TEST_F(SavedGame, EveryCutIsRefused) {
    // The first 400 and the last 600 bytes are tried one by one, since the short fields and
    // records lie there. The packed data between them is sampled every 37 bytes to keep the number
    // of loads down.
    for (size_t n = 0; n < file.size(); n += (n < 400 || n + 600 > file.size()) ? 1 : 37)
        ExpectRefused(file.substr(0, n), n < 40 ? "Bad savegame: the file has only" : "Bad savegame",
                      "cut at " + std::to_string(n));
}

TEST_F(SavedGame, BadHeadersAndBlocksAreRefused) {
    size_t block = BlockOffset();
    uint32_t complen = (uint32_t)LE32((const byte *)file.data() + block);
    // A compressed length of 0 would mean a plain block, and the case that damages the LZO data
    // would then have nothing to decompress.
    ASSERT_GT(complen, 0u);
    // Each case changes its own copy of the good file, so no damage carries over into the next
    // case.
    auto edit = [&](std::function<void(std::string &)> change) {
        std::string f = file;
        change(f);
        return f;
    };
    struct Case {
        std::string what, data, message;
    } cases[] = {
        {"unterminated description", edit([](std::string &f) { memset(&f[0], 'x', 24); }),
         "description is not terminated"},
        {"other version", edit([](std::string &f) { f[36] = 'c'; }), "Savegame is from a different version"},
        {"unknown map", edit([](std::string &f) { memcpy(&f[40], "MAP77\0\0\0", 8); }),
         "map MAP77 is not in"},
        {"player missing", edit([](std::string &f) { f[48] = 0; }), "player 1 of the game is not in it"},
        {"unterminated server info", edit([&](std::string &f) {
             // The file is cut where the block starts and its remaining zero bytes are replaced,
             // so that no terminator is left anywhere after byte 56.
             f.resize(BlockOffset());
             for (size_t i = 56; i < f.size(); i++)
                 if (!f[i]) f[i] = 'q';
         }),
         "server information is not terminated"},
        {"compressed length beyond the data", edit([&](std::string &f) {
             // The size of the whole file is more than what is left behind the header of the
             // block, so this length must fail against the data that remains.
             uint32_t big = (uint32_t)f.size();
             memcpy(&f[block], &big, 4);
         }),
         "is cut or its lengths are wrong"},
        {"huge uncompressed length", edit([&](std::string &f) { f[block + 7] = 0x40; }),
         "is cut or its lengths are wrong"},
        {"corrupt LZO", edit([&](std::string &f) {
             // The XOR values run from 0x5a to 0x71 and are never 0, so each of the 24 bytes in
             // the middle of the packed data really changes.
             for (size_t i = 0; i < 24; i++) f[block + 8 + complen / 2 + i] ^= (char)(0x5a + i);
         }),
         "does not decompress"},
        {"no end marker", edit([](std::string &f) { f.back() = 30; }), "Bad savegame"},
    };
    for (const Case &c : cases) ExpectRefused(c.data, c.message, c.what);
    // And the good file still loads.
    G_ReadSaveData((const byte *)file.data(), file.size());
    // The game had gone on to tic 70, so a time of 60 shows that the file was really read, and
    // that the refusals before it left nothing behind that blocks a load.
    EXPECT_EQ(LevelTime, 60);
}

TEST_F(SavedGame, BadPlayerRecordsAreRefused) {
    // The players section lies behind the single snapshot block: 8 bytes of header, the packed
    // data and one byte that ends the list, rounded up to a multiple of 4.
    size_t players0 = BlockOffset() + 8 + (size_t)LE32((const byte *)file.data() + BlockOffset());
    players0 += 1;  // the end of the snapshots
    players0 = (players0 + 3) & ~(size_t)3;
    ASSERT_EQ(LE32((const byte *)file.data() + players0 + 104), players[0].health + 0)
        << "the players section";
    // Offsets count from the start of the player record. The last one, 388 + 240, lies beyond that
    // record in the random state that follows it.
    struct Case {
        int offset;
        int32_t value;
        const char *message;
    } cases[] = {{204, 9, "held weapon 9"},        {208, 11, "wanted weapon 11"},
                 {4, 3, "player state 3"},         {332, NUMSTATES, "weapon overlay state"},
                 {348, -1, "flash overlay state"}, {388 + 240, 256, "random call counter"}};
    for (const Case &c : cases) {
        std::string f = file;
        memcpy(&f[players0 + c.offset], &c.value, 4);
        ExpectRefused(f, c.message, c.message);
    }
}

// The uncompressed snapshot stream of the level, for the checks of its contents.
struct Snapshot : SavedGame {
    std::vector<byte> stream;
    size_t actors = 0;    // offset of the first map object record
    size_t specials = 0;  // offset of the switch byte
    size_t poly = 0;      // offset of the polyobject marker
    // Finds the parts by the sizes of the records: 148 bytes of header, 32 for each sector, 16 for
    // each line and 10 for each side it has. The level has no polyobjects, so 8 bytes of marker
    // and count and 8 more lead to the first map object.
    void SetUp() override {
        SavedGame::SetUp();
        stream = G_LevelStateStream();
        size_t pos = 148 + 32 * (size_t)numsectors;
        for (int i = 0; i < numlines; i++)
            pos += 16 + 10 * ((lines[i].sidenum[0] >= 0) + (lines[i].sidenum[1] >= 0));
        poly = pos;
        pos += 8 + 8;
        ASSERT_EQ(stream[pos], 1);
        actors = (pos + 1 + 3) & ~(size_t)3;
        // After each record one byte tells whether another follows, 1 for yes and 0 for the end.
        // The next record begins at the following multiple of 4, and the specials begin right
        // behind the 0.
        for (size_t p = actors;; p = (p + SAVE_ACTORSIZE + 1 + 3) & ~(size_t)3) {
            if (stream[p + SAVE_ACTORSIZE] == 0) {
                specials = p + SAVE_ACTORSIZE + 1;
                break;
            }
        }
    }
    // The record of the first map object of a type.
    size_t ActorRecord(int type) const {
        // Compares the type stored at offset 100 of each record. The result 0 means not found,
        // which is clear because offset 0 belongs to the header.
        for (size_t p = actors;; p = ((p + SAVE_ACTORSIZE + 1) + 3) & ~(size_t)3) {
            if (LE32(&stream[p + 100]) == type) return p;
            if (stream[p + SAVE_ACTORSIZE] == 0) return 0;
        }
    }
};

TEST_F(Snapshot, EveryBadIndexIsRefusedBeforeTheLevelChanges) {
    size_t imp = ActorRecord(MT_TROOP), body = ActorRecord(MT_PLAYER);
    ASSERT_NE(imp, 0u);
    ASSERT_NE(body, 0u);
    // The first special after the switch and quake bytes.
    size_t special = specials + 2;
    // No switch is waiting and the quake of the script starts in tic 95, after the 70 tics played.
    // Both counts are a single zero byte, so the class byte of the first special is at specials +
    // 2.
    ASSERT_EQ(stream[specials], 0);
    ASSERT_NE(G_SpecialClassSize(stream[special]), 0);
    size_t specialrecord = (special + 1 + 3) & ~(size_t)3;
    // Width 1, 2 or 4 overwrites that many bytes with the value. Width 0 marks the cases whose
    // change needs more than one value written in place; the loop picks those by their names.
    struct Case {
        const char *what;
        size_t offset;
        int width;
        int32_t value;
        const char *message;
    } cases[] = {
        {"floor flat", 148 + 4, 2, 9999, "floor flat 9999"},
        {"ceiling flat", 148 + 6, 2, -1, "ceiling flat -1"},
        {"gravity", 148 + 20, 4, 0x7fc00000, "gravity"},
        {"texture", 148 + 32 * (size_t)numsectors + 16 + 4, 2, 30000, "upper texture 30000"},
        {"poly marker", poly, 0, 0, "Polyobject marker missing"},
        {"poly count", poly + 7, 1, 1, "UnarchivePolyobjs: Bad polyobj count"},
        {"actor type", imp + 100, 4, NUMACTORTYPES, "actor type"},
        {"state", imp + 112, 4, NUMSTATES, "state"},
        {"sprite", imp + 36, 4, -3, "sprite -3"},
        {"frame", imp + 40, 4, 40, "sprite frame 40"},
        {"movedir", imp + 140, 1, 9, "movement direction 9"},
        {"player number", imp + 164, 4, 9, "player number 9"},
        {"absent player", imp + 164, 4, 4, "player 4, who is not in the game"},
        {"second body", imp + 164, 4, 1, "two bodies of player 1"},
        {"missing body", body + 164, 4, 0, "player 1 has no body"},
        {"target", imp + 148, 4, 100000, "target object number 100000"},
        {"tracer", imp + 192, 4, -1, "tracer object number -1"},
        {"goal", imp + 212, 4, 5000, "goal object number"},
        {"last enemy", imp + 152, 4, 5000, "last enemy object number"},
        {"translation", imp + 220, 4, 22 * 256, "translation offset"},
        {"unaligned translation", imp + 220, 4, 3, "translation offset 3"},
        {"object marker", imp - 4 + 0, 0, 0, "Unknown tclass"},
        {"switch line", specials, 0, 0, "switch line"},
        {"quake centre", specials + 1, 0, 0, "earthquake centre"},
        {"special class", special, 1, 14, "P_UnarchiveSpecials: Unknown tclass 14 in snapshot"},
        {"mover sector", specialrecord + 16, 0, 0, "mover sector"},
    };
    for (const Case &c : cases) {
        std::vector<byte> s = stream;
        if (c.width == 1) s[c.offset] = (byte)c.value;
        else if (c.width == 2) s[c.offset] = (byte)c.value, s[c.offset + 1] = (byte)(c.value >> 8);
        else if (c.width == 4) memcpy(&s[c.offset], &c.value, 4);
        else if (!strcmp(c.what, "poly marker")) s[c.offset + 3] = 105;
        else if (!strcmp(c.what, "object marker")) {
            // Between the marker and its record lie alignment bytes, so the search goes back from
            // the record to the nearest 1 and turns that into a class the reader does not know.
            size_t m = imp - 1;
            while (s[m] != 1) m--;
            s[m] = 7;
        } else if (!strcmp(c.what, "switch line")) {
            // One button record on line 50000.
            std::vector<byte> rec(3 + 28, 0);
            rec[0] = 1;
            size_t at = specials;
            // The pad puts the inserted record on a multiple of 4. With the marker at 101 the next
            // byte is 102, so 2 bytes are added and the record starts at 104.
            size_t pad = (4 - ((at + 1) & 3)) & 3;
            std::vector<byte> ins(1 + pad + 28, 0);
            ins[0] = 1;
            int32_t line = 50000;
            memcpy(&ins[1 + pad + 4], &line, 4);
            // The zero byte that said no switch is replaced by a 1, the pad and a record of 28
            // bytes whose second word is the line number.
            s.erase(s.begin() + (long)at);
            s.insert(s.begin() + (long)at, ins.begin(), ins.end());
        } else if (!strcmp(c.what, "quake centre")) {
            size_t at = specials + 1;
            size_t pad = (4 - ((at + 1) & 3)) & 3;
            std::vector<byte> ins(1 + pad + 48, 0);
            ins[0] = 1;
            int32_t centre = 7777;
            memcpy(&ins[1 + pad + 4], &centre, 4);
            s.erase(s.begin() + (long)at);
            s.insert(s.begin() + (long)at, ins.begin(), ins.end());
        } else if (!strcmp(c.what, "mover sector")) {
            ASSERT_EQ(s[special], SC_DOOR) << "the door starts first";
            // numsectors is the first index past the end, the value that a check written with >
            // instead of >= would let through.
            int32_t bad = numsectors;
            memcpy(&s[specialrecord + 16], &bad, 4);
        }
        ExpectStreamRefused(s, c.message, c.what);
    }
    // A cut anywhere is refused too.
    // The plain form ends after the sound sequences; the height fractions may follow.
    size_t plainend = stream.size() - 4 - 4 * (size_t)numsectors;
    // The step grows with the offset: each length below 64 is tried, every second one up to 128,
    // and so on. The small fields at the start get the closest look.
    for (size_t n = 0; n < stream.size(); n += 1 + n / 64) {
        if (n == plainend) continue;
        std::vector<byte> s(stream.begin(), stream.begin() + (long)n);
        ExpectStreamRefused(s, "Bad savegame: the data ends inside", "cut at " + std::to_string(n));
    }
    // A script instance where the level has no scripts.
    std::vector<byte> s = stream;
    // Counting back from the end come the height fractions, 8 bytes for an empty list of sound
    // sequences, and the byte 'c' that closes the scripts. A 'b' there announces a script, and 'd'
    // is 100, the number in the message.
    size_t end = s.size() - 4 - 4 * (size_t)numsectors - 8 - 1;
    ASSERT_EQ(s[end], 'c');
    s[end] = 'b';
    ExpectStreamRefused(s, "a script runs", "script");
    s[end] = 'd';
    ExpectStreamRefused(s, "Unknown sclass 100 in snapshot", "script end");
}

// The older signature: 232-byte map objects whose translucency is in the flags.
TEST_F(Snapshot, TheOlderFormConvertsTranslucencyFlags) {
    // Three imps: translucent by a quarter, by half, and one that was invisible.
    std::vector<size_t> imps;
    // Collects the records in stream order. The actors are restored in the same order, so imps[0]
    // and restored[0] below are the same imp.
    for (size_t p = actors;; p = ((p + SAVE_ACTORSIZE + 1) + 3) & ~(size_t)3) {
        if (LE32(&stream[p + 100]) == MT_TROOP) imps.push_back(p);
        if (stream[p + SAVE_ACTORSIZE] == 0) break;
    }
    ASSERT_EQ(imps.size(), 3u);
    // The flags are read, joined with the new bits and written back, so all others of the imp stay
    // as they were.
    auto setflags = [&](size_t rec, uint32_t orflags, uint32_t ormore) {
        uint32_t f = (uint32_t)LE32(&stream[rec + 120]) | orflags,
                 m = (uint32_t)LE32(&stream[rec + 124]) | ormore;
        memcpy(&stream[rec + 120], &f, 4);
        memcpy(&stream[rec + 124], &m, 4);
    };
    setflags(imps[0], 0x20000000, 0);
    setflags(imps[1], 0x40000000, 0);
    setflags(imps[2], 0, MF2_DONTDRAW);
    // The stream with every record cut to 232 bytes, realigned.
    std::vector<byte> old(stream.begin(), stream.begin() + (long)actors);
    size_t p = actors;
    for (;;) {
        // Takes the first part of the record and leaves out the bytes added later, but reads the
        // marker from behind the full record. The padding is then worked out from the length of
        // the new stream, since its records no longer stand at the same offsets.
        old.insert(old.end(), stream.begin() + (long)p, stream.begin() + (long)p + SAVE_OLDACTORSIZE);
        byte more = stream[p + SAVE_ACTORSIZE];
        old.push_back(more);
        if (!more) break;
        p = ((p + SAVE_ACTORSIZE + 1) + 3) & ~(size_t)3;
        while (old.size() & 3) old.push_back(0);
    }
    // What follows has no aligned parts until the next byte-1 records: the specials start with
    // two zero bytes here, then class bytes with aligned records, so realign each of those.
    size_t q = p + SAVE_ACTORSIZE + 1;
    old.push_back(stream[q]), old.push_back(stream[q + 1]);  // switches, quakes
    q += 2;
    while (stream[q] != SC_ENDSPECIALS) {
        int size = G_SpecialClassSize(stream[q]);
        ASSERT_GT(size, 0);
        old.push_back(stream[q]);
        while (old.size() & 3) old.push_back(0);
        size_t rec = (q + 1 + 3) & ~(size_t)3;
        old.insert(old.end(), stream.begin() + (long)rec, stream.begin() + (long)rec + size);
        q = rec + (size_t)size;
    }
    // No script runs in this level, so nothing behind the specials is aligned and the rest may be
    // copied to whatever offset it now gets.
    old.insert(old.end(), stream.begin() + (long)q, stream.end());

    // A savegame of the older form around it.
    std::vector<byte> block = G_CompressSnapshot(old);
    size_t b = BlockOffset();
    // The new block differs in length from the old one, so the sections behind it are found by the
    // old block's size and then joined at a fresh multiple of 4.
    size_t blocksize = 8 + (size_t)LE32((const byte *)file.data() + b);
    std::string f = file.substr(0, b) + std::string(block.begin(), block.end());
    // The end of the snapshots, then the aligned players section and what follows it.
    size_t oldplayers = (b + blocksize + 1 + 3) & ~(size_t)3;
    f.push_back(0);
    while (f.size() & 3) f.push_back(0);
    f += file.substr(oldplayers);
    // The signature is 16 bytes long, padded with spaces, and decides the size of the map object
    // records. Without the change the short records would be read as long ones.
    memcpy(&f[24], "VELKASAVE117    ", 16);
    G_ReadSaveData((const byte *)f.data(), f.size());
    std::vector<Actor *> restored;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t) && ((Actor *)t)->type == MT_TROOP)
            restored.push_back((Actor *)t);
    ASSERT_EQ(restored.size(), 3u);
    // Full opacity is 0x10000: the quarter flag becomes 0x4000, the half flag 0x8000 and the
    // invisible imp 0. The old flags must be gone afterwards, or they would be applied on top of
    // the alpha.
    EXPECT_EQ(restored[0]->alpha, 0x4000);
    EXPECT_EQ(restored[0]->flags & 0x60000000u, 0u);
    EXPECT_EQ(restored[1]->alpha, 0x8000);
    EXPECT_EQ(restored[2]->alpha, 0);
    EXPECT_EQ(restored[2]->moreflags & MF2_DONTDRAW, 0u);
    EXPECT_EQ(restored[0]->translation, nullptr);
}

TEST_F(SavedGame, OnlyServerInformationIsTakenFromTheFile) {
    C_ForceAssignCVar("autoexec", "mine.cfg");
    // The new server information is filled up with zeros to the length of the old one, so
    // everything behind it stays at its offset. The zeros also serve as the value of dmflags,
    // which therefore reads as 0.
    size_t start = 56, end = file.find('\0', start);
    size_t length = end - start;
    std::string evil = "\\autoexec\\evil.cfg\\dmflags\\";
    ASSERT_GT(length, evil.size() + 2);
    evil += std::string(length - evil.size(), '0');
    std::string f = file.substr(0, start) + evil + file.substr(end);
    CaptureOutput();
    G_ReadSaveData((const byte *)f.data(), f.size());
    CapturedOutput();
    // The load itself succeeds, but the entry for autoexec is passed over because it is not server
    // information; the player's own setting stays.
    EXPECT_STREQ(C_LookupCVar("autoexec")->text, "mine.cfg");
    EXPECT_EQ(C_LookupCVar("dmflags")->value, 0);
}

TEST_F(SavedGame, AFailedWriteKeepsTheOldFileAndSaysSo) {
    // The new savegame is written under a temporary name first. When that file cannot be made, the
    // earlier savegame must still have exactly these bytes.
    std::string old = ReadFile(dir + "s.zds");
    ASSERT_EQ(mkdir((dir + "s.zds.tmp").c_str(), 0700), 0);  // the temporary file cannot be made
    G_RequestSaveFile((dir + "s").c_str(), "again");
    CaptureOutput();
    G_RunPendingActions();
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Could not create savegame"), std::string::npos) << out;
    EXPECT_EQ(out.find("game saved."), std::string::npos) << out;
    EXPECT_EQ(ReadFile(dir + "s.zds"), old);
    // The description is cleared after a failed save as well, so it does not linger into the next
    // request.
    EXPECT_EQ(SaveDescription[0], 0);
}

TEST_F(SavedGame, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
    std::string victim = dir + "victim";
    ASSERT_TRUE(WriteFile(victim, "precious\n"));
    // The temporary name already exists as a link to another file. Opening it for writing in the
    // ordinary way would overwrite that file, whose text is checked below.
    ASSERT_EQ(symlink(victim.c_str(), (dir + "s.zds.tmp").c_str()), 0);
    G_RequestSaveFile((dir + "s").c_str(), "again");
    CaptureOutput();
    G_RunPendingActions();
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("game saved."), std::string::npos) << out;
    EXPECT_EQ(ReadFile(victim), "precious\n");
    struct stat st;
    // lstat looks at the name itself. With stat a savegame that had become a link to a regular
    // file would pass unnoticed.
    ASSERT_EQ(lstat((dir + "s.zds").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the savegame is a link";
}

//
// Running scripts and polyobjects.
//
// A room cut into strips, each of the three polyobjects in a strip of its own (polyobject n lands at x
// 110 + 100n .. 174 + 100n, y 218..282, turning about (100 + 100n, 250)), built in the hidden room
// east of it; the last strip (tag 5) rises and falls, the fourth (tag 6) has a ceiling that lowers.
// The player stands in the way of the sliding door (polyobject 2), which pushes him. Scripts: 1 turns polyobject 1 for
// ever (a turn in 32 tics); 2 slides polyobject 2 north, waits for it and then for the floor it
// raises; 3 waits for script 4 to start and then to end; 5 starts 4, script 6 twice (one instance
// holds no slot) and defers requests to MAP02; 6 keeps two values on its stack through a delay;
// 7 turns polyobject 3 and overrides it with a shorter turn, so that for a while the polyobject
// records no mover while the first still turns it, then waits for it.
static std::string PolyScriptMap() {
    std::string src = "map MAP01\nformat extended\n";
    // The strips run between neighbouring values, 0 to 100 up to 400 to 512. Polyobject n of the
    // layout keeps within its strip, as 110 + 100n to 174 + 100n lies between two edges.
    const int edges[] = {0, 100, 200, 300, 400, 512};
    for (int n = 0; n < 5; n++) {
        char buf[200];
        snprintf(buf, sizeof buf,
                 "sector room%d tag %d walls WALL1 face WALL1\n  loop %d 0 %d 512 %d 512 %d 0\n", n,
                 n == 4   ? 5
                 : n == 3 ? 6
                          : 0,
                 edges[n], edges[n], edges[n + 1], edges[n + 1]);
        src += buf;
    }
    src += "sector hidden walls WALL1\n  loop 1024 0 1024 256 1500 256 1500 0\n";
    // The holes continue the text of the hidden sector, so all of them must be written before the
    // first line or thing. That is why the loop over the polyobjects runs twice.
    for (int n = 0; n < 3; n++) {
        int x0 = 1100 + 100 * n, x1 = x0 + 64;
        char buf[300];
        snprintf(buf, sizeof buf, "  hole %d 100 %d 100 %d 164 %d 164\n", x0, x1, x1, x0);
        src += buf;
    }
    // The thing of type 9300 is the anchor and that of 9301 the spot; both carry the polyobject's
    // number as their angle. For n = 0 the hole's corner (1100, 100) lies 10 right of and 32 below
    // the anchor (1090, 132), so from the spot (100, 250) it lands at (110, 218).
    for (int n = 0; n < 3; n++) {
        int x0 = 1100 + 100 * n, x1 = x0 + 64;
        char buf[300];
        snprintf(buf, sizeof buf,
                 "line %d 100 %d 100 special 1 args %d 0 0 0 0\nthing %d 132 type 9300 angle %d\n"
                 "thing %d 250 type 9301 angle %d\n",
                 x0, x1, n + 1, x0 - 10, n + 1, 100 + 100 * n, n + 1);
        src += buf;
    }
    return src +
           "thing 242 400 type 1 angle 90\n"
           "script 1 open spec3_imm 2 1 64 255 end\n"
           "script 2 open delay_imm 10 spec5_imm 8 2 16 64 128 30 poly_wait_imm 2 spec3_imm 23 5 8 24\n"
           "  tag_wait_imm 5 inc_mvar 0 end\n"
           "script 3 open script_wait_imm 4 inc_wvar 1 spec3_imm 20 5 8 8 end\n"
           "script 4 delay_imm 40 end\n"
           "script 5 open delay_imm 15 spec5_imm 80 4 0 0 0 0\n"
           "  spec5_imm 80 6 0 9 0 0 spec5_imm 226 6 0 5 0 0\n"
           "  spec5_imm 80 8 2 1 2 3 spec5_imm 226 8 2 4 5 6 spec2_imm 81 8 2 end\n"
           "script 6 get_svar 0 push 100 mul push 7 delay_imm 60 add add_mvar 1 end\n"
           "script 7 open delay_imm 17 spec3_imm 2 3 16 64 delay_imm 5 spec3_imm 90 3 32 32 delay_imm 12\n"
           "  poly_wait_imm 3 spec3_imm 40 6 8 16 inc_mvar 2 end\n"
           "script 8 end\n";
}

// The smallest second level: one room, a player start and a script 8, the one that script 5 of
// MAP01 sends its requests to.
static std::string PlainRoom(const char *name) {
    return std::string("map ") + name +
           "\nformat extended\nsector a walls WALL1\n  loop 0 0 0 256 256 256 256 0\nthing 64 64 type 1\n"
           "script 8 end\n";
}

// Polyobjects play a sequence that draws random delays as they move.
static std::string PolySequences() {
    // Each random delay draws a number while the sequence plays. If a load lost a sequence or its
    // position, the random state would drift and the compared states with it.
    std::string seq = ":PolyTurn\n door 0\n";
    for (int i = 0; i < 20; i++) seq += " play poly/turn\n delayrand 2 7\n";
    return seq + "end\n";
}
static const char *PolySounds = "poly/turn dsempty\n";

static void PolyTic(int tic) {
    // The player just turns, 20 tics one way and 20 back, so he is moved by nothing but the door
    // that pushes him. As in ScriptTic, the tic number alone decides the command.
    TicCmd &cmd = players[0].cmd;
    cmd = {};
    cmd.yaw = (int16_t)(tic % 40 < 20 ? 200 : -200);
}

static std::vector<std::string> RunPolyTics(int from, int to) {
    std::vector<std::string> states;
    for (int t = from; t < to; t++) {
        PolyTic(t);
        P_PlayTick();
        states.push_back(TicState());
    }
    return states;
}

// The instances of the run list from its head: number, state, and whether it holds its slot.
static std::vector<std::string> RunList() {
    std::vector<std::string> out;
    // An instance holds its slot when RunningScripts at its number points to it. Two instances of
    // script 6 can thus run while one of them is shown as unslotted.
    for (const ScriptInstance *s = ScriptRunHead; s; s = s->next)
        out.push_back(std::to_string(s->number) + "/" + std::to_string(s->state) +
                      (RunningScripts[s->number] == s ? "" : " unslotted"));
    return out;
}

static std::vector<std::string> DeferredList(const char *map) {
    std::vector<std::string> out;
    for (const DeferredScript *d = (const DeferredScript *)G_FindLevel(map)->deferred; d; d = d->next)
        out.push_back(std::to_string(d->kind) + " " + std::to_string(d->script) + " " +
                      std::to_string(d->args[0]) + " " + std::to_string(d->args[1]) + " " +
                      std::to_string(d->args[2]));
    return out;
}

static int PolyMovers(int number) {
    // Counts the thinkers and not what the polyobject records. Polyobject 3 can record no mover
    // while one still turns it, and this is how the tests see the difference.
    int n = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (t->function == T_RotatePoly || t->function == T_MovePoly)
            n += ((PolyMover *)t)->polyobj == number;
        else if (t->function == T_PolyDoor) n += ((PolyDoor *)t)->polyobj == number;
    return n;
}

struct PolySaves : Saves {
    void OpenPolyGame(const std::string &mapinfo = "") {
        Open({PolyScriptMap(), PlainRoom("MAP02")}, mapinfo);
        // Sounds and sequences are read before the game starts, so that the polyobjects set moving
        // by the open scripts find them.
        S_ParseSndInfo(PolySounds, "SNDINFO test", nullptr);
        std::string sequences = PolySequences();
        S_ParseSndSeqText(sequences.data(), (int)sequences.size(), true);
        G_StartNewGame("MAP01");
        ASSERT_EQ(NumPolyObjects, 3);
    }
};

// Saved while polyobject 1 has turned exactly once round (its points are not those it was placed
// with), polyobject 2 slides, polyobject 3 records no mover while one turns it, scripts wait on a
// delay, a polyobject, another script's start and end, and two instances of script 6 keep values
// on their stacks.
#define POLYSAVETIC 33
TEST_F(PolySaves, ALoadedGameGoesOnWithItsScriptsAndPolyobjects) {
    OpenPolyGame();
    RunPolyTics(0, POLYSAVETIC);
    const Polyobj *p1 = PO_Find(1), *p3 = PO_Find(3);
    // The mover adds 64 << 21 = 2^27 to the angle in each tic. 32 steps make 2^32, which wraps to
    // 0, though the points have been rounded along the way.
    ASSERT_EQ(p1->angle, 0u) << "polyobject 1 is a whole turn round";
    ASSERT_NE(p1->specialdata, nullptr);
    ASSERT_EQ(p3->specialdata, nullptr) << "polyobject 3 records no mover";
    ASSERT_EQ(PolyMovers(3), 1) << "one mover still turns polyobject 3";
    ASSERT_NE(PO_Find(2)->specialdata, nullptr) << "the door slides";
    int sequences = S_ActiveSequenceCount();
    ASSERT_EQ(sequences, 2) << "polyobjects 1 and 2 play theirs";
    const std::vector<std::string> running = RunList();
    // Scripts 1 and 5 have run to their ends by now and are missing from the list. The order
    // matters too, since the instances run in it and a load must bring it back.
    ASSERT_EQ(running, (std::vector<std::string>{"6/2 unslotted", "6/2", "4/2", "7/2", "2/4", "3/5"}));
    const std::vector<std::string> deferred = DeferredList("MAP02");
    ASSERT_EQ(deferred.size(), 3u);
    // The points are copied by value, because the polyobject pointers are looked up again after
    // the load.
    std::vector<Vertex> points;
    for (int i = 0; i < p1->numsegs; i++) points.push_back(*p1->segs[i]->v1);

    G_RequestSaveFile((dir + "poly").c_str(), "poly");
    CaptureOutput();
    G_RunPendingActions();
    EXPECT_NE(CapturedOutput().find("game saved."), std::string::npos);
    std::vector<std::string> uninterrupted = RunPolyTics(POLYSAVETIC, 220);
    EXPECT_EQ(CurrentLevel.mapvars[0], 1) << "script 2 went through its waits";
    // Script 6 keeps its argument times 100 and the number 7 on the stack through the delay and
    // adds them afterwards: 5 * 100 + 7 = 507 and 9 * 100 + 7 = 907. A lost or mixed up stack
    // would change the sum.
    EXPECT_EQ(CurrentLevel.mapvars[1], 507 + 907);
    EXPECT_EQ(CurrentLevel.mapvars[2], 1);
    EXPECT_EQ(WorldVars[1], 1);

    // The file's requests replace those that the level keeps, its instances those of the open scripts.
    G_StartNewGame("MAP01");
    G_RequestLoad((dir + "poly.zds").c_str());
    G_RunPendingActions();
    ASSERT_EQ(RunState, RS_LEVEL);
    // The new game started the open scripts again and gave MAP02 no requests yet. Equal lists show
    // that the load replaced these instances instead of adding its own to them.
    EXPECT_EQ(RunList(), running);
    EXPECT_EQ(DeferredList("MAP02"), deferred);
    EXPECT_EQ(PO_Find(3)->specialdata, nullptr);
    EXPECT_EQ(PolyMovers(3), 1);
    EXPECT_EQ(S_ActiveSequenceCount(), sequences);
    p1 = PO_Find(1);
    for (int i = 0; i < p1->numsegs; i++)
        EXPECT_TRUE(p1->segs[i]->v1->x == points[(size_t)i].x && p1->segs[i]->v1->y == points[(size_t)i].y)
            << i;
    std::vector<std::string> resumed = RunPolyTics(POLYSAVETIC, 220);
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t t = 0; t < resumed.size(); t++)
        ASSERT_TRUE(resumed[t] == uninterrupted[t]) << "tic " << POLYSAVETIC + t;
}

// The hub keeps the scripts and polyobjects of a level that was left.
TEST_F(PolySaves, AHubLevelKeepsItsScriptsAndPolyobjects) {
    const char *mapinfo =
        "map MAP01 \"One\" next MAP02 cluster 1\nmap MAP02 \"Two\" next MAP01 cluster 1\n"
        "clusterdef 1 hub\n";
    OpenPolyGame(mapinfo);
    RunPolyTics(0, 40);
    // Noted just before leaving, with scripts waiting and polyobjects on their way, and compared
    // after the return before a further tic is played.
    std::vector<std::string> running = RunList();
    Angle angle = PO_Find(3)->angle;
    Fixed doory = PO_Find(2)->startspot.y;
    G_LeaveLevel(0);
    G_RunPendingActions();
    ASSERT_STREQ(CurrentLevel.mapname, "MAP02");
    EXPECT_EQ(RunList(), (std::vector<std::string>{"8/0", "8/0 unslotted"}))
        << "the requests deferred to MAP02 ran on entering it, after the suspend that came last";
    RunPolyTics(0, 3);
    G_LeaveLevel(0);
    G_RunPendingActions();
    ASSERT_STREQ(CurrentLevel.mapname, "MAP01");
    EXPECT_EQ(RunList(), running) << "no open script started again";
    EXPECT_EQ(PO_Find(3)->angle, angle);
    EXPECT_EQ(PO_Find(2)->startspot.y, doory);
    // The remaining tics let the scripts finish. A counter of 1 shows that each one went through
    // its end once; a script started again on the return would make it 2.
    RunPolyTics(40, 220);
    EXPECT_EQ(CurrentLevel.mapvars[0], 1);
    EXPECT_EQ(CurrentLevel.mapvars[2], 1);
}

// The parts of a snapshot stream of the polyobject level, found by walking it.
struct StreamLayout {
    // Offsets of the polyobject marker, the switch byte, and the markers of the sound sequences,
    // the height fractions and the polyobject places.
    size_t poly = 0, specials = 0, sequences = 0, fractions = 0, places = 0;
    std::vector<std::pair<size_t, int>> specialrecords;  // offset and class
    std::vector<size_t> scriptmarkers, scripts;          // offsets of the markers and the records
    std::vector<size_t> sequencekinds;                   // offsets of each sequence's source kind
};

// Rounds up to a multiple of 4 and leaves multiples alone: 5 gives 8, and 8 stays 8.
static size_t Align4(size_t p) { return (p + 3) & ~(size_t)3; }
// The section markers, counts and sound sequence fields of the stream have the high byte first,
// while the records inside it are read with LE32.
static uint32_t BE32(const byte *p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Takes the sizes from the level that is loaded, so the stream must belong to that level. It also
// relies on there being no waiting switch and no earthquake, whose records it does not step over.
static StreamLayout WalkStream(const std::vector<byte> &s) {
    StreamLayout l;
    size_t pos = 148 + 32 * (size_t)numsectors;
    for (int i = 0; i < numlines; i++)
        pos += 16 + 10 * ((lines[i].sidenum[0] >= 0) + (lines[i].sidenum[1] >= 0));
    l.poly = pos;
    // 8 bytes for the marker and the count, 16 for each polyobject, and 8 more before the marker
    // of the first map object.
    pos += 8 + 16 * (size_t)NumPolyObjects + 8;
    while (s[pos] == 1) pos = Align4(pos + 1) + SAVE_ACTORSIZE;
    l.specials = ++pos;
    pos += 2;  // no switch button, no earthquake
    while (s[pos] != SC_ENDSPECIALS) {
        size_t record = Align4(pos + 1);
        l.specialrecords.push_back({record, s[pos]});
        pos = record + (size_t)G_SpecialClassSize(s[pos]);
    }
    pos++;
    // The byte 'b' announces a script record at the next multiple of 4. The first byte that is
    // something else ends the list, and the sequences start behind it.
    while (s[pos] == 'b') {
        l.scriptmarkers.push_back(pos);
        l.scripts.push_back(Align4(pos + 1));
        pos = Align4(pos + 1) + SAVE_SCRIPTSIZE;
    }
    l.sequences = ++pos;
    uint32_t count = BE32(&s[pos + 4]);
    pos += 8;
    // The entries vary in length: a name with its zero byte, 12 bytes, a second string, then the
    // source kind and its number at 4 bytes each. Each string has to be measured to find the next
    // entry.
    for (uint32_t i = 0; i < count; i++) {
        pos += strlen((const char *)&s[pos]) + 1 + 12;
        pos += strlen((const char *)&s[pos]) + 1;
        l.sequencekinds.push_back(pos);
        pos += 8;
    }
    l.fractions = pos;
    l.places = pos + 4 + 4 * (size_t)numsectors;
    return l;
}

struct PolySnapshot : PolySaves {
    std::vector<byte> stream;
    StreamLayout layout;
    std::string file;
    void SetUp() override {
        PolySaves::SetUp();
        OpenPolyGame();
        RunPolyTics(0, POLYSAVETIC);
        stream = G_LevelStateStream();
        layout = WalkStream(stream);
        // Finding all four markers in place proves that the walk kept in step with the stream.
        // Without this, the cases would change bytes other than those they name.
        ASSERT_EQ(BE32(&stream[layout.poly]), 104u);
        ASSERT_EQ(BE32(&stream[layout.sequences]), 109u);
        ASSERT_EQ(BE32(&stream[layout.fractions]), 110u);
        ASSERT_EQ(BE32(&stream[layout.places]), 111u);
        // The places are a marker and, for each of the three polyobjects, a seg count, four points
        // of 8 bytes and a mover number: 4 + 3 * 40 = 124 bytes up to the end of the stream.
        ASSERT_EQ(layout.places + 4 + 3 * (4 + 4 * 8 + 4), stream.size());
        G_RequestSaveFile((dir + "p").c_str(), "poly");
        G_RunPendingActions();
        file = ReadFile(dir + "p.zds");
        // The game goes five tics beyond the stream and the file, so a refused load that changed
        // something would show. Tests that compare live movers with the stored ones have to allow
        // for these five tics.
        RunPolyTics(POLYSAVETIC, POLYSAVETIC + 5);
    }
    // The record of the first special of class cls, of the first running script numbered number.
    size_t Special(int cls) const {
        for (const auto &r : layout.specialrecords)
            if (r.second == cls) return r.first;
        return 0;
    }
    // The instance without a slot is stored with 2000 added, so Script(6) finds the slot holder
    // and Script(2006) the other one.
    size_t Script(int32_t number) const {
        for (size_t r : layout.scripts)
            if (LE32(&stream[r + 8]) == number) return r;
        return 0;
    }
};

TEST_F(PolySnapshot, TheScriptAndPolyobjectRecordsHaveTheirFieldsAtTheirOffsets) {
    // The slot belongs to the instance started with 9, so its stack holds 9 * 100 = 900 and 7. The
    // last stack entry and the last variable are set as well, to pin down the end of both arrays.
    ScriptInstance *s = RunningScripts[6];
    ASSERT_NE(s, nullptr);
    s->activator = players[0].body;
    s->line = &lines[3];
    s->side = 1;
    s->printstart = 2;
    s->stack[199] = -5;
    s->vars[9] = 77;
    ActorNumbers numbers = {{players[0].body, 4}};
    byte r[SAVE_SCRIPTSIZE];
    G_PackScript(r, s, numbers);
    // The stack count at 812 follows stack entry 199, which lies at 12 + 796 = 808. The code
    // position is stored in units of 4 bytes, and the activator by its number in the map above.
    struct Field {
        int offset, value;
    } fields[] = {{0, 0},
                  {4, 0},
                  {8, 6},
                  {12, 900},
                  {16, 7},
                  {12 + 4 * 199, -5},
                  {812, 2},
                  {816, 9},
                  {816 + 36, 77},
                  {856, s->pc / 4},
                  {860, SCRIPT_DELAY},
                  {864, s->statedata},
                  {868, 4},
                  {872, 3},
                  {876, 1},
                  {880, 2}};
    for (const Field &f : fields) EXPECT_EQ(LE32(r + f.offset), f.value) << "offset " << f.offset;
    // The instance that holds no slot is stored with 2000 added; no activator and no line.
    ScriptInstance *other = nullptr;
    for (ScriptInstance *i = ScriptRunHead; i; i = i->next)
        if (i->number == 6 && i != s) other = i;
    ASSERT_NE(other, nullptr);
    G_PackScript(r, other, numbers);
    EXPECT_EQ(LE32(r + 8), 2006);
    EXPECT_EQ(LE32(r + 868), 0);
    EXPECT_EQ(LE32(r + 872), -1);

    // The movers: the rotator of polyobject 1 and the sliding door of polyobject 2, as stored.
    const PolyMover *turn = (const PolyMover *)PO_Find(1)->specialdata;
    const PolyDoor *door = (const PolyDoor *)PO_Find(2)->specialdata;
    const byte *t = &stream[Special(SC_ROTATEPOLY)], *d = &stream[Special(SC_POLYDOOR)];
    EXPECT_EQ(LE32(t + 12), 1);
    EXPECT_EQ(LE32(t + 16), 64 << 21);
    EXPECT_EQ(LE32(t + 20), -1) << "endless";
    // Stored five tics before now, while it slid freely.
    const int32_t doorfields[] = {2,
                                  door->speed,
                                  door->dist + 5 * door->speed,
                                  door->totaldist,
                                  2048,
                                  door->xspeed,
                                  door->yspeed,
                                  0,
                                  30,
                                  PODOOR_SLIDE,
                                  0};
    for (int i = 0; i < 11; i++) EXPECT_EQ(LE32(d + 12 + 4 * i), doorfields[i]) << "door field " << i;
    EXPECT_EQ(door->direction, 2048) << "north";
    EXPECT_EQ(turn->speed, 64 << 21);
}

TEST_F(PolySnapshot, BadScriptAndPolyobjectRecordsAreRefusedBeforeTheLevelChanges) {
    size_t rotator = Special(SC_ROTATEPOLY), door = Special(SC_POLYDOOR);
    size_t script3 = Script(3), script6 = Script(6), other6 = Script(6 + 2000);
    ASSERT_TRUE(rotator && door && script3 && script6 && other6);
    // The word at offset 864 means something different in each state. It is an awaited script
    // number just while the instance waits for a script, which the case on it needs.
    ASSERT_EQ(LE32(&stream[script3 + 860]), SCRIPT_SCRIPTWAIT);
    size_t polyseq = 0;
    // Source kind 1 marks a sequence played by a polyobject. The word behind it is then the
    // polyobject's index, which the case changes to 3 with three of them in the level.
    for (size_t k : layout.sequencekinds)
        if (BE32(&stream[k]) == 1) polyseq = k;
    ASSERT_NE(polyseq, 0u);
    // The first polyobject's entry starts behind the marker. Its mover number follows the seg
    // count and four points of 8 bytes, 36 bytes further on.
    const size_t places = layout.places + 4, mover1 = places + 4 + 4 * 8;
    enum { LE, BE, BYTE };
    // The unslotted number 3500 is reported as 1500, as the 2000 is taken off before the check.
    // Mover numbers count the stored specials from 1; the last mover case names a real one, the
    // door of polyobject 2, in the entry of polyobject 1.
    struct Case {
        const char *what;
        size_t offset;
        int kind;
        int32_t value;
        const char *message;
    } cases[] = {
        {"polyobject count", layout.poly + 4, BE, 4, "UnarchivePolyobjs: Bad polyobj count"},
        {"polyobject tag", layout.poly + 8 + 16, BE, 1, "UnarchivePolyobjs: Invalid polyobj tag"},
        {"rotator's polyobject", rotator + 12, LE, 99,
         "a mover of polyobject 99, which the level does not have"},
        {"door's polyobject", door + 12, LE, -1, "a mover of polyobject -1"},
        {"door kind", door + 48, LE, 3, "polyobject door kind 3"},
        {"script number", script6 + 8, LE, 1500, "script 1500 has a bad script number"},
        {"unslotted script number", other6 + 8, LE, 3500, "script 1500 has a bad script number"},
        {"negative script number", script6 + 8, LE, -1, "script -1 has a bad script number"},
        {"script state", script6 + 860, LE, 8, "script 6 has a bad state"},
        {"stack count", script6 + 812, LE, ACS_STACKSIZE + 1, "script 6 has a bad stack count"},
        {"negative stack count", script6 + 812, LE, -1, "script 6 has a bad stack count"},
        {"print start", script6 + 880, LE, -1, "script 6 has a bad print start"},
        {"position beyond the lump", script6 + 856, LE, 1 << 20, "script 6 has a bad code position"},
        {"position beyond any lump", script6 + 856, LE, INT32_MAX, "script 6 has a bad code position"},
        {"line side", script6 + 876, LE, 2, "script 6 has a bad line side"},
        {"awaited script", script3 + 864, LE, ACS_MAXSCRIPTS, "script 3 has a bad awaited script number"},
        {"activator", script6 + 868, LE, 100000, "script activator object number 100000"},
        {"line", script6 + 872, LE, numlines, "script line"},
        {"negative line", script6 + 872, LE, -2, "script line -2"},
        {"second slot holder", other6 + 8, LE, 6, "two instances of script 6 hold its slot"},
        {"script marker", layout.scriptmarkers[1], BYTE, 'x', "Unknown sclass 120 in snapshot"},
        {"sequence source kind", layout.sequencekinds[0], BE, 2, "sound sequence source kind 2"},
        {"sequence polyobject", polyseq + 4, BE, 3, "sound sequence polyobject 3"},
        {"seg count", places, LE, 5, "has 4 segs, not 5"},
        {"mover number", mover1, LE, 99, "polyobject mover 99"},
        {"mover of another", mover1, LE,
         (int32_t)(std::find(layout.specialrecords.begin(), layout.specialrecords.end(),
                             std::make_pair(door, (int)SC_POLYDOOR)) -
                   layout.specialrecords.begin()) +
             1,
         "which does not move it"},
        {"tail marker", layout.fractions, BE, 112, "unknown data after the sound sequences"},
    };
    for (const Case &c : cases) {
        std::vector<byte> s = stream;
        if (c.kind == BYTE) s[c.offset] = (byte)c.value;
        else if (c.kind == LE) memcpy(&s[c.offset], &c.value, 4);
        else
            for (int i = 0; i < 4; i++) s[c.offset + (size_t)i] = (byte)((uint32_t)c.value >> (24 - 8 * i));
        ExpectStreamRefused(s, c.message, c.what);
    }
    // A cut anywhere is refused, except where an optional closing part would begin.
    for (size_t n = 0; n < stream.size(); n += 1 + n / 128) {
        // The stream is complete without the height fractions and also without the places, so a
        // cut at exactly these two offsets gives a valid shorter form.
        if (n == layout.fractions || n == layout.places) continue;
        std::vector<byte> s(stream.begin(), stream.begin() + (long)n);
        ExpectStreamRefused(s, "Bad savegame: ", "cut at " + std::to_string(n));
    }
}

// Without the polyobject places (the plain form) a polyobject is put at its placed points turned by its
// angle about its spot (as placed when the angle is 0) and records the last of its movers; with them,
// exactly as it was.
TEST_F(PolySnapshot, ThePlainFormPlacesPolyobjectsByTheirSpotAndAngle) {
    // The level has gone five tics on, so this first restore has real work to do. It must give
    // back the very same stream, including the rounded points.
    G_RestoreLevelStream(stream.data(), stream.size(), false);
    EXPECT_TRUE(G_LevelStateStream() == stream);
    EXPECT_EQ(PO_Find(3)->specialdata, nullptr);
    std::vector<Vertex> turned, slid;
    for (int i = 0; i < 4; i++) {
        turned.push_back(*PO_Find(1)->segs[i]->v1);
        slid.push_back(*PO_Find(2)->segs[i]->v1);
    }
    // Cutting the stream where the places begin leaves the points and recorded movers out of it,
    // and the restore has to work them out.
    std::vector<byte> plain(stream.begin(), stream.begin() + (long)layout.places);
    G_RestoreLevelStream(plain.data(), plain.size(), false);
    const Polyobj *p1 = PO_Find(1), *p2 = PO_Find(2);
    int moved = 0;
    for (int i = 0; i < 4; i++) {
        const Vertex &v = *p1->segs[i]->v1, &o = p1->originalpts[i];
        EXPECT_EQ(v.x, o.x + p1->startspot.x);
        EXPECT_EQ(v.y, o.y + p1->startspot.y);
        // Counts the points that differ from those reached by 32 rounded steps. With the angle at
        // 0 the plain form takes the original points plus the spot, whereas polyobject 2 has only
        // slid and comes out the same in both forms.
        moved += v.x != turned[(size_t)i].x || v.y != turned[(size_t)i].y;
        EXPECT_EQ(p2->segs[i]->v1->x, slid[(size_t)i].x);
        EXPECT_EQ(p2->segs[i]->v1->y, slid[(size_t)i].y);
    }
    EXPECT_GT(moved, 0) << "a whole turn leaves the points a little off those placed";
    ASSERT_NE(PO_Find(3)->specialdata, nullptr) << "the turning mover is the last of polyobject 3";
    EXPECT_EQ(PO_Find(3)->specialdata->function, T_RotatePoly);
}

TEST_F(PolySnapshot, BadDeferredRequestsAreRefused) {
    // Goes through the server information, the 8 bytes behind it, the block with its end byte, the
    // player record and the random state to the deferred requests. The check on the name MAP02
    // confirms the sum.
    size_t block = 56;
    block = Align4(file.find('\0', block) + 1 + 8);
    size_t deferred = Align4(block + 8 + (size_t)LE32((const byte *)file.data() + block) + 1) +
                      SAVE_PLAYERSIZE + RANDOMSTATESIZE;
    ASSERT_EQ(file.substr(deferred, 6), std::string("MAP02\0", 6));
    std::string kind = file, map = file;
    // The entry starts with a map name of 8 bytes and the kind is the second word after it. The
    // other copy changes just the five letters of the name, so its zero byte stays.
    int32_t bad = 4;
    memcpy(&kind[deferred + 8 + 4], &bad, 4);
    memcpy(&map[deferred], "MAP77", 5);
    ExpectRefused(kind, "deferred script action kind 4", "kind");
    ExpectRefused(map, "Unknown map MAP77 in savegame", "map");
}

// The real program: saved while the scripts wait and the polyobjects move, loaded by a second run.
TEST(SaveCommands, ScriptsAndPolyobjectsGoOnAfterALoadInTheProgram) {
    std::string dir = MakeTempDir();
    // Here the sounds and sequences come from lumps of the WAD, as the program reads them at its
    // start; the tests in the engine hand over the same texts directly.
    std::string wad = WriteMiniGame(dir, {PolyScriptMap(), PlainRoom("MAP02")}, "poly.wad", [](WadWriter &w) {
        w.add("SNDINFO", std::string(PolySounds));
        w.add("SNDSEQ", PolySequences());
    });
    ASSERT_FALSE(wad.empty());
    RunResult saved = RunVelka({"-iwad", wad, "-digest", dir + "d1", "+map", "MAP01", "+wait", "34",
                                "+save polysave", "+wait", "200", "+quit"},
                               60, dir);
    ASSERT_EQ(saved.status, 0) << saved.output;
    ASSERT_NE(saved.output.find("game saved."), std::string::npos) << saved.output;
    RunResult loaded =
        RunVelka({"-iwad", wad, "-digest", dir + "d2", "+load polysave", "+wait", "200", "+quit"}, 60, dir);
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    EXPECT_EQ(loaded.output.find("Bad savegame"), std::string::npos) << loaded.output;
    std::vector<std::string> d1 = DigestValues(dir + "d1"), d2 = DigestValues(dir + "d2");
    // The first run has 34 + 200 tics and the second 200, so these bounds make sure that the
    // comparison covers most of the time in which the scripts finish and the polyobjects stop.
    ASSERT_GE(d1.size(), 220u);
    ASSERT_GE(d2.size(), 180u);
    // The save ran in tic 33 of the first run; the load in tic 0 of the second.
    for (size_t t = 0; t + 34 < d1.size() && t < d2.size(); t++) ASSERT_EQ(d2[t], d1[t + 33]) << "tic " << t;
}
