// Weapons and missiles by table: autoaim order, missile launch and burst, and the fire rules of
// the rocket launcher, the refiring guns and the rail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "m_fixed.h"
#include "m_random.h"
#include "movement_level.h"
#include "p_pspr.h"
#include "p_tick.h"

#define U(v) ((Fixed)((v)*FRACUNIT))

// A long hall, 1024 deep, with the player's body at (128, 512) facing east.
static Player *OpenHall() {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {StripsMap({{0, 2048, 0, 512}}, "", 1024)})},
                 .palette = true,
                 .graphics = true,
                 .game = true,
                 .map = "MAP01"});
    S_LevelStart();
    NextPlayerSlot = 0;
    Actor *body = SpawnPlayerBody(128, 512);
    body->angle = 0;
    PlayerInGame[body->player - players] = true;
    return body->player;
}

static int CountOf(int type) {
    int n = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t) && ((Actor *)t)->type == type) n++;
    return n;
}

static Actor *Newest(int type) {
    Actor *found = nullptr;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t) && ((Actor *)t)->type == type)
            found = (Actor *)t;
    return found;
}

// An imp on the ray 5.625 degrees to the right (side -1) or left (side 1) of east, 400 units out.
static Actor *ImpBeside(int side, Fixed z) {
    double a = side * 5.625 * M_PI / 180;
    Actor *imp = P_SpawnActor(U(128 + 400 * cos(a)), U(512 + 400 * sin(a)), ONFLOORZ, MT_TROOP);
    imp->z = z;
    return imp;
}

// Autoaim tries straight ahead, then to the right, then to the left: with a target on either side,
// missiles and bullets go to the one on the right.
TEST(Autoaim, TheRightIsTriedBeforeTheLeft) {
    Player *p = OpenHall();
    ImpBeside(-1, 0);
    ImpBeside(1, U(100));
    p->userinfo.aimdist = 5000 * 16384;  // autoaim always takes what it finds
    Actor *m = P_LaunchPlayerMissile(p->body, MT_ROCKET);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->angle, (Angle)(0 - 0x4000000));
    EXPECT_LT(m->velz, 0);  // down towards the imp on the floor, not up to the high one
    // The pistol's accurate bullet flies east with the slope aimed at the imp on the right: it passes
    // beside the imp and meets the floor, where the left imp's slope would have met the far wall.
    int puffs = CountOf(MT_PUFF);
    P_SetOverlay(p, ov_weapon, WeaponDefs[WP_PISTOL].atkstate);
    for (int i = 0; i < 8; i++) P_TickOverlays(p);
    ASSERT_EQ(CountOf(MT_PUFF), puffs + 1);
    EXPECT_LT(Newest(MT_PUFF)->z, p->body->z + p->body->height / 2);
}

