// Line and sector specials: who may trigger a line, locks, the tag chains, the level start, players
// in special sectors, exits and the time limit, the specials of the table that act by themselves,
// the item and death specials of things, and the sample map's door and exit.
#include <gtest/gtest.h>

#include <climits>

#include "c_cvars.h"
#include "c_console.h"
#include "g_level.h"
#include "g_rules.h"
#include "g_state.h"
#include "i_system.h"
#include "m_fixed.h"
#include "m_random.h"
#include "movement_level.h"
#include "p_acs.h"
#include "p_lnspec.h"
#include "p_map.h"
#include "p_spec.h"
#include "p_switch.h"
#include "p_tick.h"
#include "r_plane.h"

#define U(v) ((Fixed)((v)*FRACUNIT))

// A row of rooms side by side (x0..x1, 0..256), each with a sector special, tag and light level;
// extra is added to the source.
struct Room {
    int x0, x1, special = 0, tag = 0, light = 160, floor = 0;
};

static std::string RoomsMap(const std::vector<Room> &rooms, const std::string &extra = "") {
    std::string src = "map MAP01\nformat extended\n";
    int n = 0;
    for (const Room &r : rooms) {
        src += "sector r" + std::to_string(n++) + " floor " + std::to_string(r.floor) +
               " ceiling 128 special " + std::to_string(r.special) + " tag " + std::to_string(r.tag) +
               " light " + std::to_string(r.light) + " walls WALL1 face WALL1\n";
        src += "  loop " + std::to_string(r.x0) + " 0 " + std::to_string(r.x0) + " 256 " +
               std::to_string(r.x1) + " 256 " + std::to_string(r.x1) + " 0\n";
    }
    return src + extra;
}

static Line *LineAtX(int x) {
    for (int i = 0; i < numlines; i++)
        if (lines[i].v1->x == U(x) && lines[i].v2->x == U(x)) return &lines[i];
    return nullptr;
}

static void SetCVar(const char *name, const char *value) {
    C_StoreCVar(C_LookupCVar(name), value);
    C_ApplyLatched();
}

static size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The exits the specials asked of the level flow.
struct ExitRecord {
    int count = 0;
    std::string nextmap;
    int position = -1;
    bool secret = false;
};
static ExitRecord Exits;
static void RecordExit(const char *nextmap, int position, bool secret) {
    Exits.count++;
    Exits.nextmap = nextmap ? nextmap : "";
    Exits.position = position;
    Exits.secret = secret;
}
static const char *NumberedMap(int number) { return number == 7 ? "MAP07" : nullptr; }
static void RecordExits() {
    Exits = {};
    P_SetLevelFlowLinks({RecordExit, NumberedMap});
}

//
// P_TriggerLine.
//
enum Who { PLAYER, MONSTER, MISSILE };

TEST(Trigger, WhoMayTriggerWhat) {
    struct Case {
        const char *trigger;  // the line's activation
        int kind;             // asked for
        Who who;
        const char *flags;  // further line words
        int special, a0;
        bool ran, cleared, flipped;
    } cases[] = {
        // The activation kind must match; a monster cross also fires a cross line.
        {"use", SPAC_USE, PLAYER, "", 112, 0, true, true, true},
        {"use", SPAC_CROSS, PLAYER, "", 112, 0, false, false, false},
        {"cross", SPAC_CROSS, PLAYER, "", 112, 0, true, true, false},
        {"cross", SPAC_MCROSS, MONSTER, "monsters", 112, 0, true, true, false},
        {"monstercross", SPAC_CROSS, PLAYER, "", 112, 0, false, false, false},
        {"usethrough", SPAC_USE, PLAYER, "", 112, 0, true, true, true},
        {"impact", SPAC_IMPACT, PLAYER, "", 112, 0, true, true, true},
        {"push", SPAC_PUSH, PLAYER, "", 112, 0, true, true, false},
        {"pcross", SPAC_PCROSS, MISSILE, "", 112, 0, true, true, false},
        // Repeatable lines keep their special; the switch flips back.
        {"use", SPAC_USE, PLAYER, "repeat", 112, 0, true, false, true},
        {"cross", SPAC_CROSS, PLAYER, "repeat", 112, 0, true, false, false},
        // Monsters without the monsters flag: only doors, lifts and teleports.
        {"cross", SPAC_MCROSS, MONSTER, "", 112, 0, false, false, false},
        {"cross", SPAC_MCROSS, MONSTER, "", 12, 0, true, false, false},
        {"cross", SPAC_MCROSS, MONSTER, "", 11, 0, false, false, false},
        {"cross", SPAC_MCROSS, MONSTER, "", 62, 0, true, false, false},
        {"cross", SPAC_MCROSS, MONSTER, "", 206, 0, true, false, false},
        {"use", SPAC_USE, MONSTER, "", 12, 0, true, false, false},
        {"use", SPAC_USE, MONSTER, "", 12, 5, false, false, false},
        {"use", SPAC_USE, MONSTER, "", 62, 0, false, false, false},
        {"push", SPAC_PUSH, MONSTER, "", 70, 0, true, false, false},
        {"monstercross", SPAC_MCROSS, MONSTER, "", 112, 0, true, true, false},
        {"impact", SPAC_IMPACT, MONSTER, "", 112, 0, true, true, true},
        {"use", SPAC_USE, MONSTER, "monsters", 112, 0, true, true, true},
        // A secret line is never used or pushed by a monster, whatever its flags.
        {"use", SPAC_USE, MONSTER, "monsters secret", 112, 0, false, false, false},
        {"push", SPAC_PUSH, MONSTER, "monsters secret", 12, 0, false, false, false},
        {"use", SPAC_USE, PLAYER, "secret", 112, 0, true, true, true},
        // Missiles are not held to the monster rules.
        {"impact", SPAC_IMPACT, MISSILE, "secret", 112, 0, true, true, true},
        // A special that did nothing leaves the line armed and the switch as it was.
        {"use", SPAC_USE, PLAYER, "", 112, 9, true, false, false},
    };
    for (const Case &c : cases) {
        std::string what = std::string(c.trigger) + " " + c.flags + " special " + std::to_string(c.special) +
                           " a0 " + std::to_string(c.a0) + " by " + std::to_string(c.who) + " as " +
                           std::to_string(c.kind);
        // The light special 112 sets the back sector's light when a0 is 0; tag 9 is nobody's. The
        // door (12, 62, 206) or teleport (70) rows show only whether the trigger was let through.
        LoadLevel(RoomsMap({{0, 256}, {256, 512}}, "line 256 0 256 256 special " + std::to_string(c.special) +
                                                       " args " + std::to_string(c.a0) +
                                                       " 200 0 0 0 trigger " + c.trigger + " " + c.flags +
                                                       "\n"));
        Line *line = LineAtX(256);
        ASSERT_NE(line, nullptr) << what;
        Actor *thing = c.who == PLAYER    ? SpawnPlayerBody(100, 128)
                       : c.who == MONSTER ? Spawn(MT_TROOP, 100, 128)
                                          : Spawn(MT_TROOPSHOT, 100, 128, U(32));
        int before = line->backsector->lightlevel;
        EXPECT_EQ(P_TriggerLine(line, thing, 0, c.kind), c.ran) << what;
        EXPECT_EQ(LastActivation.line, line) << "every request is recorded: " << what;
        // The other specials start movers, whose success is the movers' to decide.
        if (c.special != 112) continue;
        EXPECT_EQ(line->special == 0, c.cleared) << what;
        EXPECT_EQ(LastSwitchFlip.line == line, c.flipped) << what;
        if (c.flipped) {
            EXPECT_EQ(LastSwitchFlip.useagain, (line->flags & ML_REPEAT_SPECIAL) != 0) << what;
        }
        if (c.a0 == 0) {
            EXPECT_EQ(line->backsector->lightlevel, c.ran ? 200 : before) << what;
        }
    }
}

