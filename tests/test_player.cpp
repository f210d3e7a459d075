// The player and its weapons, pickups, damage, death and obituaries, on a small level.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "c_cvars.h"
#include "d_player.h"
#include "g_game.h"
#include "i_system.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_pspr.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_data.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

// Runs the engine on a tiny generated level and checks the player's weapons, movement, view,
// pickups, damage and death, along with the frag limit and the pause. The fixture opens this level
// for player 0 and clears the command; a test then fills p->cmd and runs tics, or calls a game
// function directly, and reads the player, its body and the captured text. That state is global,
// so tests that loop reset what a case depends on. The level is a square hall 1024 units wide,
// with a ledge 128 units higher on its east side.
static const char *Hall = R"(
map MAP01
sector hall floor 0 ceiling 256 walls WALL1
  loop 0 0  0 1024  1024 1024  1024 0
sector ledge floor 128 ceiling 256 walls WALL1
  loop 1024 0  1024 256  1280 256  1280 0
thing 128 128 type 1 angle 0
thing 11 11 type 11
)";

// Each test gets a freshly started engine and an opened level. A fatal failure in SetUp keeps the
// test body from running, so tests may use p->body without checking it.
class PlayerTest : public ::testing::Test {
protected:
    Player *p = &players[0];
    void SetUp() override {
        // The order matters: the engine must be up before messages and players are set, and player
        // 0 must be in the game and reset before the map opens, because opening it is what gives
        // the player a body.
        ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                                 .cvars = true,
                                 .files = {WriteMiniGame(MakeTempDir(), {Hall})},
                                 .palette = true,
                                 .graphics = true,
                                 .game = true}));
        P_InitMessages();
        PlayerInGame[0] = true;
        P_ResetPlayer(0);
        P_OpenMap("MAP01", 0);
        ASSERT_NE(p->body, nullptr);
        // Starts from an empty command, so no buttons or movement left in the global player reach
        // the test. A test that sets a field keeps it set for the tics that follow, until it
        // writes it again.
        memset(&p->cmd, 0, sizeof(p->cmd));
    }
    // Runs whole game tics, so the command, the weapon overlay, movement and the level clock go
    // forward together. Tests of a single rule call the function concerned instead.
    void Tics(int n) {
        for (int i = 0; i < n; i++) P_PlayTick();
    }
};

TEST_F(PlayerTest, PlacedAtTheStartWithAPistolRaised) {
    EXPECT_EQ(p->body->x, 128 * FRACUNIT);
    EXPECT_EQ(p->body->angle, 0u);
    EXPECT_EQ(p->eyeheight, EYEHEIGHT);
    EXPECT_EQ(p->heldweapon, WP_PISTOL);
    Tics(20);  // the raise moves 6 units a tic from the bottom to the rest height
    // The weapon must stop exactly at the rest height and not overshoot, and by then it must have
    // gone from its raising state to the ready one.
    EXPECT_EQ(p->overlays[ov_weapon].sy, OVERLAYRESTY);
    EXPECT_EQ(p->overlays[ov_weapon].state, &States[WeaponDefs[WP_PISTOL].readystate]);
}

