// Built-in tables: numbering, runs, fixed states and rows, cross-references, messages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <strings.h>
#include <cstdlib>

#include "p_info.h"
#include "p_mobj.h"
#include "test_support.h"

// The sprite runs of the state table: sprite, first state, last state.
static const char *const staterunlist =
    "TROO 0; SHTG 1; PUNG 2-9; PISG 10-16; PISF 17; SHTG 18-29; SHTF 30-31; SHT2 32-48; CHGG 49-54; "
    "CHGF 55-56; MISG 57-62; MISF 63-66; SAWG 67-73; PLSG 74-78; PLSF 79-80; BFGG 81-87; BFGF 88-89; "
    "BLUD 90-92; PUFF 93-96; BAL1 97-101; BAL2 102-106; PLSS 107-108; PLSE 109-113; MISL 114; BFS1 115-116; "
    "BFE1 117-122; BFE2 123-126; MISL 127-129; TFOG 130-141; IFOG 142-148; PLAY 149-173; POSS 174-206; "
    "SPOS 207-240; VILE 241-280; FIRE 281-310; PUFF 311-315; FATB 316-317; FBXP 318-320; SKEL 321-356; "
    "MANF 357-358; MISL 359-361; FATT 362-405; CPOS 406-441; TROO 442-474; SARG 475-501; HEAD 502-521; "
    "BAL7 522-526; BOSS 527-555; BOS2 556-584; SKUL 585-600; SPID 601-631; BSPI 632-666; APLS 667-668; "
    "APBX 669-673; CYBR 674-700; PAIN 701-725; ZRKV 726-762; QUOR 763-777; BBRN 778-783; ZRKV 784-786; "
    "BOSF 787-790; FIRE 791-798; MISL 799-801; ARM1 802-803; ARM2 804-805; BAR1 806-807; BEXP 808-812; "
    "FCAN 813-815; BON1 816-821; BON2 822-827; BKEY 828-829; RKEY 830-831; YKEY 832-833; BSKU 834-835; "
    "RSKU 836-837; YSKU 838-839; STIM 840; MEDI 841; SOUL 842-847; PINV 848-851; PSTR 852; PINS 853-856; "
    "MEGA 857-860; SUIT 861; PMAP 862-867; PVIS 868-869; CLIP 870; AMMO 871; ROCK 872; BROK 873; CELL 874; "
    "CELP 875; SHEL 876; SBOX 877; BPAK 878; BFUG 879; MGUN 880; CSAW 881; LAUN 882; PLAS 883; SHOT 884; "
    "SGN2 885; COLU 886; SMT2 887; GOR1 888-891; PLAY 892-893; POL2 894; POL5 895; POL4 896; POL3 897-898; "
    "POL1 899; POL6 900-901; GOR2 902; GOR3 903; GOR4 904; GOR5 905; SMIT 906; COL1 907; COL2 908; COL3 909; "
    "COL4 910; CAND 911; CBRA 912; COL6 913; TRE1 914; TRE2 915; ELEC 916; CEYE 917-920; FSKU 921-923; "
    "COL5 924-925; TBLU 926-929; TGRN 930-933; TRED 934-937; SMBT 938-941; SMGT 942-945; SMRT 946-949; "
    "HDB1 950; HDB2 951; HDB3 952; HDB4 953; HDB5 954; HDB6 955; POB1 956; POB2 957; BRS1 958; "
    "TLMP 959-962; TLP2 963-966; NUX1 967; GIB0 968; GIB1 969; GIB2 970; GIB3 971; GIB4 972; GIB5 973; "
    "GIB6 974; GIB7 975; TROO 976; UNKN 977; TLGL 978-982; TLMP 983";

// Linear search by exact, case-sensitive name. A miss gives -1, which the caller must reject
// before using it as a sprite number.
static int SpriteIndex(const char *name) {
    for (int i = 0; i < NUMSPRITES; i++)
        if (!strcmp(SpriteNames[i], name)) return i;
    return -1;
}

// Every field of every actor row as built in, folded into one number: any change to a row's values
// changes it. It runs first, before the tests below that change rows.
TEST(Tables, ActorRowsKeepTheirValues) {
    // FNV-1a style hash: each byte is XORed in, then the sum is multiplied by the 64-bit FNV
    // prime, wrapping modulo 2^64. The start value is part of the expected result, so changing it
    // changes the final number even when no row has changed.
    uint64_t h = 1469598103934665603ull;
    // Takes the value as four bytes, low byte first by shifting, so the result does not depend on
    // the byte order of the host. Since each step multiplies what came before, swapping two
    // unequal fields changes the result too.
    auto fold = [&h](uint32_t v) {
        for (int i = 0; i < 4; i++) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
    };
    // Folds the text itself, not the pointer, which can differ between builds. The length plus one
    // goes first: null folds 0, an empty string folds 1 and "imp/pain" folds 9. That keeps null
    // apart from empty and stops neighbouring strings from running together.
    auto text = [&](const char *s) {
        fold(s ? (uint32_t)strlen(s) + 1 : 0);
        for (; s && *s; s++) fold((uint8_t)*s);
    };
    for (const ActorDef &a : ActorDefs) {
        // The order of this list is part of the hash. A field added to the row type must be added
        // here as well, or changes to it go unnoticed, and the expected number then has to be
        // taken anew.
        for (int32_t v : {a.doomednum, a.spawnstate, a.spawnhealth, a.seestate, a.reactiontime, a.painstate,
                          a.painchance, a.meleestate, a.missilestate, a.deathstate, a.xdeathstate, a.speed,
                          a.radius, a.height, a.mass, a.damage, a.raisestate, a.alpha})
            fold((uint32_t)v);
        fold(a.flags);
        fold(a.moreflags);
        for (const char *s : {a.seesound, a.attacksound, a.painsound, a.deathsound, a.activesound}) text(s);
    }
    // A mismatch tells that some value moved, not which one. The tests further down that check
    // single rows help to narrow it. After an intended change to a row, this constant must be
    // updated too.
    EXPECT_EQ(h, 0xef15f88b8e255f02ull);
}

