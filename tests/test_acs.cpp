// Action-code scripts: the BEHAVIOR reader, the instructions, scheduling of waits and slots,
// printing, deferred requests across levels and hostile bytecode.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "acs_asm.h"
#include "c_console.h"
#include "g_game.h"
#include "g_level.h"
#include "i_system.h"
#include "m_random.h"
#include "movement_level.h"
#include "p_acs.h"
#include "p_poly.h"
#include "p_tick.h"

// Assembles short scripts into a small map, opens it and steps the script scheduler by hand, so
// that a test knows exactly how many tics have passed. Scripts report through map and world
// variables, which P_SetScriptLinks ties to the two arrays here once the map is open, or through
// the centre message and captured output. LoadScripts builds the usual room and clears both
// arrays; Start queues a script, Tics runs it, and InstanceCount shows what is left. The later
// tests open levels of their own, for damaged lumps, requests between levels and line specials.
static int32_t mapvars[ACS_MAPVARS], worldvars[ACS_WORLDVARS];

// One 256 x 256 room (sector tag 5, a line with identifier 7 along its west wall) with the scripts.
static void LoadScripts(const std::string &scripts, int width = 0) {
    // A width of 0 starts no screen or renderer; 320 gives a screen of 320 x 200.
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(
                     MakeTempDir(),
                     {StripsMap({{0, 256}}, "line 0 0 0 256 special 121 args 7 0 0 0 0\n" + scripts)})},
                 .palette = true,
                 .graphics = true,
                 .width = width,
                 .height = width * 5 / 8,
                 .map = "MAP01"});
    // The arrays outlive a test, so values of the test before must go. No script has run yet, as
    // none runs before Tics.
    memset(mapvars, 0, sizeof(mapvars));
    memset(worldvars, 0, sizeof(worldvars));
    P_SetScriptLinks({mapvars, worldvars, nullptr});
    sectors[0].tag = 5;
}

// Runs scripts only: thinkers stand still and LevelTime does not advance, so a test that needs
// either must see to it itself.
static void Tics(int n) {
    for (int i = 0; i < n; i++) P_TickScripts();
}

// Gives 1 when the script was started or resumed and 0 when it was refused. Nothing of the script
// runs until the next Tics.
static int Start(int script, Actor *activator = nullptr, bool always = false) {
    return P_StartScript(activator, nullptr, script, "MAP01", 0, 0, 0, 0, always);
}

static bool Running(int script) { return RunningScripts[script] != nullptr; }

// Walks the run list rather than the slots in RunningScripts, so it also counts instances started
// with always, which hold no slot.
static int InstanceCount() {
    int n = 0;
    for (ScriptInstance *s = ScriptRunHead; s; s = s->next) n++;
    return n;
}

struct Case {
    const char *code;  // leaves its result on the stack
    int32_t result;
};