TEST_F(PlayerTest, WeaponChangesByButtonsAndImpulses) {
    // A weapon can be asked for by button bits, where 0x04 marks a change and the weapon number is
    // shifted up by 3, or by an impulse of 50 plus the weapon number. The table also covers the
    // two shared choices: the fist gives way to an owned chainsaw unless strength is active, and
    // the shotgun choice switches between the two shotguns.
    struct Case {
        int owned;  // bit per weapon
        bool strength;
        int held;
        byte buttons;
        byte impulse;
        int wanted;
    } cases[] = {
        {0x3, false, WP_PISTOL, 0x04 | (WP_FIST << 3), 0, WP_FIST},
        {0x3 | 1 << WP_CHAINSAW, false, WP_PISTOL, 0x04 | (WP_FIST << 3), 0, WP_CHAINSAW},
        {0x3 | 1 << WP_CHAINSAW, true, WP_CHAINSAW, 0x04 | (WP_FIST << 3), 0, WP_FIST},
        {0x7 | 1 << WP_SUPERSHOTGUN, false, WP_PISTOL, 0x04 | (WP_SHOTGUN << 3), 0, WP_SUPERSHOTGUN},
        {0x7 | 1 << WP_SUPERSHOTGUN, false, WP_SUPERSHOTGUN, 0x04 | (WP_SHOTGUN << 3), 0, WP_SHOTGUN},
        {0x3, false, WP_PISTOL, 0x04 | (WP_MISSILE << 3), 0, WP_NOCHANGE},  // not owned
        {0x3, false, WP_PISTOL, 0, 50 + WP_FIST, WP_FIST},
        {0x3, false, WP_PISTOL, 0, 255, WP_NOCHANGE},          // impulse far outside the weapons
        {0x3, false, WP_PISTOL, 0x80 | 0x04, 0, WP_NOCHANGE},  // a game command, not a weapon
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << (int)c.buttons << " impulse " << (int)c.impulse);
        // Unpacks the bits into the per-weapon flags: 0x3 owns weapons 0 and 1, and 0x7 adds
        // weapon 2.
        for (int w = 0; w < NUMWEAPONS; w++) p->ownedweapons[w] = (c.owned >> w) & 1;
        p->powers[pw_strength] = c.strength;
        p->heldweapon = c.held;
        // Cleared for each case, so a wish left by the last one cannot pass for this one's result.
        // WP_NOCHANGE afterwards means that the request was ignored.
        p->wantedweapon = WP_NOCHANGE;
        p->cmd.buttons = c.buttons;
        p->cmd.impulse = c.impulse;
        // Runs just this player's part of a tic, which is enough to turn the command into a wanted
        // weapon.
        P_PlayerTick(p);
        EXPECT_EQ(p->wantedweapon, c.wanted);
    }
}

TEST_F(PlayerTest, JumpOnlyFromTheGroundAndNotAgainFor18Tics) {
    Tics(2);
    // The buttons are not cleared again in this test, so the jump stays held down. Whatever keeps
    // the player on the ground later is the delay or the dmflags setting, not a released key.
    p->cmd.buttons = 0x48;
    Tics(1);
    // The delay is set to its full 18 on the very tic the jump starts.
    EXPECT_EQ(p->jumptics, 18);
    EXPECT_GT(p->body->z, 0);
    Fixed top = 0;
    for (int i = 0; i < 40; i++) {
        Tics(1);
        if (p->body->z > top) top = p->body->z;
        // Leaves the loop on landing, with the delay as it stands at that moment. The first few
        // passes are exempt, so the loop cannot end right after take-off.
        if (p->body->z == 0 && i > 3) break;
    }
    EXPECT_GT(top, 16 * FRACUNIT);
    // Landed, but the delay still holds: the next jump waits.
    int left = p->jumptics;
    // Checked just when the flight was shorter than the delay. With no delay left the held button
    // could rightly start a new jump, and the check would be wrong.
    if (left > 0) {
        Tics(1);
        EXPECT_EQ(p->body->z, 0);
    }
    // "no jumping" in dmflags.
    C_AssignCVar("dmflags", "65536");
    // Twenty tics are longer than the 18-tic delay, so by the end the flag alone must be holding
    // the player down.
    Tics(20);
    EXPECT_EQ(p->body->z, 0);
}

TEST_F(PlayerTest, PitchStopsAtTheLimits) {
    // The signs are opposite: a negative command raises the body's pitch, which is the downward
    // direction.
    p->cmd.pitch = -20000;  // looking down
    Tics(10);
    // The limits are not symmetrical. The view may go down to 0x20000 but up just to -0x10000,
    // half as far.
    EXPECT_EQ(p->body->pitch, 0x20000);
    p->cmd.pitch = 20000;
    Tics(20);
    EXPECT_EQ(p->body->pitch, -0x10000);
    // The lowest 16-bit value is not a turn but a request to level the view: a single tic brings
    // the pitch from its upper limit to exactly 0.
    p->cmd.pitch = -32768;
    Tics(1);
    EXPECT_EQ(p->body->pitch, 0);
}