// The callers: walking across a line, shooting one, using one and a missile bumping into one.
TEST(Trigger, CrossedShotUsedAndBumpedLinesRunTheirSpecials) {
    LoadLevel(
        RoomsMap({{0, 256, 0, 1, 100}, {256, 512, 0, 2, 100}, {512, 768, 0, 3, 100}, {768, 1024, 0, 4, 100}},
                 "line 256 0 256 256 special 112 args 1 10 0 0 0 trigger cross\n"
                 "line 512 0 512 256 special 112 args 2 20 0 0 0 trigger impact repeat\n"
                 "line 768 256 768 0 special 112 args 3 30 0 0 0 trigger use\n"
                 "line 1024 0 1024 256 special 112 args 4 40 0 0 0 trigger push\n"));
    Actor *body = SpawnPlayerBody(240, 128);
    ASSERT_TRUE(P_TryMoveTo(body, U(270), U(128), false));
    EXPECT_EQ(sectors[0].lightlevel, 10) << "crossed";
    EXPECT_EQ(LineAtX(256)->special, 0);

    P_FireHitscan(body, 0, U(2048), 0, 10);
    EXPECT_EQ(sectors[1].lightlevel, 20) << "shot";
    EXPECT_EQ(LineAtX(512)->special, 112) << "repeatable";
    EXPECT_EQ(LastSwitchFlip.line, LineAtX(512));

    ASSERT_TRUE(P_TeleportTo(body, U(740), U(128), body->z, false));
    body->angle = 0;
    P_UseAhead(body->player);
    EXPECT_EQ(sectors[2].lightlevel, 30) << "used";
    EXPECT_EQ(LastSwitchFlip.line, LineAtX(768));

    // A missile that pushes walls, thrown east at the far wall.
    Actor *ball = Spawn(MT_TROOPSHOT, 1000, 128, U(32));
    ball->moreflags |= MF2_PUSHWALL;
    EXPECT_FALSE(P_TryMoveTo(ball, U(1022), U(128), false));
    EXPECT_EQ(sectors[3].lightlevel, 40) << "bumped";
}

TEST(Trigger, TheActivationSideIsTheTriggersAndScriptsSeeTheLastOne) {
    LoadLevel(RoomsMap({{0, 256}, {256, 512}},
                       "line 256 0 256 256 special 112 args 0 200 0 0 0 trigger cross repeat\n"));
    Line *line = LineAtX(256);
    Actor *body = SpawnPlayerBody(300, 128);
    ASSERT_TRUE(P_TriggerLine(line, body, 1, SPAC_CROSS));
    EXPECT_EQ(ActivationSide, 1);
    P_RunSpecial(112, nullptr, nullptr, 0, 100, 0, 0, 0);
    EXPECT_EQ(ActivationSide, 1) << "a special run without a line leaves the side alone";
    // A refused trigger sets no side.
    EXPECT_FALSE(P_TriggerLine(line, body, 0, SPAC_USE));
    EXPECT_EQ(ActivationSide, 1);
}

//
// P_CheckLock.
//
TEST(Lock, KeysAndMessages) {
    LoadLevel(RoomsMap({{0, 256}}));
    Actor *body = SpawnPlayerBody(100, 128);
    Player *p = body->player;
    ConsolePlayer = (int)(p - players);
    enum { RC = 1, BC = 2, YC = 4, RS = 8, BS = 16, YS = 32, ALL = 63 };
    struct Case {
        int lock, keys;
        bool pass;
        int message;  // when refused
        int remote = 0;
    } cases[] = {
        {0, 0, true, 0},
        {0x80, 0, true, 0},
        {1, RC, true, 0},
        {1, RS, false, MSG_PD_REDC},
        {2, BC, true, 0},
        {2, YC, false, MSG_PD_BLUEC},
        {3, YC, true, 0},
        {4, RS, true, 0},
        {4, RC, false, MSG_PD_REDS},
        {5, BC, false, MSG_PD_BLUES},
        {6, YS, true, 0},
        {6, 0, false, MSG_PD_YELLOWS},
        {0x81, RS, true, 0},
        {0x84, RC, true, 0},
        {0x86, YC, true, 0},
        {0x85, 0, false, MSG_PD_BLUEK},
        {0x85, 0, false, MSG_PD_BLUEO, 7},
        {0x83, RC | BC, false, MSG_PD_YELLOWK},
        {0x83, 0, false, MSG_PD_YELLOWO, 2},
        {0x81, 0, false, MSG_PD_REDO, 1},
        {100, 0, false, MSG_PD_ANY},
        {100, YS, true, 0},
        {100 | 0x80, 0, false, MSG_PD_ANY, 3},
        {101, ALL, true, 0},
        {101, ALL & ~BS, false, MSG_PD_ALL6},
        {101, RC | BC | YC, false, MSG_PD_ALL6},
        {101 | 0x80, RC | BS | YC, true, 0},
        {101 | 0x80, RC | BS, false, MSG_PD_ALL3},
        {101 | 0x80, RC | RS | BC | BS, false, MSG_PD_ALL3, 4},
        {7, 0, true, 0},
        {99, 0, true, 0},
        {127, 0, true, 0},
    };
    const int order[6] = {it_redcard, it_bluecard, it_yellowcard, it_redskull, it_blueskull, it_yellowskull};
    for (const Case &c : cases) {
        for (int k = 0; k < 6; k++) p->cards[order[k]] = (c.keys >> k) & 1;
        C_CentrePrint(nullptr);
        S_SilenceAll();
        EXPECT_EQ(P_CheckLock(p, c.lock, c.remote), c.pass) << "lock " << c.lock << " keys " << c.keys;
        // The message as printed, without the blanks where it was wrapped.
        std::string shown, message = P_Message(c.message);
        for (int i = 0; C_CentreLine(i); i++) shown += C_CentreLine(i);
        std::erase(shown, ' ');
        std::erase(message, ' ');
        if (c.pass) {
            EXPECT_EQ(shown, "") << c.lock;
            EXPECT_EQ(S_LastSound(), nullptr) << c.lock;
            continue;
        }
        EXPECT_EQ(shown, message) << "lock " << c.lock << " remote " << c.remote;
        ASSERT_NE(S_LastSound(), nullptr) << c.lock;
        EXPECT_STREQ(S_LastSound()->name, "*grunt1") << "no sound is called misc/keytry";
        EXPECT_EQ(S_LastSound()->origin, body);
        EXPECT_EQ(S_LastSound()->channel, CHAN_VOICE);
    }
    EXPECT_FALSE(P_CheckLock(nullptr, 1, 0)) << "no player, no pass";
    EXPECT_TRUE(P_CheckLock(nullptr, 0, 0));

    // Another player's locked door says nothing on this screen.
    ConsolePlayer = (int)(p - players) + 1;
    C_CentrePrint(nullptr);
    EXPECT_FALSE(P_CheckLock(p, 101, 0));
    EXPECT_EQ(C_CentreLine(0), nullptr);
    ConsolePlayer = 0;
}