// Puts all cases into one map, one script each: case i is script i + 1 and stores its result in
// world variable i. One tic then has to run them all to their end.
TEST(ScriptInstructions, ArithmeticLogicAndJumps) {
    const Case cases[] = {
        {"push 7 push 5 sub", 2},
        {"push 2147483647 push 1 add", INT32_MIN},  // wraps
        {"push -2147483648 push 1 sub", INT32_MAX},
        {"push 65536 push 65536 mul", 0},
        {"push -7 push 2 div", -3},  // truncating
        {"push -7 push 2 mod", -1},
        {"push 9 push 0 div", 0},
        {"push 9 push 0 mod", 0},
        {"push -2147483648 push -1 div", 0},
        {"push -2147483648 push -1 mod", 0},
        {"push 3 push 3 eq", 1},
        {"push 3 push 4 ne", 1},
        {"push -1 push 0 lt", 1},
        {"push -1 push 0 gt", 0},
        {"push 4 push 4 le", 1},
        {"push 3 push 4 ge", 0},
        {"push 2 push 0 and", 0},
        {"push 2 push 0 or", 1},
        {"push 12 push 10 bit_and", 8},
        {"push 12 push 10 bit_or", 14},
        {"push 12 push 10 bit_xor", 6},
        {"push 1 push 33 shl", 2},  // the shift count is taken mod 32
        {"push 1 push 31 shl", INT32_MIN},
        {"push -8 push 1 shr", -4},  // arithmetic
        {"push 0 not", 1},
        {"push 5 not", 0},
        {"push -2147483648 negate", INT32_MIN},
        {"push 5 negate", -5},
        {"push 1 jump_if yes push 10 jump out yes: push 20 out:", 20},
        {"push 0 jump_if_not yes push 10 jump out yes: push 20 out:", 20},
        {"push 3 case_jump 4 far push 1 add jump out far: push 100 out:", 4},  // no match keeps the value
        {"push 4 case_jump 4 far push 1 jump out far: push 100 out:", 100},
        {"push 6 set_svar 3 push 4 div_svar 3 get_svar 3", 1},
        {"push 6 set_svar 3 push 0 div_svar 3 get_svar 3", 0},
        {"push 6 set_svar 3 push 4 mod_svar 3 get_svar 3", 2},
        {"push 6 set_svar 3 push 4 mul_svar 3 get_svar 3", 24},
        {"push 6 set_svar 3 push 4 sub_svar 3 get_svar 3", 2},
        {"push 6 set_svar 3 push 4 add_svar 3 get_svar 3", 10},
        {"push 2147483647 set_svar 3 inc_svar 3 get_svar 3", INT32_MIN},
        {"push 6 set_mvar 31 dec_mvar 31 get_mvar 31", 5},
        {"push 1 push 2 drop", 1},
        {"add", 0},  // missing values are 0
        {"line_side", 0},
    };
    // The script's closing set_wvar takes the value that the case's code leaves on the stack.
    std::string src;
    int n = 0;
    for (const Case &c : cases) {
        std::string code = c.code;
        // Labels are per map: give each case its own.
        for (const char *l : {"yes", "out", "far"}) {
            // In case 28, for example, "yes" becomes "yes28" at the jump and at the label. The
            // search goes on behind the new text, which contains the old name and would otherwise
            // be found again without end.
            std::string from = l, to = from + std::to_string(n);
            for (size_t at = code.find(from); at != std::string::npos; at = code.find(from, at + to.size()))
                code.replace(at, from.size(), to);
        }
        src += "script " + std::to_string(n + 1) + " " + code + " set_wvar " + std::to_string(n) + " end\n";
        n++;
    }
    // Each case needs a world variable of its own; a table longer than that has to be split over
    // two maps.
    ASSERT_LE(n, ACS_WORLDVARS);
    LoadScripts(src);
    for (int i = 0; i < n; i++) {
        // A filler that no case expects: without it, a script that never stored anything would
        // pass where the result is 0.
        worldvars[i] = 0x5a5a5a5a;
        ASSERT_EQ(Start(i + 1), 1);
    }
    Tics(1);
    for (int i = 0; i < n; i++) EXPECT_EQ(worldvars[i], cases[i].result) << cases[i].code;
    EXPECT_EQ(InstanceCount(), 0);
}

// Draws the expected numbers straight from the stream, then rewinds it and lets the script draw
// the same ones.
TEST(ScriptInstructions, RandomDrawsFourBytesOfStream52MostSignificantFirst) {
    LoadScripts(
        "script 1 random_imm 10 19 set_wvar 0 random_imm -2147483648 2147483647 set_wvar 1 "
        "push 5 push 4 random set_wvar 2 end\n");
    M_ResetRandom();
    uint32_t r[3];
    for (uint32_t &v : r) {
        v = 0;
        // The first byte drawn ends up in the top eight bits, so swapping the order of draws
        // changes each number.
        for (int i = 0; i < 4; i++) v = v << 8 | (uint32_t)M_RandomByte(52);
    }
    M_ResetRandom();
    Start(1);
    Tics(1);
    // The bounds are inclusive: 10 to 19 is a span of 10, so the remainder is 0 to 9.
    EXPECT_EQ(worldvars[0], (int32_t)(10 + r[0] % 10));
    // The span of the full range is 2^32, which is 0 in 32 bits, so there is no remainder to take.
    // The lower bound is still added, as 0x80000000.
    EXPECT_EQ(worldvars[1], (int32_t)(r[1] + 0x80000000u));  // the full range takes R itself
    // From 5 to 4 the span is 4 - 5 + 1 = 0, the same case as the full range.
    EXPECT_EQ(worldvars[2], (int32_t)(5 + r[2]));            // an empty range too
}

TEST(ScriptScheduling, DelayResumesOnTime) {
    LoadScripts(
        "script 1 delay_imm 35 inc_mvar 0 end\n"
        "script 2 push 0 delay inc_mvar 1 end\n");
    Start(1);
    Start(2);
    Tics(1);  // both delay
    EXPECT_EQ(mapvars[1], 0);
    Tics(1);
    EXPECT_EQ(mapvars[1], 1);  // a delay of 0 resumes at the next tic
    // This makes 35 tics in all. Script 1 delayed in the first one, so it is due in the 36th.
    Tics(33);
    EXPECT_EQ(mapvars[0], 0);
    Tics(1);
    EXPECT_EQ(mapvars[0], 1);  // 35 tics after the tic that delayed
}