// A player's missile: at z + 32, its speed along the aim, velz = speed * slope, the shooter as
// target, the rocket's trail; bursting stops it, enters the death state with its tics cut by the
// stream-28 draw (at least 1) and makes an opaque missile two-thirds translucent.
TEST(Missiles, LaunchAndBurst) {
    Player *p = OpenHall();
    Actor *body = p->body;
    struct Case {
        int type;
        Fixed pitch;
        uint32_t effects;
    } cases[] = {
        {MT_ROCKET, 0, 1}, {MT_PLASMA, 0, 0}, {MT_ROCKET, FRACUNIT / 2, 1}, {MT_BFG, -FRACUNIT / 2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        body->pitch = c.pitch;
        Actor *m = P_LaunchPlayerMissile(body, c.type);
        ASSERT_TRUE(m);
        Fixed speed = ActorDefs[c.type].speed;
        // P_TestNewMissile has moved it by half its momentum.
        EXPECT_EQ(m->z, body->z + U(32) + (m->velz >> 1));
        EXPECT_EQ(m->x, body->x + (m->velx >> 1));
        EXPECT_EQ(m->target, body);
        EXPECT_EQ(m->angle, 0u);
        EXPECT_EQ(m->velx, MulFixed(speed, CosineTable[0]));
        EXPECT_EQ(m->vely, MulFixed(speed, SineTable[0]));
        EXPECT_EQ(m->velz, MulFixed(speed, MulFixed(c.pitch, -40960)));
        EXPECT_EQ(m->effects, c.effects);

        M_ResetRandom();
        int cut = M_RandomByte(28) & 3;
        M_ResetRandom();
        m->alpha = FRACUNIT;
        P_BurstMissile(m);
        EXPECT_EQ(m->velx | m->vely | m->velz, 0);
        EXPECT_EQ(m->state, &States[ActorDefs[c.type].deathstate]);
        int tics = States[ActorDefs[c.type].deathstate].tics - cut;
        EXPECT_EQ(m->tics, tics < 1 ? 1 : tics);
        EXPECT_EQ(m->alpha, 0xaaaa);
    }
}

// Fire rules of the ready weapon: with attack held since before the weapon was ready (fireheld),
// the rocket launcher and the BFG wait for a new press, the other weapons fire; a fresh press
// fires every weapon, and the guns' ReFire keeps firing while the button stays down.
static void HoldAttack(Player *p, int tics, bool held) {
    for (int i = 0; i < tics; i++) {
        p->cmd.buttons = held ? 1 : 0;
        P_PlayTick();
    }
}

TEST(WeaponRules, FireRulesWhileTheButtonIsHeld) {
    struct Case {
        int weapon;
        int ammotype;
        bool fireheld;
        int minshots, maxshots;  // ammunition used in 60 tics of holding attack
    } cases[] = {
        {WP_MISSILE, AMMO_ROCKETS, true, 0, 0},  {WP_BFG, AMMO_CELLS, true, 0, 0},
        {WP_MISSILE, AMMO_ROCKETS, false, 1, 5}, {WP_BFG, AMMO_CELLS, false, 40, 40},
        {WP_PISTOL, AMMO_BULLETS, true, 3, 10},  {WP_CHAINGUN, AMMO_BULLETS, true, 10, 30},
        {WP_PLASMA, AMMO_CELLS, true, 2, 30},    {WP_SHOTGUN, AMMO_SHELLS, true, 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " held " << c.fireheld);
        Player *p = OpenHall();
        p->ownedweapons[c.weapon] = 1;
        p->ammo[c.ammotype] = 200;
        p->heldweapon = c.weapon;
        P_ResetOverlays(p);
        HoldAttack(p, 40, false);
        p->fireheld = c.fireheld;
        HoldAttack(p, 60, true);
        int used = 200 - p->ammo[c.ammotype];
        EXPECT_GE(used, c.minshots);
        EXPECT_LE(used, c.maxshots);
        // Released and pressed again: every weapon fires.
        HoldAttack(p, 60, false);
        int before = p->ammo[c.ammotype];
        HoldAttack(p, 40, true);
        EXPECT_LT(p->ammo[c.ammotype], before);
    }
}

TEST(WeaponRules, TheFirstShotOfAPressIsAccurate) {
    Player *p = OpenHall();
    p->heldweapon = WP_PISTOL;
    P_ResetOverlays(p);
    HoldAttack(p, 30, false);
    // Bullets fly straight east along y 512 when accurate: the first puff lies on that line, and a
    // refired one of the same press may not.
    HoldAttack(p, 12, true);
    Actor *first = nullptr;
    for (Thinker *t = thinkercap.next; t != &thinkercap && !first; t = t->next)
        if (P_ThinkerIsActor(t) && ((Actor *)t)->type == MT_PUFF) first = (Actor *)t;
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->y, U(512), U(1));
    EXPECT_EQ(p->refire, 0);
    HoldAttack(p, 40, true);
    EXPECT_GT(p->refire, 0);
}

TEST(WeaponRules, TheRailWithFewerThanTenCellsSwitchesAndKeepsThem) {
    Player *p = OpenHall();
    States[WeaponDefs[WP_PLASMA].atkstate].action = P_FindAction("FireRailgun");
    p->ownedweapons[WP_PLASMA] = 1;
    p->ownedweapons[WP_SHOTGUN] = 1;
    p->ammo[AMMO_SHELLS] = 5;
    struct Case {
        int cells;
        int left;
        int wanted;
    } cases[] = {{9, 9, WP_SHOTGUN}, {10, 0, WP_NOCHANGE}, {25, 15, WP_NOCHANGE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cells);
        p->ammo[AMMO_CELLS] = c.cells;
        p->heldweapon = WP_PLASMA;
        p->wantedweapon = WP_NOCHANGE;
        P_SetOverlay(p, ov_weapon, WeaponDefs[WP_PLASMA].atkstate);
        EXPECT_EQ(p->ammo[AMMO_CELLS], c.left);
        EXPECT_EQ(p->wantedweapon, c.wanted);
    }
}

