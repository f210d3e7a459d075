// Console variables: creation, storing by run state, latching, protection, callbacks, packing and the demo backup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "g_rules.h"
#include "g_state.h"
#include "i_system.h"
#include "test_support.h"

// The commands of both modules and the built-in cvars, as start-up makes them.
static void StartTables() { StartEngine({.commands = true, .cvars = true}); }

// Lookup ignores letter case, so the second creation returns the same object. Its default "1" is
// ignored and the stored "5" stays, but the flags are written anew.
TEST(CVars, CreatingAgainKeepsTheValueAndReplacesTheFlags) {
    CVar *v = C_CreateCVar("zz_test", "1", CVAR_ARCHIVE);
    C_StoreCVar(v, "5");
    // DefaultCreateFlags is added to the flags of any cvar created while it is set, which is why
    // the expected result has CVAR_ARCHIVE although the call passes CVAR_SERVERINFO alone. It must
    // go back to 0 before zz_other is created.
    DefaultCreateFlags = CVAR_ARCHIVE;
    CVar *again = C_CreateCVar("ZZ_TEST", "1", CVAR_SERVERINFO);
    DefaultCreateFlags = 0;
    EXPECT_EQ(again, v);
    EXPECT_STREQ(v->text, "5");
    EXPECT_EQ(v->value, 5);
    EXPECT_EQ(v->flags, (uint32_t)(CVAR_SERVERINFO | CVAR_ARCHIVE));
    // Newest first.
    CVar *w = C_CreateCVar("zz_other", "x", 0);
    EXPECT_EQ(CVarList, w);
    EXPECT_EQ(w->next, v);
    EXPECT_EQ(C_LookupCVar("zz_missing"), nullptr);
}