TEST(ScriptScheduling, TagAndPolyobjectWaits) {
    LoadScripts(
        "script 1 tag_wait_imm 5 inc_mvar 0 end\n"
        "script 2 tag_wait_imm 99 inc_mvar 1 end\n"
        "script 3 poly_wait_imm 4 inc_mvar 2 end\n");
    // Only the address counts: a non-null floordata marks the sector as having a mover, and no
    // thinker runs in this test to follow it.
    static int mover;
    sectors[0].floordata = &mover;
    Start(1), Start(2), Start(3);
    Tics(3);
    EXPECT_EQ(mapvars[0], 0);  // the tagged sector has a mover
    EXPECT_EQ(mapvars[1], 1);  // no sector has tag 99
    EXPECT_EQ(mapvars[2], 1);  // no such polyobject moves
    // With the mover gone, the next script tic finds the tag free and script 1 goes on.
    sectors[0].floordata = nullptr;
    Tics(1);
    EXPECT_EQ(mapvars[0], 1);
}

TEST(ScriptScheduling, ScriptWaitsForAnotherToEndAndToStart) {
    LoadScripts(
        "script 1 script_wait_imm 2 inc_mvar 0 end\n"
        "script 2 delay_imm 10 end\n"
        "script 3 script_wait_imm 4 inc_mvar 1 end\n"
        "script 4 delay_imm 3 end\n");
    // Script 2 is started before script 1, which therefore finds it running and waits for its end.
    // Script 3 waits for a script that has not been started at all.
    Start(2);
    Start(1);
    Start(3);
    Tics(5);
    EXPECT_EQ(mapvars[0], 0);
    EXPECT_EQ(mapvars[1], 0);
    Start(4);  // script 3 waited for it to start, now for it to end
    // Script 4 delays in tic 6 and is due in tic 9, so after tic 7 script 3 must still wait.
    Tics(2);
    EXPECT_EQ(mapvars[1], 0);
    Tics(3);
    EXPECT_EQ(mapvars[1], 1);
    // Script 2 delayed in tic 1 and ends in tic 11; tic 18 leaves ample room for script 1 to
    // notice.
    Tics(8);
    EXPECT_EQ(mapvars[0], 1);
    EXPECT_EQ(InstanceCount(), 0);
}

// Follows one script through its states: started, suspended, resumed by a second start, then
// refused while it is running. The counter in map variable 0 tells which part of the code has been
// reached.
TEST(ScriptScheduling, SuspendResumeAndAlways) {
    LoadScripts(
        "script 5 inc_mvar 0 suspend inc_mvar 0 delay_imm 100 end\n"
        "script 6 inc_mvar 1 delay_imm 100 end\n");
    EXPECT_EQ(Start(5), 1);
    Tics(1);
    EXPECT_EQ(mapvars[0], 1);
    EXPECT_EQ(RunningScripts[5]->state, SCRIPT_SUSPENDED);
    EXPECT_EQ(Start(5), 1);  // resumed
    Tics(1);
    EXPECT_EQ(mapvars[0], 2);
    EXPECT_EQ(Start(5), 0);  // running: a second start fails
    // Kept to show that the second instance does not take over the slot.
    ScriptInstance *held = RunningScripts[5];
    EXPECT_EQ(Start(5, nullptr, true), 1);  // always: a second instance outside the slot
    EXPECT_EQ(RunningScripts[5], held);
    EXPECT_EQ(InstanceCount(), 2);
    Tics(1);
    // The new instance starts from the top and reaches its first inc_mvar, while the old one is
    // still in its delay of 100.
    EXPECT_EQ(mapvars[0], 3);
    EXPECT_EQ(P_PauseScript(6, "MAP01"), 0);  // not running
    Start(6);
    Tics(1);
    // Ending a running script only has to be accepted here; the slot is checked after another tic,
    // when the scheduler has acted on it.
    EXPECT_EQ(P_EndScript(6, "MAP01"), 1);
    Tics(1);
    EXPECT_FALSE(Running(6));
    CaptureOutput();
    EXPECT_EQ(Start(77), 0);
    EXPECT_NE(CapturedOutput().find("P_StartScript: Unknown script 77"), std::string::npos);
}

