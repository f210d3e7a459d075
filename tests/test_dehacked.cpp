// DeHackEd and BEX patches: every section and key with its effect on the tables, hostile patches, and
// patches applied by the real program from -deh, from the setting and from DEHACKED lumps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "c_cmds.h"
#include "c_console.h"
#include "c_cvars.h"
#include "d_dehacked.h"
#include "d_iwad.h"
#include "d_player.h"
#include "g_game.h"
#include "g_level.h"
#include "g_state.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_pspr.h"
#include "p_setup.h"
#include "p_user.h"
#include "test_support.h"

// One square room of 1024 units. The common-patch test needs free floor beside the player, since
// it puts an imp 64 units to the east of his body.
static const char *Hall = R"(
map MAP01
sector hall floor 0 ceiling 256 walls WALL1
  loop 0 0  0 1024  1024 1024  1024 0
thing 128 128 type 1 angle 0
)";

static const std::string Header = "Patch File for DeHackEd v3.0\nKrag version = 19\nPatch format = 6\n\n";

// Each test gets a started engine with the built-in tables. Tests that run a list of cases call
// ResetEngine and SetUp again between them, since a patch changes global tables that would
// otherwise carry over.
class Patch : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = MakeTempDir() + "/";
        ASSERT_TRUE(StartEngine({.zone = 32 << 20, .cvars = true, .files = {WriteMiniGame(dir, {Hall})}}));
        P_InitMessages();
        G_BuildBuiltinLevels();
        // The expected output is that of developer mode; the PatchRun test starts the program
        // without asking for it.
        DeveloperMode = true;
    }
    // Writes text as a patch file and applies it; returns what was printed.
    std::string Apply(const std::string &text, const std::string &name = "patch.deh") {
        // The file is written before capturing starts, so the returned text holds just what
        // applying the patch printed.
        EXPECT_TRUE(WriteFile(dir + name, text));
        CaptureOutput();
        D_ApplyPatch((dir + name).c_str(), false);
        return CapturedOutput();
    }
    // For patches that need a valid header but do not test it.
    std::string ApplyBody(const std::string &body) { return Apply(Header + body); }
};

static bool Has(const std::string &out, const std::string &text) {
    return out.find(text) != std::string::npos;
}

//
// The section table: each key with its effect.
//
struct KeyCase {
    const char *body;
    // A std::function rather than a plain function pointer, because some checks capture values of
    // the test.
    std::function<void()> check;
};