TEST_F(PlayerTest, RunningBobsTheViewWithinItsBounds) {
    p->cmd.forwardmove = 50 * 256;
    // Started at the opposite extremes, so the first sample replaces both.
    Fixed lowest = INT32_MAX, highest = INT32_MIN;
    for (int i = 0; i < 30; i++) {
        Tics(1);
        // Measured from the body's feet, so that just the bob is seen and not a change in the
        // body's own height.
        Fixed z = P_PlayerEyeZ(p) - p->body->z;
        lowest = z < lowest ? z : lowest;
        highest = z > highest ? z : highest;
    }
    // The player starts at x 128 facing along x, so passing 160 shows that it really ran; a player
    // standing still would make the bob checks meaningless.
    EXPECT_GT(p->body->x, 160 * FRACUNIT);
    // The extra 1 lets the spread be exactly 16 units, while the next line rules out a view that
    // does not move at all.
    EXPECT_LT(highest - lowest, 16 * FRACUNIT + 1);
    EXPECT_GT(highest - lowest, 0);
    EXPECT_LE(p->bob, 16 * FRACUNIT);
}

TEST_F(PlayerTest, AmmunitionAndArmour) {
    // A clip holds 10 bullets or 4 shells, and skills 0 and 4 double it, to 20 and 8. Zero clips
    // means half a clip, 5 bullets. The sum stops at the limit: 195 + 5 * 10 would be 245 but
    // gives 200, and 50 rockets stay 50.
    struct Case {
        const char *skill;
        int type, clips, before, after;
    } cases[] = {
        {"2", AMMO_BULLETS, 1, 0, 10}, {"0", AMMO_BULLETS, 1, 0, 20},    {"4", AMMO_SHELLS, 1, 0, 8},
        {"2", AMMO_BULLETS, 0, 0, 5},  {"2", AMMO_BULLETS, 5, 195, 200}, {"2", AMMO_ROCKETS, 1, 50, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << " type " << c.type << " clips " << c.clips);
        C_AssignCVar("skill", c.skill);
        p->ammo[c.type] = c.before;
        P_GiveAmmo(p, c.type, c.clips);
        EXPECT_EQ(p->ammo[c.type], c.after);
    }
    // Armed so that the engine's fatal error reaches the test as an exception, with its text kept
    // in ErrorText.
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(P_GiveAmmo(p, 7, 1));
    EXPECT_STREQ(ErrorText, "P_GiveAmmo: bad type 7");

    // 30 green armour points hit for 60: 20 absorbed, 40 taken.
    C_AssignCVar("skill", "2");
    // Class 1 absorbs a third of the damage: 60 / 3 = 20. The armour falls from 30 to 10 and
    // health from 100 to 60.
    p->armorclass = 1;
    p->armorvalue = 30;
    // Health is held both in the player and in its body. Both are set here, and both are checked
    // after the hit, because damage has to keep them equal.
    p->health = p->body->health = 100;
    P_HurtActor(p->body, nullptr, nullptr, 60, MOD_UNKNOWN);
    EXPECT_EQ(p->armorvalue, 10);
    EXPECT_EQ(p->health, 60);
    EXPECT_EQ(p->body->health, 60);
}

TEST_F(PlayerTest, PickupsNeedTheHeightWindow) {
    // P_SpecialThing is called by hand with the item at a chosen height, so the result depends on
    // the height test and not on how the player moved into the item.
    Actor *bonus = P_SpawnActor(p->body->x, p->body->y, ONFLOORZ, MT_HEALTHBONUS);
    bonus->z = p->body->z + p->body->height + FRACUNIT;  // above the head
    P_SpecialThing(bonus, p->body);
    EXPECT_FALSE(P_ActorRemoved(bonus));
    // Being a little below the feet is not what is tested here; 9 units is already out of reach.
    bonus->z = p->body->z - 9 * FRACUNIT;  // too far below
    P_SpecialThing(bonus, p->body);
    EXPECT_FALSE(P_ActorRemoved(bonus));
    bonus->z = p->body->z;
    // At the bonus limit one more point would show as 201, so an unchanged 200 proves the cap.
    p->health = 200;
    // Capturing starts after the two refused touches, so the message found can come just from the
    // accepted one.
    CaptureOutput();
    P_SpecialThing(bonus, p->body);
    std::string out = CapturedOutput();
    // At 200 it gives nothing, but is still taken with its message.
    EXPECT_TRUE(P_ActorRemoved(bonus));
    EXPECT_EQ(p->health, 200);
    EXPECT_NE(out.find("Picked up a health bonus."), std::string::npos);
}

// Every item of the actor rows, touched from the same state (placed, dropped, in a network game, at low
// health): what it gives, whether it
// is taken, and what is said. The record is the behaviour of the pickups as they were first written.
static const char *const PickupRecord =
    R"(43p taken h50/50 a100/1 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up the armor.]