TEST(ScriptScheduling, OpenScriptsRunAtLevelStart) {
    LoadLevel(StripsMap({{0, 256}},
                        "script 3 open delay_imm 1 push 42 set_wvar 0 end\n"
                        "script 4 push 1 set_wvar 1 end\n"));
    // Both scripts are counted, but only the open one has been started by opening the map.
    EXPECT_EQ(P_ScriptCount(), 2);
    // Linking the variables this late is in time, because script 3 passes a delay before it stores
    // anything.
    memset(worldvars, 0, sizeof(worldvars));
    P_SetScriptLinks({mapvars, worldvars, nullptr});
    EXPECT_TRUE(Running(3));
    EXPECT_FALSE(Running(4));
    // The first tic runs into the delay and the second stores 42.
    Tics(2);
    EXPECT_EQ(worldvars[0], 42);
    EXPECT_EQ(worldvars[1], 0);
}

// Starts eleven scripts together, ten of them faulty, to show that a fault ends its own script and
// leaves the others running.
TEST(ScriptFaults, RunawayOverflowAndBadCodeEndOnlyTheirScript) {
    LoadScripts(
        "script 1 again: jump again\n"
        "script 2 " +
        [] {
            // The 201 pushes overflow the stack before inc_mvar 9 is reached, so map variable 9
            // must stay 0.
            std::string s;
            for (int i = 0; i < 201; i++) s += "push 1 ";
            return s;
        }() +
        "inc_mvar 9 end\n"
        "script 3 word 102\n"
        "script 4 jump 6\n"
        "script 5 push 1 set_svar 10 end\n"
        "script 6 push 1 set_mvar 32 end\n"
        "script 7 push 1 set_wvar 64 end\n"
        "script 8 spec1_imm 256 0 end\n"
        "script 9 word -5\n"
        "script 10 delay_imm 1000000 inc_mvar 0 end\n"
        "script 11 jump 2147483644\n");
    // Scripts 4 and 11 jump to bad places: 6 is not a multiple of 4, while 2147483644 is one but
    // lies far beyond the code. Scripts 5 to 7 name variables past the end of their sets, and
    // script 8 a special number past 255.
    for (int i = 1; i <= 11; i++) Start(i);
    CaptureOutput();
    Tics(1);
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Runaway script 1 terminated"), std::string::npos) << out;
    EXPECT_NE(out.find("Stack overflow in script 2"), std::string::npos) << out;
    EXPECT_NE(out.find("Unknown P-Code 102 in script 3"), std::string::npos) << out;
    EXPECT_NE(out.find("Unknown P-Code -5 in script 9"), std::string::npos) << out;
    for (int s : {4, 5, 6, 7, 8, 11})
        EXPECT_NE(out.find("in script " + std::to_string(s)), std::string::npos) << s;
    EXPECT_EQ(mapvars[9], 0);
    // Script 10 is the one without a fault; its long delay keeps it in the list.
    EXPECT_EQ(InstanceCount(), 1);  // only the waiting one
    EXPECT_TRUE(Running(10));
}

TEST(ScriptPrinting, PairsEscapesAndActivators) {
    LoadScripts(
        "script 1 print_begin push \"Hi \\x41\\12z\\n\" print_string push -42 print_number push 33 "
        "print_char print_end end\n"
        "script 2 push 99 print_begin push \"monster\" print_string print_end set_mvar 0 end\n"
        "script 3 push 7 print_begin push 1 print_number print_end_bold set_mvar 1 end\n"
        "script 4 print_begin push 999 print_string push 5 print_number print_end end\n",
        320);
    // The string holds escapes for the assembler, doubled for C++: \x41 shows as A, \12 as P, and
    // \n starts the second line. There -42 is followed by character 33, the exclamation mark.
    Start(1);
    Tics(1);
    EXPECT_STREQ(C_CentreLine(0), "Hi APz");
    EXPECT_STREQ(C_CentreLine(1), "-42!");
    Actor *monster = Spawn(MT_POSSESSED, 64, 64);
    // Clears the message of script 1; otherwise the check for no message after the monster's
    // script would find the old text.
    C_CentrePrint(nullptr);
    P_StartScript(monster, nullptr, 2, "MAP01", 0, 0, 0, 0, false);
    Tics(1);
    EXPECT_EQ(C_CentreLine(0), nullptr);  // a monster activator prints nothing
    // The 99 pushed before print_begin is on top again for set_mvar, so print_end has to take its
    // pairs off the stack even when it shows nothing.
    EXPECT_EQ(mapvars[0], 99);            // and the pairs are dropped
    P_StartScript(monster, nullptr, 3, "MAP01", 0, 0, 0, 0, false);
    Tics(1);
    EXPECT_STREQ(C_CentreLine(0), "1");  // bold goes to everyone
    EXPECT_EQ(mapvars[1], 7);
    Start(4);
    Tics(1);
    EXPECT_STREQ(C_CentreLine(0), "5");  // a string index past the table adds nothing
}