TEST_F(Patch, EveryKeyReachesItsTable) {
    // Read before the loop below applies its patches, so it is the built-in action. It points at
    // an entry of the action table, which is the same one after each reset.
    const ActionDef *ready = States[S_PUNCH].action;  // state 2's built-in action
    // Things are numbered from 1, so "Thing 12" is row 11, MT_TROOP, while frames, sprites, ammo
    // and weapons are numbered from 0. Sounds go by number too, and 0 or a number such as 109
    // leaves the sound null. Sprite offset 151488 is 129284 + 22044 + 20 * 8, eight bytes for each
    // name, which selects name 20; the bad offset 1 before it must not stop the section.
    const KeyCase cases[] = {
        {"Thing 12\nID # = 4242", [] { EXPECT_EQ(ActorDefs[MT_TROOP].doomednum, 4242); }},
        {"Thing 12\nInitial frame = 10", [] { EXPECT_EQ(ActorDefs[MT_TROOP].spawnstate, 10); }},
        {"Thing 12\nHit points = 77", [] { EXPECT_EQ(ActorDefs[MT_TROOP].spawnhealth, 77); }},
        {"Thing 12\nFirst moving frame = 11", [] { EXPECT_EQ(ActorDefs[MT_TROOP].seestate, 11); }},
        {"Thing 12\nReaction time = 3", [] { EXPECT_EQ(ActorDefs[MT_TROOP].reactiontime, 3); }},
        {"Thing 12\nInjury frame = 12", [] { EXPECT_EQ(ActorDefs[MT_TROOP].painstate, 12); }},
        {"Thing 12\nPain chance = 99", [] { EXPECT_EQ(ActorDefs[MT_TROOP].painchance, 99); }},
        {"Thing 12\nClose attack frame = 13", [] { EXPECT_EQ(ActorDefs[MT_TROOP].meleestate, 13); }},
        {"Thing 12\nFar attack frame = 14", [] { EXPECT_EQ(ActorDefs[MT_TROOP].missilestate, 14); }},
        {"Thing 12\nDeath frame = 15", [] { EXPECT_EQ(ActorDefs[MT_TROOP].deathstate, 15); }},
        {"Thing 12\nExploding frame = 16", [] { EXPECT_EQ(ActorDefs[MT_TROOP].xdeathstate, 16); }},
        {"Thing 12\nSpeed = 21", [] { EXPECT_EQ(ActorDefs[MT_TROOP].speed, 21); }},
        {"Thing 12\nWidth = 1310720", [] { EXPECT_EQ(ActorDefs[MT_TROOP].radius, 20 * FRACUNIT); }},
        {"Thing 12\nHeight = 65536", [] { EXPECT_EQ(ActorDefs[MT_TROOP].height, FRACUNIT); }},
        {"Thing 12\nMass = 400", [] { EXPECT_EQ(ActorDefs[MT_TROOP].mass, 400); }},
        {"Thing 12\nMissile damage = 9", [] { EXPECT_EQ(ActorDefs[MT_TROOP].damage, 9); }},
        {"Thing 12\nRespawn frame = 17", [] { EXPECT_EQ(ActorDefs[MT_TROOP].raisestate, 17); }},
        {"Thing 12\nTranslucency = 32768", [] { EXPECT_EQ(ActorDefs[MT_TROOP].alpha, 0x8000); }},
        {"Thing 12\nAlert sound = 39", [] { EXPECT_STREQ(ActorDefs[MT_TROOP].seesound, "imp/sight1"); }},
        {"Thing 12\nAttack sound = 1",
         [] { EXPECT_STREQ(ActorDefs[MT_TROOP].attacksound, "weapons/pistol"); }},
        {"Thing 12\nPain sound = 108", [] { EXPECT_STREQ(ActorDefs[MT_TROOP].painsound, "misc/chat"); }},
        {"Thing 12\nDeath sound = 0", [] { EXPECT_EQ(ActorDefs[MT_TROOP].deathsound, nullptr); }},
        {"Thing 12\nAction sound = 109", [] { EXPECT_EQ(ActorDefs[MT_TROOP].activesound, nullptr); }},
        {"Thing 12\nBits = 4",
         [] {
             // A number replaces the whole first word: of the built-in 0x400006 nothing but the
             // given 4 is left.
             EXPECT_EQ(ActorDefs[MT_TROOP].flags, 4u);
             EXPECT_EQ(ActorDefs[MT_TROOP].moreflags, 0xC01000u);
         }},
        {"Thing 12\nBits = SOLID+FLOAT", [] { EXPECT_EQ(ActorDefs[MT_TROOP].flags, 0x4002u); }},
        {"Thing 12\nBits = solid | shootable,COUNTKILL\r",
         [] { EXPECT_EQ(ActorDefs[MT_TROOP].flags, 0x400006u); }},
        {"Thing 12\nBits = PASSMOBJ",
         [] {
             // PASSMOBJ is a bit of the second word. Naming bits of one word replaces that word
             // and leaves the other alone, so flags keeps its built-in 0x400006.
             EXPECT_EQ(ActorDefs[MT_TROOP].flags, 0x400006u);
             EXPECT_EQ(ActorDefs[MT_TROOP].moreflags, 0x1000u);
         }},
        {"Thing 12\nBits = TRANSLUC50",
         [] {
             // The translucency names also set alpha, 0x8000 being half of 0x10000 and the 0xC000
             // of TRANSLUC75 three quarters. Their flag can be set by name, though a number cannot
             // reach it: -1 is cut to 0x0fffffff.
             EXPECT_EQ(ActorDefs[MT_TROOP].flags, 0x40000000u);
             EXPECT_EQ(ActorDefs[MT_TROOP].alpha, 0x8000);
         }},
        {"Thing 12\nBits = TRANSLUC75", [] { EXPECT_EQ(ActorDefs[MT_TROOP].alpha, 0xC000); }},
        {"Thing 12\nBits = DROPPED", [] { EXPECT_EQ(ActorDefs[MT_TROOP].flags, 0x20000u); }},
        {"Thing 12\nBits = -1", [] { EXPECT_EQ(ActorDefs[MT_TROOP].flags, 0x0fffffffu); }},
        {"Thing 12\nBits = NOSUCHBIT", [] { EXPECT_EQ(ActorDefs[MT_TROOP].flags, 0x400006u); }},
        {"Frame 100\nSprite number = 5", [] { EXPECT_EQ(States[100].sprite, 5); }},
        {"Frame 100\nSprite subnumber = 32771", [] { EXPECT_EQ(States[100].frame, 0x8003); }},
        {"Frame 100\nDuration = -1", [] { EXPECT_EQ(States[100].tics, -1); }},
        {"Frame 100\nNext frame = 983", [] { EXPECT_EQ(States[100].nextstate, 983); }},
        {"Frame 100\nUnknown 1 = 7\nUnknown 2 = -8",
         [] {
             EXPECT_EQ(States[100].misc1, 7);
             EXPECT_EQ(States[100].misc2, -8);
         }},
        // Version 19: base 129284; name 20 is PLSS.
        {"Sprite 5\nOffset = 1\nOffset = 151488", [] { EXPECT_STREQ(SpriteNames[5], "PLSS"); }},
        {"Ammo 2\nMax ammo = 999\nPer ammo = 33",
         [] {
             EXPECT_EQ(MaxAmmo[2], 999);
             EXPECT_EQ(ClipAmmo[2], 33);
         }},
        {"Weapon 3\nAmmo type = 5\nDeselect frame = 1\nSelect frame = 2\nBobbing frame = 3\nShooting frame = "
         "4\nFiring frame = 5",
         [] {
             const WeaponDef &w = WeaponDefs[3];
             EXPECT_EQ(w.ammo, 5);
             // "Deselect frame" goes to raisestate and "Select frame" to lowerstate, crosswise to
             // what the words suggest.
             EXPECT_EQ(w.raisestate, 1);
             EXPECT_EQ(w.lowerstate, 2);
             EXPECT_EQ(w.readystate, 3);
             EXPECT_EQ(w.atkstate, 4);
             EXPECT_EQ(w.flashstate, 5);
         }},
        {"Pointer 0 (Frame 1)\nCodep Frame = 2", [ready] { EXPECT_EQ(States[1].action, ready); }},
        {"Pointer 447\nCodep Frame = 0", [] { EXPECT_EQ(States[811].action, nullptr); }},
        {"Misc\nInitial Health = 50\nInitial Bullets = 7\nMax Health = 150\nMax Armor = 250\nGreen Armor "
         "Class = "
         "259\nBlue Armor Class = 3\nMax Soulsphere = 300\nSoulsphere Health = 80\nMegasphere Health = "
         "180\nGod Mode Health = 90\nVXFA Armor = 110\nVXFA Armor Class = 4\nVXKFA Armor = 120\nVXKFA Armor "
         "Class = 5\nBFG Cells/Shot = 30\nMonsters Infight = 221",
         [] {
             // The Misc keys are spread over separate globals and the Settings structure, so each
             // has a value of its own here; a key wired to the wrong field would show.
             EXPECT_EQ(InitialHealth, 50);
             EXPECT_EQ(InitialBullets, 7);
             EXPECT_EQ(Settings.maxhealth, 150);
             EXPECT_EQ(Settings.maxarmor, 250);
             EXPECT_EQ(Settings.greenarmorclass, 259);
             EXPECT_EQ(Settings.bluearmorclass, 3);
             EXPECT_EQ(Settings.maxsoulsphere, 300);
             EXPECT_EQ(Settings.soulspherehealth, 80);
             EXPECT_EQ(Settings.megaspherehealth, 180);
             EXPECT_EQ(Settings.godmodehealth, 90);
             EXPECT_EQ(Settings.vxfaarmor, 110);
             EXPECT_EQ(Settings.vxfaarmorclass, 4);
             EXPECT_EQ(Settings.vxkfaarmor, 120);
             EXPECT_EQ(Settings.vxkfaarmorclass, 5);
             EXPECT_EQ(BfgCellsPerShot, 30);
             EXPECT_TRUE(MonstersInfight);
             // The setting keeps the full 259, which is 256 + 3, but the item gets only its low
             // byte, 3.
             EXPECT_EQ(P_FindItem("Basic Armor")->number, 3);  // the low byte of 259
             EXPECT_EQ(P_FindItem("Mega Armor")->number, 3);
         }},
        {"Misc\nMonsters Infight = 220", [] { EXPECT_FALSE(MonstersInfight); }},
        {"Text 4 4\nTROOABCD",
         [] {
             // A Text section gives the lengths of the old and new text, which then follow without
             // a separator: TROO and ABCD.
             EXPECT_STREQ(SpriteNames[SPR_TROO], "ABCD");
             EXPECT_EQ(States[S_TROO_STND].sprite, SPR_TROO);  // the states keep their index
         }},
        {"Text 4 6\ne1m1ZZTOP9", [] { EXPECT_STREQ(G_FindLevel("E1M1")->music, "d_ZZTOP9"); }},
        {"Text 11 7\nGAME\r SAVED.fooBA\r\nR",  // carriage returns are not counted
         [] { EXPECT_STREQ(P_Message(MSG_GGSAVED), "fooBA\nR"); }},
        {"[STRINGS]\nGOTARMOR = Got \\\n    the armour\\x41B\\101C\\N\\q\\\\",
         [] {
             // A backslash at the end of a line joins the next one and drops its leading blanks.
             // \x41 and \101 both give A, \N a line feed whatever its case, and the unknown \q
             // just q. The double backslash at the very end leaves nothing.
             EXPECT_STREQ(P_Message(MSG_GOTARMOR), "Got the armourABAC\nq");
             EXPECT_EQ(MessageStrings[MSG_GOTARMOR].changed, 1);
         }},
        {"[PARS]\npar 1 2 100\npar 15 200\npar 115 33",
         [] {
             // Three numbers mean episode, map and seconds; two mean map and seconds. 115 becomes
             // map 15, so its 33 replaces the 200 set on the line before.
             EXPECT_EQ(G_FindLevel("E1M2")->partime, 100);
             EXPECT_EQ(G_FindLevel("MAP15")->partime, 33);  // map numbers are taken modulo 100
         }},
        {"[CODEPTR]\nFrame 10 = Chase\nFRAME 11 = A_Chase\nframe\t12 = chase extra\nFrame 13 = NULL\nFrame "
         "14 = "
         "NoSuchThing\nFrame 15 = GunFlash\nFrame 16 = a_gunflash",
         [] {
             // Action names match with or without the leading A_ and in either case. A tab may
             // stand before the frame number, and a further word after the name is ignored.
             for (int s = 10; s <= 12; s++) EXPECT_EQ(States[s].action, &ActionDefs[ACT_Chase]) << s;
             EXPECT_EQ(States[13].action, nullptr);
             EXPECT_EQ(States[14].action, nullptr);
             EXPECT_EQ(States[15].action, &ActionDefs[ACT_GunFlash]);
             EXPECT_EQ(States[16].action, &ActionDefs[ACT_GunFlash]);
         }},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.body);
        // Each case starts from the built-in tables, so a check cannot pass because of an earlier
        // case.
        ResetEngine();
        SetUp();
        std::string out = ApplyBody(c.body);
        EXPECT_TRUE(Has(out, "Patch installed\n")) << out;
        // Catches a key that is not recognised even where the check would hold with the built-in
        // value.
        EXPECT_FALSE(Has(out, "Unknown key")) << out;
        c.check();
    }
}

