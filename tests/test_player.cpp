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

static const char *Hall = R"(
map MAP01
sector hall floor 0 ceiling 256 walls WALL1
  loop 0 0  0 1024  1024 1024  1024 0
sector ledge floor 128 ceiling 256 walls WALL1
  loop 1024 0  1024 256  1280 256  1280 0
thing 128 128 type 1 angle 0
thing 11 11 type 11
)";

class PlayerTest : public ::testing::Test {
protected:
    Player *p = &players[0];
    void SetUp() override {
        StartEngine({.zone = 32 << 20, .cvars = true});
        P_InitMessages();
        ASSERT_TRUE(OpenGameFile(WriteMiniGame(MakeTempDir(), {Hall})));
        PlayerInGame[0] = true;
        P_ResetPlayer(0);
        P_OpenMap("MAP01", 0);
        ASSERT_NE(p->body, nullptr);
        memset(&p->cmd, 0, sizeof(p->cmd));
    }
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
    EXPECT_EQ(p->overlays[ov_weapon].sy, OVERLAYRESTY);
    EXPECT_EQ(p->overlays[ov_weapon].state, &States[WeaponDefs[WP_PISTOL].readystate]);
}

TEST_F(PlayerTest, WeaponChangesByButtonsAndImpulses) {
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
        for (int w = 0; w < NUMWEAPONS; w++) p->ownedweapons[w] = (c.owned >> w) & 1;
        p->powers[pw_strength] = c.strength;
        p->heldweapon = c.held;
        p->wantedweapon = WP_NOCHANGE;
        p->cmd.buttons = c.buttons;
        p->cmd.impulse = c.impulse;
        P_PlayerTick(p);
        EXPECT_EQ(p->wantedweapon, c.wanted);
    }
}

TEST_F(PlayerTest, JumpOnlyFromTheGroundAndNotAgainFor18Tics) {
    Tics(2);
    p->cmd.buttons = 0x48;
    Tics(1);
    EXPECT_EQ(p->jumptics, 18);
    EXPECT_GT(p->body->z, 0);
    Fixed top = 0;
    for (int i = 0; i < 40; i++) {
        Tics(1);
        if (p->body->z > top) top = p->body->z;
        if (p->body->z == 0 && i > 3) break;
    }
    EXPECT_GT(top, 16 * FRACUNIT);
    // Landed, but the delay still holds: the next jump waits.
    int left = p->jumptics;
    if (left > 0) {
        Tics(1);
        EXPECT_EQ(p->body->z, 0);
    }
    // "no jumping" in dmflags.
    C_AssignCVar("dmflags", "65536");
    Tics(20);
    EXPECT_EQ(p->body->z, 0);
}

TEST_F(PlayerTest, PitchStopsAtTheLimits) {
    p->cmd.pitch = -20000;  // looking down
    Tics(10);
    EXPECT_EQ(p->body->pitch, 0x20000);
    p->cmd.pitch = 20000;
    Tics(20);
    EXPECT_EQ(p->body->pitch, -0x10000);
    p->cmd.pitch = -32768;
    Tics(1);
    EXPECT_EQ(p->body->pitch, 0);
}

TEST_F(PlayerTest, RunningBobsTheViewWithinItsBounds) {
    p->cmd.forwardmove = 50 * 256;
    Fixed lowest = INT32_MAX, highest = INT32_MIN;
    for (int i = 0; i < 30; i++) {
        Tics(1);
        Fixed z = P_PlayerEyeZ(p) - p->body->z;
        lowest = z < lowest ? z : lowest;
        highest = z > highest ? z : highest;
    }
    EXPECT_GT(p->body->x, 160 * FRACUNIT);
    EXPECT_LT(highest - lowest, 16 * FRACUNIT + 1);
    EXPECT_GT(highest - lowest, 0);
    EXPECT_LE(p->bob, 16 * FRACUNIT);
}

TEST_F(PlayerTest, AmmunitionAndArmour) {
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
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(P_GiveAmmo(p, 7, 1));
    EXPECT_STREQ(ErrorText, "P_GiveAmmo: bad type 7");

    // 30 green armour points hit for 60: 20 absorbed, 40 taken.
    C_AssignCVar("skill", "2");
    p->armorclass = 1;
    p->armorvalue = 30;
    p->health = p->body->health = 100;
    P_HurtActor(p->body, nullptr, nullptr, 60, MOD_UNKNOWN);
    EXPECT_EQ(p->armorvalue, 10);
    EXPECT_EQ(p->health, 60);
    EXPECT_EQ(p->body->health, 60);
}