// Lets one script change flats, a wall and its line, and count things, then compares the map with
// what the script asked for.
TEST(ScriptWorld, FlatsLinesAndThingCounts) {
    LoadScripts(
        "script 1 set_floor_imm 5 \"CEIL1\" push 5 push \"FLOOR1\" set_ceiling "
        "push 7 push 0 push 1 push \"DOOR1\" set_line_texture "
        "push 7 push 1 push 0 push \"DOOR1\" set_line_texture "
        "push 7 push 0 push 3 push \"DOOR1\" set_line_texture "
        "push 7 push 1 set_line_blocking "
        "push 7 push 80 push 1 push 2 push 3 push 4 push 5 set_line_special "
        "thing_count_imm 0 0 set_mvar 0 thing_count_imm 4 0 set_mvar 1 thing_count_imm 4 9 set_mvar 2 "
        "thing_count_imm 151 0 set_mvar 3 thing_count_imm -1 0 set_mvar 4 thing_count_imm 13 0 set_mvar 5 "
        "end\n");
    // The room has a single wall with both ends at x = 0, the one given identifier 7.
    Line *west = nullptr;
    for (int i = 0; i < numlines; i++)
        if (lines[i].v1->x == 0 && lines[i].v2->x == 0) west = &lines[i];
    ASSERT_NE(west, nullptr);
    // Map walls may block already, so the flag is cleared first to show that the script sets it.
    west->flags &= ~ML_BLOCKING;
    Actor *a = Spawn(MT_POSSESSED, 64, 64), *b = Spawn(MT_POSSESSED, 128, 64);
    Spawn(MT_SHOTGUY, 192, 64);
    // Only b gets an identifier, and P_AddToTIDHash enters it under that number for searches by
    // identifier.
    b->thingid = 9;
    P_AddToTIDHash(b);
    // No health makes this one dead for the counts by type, though it is still in the level.
    a->health = 0;
    int things = 0;
    // The thinker list is a ring closed by thinkercap, and it holds other thinkers besides actors.
    // The dead actor is counted here, as it is by the script's count of type 0 and identifier 0.
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) things += P_ThinkerIsActor(t);
    Start(1);
    Tics(1);
    EXPECT_EQ(sectors[0].floorpic, R_FlatNumForName("CEIL1"));
    EXPECT_EQ(sectors[0].ceilingpic, R_FlatNumForName("FLOOR1"));
    // This is the call with side 0 and position 1. The two calls after it name side 1, which an
    // outer wall does not have, and position 3; they must do no harm.
    EXPECT_EQ(sides[west->sidenum[0]].midtexture, R_FindTexture("DOOR1"));
    EXPECT_TRUE(west->flags & ML_BLOCKING);
    EXPECT_EQ(west->special, 80);
    // The last of the five arguments 1 to 5, so none was lost or shifted.
    EXPECT_EQ(west->args[4], 5);
    EXPECT_EQ(mapvars[0], things);  // every thing
    EXPECT_EQ(mapvars[1], 1);       // spawn number 4 is the possessed row; the dead one is left out
    // The same type with identifier 9, which only b carries.
    EXPECT_EQ(mapvars[2], 1);
    EXPECT_EQ(mapvars[3], 0);
    EXPECT_EQ(mapvars[4], 0);
    EXPECT_EQ(mapvars[5], 0);  // a number without a row
}

// A script may outlive the actor that started it, so its pointer must be cleared when the actor
// goes and not be left dangling.
TEST(ScriptActivators, AFreedActivatorIsForgotten) {
    LoadScripts("script 1 delay_imm 5 print_begin push 1 print_number print_end end\n");
    Actor *monster = Spawn(MT_POSSESSED, 64, 64);
    P_StartScript(monster, nullptr, 1, "MAP01", 0, 0, 0, 0, false);
    Tics(1);
    P_RemoveActor(monster);
    // These thinker runs carry the removal through. The scripts are not stepped meanwhile, so
    // script 1 is still in its delay.
    P_TickThinkers();
    P_TickThinkers();
    ASSERT_NE(RunningScripts[1], nullptr);
    EXPECT_EQ(RunningScripts[1]->activator, nullptr);
    C_CentrePrint(nullptr);
    // The delay of 5 began in the first tic, so the message comes in the last of these.
    Tics(5);
    EXPECT_STREQ(C_CentreLine(0), "1");  // without an activator it prints
}