TEST_F(Patch, PointersNameTheStatesWithActions) {
    // Pointer n stands for the n-th state, counted from 0, that has a built-in action: 447 is
    // state 811 and 0 is state 1. The two sections take each other's source, so the second one
    // would get the wrong action if it read the already patched state 811.
    ApplyBody("Pointer 447\nCodep Frame = 2\n\nPointer 0\nCodep Frame = 811\n");
    EXPECT_EQ(States[811].action, States[2].action);
    EXPECT_EQ(States[1].action, &ActionDefs[ACT_Explode]) << "the built-in action of state 811";
    // A pointer always takes the built-in action, not one a patch gave.
    ApplyBody("Pointer 1\nCodep Frame = 1\n");
    // Pointer 0 is state 1, so the search for pointer 1 starts at state 2. The patches above gave
    // states an action but took none away, so the scan still meets the same states.
    int second = 2;
    while (!States[second].action) second++;
    // State 1 holds Explode from the first patch by now, yet what is copied is its built-in
    // Light0.
    EXPECT_EQ(States[second].action, &ActionDefs[ACT_Light0]);
}

TEST_F(Patch, SpawnCeilingRowsGetTheirBuiltInHeight) {
    // A height that is plainly wrong, so the next check can pass only if the patch itself writes
    // the field. Row 20 is "Thing 21".
    ActorDefs[20].height = 5;
    ApplyBody("Thing 21\nBits = SPAWNCEILING\n");
    // BuiltinHeights holds whole units, and the shift turns them into fixed point.
    EXPECT_EQ(ActorDefs[20].height, BuiltinHeights[20] << FRACBITS);
    // A height given in the same section wins over the built-in one, although the Bits line comes
    // after it. The number is stored as it stands, without the shift.
    ApplyBody("Thing 21\nHeight = 7\nBits = SPAWNCEILING\n");
    EXPECT_EQ(ActorDefs[20].height, 7);
}

TEST_F(Patch, SpriteOffsetsFollowTheVersion) {
    struct {
        int version, base;
    } versions[] = {{16, 129044}, {20, 129044}, {17, 129044}, {19, 129284}, {21, 129380}, {99, 129284}};
    // Name 44 must come out for each version, because the offset is built from that version's
    // base: base + 22044 + 8 * 44. Versions 16, 17 and 20 share one base, and an unknown version
    // falls back to that of 19.
    for (const auto &v : versions) {
        SCOPED_TRACE(v.version);
        ResetEngine();
        SetUp();
        std::string out =
            Apply("Patch File for DeHackEd v3.0\nKrag version = " + std::to_string(v.version) +
                  "\nPatch format = 6\nSprite 7\nOffset = " + std::to_string(v.base + 22044 + 8 * 44) + "\n");
        EXPECT_STREQ(SpriteNames[7], "SKUL") << out;
        // Comparing the two truth values checks both directions: the notice appears for 99 and
        // stays away for the known versions.
        EXPECT_EQ(Has(out, "Patch created with unknown KRAG version.\nAssuming version 1.9.\n"),
                  v.version == 99);
    }
    // (1000000 - 129284 - 22044) / 8 is 106084, far past the last name, so the offset is reported
    // and not used.
    std::string out = ApplyBody("Sprite 7\nOffset = 1000000\n");
    EXPECT_TRUE(Has(out, "Sprite name 106084 out of range.\n")) << out;
}

// Tools of other games of the family write their own game's name before "version": any one word
// does, and the number still picks the version code; keys that are not one word and "version" do not.
TEST_F(Patch, TheVersionLineMayNameAnyGame) {
    struct {
        const char *key;
        bool header;  // read as the version line
    } keys[] = {{"Krag version", true},    {"Quarry version", true},         {"quarry\tVERSION", true},
                {"Quarry  version", true}, {"Quarry editor version", false}, {"version", false},
                {"Quarry versions", false}};
    // If the 21 were not taken up, the base would be 96 bytes lower and the offset would lead 12
    // names further than SKUL. The sprite check therefore proves that the number was read, not
    // merely that the line was let through.
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        ResetEngine();
        SetUp();
        // Version 21 gives the sprite-name base 129380; any other version the base of 19 (129284).
        std::string out = Apply(
            std::string("Patch File for DeHackEd v3.0\n") + k.key +
            " = 21\nPatch format = 6\nSprite 7\nOffset = " + std::to_string(129380 + 22044 + 8 * 44) + "\n");
        // When the line is not taken as the version line the whole file is refused, so the sprite
        // section is not applied either.
        EXPECT_EQ(Has(out, "is not a DeHackEd patch file"), !k.header) << out;
        EXPECT_EQ(strcmp(SpriteNames[7], "SKUL") == 0, k.header) << out;
    }
}