//
// Tag and identifier chains.
//
TEST(Chains, AscendingOrderWithinEachHashChain) {
    // Six sectors: tags 7, 1, 7, 13, 7 and 65535, so 7, 1 and 13 share the hash slot 1 of six.
    LoadLevel(RoomsMap({{0, 64, 0, 7},
                        {64, 128, 0, 1},
                        {128, 192, 0, 7},
                        {192, 256, 0, 13},
                        {256, 320, 0, 7},
                        {320, 384, 0, 65535}}));
    ASSERT_EQ(numsectors, 6);
    auto walk = [](int tag) {
        std::vector<int> found;
        for (int s = P_NextTaggedSector(tag, -1); s >= 0; s = P_NextTaggedSector(tag, s)) found.push_back(s);
        return found;
    };
    EXPECT_EQ(walk(7), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(walk(1), (std::vector<int>{1}));
    EXPECT_EQ(walk(13), (std::vector<int>{3}));
    EXPECT_EQ(walk(2), (std::vector<int>{}));
    EXPECT_EQ(walk(-1), (std::vector<int>{5})) << "tags are 16-bit values";
    EXPECT_EQ(walk(65535), (std::vector<int>{5}));
    EXPECT_EQ(walk(INT_MIN), (std::vector<int>{})) << "0x80000000 is tag 0, which no sector has";
    EXPECT_EQ(P_NextTaggedSector(7, 99), -1) << "an index past the sectors ends the walk";

    // Identifiers, set here by hand: lines 0, 3 and the last one share identifier 5.
    int last = numlines - 1;
    for (int i = 0; i < numlines; i++) lines[i].id = (i == 0 || i == 3 || i == last) ? 5 : (int16_t)(100 + i);
    P_BuildTagChains();
    std::vector<int> found;
    for (int l = P_NextLineByIdent(5, -1); l >= 0; l = P_NextLineByIdent(5, l)) found.push_back(l);
    EXPECT_EQ(found, (std::vector<int>{0, 3, last}));
    EXPECT_EQ(P_NextLineByIdent(100 + 1, -1), 1);

    // No sectors or lines: nothing divides by zero.
    int savedsectors = numsectors, savedlines = numlines;
    numsectors = numlines = 0;
    EXPECT_EQ(P_NextTaggedSector(7, -1), -1);
    EXPECT_EQ(P_NextLineByIdent(5, -1), -1);
    P_BuildTagChains();
    numsectors = savedsectors;
    numlines = savedlines;
}

//
// Level start.
//
TEST(LevelStart, SectorTypesAndStaticLines) {
    struct Case {
        int special, after;
    } types[] = {
        {1, 0},
        {2, 0},
        {65, 0},
        {66, 0},
        {67, 0},
        {68, 68},
        {72, 0},
        {74, 0},
        {76, 0},
        {77, 0},
        {78, 0},
        {81, 0},
        {200, 200},
        {201, 0},
        {224, 0},
        {69, 69},
        {0x400 | 65, 0x400},
        {0x300 | 74, 0},
        {0x500 | 78, 0},
        {0x200 | 1, 0x200},
        {0x400, 0x400},
        {0x800 | 66, 0x800},
        {70, 70},
        {225, 225},
    };
    std::vector<Room> rooms;
    int x = 0;
    for (const Case &c : types) {
        rooms.push_back({x, x + 32, c.special});
        x += 32;
    }
    int first = (int)rooms.size();
    // Tagged rooms for the static lines: gravity 1.0 from a 100-unit line, damage 100 >> 0 units,
    // the line's sky, and the transfers from the sector in front of lines 209..211.
    for (int tag = 1; tag <= 6; tag++) {
        rooms.push_back({x, x + 32, 0, tag});
        x += 32;
    }
    // Lines inside the first room, which is in front of them.
    std::string extra =
        "line 4 40 4 140 special 190 args 1 0 0 0 0\n"  // 100 units long
        "line 8 40 8 90 special 190 args 2 2 0 0 0\n"   // 50 units
        "line 12 40 12 90 special 190 args 3 255 0 0 0\n"
        "line 16 40 16 90 special 190 args 3 7 0 0 0\n"  // does nothing here
        "line 20 40 20 90 special 209 args 4 0 0 0 0\n"
        "line 24 40 24 90 special 210 args 5 0 0 0 0\n"
        "line 28 40 28 90 special 211 args 6 0 0 0 0\n";
    LoadLevel(RoomsMap(rooms, extra));
    ASSERT_EQ(numsectors, first + 6);
    for (size_t i = 0; i < std::size(types); i++)
        EXPECT_EQ((uint16_t)sectors[i].special, types[i].after) << "type " << types[i].special;
    EXPECT_EQ(TotalSecrets, 3) << "the secret bits of 0x400 | 65, 0x500 | 78 and 0x400";
    EXPECT_EQ(sectors[12].sky, (int)0x80000000) << "type 200";
    EXPECT_EQ(sectors[0].sky, 0);

    EXPECT_FLOAT_EQ(sectors[first + 0].gravity, 1.0f);
    EXPECT_EQ(sectors[first + 1].damage, 50);
    EXPECT_EQ(sectors[first + 1].damagekind, 0);
    Line *skyline = nullptr;
    for (int i = 0; i < numlines; i++)
        if (lines[i].special == 190 && lines[i].args[1] == 255) skyline = &lines[i];
    ASSERT_NE(skyline, nullptr);
    EXPECT_EQ(sectors[first + 2].sky, (int)(0x80000000u | (uint32_t)(skyline - lines + 1)));
    EXPECT_EQ(sectors[first + 3].heightsec, 0) << "the sector in front of the 209 line";
    EXPECT_EQ(sectors[first + 4].floorlightsec, 0);
    EXPECT_EQ(sectors[first + 5].ceilinglightsec, 0);
    EXPECT_EQ(sectors[first + 3].floorlightsec, -1);
}

TEST(LevelStart, TheFoundCountsStartAgain) {
    LoadLevel(RoomsMap({{0, 256, 0x400}}));
    FoundKills = FoundItems = FoundSecrets = 5;
    P_OpenMap("MAP01", 0);
    EXPECT_EQ(FoundKills + FoundItems + FoundSecrets, 0);
    EXPECT_EQ(TotalSecrets, 1);
}

//
// Players in special sectors.
//

// A seed whose stream 43 lets a leaking suit through at tics 32 and 64 when it is drawn every tic,
// and only at 64 when it is drawn on the tics of damage alone.
#define LEAKSEED 71

// The damage a player standing in the sector takes over 96 tics from level time 0, with the
// random streams started from a fixed seed.
static std::vector<int> HurtTics(int special, int damage, bool suit, int *secrets = nullptr) {
    LoadLevel(RoomsMap({{0, 256, special}}));
    sectors[0].damage = (int16_t)damage;
    sectors[0].damagekind = MOD_WATER;
    Actor *body = SpawnPlayerBody(128, 128);
    Player *p = body->player;
    p->armorclass = p->armorvalue = 0;
    p->health = body->health = 10000;
    if (suit) p->powers[pw_ironfeet] = 10000;
    RandomSeed = LEAKSEED;
    M_ResetRandom();
    std::vector<int> hurt;
    for (LevelTime = 0; LevelTime < 96; LevelTime++) {
        int before = body->health;
        P_PlayerSectorEffects(p);
        if (body->health != before) hurt.push_back(LevelTime * 1000 + before - body->health);
    }
    if (secrets) *secrets = p->secrettally;
    return hurt;
}

// The tics (and amounts) a leaking suit lets through: stream 43 is drawn on every tic.
static std::vector<int> LeakTics(int amount) {
    RandomSeed = LEAKSEED;
    M_ResetRandom();
    std::vector<int> hurt;
    for (int t = 0; t < 96; t++)
        if (M_RandomByte(43) < 5 && !(t & 31)) hurt.push_back(t * 1000 + amount);
    return hurt;
}

TEST(SectorEffects, DamageBySpecialAndAmount) {
    ASSERT_EQ(LeakTics(20), (std::vector<int>{32020, 64020}));
    const std::vector<int> every32_5 = {5, 32005, 64005}, every32_10 = {10, 32010, 64010},
                           every32_20 = {20, 32020, 64020}, none = {};
    struct Case {
        int special, damage;
        bool suit;
        std::vector<int> expect;  // tic * 1000 + damage
    } cases[] = {
        {0x100, 0, false, every32_5},
        {0x100, 0, true, none},
        {0x200, 0, false, every32_10},
        {0x200, 0, true, none},
        {0x300, 0, false, every32_20},
        {0x300, 0, true, LeakTics(20)},
        {0, 19, false, {19, 32019, 64019}},
        {0, 19, true, none},
        {0, 20, false, every32_20},
        {0, 20, true, LeakTics(20)},
        {0, 49, true, LeakTics(49)},
        {69, 0, false, every32_10},
        {69, 0, true, none},
        {71, 0, false, every32_5},
        {68, 0, true, LeakTics(20)},
        {80, 0, false, every32_20},
        {70, 0, false, none},
        {69, 50, false, every32_10},  // the damage amount counts only outside the classic types
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HurtTics(c.special, c.damage, c.suit), c.expect)
            << "special " << c.special << " damage " << c.damage << " suit " << c.suit;
    }
    // 50 and more hurt every tic, suit or not.
    std::vector<int> fifty = HurtTics(0, 50, true);
    ASSERT_EQ(fifty.size(), 96u);
    EXPECT_EQ(fifty[7], 7050);
}