// Takes the record of a waiting script, which passes the check, and spoils one field at a time, so
// each refusal can only come from that field.
TEST(ScriptRecords, RestoredInstancesAreChecked) {
    LoadScripts("script 1 delay_imm 5 end\n");
    Start(1);
    Tics(1);
    ScriptInstance good = *RunningScripts[1];
    EXPECT_EQ(P_CheckRestoredScript(&good), nullptr);
    struct Bad {
        // A pointer to a member lets one loop set a different field in each row.
        int32_t ScriptInstance::*field;
        int32_t value;
    };
    const Bad bads[] = {
        {&ScriptInstance::number, 1000}, {&ScriptInstance::number, -1},  {&ScriptInstance::state, 8},
        {&ScriptInstance::sp, 201},      {&ScriptInstance::sp, -1},      {&ScriptInstance::printstart, 201},
        {&ScriptInstance::pc, 2},        {&ScriptInstance::pc, 1 << 20}, {&ScriptInstance::side, 2}};
    // Catches whatever the check prints about the bad records; the text is dropped below.
    CaptureOutput();
    for (const Bad &b : bads) {
        ScriptInstance s = good;
        s.*b.field = b.value;
        EXPECT_NE(P_CheckRestoredScript(&s), nullptr) << b.value;
    }
    CapturedOutput();
}

// A damaged lump: the header, directory and strings are checked before anything is used.
TEST(ScriptFaults, HostileLumpsEndOnlyTheirScripts) {
    // Each variant starts from this well-formed lump with a single script and a single string, so
    // that just one thing is wrong in it.
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(ACS_Assemble(
        "script 1 open print_begin push \"x\" print_string print_end push 1 set_wvar 0 end", good, error))
        << error;
    // Numbers in the lump are 32 bits wide with the lowest byte first.
    auto le = [](std::vector<uint8_t> &v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; i++) v[at + (size_t)i] = (uint8_t)(x >> (8 * i));
    };
    // The directory's offset is at byte 4, and its low 16 bits are enough for a lump this small.
    // At dir come the script count, then 12 bytes for the script (number at dir + 4, entry at dir
    // + 8), then the string count at dir + 16 and the string's offset at dir + 20.
    uint32_t dir = good[4] | good[5] << 8;
    std::vector<std::vector<uint8_t>> lumps;
    auto variant = [&](auto edit) {
        std::vector<uint8_t> v = good;
        edit(v);
        lumps.push_back(v);
    };
    // Six bytes end in the middle of the directory offset.
    variant([&](auto &v) { v.resize(6); });
    // Adding 4 to this offset gives 0 in 32 bits, so a bounds check that adds first would let it
    // through.
    variant([&](auto &v) { le(v, 4, 0xfffffffcu); });
    // The directory would begin just where the lump ends, leaving no room for its count.
    variant([&](auto &v) { le(v, 4, (uint32_t)v.size()); });
    variant([&](auto &v) { le(v, 4, 5); });
    // Twelve times this count is 3 x 2^32, which is 0 in 32 bits: the table would seem to need no
    // room.
    variant([&](auto &v) { le(v, dir, 0x40000000u); });       // N x 12 overflows
    // Here the product is 2^32 + 8, so it would seem to need 8 bytes.
    variant([&](auto &v) { le(v, dir, 0x15555556u); });       // likewise, mod 2^32
    variant([&](auto &v) { le(v, dir + 16, 0xffffffffu); });  // string count
    variant([&](auto &v) { le(v, dir + 20, 0x7fffffffu); });  // string offset
    variant([&](auto &v) {
        v.resize(v.size() - 4);
        v.back() = 'x';
    });                                                      // unterminated string
    variant([&](auto &v) { le(v, dir + 8, 0x7ffffffcu); });  // entry outside
    variant([&](auto &v) { le(v, dir + 8, 9); });            // entry unaligned
    variant([&](auto &v) { le(v, dir + 4, 0xffffffffu); });  // number -1
    variant([&](auto &v) { v.resize(dir); });                // cut at the directory
    // Four bytes are copied, the closing zero among them, so only the letters of the mark differ.
    variant([&](auto &v) { memcpy(v.data(), "ACT", 4); });
    for (size_t i = 0; i < lumps.size(); i++) {
        // Names the variant in the message when a check below fails.
        SCOPED_TRACE(i);
        // The lump reader takes lumps from the WAD: write one with this variant.
        StartEngine({.zone = 32 << 20,
                     .cvars = true,
                     .files = {WriteMiniGame(MakeTempDir(), {StripsMap({{0, 256}})}, "h.wad",
                                             [&](WadWriter &wad) {
                                                 // The edit runs after the map has been compiled into
                                                 // its lumps, so the damaged data replaces a finished
                                                 // BEHAVIOR lump.
                                                 for (WadLump &l : wad.lumps)
                                                     if (l.name == "BEHAVIOR") l.data = lumps[i];
                                             })},
                     .palette = true,
                     .graphics = true,
                     .map = "MAP01"});
        P_SetScriptLinks({mapvars, worldvars, nullptr});
        CaptureOutput();
        // Script 1 is the one in the good lump; 0 and 2 are asked for although it has no such
        // scripts.
        for (int s = 0; s < 3; s++) Start(s);
        Tics(3);
        CapturedOutput();
        EXPECT_EQ(InstanceCount(), 0);
    }
}