43d taken h50/50 a100/1 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up the armor.]
43n taken h50/50 a100/1 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up the armor.]
43l taken h10/10 a100/1 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up the armor.]
44p taken h50/50 a200/2 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up the MegaArmor!]
44d taken h50/50 a200/2 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up the MegaArmor!]
44n taken h50/50 a200/2 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up the MegaArmor!]
44l taken h10/10 a200/2 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up the MegaArmor!]
45p taken h51/51 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Picked up a health bonus.]
45d taken h51/51 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Picked up a health bonus.]
45n taken h51/51 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Picked up a health bonus.]
45l taken h11/11 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Picked up a health bonus.]
46p taken h50/50 a1/1 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Picked up an armor bonus.]
46d taken h50/50 a1/1 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Picked up an armor bonus.]
46n taken h50/50 a1/1 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Picked up an armor bonus.]
46l taken h10/10 a1/1 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Picked up an armor bonus.]
47p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k100000 b0 t6 i0 [Picked up a blue keycard.]
47d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k100000 b0 t6 i0 [Picked up a blue keycard.]
47n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k100000 b0 t6 i0 [Picked up a blue keycard.]
47l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k100000 b0 t6 i0 [Picked up a blue keycard.]
48p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k001000 b0 t6 i0 [Picked up a red keycard.]
48d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k001000 b0 t6 i0 [Picked up a red keycard.]
48n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k001000 b0 t6 i0 [Picked up a red keycard.]
48l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k001000 b0 t6 i0 [Picked up a red keycard.]
49p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k010000 b0 t6 i0 [Picked up a yellow keycard.]
49d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k010000 b0 t6 i0 [Picked up a yellow keycard.]
49n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k010000 b0 t6 i0 [Picked up a yellow keycard.]
49l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k010000 b0 t6 i0 [Picked up a yellow keycard.]
50p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000010 b0 t6 i0 [Picked up a yellow skull key.]
50d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000010 b0 t6 i0 [Picked up a yellow skull key.]
50n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000010 b0 t6 i0 [Picked up a yellow skull key.]
50l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000010 b0 t6 i0 [Picked up a yellow skull key.]
51p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000001 b0 t6 i0 [Picked up a red skull key.]
51d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000001 b0 t6 i0 [Picked up a red skull key.]
51n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000001 b0 t6 i0 [Picked up a red skull key.]
51l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000001 b0 t6 i0 [Picked up a red skull key.]
52p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000100 b0 t6 i0 [Picked up a blue skull key.]
52d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000100 b0 t6 i0 [Picked up a blue skull key.]
52n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000100 b0 t6 i0 [Picked up a blue skull key.]
52l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000100 b0 t6 i0 [Picked up a blue skull key.]
53p taken h60/60 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a stimpack.]
53d taken h60/60 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a stimpack.]
53n taken h60/60 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a stimpack.]
53l taken h20/20 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a stimpack.]
54p taken h75/75 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a medikit.]
54d taken h75/75 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a medikit.]
54n taken h75/75 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a medikit.]
54l taken h35/35 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a medikit that you REALLY need!]
55p taken h150/150 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Supercharge!]
55d taken h150/150 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Supercharge!]
55n taken h150/150 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Supercharge!]
55l taken h110/110 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [Supercharge!]
56p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 1050 0 0 0 0 0 k000000 b0 t6 i1 [Invulnerability!]
56d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 1050 0 0 0 0 0 k000000 b0 t6 i1 [Invulnerability!]
56n taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 1050 0 0 0 0 0 k000000 b0 t6 i1 [Invulnerability!]
56l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 1050 0 0 0 0 0 k000000 b0 t6 i1 [Invulnerability!]
57p taken h100/100 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>0 pw 0 1 0 0 0 0 k000000 b0 t6 i1 [Berserk!]
57d taken h100/100 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>0 pw 0 1 0 0 0 0 k000000 b0 t6 i1 [Berserk!]
57n taken h100/100 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>0 pw 0 1 0 0 0 0 k000000 b0 t6 i1 [Berserk!]
57l taken h100/100 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>0 pw 0 1 0 0 0 0 k000000 b0 t6 i1 [Berserk!]
58p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 2100 0 0 0 k000000 b0 t6 i1 [Partial Invisibility]
58d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 2100 0 0 0 k000000 b0 t6 i1 [Partial Invisibility]
58n taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 2100 0 0 0 k000000 b0 t6 i1 [Partial Invisibility]
58l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 2100 0 0 0 k000000 b0 t6 i1 [Partial Invisibility]
59p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 2100 0 0 k000000 b0 t6 i0 [Radiation Shielding Suit]
59d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 2100 0 0 k000000 b0 t6 i0 [Radiation Shielding Suit]
59n taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 2100 0 0 k000000 b0 t6 i0 [Radiation Shielding Suit]
59l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 2100 0 0 k000000 b0 t6 i0 [Radiation Shielding Suit]
60p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 1 0 k000000 b0 t6 i1 [Computer Area Map]
60d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 1 0 k000000 b0 t6 i1 [Computer Area Map]
60n taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 1 0 k000000 b0 t6 i1 [Computer Area Map]
60l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 1 0 k000000 b0 t6 i1 [Computer Area Map]
61p taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 4200 k000000 b0 t6 i1 [Light Amplification Visor]
61d taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 4200 k000000 b0 t6 i1 [Light Amplification Visor]
61n taken h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 4200 k000000 b0 t6 i1 [Light Amplification Visor]
61l taken h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 4200 k000000 b0 t6 i1 [Light Amplification Visor]
62p taken h200/200 a200/2 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [MegaSphere!]
62d taken h200/200 a200/2 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [MegaSphere!]
62n taken h200/200 a200/2 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [MegaSphere!]
62l taken h200/200 a200/2 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i1 [MegaSphere!]
63p taken h50/50 a0/0 ammo 60 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a clip.]
63d taken h50/50 a0/0 ammo 55 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a clip.]
63n taken h50/50 a0/0 ammo 60 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a clip.]
63l taken h10/10 a0/0 ammo 60 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a clip.]
64p taken h50/50 a0/0 ammo 100 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of bullets.]
64d taken h50/50 a0/0 ammo 100 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of bullets.]
64n taken h50/50 a0/0 ammo 100 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of bullets.]
64l taken h10/10 a0/0 ammo 100 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of bullets.]
65p taken h50/50 a0/0 ammo 50 0 0 1/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a rocket.]
65d taken h50/50 a0/0 ammo 50 0 0 1/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a rocket.]
65n taken h50/50 a0/0 ammo 50 0 0 1/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a rocket.]
65l taken h10/10 a0/0 ammo 50 0 0 1/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a rocket.]
66p taken h50/50 a0/0 ammo 50 0 0 5/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of rockets.]
66d taken h50/50 a0/0 ammo 50 0 0 5/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of rockets.]
66n taken h50/50 a0/0 ammo 50 0 0 5/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of rockets.]
66l taken h10/10 a0/0 ammo 50 0 0 5/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of rockets.]
67p taken h50/50 a0/0 ammo 50 0 20 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up an energy cell.]
67d taken h50/50 a0/0 ammo 50 0 20 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up an energy cell.]
67n taken h50/50 a0/0 ammo 50 0 20 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up an energy cell.]
67l taken h10/10 a0/0 ammo 50 0 20 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up an energy cell.]
68p taken h50/50 a0/0 ammo 50 0 100 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up an energy cell pack.]
68d taken h50/50 a0/0 ammo 50 0 100 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up an energy cell pack.]
68n taken h50/50 a0/0 ammo 50 0 100 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up an energy cell pack.]
68l taken h10/10 a0/0 ammo 50 0 100 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up an energy cell pack.]
69p taken h50/50 a0/0 ammo 50 4 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up 4 shotgun shells.]
69d taken h50/50 a0/0 ammo 50 4 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up 4 shotgun shells.]
69n taken h50/50 a0/0 ammo 50 4 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up 4 shotgun shells.]
69l taken h10/10 a0/0 ammo 50 4 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up 4 shotgun shells.]
70p taken h50/50 a0/0 ammo 50 20 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of shotgun shells.]
70d taken h50/50 a0/0 ammo 50 20 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of shotgun shells.]
70n taken h50/50 a0/0 ammo 50 20 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of shotgun shells.]
70l taken h10/10 a0/0 ammo 50 20 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t6 i0 [Picked up a box of shotgun shells.]
71p taken h50/50 a0/0 ammo 60 4 20 1/400 100 600 100 w110000000>10 pw 0 0 0 0 0 0 k000000 b1 t6 i0 [Picked up a backpack full of ammo!]
71d taken h50/50 a0/0 ammo 60 4 20 1/400 100 600 100 w110000000>10 pw 0 0 0 0 0 0 k000000 b1 t6 i0 [Picked up a backpack full of ammo!]
71n taken h50/50 a0/0 ammo 60 4 20 1/400 100 600 100 w110000000>10 pw 0 0 0 0 0 0 k000000 b1 t6 i0 [Picked up a backpack full of ammo!]
71l taken h10/10 a0/0 ammo 60 4 20 1/400 100 600 100 w110000000>10 pw 0 0 0 0 0 0 k000000 b1 t6 i0 [Picked up a backpack full of ammo!]
72p left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
72d left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
72n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
72l left h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
73p left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
73d left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
73n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
73l left h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
74p left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
74d left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
74n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
74l left h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
75p left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
75d left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
75n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
75l left h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
76p left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
76d left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
76n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
76l left h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
77p left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
77d left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
77n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
77l left h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
78p left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
78d left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
78n left h50/50 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
78l left h10/10 a0/0 ammo 50 0 0 0/200 50 300 50 w110000000>10 pw 0 0 0 0 0 0 k000000 b0 t0 i0 []
)";