TEST(Tables, SpriteNamesAreFixed) {
    ASSERT_EQ(NUMSPRITES, 149);
    // The array has one entry more than NUMSPRITES: a null that ends the list for code that walks
    // it without the count.
    EXPECT_EQ(SpriteNames[NUMSPRITES], nullptr);
    std::set<std::string> seen;
    for (int i = 0; i < NUMSPRITES; i++) {
        ASSERT_NE(SpriteNames[i], nullptr);
        // Four characters is also what the run list parser reads per name, so a longer name could
        // not be matched there.
        EXPECT_EQ(strlen(SpriteNames[i]), 4u) << i;
        // insert() reports false in its second member when the name is already in the set, so a
        // duplicate is caught at its later index.
        EXPECT_TRUE(seen.insert(SpriteNames[i]).second) << SpriteNames[i];
    }
    // Spot checks of numbers at both ends and in the middle. An inserted or removed name shifts
    // those after it, and the next pinned entry then shows the wrong name.
    const struct {
        int index;
        const char *name;
    } fixed[] = {
        {0, "TROO"},   {28, "PLAY"},  {51, "ZRKV"},  {52, "QUOR"},  {94, "COLU"},
        {138, "NUX1"}, {139, "GIB0"}, {146, "GIB7"}, {147, "UNKN"}, {148, "TLGL"},
    };
    for (const auto &f : fixed) EXPECT_STREQ(SpriteNames[f.index], f.name);
}

// Parses staterunlist and walks it in step with the state table. Each run must start right after
// the previous one, so a gap or an overlap in the list is a failure as well as a wrong sprite.
TEST(Tables, StatesFollowTheirSpriteRuns) {
    ASSERT_EQ(NUMSTATES, 984);
    std::stringstream runs(staterunlist);
    std::string part;
    int expected = 0;
    while (std::getline(runs, part, ';')) {
        char name[8];
        int first, last;
        // The leading space skips the blank after each semicolon, and %4s plus its terminator fits
        // in name. "PUNG 2-9" yields 3 fields; "SHTG 1" yields 2 and leaves last unset.
        int n = sscanf(part.c_str(), " %4s %d-%d", name, &first, &last);
        ASSERT_GE(n, 2) << part;
        // A run of one state has no end number, so it ends where it starts. Without this line the
        // loop below would read an uninitialized value.
        if (n == 2) last = first;
        // After "PUNG 2-9" expected is 10, which matches "PISG 10-16". This stops the test at
        // once, because a shifted list would otherwise give a failure for nearly each later state.
        ASSERT_EQ(first, expected) << part;
        int sprite = SpriteIndex(name);
        ASSERT_GE(sprite, 0) << name;
        for (int s = first; s <= last; s++) EXPECT_EQ(States[s].sprite, sprite) << "state " << s;
        expected = last + 1;
    }
    // The last run ends at 983, so expected finishes at 984. This catches a list that stops short
    // of the table.
    EXPECT_EQ(expected, NUMSTATES);
}

// Checks the links between the tables: state to sprite, state to next state, state to action,
// actor row to state, and weapon to ammunition and state. A table edit that leaves an index
// dangling shows up here.
TEST(Tables, EveryIndexIsInRange) {
    for (int s = 0; s < NUMSTATES; s++) {
        const State &st = States[s];
        EXPECT_GE(st.sprite, 0);
        EXPECT_LT(st.sprite, NUMSPRITES);
        EXPECT_GE(st.nextstate, 0) << s;
        EXPECT_LT(st.nextstate, NUMSTATES) << s;
        EXPECT_LE(st.frame & FF_FRAMEMASK, 28) << s;  // frames A .. ']'
        // The frame field holds a frame number and the bright flag and nothing else; any other bit
        // fails.
        EXPECT_EQ(st.frame & ~(FF_FRAMEMASK | FF_FULLBRIGHT), 0) << s;
        // -1 is the one negative duration allowed, and marks a state that does not run out.
        EXPECT_GE(st.tics, -1) << s;
        EXPECT_EQ(st.misc1, 0);
        EXPECT_EQ(st.misc2, 0);
        // A state without an action holds null. It must not point at entry 0 of ActionDefs, so the
        // valid pointers start at entry 1.
        if (st.action) {
            EXPECT_GE(st.action, &ActionDefs[1]) << s;
            EXPECT_LT(st.action, &ActionDefs[NUMACTIONS]) << s;
        }
    }
    for (int t = 0; t < NUMACTORTYPES; t++) {
        const ActorDef &a = ActorDefs[t];
        // State 0 passes here: rows use it for a state they do not have, as the player row does
        // for melee.
        for (int st : {a.spawnstate, a.seestate, a.painstate, a.meleestate, a.missilestate, a.deathstate,
                       a.xdeathstate, a.raisestate}) {
            EXPECT_GE(st, 0) << "row " << t;
            EXPECT_LT(st, NUMSTATES) << "row " << t;
        }
        EXPECT_GE(a.painchance, 0);
        // The upper bound is 256, not 255, so the field has to be wider than a byte.
        EXPECT_LE(a.painchance, 256);
        EXPECT_GT(a.mass, 0) << "row " << t;
        EXPECT_GE(a.radius, 0);
        EXPECT_GE(a.height, 0);
        // For whole numbers this means alpha is at least 0: a value of 0, as the stealth rows
        // have, gives 1 and passes, while -1 gives 0 and fails.
        EXPECT_GT(a.alpha + 1, 0);
        EXPECT_LE(a.alpha, FRACUNIT);
    }
    for (int w = 0; w < NUMWEAPONS; w++) {
        const WeaponDef &d = WeaponDefs[w];
        // AMMO_NONE lies outside the ammunition numbers, so it must be tested for before a
        // weapon's ammo is used to index MaxAmmo or ClipAmmo.
        EXPECT_TRUE((d.ammo >= 0 && d.ammo < NUMAMMO) || d.ammo == AMMO_NONE);
        for (int st : {d.raisestate, d.lowerstate, d.readystate, d.atkstate, d.flashstate}) {
            EXPECT_GE(st, 0);
            EXPECT_LT(st, NUMSTATES);
        }
    }
}