// A request for another level waits in that level's record until the level is entered.
TEST(ScriptDeferral, RequestsWaitForTheirLevel) {
    std::string dir = MakeTempDir();
    std::string room = StripsMap({{0, 256}},
                                 "thing 64 64 type 1\n"
                                 "script 2 get_svar 0 set_wvar 5 end\n"
                                 "script 3 delay_imm 1000 end\n");
    std::string two = room;
    // The first MAP01 in the source is the one in its map statement, so only the level's name
    // changes.
    two.replace(two.find("MAP01"), 5, "MAP02");
    std::string path = WriteMiniGame(dir, {room, two}, "game.wad");
    // No map is opened here: the levels are entered through the game, which keeps the records that
    // hold deferred requests.
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {path},
                             .palette = true,
                             .graphics = true,
                             .game = true,
                             .levels = true}));
    G_StartNewGame("MAP01");
    DeveloperMode = true;
    CaptureOutput();
    // A deferred request gives 0, just like a refused one; what tells them apart is the entry in
    // the level's record. The 17 is the script's first argument.
    EXPECT_EQ(P_StartScript(nullptr, nullptr, 2, "MAP02", 0, 17, 0, 0, false), 0);
    // The level is found whatever the case of its name.
    EXPECT_EQ(P_StartScript(nullptr, nullptr, 3, "map02", 0, 0, 0, 0, false), 0);
    EXPECT_EQ(P_PauseScript(3, "MAP02"), 0);
    EXPECT_EQ(P_StartScript(nullptr, nullptr, 2, "NOMAP", 0, 0, 0, 0, false), 0);
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("Script 2 on map MAP02 defered"), std::string::npos) << out;
    EXPECT_EQ(InstanceCount(), 0);
    EXPECT_NE(G_FindLevel("MAP02")->deferred, nullptr);
    // These calls walk the whole way out of one level and into the next; the waiting requests are
    // taken up when MAP02 is entered.
    G_ChangeMap("MAP02");  // the level is left for MAP02, as a player does
    G_LevelCompleted();
    G_AfterIntermission();
    G_RunPendingActions();
    ASSERT_STREQ(CurrentLevel.mapname, "MAP02");
    EXPECT_EQ(G_FindLevel("MAP02")->deferred, nullptr);
    // The pause came first in the list (newest first), so script 3 had not started yet; 2 and 3 run.
    P_TickScripts();
    // Script 2 copies its first argument here, so 17 shows that the arguments were kept with the
    // request. WorldVars is the game's own array, as this test links none of its own.
    EXPECT_EQ(WorldVars[5], 17);
    EXPECT_TRUE(Running(3));

    // A new game leaves the requests of the game before behind.
    EXPECT_EQ(P_StartScript(nullptr, nullptr, 2, "MAP01", 0, 5, 0, 0, false), 0);
    // Makes sure that there is a request to lose before the new game begins.
    ASSERT_NE(G_FindLevel("MAP01")->deferred, nullptr);
    G_StartNewGame("MAP02");
    EXPECT_EQ(G_FindLevel("MAP01")->deferred, nullptr);
}