TEST_F(Patch, SectionsOutOfRangeChangeNothing) {
    // Copies of both tables as they are before the first patch, to compare whole tables rather
    // than the few fields a case names.
    std::vector<ActorDef> actors(ActorDefs, ActorDefs + NUMACTORTYPES);
    std::vector<State> states(States, States + NUMSTATES);
    struct {
        const char *body, *message;
    } cases[] = {
        {"Thing 0\nHit points = 5\nNoSuchKey = 1", "Line 5: Thing 0 out of range.\n"},
        {"Thing 171\nBits = SOLID\nSpeed = 3", "Thing 171 out of range.\n"},
        {"Frame 984\nDuration = 3", "Frame 984 out of range\n"},
        {"Frame -1\nDuration = 3", "Frame -1 out of range\n"},
        {"Sprite 149\nOffset = 151488", "Sprite 149 out of range.\n"},
        {"Ammo 4\nMax ammo = 1", "Ammo 4 out of range.\n"},
        {"Weapon 9\nAmmo type = 1", "Weapon 9 out of range.\n"},
        {"Pointer 448\nCodep Frame = 1", "Unknown key Codep Frame encountered in Pointer 448.\n"},
        {"Thing 0\nNoSuchKey = 1", "Unknown key NoSuchKey encountered in Thing 0.\n"},
    };
    // No reset is needed between the cases, since none of them may change anything; a stray write
    // would show in the case that made it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        std::string out = ApplyBody(c.body);
        // The keys of a section out of range are still read and checked by name, which is why
        // "Thing 0" can report an unknown key as well.
        EXPECT_TRUE(Has(out, c.message)) << out;
        // sizeof covers the entire array, so a write to a neighbouring row is caught too.
        EXPECT_EQ(memcmp(actors.data(), ActorDefs, sizeof(ActorDefs)), 0);
        EXPECT_EQ(memcmp(states.data(), States, sizeof(States)), 0);
        EXPECT_EQ(MaxAmmo[0], 200);
    }
}

TEST_F(Patch, HeaderAndBexForms) {
    // Without the signature: BEX, version 19, key lines before the first section skipped.
    std::string out = Apply("Hit points = 3\n[STRINGS]\nGGSAVED = saved!\n[PARS]\npar 3 1\n");
    // The "Hit points" line stands before any section and belongs to nothing, so it is passed over
    // and the two bracketed sections still apply.
    EXPECT_TRUE(Has(out, "Patch does not have DeHackEd signature. Assuming .bex\n")) << out;
    EXPECT_STREQ(P_Message(MSG_GGSAVED), "saved!");
    EXPECT_EQ(G_FindLevel("MAP03")->partime, 1);
    EXPECT_TRUE(Has(out, "Patch installed\n"));

    // With the signature present the format line is required. Here the version is followed
    // directly by a section, and the file is refused before anything is applied.
    out = Apply("Patch File for DeHackEd v3.0\nKrag version = 19\n\nThing 12\nHit points = 5\n", "x.deh");
    EXPECT_TRUE(Has(out, "is not a DeHackEd patch file\n")) << out;
    EXPECT_FALSE(Has(out, "Patch installed"));
    EXPECT_EQ(ActorDefs[MT_TROOP].spawnhealth, 60);

    out = Apply(
        "Patch File for DeHackEd v3.0\nKrag version = 19\nPatch format = 5\nThing 12\nHit points = 5\n");
    // A format other than 6 brings a warning but does not stop the patch.
    EXPECT_TRUE(Has(out, "DeHackEd patch version is 5.\nUnexpected results may occur.\n")) << out;
    EXPECT_EQ(ActorDefs[MT_TROOP].spawnhealth, 5);

    // The keys under an unknown section are skipped up to the next known header. Health therefore
    // stays at the 5 of the patch before, while the speed in the Thing section after it is
    // applied.
    out = ApplyBody("Nonsense 4\nHit points = 9\nThing 12\nSpeed = 2\n");
    EXPECT_TRUE(Has(out, "Unknown chunk Nonsense encountered. Skipping.\n")) << out;
    EXPECT_EQ(ActorDefs[MT_TROOP].spawnhealth, 5);
    EXPECT_EQ(ActorDefs[MT_TROOP].speed, 2);
}

// A key with nothing after its equals sign stops the reading there. What came before it stays
// applied, what follows is never reached, so the speeds keep their built-in 8 and 10, and the
// patch still reports that it is installed.
TEST_F(Patch, AnEmptyValueEndsThePatch) {
    std::string out = ApplyBody("Thing 12\nHit points = 9\nBits =\nSpeed = 3\nThing 13\nSpeed = 4\n");
    EXPECT_EQ(ActorDefs[MT_TROOP].spawnhealth, 9);
    EXPECT_EQ(ActorDefs[MT_TROOP].speed, 8);
    EXPECT_EQ(ActorDefs[MT_SERGEANT].speed, 10);
    EXPECT_TRUE(Has(out, "Patch installed\n")) << out;
}

TEST_F(Patch, TextsReachMessagesMusicAndSprites) {
    // Music: six characters or fewer, matching no sprite, ignoring case.
    std::string out = ApplyBody("Text 4 6\ne1M1SHORTY\n");
    // The patch gives music names without the d_ in front of them; it is put back when the new
    // name is stored.
    EXPECT_STREQ(G_FindLevel("E1M1")->music, "d_SHORTY");
    // The new music name is bounded to 8 characters.
    ApplyBody("Text 6 20\nRUNNINabcdefghijklmnopqrst\n");
    // The 20 characters of the new name are cut so that the d_ and six letters fill the 8 allowed.
    EXPECT_STREQ(G_FindLevel("MAP01")->music, "d_abcdef");
    // Unmatched text.
    out = ApplyBody("Text 5 3\nnopeXabc\n");
    EXPECT_TRUE(Has(out, "   (Unmatched)\n")) << out;
    // Texts inside an include with notext are skipped.
    WriteFile(dir + "inner.deh", Header + "Text 11 4\ngame saved.abcd\n");
    // The inner patch is well formed, so it is the notext word alone that keeps its text from
    // being applied.
    out = ApplyBody("include notext " + dir + "inner.deh\n");
    EXPECT_TRUE(Has(out, "Skipping text chunk in included patch.\n")) << out;
    EXPECT_STREQ(P_Message(MSG_GGSAVED), "game saved.");
    // Without the size of the new text the section is passed over, and reading goes on.
    out = ApplyBody("Text 4\nHit points = 3\nThing 12\nSpeed = 6\n");
    // The line after the broken header belongs to no section and is skipped, and the Thing section
    // behind it is read as usual.
    EXPECT_TRUE(Has(out, "Text chunk is missing size of new string.\n")) << out;
    EXPECT_EQ(ActorDefs[MT_TROOP].speed, 6);
}

