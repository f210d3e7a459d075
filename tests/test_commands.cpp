// Built-in commands and cheats: the typed-cheat matcher, the generic and give cheats, the
// permission rule, suicide, and the informative commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "c_cmds.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_state.h"
#include "i_system.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "test_output.h"
#include "test_support.h"

// Checks cheats at several depths: the key-by-key matcher with no engine running, the cheat
// functions applied to a player in a small level, and the console commands that lead to them. The
// Cheats fixture builds that level from Room and leaves player 0 standing in it, so tests can read
// the effect straight from the Player and its body. Console cheats are followed only as far as the
// bytes they queue for the network, while Generic and C_DoGiveCheat apply a cheat at once.
// C_InitCommands has to come before C_RunCommand wherever commands are typed.
TEST(CheatMatcher, SequencesWithAndWithoutParameters) {
    // A sequence stores scrambled bytes while the matcher is given plain keys, so the bytes must
    // be built with C_ScrambleByte. CHEAT_END closes the list.
    byte plain[] = {C_ScrambleByte('a'), C_ScrambleByte('b'), CHEAT_END};
    CheatSequence ab = {plain, 0};
    EXPECT_FALSE(C_MatchCheat(&ab, 'a'));
    EXPECT_TRUE(C_MatchCheat(&ab, 'b'));
    // The matcher keeps its place between calls and goes back to the start after a full match, so
    // this 'a' is a first key again. The 'x' then throws that progress away, which is why the 'b'
    // after it fails.
    EXPECT_FALSE(C_MatchCheat(&ab, 'a'));
    EXPECT_FALSE(C_MatchCheat(&ab, 'x')) << "a wrong key starts over";
    EXPECT_FALSE(C_MatchCheat(&ab, 'b'));
    EXPECT_FALSE(C_MatchCheat(&ab, 'a'));
    EXPECT_TRUE(C_MatchCheat(&ab, 'b'));

    // After 'w' the two slots take whatever keys come next, here '1' and '5', and the second
    // completes the match. The array can't be const, because the matcher writes the keys into it.
    byte warp[] = {C_ScrambleByte('w'), CHEAT_PARAM, CHEAT_SLOT, CHEAT_SLOT, CHEAT_END};
    CheatSequence w = {warp, 0};
    EXPECT_FALSE(C_MatchCheat(&w, 'w'));
    EXPECT_FALSE(C_MatchCheat(&w, '1'));
    EXPECT_TRUE(C_MatchCheat(&w, '5'));
    // Room for the two parameter keys and the terminating zero. The parameter can be fetched once,
    // since the slots are zero afterwards.
    char param[4];
    C_CheatParameter(&w, param);
    EXPECT_STREQ(param, "15");
    EXPECT_EQ(warp[2], 0) << "the slots are cleared for the next time";
    EXPECT_EQ(warp[3], 0);

    // The scramble is a permutation of the bit positions: every byte maps to a different one.
    bool seen[256] = {};
    // 256 inputs with no repeated result use up all 256 byte values, so two different keys can't
    // scramble to the same byte and match each other's cheats.
    for (int c = 0; c < 256; c++) {
        byte s = C_ScrambleByte(byte(c));
        EXPECT_FALSE(seen[s]) << c;
        seen[s] = true;
    }
    EXPECT_NE(C_FindCheat("God mode"), nullptr);
    EXPECT_EQ(C_FindCheat("map cheat"), &AutomapCheat);
    EXPECT_EQ(C_FindCheat("nothing"), nullptr);
}

// Two squares of 512 units share the edge at x = 512: the room with the player start on the left,
// and the pit with its sector special on the right. Tests depend on these places and on the number
// of monsters.
static const char *Room = R"(
map MAP01
sector room floor 0 ceiling 128 walls WALL1
  loop 0 0  0 512  512 512  512 0
sector pit floor 0 ceiling 128 walls WALL1 special 11
  loop 512 0  512 512  1024 512  1024 0
thing 64 64 type 1 angle 0
thing 256 256 type 3001 angle 0
thing 320 320 type 3001 angle 0
thing 700 256 type 9 angle 0
)";

class Cheats : public ::testing::Test {
protected:
    // Points at the global player, so a change made here outlives the test object. SetUp resets
    // the player before the next test.
    Player *p = &players[0];
    void SetUp() override {
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .commands = true,
                                 .cvars = true,
                                 .files = {WriteMiniGame(MakeTempDir(), {Room})},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true}));
        P_InitMessages();
        C_InitCommands();
        PlayerInGame[0] = true;
        P_ResetPlayer(0);
        P_OpenMap("MAP01", 0);
        // Opening the map must have given player 0 a body, since the tests go on to use p->body
        // without a check. The player is therefore marked as in the game, and reset, before the
        // map is opened.
        ASSERT_NE(p->body, nullptr);
    }
    // Runs a cheat as the network command would, and returns what it printed.
    std::string Generic(int number) {
        // Starts a fresh capture, so the returned text holds this cheat's output and nothing
        // printed earlier.
        CaptureOutput();
        C_DoGenericCheat(p, number);
        return CapturedOutput();
    }
};