// A missile blocked by a REFLECTIVE object turns back from it at half its row's speed, keeps its
// vertical speed and takes the reflector as its shooter.
TEST(Missiles, AReflectorSendsTheMissileBack) {
    Player *p = OpenHall();
    Actor *imp = P_SpawnActor(U(600), U(512), ONFLOORZ, MT_TROOP);
    imp->moreflags |= MF2_REFLECTIVE;
    Actor *m = P_SpawnActor(U(560), U(512), U(20), MT_ROCKET);
    m->target = p->body;
    m->velx = U(20);
    m->velz = U(2);
    P_MoveActorXY(m);
    ASSERT_FALSE(P_ActorRemoved(m));
    EXPECT_EQ(m->target, imp);
    EXPECT_EQ(m->velz, U(2));
    EXPECT_LT(m->velx, 0);
    EXPECT_NEAR(P_ApproxDist(m->velx, m->vely), ActorDefs[MT_ROCKET].speed >> 1, U(1));
}

// Target switching of a hurt monster (infighting included): it turns on its attacker unless it
// holds a threshold (row 3 always turns), the attacker is row 3 or itself, or there is none; the
// old target becomes the last enemy unless that is a living player.
TEST(Damage, AHurtMonsterTurnsOnItsAttacker) {
    Player *p = OpenHall();
    struct Case {
        const char *what;
        int targetrow, sourcerow;  // -1: the player's body; -2: no source; -3: the target itself
        int threshold;
        bool turns;
    } cases[] = {
        {"imp hurt by the player", MT_TROOP, -1, 0, true},
        {"imp hurt by a demon", MT_TROOP, MT_SERGEANT, 0, true},
        {"imp holding a threshold", MT_TROOP, MT_SERGEANT, 50, false},
        {"row 3 ignores its threshold", MT_VILE, MT_TROOP, 50, true},
        {"row 3 as attacker", MT_TROOP, MT_VILE, 0, false},
        {"no attacker", MT_TROOP, -2, 0, false},
        {"hurt by itself", MT_TROOP, -3, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Actor *target = P_SpawnActor(U(600), U(512), ONFLOORZ, c.targetrow);
        target->health = 10000;
        Actor *old = P_SpawnActor(U(600), U(800), ONFLOORZ, MT_POSSESSED);
        target->target = old;
        target->threshold = c.threshold;
        Actor *source = c.sourcerow == -1   ? p->body
                        : c.sourcerow == -2 ? nullptr
                        : c.sourcerow == -3 ? target
                                            : P_SpawnActor(U(800), U(512), ONFLOORZ, c.sourcerow);
        target->reactiontics = 9;
        P_HurtActor(target, source, source, 1, MOD_UNKNOWN);
        EXPECT_EQ(target->reactiontics, 0);
        if (c.turns) {
            EXPECT_EQ(target->target, source);
            EXPECT_EQ(target->lastenemy, old);
            // 100, less the one that the see state's chase action counts down when it runs at once.
            EXPECT_GE(target->threshold, 99);
            EXPECT_LE(target->threshold, 100);
            // From its spawn state to its see state, unless the pain draw sent it into pain.
            const ActorDef &row = ActorDefs[c.targetrow];
            EXPECT_EQ(target->state, &States[(target->flags & MF_JUSTHIT) ? row.painstate : row.seestate]);
        } else {
            EXPECT_EQ(target->target, old);
            EXPECT_EQ(target->threshold, c.threshold);
        }
    }
    // A living player stays the last enemy.
    Actor *imp = P_SpawnActor(U(600), U(300), ONFLOORZ, MT_TROOP);
    imp->health = 10000;
    imp->lastenemy = p->body;
    Actor *demon = P_SpawnActor(U(800), U(300), ONFLOORZ, MT_SERGEANT);
    imp->target = demon;
    P_HurtActor(imp, p->body, p->body, 1, MOD_UNKNOWN);
    EXPECT_EQ(imp->target, p->body);
    EXPECT_EQ(imp->lastenemy, p->body);
}

// Obituaries between team mates (a cooperative game, or teamplay with one team): the killer loses
// two frags and takes one against itself, and the message is said of the killer; other players
// get the weapon's message. Friendly fire off (dmflags 0x10) spares team mates.
TEST(Damage, TeamMatesKillingEachOther) {
    struct Case {
        const char *what;
        bool deathmatch, teamplay;
        const char *killerteam, *victimteam;
        const char *dmflags;
        bool friendly, harmed;
    } cases[] = {
        {"cooperative", false, false, "", "", "0", true, true},
        {"teamplay, one team", true, true, "red", "red", "0", true, true},
        {"teamplay, two teams", true, true, "red", "blue", "0", false, true},
        {"teamplay, no team at all", true, true, "", "", "0", false, true},
        {"deathmatch", true, false, "red", "red", "0", false, true},
        {"no friendly fire", true, true, "red", "red", "16", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenHall();
        NetGame = true;
        C_AssignCVar("deathmatch", c.deathmatch ? "1" : "0");
        C_AssignCVar("teamplay", c.teamplay ? "1" : "0");
        C_AssignCVar("dmflags", c.dmflags);
        Actor *victim = SpawnPlayerBody(300, 512);
        Player *k = &players[0], *v = victim->player;
        PlayerInGame[1] = true;
        snprintf(k->userinfo.name, MAXPLAYERNAME, "Kay");
        snprintf(v->userinfo.name, MAXPLAYERNAME, "Vee");
        snprintf(k->userinfo.team, MAXPLAYERNAME, "%s", c.killerteam);
        snprintf(v->userinfo.team, MAXPLAYERNAME, "%s", c.victimteam);
        LevelTime = 10;
        k->fragtotal = 5;
        CaptureOutput();
        P_HurtActor(victim, k->body, k->body, 1000, MOD_PISTOL);
        std::string out = CapturedOutput();
        EXPECT_EQ(victim->health <= 0, c.harmed) << out;
        if (!c.harmed) continue;
        if (c.friendly) {
            EXPECT_EQ(k->fragtotal, 5 + 1 - 2);
            EXPECT_EQ(k->frags[0], 1);
            EXPECT_EQ(out.rfind("Kay ", 0), 0u) << out;
            bool said = false;
            for (int m = MSG_OB_FRIENDLY1; m <= MSG_OB_FRIENDLY4; m++)
                said |= out.find(P_Message(m)) != std::string::npos;
            EXPECT_TRUE(said) << out;
        } else {
            EXPECT_EQ(k->fragtotal, 6);
            EXPECT_EQ(k->frags[1], 1);
            EXPECT_EQ(out.rfind("Vee ", 0), 0u) << out;
            EXPECT_NE(out.find("Kay"), std::string::npos) << out;
        }
    }
    NetGame = false;
}

// Drops of killed monsters: rows 1 and 23 a clip, row 2 the shotgun, row 10 the chaingun, each on
// the floor and marked DROPPED; other rows nothing.
TEST(Damage, KilledMonstersDropTheirWeapons) {
    OpenHall();
    struct Case {
        int row, drop;
    } cases[] = {{1, MT_CLIP}, {23, MT_CLIP}, {2, MT_SHOTGUN}, {10, MT_CHAINGUN}, {MT_TROOP, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        int rows[] = {MT_CLIP, MT_SHOTGUN, MT_CHAINGUN};
        int before[3];
        for (int i = 0; i < 3; i++) before[i] = CountOf(rows[i]);
        Actor *m = P_SpawnActor(U(600), U(512), ONFLOORZ, c.row);
        P_KillActor(nullptr, m, nullptr);
        for (int i = 0; i < 3; i++) EXPECT_EQ(CountOf(rows[i]), before[i] + (rows[i] == c.drop)) << rows[i];
        if (c.drop < 0) continue;
        Actor *drop = Newest(c.drop);
        EXPECT_TRUE(drop->flags & MF_DROPPED);
        EXPECT_EQ(drop->z, drop->floorbelow);
        EXPECT_EQ(drop->x, m->x);
        P_RemoveActor(drop);
    }
}

// A mover that a crossed special removes stops at once: the rest of its split move is not taken,
// so it is never linked back into the blockmap after its removal.
TEST(Missiles, AMissileRemovedByACrossedLineStopsMoving) {
    StartEngine(
        {.zone = 32 << 20,
         .cvars = true,
         .files = {WriteMiniGame(MakeTempDir(), {StripsMap({{0, 1024, 0, 256}},
                                                           "line 520 16 520 240 special 132 args 7 0 0 0 0 "
                                                           "trigger pcross repeat\n")})},
         .palette = true,
         .graphics = true,
         .game = true,
         .map = "MAP01"});
    Actor *m = P_SpawnActor(U(510), U(128), U(40), MT_ROCKET);
    m->moreflags |= MF2_PCROSS;
    m->thingid = 7;
    P_AddToTIDHash(m);
    m->velx = U(30);  // taken in two steps of 15 units; the first crosses the line
    P_MoveActorXY(m);
    ASSERT_TRUE(P_ActorRemoved(m));
    EXPECT_EQ(m->x, U(525));
    EXPECT_EQ(m->blocknext, nullptr);
    EXPECT_EQ(m->blockprev, nullptr);
    P_TickThinkers();  // frees it
}