// An unknown name costs only its own line. Known names match without regard to case, and blanks
// and the carriage return at the end of the value are trimmed.
TEST_F(Patch, StringsAndTheirMessages) {
    std::string out = ApplyBody("[STRINGS]\nNOSUCHKEY = x\nhustr_e1m1 = E1M1: Renamed  \r\n");
    EXPECT_TRUE(Has(out, "Unknown string: NOSUCHKEY\n")) << out;
    EXPECT_TRUE(Has(out, "hustr_e1m1 set to:\nE1M1: Renamed\n")) << out;
    EXPECT_STREQ(P_Message(MSG_HUSTR_E1M1), "E1M1: Renamed");
}

// Each bad line is reported and skipped by itself: an unknown word, a map without a time and a
// level that does not exist. The good line after them still takes effect.
TEST_F(Patch, ParsAndTheirMessages) {
    std::string out = ApplyBody("[PARS]\nparx = 3\npar 15\npar 7 7 7\npar 15 200\nThing 12\nSpeed = 1\n");
    EXPECT_TRUE(Has(out, "Unknown key in [PARS] section: parx\n")) << out;
    EXPECT_TRUE(Has(out, "Need data after par.\n")) << out;
    EXPECT_TRUE(Has(out, "No map E7M7\n")) << out;
    EXPECT_TRUE(Has(out, "Par for MAP15 changed to 200\n")) << out;
    EXPECT_EQ(G_FindLevel("MAP15")->partime, 200);
    EXPECT_EQ(ActorDefs[MT_TROOP].speed, 1) << "the section ends at the next header line";
}

// Types text into a sequence; true when the last character completed it.
static bool Type(CheatSequence *cheat, const std::string &text) {
    // Overwritten with each character, so the result tells whether the last one completed the
    // sequence, not whether one before it did.
    bool done = false;
    for (char c : text) done = C_MatchCheat(cheat, c);
    return done;
}

TEST_F(Patch, CheatsRewriteTheTypedSequences) {
    // The sequences are global and a patch rewrites them in place, so the test first puts them in
    // their built-in state.
    G_Init();  // the typed sequences as built in
    std::string out = ApplyBody(
        "Cheat 0\ngod MODE = xy  \r\nLevel Warp = abcdefghijkl\nMap cheat = "
        "zz\nNo Such Cheat = 1\n");
    EXPECT_TRUE(Has(out, "Unknown cheat No Such Cheat.\n")) << out;
    EXPECT_TRUE(Type(C_FindCheat("God mode"), "xy"));
    // "Map cheat" changes the automap's own sequence, which lives apart from the ones C_FindCheat
    // looks up.
    EXPECT_TRUE(Type(&AutomapCheat, "zz")) << "the automap's sequence";
    // A sequence is never lengthened: the parameter follows the letters it had room for.
    CheatSequence *warp = C_FindCheat("Level Warp");
    // Counts the letters before the parameter mark, which is the room the built-in sequence had
    // for them.
    const byte *seq = warp->sequence;
    size_t letters = 0;
    while (seq[letters] != CHEAT_PARAM) letters++;
    std::string typed = std::string("abcdefghijkl").substr(0, letters);
    // Makes sure the twelve letters of the patch really were too many; otherwise the cutting would
    // go untested.
    EXPECT_LT(letters, 12u);
    // The two characters after the letters are the parameter, and the sequence completes on the
    // second of them.
    EXPECT_TRUE(Type(warp, typed + "12"));
    char param[4];
    C_CheatParameter(warp, param);
    EXPECT_STREQ(param, "12");
    ApplyBody("Cheat 0\nLevel Warp = q\n");
    // A shorter sequence moves the parameter mark, its two empty places and the end mark up behind
    // the last letter. The letters are stored scrambled, so the expected byte has to be scrambled
    // as well.
    const byte shortened[] = {C_ScrambleByte('q'), CHEAT_PARAM, 0, 0, CHEAT_END};
    EXPECT_EQ(memcmp(warp->sequence, shortened, sizeof(shortened)), 0);
    EXPECT_TRUE(Type(warp, "q05"));
    // Resetting has to undo the patch, or a changed sequence would outlive the game it was made
    // for.
    C_ResetCommands();
    EXPECT_FALSE(Type(C_FindCheat("God mode"), "xy")) << "a reset gives the built-in sequence back";
}

TEST_F(Patch, IncludesAreOneDeepAndFoundIgnoringCase) {
    // The file name differs in case from the one in the include line, and the file must be found
    // all the same.
    WriteFile(dir + "Second.DEH", Header + "Thing 12\nSpeed = 11\ninclude third.deh\nThing 13\nSpeed = 12\n");
    WriteFile(dir + "third.deh", Header + "Thing 14\nSpeed = 13\n");
    std::string out = ApplyBody("include " + dir + "second.deh\nThing 15\nSpeed = 14\ninclude\n");
    // The refused include costs only its own line: second.deh goes on to set the sergeant's speed,
    // while nothing from third.deh arrives.
    EXPECT_TRUE(Has(out, "Sorry, can't nest includes\n")) << out;
    EXPECT_TRUE(Has(out, "Include directive is missing filename\n")) << out;
    EXPECT_EQ(ActorDefs[MT_TROOP].speed, 11);
    EXPECT_EQ(ActorDefs[MT_SERGEANT].speed, 12);
    EXPECT_NE(ActorDefs[MT_SHADOWS].speed, 13);
    EXPECT_EQ(ActorDefs[MT_HEAD].speed, 14) << "reading goes on after the include";
    // The inner patch and the outer one each end with the message, so it must occur a second time
    // after the first.
    size_t first = out.find("Patch installed\n");
    EXPECT_NE(out.find("Patch installed\n", first + 1), std::string::npos)
        << "each patch says it is installed";
}

TEST_F(Patch, FilesLumpsAndExtensions) {
    WriteFile(dir + "plain.bex", "[STRINGS]\nGGSAVED = from bex\n");
    std::string out;
    CaptureOutput();
    // The name is given without an extension and in the wrong case, and the search finds
    // plain.bex.
    D_ApplyPatch((dir + "PLAIN").c_str(), false);
    out = CapturedOutput();
    EXPECT_STREQ(P_Message(MSG_GGSAVED), "from bex") << out;
    CaptureOutput();
    D_ApplyPatch((dir + "missing.deh").c_str(), false);
    out = CapturedOutput();
    // The message gives the name without directory and extension.
    EXPECT_TRUE(Has(out, "Could not open DeHackEd patch \"missing\"\n")) << out;
    CaptureOutput();
    // A null name with true asks for a lump instead of a file. Having none is normal for a game
    // without a patch, so it must be silent.
    D_ApplyPatch(nullptr, true);
    out = CapturedOutput();
    EXPECT_EQ(out, "") << "no name and no DEHACKED lump: nothing";
}