// The sample MAP03 greets the player from its open script and counts its monsters on request (its
// third script, started by a line, is played in the polyobject tests).
TEST(ScriptSampleMap, Map03RunsItsScripts) {
    ASSERT_TRUE(StartEngine({.zone = 64 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad"), DataPath("gen/samplemaps.wad")},
                             .palette = true,
                             .graphics = true,
                             .width = 320,
                             .height = 200,
                             .sprites = true,
                             .map = "MAP03"}));
    P_SetScriptLinks({mapvars, worldvars, nullptr});
    EXPECT_EQ(P_ScriptCount(), 3);
    EXPECT_TRUE(Running(1));
    // The greeting is due in tic 36, so none may show after 35.
    Tics(35);
    EXPECT_EQ(C_CentreLine(0), nullptr);
    Tics(1);
    ASSERT_NE(C_CentreLine(0), nullptr);
    EXPECT_NE(std::string(C_CentreLine(0)).find("The Vault"), std::string::npos);
    EXPECT_EQ(P_StartScript(nullptr, nullptr, 2, "MAP03", 0, 0, 0, 0, false), 1);
    // Script tics do not move the level's clock, so it is set by hand.
    LevelTime = 350;
    Tics(1);
    EXPECT_STREQ(C_CentreLine(0), "Imps: 1, humans: 2");
    LevelTime = 700;
    Tics(35);
    // The clock stood at 700 tics, which is 20 seconds at 35 tics a second.
    EXPECT_EQ(mapvars[0], 20);
    EXPECT_EQ(InstanceCount(), 0);
}

// Scripts call line specials through the special table: an open script opens a door as the level
// starts, and a script slides a polyobject door.
TEST(ScriptSpecials, OpenScriptOpensADoorAtLevelStart) {
    LoadLevel(
        "map MAP01\nformat extended\n"
        "sector a walls WALL1 face WALL1\n  loop 0 0 0 256 128 256 128 0\n"
        "sector door floor 0 ceiling 0 tag 3 walls WALL1 face WALL1\n  loop 128 0 128 256 144 256 144 0\n"
        "sector b walls WALL1 face WALL1\n  loop 144 0 144 256 256 256 256 0\n"
        "script 1 open spec2_imm 11 3 16 end\n");
    Sector *door = nullptr;
    for (int i = 0; i < numsectors; i++)
        if (sectors[i].tag == 3) door = &sectors[i];
    ASSERT_NE(door, nullptr);
    P_TickScripts();  // the first tic of the level
    // A mover attached to the ceiling shows that the special has taken effect, before any thinker
    // has run.
    ASSERT_NE(door->ceilingdata, nullptr);
    // At 2 units a tic the ceiling rises 40 units, enough to pass the 32 tested.
    for (int i = 0; i < 20; i++) P_TickThinkers();
    EXPECT_GT(door->ceilingheight, 32 * FRACUNIT);  // 2 units a tic
}

TEST(ScriptSpecials, ScriptSlidesAPolyobjectDoorAndWaitsForIt) {
    // The polyobject is the square hole in the hidden sector, numbered 1 by its line special. The
    // thing of type 9300 is its anchor and the one of type 9301 the spot in the room where it is
    // placed; both carry the number as their angle.
    LoadLevel(
        "map MAP01\nformat extended\nsector room walls WALL1\n  loop 0 0 0 512 512 512 512 0\n"
        "sector hidden walls WALL1\n  loop 1024 0 1024 256 1280 256 1280 0\n"
        "  hole 1100 100 1164 100 1164 164 1100 164\n"
        "line 1100 100 1164 100 special 1 args 1 0 0 0 0\n"
        "thing 1090 132 type 9300 angle 1\nthing 100 250 type 9301 angle 1\n"
        "script 2 spec5_imm 8 1 16 64 64 10 poly_wait_imm 1 push 1 set_mvar 0 end\n");
    P_SetScriptLinks({mapvars, worldvars, nullptr});
    // Linked but not cleared by LoadLevel, so a value left by another test would end the loop
    // below at once.
    mapvars[0] = 0;
    ASSERT_EQ(Start(2), 1);
    // One tic starts the door and brings the script to its wait.
    P_TickScripts();
    ASSERT_TRUE(PO_IsMoving(1));
    int tics = 0;
    // The limit turns a wait that never ends into a failed check instead of a hanging test.
    while (!mapvars[0] && tics < 200) {
        // The thinkers move the door first, so the script sees its state of the same tic.
        P_TickThinkers();
        P_TickScripts();
        tics++;
    }
    EXPECT_FALSE(PO_IsMoving(1));
    EXPECT_EQ(mapvars[0], 1);
    EXPECT_GT(tics, 10);  // open, wait and close
}