TEST_F(PlayerTest, PickupsNeedTheHeightWindow) {
    Actor *bonus = P_SpawnActor(p->body->x, p->body->y, ONFLOORZ, MT_HEALTHBONUS);
    bonus->z = p->body->z + p->body->height + FRACUNIT;  // above the head
    P_SpecialThing(bonus, p->body);
    EXPECT_FALSE(P_ActorRemoved(bonus));
    bonus->z = p->body->z - 9 * FRACUNIT;  // too far below
    P_SpecialThing(bonus, p->body);
    EXPECT_FALSE(P_ActorRemoved(bonus));
    bonus->z = p->body->z;
    p->health = 200;
    CaptureOutput();
    P_SpecialThing(bonus, p->body);
    std::string out = CapturedOutput();
    // At 200 it gives nothing, but is still taken with its message.
    EXPECT_TRUE(P_ActorRemoved(bonus));
    EXPECT_EQ(p->health, 200);
    EXPECT_NE(out.find("Picked up a health bonus."), std::string::npos);
}

TEST_F(PlayerTest, KnockBackAndDeathWithObituary) {
    Actor *imp = P_SpawnActor(p->body->x + 64 * FRACUNIT, p->body->y, ONFLOORZ, MT_TROOP);
    p->armorclass = 0;
    P_HurtActor(p->body, imp, imp, 10, MOD_HIT);
    EXPECT_LT(p->body->velx, 0);  // pushed away from the imp
    EXPECT_EQ(p->attacker, imp);

    strcpy(p->userinfo.name, "Ann");
    p->userinfo.gender = 1;
    LevelTime = 5;  // no obituaries on a level's first tic
    CaptureOutput();
    P_HurtActor(p->body, imp, imp, 1000, MOD_HIT);
    std::string out = CapturedOutput();
    EXPECT_EQ(p->lifestate, PST_DEAD);
    EXPECT_NE(out.find("Ann was KO'ed by an imp.\n"), std::string::npos) << out;
}

TEST_F(PlayerTest, ObituaryTextsAreNeverFormats) {
    strcpy(p->userinfo.name, "Bo%s%n");
    p->userinfo.gender = 7;  // outside the table: "it"
    P_SetMessage(MSG_OB_KILLEDSELF, "killed %h %n %x %s %%");
    LevelTime = 5;
    CaptureOutput();
    DeathCause = MOD_UNKNOWN;
    p->health = p->body->health = 1;
    P_HurtActor(p->body, p->body, p->body, 50, MOD_UNKNOWN);
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Bo%s%n killed it %n %x %s %%.\n"), std::string::npos) << out;
}

TEST_F(PlayerTest, FraglimitEndsTheLevelOnlyInDeathmatch) {
    static std::vector<int> exits;  // the player start each level exit asked for
    exits.clear();
    P_SetLevelExitSink([](int position) { exits.push_back(position); });
    PlayerInGame[1] = true;
    P_ResetPlayer(1);
    MapThing start{};
    start.type = 2;
    start.x = 512;
    start.y = 512;
    P_PlacePlayer(&start);
    ASSERT_NE(players[1].body, nullptr);
    C_AssignCVar("fraglimit", "1");
    LevelTime = 10;
    CaptureOutput();
    P_HurtActor(players[1].body, p->body, p->body, 1000, MOD_PISTOL);
    std::string out = CapturedOutput();
    EXPECT_EQ(p->fragtotal, 1);
    EXPECT_EQ(p->frags[1], 1);
    EXPECT_EQ(out.find("Fraglimit hit."), std::string::npos);
    EXPECT_TRUE(exits.empty());

    C_AssignCVar("deathmatch", "1");
    C_AssignCVar("fraglimit", "2");
    P_ResetPlayer(1);
    P_PlacePlayer(&start);
    ASSERT_GT(players[1].body->health, 0);
    CaptureOutput();
    P_HurtActor(players[1].body, p->body, p->body, 1000, MOD_PISTOL);
    out = CapturedOutput();
    EXPECT_EQ(p->fragtotal, 2);
    EXPECT_NE(out.find("Fraglimit hit.\n"), std::string::npos) << out;
    EXPECT_EQ(exits, std::vector<int>{0});
}