// Every chain of states either ends in the null state, stops on a -1 state, or loops
// through states that all last at least one tic.
TEST(Tables, NoStateLoopRunsWithoutTime) {
    // State 0 is the null state, where a chain ends, so the walk starts from 1.
    for (int s = 1; s < NUMSTATES; s++) {
        // A fresh set per start state. The walk follows nextstate while the tics are 0 and stops
        // at the null state, at a state that takes time or lasts forever, or at a state already in
        // the set.
        std::set<int> visited;
        int cur = s;
        while (cur && States[cur].tics == 0 && visited.insert(cur).second) cur = States[cur].nextstate;
        // Both conditions hold only if the walk stopped on a repeat. Two zero-tic states that lead
        // to each other would end here, and a game running them would never leave the loop.
        EXPECT_FALSE(cur && States[cur].tics == 0) << "zero-tic loop from state " << s;
    }
}

TEST(Tables, BrightAndActionCounts) {
    int bright = 0, named = 0, first = -1, last = -1;
    for (int s = 0; s < NUMSTATES; s++) {
        if (States[s].frame & FF_FULLBRIGHT) bright++;
        const ActionDef *a = States[s].action;
        // Actions without a name are left out of the count. These are the ones in states 976 and
        // 983, which are checked separately below.
        if (a && a->name) {
            named++;
            if (first < 0) first = s;
            last = s;
        }
    }
    // Totals over the whole table: one flag or action added or dropped by mistake changes them,
    // even in a state that no other test lists.
    EXPECT_EQ(bright, 283);
    EXPECT_EQ(named, 448);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 811);
    // The only states with an action no patch can name.
    EXPECT_EQ(States[976].action, &ActionDefs[ACT_AmbientSound]);
    EXPECT_EQ(States[983].action, &ActionDefs[ACT_SnowMaker]);
    // The last named action is in state 811, so from 812 on only the two nameless ones may appear.
    for (int s = 812; s < NUMSTATES; s++)
        if (s != 976 && s != 983) {
            EXPECT_EQ(States[s].action, nullptr) << s;
        }
}

// One expected state, written with a sprite name and a frame letter so that the table below can be
// read without looking up numbers.
struct FixedState {
    int state;
    const char *sprite;
    // Frame letter, compared as its distance from 'A': 'O' stands for frame 14.
    char frame;
    bool bright;
    // Compared in each row. Unlike in the two fields below, -1 is a real value here and does not
    // skip the check.
    int tics;
    int action;  // ACT_ number, -1 to skip
    int next;    // -1 to skip
};