// Touches each item type in four situations and writes one line of text for each, then compares
// the whole text with PickupRecord. A change to a single amount, message or flag therefore shows
// up as a different line. After an intended change the record has to be updated to match, and its
// order follows the actor type numbers, so inserting or moving a type shifts the lines as well.
TEST_F(PlayerTest, EveryPickupGivesWhatItAlwaysGave) {
    // The expected amounts hold for this skill, where ammunition is not doubled: a placed clip
    // takes the bullets from 50 to 60.
    C_AssignCVar("skill", "2");
    p->health = p->body->health = 50;
    // A full copy, put back before each touch, so health, ammunition, keys, powers and tint never
    // build up from one item to the next.
    const Player start = *p;
    // The body is a separate object that the player copy merely points to, so its flags have to be
    // saved and put back on their own.
    const uint32_t bodyflags = p->body->flags;
    std::string record;
    for (int t = 0; t < NUMACTORTYPES; t++) {
        // Types that cannot be picked up are skipped and leave no line, which is why the record
        // starts at type 43.
        if (!(ActorDefs[t].flags & MF_SPECIAL)) continue;
        for (char how : {'p', 'd', 'n', 'l'}) {  // placed, dropped, in a network game, at low health
            *p = start;
            if (how == 'l') p->health = 10;
            // Set after the low health case has been applied, so that player and body agree. At 10
            // health a medikit gives 35 and has a message of its own.
            p->body->health = p->health;
            p->body->flags = bodyflags;
            // In a network game the key items still give their key but stay in place for the other
            // players, so their n lines read left with the card flag set.
            NetGame = how == 'n';
            GameTic++;  // a message is said once a tic
            Actor *item = P_SpawnActor(p->body->x, p->body->y, ONFLOORZ, t);
            // A dropped clip is worth half: its d line shows 55 bullets where the placed one shows
            // 60.
            if (how == 'd') item->flags |= MF_DROPPED;
            // Puts the item level with the player's feet, so the height test cannot refuse it.
            item->z = p->body->z;
            CaptureOutput();
            P_SpecialThing(item, p->body);
            std::string out = CapturedOutput();
            // Takes off the message's own line end so that the text fits between the brackets; an
            // item that says nothing gives empty brackets.
            if (!out.empty() && out.back() == '\n') out.pop_back();
            char line[400];
            // The fields are: type and situation, taken or left, health of player and body, armour
            // points and class, the four ammunition counts and their limits, owned weapons and the
            // wanted one, six powers, six keys, backpack, tint, item tally and message. Type 57 is
            // the one that changes the wanted weapon, from 10 to 0. Type 71, the backpack, doubles
            // the limits and adds one clip of each kind, so bullets go from 50 to 60 of 400.
            snprintf(line, sizeof line,
                     "%d%c %s h%d/%d a%d/%d ammo %d %d %d %d/%d %d %d %d w%d%d%d%d%d%d%d%d%d>%d "
                     "pw %d %d %d %d %d %d k%d%d%d%d%d%d b%d t%d i%d [%s]\n",
                     t, how, P_ActorRemoved(item) ? "taken" : "left", p->health, p->body->health,
                     p->armorvalue, p->armorclass, p->ammo[0], p->ammo[1], p->ammo[2], p->ammo[3],
                     p->ammolimit[0], p->ammolimit[1], p->ammolimit[2], p->ammolimit[3], p->ownedweapons[0],
                     p->ownedweapons[1], p->ownedweapons[2], p->ownedweapons[3], p->ownedweapons[4],
                     p->ownedweapons[5], p->ownedweapons[6], p->ownedweapons[7], p->ownedweapons[8],
                     p->wantedweapon, p->powers[0], p->powers[1], p->powers[2], p->powers[3], p->powers[4],
                     p->powers[5], p->cards[0], p->cards[1], p->cards[2], p->cards[3], p->cards[4],
                     p->cards[5], p->backpack, p->bonustint, p->itemtally, out.c_str());
            record += line;
            // An item that was not taken is removed by hand, so that it does not lie under the
            // player during later touches. The test guards against removing one twice.
            if (!P_ActorRemoved(item)) P_RemoveActor(item);
        }
    }
    // NetGame is global, and it is put back so that no later test runs as a network game by
    // accident.
    NetGame = false;
    // On a failure the complete new text is printed too, which allows a line by line comparison
    // with the record.
    EXPECT_EQ(record, PickupRecord) << record;
}