TEST_F(Cheats, GenericCheatsAsATable) {
    struct Case {
        int number;
        int flag;  // cheat bit toggled, or 0
        // Null leaves the text unchecked in the loop. The god mode message is compared further
        // down, against the message table.
        const char *message;
    } toggles[] = {
        {0, CF_GODMODE, nullptr},
        {1, CF_NOCLIP, nullptr},
        {2, CF_NOTARGET, "notarget ON\n"},
        {14, CF_CHASECAM, "chasecam ON\n"},
    };
    for (const Case &c : toggles) {
        SCOPED_TRACE(c.number);
        std::string out = Generic(c.number);
        EXPECT_TRUE(p->cheats & c.flag);
        if (c.message) {
            EXPECT_EQ(out, c.message);
        }
        // The same number a second time must clear the bit, which also leaves the player as the
        // next row expects.
        Generic(c.number);
        EXPECT_FALSE(p->cheats & c.flag);
    }
    EXPECT_EQ(Generic(0), std::string(P_Message(MSG_STSTR_DQDON)) + "\n");
    // Turns god mode off again, so that cheat 12 starts from a player without it.
    Generic(0);

    // Cheat 12 restores the health before turning god mode on.
    p->health = p->body->health = 7;
    Generic(12);
    // Health is kept twice, in the player and in the body, and the two must agree. Starting both
    // at 7 shows that the cheat raised them.
    EXPECT_EQ(p->health, Settings.godmodehealth);
    EXPECT_EQ(p->body->health, Settings.godmodehealth);
    EXPECT_TRUE(p->cheats & CF_GODMODE);
    Generic(12);
    EXPECT_FALSE(p->cheats & CF_GODMODE);

    // Full inventory: the keys only with cheat 4; armour from the patchable settings.
    Generic(5);
    EXPECT_EQ(p->armorvalue, Settings.vxfaarmor);
    // Checked before cheat 4 runs, because that one hands over the cards too and would hide a
    // mistake in cheat 5.
    EXPECT_FALSE(p->cards[it_bluecard]);
    for (int i = 0; i < NUMAMMO; i++) EXPECT_EQ(p->ammo[i], p->ammolimit[i]);
    Generic(4);
    for (int k = 0; k < NUMCARDS; k++) EXPECT_TRUE(p->cards[k]);
    EXPECT_EQ(p->armorclass, Settings.vxkfaarmorclass);

    // Powers: given, then berserk switched off and the others set to run out.
    Generic(7);
    EXPECT_EQ(p->powers[pw_strength], 1);
    Generic(7);
    EXPECT_EQ(p->powers[pw_strength], 0);
    Generic(6);
    EXPECT_GT(p->powers[pw_invulnerability], 1);
    Generic(6);
    EXPECT_EQ(p->powers[pw_invulnerability], 1);

    // Kill the monsters: two imps, singular and plural.
    EXPECT_EQ(Generic(13), "2 Monsters Killed\n");
    // The dead are not counted again, and a count of zero takes the plural.
    EXPECT_EQ(Generic(13), "0 Monsters Killed\n");
    EXPECT_EQ(Generic(15), "") << "numbers above 14 do nothing";

    // Another player's cheat is announced with the name.
    PlayerInGame[1] = true;
    snprintf(players[1].userinfo.name, sizeof players[1].userinfo.name, "Zed");
    // Generic is tied to player 0, so the capture is done by hand for the second player.
    CaptureOutput();
    C_DoGenericCheat(&players[1], 2);
    EXPECT_EQ(CapturedOutput(), "Zed is a cheater: notarget ON\n");
}

// A number stuck to the item name is an amount to add: 30 and "health50" make 80. Without a
// number, health is set to the god mode value, even when that lowers it. Item names match without
// regard to case.
TEST_F(Cheats, GiveHealthBackpackAndItems) {
    p->health = p->body->health = 30;
    C_DoGiveCheat(p, "health50");
    EXPECT_EQ(p->health, 80);
    EXPECT_EQ(p->body->health, 80);
    // Adding 50 to this would pass the largest int, so the sum must stop at INT32_MAX and not wrap
    // to a negative health.
    p->health = INT32_MAX - 5;
    C_DoGiveCheat(p, "health50");
    EXPECT_EQ(p->health, INT32_MAX) << "adds with saturation";
    C_DoGiveCheat(p, "health");
    EXPECT_EQ(p->health, Settings.godmodehealth);

    int limit = p->ammolimit[AMMO_SHELLS];
    C_DoGiveCheat(p, "backpack");
    C_DoGiveCheat(p, "BACKPACK");
    EXPECT_EQ(p->ammolimit[AMMO_SHELLS], 2 * limit) << "doubled once";
    C_DoGiveCheat(p, "armor");
    EXPECT_EQ(p->armorvalue, 200);
    EXPECT_EQ(p->armorclass, 2);
    CaptureOutput();
    C_DoGiveCheat(p, "no such thing");
    EXPECT_EQ(CapturedOutput(), "Unknown item\n");
}