TEST_F(Patch, AFifoIsRefusedAndNeverWaitedOn) {
    // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
    // does so here, so a plain open would hang the test.
    ASSERT_EQ(mkfifo((dir + "pipe.deh").c_str(), 0644), 0);
    CaptureOutput();
    D_ApplyPatch((dir + "pipe").c_str(), false);
    std::string out = CapturedOutput();
    EXPECT_TRUE(Has(out, "pipe.deh\" is not a regular file\n")) << out;
    EXPECT_FALSE(Has(out, "Patch installed")) << out;
    EXPECT_FALSE(Has(out, "Could not open")) << "a file was found: no lump stands in for it\n" << out;
}

//
// Savegame names and formats.
//
TEST_F(Patch, SaveGameNamesArePlainFileNames) {
    // The name becomes part of a file path, so separators, a drive prefix and a parent directory
    // are refused. The doubled backslash in the patch is an escape and reaches the check as a
    // single one.
    const char *refused[] = {"../up", "sub/dir", "c:evil", "back\\\\slash", ".."};
    for (const char *name : refused) {
        SCOPED_TRACE(name);
        std::string out = ApplyBody(std::string("[STRINGS]\nSAVEGAMENAME = ") + name + "\n");
        EXPECT_TRUE(Has(out, "is not a plain file name")) << out;
        EXPECT_STREQ(P_Message(MSG_SAVEGAMENAME), "quilsv");
    }
    // The same message can also be replaced by a Text section, which must go through the same
    // check.
    std::string out = ApplyBody("Text 6 6\nquilsv../../\n");
    EXPECT_TRUE(Has(out, "is not a plain file name")) << out;
    EXPECT_STREQ(P_Message(MSG_SAVEGAMENAME), "quilsv");
    // Shows that the check refuses bad names only and has not simply frozen the string.
    ApplyBody("[STRINGS]\nSAVEGAMENAME = mysave\n");
    EXPECT_STREQ(P_Message(MSG_SAVEGAMENAME), "mysave");
}

// If a patched text were used as a printf format, %s and %x would read arguments that do not exist
// and %n would write through one. The texts must come out character for character.
TEST_F(Patch, PatchedTextsAreNeverFormats) {
    std::string out = ApplyBody("[STRINGS]\nGGSAVED = %s%n%x %d\nSTARTUP1 = %n%s\n");
    EXPECT_TRUE(Has(out, "GGSAVED set to:\n%s%n%x %d\n")) << out;
    EXPECT_STREQ(P_Message(MSG_STARTUP1), "%n%s");
    // Puts the percent signs into the unknown-name message of each section, since these messages
    // quote the patch's own words.
    out = ApplyBody(
        "Cheat\n%s%n = 1\nMisc\n%n%s = 4\nThing 12\n%s%n = 3\nBits = %n%s\n[CODEPTR]\nFrame 3 = %n\n");
    EXPECT_TRUE(Has(out, "Unknown cheat %s%n.\n")) << out;
    EXPECT_TRUE(Has(out, "Unknown miscellaneous info %n%s.\n")) << out;
    EXPECT_TRUE(Has(out, "Unknown key %s%n encountered in Thing 12.\n")) << out;
    EXPECT_TRUE(Has(out, "Unknown bit mnemonic %n%s\n")) << out;
    EXPECT_TRUE(Has(out, "Unknown code pointer: %n\n")) << out;
}

//
// Hostile patches: each is refused or read safely, and the run goes on.
//
struct HostileCase {
    // The complete file with its header. A std::string keeps a zero byte in the middle, provided
    // its length is given, as the 40 in the first case does.
    std::string text;
    const char *message;  // printed, or nullptr
    // May be empty when surviving the patch is all the case asks for.
    std::function<void()> check;
};