TEST_F(PlayerTest, KnockBackAndDeathWithObituary) {
    // Placed 64 units further along x than the player, so a push away from it must give the player
    // a negative x speed.
    Actor *imp = P_SpawnActor(p->body->x + 64 * FRACUNIT, p->body->y, ONFLOORZ, MT_TROOP);
    // Without armour nothing is absorbed, so the whole damage reaches the player.
    p->armorclass = 0;
    P_HurtActor(p->body, imp, imp, 10, MOD_HIT);
    EXPECT_LT(p->body->velx, 0);  // pushed away from the imp
    // The player remembers who hurt it even when it survives the hit.
    EXPECT_EQ(p->attacker, imp);

    strcpy(p->userinfo.name, "Ann");
    p->userinfo.gender = 1;
    LevelTime = 5;  // no obituaries on a level's first tic
    // Started after the first, harmless hit, so the text holds just what the death prints.
    CaptureOutput();
    // Far more damage than the player has health, so this hit kills whatever the first one left.
    P_HurtActor(p->body, imp, imp, 1000, MOD_HIT);
    std::string out = CapturedOutput();
    EXPECT_EQ(p->lifestate, PST_DEAD);
    EXPECT_NE(out.find("Ann was KO'ed by an imp.\n"), std::string::npos) << out;
}