TEST(SectorEffects, OnlyOnTheFloor) {
    LoadLevel(RoomsMap({{0, 256, 0x100}}));
    Actor *body = SpawnPlayerBody(128, 128);
    body->z += FRACUNIT;
    int before = body->health;
    LevelTime = 0;
    P_PlayerSectorEffects(body->player);
    EXPECT_EQ(body->health, before);
}

TEST(SectorEffects, TheSecretIsCountedOnceOnEveryType) {
    for (int special : {0x400, 0x400 | 0x100, 0x400 | 69, 0x400 | 75}) {
        int secrets = 0;
        HurtTics(special, 0, false, &secrets);
        EXPECT_EQ(secrets, 1) << special;
        EXPECT_EQ(FoundSecrets, 1) << special;
        EXPECT_EQ(sectors[0].special & 0x400, 0) << special;
    }
    // The console player is told.
    LoadLevel(RoomsMap({{0, 256, 0x400}}));
    Actor *body = SpawnPlayerBody(128, 128);
    ConsolePlayer = (int)(body->player - players);
    P_PlayerSectorEffects(body->player);
    ASSERT_NE(C_CentreLine(0), nullptr);
    EXPECT_EQ(C_CentreLine(0)[0], 'A') << "A secret is revealed!";
    ASSERT_NE(S_LastSound(), nullptr);
    EXPECT_STREQ(S_LastSound()->name, "misc/secret");
    ConsolePlayer = 0;
}

TEST(SectorEffects, TheEndingSectorHurtsAndExitsAtTenHealth) {
    LoadLevel(RoomsMap({{0, 256, 75}}));
    RecordExits();
    Actor *body = SpawnPlayerBody(128, 128);
    Player *p = body->player;
    p->armorclass = p->armorvalue = 0;
    p->cheats |= CF_GODMODE;
    p->health = body->health = 31;
    LevelTime = 0;
    P_PlayerSectorEffects(p);
    EXPECT_EQ(p->cheats & CF_GODMODE, 0) << "god mode is taken away";
    EXPECT_EQ(body->health, 11);
    EXPECT_EQ(Exits.count, 0) << "11 is not low enough";
    for (LevelTime = 1; LevelTime < 32; LevelTime++) P_PlayerSectorEffects(p);
    EXPECT_EQ(body->health, 11);
    EXPECT_EQ(Exits.count, 0);
    P_PlayerSectorEffects(p);  // tic 32: never kills, leaves the player at 1
    EXPECT_EQ(body->health, 1);
    EXPECT_EQ(Exits.count, 1);
    EXPECT_EQ(Exits.nextmap, "");
    EXPECT_FALSE(Exits.secret);

    // Deathmatch without exits keeps the player there.
    SetCVar("deathmatch", "1");
    SetCVar("dmflags", "1024");
    Exits = {};
    P_PlayerSectorEffects(p);
    EXPECT_EQ(Exits.count, 0);
}

TEST(SectorEffects, ThePlayerThinkerRunsThemForADamageAmountAlone) {
    LoadLevel(RoomsMap({{0, 256}}));
    sectors[0].damage = 60;
    Actor *body = SpawnPlayerBody(128, 128);
    body->player->armorclass = 0;
    int before = body->health;
    P_PlayerTick(body->player);
    EXPECT_EQ(body->health, before - 60);
}