TEST_F(Patch, HostilePatchesAreRefusedLineByLine) {
    // Far longer than a key, name or token in a normal patch, to overrun a fixed buffer if one
    // were filled without a limit.
    std::string longname(10000, 'a');
    // Most limits are tried with the first value outside: frame 984, sprite 149, ammo type 4. For
    // a sprite subnumber the bit 0x8000 is taken off before the check, so -1 is reported as
    // -32769. Text sizes that are negative or larger than the rest of the file end the patch. In
    // strings, \777 is 511 and keeps its low byte, 255, and \0 ends the text.
    const HostileCase cases[] = {
        // An embedded zero ends the text.
        {Header + std::string("Thing 12\nHit points = 5\0\nHit points = 7\n", 40), nullptr,
         [] { EXPECT_EQ(ActorDefs[MT_TROOP].spawnhealth, 5); }},
        // No final line feed.
        {Header + "Thing 12\nHit points = 6", nullptr, [] { EXPECT_EQ(ActorDefs[MT_TROOP].spawnhealth, 6); }},
        // Numbers accumulate in 64 bits and wrap to 32.
        {Header + "Thing 12\nHit points = 4294967301\nMass = 99999999999999999999999\nSpeed = -4294967297",
         nullptr,
         [] {
             // 4294967301 is 2 to the 32nd plus 5, so 5 is left.
             EXPECT_EQ(ActorDefs[MT_TROOP].spawnhealth, 5);
             // The digits overflow even 64 bits. The value wraps instead of stopping at a largest
             // number, and these are its low 32 bits.
             EXPECT_EQ(ActorDefs[MT_TROOP].mass, (int32_t)4135583743u);
             // The sign is applied to the wrapped number: 4294967297 leaves 1, which becomes -1.
             EXPECT_EQ(ActorDefs[MT_TROOP].speed, -1);
         }},
        {Header + "Thing 12\nInitial frame = 984", "Line 6: Initial frame 984 is outside 0..983; ignored.\n",
         [] { EXPECT_EQ(ActorDefs[MT_TROOP].spawnstate, S_TROO_STND); }},
        {Header + "Thing 12\nDeath frame = -5", "Line 6: Death frame -5 is outside", nullptr},
        {Header + "Frame 7\nSprite number = 149", "Line 6: Sprite number 149 is outside 0..148",
         [] { EXPECT_EQ(States[7].sprite, SPR_PUNG); }},
        {Header + "Frame 7\nNext frame = 984", "Line 6: Next frame 984 is outside", nullptr},
        {Header + "Frame 7\nSprite subnumber = 29", "Line 6: Sprite subnumber 29 is outside 0..28", nullptr},
        {Header + "Frame 7\nSprite subnumber = 65536", "Sprite subnumber 65536 is outside", nullptr},
        {Header + "Frame 7\nSprite subnumber = -1", "Sprite subnumber -32769 is outside", nullptr},
        {Header + "Weapon 1\nShooting frame = 984", "Line 6: Shooting frame 984 is outside",
         [] { EXPECT_EQ(WeaponDefs[1].atkstate, 13); }},
        {Header + "Weapon 1\nAmmo type = 4", "Line 6: Ammo type 4 is outside 0..3",
         [] { EXPECT_EQ(WeaponDefs[1].ammo, 0); }},
        {Header + "Weapon 1\nAmmo type = -1", "Ammo type -1 is outside", nullptr},
        {Header + "Pointer 5\nCodep Frame = 984", "Line 6: Codep Frame 984 is outside", nullptr},
        {Header + "Pointer -1\nCodep Frame = 1", "Line 5: Pointer -1 out of range.\n", nullptr},
        {Header + "[CODEPTR]\nFrame 984 = Chase\nFrame -1 = Chase\nFrame x = Chase\nFramed 3 = Chase",
         "Line 6: Frame 984 out of range\n", [] { EXPECT_NE(States[3].action, &ActionDefs[ACT_Chase]); }},
        {Header + "Text -1 4\nabcd", "Unexpected end-of-file.\n", nullptr},
        {Header + "Text 4 -1\nabcd", "Unexpected end-of-file.\n", nullptr},
        {Header + "Text 2147483647 2147483647\nabcd\nThing 12\nSpeed = 1", "Unexpected end-of-file.\n",
         [] { EXPECT_EQ(ActorDefs[MT_TROOP].speed, 8); }},
        {Header + "Text 4294967295 4\nabcd", "Unexpected end-of-file.\n", nullptr},
        {Header + "Text 10 10\nabc", "Unexpected end-of-file.\n", nullptr},
        {Header + "Text 4 5\nTROOABCDE", "sprite name \"ABCDE\" is not 4 characters long",
         [] { EXPECT_STREQ(SpriteNames[SPR_TROO], "TROO"); }},
        {Header + "Text 4 3\nTROOABC", "is not 4 characters long", nullptr},
        // Unclosed quotes and tokens longer than the token buffer.
        {Header + "include \"" + longname, "Could not open DeHackEd patch", nullptr},
        {Header + "include notext " + longname + "\n", "Could not open DeHackEd patch", nullptr},
        {Header + "[CODEPTR]\nFrame 3 = \"" + longname, nullptr,
         [] { EXPECT_EQ(States[3].action, nullptr); }},
        {Header + "Text 4 \"" + longname, nullptr, nullptr},
        {Header + "Thing 12\nBits = " + longname + "\n", nullptr, nullptr},
        {Header + "Cheat\nGod mode = " + longname + "\n", nullptr, nullptr},
        // [STRINGS] escapes at the very end, and values that never end.
        {Header + "[STRINGS]\nGGSAVED = a\\x", nullptr, [] { EXPECT_STREQ(P_Message(MSG_GGSAVED), "ax"); }},
        {Header + "[STRINGS]\nGGSAVED = a\\777\\0b", nullptr,
         [] { EXPECT_STREQ(P_Message(MSG_GGSAVED), "a\377"); }},
        {Header + "[STRINGS]\nGGSAVED = a\\\\\n", nullptr, [] { EXPECT_STREQ(P_Message(MSG_GGSAVED), "a"); }},
        {Header + "[STRINGS]\nGGSAVED = a\\\n\\\n\\\n\\", nullptr,
         [] { EXPECT_STREQ(P_Message(MSG_GGSAVED), "a"); }},
        {Header + "[STRINGS]\nGGSAVED = " + longname + "\\\n" + longname, nullptr,
         [longname] { EXPECT_EQ(strlen(P_Message(MSG_GGSAVED)), 2 * longname.size()); }},
        // Malformed section headers are consumed: no stall.
        {Header + "Thing\nFrame\nSprite\nAmmo\nWeapon\nPointer\nText\nSound\ninclude\n[PARS]\npar\n", nullptr,
         nullptr},
        {Header + "Thing 99999999999\nHit points = 1", "out of range.\n", nullptr},
        {Header + "=\nThing 12\nSpeed = 1", nullptr, [] { EXPECT_EQ(ActorDefs[MT_TROOP].speed, 8); }},
        {Header + "#Thing 12\n   \t\n\r\n# comment\n", nullptr, nullptr},
        {std::string("Patch File for DeHackEd v"), "is not a DeHackEd patch file", nullptr},
        {std::string(""), nullptr, nullptr},
        {std::string("\xff\xfe\x01\x80=\x90\n\x7f\x80\x81 \x82\n[STRINGS]\n\x80=\x81\n"), nullptr, nullptr},
    };
    for (const HostileCase &c : cases) {
        // Some texts are over 10000 characters long, so the trace shows just their beginning.
        SCOPED_TRACE(c.text.substr(0, 120));
        ResetEngine();
        SetUp();
        std::string out = Apply(c.text);
        if (c.message) {
            EXPECT_TRUE(Has(out, c.message)) << out;
        }
        // A check given as nullptr is an empty std::function, and calling that would throw.
        if (c.check) c.check();
    }
}

TEST_F(Patch, SelfIncludingPatchesEnd) {
    // The included patch refuses a nested include and then tries to include itself again: the second
    // attempt is refused as well, since it is still inside the include.
    WriteFile(dir + "loop.deh",
              Header + "include other.deh\ninclude " + dir + "loop.deh\nThing 12\nSpeed = 3\n");
    // Here the outer patch makes the one include that is allowed; both include lines inside
    // loop.deh are then one level too deep.
    std::string out = ApplyBody("include " + dir + "loop.deh\n");
    size_t count = 0;
    for (size_t at = out.find("Sorry, can't nest includes"); at != std::string::npos;
         at = out.find("Sorry, can't nest includes", at + 1))
        count++;
    // Exactly two refusals also prove that loop.deh was read once, since a second reading would
    // add more of them.
    EXPECT_EQ(count, 2u) << out;
    EXPECT_EQ(ActorDefs[MT_TROOP].speed, 3);
}

// Covers the tables a patch reaches by different routes: names changed by text, names changed by
// offset, plain globals and the item numbers copied from the armour classes.
TEST_F(Patch, ResetGivesTheBuiltInValuesBack) {
    ApplyBody(
        "Text 4 4\nTROOABCD\nSprite 3\nOffset = 151488\nMisc\nInitial Health = 3\nBFG Cells/Shot = 1\nGreen "
        "Armor Class = 9\n");
    EXPECT_STREQ(SpriteNames[3], "PLSS");
    // Called directly, without ResetEngine, so the values below are restored by this function
    // alone.
    D_ResetDehacked();
    EXPECT_STREQ(SpriteNames[SPR_TROO], "TROO");
    EXPECT_STREQ(SpriteNames[3], "PISG");
    EXPECT_EQ(InitialHealth, 100);
    EXPECT_EQ(BfgCellsPerShot, 40);
    EXPECT_EQ(P_FindItem("Basic Armor")->number, 1);
}