TEST_F(PlayerTest, ObituaryTextsAreNeverFormats) {
    // Both the name and the message hold printf directives. If either were used as a format, %s
    // would read an argument that was never passed and %n would write through one.
    strcpy(p->userinfo.name, "Bo%s%n");
    p->userinfo.gender = 7;  // outside the table: "it"
    // Just %h is replaced, here by the word for the gender. The other directives, even the doubled
    // percent sign, must come out exactly as written, and the full stop and line end are added
    // after the text.
    P_SetMessage(MSG_OB_KILLEDSELF, "killed %h %n %x %s %%");
    LevelTime = 5;
    CaptureOutput();
    DeathCause = MOD_UNKNOWN;
    // Lowered in both places, so that the 50 points are certain to kill.
    p->health = p->body->health = 1;
    // The victim is also given as the cause and the source, which is what selects the message for
    // killing oneself.
    P_HurtActor(p->body, p->body, p->body, 50, MOD_UNKNOWN);
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Bo%s%n killed it %n %x %s %%.\n"), std::string::npos) << out;
}

TEST_F(PlayerTest, FraglimitEndsTheLevelOnlyInDeathmatch) {
    // Static because the exit sink is a lambda without captures, which can reach a static local
    // but not an ordinary one. Being static it also outlives a run of the test, hence the clear.
    static std::vector<int> exits;  // the player start each level exit asked for
    exits.clear();
    P_SetLevelExitSink([](int position) { exits.push_back(position); });
    PlayerInGame[1] = true;
    P_ResetPlayer(1);
    // The level has a start for player 1 alone, so the second player's is made by hand. Its
    // position is in whole map units, not fixed point, and lies in the open hall well away from
    // the first player.
    MapThing start{};
    start.type = 2;
    start.x = 512;
    start.y = 512;
    P_PlacePlayer(&start);
    ASSERT_NE(players[1].body, nullptr);
    // A limit of 1 would be reached by the first kill, so the silence that follows shows that the
    // limit is ignored outside deathmatch, not that it was not yet reached.
    C_AssignCVar("fraglimit", "1");
    LevelTime = 10;
    CaptureOutput();
    P_HurtActor(players[1].body, p->body, p->body, 1000, MOD_PISTOL);
    std::string out = CapturedOutput();
    EXPECT_EQ(p->fragtotal, 1);
    // The frag is still counted outside deathmatch, both in the total and in the entry for the
    // player who was killed.
    EXPECT_EQ(p->frags[1], 1);
    EXPECT_EQ(out.find("Fraglimit hit."), std::string::npos);
    EXPECT_TRUE(exits.empty());

    C_AssignCVar("deathmatch", "1");
    // The first frag is kept, so the next kill makes two. With a limit of 2 it is this kill that
    // must reach it.
    C_AssignCVar("fraglimit", "2");
    // The second player is dead and needs a reset and a new body before it can be killed again;
    // the check below makes sure that it is alive, since hitting a corpse would add no frag.
    P_ResetPlayer(1);
    P_PlacePlayer(&start);
    ASSERT_GT(players[1].body->health, 0);
    CaptureOutput();
    P_HurtActor(players[1].body, p->body, p->body, 1000, MOD_PISTOL);
    out = CapturedOutput();
    EXPECT_EQ(p->fragtotal, 2);
    EXPECT_NE(out.find("Fraglimit hit.\n"), std::string::npos) << out;
    // Comparing the whole list also proves that the exit was asked for once, not repeatedly, and
    // with start 0.
    EXPECT_EQ(exits, std::vector<int>{0});
}