// Reading stops at the first character that cannot continue a decimal number, so "3abc" gives 3,
// "0x10" gives 0 and "40 cf 00" gives 40. Words such as inf and nan give 0, and so does 1e40,
// which lies beyond the range of a float, instead of infinity.
TEST(CVars, TextIsReadAsADecimalNumber) {
    const struct {
        const char *text;
        float value;
    } cases[] = {
        {"1.5", 1.5f}, {" 7", 7},  {"-2", -2}, {"3abc", 3}, {".5", 0.5f}, {"abc", 0},       {"", 0},
        {"0x10", 0},   {"inf", 0}, {"nan", 0}, {"1e40", 0}, {"-1e40", 0}, {"40 cf 00", 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(C_ReadCVarValue(c.text), c.value);
    }
}

// During a level a latched cvar keeps its text and parks the new one in latched until
// C_ApplyLatched moves it over.
TEST(CVars, LatchedSkillWaitsForTheNextGameDuringALevel) {
    StartTables();
    RunState = RS_LEVEL;
    std::string out = ConsoleOutput("set skill 3");
    EXPECT_EQ(out, "skill will be changed for next game.\n");
    EXPECT_EQ(ConsoleOutput("get skill"), "\"skill\" is \"2\"\n");
    CVar *skill = C_LookupCVar("skill");
    // The flag is raised as soon as a value is pending, although text and value are still the old
    // ones.
    EXPECT_EQ(skill->modified, 1);
    C_ApplyLatched();
    EXPECT_STREQ(skill->text, "3");
    EXPECT_EQ(skill->value, 3);
    EXPECT_EQ(skill->latched, nullptr);
    EXPECT_EQ(skill->flags, 0x14u);  // the flags come back after applying
}

// With no game running there is nothing to protect from the change, so the same command stores
// directly and prints no notice.
TEST(CVars, LatchedSkillChangesAtOnceAtTheFullConsole) {
    StartTables();
    RunState = RS_FULLCONSOLE;
    EXPECT_EQ(ConsoleOutput("set skill 3"), "");
    EXPECT_EQ(ConsoleOutput("get skill"), "\"skill\" is \"3\"\n");
}

// The store of "1" during the level is left pending. If the later store of "4" did not drop it,
// C_ApplyLatched would put the older 1 over the newer 4.
TEST(CVars, ADirectStoreSupersedesAPendingLatchedValue) {
    StartTables();
    CVar *skill = C_LookupCVar("skill");
    RunState = RS_LEVEL;
    C_StoreCVar(skill, "1");
    RunState = RS_FULLCONSOLE;
    C_StoreCVar(skill, "4");
    EXPECT_EQ(skill->latched, nullptr);
    C_ApplyLatched();  // modified with nothing pending: nothing to apply
    EXPECT_STREQ(skill->text, "4");
    // C_ApplyLatched clears modified even when it finds no pending text.
    EXPECT_EQ(skill->modified, 0);
}

// While CVarsReady is false, protected cvars can still be set, which lets start-up fill them in.
// Afterwards both console forms, set and the bare name, refuse with the same message.
TEST(CVars, WriteProtectionStartsWithCVarsReady) {
    StartTables();
    EXPECT_EQ(ConsoleOutput("set r_viewsize 5"), "");
    EXPECT_STREQ(C_LookupCVar("r_viewsize")->text, "5");
    CVarsReady = true;
    EXPECT_EQ(ConsoleOutput("set r_viewsize 6"), "r_viewsize is write protected.\n");
    EXPECT_EQ(ConsoleOutput("r_viewsize 6"), "r_viewsize is write protected.\n");
    EXPECT_STREQ(C_LookupCVar("r_viewsize")->text, "5");
    // C_ForceAssignCVar skips the protection check, so the program itself can still change what
    // the console may not.
    C_ForceAssignCVar("r_viewsize", "7");
    EXPECT_STREQ(C_LookupCVar("r_viewsize")->text, "7");
}

// The callback receives nothing but the cvar, so what it saw is collected at file level for the
// test to read.
static std::vector<std::string> changes;
static void NoteChange(CVar *v) { changes.push_back(std::string(v->name) + "=" + v->text); }

TEST(CVars, CallbackRunsAfterEachStoreButNotOnCreation) {
    CVar *v = C_CreateCVar("zz_cb", "1", CVAR_CALLBACK);
    v->callback = NoteChange;
    // The callback is attached after C_CreateCVar has returned, and attaching it runs nothing. The
    // first entry therefore comes from the store that follows.
    EXPECT_TRUE(changes.empty());
    C_AssignCVarNumber(v, 2.5);
    C_StoreCVar(v, v->text);  // storing its own text again is safe
    // The second entry equals the first: a store runs the callback even when the text does not
    // change.
    EXPECT_EQ(changes, (std::vector<std::string>{"zz_cb=2.5", "zz_cb=2.5"}));
    // Without the flag the callback stays quiet.
    v->flags = 0;
    C_StoreCVar(v, "3");
    EXPECT_EQ(changes.size(), 2u);
}

// The DeveloperMode global has to follow the cvar by either route, an assignment by bare name or a
// toggle.
TEST(CVars, DeveloperSetsDeveloperMode) {
    StartTables();
    C_ExecuteText("developer 1");
    EXPECT_TRUE(DeveloperMode);
    C_ExecuteText("toggle developer");
    EXPECT_FALSE(DeveloperMode);
}

// The network commands written for the tic being built: code, "\\name\\value" and its zero, each.
static std::string Sent() {
    size_t length;
    const byte *p = NC_SlotCommands(MakeTic, &length);
    // The string is built from pointer and length because the commands contain zero bytes, where a
    // plain C string would end.
    return std::string((const char *)p, length);
}
// The zero is added as a char; adding it as a string literal would append nothing.
static std::string Pair(int code, const char *pair) { return std::string(1, (char)code) + pair + '\0'; }

TEST(CVars, ServerInfoGoesThroughTheNetworkAndOnlyPlayerOneMayChangeIt) {
    StartTables();
    RunState = RS_FULLCONSOLE;
    C_ExecuteText("set timelimit 5");
    EXPECT_STREQ(C_LookupCVar("timelimit")->text, "5") << "stored at once while nothing can be sent";
    // From here on a server-info change has somewhere to be written. With NetGame on and a level
    // running, set queues a command instead of storing.
    NC_InitBuffers();
    D_InitLocalUserInfo();
    NetGame = true;
    RunState = RS_LEVEL;
    C_ExecuteText("set timelimit 10");
    EXPECT_EQ(Sent(), Pair(NC_SERVERINFO, "\\timelimit\\10"));
    EXPECT_STREQ(C_LookupCVar("timelimit")->text, "5");  // until the command runs
    // Applying the received command is what changes the text, so that each machine changes it at
    // the same tic. It must not queue the change again, or the command would go round for ever.
    C_ApplyServerInfo(C_LookupCVar("timelimit"), "10");
    EXPECT_STREQ(C_LookupCVar("timelimit")->text, "10");
    EXPECT_EQ(Sent(), Pair(NC_SERVERINFO, "\\timelimit\\10")) << "applying sends nothing more";

    // Player numbers start at 0, so 1 is the second player, who may not change server info.
    ConsolePlayer = 1;
    EXPECT_EQ(ConsoleOutput("set deathmatch 1"), "Only player 1 can change deathmatch\n");
    EXPECT_EQ(ConsoleOutput("set fraglimit 5"), "Only player 1 can change fraglimit\n");
    // A refused change must leave no trace: neither a pending value on deathmatch nor new text on
    // fraglimit.
    EXPECT_EQ(C_LookupCVar("deathmatch")->latched, nullptr);
    EXPECT_STREQ(C_LookupCVar("fraglimit")->text, "0");

    C_ExecuteText("set name Zed");
    EXPECT_STREQ(C_LookupCVar("name")->text, "Zed");
    // User info is stored locally at once and sent as well. It is appended to the same tic, behind
    // the earlier timelimit command.
    EXPECT_EQ(Sent(), Pair(NC_SERVERINFO, "\\timelimit\\10") + Pair(NC_USERINFO, "\\name\\Zed"));
    ConsolePlayer = 0;
    NetGame = false;
    NC_FreeBuffers();
}

TEST(CVars, SetCreatesMarkedVariablesAndCvarlistShowsTheFlags) {
    // Only the cvar commands are registered and no built-in cvars are made, so the listing below
    // holds just the five created here.
    C_RegisterCommandTable(CVarCommands);
    C_CreateCVar("zz_plain", "a", CVAR_ARCHIVE | CVAR_USERINFO | CVAR_SERVERINFO);
    C_CreateCVar("zz_prot", "b", CVAR_NOSET | CVAR_LATCH);
    C_CreateCVar("zz_latch", "c", CVAR_LATCH | CVAR_CALLBACK);
    C_CreateCVar("zz_call", "d", CVAR_CALLBACK);
    C_ExecuteText("set zz_new \"x y\"");
    // A variable that set had to create carries CVAR_AUTO, shown as the star in the listing.
    EXPECT_EQ(C_LookupCVar("zz_new")->flags, (uint32_t)CVAR_AUTO);
    // The first three columns show A, U and S; the fourth has room for one mark. Write protection
    // wins over latching there and latching over a callback: zz_prot has NOSET and LATCH and shows
    // a dash, zz_latch has LATCH and CALLBACK and shows L.
    EXPECT_EQ(ConsoleOutput("cvarlist"),
              "   * zz_new \"x y\"\n"
              "   C zz_call \"d\"\n"
              "   L zz_latch \"c\"\n"
              "   - zz_prot \"b\"\n"
              "AUS  zz_plain \"a\"\n"
              "5 cvars\n");
    EXPECT_EQ(ConsoleOutput("set zz_new"), "usage: set <variable> <value>\n");
    EXPECT_EQ(ConsoleOutput("get"), "get: need variable name\n");
    EXPECT_EQ(ConsoleOutput("get zz_nothing"), "\"zz_nothing\" is unset\n");
    // A bare variable name with arguments goes through the set path, so two words too many give
    // the usage of set; with none it prints the value as get does.
    EXPECT_EQ(ConsoleOutput("zz_new a b"), "usage: set <variable> <value>\n");
    EXPECT_EQ(ConsoleOutput("zz_new"), "\"zz_new\" is \"x y\"\n");
}

TEST(CVars, ToggleTwiceReturnsToTheStart) {
    StartTables();
    EXPECT_EQ(ConsoleOutput("toggle freelook"), "\"freelook\" is \"1\"\n");
    EXPECT_EQ(ConsoleOutput("toggle freelook"), "\"freelook\" is \"0\"\n");
    // A toggle without a name or with an unknown one prints nothing and creates nothing to report.
    EXPECT_EQ(ConsoleOutput("toggle; toggle zz_none"), "");
}

// A cached read gives the fallback while the cvar is missing, finds it as soon as it is created and
// then follows its value and text.
TEST(CVars, CachedReadsFindTheCvarOnceItExists) {
    static CVar *slot;
    EXPECT_EQ(C_CachedValue(&slot, "zz_cached", 7), 7);
    EXPECT_STREQ(C_CachedText(&slot, "zz_cached", "none"), "none");
    // A miss leaves the slot null, so the next read searches again. Remembering the miss would
    // hide a cvar created later.
    EXPECT_EQ(slot, nullptr);
    CVar *v = C_CreateCVar("zz_cached", "3", 0);
    EXPECT_EQ(C_CachedValue(&slot, "zz_cached", 7), 3);
    // Once found, the pointer is kept in the slot, and later reads take value and text from the
    // cvar itself, so they see the 4.5 stored below.
    EXPECT_EQ(slot, v);
    C_StoreCVar(v, "4.5");
    EXPECT_EQ(C_CachedValue(&slot, "zz_cached"), 4.5f);
    EXPECT_STREQ(C_CachedText(&slot, "zz_cached"), "4.5");
}

// The game rules read "dmflags" as whole bits; a value outside the 32-bit range means no rules.
TEST(CVars, GameRulesReadTheDmflagsBitsAndTheDeathmatchSetting) {
    StartTables();
    struct Case {
        const char *dmflags;
        uint32_t expected;
    };
    // 196608 is 131072 + 65536 and 4100 is 4096 + 4, two bits each. 4294967296 is 2 to the 32nd,
    // the first value that no longer fits, and -1 must give no rules rather than all bits set.
    const Case cases[] = {
        {"0", 0},
        {"16384", DF_ITEMS_RESPAWN},
        {"196608", DF_NO_JUMP | DF_NO_FREELOOK},
        {"4100", DF_NO_MONSTERS | DF_WEAPONS_STAY},
        {"-1", 0},
        {"4294967296", 0},
        {"1e12", 0},
    };
    for (const Case &c : cases) {
        C_StoreCVar(C_LookupCVar("dmflags"), c.dmflags);
        EXPECT_EQ(G_DMFlags(), c.expected) << c.dmflags;
    }
    C_StoreCVar(C_LookupCVar("dmflags"), "0");
    C_StoreCVar(C_LookupCVar("deathmatch"), "1");
    EXPECT_TRUE(G_Deathmatch());
    C_StoreCVar(C_LookupCVar("deathmatch"), "0");
    EXPECT_FALSE(G_Deathmatch());
}

// zz_user is left out because CVAR_USERINFO is not in the demo mask. zz_demo comes before zz_rule
// since the list runs newest first.
TEST(CVars, PackingWritesTheMaskedCvarsInListOrder) {
    C_CreateCVar("zz_user", "me", CVAR_USERINFO);
    C_CreateCVar("zz_rule", "3", CVAR_SERVERINFO);
    C_CreateCVar("zz_demo", "x y", CVAR_DEMOSAVE);
    const char expect[] = "\\zz_demo\\x y\\zz_rule\\3";
    // The length counts the closing zero: 22 characters and the zero make 23, the same as sizeof.
    EXPECT_EQ(C_PackedCVarsLength(CVAR_MASK_DEMO), sizeof(expect));
    std::vector<byte> buf(sizeof(expect));
    byte *pos = buf.data();
    C_PackCVars(&pos, buf.data() + buf.size(), CVAR_MASK_DEMO);
    EXPECT_EQ(pos, buf.data() + buf.size());
    EXPECT_EQ(memcmp(buf.data(), expect, sizeof(expect)), 0);

    // With the jump armed a fatal error is thrown to the caller instead of ending the program. One
    // byte too few must raise it, not cut the text short.
    ErrorJumpArmed = true;
    pos = buf.data();
    EXPECT_ANY_THROW(C_PackCVars(&pos, buf.data() + buf.size() - 1, CVAR_MASK_DEMO));
}

// One reader serves packed cvars, user info and server-info changes: a key with no backslash after it
// is never read, an empty value is.
TEST(CVars, InfoPairsReadOneRuleForEveryReader) {
    struct Case {
        const char *text;
        const char *pairs;  // "key=value;" for each pair read
        size_t rest;        // where the reading stopped
    };
    const Case cases[] = {
        {"\\a\\1\\b\\two", "a=1;b=two;", 10},
        {"\\a\\", "a=;", 3},
        {"\\a\\\\b\\2", "a=;b=2;", 7},
        {"\\a\\1\\b", "a=1;", 6},
        {"\\a", "", 2},
        {"\\", "", 1},
        {"\\\\x", "=x;", 3},
        {"a\\1", "", 0},
        {"", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const char *p = c.text;
        std::string read;
        // C_NextInfoPair moves p itself, so after the loop p shows where reading stopped. For
        // "\a\1\b" the lone key b is consumed but not delivered, which leaves p at 6, the end.
        for (InfoPair pair; C_NextInfoPair(&p, &pair);) read += pair.key + "=" + pair.value + ";";
        EXPECT_EQ(read, c.pairs);
        EXPECT_EQ((size_t)(p - c.text), c.rest);
    }
}

TEST(CVars, UnpackingSetsOnlyWhatTheMaskAllows) {
    StartTables();
    RunState = RS_FULLCONSOLE;
    const char text[] = "\\name\\Evil\\autoexec\\/tmp/x.cfg\\timelimit\\15\\nosuch\\1\\r_viewsize";
    std::vector<byte> buf(text, text + sizeof(text));  // exactly the string and its zero
    // The extra byte behind the zero shows that unpacking stops right after the zero and does not
    // run on to the end of the buffer.
    buf.push_back('!');
    const byte *pos = buf.data();
    CaptureOutput();
    EXPECT_TRUE(C_UnpackCVars(&pos, buf.data() + buf.size(), CVAR_MASK_SAVEGAME));
    std::string out = CapturedOutput();
    EXPECT_EQ(pos, buf.data() + sizeof(text));
    EXPECT_STREQ(C_LookupCVar("timelimit")->text, "15");
    EXPECT_STREQ(C_LookupCVar("name")->text, "Player");
    EXPECT_STRNE(C_LookupCVar("autoexec")->text, "/tmp/x.cfg");
    // A cvar outside the mask keeps its value, and its name appears in the output.
    EXPECT_NE(out.find("autoexec"), std::string::npos);

    // A string that does not begin with a backslash is skipped as a whole.
    const byte odd[] = {'t', 'i', 'm', 'e', 0, 'x'};
    pos = odd;
    EXPECT_TRUE(C_UnpackCVars(&pos, odd + sizeof(odd), CVAR_MASK_DEMO));
    EXPECT_EQ(pos, odd + 5);
}

TEST(CVars, UnpackingNeverReadsPastItsBuffer) {
    StartTables();
    RunState = RS_FULLCONSOLE;
    // A heap block with no zero in it: the sanitizer would catch any read past it.
    const char text[] = "\\timelimit\\20";
    byte *block = new byte[sizeof(text) - 1];
    memcpy(block, text, sizeof(text) - 1);
    const byte *pos = block;
    CaptureOutput();
    // Without a closing zero the string counts as incomplete: the result is false, pos goes to the
    // end and timelimit keeps its 0, although the pair itself could be read.
    EXPECT_FALSE(C_UnpackCVars(&pos, block + sizeof(text) - 1, CVAR_MASK_DEMO));
    CapturedOutput();
    EXPECT_EQ(pos, block + sizeof(text) - 1);
    EXPECT_STREQ(C_LookupCVar("timelimit")->text, "0");
    pos = block;
    // An empty range holds no zero either and fails the same way.
    EXPECT_FALSE(C_UnpackCVars(&pos, block, CVAR_MASK_DEMO));
    delete[] block;
}

TEST(CVars, DemoBackupRestoresTheGameSettings) {
    StartTables();
    // At the full console the three changes below are stored at once, so C_PopDemoCVars really has
    // something to undo.
    RunState = RS_FULLCONSOLE;
    C_BackupDemoCVars();
    C_ExecuteText("set timelimit 9; set sv_gravity 100; set fraglimit 3");
    C_PopDemoCVars();
    EXPECT_STREQ(C_LookupCVar("timelimit")->text, "0");
    EXPECT_STREQ(C_LookupCVar("sv_gravity")->text, "800");
    EXPECT_STREQ(C_LookupCVar("fraglimit")->text, "0");
}

TEST(CVars, DemoBackupOfTooManyCvarsIsARecoverableError) {
    // The backup has room for 32 cvars, so 33 is the smallest number that overflows it.
    for (int i = 0; i < 33; i++) C_CreateCVar(("zz_d" + std::to_string(i)).c_str(), "0", CVAR_DEMOSAVE);
    C_CreateCVar("zz_latched", "0", CVAR_SERVERINFO | CVAR_LATCH);  // not counted
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(C_BackupDemoCVars());
    EXPECT_STREQ(ErrorText, "C_BackupDemoCVars: Too many cvars to save (32)");
}