// With cheats at 1 both refused cases become allowed. With it at 0, a single-player game at skill
// 2 is allowed, while skill 4 or a network game is refused.
TEST_F(Cheats, PermissionBySkillNetworkAndTheCheatsSetting) {
    struct Case {
        int skill;
        bool net;
        int cheats;
        bool allowed;
    } cases[] = {
        {2, false, 0, true}, {4, false, 0, false}, {4, false, 1, true},
        {2, true, 0, false}, {2, true, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.skill) + (c.net ? " net" : "") + " cheats " + std::to_string(c.cheats));
        C_AssignCVarNumber(C_LookupCVar("skill"), c.skill);
        C_AssignCVarNumber(C_LookupCVar("cheats"), c.cheats);
        NetGame = c.net;
        CaptureOutput();
        // A refusal also prints its reason, so the output must be empty exactly when cheating is
        // allowed. The capture has to start before this call.
        EXPECT_EQ(C_CheatsForbidden(), !c.allowed);
        std::string out = CapturedOutput();
        EXPECT_EQ(out.empty(), c.allowed) << out;
        EXPECT_EQ(C_CheatAllowed(0), c.allowed);
        EXPECT_TRUE(C_CheatAllowed(3)) << "the chainsaw is always allowed";
    }
    // A global that would carry over into later tests if left set.
    NetGame = false;
}

TEST_F(Cheats, ConsoleCheatsSendNetworkCommands) {
    // The buffers must exist before a command is queued, and NC_StartMakeTic opens an empty slot
    // for the tic being made.
    NC_InitBuffers();
    NC_StartMakeTic();
    C_RunCommand("god");
    C_RunCommand("give keys");
    size_t length;
    const byte *bytes = NC_SlotCommands(MakeTic, &length);
    // Eight bytes: 0x0a with cheat number 0 for god mode, then 0x0b with "keys" and its closing
    // zero, so 2 + 1 + 5. The length is passed explicitly because the zero inside would otherwise
    // end the string early.
    EXPECT_EQ(std::string((const char *)bytes, length), std::string("\x0a\x00\x0bkeys\0", 8));
    NetGame = true;
    // Starting the tic over empties the slot, so a length of 0 means that noclip added nothing.
    NC_StartMakeTic();
    C_RunCommand("noclip");
    NC_SlotCommands(MakeTic, &length);
    EXPECT_EQ(length, 0u) << "refused in a network game without cheats";
    NetGame = false;
    NC_FreeBuffers();
}

TEST_F(Cheats, SuicideInASectorWhoseDamageCannotKillEnds) {
    P_TeleportTo(p->body, 700 * FRACUNIT, 100 * FRACUNIT, 0, false);
    // The map text gives the pit special 11; in the loaded level the sector carries 75. The assert
    // makes sure the player really stands in the pit.
    ASSERT_EQ(p->body->subsector->sector->special, 75);
    ASSERT_EQ(p->health, 100);
    C_KillSelf(p);
    EXPECT_EQ(p->health, 1) << "damage once, capped by the sector: the call returns";
    p->body->subsector = nullptr;
    // Kept aside so that the player gets its body back after the call made without one.
    Actor *body = p->body;
    p->body = nullptr;
    C_KillSelf(p);  // no level: no body to touch
    p->body = body;
}

TEST(Commands, VersionLimitsAndErrors) {
    ASSERT_TRUE(StartEngine({.commands = true, .cvars = true}));
    C_InitCommands();
    CaptureOutput();
    C_RunCommand("gameversion");
    EXPECT_EQ(CapturedOutput(), "1.17 : Dec 26 1999\n");
    CaptureOutput();
    C_RunCommand("limits");
    std::string out = CapturedOutput();
    // Only the labels are compared, so the figures behind them are free to change.
    for (const char *line : {"MaxDeathmatchStarts: ", "MaxDrawSegs: ", "MaxSegs: ", "MaxSpecialCross: ",
                             "MaxVisSprites: ", "MaxOpeninings: "})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // Makes an error throw RecoverableUnwind instead of ending the program, which lets the test
    // read ErrorText afterwards.
    ErrorJumpArmed = true;
    EXPECT_THROW(C_RunCommand("error 100% %s %n"), RecoverableUnwind);
    EXPECT_STREQ(ErrorText, "100% %s %n") << "taken literally";
}

TEST(Commands, DirListsWithoutChangingTheWorkingDirectory) {
    ASSERT_TRUE(StartEngine({.commands = true, .cvars = true}));
    C_InitCommands();
    std::string dir = MakeTempDir();
    WriteFile(dir + "a.wad", "x");
    WriteFile(dir + "b.txt", "x");
    // Recorded before the first listing and compared after the second, so both the matching and
    // the empty listing are covered.
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    CaptureOutput();
    C_RunCommand(("dir " + dir + "*.wad").c_str());
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Listing of " + dir + "*.wad:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("a.wad\n"), std::string::npos);
    EXPECT_EQ(out.find("b.txt"), std::string::npos);
    CaptureOutput();
    C_RunCommand(("dir " + dir + "*.zip").c_str());
    // A pattern without matches must say so; a bare heading would look like an empty folder.
    EXPECT_NE(CapturedOutput().find("Nothing matching"), std::string::npos);
    char after[4096];
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
}