//
// Exits and the time limit.
//
TEST(Exit, NormalSecretNumberedAndEndOfGame) {
    LoadLevel(RoomsMap({{0, 256}, {256, 512}}));
    RecordExits();
    Actor *body = SpawnPlayerBody(100, 128);
    EXPECT_EQ(P_RunSpecial(243, nullptr, nullptr, 0, 0, 0, 0, 0), 0) << "no activator";
    EXPECT_EQ(Exits.count, 0);
    EXPECT_EQ(P_RunSpecial(243, nullptr, body, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(Exits.count, 1);
    EXPECT_FALSE(Exits.secret);
    EXPECT_EQ(P_RunSpecial(244, nullptr, body, 0, 0, 0, 0, 0), 1);
    EXPECT_TRUE(Exits.secret);

    ActivationSide = 0;
    EXPECT_EQ(P_RunSpecial(74, nullptr, body, 8, 2, 0, 0, 0), 0) << "no level 8";
    EXPECT_EQ(P_RunSpecial(74, nullptr, body, 7, 2, 0, 0, 0), 1);
    EXPECT_EQ(Exits.nextmap, "MAP07");
    EXPECT_EQ(Exits.position, 2);
    EXPECT_EQ(P_RunSpecial(75, nullptr, body, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(Exits.nextmap, "EndGameC");
    EXPECT_EQ(Exits.position, 0);
    EXPECT_EQ(Exits.count, 4);

    // From the back side a new-map line does nothing and stays armed.
    LoadLevel(
        RoomsMap({{0, 256}, {256, 512}}, "line 256 0 256 256 special 74 args 7 0 0 0 0 trigger cross\n"));
    RecordExits();
    body = SpawnPlayerBody(300, 128);
    Line *line = LineAtX(256);
    EXPECT_TRUE(P_TriggerLine(line, body, 1, SPAC_CROSS));
    EXPECT_EQ(Exits.count, 0);
    EXPECT_EQ(line->special, 74);
    EXPECT_TRUE(P_TriggerLine(line, body, 0, SPAC_CROSS));
    EXPECT_EQ(Exits.count, 1);
    EXPECT_EQ(line->special, 0);
}

TEST(Exit, DeathmatchWithoutExitsHurtsOnceAndSaysWhoLeft) {
    LoadLevel(RoomsMap({{0, 256}}));
    RecordExits();
    SetCVar("deathmatch", "1");
    Actor *body = SpawnPlayerBody(100, 128);
    snprintf(body->player->userinfo.name, MAXPLAYERNAME, "Ann");
    Actor *imp = Spawn(MT_TROOP, 200, 128);

    CaptureOutput();
    EXPECT_EQ(P_RunSpecial(243, nullptr, body, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(P_RunSpecial(243, nullptr, imp, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(CapturedOutput(), "Ann exited the level.\n") << "a monster is nobody to name";
    EXPECT_EQ(Exits.count, 2);

    SetCVar("dmflags", "1024");
    EXPECT_EQ(P_RunSpecial(243, nullptr, body, 0, 0, 0, 0, 0), 0);
    EXPECT_LE(body->health, 0) << "hurt by 10000";
    // A monster that cannot die is hurt once, and the check gives up.
    imp->moreflags |= MF2_INVULNERABLE;
    Actor *twin = Spawn(MT_TROOP, 200, 200);
    twin->moreflags |= MF2_INVULNERABLE;
    P_HurtActor(twin, twin, twin, 10000, MOD_EXIT);
    int health = imp->health;
    EXPECT_EQ(P_RunSpecial(244, nullptr, imp, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(imp->health, health);
    EXPECT_NE(imp->velx, 0);
    EXPECT_EQ(imp->velx, twin->velx) << "pushed by one blow of 10000";
    EXPECT_EQ(Exits.count, 2);

    // Outside deathmatch the flag counts only with alwaysapplydmflags.
    SetCVar("deathmatch", "0");
    Actor *other = SpawnPlayerBody(150, 128);
    CaptureOutput();
    EXPECT_EQ(P_RunSpecial(243, nullptr, other, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(CapturedOutput(), "");
    SetCVar("alwaysapplydmflags", "1");
    EXPECT_EQ(P_RunSpecial(243, nullptr, other, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Exits.count, 3);
}

TEST(Exit, TheTimeLimit) {
    LoadLevel(RoomsMap({{0, 256}}));
    RecordExits();
    SetCVar("timelimit", "1.5");
    LevelTime = 3149;
    P_TickSpecials();
    EXPECT_EQ(Exits.count, 0) << "not in deathmatch";
    SetCVar("deathmatch", "1");
    CaptureOutput();
    P_TickSpecials();
    EXPECT_EQ(Exits.count, 0) << "1.5 minutes are 3150 tics";
    LevelTime = 3150;
    P_TickSpecials();
    EXPECT_EQ(CapturedOutput(), "Timelimit hit.\n");
    EXPECT_EQ(Exits.count, 1);
    EXPECT_EQ(Exits.nextmap, "");
    SetCVar("timelimit", "0");
    P_TickSpecials();
    EXPECT_EQ(Exits.count, 1);
}

TEST(Exit, TheSkiesScrollEachTic) {
    LoadLevel(RoomsMap({{0, 256}}));
    MapSettings.skyspeed1 = 0x800000;
    MapSettings.skyspeed2 = -FRACUNIT;
    SkyPos1 = SkyPos2 = 0;
    P_TickSpecials();
    P_TickSpecials();
    P_TickSpecials();
    EXPECT_EQ(SkyPos1, 0x800000) << "modulo 2^24";
    EXPECT_EQ(SkyPos2, 0xfd0000);
}

//
// Specials that act by themselves.
//
TEST(Table, LightsOnTaggedSectorsOrTheBackSector) {
    LoadLevel(
        RoomsMap({{0, 128, 0, 3, 100}, {128, 256, 0, 3, 140}, {256, 384, 0, 0, 60}, {384, 512, 0, 4, 250}}));
    struct Case {
        int special, a0, a1;
        int expect[4];
    } cases[] = {
        {110, 3, 30, {130, 170, 60, 250}},
        {110, 3, 200, {255, 255, 60, 250}},
        {111, 3, 120, {0, 20, 60, 250}},
        {112, 3, 300, {255, 255, 60, 250}},
        {112, 3, -5, {0, 0, 60, 250}},
        {233, 4, 0, {100, 140, 60, 60}},   // the dimmest of itself and its neighbour
        {234, 3, 0, {140, 140, 60, 250}},  // the brightest neighbour, one sector after the other
        {110, 3, INT_MAX, {255, 255, 60, 250}},
        {111, 3, INT_MIN, {255, 255, 60, 250}},
    };
    for (const Case &c : cases) {
        const int start[4] = {100, 140, 60, 250};
        for (int i = 0; i < 4; i++) sectors[i].lightlevel = (int16_t)start[i];
        EXPECT_EQ(P_RunSpecial(c.special, nullptr, nullptr, c.a0, c.a1, 0, 0, 0), 1) << c.special;
        for (int i = 0; i < 4; i++) EXPECT_EQ(sectors[i].lightlevel, c.expect[i]) << c.special << " " << i;
    }
    EXPECT_EQ(P_RunSpecial(112, nullptr, nullptr, 9, 10, 0, 0, 0), 0) << "no sector has tag 9";
    EXPECT_EQ(P_RunSpecial(112, nullptr, nullptr, 0, 10, 0, 0, 0), 0) << "tag 0 without a line";
    Line *line = LineAtX(256);  // front: sector 1, back: sector 2
    ASSERT_NE(line, nullptr);
    Sector *back = line->backsector;
    EXPECT_EQ(P_RunSpecial(112, line, nullptr, 0, 33, 0, 0, 0), 1);
    EXPECT_EQ(back->lightlevel, 33);
}

TEST(Table, SectorProperties) {
    LoadLevel(RoomsMap({{0, 128, 0, 3}, {128, 256, 0, 3}, {256, 384}}));
    EXPECT_EQ(P_RunSpecial(214, nullptr, nullptr, 3, 25, MOD_LAVA, 0, 0), 1);
    EXPECT_EQ(sectors[1].damage, 25);
    EXPECT_EQ(sectors[1].damagekind, MOD_LAVA);
    EXPECT_EQ(sectors[2].damage, 0);
    EXPECT_EQ(P_RunSpecial(216, nullptr, nullptr, 3, 2, 150, 0, 0), 1);
    EXPECT_FLOAT_EQ(sectors[0].gravity, 2.99f) << "the fraction is at most 99 hundredths";
    EXPECT_FLOAT_EQ(sectors[2].gravity, 1.0f);
    EXPECT_EQ(P_RunSpecial(140, nullptr, nullptr, 3, 12, 0, 0, 0), 1);
    EXPECT_EQ(sectors[1].seqtype, 12);
    EXPECT_EQ(P_RunSpecial(140, nullptr, nullptr, 0, 12, 0, 0, 0), 0) << "tag 0 names no sector here";
    EXPECT_EQ(P_RunSpecial(140, nullptr, nullptr, 8, 12, 0, 0, 0), 0);
    EXPECT_EQ(P_RunSpecial(212, nullptr, nullptr, 3, 255, 0, 0, 0), 1);
    EXPECT_EQ(sectors[0].floorcolormap->color, 0xff0000u);
    EXPECT_EQ(sectors[0].ceilingcolormap->color, 0xff0000u);
    EXPECT_EQ(P_RunSpecial(213, nullptr, nullptr, 3, 0, 0, 64, 0), 1);
    EXPECT_EQ(sectors[1].floorcolormap->color, 0xff0000u) << "the light colour stays";
    EXPECT_EQ(sectors[1].floorcolormap->fade, 0x40u);
    EXPECT_EQ(sectors[2].floorcolormap->color, 0xffffffu);
}

TEST(Table, ThingsByActivatorAndIdentifier) {
    LoadLevel(RoomsMap({{0, 512}}));
    Actor *body = SpawnPlayerBody(100, 128);
    Player *p = body->player;
    Actor *imps[3] = {Spawn(MT_TROOP, 200, 60), Spawn(MT_TROOP, 200, 128), Spawn(MT_TROOP, 200, 200)};
    for (Actor *a : {imps[0], imps[1], imps[2], body}) {
        a->thingid = 5;
        P_AddToTIDHash(a);
    }

    // 72: momentum set along a byte angle; 73: damage; 248: healing.
    body->velx = body->vely = FRACUNIT;
    EXPECT_EQ(P_RunSpecial(72, nullptr, body, 64, 10, 0, 0, 0), 1);
    EXPECT_NEAR(body->velx, 0, 10 * 64);
    EXPECT_EQ(body->vely, 10 * SineTable[FINEANGLES / 4]);
    EXPECT_EQ(P_RunSpecial(72, nullptr, nullptr, 64, 10, 0, 0, 0), 0);
    p->armorclass = 0;
    p->health = body->health = 100;
    EXPECT_EQ(P_RunSpecial(73, nullptr, body, 30, 0, 0, 0, 0), 1);
    EXPECT_EQ(body->health, 70);
    EXPECT_EQ(P_RunSpecial(248, nullptr, body, 50, 0, 0, 0, 0), 1);
    EXPECT_EQ(body->health, 100) << "a player heals up to 100";
    imps[0]->health = 10;
    EXPECT_EQ(P_RunSpecial(248, nullptr, imps[0], 1000, 0, 0, 0, 0), 1);
    EXPECT_EQ(imps[0]->health, ActorDefs[MT_TROOP].spawnhealth) << "a monster up to its spawn health";
    EXPECT_EQ(P_RunSpecial(248, nullptr, nullptr, 10, 0, 0, 0, 0), 0);

    // 191: frozen for the activator only, or for everybody.
    EXPECT_EQ(P_RunSpecial(191, nullptr, body, 0, 1, 0, 0, 0), 1);
    EXPECT_TRUE(p->cheats & CF_FROZEN);
    EXPECT_EQ(P_RunSpecial(191, nullptr, body, 0, 0, 0, 0, 0), 1);
    EXPECT_FALSE(p->cheats & CF_FROZEN);
    EXPECT_EQ(P_RunSpecial(191, nullptr, nullptr, 0, 1, 1, 0, 0), 0) << "nobody is meant";
    EXPECT_FALSE(p->cheats & CF_NOTARGET);
    PlayerInGame[p - players] = true;
    EXPECT_EQ(P_RunSpecial(191, nullptr, nullptr, 1, 1, 1, 0, 0), 1);
    EXPECT_TRUE(p->cheats & CF_NOTARGET);
    EXPECT_EQ(P_RunSpecial(191, nullptr, body, 0, 1, 7, 0, 0), 0) << "no such property";

    // 133 kills every shootable thing with the identifier, 132 removes them but players' bodies.
    imps[1]->flags &= ~MF_SHOOTABLE;
    EXPECT_EQ(P_RunSpecial(133, nullptr, body, 5, 0, 0, 0, 0), 1);
    EXPECT_LE(imps[0]->health, 0);
    EXPECT_GT(imps[1]->health, 0) << "not shootable";
    EXPECT_LE(imps[2]->health, 0);
    EXPECT_LE(body->health, 0);
    EXPECT_EQ(imps[0]->target, nullptr);
    EXPECT_EQ(FoundKills, 2) << "the player's kills";
    Actor *survivor = SpawnPlayerBody(120, 128);
    survivor->thingid = 5;
    P_AddToTIDHash(survivor);
    EXPECT_EQ(P_RunSpecial(132, nullptr, nullptr, 5, 0, 0, 0, 0), 1);
    EXPECT_FALSE(P_ActorRemoved(survivor)) << "a player's body stays";
    EXPECT_TRUE(P_ActorRemoved(imps[1]));
}

TEST(Table, TheCameraChange) {
    LoadLevel(RoomsMap({{0, 512}}));
    Actor *a = SpawnPlayerBody(100, 128), *b = SpawnPlayerBody(200, 128);
    PlayerInGame[a->player - players] = PlayerInGame[b->player - players] = true;
    a->player->camera = a;
    b->player->camera = b;
    Actor *camera = Spawn(MT_SECURITYCAMERA, 300, 128);
    camera->thingid = 9;
    P_AddToTIDHash(camera);
    EXPECT_EQ(P_RunSpecial(237, nullptr, a, 9, 0, 1, 0, 0), 1);
    EXPECT_EQ(a->player->camera, camera);
    EXPECT_TRUE(a->player->cheats & CF_REVERTCAMERA);
    EXPECT_EQ(b->player->camera, b) << "only the activator's view";
    EXPECT_EQ(P_RunSpecial(237, nullptr, a, 9, 1, 0, 0, 0), 1);
    EXPECT_EQ(b->player->camera, camera) << "everybody's view";
    EXPECT_FALSE(b->player->cheats & CF_REVERTCAMERA);
    EXPECT_EQ(P_RunSpecial(237, nullptr, nullptr, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(a->player->camera, a);
    EXPECT_EQ(b->player->camera, b);
    EXPECT_FALSE(a->player->cheats & CF_REVERTCAMERA);

    // A camera that goes away gives the view back to the body.
    EXPECT_EQ(P_RunSpecial(237, nullptr, a, 9, 0, 0, 0, 0), 1);
    ASSERT_EQ(a->player->camera, camera);
    P_RemoveActor(camera);
    P_TickThinkers();
    EXPECT_EQ(a->player->camera, a);
}

TEST(Table, GenericStairsOnARepeatableLineTurnAround) {
    // The stairs themselves are the movers'; the line turns them round only when a step started.
    LoadLevel(RoomsMap({{0, 256}, {256, 512}},
                       "line 256 0 256 256 special 204 args 0 8 8 0 0 trigger use repeat\n"));
    Line *line = LineAtX(256);
    Actor *body = SpawnPlayerBody(100, 128);
    ASSERT_TRUE(P_TriggerLine(line, body, 0, SPAC_USE));
    bool built = line->backsector->floordata != nullptr;
    EXPECT_EQ(line->args[3], built ? 1 : 0);
    // A one-shot line is left alone.
    LoadLevel(
        RoomsMap({{0, 256}, {256, 512}}, "line 256 0 256 256 special 204 args 0 8 8 0 0 trigger use\n"));
    line = LineAtX(256);
    body = SpawnPlayerBody(100, 128);
    ASSERT_TRUE(P_TriggerLine(line, body, 0, SPAC_USE));
    EXPECT_EQ(line->args[3], 0);
}

TEST(Table, EveryNumberTakesAnyArguments) {
    // Extreme arguments from scripts, with and without a line and an activator, never break.
    LoadLevel(RoomsMap({{0, 256, 0, 1}, {256, 512, 0, 1}}));
    RecordExits();
    Actor *body = SpawnPlayerBody(100, 128);
    Actor *imp = Spawn(MT_TROOP, 300, 128);
    Line *line = LineAtX(256);
    const int values[] = {0, 1, -1, 255, 65535, INT_MAX, INT_MIN};
    for (int n = -2; n < 258; n++)
        for (int v : values)
            for (Actor *who : {(Actor *)nullptr, body, imp})
                for (Line *l : {(Line *)nullptr, line}) {
                    body->health = imp->health = 100;
                    P_RunSpecial(n, l, who, v, v, v, v, v);
                    P_RunSpecial(n, l, who, 1, v, 0, v, 0);
                }
    EXPECT_EQ(P_RunSpecial(256, nullptr, body, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(P_RunSpecial(-1, nullptr, body, 0, 0, 0, 0, 0), 0);
}

TEST(Table, AModuleThatIsInertSaysSoOncePerLevel) {
    LoadLevel(RoomsMap({{0, 256}, {256, 512}},
                       "line 256 0 256 256 special 80 args 1 0 0 0 0 trigger use repeat\n"));
    SetCVar("developer", "1");
    Line *line = LineAtX(256);
    Actor *body = SpawnPlayerBody(100, 128);
    CaptureOutput();
    EXPECT_TRUE(P_TriggerLine(line, body, 0, SPAC_USE));
    EXPECT_TRUE(P_TriggerLine(line, body, 0, SPAC_USE));
    P_RunSpecial(2, nullptr, body, 1, 8, 64, 0, 0);
    P_RunSpecial(90, nullptr, body, 1, 8, 64, 0, 0);
    P_RunSpecial(70, nullptr, body, 1, 0, 0, 0, 0);
    std::string out = CapturedOutput();
    // Scripts and polyobjects are not inert: the level has neither script 1 nor polyobject 1.
    EXPECT_EQ(Count(out, "P_StartScript: Unknown script 1"), 2u) << out;
    EXPECT_EQ(Count(out, "EV_RotatePoly: Invalid polyobj num: 1"), 2u) << out;
    EXPECT_EQ(line->special, 80);
}

// The movers the specials start, with their arguments converted: speeds of 8 to the unit per tic,
// heights in units or eighths of units. The tagged room (floor 0, ceiling 128) lies beside a room
// with floor 64 and ceiling 192.
TEST(Table, MoversGetTheirArgumentsConverted) {
    struct Case {
        int special, a[5];
        int tics, floor, ceiling;  // after that many tics
        int endfloor, endceiling;  // at rest
    } cases[] = {
        {20, {1, 16, 24}, 5, -10, 128, -24, 128},
        {23, {1, 8, 16}, 5, 5, 128, 16, 128},
        {24, {1, 32}, 5, 20, 128, 64, 128},
        {35, {1, 16, 2}, 5, 10, 128, 16, 128},
        {36, {1, 16, 3}, 5, -10, 128, -24, 128},
        {28, {1, 64, 10}, 5, 40, 128, 120, 128},
        {66, {1, 0, 1}, 1, -8, 128, -8, 128},
        {67, {1, 0, 2}, 1, 16, 128, 16, 128},
        {68, {1, 16, 2, 1}, 5, -10, 128, -16, 128},
        {68, {1, 16, 2, 0}, 5, 10, 128, 16, 128},
        {40, {1, 8, 32}, 5, 0, 123, 0, 96},
        {41, {1, 8, 16}, 5, 0, 133, 0, 144},
        {69, {1, 16, 12, 0}, 5, 0, 118, 0, 96},
        {193, {1, 0, 2}, 1, 0, 112, 0, 112},
        {194, {1, 0, 1}, 1, 0, 136, 0, 136},
        {198, {1, 16, 1}, 2, 0, 132, 0, 136},
        {199, {1, 16, 2}, 2, 0, 124, 0, 112},
        {95, {1, 16, 16}, 5, -10, 118, -16, 112},
        {96, {1, 16, 16}, 5, 10, 138, 16, 144},
        {245, {1, 32}, 5, 20, 148, 64, 192},
        {200, {1, 16, 20, 0, 8}, 5, 10, 128, 20, 128},
        {200, {1, 16, 20, 0, 0}, 5, -10, 128, -20, 128},
        {201, {1, 16, 20, 0, 0}, 5, 0, 118, 0, 108},
        {201, {1, 16, 20, 0, 8}, 5, 0, 138, 0, 148},
        {29, {1, 16, 32}, 0, 0, 128, 32, 32},  // both planes arrive together
        {63, {1, 16, 35, 2}, 8, -16, 128, 0, 128},
        {65, {1, 16, 35, 2}, 8, 16, 128, 0, 128},
        {11, {1, 16}, 5, 0, 138, 0, 188},
        {10, {1, 64}, 5, 0, 88, 0, 0},
        {202, {1, 64, 3}, 5, 0, 88, 0, 0},
        {249, {1, 64, 8}, 16, 0, 0, 0, 128},
    };
    for (const Case &c : cases) {
        LoadLevel(RoomsMap({{0, 256, 0, 1}, {256, 512, 0, 0, 160, 64}}));
        sectors[1].ceilingheight = U(192);
        Actor *body = SpawnPlayerBody(600, 128);
        EXPECT_NE(P_RunSpecial(c.special, nullptr, body, c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]), 0)
            << c.special;
        for (int t = 0; t < c.tics; t++) P_TickThinkers();
        EXPECT_EQ(sectors[0].floorheight, U(c.floor)) << c.special << " after " << c.tics;
        EXPECT_EQ(sectors[0].ceilingheight, U(c.ceiling)) << c.special << " after " << c.tics;
        for (int t = 0; t < 400; t++) P_TickThinkers();
        EXPECT_EQ(sectors[0].floorheight, U(c.endfloor)) << c.special << " at rest";
        EXPECT_EQ(sectors[0].ceilingheight, U(c.endceiling)) << c.special << " at rest";
    }
}

//
// The item and death specials of things.
//
TEST(ThingSpecials, PickupsAndDeathsRunTheirSpecialFirst) {
    LoadLevel(RoomsMap({{0, 256, 0, 0, 100}, {256, 512, 0, 4, 100}}));
    Actor *body = SpawnPlayerBody(100, 128);
    body->player->health = body->health = 50;
    Actor *medikit = Spawn(MT_MEDIKIT, 100, 128);
    medikit->flags |= MF_COUNTITEM;
    medikit->special = 112;
    medikit->args[0] = 4;
    medikit->args[1] = 200;
    P_SpecialThing(medikit, body);
    EXPECT_EQ(sectors[1].lightlevel, 200);
    EXPECT_EQ(medikit->special, 0);
    EXPECT_EQ(FoundItems, 1);
    EXPECT_EQ(body->player->itemtally, 1);

    Actor *imp = Spawn(MT_TROOP, 400, 128);
    imp->special = 111;
    imp->args[0] = 4;
    imp->args[1] = 50;
    P_HurtActor(imp, body, body, 10000, MOD_PISTOL);
    EXPECT_EQ(sectors[1].lightlevel, 150);
    EXPECT_EQ(imp->special, 0);
    EXPECT_EQ(FoundKills, 1);
    // The death special's activator is the killer.
    Actor *other = Spawn(MT_TROOP, 450, 128);
    other->special = 73;
    other->args[0] = 7;
    int health = body->health;
    P_HurtActor(other, body, body, 10000, MOD_PISTOL);
    EXPECT_EQ(body->health, health - 7);
    EXPECT_EQ(FoundKills, 2);
}

//
// The sample game: the player opens the first door and the blue door by using them, walks through,
// and the exit switch ends the level.
//

// Runs tics of the play loop with the player's command (forward: running is 50 << 8); stops early when
// until holds.
template <typename Fn>
static void PlayTics(Player *p, int tics, int forward, int buttons, Fn until) {
    for (int i = 0; i < tics && !until(); i++) {
        p->cmd = {};
        p->cmd.forwardmove = (int16_t)forward;
        p->cmd.buttons = (byte)buttons;
        P_PlayTick();
    }
}

static void PressUse(Player *p) {
    PlayTics(p, 1, 0, 0, [] { return false; });
    PlayTics(p, 1, 0, TCB_USE, [] { return false; });
}

// Puts the player's body at rest at (x, y), facing angle.
static void PlaceBody(Player *p, int x, int y, Angle angle) {
    Actor *body = p->body;
    ASSERT_TRUE(P_TeleportTo(body, U(x), U(y), body->z, false));
    body->angle = angle;
    body->velx = body->vely = p->velx = p->vely = 0;
}

static std::string CentreText() {
    std::string text;
    for (int i = 0; C_CentreLine(i); i++) text += C_CentreLine(i);
    std::erase(text, ' ');
    return text;
}

TEST(SampleMap, TheDoorsAreUsedAndTheExitSwitchEndsTheLevel) {
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad")},
                             .palette = true,
                             .graphics = true,
                             .game = true,
                             .levels = true}));
    SetCVar("dmflags", "4096");  // no monsters in the way
    G_StartNewGame("MAP01");
    ASSERT_EQ(RunState, RS_LEVEL);
    Player *p = &players[0];
    ASSERT_NE(p->body, nullptr);
    Actor *body = p->body;

    // The door from the hall to the courtyard has its south face on the line from (224, 512) to
    // (288, 512); the blue door's east face is the hall's west wall from (0, 192) to (0, 320); the
    // exit switch is on the exit room's west wall.
    Line *door = nullptr, *bluedoor = nullptr, *exitswitch = nullptr;
    for (int i = 0; i < numlines; i++) {
        Line *l = &lines[i];
        if (l->v1->y == U(512) && l->v2->y == U(512) && l->v1->x == U(224)) door = l;
        if (l->v1->x == 0 && l->v2->x == 0 && l->special) bluedoor = l;
        if (l->v1->x == U(-272) && l->v2->x == U(-272) && l->special) exitswitch = l;
    }
    ASSERT_NE(door, nullptr);
    ASSERT_NE(bluedoor, nullptr);
    ASSERT_NE(exitswitch, nullptr);
    EXPECT_EQ(door->special, 12);
    EXPECT_EQ(bluedoor->special, 13);
    EXPECT_EQ(exitswitch->special, 243);

    // Before the first door, facing north: using it opens it, and the player walks through.
    PlaceBody(p, 256, 480, ANG90);
    PressUse(p);
    EXPECT_EQ(LastActivation.line, door);
    EXPECT_EQ(LastActivation.kind, SPAC_USE);
    EXPECT_EQ(door->special, 12) << "a repeatable door keeps its special";
    Sector *doorsector = door->backsector;
    PlayTics(p, 100, 0, 0, [&] { return doorsector->ceilingheight >= U(100); });
    EXPECT_GE(doorsector->ceilingheight, U(100)) << "the door opened";
    PlayTics(p, 60, 50 << 8, 0, [&] { return body->y > U(560); });
    EXPECT_GT(body->y, U(560)) << "through the door into the courtyard";

    // Before the blue door, facing west: refused without the key, opened with it.
    PlaceBody(p, 40, 256, ANG180);
    ConsolePlayer = 0;
    PressUse(p);
    std::string want = P_Message(MSG_PD_BLUEK);
    std::erase(want, ' ');
    EXPECT_EQ(CentreText(), want);
    EXPECT_EQ(bluedoor->backsector->ceilingheight, bluedoor->backsector->floorheight) << "locked";
    P_AwardKey(p, it_bluecard);
    PressUse(p);
    Sector *bluesector = bluedoor->backsector;
    PlayTics(p, 100, 0, 0, [&] { return bluesector->ceilingheight >= U(100); });
    EXPECT_GE(bluesector->ceilingheight, U(100)) << "the blue door opened";

    // Walk west into the exit room up to its west wall, and use the switch there.
    PlayTics(p, 120, 50 << 8, 0, [&] { return body->x < U(-240); });
    EXPECT_LT(body->x, U(-240)) << "in the exit room by its west wall";
    EXPECT_EQ(PendingAction, GA_NOTHING);
    PressUse(p);
    EXPECT_EQ(LastActivation.line, exitswitch);
    EXPECT_EQ(exitswitch->special, 0) << "the one-shot switch is spent";
    EXPECT_EQ(LastSwitchFlip.line, exitswitch);
    EXPECT_EQ(PendingAction, GA_COMPLETED) << "the level ends";
    EXPECT_FALSE(SecretExit);
}