// A single player's game stands still while the menu is open or the console is down, except for
// the first tic of a new level; network games and demos go on.
TEST_F(PlayerTest, TheMenuAndConsoleHoldASinglePlayersGame) {
    struct Case {
        bool menu, netgame, demo;
        int ran;  // tics of three that run after the level's first
    } cases[] = {
        {true, false, false, 0}, {false, false, false, 3}, {true, true, false, 3}, {true, false, true, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.menu << c.netgame << c.demo);
        // Opened again for each case, because the exception for a new level applies just to the
        // first tic after this call. The flags are set afterwards, so opening the map never sees
        // them.
        P_OpenMap("MAP01", 0);
        MenuActive = c.menu;
        NetGame = c.netgame;
        DemoPlayback = c.demo;
        // Read after the map is open, so the checks count tics from here whatever value the clock
        // starts at.
        int start = LevelTime;
        Tics(1);
        EXPECT_EQ(LevelTime, start + 1);  // the new level's first tic always runs
        Tics(3);
        // One tic always runs, then either none or all three of the rest: a held game ends at
        // start + 1, a running one at start + 4.
        EXPECT_EQ(LevelTime, start + 1 + c.ran);
        // These are globals, so they are cleared before the next case opens its map and before the
        // next test begins.
        MenuActive = NetGame = DemoPlayback = false;
    }
}

// A pickup sets the bonus tint to 6, whatever was left of the last one.
TEST_F(PlayerTest, APickupSetsTheBonusTint) {
    // The bare number 45 is the health bonus, as its message in PickupRecord shows. The clip is
    // tried both alone and in a network game.
    struct Case {
        int type;
        bool netgame;
    } cases[] = {{45, false}, {MT_CLIP, false}, {MT_CLIP, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // A leftover tint tells setting from adding: setting gives 6, while adding 6 to the 4
        // would give 10.
        p->bonustint = 4;
        p->ownedweapons[WP_SHOTGUN] = 0;
        NetGame = c.netgame;
        // Moves the clock on so that each case's message counts as belonging to a new tic.
        GameTic++;
        Actor *item = P_SpawnActor(p->body->x, p->body->y, ONFLOORZ, c.type);
        item->z = p->body->z;
        CaptureOutput();
        P_SpecialThing(item, p->body);
        // The text itself is not needed; the call pairs with CaptureOutput, so that capturing does
        // not run on into the next case.
        CapturedOutput();
        EXPECT_EQ(p->bonustint, 6);
        // The item may have been taken already, so it is removed just when it is still there and
        // cannot be touched again by a later case.
        if (!P_ActorRemoved(item)) P_RemoveActor(item);
    }
    NetGame = false;
}