//
// A patch of the common kind: a level renamed, a monster's health and speed, a code pointer, an obituary.
//
// The code pointer of a state: its place among the states whose built-in action is not none.
static int PointerOf(int state) {
    // Counts the states before the given one, which makes the result a number from 0 as Pointer
    // sections use it. It reads the table as it is now, so it must run before a patch adds or
    // removes actions.
    int n = 0;
    for (int i = 0; i < state; i++)
        if (States[i].action) n++;
    return n;
}

// The imp's running state (444, built in Chase) takes the built-in action of state 174 (Look).
static std::string CommonPatch() {
    // The words in brackets after the section numbers are for human readers and are passed over.
    // Entries were picked so that each shows up in another part of the game: the actor table, the
    // states, the level names, the obituary and the start-up banner.
    return Header +
           "Thing 12 (Imp)\n"
           "Hit points = 123\n"
           "Speed = 17\n"
           "\n"
           "Pointer " +
           std::to_string(PointerOf(444)) +
           " (Frame 444)\n"
           "Codep Frame = 174\n"
           "\n"
           "[STRINGS]\n"
           "HUSTR_1 = level 1: Patched Hall\n"
           "OB_IMP = was patched by an imp\n"
           "STARTUP1 = A banner from the patch\n";
}

TEST_F(Patch, CommonPatchReachesLevelsActorsStatesAndObituaries) {
    // Spawning actors and hurting a player needs more of the engine than the fixture starts, so it
    // is started again with graphics and game. Messages and levels must then be set up again
    // before the patch.
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {WriteMiniGame(dir, {Hall})},
                             .palette = true,
                             .graphics = true,
                             .game = true}));
    P_InitMessages();
    G_BuildBuiltinLevels();
    // Makes sure that Look, checked after the patch, is a change and not the built-in action.
    EXPECT_EQ(States[444].action, &ActionDefs[ACT_Chase]);
    std::string out = Apply(CommonPatch());
    ASSERT_TRUE(Has(out, "Patch installed\n")) << out;
    EXPECT_EQ(States[444].action, &ActionDefs[ACT_Look]);
    // MAP01 belongs to the commercial series, so the series has to be set before G_InitLevels
    // works out the levels.
    DataSeries = SER_COMMERCIAL;
    G_InitLevels();
    // G_InitLevels reads the patched message, and the "level 1: " in front of the name is dropped.
    EXPECT_STREQ(G_FindLevel("MAP01")->levelname, "Patched Hall");
    EXPECT_EQ(G_FindLevel("MAP01")->partime, 30) << "the record built before the patch is kept";

    PlayerInGame[0] = true;
    P_ResetPlayer(0);
    P_OpenMap("MAP01", 0);
    Player *p = &players[0];
    ASSERT_NE(p->body, nullptr);
    Actor *imp = P_SpawnActor(p->body->x + 64 * FRACUNIT, p->body->y, ONFLOORZ, MT_TROOP);
    // A newly spawned actor takes its health from the patched row, while its speed is read through
    // info, which points to that row.
    EXPECT_EQ(imp->health, 123);
    EXPECT_EQ(imp->info->speed, 17);
    EXPECT_EQ(ActorDefs[MT_TROOP].speed, 17);
    strcpy(p->userinfo.name, "Ann");
    LevelTime = 5;
    // No armour, so the 1000 points of damage reach the player in full and are sure to kill him.
    p->armorclass = 0;
    CaptureOutput();
    P_HurtActor(p->body, imp, imp, 1000, MOD_UNKNOWN);
    out = CapturedOutput();
    // The patch supplies just the middle of the sentence; the player's name and the full stop are
    // added when it is printed.
    EXPECT_TRUE(Has(out, "Ann was patched by an imp.\n")) << out;
}

// Runs the program itself as a separate process, so that finding the patch at start-up is tested
// too, not only applying it.
TEST(PatchRun, TheProgramAppliesPatchesFromEveryPlace) {
    std::string dir = MakeTempDir() + "/";
    // The name on disk is common.deh, while the first run asks for COMMON without an extension.
    ASSERT_TRUE(WriteFile(dir + "common.deh", CommonPatch()));
    std::string iwad = WriteMiniGame(dir, {Hall});
    // From -deh: the banner at start-up, and the level's new name when it is entered.
    RunResult r =
        RunVelka({"-iwad", iwad, "-deh", dir + "COMMON", "+map", "MAP01", "+wait", "3", "+quit"}, 60);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "Patch installed\n")) << r.output;
    EXPECT_TRUE(Has(r.output, "A banner from the patch\n")) << r.output;
    // The level's name is printed on entering it, hence the map command and the wait before
    // quitting.
    EXPECT_TRUE(Has(r.output, "Patched Hall")) << r.output;
    // From a DEHACKED lump of an add-on, when no -deh is given.
    WadWriter wad;
    // The lump has no signature and is read as BEX, starting with its [STRINGS] section.
    wad.add("DEHACKED", "[STRINGS]\nSTARTUP2 = A banner from the lump\nHUSTR_1 = Lump Hall\n");
    ASSERT_TRUE(wad.write(dir + "addon.wad"));
    r = RunVelka({"-iwad", iwad, "-file", dir + "addon.wad", "+map", "MAP01", "+wait", "3", "+quit"}, 60);
    EXPECT_TRUE(Has(r.output, "A banner from the lump\n")) << r.output;
    EXPECT_TRUE(Has(r.output, "Lump Hall")) << r.output;
    // From the setting.
    r = RunVelka({"-iwad", DataPath("sample.wad"), "+set", "def_patch", dir + "common.deh", "+quit"}, 60);
    // This run loads no add-on, so a banner from the lump would mean that something was carried
    // over from the run before.
    EXPECT_FALSE(Has(r.output, "A banner from the lump\n")) << r.output;
    EXPECT_TRUE(Has(r.output, "A banner from the patch\n")) << r.output;
    // A malformed line is reported with its number and the rest applies.
    ASSERT_TRUE(WriteFile(dir + "bad.deh",
                          Header + "Thing 12\nInitial frame = 5000\n[STRINGS]\nSTARTUP3 = still here\n"));
    // Frame 5000 costs only its own line. The banner from the section after it shows that reading
    // went on.
    r = RunVelka({"-iwad", DataPath("sample.wad"), "-deh", dir + "bad.deh", "+quit"}, 60);
    EXPECT_TRUE(Has(r.output, "Line 6: Initial frame 5000 is outside 0..983; ignored.\n")) << r.output;
    EXPECT_TRUE(Has(r.output, "still here\n")) << r.output;
}