// Pins states whose number matters. Examples are the cycle 150, 151, 152, 153 and back to 150,
// state 155 falling through 154 to 149, and 976 and 983, which lead to themselves and so run their
// action again each time they expire.
TEST(Tables, StatesTheCodeNamesByNumber) {
    const FixedState fixed[] = {
        {0, "TROO", 'A', false, -1, ACT_NONE, 0},     {2, "PUNG", 'A', false, 1, ACT_WeaponReady, -1},
        {3, "PUNG", 'A', false, 1, ACT_Lower, -1},    {4, "PUNG", 'A', false, 1, ACT_Raise, -1},
        {91, "BLUD", 'B', false, 8, -1, -1},          {92, "BLUD", 'C', false, 8, -1, -1},
        {95, "PUFF", 'C', false, 4, -1, 96},          {149, "PLAY", 'A', false, -1, -1, -1},
        {150, "PLAY", 'A', false, 4, -1, 151},        {151, "PLAY", 'B', false, 4, -1, 152},
        {152, "PLAY", 'C', false, 4, -1, 153},        {153, "PLAY", 'D', false, 4, -1, 150},
        {154, "PLAY", 'E', false, 12, -1, 149},       {155, "PLAY", 'F', true, 6, -1, 154},
        {156, "PLAY", 'G', false, 4, -1, 157},        {157, "PLAY", 'G', false, 4, ACT_Pain, -1},
        {158, "PLAY", 'H', false, 10, -1, 159},       {159, "PLAY", 'I', false, 10, ACT_PlayerScream, 160},
        {160, "PLAY", 'J', false, 10, ACT_Fall, 161}, {164, "PLAY", 'N', false, -1, -1, -1},
        {165, "PLAY", 'O', false, 5, -1, 166},        {166, "PLAY", 'P', false, 5, ACT_XScream, 167},
        {167, "PLAY", 'Q', false, 5, ACT_Fall, 168},  {173, "PLAY", 'W', false, -1, -1, -1},
        {967, "NUX1", 'A', false, -1, -1, -1},        {976, "TROO", 'A', false, 1, ACT_AmbientSound, 976},
        {977, "UNKN", 'A', false, -1, -1, -1},        {978, "TLGL", 'A', true, 4, -1, 979},
        {982, "TLGL", 'E', true, 4, -1, 978},         {983, "TLMP", 'A', false, 15, ACT_SnowMaker, 983},
    };
    for (const FixedState &f : fixed) {
        const State &st = States[f.state];
        SCOPED_TRACE(f.state);
        EXPECT_STREQ(SpriteNames[st.sprite], f.sprite);
        EXPECT_EQ(st.frame & FF_FRAMEMASK, f.frame - 'A');
        EXPECT_EQ((st.frame & FF_FULLBRIGHT) != 0, f.bright);
        EXPECT_EQ(st.tics, f.tics);
        if (f.action >= ACT_NONE) {
            // ACT_NONE expects a null pointer, not the address of ActionDefs[0].
            EXPECT_EQ(st.action, f.action == ACT_NONE ? nullptr : &ActionDefs[f.action]);
        }
        if (f.next >= 0) {
            EXPECT_EQ(st.nextstate, f.next);
        }
    }
    // 158 .. 164 and 165 .. 173 run in frame order.
    for (int s = 158; s < 164; s++) EXPECT_EQ(States[s].frame, States[158].frame + (s - 158));
    // Compares the whole frame field, so a stray bright flag fails too. State 165 is frame 'O',
    // and eight steps on 173 must be 'W', which agrees with its entry in the table above.
    for (int s = 165; s < 173; s++) EXPECT_EQ(States[s].frame, States[165].frame + (s - 165));
}

// P_SetFastMonsters edits the state and actor tables in place. The test goes through no change,
// on, on again and off, and checks that each real switch is applied once and stays inside
// S_FASTFIRST .. S_FASTLAST.
TEST(Tables, FastStatesAndSpeedsSwitchOnChangeOnly) {
    EXPECT_EQ(S_FASTFIRST, 477);
    EXPECT_EQ(S_FASTLAST, 489);
    for (int s = 477; s <= 484; s++) EXPECT_EQ(States[s].tics, 2) << s;
    for (int s = 485; s <= 487; s++) EXPECT_EQ(States[s].tics, 8) << s;
    for (int s = 488; s <= 489; s++) EXPECT_EQ(States[s].tics, 2) << s;
    EXPECT_EQ(ActorDefs[16].speed, 15 * FRACUNIT);
    EXPECT_EQ(ActorDefs[31].speed, 25 * FRACUNIT);
    EXPECT_EQ(ActorDefs[32].speed, 10 * FRACUNIT);

    P_SetFastMonsters(false);  // no change: nothing is written
    // Row 31 tells whether anything was written: a real switch to off stores 10 here, as the end
    // of the test shows, so 25 means the call did nothing.
    EXPECT_EQ(ActorDefs[31].speed, 25 * FRACUNIT);
    EXPECT_EQ(States[485].tics, 8);

    P_SetFastMonsters(true);
    // The second call must have no effect. Halving twice would take state 485 from 8 to 2 instead
    // of 4.
    P_SetFastMonsters(true);
    EXPECT_EQ(States[477].tics, 1);
    EXPECT_EQ(States[485].tics, 4);
    // States 476 and 490 are the direct neighbours of the range and catch a loop that starts too
    // early or ends too late.
    EXPECT_EQ(States[476].tics, 10);  // outside the range
    EXPECT_EQ(States[490].tics, 8);
    for (int t : {16, 31, 32}) EXPECT_EQ(ActorDefs[t].speed, 20 * FRACUNIT);

    // Set while fast mode is on, so that switching off meets a negative duration. Doubling it
    // would give -2, which is no valid duration; it has to stay -1.
    States[486].tics = -1;  // a patch made it last forever
    P_SetFastMonsters(false);
    EXPECT_EQ(States[477].tics, 2);
    EXPECT_EQ(States[485].tics, 8);
    EXPECT_EQ(States[486].tics, -1);
    EXPECT_EQ(ActorDefs[16].speed, 15 * FRACUNIT);
    // Switching off stores set speeds and does not bring back what was there before: row 31 began
    // at 25 and is now 10. The tables are not restored after this test, so state 486 also keeps
    // its -1 for the rest of the process.
    EXPECT_EQ(ActorDefs[31].speed, 10 * FRACUNIT);
    EXPECT_EQ(ActorDefs[32].speed, 10 * FRACUNIT);
}

TEST(Tables, ActorRowsWithFixedRoles) {
    ASSERT_EQ(NUMACTORTYPES, 170);
    // A doomednum of -1 marks a row that has no placeable thing number.
    struct Row {
        int type, doomednum;
        const char *sprite;
    };
    const Row rows[] = {
        {0, -1, "PLAY"},     {1, 3004, "POSS"},  {11, 3001, "TROO"},  {13, 58, "SARG"},
        {18, 3006, "SKUL"},  {23, 84, "ZRKV"},   {24, 72, "QUOR"},    {30, 2035, "BAR1"},
        {31, -1, "BAL1"},    {33, -1, "MISL"},   {72, 2006, "BFUG"},  {78, 82, "SGN2"},
        {105, 53, "GOR5"},   {120, 28, "POL2"},  {136, 81, "BRS1"},   {137, 9050, "BSPI"},
        {148, 9061, "POSS"}, {149, -1, "GIB0"},  {156, -1, "GIB7"},   {157, -1, "UNKN"},
        {158, 9001, "NUX1"}, {160, 118, "TLGL"}, {163, 9024, "NUX1"}, {164, 14065, "TROO"},
        {167, 9026, "NUX1"}, {168, -1, "NUX1"},  {169, -1, "TLMP"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(ActorDefs[r.type].doomednum, r.doomednum);
        // Goes from row to spawn state to sprite number to name, so it fails if any of the three
        // links is off.
        EXPECT_STREQ(SpriteNames[States[ActorDefs[r.type].spawnstate].sprite], r.sprite);
    }
    EXPECT_EQ(ActorDefs[165].doomednum, 9044);
    // Checked apart from the list, because a sprite check would look at state 0 and see its
    // "TROO", which says nothing about this row.
    EXPECT_EQ(ActorDefs[165].spawnstate, 0);

    // Placeable thing numbers are unique.
    std::set<int> numbers;
    // Rows with -1 are skipped, since many share it. Two rows with the same real number would make
    // it unclear which one a map thing means.
    for (int t = 0; t < NUMACTORTYPES; t++)
        if (ActorDefs[t].doomednum != -1) {
            EXPECT_TRUE(numbers.insert(ActorDefs[t].doomednum).second) << t;
        }
}

TEST(Tables, FullyGivenRows) {
    // The values in each initializer go by position in this order, which is not the order used for
    // the hash above. All the states come first, with raise as the last of them, then health,
    // reaction time and pain chance.
    struct Full {
        int type, spawn, see, pain, melee, missile, death, xdeath, raise, health, reaction, painchance;
        Fixed speed, radius, height;
        int mass, damage;
        const char *seesound, *attacksound, *painsound, *deathsound, *activesound;
        uint32_t flags, moreflags;
        Fixed alpha;
    };
    // Short name for one whole unit in fixed point, so 56 * U is a height of 56. U / 8192 in row
    // 163 is a tiny fraction of a unit, but not zero.
    const Fixed U = FRACUNIT;
    const Full full[] = {
        {0,         149,     150,       156,      0,      154, 158, 165,     0,       100,
         0,         255,     0,         16 * U,   56 * U, 100, 0,   nullptr, nullptr, "*pain100_1",
         "*death1", nullptr, 0x2000C06, 0x401400, 0x10000},
        {11,      442,        444,          455,          452,      452,
         457,     462,        470,          60,           8,        200,
         8,       20 * U,     56 * U,       100,          0,        "imp/sight1",
         nullptr, "imp/pain", "imp/death1", "imp/active", 0x400006, 0xC01000,
         0x10000},
        {31,      97,      0,           0,       0,       0,         99,    0, 0,
         1000,    8,       0,           25 * U,  6 * U,   8 * U,     100,   2, "imp/attack",
         nullptr, nullptr, "imp/shotx", nullptr, 0x10410, 0x1200000, 0xC000},
        {33,      114,     0,
         0,       0,       0,
         127,     0,       0,
         1000,    8,       0,
         20 * U,  11 * U,  8 * U,
         100,     20,      "weapons/rocklf",
         nullptr, nullptr, "weapons/rocklx",
         nullptr, 0x10610, 0x1200000,
         0x10000},
        {105,    905,    0,   0, 0,       0,       0,       0,       0,       1000,  8, 0,      0,
         16 * U, 52 * U, 100, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0x302, 0, 0x10000},
        {120,    894,    0,   0, 0,       0,       0,       0,       0,       1000, 8, 0,      0,
         16 * U, 64 * U, 100, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0x2,  0, 0x10000},
        {157,    977,    0,   0, 0,       0,       0,       0,       0,       1000,  8, 0,      0,
         32 * U, 56 * U, 100, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0x200, 0, 0x10000},
        {163,      967,      0,  0, 0,       0,       0,       0,       0,       1000, 8,        0,      0,
         U / 8192, U / 8192, 10, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0x10, 0x100000, 0x10000},
        {164,    976,    0,   0, 0,       0,       0,       0,       0,       1000, 8, 0,      0,
         16 * U, 16 * U, 100, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0x18, 0, 0x10000},
        {168,    967, 0,   0, 0,       0,       0,       0,       0,       1000,  8, 0,      0,
         20 * U, 0,   100, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0x210, 0, 0x10000},
        {169,   983,   0,   0, 0,       0,       0,       0,       0,       1000,  8,        0,      0,
         3 * U, 3 * U, 100, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0x200, 0x100000, 0x10000},
    };
    // The pointer comparison comes first so that two nulls count as equal. If just one is null the
    // result is false, and strcmp never sees a null.
    auto same = [](const char *a, const char *b) { return a == b || (a && b && !strcmp(a, b)); };
    for (const Full &f : full) {
        SCOPED_TRACE(f.type);
        const ActorDef &a = ActorDefs[f.type];
        EXPECT_EQ(a.spawnstate, f.spawn);
        EXPECT_EQ(a.seestate, f.see);
        EXPECT_EQ(a.painstate, f.pain);
        EXPECT_EQ(a.meleestate, f.melee);
        EXPECT_EQ(a.missilestate, f.missile);
        EXPECT_EQ(a.deathstate, f.death);
        EXPECT_EQ(a.xdeathstate, f.xdeath);
        EXPECT_EQ(a.raisestate, f.raise);
        EXPECT_EQ(a.spawnhealth, f.health);
        EXPECT_EQ(a.reactiontime, f.reaction);
        EXPECT_EQ(a.painchance, f.painchance);
        EXPECT_EQ(a.speed, f.speed);
        EXPECT_EQ(a.radius, f.radius);
        EXPECT_EQ(a.height, f.height);
        EXPECT_EQ(a.mass, f.mass);
        EXPECT_EQ(a.damage, f.damage);
        EXPECT_TRUE(same(a.seesound, f.seesound));
        EXPECT_TRUE(same(a.attacksound, f.attacksound));
        EXPECT_TRUE(same(a.painsound, f.painsound));
        EXPECT_TRUE(same(a.deathsound, f.deathsound));
        EXPECT_TRUE(same(a.activesound, f.activesound));
        EXPECT_EQ(a.flags, f.flags);
        EXPECT_EQ(a.moreflags, f.moreflags);
        EXPECT_EQ(a.alpha, f.alpha);
    }
}

// Rows 137 .. 148 are the twelve monsters with the stealth bit and no opacity.
TEST(Tables, StealthRowsCopyTheirMonsters) {
    // Entry i is the row that stealth row 137 + i is modelled on, and the order is not ascending.
    // Row 137 goes with row 20 and number 9050; row 148 goes with row 1 and number 9061.
    const int monsters[12] = {20, 3, 15, 14, 10, 12, 17, 11, 8, 5, 2, 1};
    for (int i = 0; i < 12; i++) {
        const ActorDef &s = ActorDefs[137 + i], &m = ActorDefs[monsters[i]];
        SCOPED_TRACE(137 + i);
        EXPECT_EQ(s.doomednum, 9050 + i);
        EXPECT_EQ(s.spawnstate, m.spawnstate);
        EXPECT_EQ(s.deathstate, m.deathstate);
        EXPECT_EQ(s.raisestate, m.raisestate);
        EXPECT_EQ(s.spawnhealth, m.spawnhealth);
        EXPECT_EQ(s.speed, m.speed);
        // Compares the pointers, not the characters, so both rows have to refer to the same
        // string.
        EXPECT_EQ(s.seesound, m.seesound);
        // The stealth bit is the one permitted difference in flags; a flag added to a monster must
        // be added to its stealth row as well.
        EXPECT_EQ(s.flags, m.flags | MF_STEALTH);
        EXPECT_EQ(s.moreflags, m.moreflags);
        EXPECT_EQ(s.alpha, 0);
    }
}

TEST(Tables, BuiltinHeightsAreTheCompiledRows) {
    // BuiltinHeights holds whole units while the rows hold fixed point, hence the multiplication
    // below. These literal values catch the case where both tables are changed alike and still
    // agree with each other.
    const int first[16] = {56, 56, 56, 56, 16, 56, 8, 16, 64, 8, 56, 56, 56, 56, 56, 64};
    for (int i = 0; i < 16; i++) EXPECT_EQ(BuiltinHeights[i], first[i]) << i;
    for (int i = 0; i < NUMBUILTINHEIGHTS; i++)
        EXPECT_EQ(BuiltinHeights[i] * FRACUNIT, ActorDefs[i].height) << i;
}

TEST(Tables, WeaponsAndAmmunition) {
    // Columns are ammo, then the raise, lower, ready, attack and flash states. The second row uses
    // ammo 0 and states 10 to 13, with its flash at 17, the PISF state. Ammo 5 is no ammunition
    // number, and flash 0 is the null state.
    const int w[9][6] = {
        {5, 4, 3, 2, 5, 0},      {0, 12, 11, 10, 13, 17}, {1, 20, 19, 18, 21, 30},
        {0, 51, 50, 49, 52, 55}, {3, 59, 58, 57, 60, 63}, {2, 76, 75, 74, 77, 79},
        {2, 83, 82, 81, 84, 88}, {5, 70, 69, 67, 71, 0},  {1, 34, 33, 32, 35, 47},
    };
    for (int i = 0; i < NUMWEAPONS; i++) {
        const WeaponDef &d = WeaponDefs[i];
        EXPECT_EQ(d.ammo, w[i][0]);
        EXPECT_EQ(d.raisestate, w[i][1]);
        EXPECT_EQ(d.lowerstate, w[i][2]);
        EXPECT_EQ(d.readystate, w[i][3]);
        EXPECT_EQ(d.atkstate, w[i][4]);
        EXPECT_EQ(d.flashstate, w[i][5]);
    }
    // Both arrays are indexed by ammunition number, the same number as in the first column above:
    // ammo 2 has a maximum of 300 and a clip of 20.
    const int maxammo[4] = {200, 50, 300, 50}, clip[4] = {10, 4, 20, 1};
    for (int i = 0; i < NUMAMMO; i++) {
        EXPECT_EQ(MaxAmmo[i], maxammo[i]);
        EXPECT_EQ(ClipAmmo[i], clip[i]);
    }
}

TEST(Tables, PatchSoundNumbers) {
    // Sound numbers start at 1. Number 0 has no name, so code that looks up a name must be ready
    // for null.
    EXPECT_EQ(PatchSoundNames[0], nullptr);
    EXPECT_STREQ(PatchSoundNames[1], "weapons/pistol");
    EXPECT_STREQ(PatchSoundNames[25], "*pain100_1");
    EXPECT_STREQ(PatchSoundNames[66], "misc/unused");
    EXPECT_STREQ(PatchSoundNames[100], "gatso/death");
    EXPECT_STREQ(PatchSoundNames[108], "misc/chat");
    for (int i = 1; i < NUMPATCHSOUNDS; i++) ASSERT_NE(PatchSoundNames[i], nullptr) << i;
}

TEST(Tables, ActionNamesInTableOrder) {
    EXPECT_EQ(ACT_Mushroom, NUMNAMEDACTIONS);
    // The three extra entries are the unused entry 0 and the two nameless actions that follow the
    // named ones.
    EXPECT_EQ(NUMACTIONS, NUMNAMEDACTIONS + 3);
    EXPECT_STREQ(ActionDefs[ACT_MonsterRail].name, "MonsterRail");
    // This entry carries its "A_" prefix in the table while its neighbours here do not, so the
    // prefix is part of the name to look up.
    EXPECT_STREQ(ActionDefs[ACT_GunFlash].name, "A_GunFlash");
    EXPECT_STREQ(ActionDefs[ACT_BFGSpray].name, "BFGSpray");
    EXPECT_STREQ(ActionDefs[ACT_Explode].name, "Explode");
    EXPECT_STREQ(ActionDefs[ACT_Mushroom].name, "Mushroom");
    EXPECT_EQ(ActionDefs[ACT_AmbientSound].name, nullptr);
    EXPECT_EQ(ActionDefs[ACT_SnowMaker].name, nullptr);
    // The lookup ignores case.
    EXPECT_EQ(P_FindAction("chase"), &ActionDefs[ACT_Chase]);
    EXPECT_EQ(P_FindAction("A_GUNFLASH"), &ActionDefs[ACT_GunFlash]);
    // "NULL" and an unknown name both give a null pointer, so a caller that has to tell them apart
    // must check for "NULL" itself.
    EXPECT_EQ(P_FindAction("NULL"), nullptr);
    EXPECT_EQ(P_FindAction("Nonsense"), nullptr);
    std::set<std::string> seen;
    // Runs over the named entries only. The others have a null name, and building a std::string
    // from null is undefined.
    for (int i = 1; i <= NUMNAMEDACTIONS; i++) EXPECT_TRUE(seen.insert(ActionDefs[i].name).second);
}

TEST(Tables, RunStateActionCallsOnlyImplementedActions) {
    // Static, because the handler below has to convert to a plain function pointer and so cannot
    // capture locals.
    static int calls;
    static Actor *seen;
    // The table is shared by the whole process, so the entry is copied here and put back at the
    // end. The checks in between are EXPECTs, which do not return early, so the restore is always
    // reached.
    ActionDef saved = ActionDefs[ACT_Look];
    ActionDefs[ACT_Look].func = [](Actor *a, Player *, WeaponOverlay *) { calls++, seen = a; };
    // Just a distinct address to recognise afterwards. No Actor exists there, so nothing that runs
    // in this test may read through it.
    Actor *dummy = reinterpret_cast<Actor *>(&calls);
    P_RunStateAction(&States[S_POSS_STND], dummy, nullptr, nullptr);  // Look
    P_RunStateAction(&States[S_POSS_RUN1], dummy, nullptr, nullptr);  // Chase, not implemented here
    P_RunStateAction(&States[S_NULL], dummy, nullptr, nullptr);       // none
    // One call out of three: an action without a function and a state without an action must both
    // be passed over quietly.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, dummy);
    ActionDefs[ACT_Look] = saved;
}

TEST(Messages, KeysInIndexOrder) {
    ASSERT_EQ(NUMMESSAGES, 339);
    // Mostly the first and last key of each block, so a key added or lost inside a block shows at
    // its end. Level names run nine to an episode from 65: E3M5 is 65 + 9 * 2 + 4 = 87, and E4M9
    // is 65 + 27 + 8 = 100.
    const struct {
        int index;
        const char *key;
    } keys[] = {
        {0, "D_DEVSTR"},
        {1, "D_CDROM"},
        {4, "QUITMSG"},
        {19, "EMPTYSTRING"},
        {20, "GOTARMOR"},
        {56, "GOTSHOTGUN2"},
        {57, "PD_BLUEO"},
        {62, "PD_YELLOWK"},
        {63, "GGSAVED"},
        {64, "HUSTR_MSGU"},
        {65, "HUSTR_E1M1"},
        {65 + 9 * 2 + 4, "HUSTR_E3M5"},
        {100, "HUSTR_E4M9"},
        {101, "HUSTR_1"},
        {132, "HUSTR_32"},
        {133, "YHUSTR_1"},
        {164, "YHUSTR_32"},
        {165, "XHUSTR_1"},
        {196, "XHUSTR_32"},
        {197, "HUSTR_TALKTOSELF1"},
        {202, "HUSTR_MESSAGESENT"},
        {203, "AMSTR_FOLLOWON"},
        {208, "AMSTR_MARKSCLEARED"},
        {209, "STSTR_MUS"},
        {220, "STSTR_CLEV"},
        {221, "E1TEXT"},
        {225, "C1TEXT"},
        {231, "Y1TEXT"},
        {237, "X1TEXT"},
        {242, "X6TEXT"},
        {243, "CC_ZOMBIE"},
        {259, "CC_HERO"},
        {260, "PD_BLUEC"},
        {266, "PD_ANY"},
        {268, "PD_ALL6"},
        {269, "OB_SUICIDE"},
        {280, "OB_KILLEDSELF"},
        {314, "OB_KESTOR"},
        {328, "OB_FRIENDLY1"},
        {332, "OB_RAILGUN"},
        {333, "SAVEGAMENAME"},
        {334, "STARTUP1"},
        {338, "STARTUP5"},
    };
    for (const auto &k : keys) {
        EXPECT_STREQ(MessageStrings[k.index].key, k.key);
        // Checks the way back as well: looking up the key must return the index it came from.
        EXPECT_EQ(P_FindMessageKey(k.key), k.index);
    }
    // Keys are matched without regard to case, and an unknown key gives -1.
    EXPECT_EQ(P_FindMessageKey("gotarmor"), MSG_GOTARMOR);
    EXPECT_EQ(P_FindMessageKey("NOSUCHKEY"), -1);
    std::set<std::string> seen;
    for (const MessageString &m : MessageStrings) {
        EXPECT_TRUE(seen.insert(m.key).second) << m.key;
        // This is the state before start-up: nothing patched, no current text, just the built-in
        // one. It holds only as long as neither P_InitMessages nor P_SetMessage has run in this
        // process.
        EXPECT_EQ(m.changed, 0);
        EXPECT_EQ(m.text, nullptr);
        EXPECT_NE(m.builtin, nullptr);
    }
}

TEST(Messages, BuiltinTexts) {
    // Texts are compared character by character, so double spaces, line ends and unusual spellings
    // count. Markers such as %s, %p and %h must come back as they are, since P_Message does not
    // fill them in.
    const struct {
        int index;
        const char *text;
    } texts[] = {
        {MSG_D_DEVSTR, "Useless mode ON.\n"},
        {MSG_D_CDROM, "CD-ROM Version: QUIL00.cfg from c:\\velkadat\n"},
        {MSG_EMPTYSTRING, "empty slot"},
        {MSG_GGSAVED, "game saved."},
        {MSG_HUSTR_MSGU, "[Message unsent]"},
        {MSG_SAVEGAMENAME, "quilsv"},
        {MSG_GOTBFG9000, "You got the BFG9000!  Oh, yes."},
        {MSG_GOTMEDINEED, "Picked up a medikit that you REALLY need!"},
        {MSG_PD_ALL6, "You need all six keys to open this door"},
        {MSG_PD_REDO, "You need a red key to activate this object"},
        {MSG_OB_KILLEDSELF, "killed %hself"},
        {MSG_OB_UNDEAD, "couldn't evade a revevant's fireball"},
        {MSG_OB_FRIENDLY2, "checks %p glasses"},
        {MSG_OB_RAILGUN, "was railed by %s"},
    };
    for (const auto &t : texts) EXPECT_STREQ(P_Message(t.index), t.text) << MessageStrings[t.index].key;
    for (int i = MSG_STARTUP1; i <= MSG_STARTUP5; i++) EXPECT_STREQ(P_Message(i), "");
    // One index below the table and one above it. P_Message gives a string rather than null for
    // both, so the -1 of a failed P_FindMessageKey can be passed to it.
    EXPECT_STREQ(P_Message(-1), "");
    EXPECT_STREQ(P_Message(NUMMESSAGES), "");
}

TEST(Messages, StartUpCopiesOnlyUnchangedEntries) {
    // Patches before P_InitMessages on purpose, to show that start-up does not overwrite a text
    // already set.
    P_SetMessage(MSG_GOTARMOR, "Got some armor.");
    const char *patched = MessageStrings[MSG_GOTARMOR].text;
    P_InitMessages();
    // Compares the pointer, not just the text: start-up must leave the patched string in place and
    // not make a new copy of it.
    EXPECT_EQ(MessageStrings[MSG_GOTARMOR].text, patched);
    EXPECT_STREQ(P_Message(MSG_GOTARMOR), "Got some armor.");
    EXPECT_EQ(MessageStrings[MSG_GOTARMOR].changed, 1);
    for (int i = 0; i < NUMMESSAGES; i++) {
        if (i == MSG_GOTARMOR) continue;
        const MessageString &m = MessageStrings[i];
        ASSERT_NE(m.text, nullptr) << m.key;
        EXPECT_NE(m.text, m.builtin);  // a heap copy a later patch may free
        EXPECT_STREQ(m.text, m.builtin);
    }
    // A patch after start-up replaces the copy; the built-in text stays for text matching.
    P_SetMessage(MSG_GGSAVED, "saved!");
    // The first call replaces the copy made at start-up, the second replaces a text that was
    // itself set by a patch. Both cases must work, and the built-in text must survive them.
    P_SetMessage(MSG_GGSAVED, "saved again");
    EXPECT_STREQ(P_Message(MSG_GGSAVED), "saved again");
    EXPECT_STREQ(MessageStrings[MSG_GGSAVED].builtin, "game saved.");
}

// Start-up prints its developer and CD-ROM lines from the message table, after the copy.
TEST(Messages, StartUpPrintsTableTexts) {
    // The program gets an empty directory as its data home, so the run neither reads nor changes
    // the user's own files.
    std::string home = MakeTempDir();
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    // Runs the real program, since the order of its start-up steps cannot be seen by calling
    // P_Message here. The +quit argument makes it leave by itself.
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-devparm", "-cdrom", "+quit"}, 30);
    size_t dev = r.output.find("Useless mode ON.\n"),
           cd = r.output.find("CD-ROM Version: QUIL00.cfg from c:\\velkadat\n");
    // Both searches must succeed before the order means anything: npos is the largest size_t, so a
    // missing CD-ROM line would still pass the comparison below.
    EXPECT_NE(dev, std::string::npos) << r.output;
    EXPECT_NE(cd, std::string::npos) << r.output;
    EXPECT_LT(dev, cd);
}
