// Network commands: the bounded reader and writer, packing, measuring, reading, running, user information.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_iwad.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "p_info.h"
#include "g_game.h"
#include "i_system.h"
#include "m_bytes.h"
#include "r_skins.h"
#include "s_sound.h"
#include "z_zone.h"
#include "test_support.h"

// Checks how player commands become bytes and come back. Helpers build tics by hand: two
// consistency bytes, any command codes with their arguments, the NC_USERCMD end code, then a
// packed command. NC_ReadTic takes such a tic and stores its commands for a player and slot, and
// NC_RunTicCommands later runs them. In the other direction, console changes put commands into the
// slot of MakeTic. These paths share the global players, cvars and slot buffers, so tests that
// touch them begin with StartNet.
typedef std::vector<byte> Bytes;

// The nine bytes are read as 2 + 2 + 4, which leaves one. That single byte is what the failing
// four-byte read is tried against.
TEST(ByteReader, ReadsNumbersInBothOrdersAndStopsAtTheEnd) {
    const Bytes data = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x01};
    ByteReader r;
    M_InitReader(&r, data.data(), data.size());
    EXPECT_EQ(M_ReadBE16(&r), 0x1234);
    EXPECT_EQ(M_ReadLE16(&r), 0x7856);
    EXPECT_EQ(M_ReadBE32(&r), 0x9abcdef0u);
    EXPECT_EQ(M_ReaderLeft(&r), 1u);
    EXPECT_FALSE(r.failed);
    // Four bytes are not there: nothing is read, the result is 0 and the failure stays.
    EXPECT_EQ(M_ReadLE32(&r), 0u);
    EXPECT_TRUE(r.failed);
    // The position is still 8: a read that doesn't fit moves nothing.
    EXPECT_EQ(r.pos, 8u);
    // One byte, 0x01, is still there, but a failed reader gives 0 for it too. Callers can
    // therefore read several values in a row and test the failure once at the end.
    EXPECT_EQ(M_ReadByte(&r), 0);
    EXPECT_TRUE(r.failed);

    // Setting the reader up again clears the failure and goes back to the first byte.
    M_InitReader(&r, data.data(), data.size());
    EXPECT_EQ(M_ReadLE32(&r), 0x78563412u);
    // The buffer begins as ones, so the zeros found after the failed read must have been written
    // by M_ReadBytes. Five bytes are left and six are asked for, and the caller gets zeros rather
    // than the five that exist.
    byte out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(M_ReadBytes(&r, out, 6));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[5], 0);
}

// One string read: the stream, the size of the buffer offered, and the expected result, text and
// position. The size may not exceed 8, the length of the array the test reads into.
struct StringCase {
    Bytes data;
    size_t size;
    bool ok;
    const char *text;
    size_t pos;
};

TEST(ByteReader, StringsAreBoundedByTheBufferAndTheStream) {
    const StringCase cases[] = {
        {{'a', 'b', 0, 'c'}, 8, true, "ab", 3},
        {{0}, 8, true, "", 1},
        {{'a', 'b', 'c', 'd', 'e', 0, 'x'}, 4, true, "abc", 6},  // cut to the buffer, consumed to the zero
        {{'a', 'b', 'c'}, 8, false, "abc", 0},                   // no zero: failed, nothing consumed
        {{}, 8, false, "", 0},
    };
    for (const StringCase &c : cases) {
        SCOPED_TRACE(std::string(c.data.begin(), c.data.end()));
        ByteReader r;
        M_InitReader(&r, c.data.data(), c.data.size());
        char out[8];
        // Filled with a letter so that a missing terminator shows as a wrong text, also in the
        // cases that fail.
        memset(out, 'z', sizeof(out));
        EXPECT_EQ(M_ReadString(&r, out, c.size), c.ok);
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(r.pos, c.pos);
        EXPECT_EQ(r.failed, !c.ok);
        // Skipping must agree with reading on both success and position, or a tic measured by
        // skipping would have another length than the same tic when read.
        ByteReader s;
        M_InitReader(&s, c.data.data(), c.data.size());
        EXPECT_EQ(M_SkipString(&s), c.ok);
        EXPECT_EQ(s.pos, c.pos);
    }
}

// The fixed buffer has five bytes. Two 16-bit values fill four of them, so the 32-bit value
// doesn't fit and no part of it is written.
TEST(ByteWriter, FixedWritersStopWhenFullAndGrowingWritersGrow) {
    byte buffer[5];
    ByteWriter w;
    M_InitWriter(&w, buffer, sizeof(buffer));
    M_WriteBE16(&w, 0x1234);
    M_WriteLE16(&w, 0x1234);
    EXPECT_FALSE(w.failed);
    M_WriteBE32(&w, 1);
    EXPECT_TRUE(w.failed);
    EXPECT_EQ(w.size, 4u);
    // This byte would fit in the fifth place. It is refused because an earlier write is missing,
    // and bytes after such a gap would be read as something else.
    M_WriteByte(&w, 9);  // a failed writer stays failed
    EXPECT_EQ(w.size, 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x12, 0x34, 0x34, 0x12}));

    ByteWriter g;
    // Starts with room for one byte, so the strings below force the writer to grow. Each "ab"
    // takes three bytes with its zero: 1000 * 3 + 4 for the last number gives 3004.
    M_InitGrowingWriter(&g, 1);
    for (int i = 0; i < 1000; i++) M_WriteString(&g, "ab");
    M_WriteLE32(&g, 0xa1b2c3d4u);
    EXPECT_FALSE(g.failed);
    ASSERT_EQ(g.size, 3004u);
    EXPECT_EQ(g.data[2999], 0);
    // The number follows the last string's zero at 2999, lowest byte first: 0xd4 at 3000 up to
    // 0xa1 at 3003.
    EXPECT_EQ(g.data[3000], 0xd4);
    EXPECT_EQ(g.data[3003], 0xa1);
    M_FreeWriter(&g);
}

//
// Packing.
//
static TicCmd Cmd(int buttons, int pitch, int yaw, int roll, int forward, int side, int up, int impulse,
                  int extra) {
    // Clears consistency and reserved as well, which have no parameter here. The casts let callers
    // give plain ints, such as 0x81 for buttons or -32768 for pitch.
    TicCmd c = {};
    c.buttons = (byte)buttons;
    c.pitch = (int16_t)pitch;
    c.yaw = (int16_t)yaw;
    c.roll = (int16_t)roll;
    c.forwardmove = (int16_t)forward;
    c.sidemove = (int16_t)side;
    c.upmove = (int16_t)up;
    c.impulse = (byte)impulse;
    c.extra = (byte)extra;
    return c;
}

// Packs through a growing writer that starts smaller than a full command, and checks that the
// returned count equals the bytes written. The bytes are copied out before the writer is freed.
static Bytes Pack(const TicCmd &c) {
    ByteWriter w;
    M_InitGrowingWriter(&w, 4);
    int n = NC_PackUserCmd(&c, &w);
    Bytes out(w.data, w.data + w.size);
    M_FreeWriter(&w);
    EXPECT_EQ((size_t)n, out.size());
    return out;
}

// Compares only what a packed command carries. Consistency and reserved are left out because
// packing doesn't transport them.
static bool SameFields(const TicCmd &a, const TicCmd &b) {
    return a.buttons == b.buttons && a.pitch == b.pitch && a.yaw == b.yaw && a.roll == b.roll &&
           a.forwardmove == b.forwardmove && a.sidemove == b.sidemove && a.upmove == b.upmove &&
           a.impulse == b.impulse && a.extra == b.extra;
}

// The first byte has a bit for each field present: 0x01 buttons, 0x02 pitch, 0x04 yaw, 0x08
// forward, 0x10 side, 0x20 up, 0x40 impulse. Bit 0x80 announces a second flags byte, with 0x01 for
// roll and 0x02 for extra. Numbers of 16 bits go high byte first, so a yaw of 1280, 0x0500, packs
// as 04 05 00.
TEST(PackedUserCmd, PresentFieldsAloneTravelInTheirOrder) {
    struct Case {
        TicCmd cmd;
        Bytes packed;
    };
    const Case cases[] = {
        {Cmd(0, 0, 0, 0, 0, 0, 0, 0, 0), {0x00}},
        {Cmd(0, 0, 1280, 0, 0, 0, 0, 0, 0), {0x04, 0x05, 0x00}},
        {Cmd(0x81, 0, 0, 0, 0, 0, 0, 0, 0), {0x01, 0x81}},
        {Cmd(0, -32768, 0, 0, 0, 0, 0, 0, 0), {0x02, 0x80, 0x00}},
        {Cmd(0, 0, 0, 0, 12800, -256, 3, 0, 0), {0x38, 0x32, 0x00, 0xff, 0x00, 0x00, 0x03}},
        {Cmd(0, 0, 0, 0, 0, 0, 0, 50, 0), {0x40, 50}},
        // A roll adds the second flags byte and travels after the impulse.
        {Cmd(0x01, 0, 0, 2, 0, 0, 0, 3, 0), {0xc1, 0x01, 0x01, 0x03, 0x00, 0x02}},
        {Cmd(0, 0, 0, 0, 0, 0, 0, 0, 7), {0x80, 0x02, 0x07}},
        {Cmd(1, 2, 3, 4, 5, 6, 7, 8, 9), {0xff, 0x03, 1, 0, 2, 0, 3, 0, 5, 0, 6, 0, 7, 8, 0, 4, 9}},
    };
    for (const Case &c : cases) {
        Bytes packed = Pack(c.cmd);
        EXPECT_EQ(packed, c.packed);
        TicCmd out;
        // Filled with a pattern so that a field missing from the packet has to be set to zero by
        // the unpacking. Only consistency may keep the pattern.
        memset(&out, 0x55, sizeof(out));
        ByteReader r;
        M_InitReader(&r, packed.data(), packed.size());
        EXPECT_EQ(NC_UnpackUserCmd(&out, &r), (int)packed.size());
        EXPECT_FALSE(r.failed);
        EXPECT_TRUE(SameFields(out, c.cmd));
        EXPECT_EQ(out.reserved, 0);
        EXPECT_EQ(out.consistency, 0x5555);  // travels separately
    }
}

// Runs the round trip on 3000 commands from a fixed seed, so a failure can be repeated. Each is
// also wrapped in a tic and measured, then cut at every length.
TEST(PackedUserCmd, RandomCommandsComeBackWholeAndAreMeasuredExactly) {
    std::mt19937 rng(1234);
    for (int i = 0; i < 3000; i++) {
        // Mostly zero fields, as real commands are.
        auto field = [&](int range) { return rng() % 3 ? 0 : (int)(rng() % range) - range / 2; };
        // About one field in three is drawn, from -32768 to 32767 for the 16-bit ones. The mask
        // brings the byte fields, drawn from -128 to 127, into 0 to 255.
        TicCmd c = Cmd(field(256) & 0xff, field(65536), field(65536), field(65536), field(65536),
                       field(65536), field(65536), field(256) & 0xff, field(256) & 0xff);
        Bytes packed = Pack(c);
        ASSERT_LE(packed.size(), (size_t)MAXPACKEDUSERCMD);
        // Left uninitialised on purpose of the comparison below: NC_UnpackUserCmd has to write
        // every compared field, present in the packet or not.
        TicCmd out;
        ByteReader r;
        M_InitReader(&r, packed.data(), packed.size());
        NC_UnpackUserCmd(&out, &r);
        ASSERT_TRUE(SameFields(out, c));
        ASSERT_EQ(M_ReaderLeft(&r), 0u);
        // As a tic: consistency, the end code, the command.
        Bytes tic = {0x12, 0x34, NC_USERCMD};
        tic.insert(tic.end(), packed.begin(), packed.end());
        ByteReader s;
        M_InitReader(&s, tic.data(), tic.size());
        // The measured length must be the three bytes in front plus the packed command, to the
        // byte. One too many or too few would put the start of a following tic in the wrong place.
        ASSERT_EQ(NC_SkipTics(&s, 1), tic.size());
        ASSERT_FALSE(s.failed);
        // Cut short anywhere, the unpacking fails instead of reading past the end.
        for (size_t cut = 0; cut < packed.size(); cut++) {
            // The flags fix how many bytes must follow, so every shorter prefix lacks something.
            // With no bytes at all the flags themselves are missing.
            M_InitReader(&r, packed.data(), cut);
            NC_UnpackUserCmd(&out, &r);
            ASSERT_TRUE(r.failed);
        }
    }
}

//
// Measuring tics.
//
static Bytes Tic(const Bytes &commands, const Bytes &packed = {0x00}) {
    // The consistency value comes first and reads back as 0xabcd. The default packed command is a
    // lone zero flags byte, a command with no field set, so Tic({}) is four bytes long.
    Bytes t = {0xab, 0xcd};
    t.insert(t.end(), commands.begin(), commands.end());
    t.push_back(NC_USERCMD);
    t.insert(t.end(), packed.begin(), packed.end());
    return t;
}

// The extra 1 keeps the terminating zero, which the readers need to find the end of the string.
static Bytes Str(const char *text) { return Bytes(text, text + strlen(text) + 1); }

static Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Measures tics without running them. A code without known arguments, such as 200, counts as one
// byte and is no failure here; it is refused only when the commands run. The byte after code 10 is
// deliberately the end code: taken for the end of the tic, it would give a wrong length.
TEST(SkipTics, EveryCodeIsSteppedOverWithItsArguments) {
    struct Case {
        const char *what;
        Bytes stream;
        int count;
        size_t length;  // of the whole stream unless failed
        bool failed;
    };
    const Case cases[] = {
        {"no commands", Tic({}), 1, 4, false},
        {"a packed yaw", Tic({}, {0x04, 0x05, 0x00}), 1, 6, false},
        {"code 2 alone", Tic({NC_DEMOREPEAT}), 1, 5, false},
        {"code 3 alone", Tic({NC_EMPTY}), 1, 5, false},
        {"code 7 alone", Tic({NC_DEMOEND}), 1, 5, false},
        {"code 0 alone", Tic({0}), 1, 5, false},
        {"code 15 alone", Tic({NC_SUICIDE}), 1, 5, false},
        {"code 200 alone", Tic({200}), 1, 5, false},
        {"code 10 with a byte", Tic({NC_GENERICCHEAT, NC_USERCMD}), 1, 6, false},
        {"code 13 with a byte", Tic({NC_DEMOLEAVE, 3}), 1, 6, false},
        {"code 12", Tic(Cat({{NC_SAY, 1}, Str("hi")})), 1, 9, false},
        {"strings",
         Tic(Cat({{NC_MUSIC},
                  Str("D_RUNNIN"),
                  {NC_PRINT},
                  Str(""),
                  {NC_CENTERPRINT},
                  Str("x"),
                  {NC_USERINFO},
                  Str("\\a\\b"),
                  {NC_SERVERINFO},
                  Str("\\c\\d"),
                  {NC_GIVECHEAT},
                  Str("all"),
                  {NC_CHANGEMAP},
                  Str("MAP02")})),
         1, 4 + 10 + 2 + 3 + 6 + 6 + 5 + 7, false},
        {"two tics", Cat({Tic({NC_SUICIDE}), Tic({}, {0x01, 0x02})}), 2, 10, false},
        {"zero tics", Tic({}), 0, 0, false},
        {"empty", {}, 1, 0, true},
        {"consistency only", {0xab, 0xcd}, 1, 2, true},
        {"no end code", {0xab, 0xcd, NC_SUICIDE}, 1, 3, true},
        {"string without zero", {0xab, 0xcd, NC_PRINT, 'a', 'b'}, 1, 3, true},
        {"cheat without its byte", {0xab, 0xcd, NC_GENERICCHEAT}, 1, 3, true},
        {"short packed command", {0xab, 0xcd, NC_USERCMD, 0x04, 0x05}, 1, 4, true},
        {"second tic missing", Tic({}), 2, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r;
        M_InitReader(&r, c.stream.data(), c.stream.size());
        size_t n = NC_SkipTics(&r, c.count);
        EXPECT_EQ(r.failed, c.failed);
        // On failure the length is what was consumed before the missing piece. For the string
        // without a zero that is 3, the consistency and the code; for the short packed command it
        // is 4, since its flags were still read.
        EXPECT_EQ(n, c.length);
        EXPECT_LE(r.pos, c.stream.size());
    }
}

//
// Reading and running tics.
//
static void StartNet() {
    // Brings up what the tests below share: engine, commands and cvars first, then the slot
    // buffers, with player 0 in the game. Commands put before NC_InitBuffers would be dropped.
    // D_InitLocalUserInfo then fills the local player's entry from the cvars.
    StartEngine({.zone = 1 << 20, .commands = true, .cvars = true});
    G_Init();
    NC_InitBuffers();
    PlayerInGame[0] = true;
    D_InitLocalUserInfo();
}

// Reads one tic into the player's slot, runs it at once and returns what it printed. Capturing
// starts after the read, so the result holds only the output of the run.
static std::string RunTic(int player, const Bytes &tic, int slot = 0) {
    TicCmd cmd;
    ByteReader r;
    M_InitReader(&r, tic.data(), tic.size());
    EXPECT_TRUE(NC_ReadTic(&cmd, &r, player, slot));
    CaptureOutput();
    NC_RunTicCommands(player, slot);
    return CapturedOutput();
}

TEST(ReadTic, CommandsWaitForTheirTicAndRunOnce) {
    StartNet();
    // Flag 0x08 is the forward move and 19 00 its value, which is why 0x1900 is expected below.
    Bytes tic = Tic(Cat({{NC_PRINT}, Str("first\n"), {NC_PRINT}, Str("second\n")}), {0x08, 0x19, 0x00});
    TicCmd cmd = {};
    ByteReader r;
    M_InitReader(&r, tic.data(), tic.size());
    CaptureOutput();
    ASSERT_TRUE(NC_ReadTic(&cmd, &r, 2, 5));
    EXPECT_EQ(CapturedOutput(), "");  // nothing until the tic runs
    EXPECT_EQ(cmd.consistency, 0xabcd);
    EXPECT_EQ(cmd.forwardmove, 0x1900);
    EXPECT_EQ(M_ReaderLeft(&r), 0u);
    CaptureOutput();
    // Slot 4 was not filled, so this run adds nothing. The two lines of output come from slot 5
    // alone.
    NC_RunTicCommands(2, 4);
    NC_RunTicCommands(2, 5);
    EXPECT_EQ(CapturedOutput(), "first\nsecond\n");
    size_t length;
    // Gives back just the command bytes of the run: no consistency, no end code and no packed
    // command.
    const byte *ran = NC_RanCommands(2, &length);
    EXPECT_EQ(Bytes(ran, ran + length), Cat({{NC_PRINT}, Str("first\n"), {NC_PRINT}, Str("second\n")}));
    // A duplicated tic of the same slot runs nothing more.
    CaptureOutput();
    NC_RunTicCommands(2, 5);
    EXPECT_EQ(CapturedOutput(), "");
    // The second run also replaces the record of what ran, with an empty one.
    NC_RanCommands(2, &length);
    EXPECT_EQ(length, 0u);
}

TEST(ReadTic, ATicCutShortKeepsNothing) {
    StartNet();
    Bytes whole = Tic(Cat({{NC_PRINT}, Str("lost\n")}), {0x04, 0x05, 0x00});
    for (size_t cut = 0; cut < whole.size(); cut++) {
        Bytes part(whole.begin(), whole.begin() + cut);
        // Every field is set to 1, so a failed read that had already written to the command would
        // show.
        TicCmd cmd = Cmd(1, 1, 1, 1, 1, 1, 1, 1, 1);
        ByteReader r;
        M_InitReader(&r, part.data(), part.size());
        EXPECT_FALSE(NC_ReadTic(&cmd, &r, 1, 0));
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(cmd.buttons, 1);
    }
    CaptureOutput();
    // From a cut of 9 bytes on, the print command was there whole: 2 for the consistency, 1 for
    // the code and 6 for its text. It must still not run, because its tic never reached its end.
    NC_RunTicCommands(1, 0);
    EXPECT_EQ(CapturedOutput(), "");
}

// A code without an action in a tic from a peer drops every command of that tic, those before it
// too, with a message; the game goes on. Run alone, the same code is an error.
TEST(ReadTic, ACommandWithoutActionDropsTheCommandsOfItsTic) {
    for (int code : std::vector<int>{0, NC_DEMOREPEAT, NC_EMPTY, NC_DEMOEND, NC_DEMOLEAVE, 16, 255}) {
        SCOPED_TRACE(code);
        StartNet();
        snprintf(players[2].userinfo.name, MAXPLAYERNAME, "Peer");
        Bytes commands = Cat({{NC_PRINT}, Str("before\n"), {(byte)code}});
        // This code takes a byte. Without it the code of the next print would be taken as the
        // argument, and the rest of the tic would be read out of step.
        if (code == NC_DEMOLEAVE) commands.push_back(1);
        commands = Cat({commands, {NC_PRINT}, Str("after\n")});
        TicCmd cmd;
        Bytes tic = Tic(commands, {0x04, 0x05, 0x00});
        ByteReader r;
        M_InitReader(&r, tic.data(), tic.size());
        ASSERT_TRUE(NC_ReadTic(&cmd, &r, 2, 0));
        // The packed command of the tic is read as usual: only the special commands are dropped,
        // and the player still moves.
        EXPECT_EQ(cmd.yaw, 0x500);
        // With the jump armed, a recoverable error would arrive as an exception. EXPECT_NO_THROW
        // can then tell the message wanted here from an error.
        ErrorJumpArmed = true;
        CaptureOutput();
        EXPECT_NO_THROW(NC_RunTicCommands(2, 0));
        std::string out = CapturedOutput();
        EXPECT_EQ(out, "Unknown net command: " + std::to_string(code) +
                           " from Peer; the commands of that tic are dropped\n");
        size_t length;
        NC_RanCommands(2, &length);
        EXPECT_EQ(length, 0u) << "a recorded demo keeps none of them";
        // The next tic of that player runs as usual.
        Bytes next = Tic(Cat({{NC_PRINT}, Str("next\n")}));
        M_InitReader(&r, next.data(), next.size());
        ASSERT_TRUE(NC_ReadTic(&cmd, &r, 2, 1));
        CaptureOutput();
        NC_RunTicCommands(2, 1);
        EXPECT_EQ(CapturedOutput(), "next\n");
        ByteReader one;
        // Gives the reader a valid address with a length of zero. The code stands alone, without
        // even the argument that NC_DEMOLEAVE would have.
        byte empty = 0;
        M_InitReader(&one, &empty, 0);
        EXPECT_THROW(NC_Execute(code, &one, 2), RecoverableUnwind);
        EXPECT_NE(strstr(ErrorText, ("Unknown net command: " + std::to_string(code)).c_str()), nullptr);
        ErrorJumpArmed = false;
    }
}

// Feeds whole, shortened and damaged tics through reading, running and the user info parser. The
// seed is fixed, so each run sees the same bytes.
TEST(ReadTic, MalformedStreamsNeverReadPastTheirEnd) {
    StartNet();
    // Every prefix of a stream with every code, and random bytes, through reading and running.
    Bytes all = Cat({{NC_MUSIC},
                     Str("D_X"),
                     {NC_PRINT},
                     Str("p\n"),
                     {NC_USERINFO},
                     Str("\\name\\Zed\\team\\red"),
                     {NC_SERVERINFO},
                     Str("\\fraglimit\\9"),
                     {NC_GENERICCHEAT, 4},
                     {NC_GIVECHEAT},
                     Str("all"),
                     {NC_SAY, 0},
                     Str("hi"),
                     {NC_CHANGEMAP},
                     Str("MAP02"),
                     {NC_SUICIDE}});
    Bytes whole = Tic(all, {0xff, 0x03, 1, 0, 2, 0, 3, 0, 5, 0, 6, 0, 7, 8, 0, 4, 9});
    std::mt19937 rng(99);
    CaptureOutput();
    int ran = 0;  // rounds whose commands ran
    for (int round = 0; round < 400; round++) {
        Bytes data;
        if (round <= (int)whole.size()) {  // every prefix, the whole stream last
            data.assign(whole.begin(), whole.begin() + round);
        } else {
            data = whole;
            // Up to three bytes are overwritten and the result is cut to a random length, which
            // may be zero or the full size.
            for (int k = 0; k < 3; k++) data[rng() % data.size()] = (byte)rng();
            data.resize(rng() % (data.size() + 1));
        }
        // A heap copy of exactly the length, so that ASan sees any read past it.
        std::unique_ptr<byte[]> copy(new byte[data.size() + 1]);
        // An empty vector may give a null pointer, which memcpy must not get even for a length of
        // zero.
        if (!data.empty()) memcpy(copy.get(), data.data(), data.size());
        ByteReader r;
        M_InitReader(&r, copy.get(), data.size());
        TicCmd cmd;
        if (NC_ReadTic(&cmd, &r, round % MAXPLAYERS, round % BACKUPTICS)) {
            ErrorJumpArmed = true;
            // Damaged commands may raise a recoverable error while they run. It is caught here so
            // that the round can go on to the checks after it.
            try {
                NC_RunTicCommands(round % MAXPLAYERS, round % BACKUPTICS);
            } catch (const RecoverableUnwind &) {}
            size_t length;
            NC_RanCommands(round % MAXPLAYERS, &length);
            // Counts a round only if commands were kept as run; a tic dropped for an unknown code
            // has a length of 0.
            ran += length > 0;
        }
        ByteReader u;
        M_InitReader(&u, copy.get(), data.size());
        // Hands the same bytes to the user info parser from their very start, where they are no
        // user info at all.
        D_ApplyUserInfo(round % MAXPLAYERS, &u, true);
    }
    CapturedOutput();
    // The round numbered whole.size() used the undamaged stream, for the player this index gives.
    // The name shows that its user info command did run.
    EXPECT_STREQ(players[whole.size() % MAXPLAYERS].userinfo.name, "Zed");
    // A shortened but undamaged prefix is never accepted, so apart from the whole stream the
    // rounds counted here come from the damaged ones. Without this check the test could pass with
    // nearly every tic refused.
    EXPECT_GT(ran, 3);
}

//
// The make-tic buffers.
//
TEST(CommandBuffers, WritesGoToTheMakeTicSlotAndAllBuffersGrowTogether) {
    // Buffers may be left from an earlier test, and the case wanted here is the one without any.
    NC_FreeBuffers();
    NC_PutByte(NC_SUICIDE);  // before the buffers exist: dropped
    // A value that can't be right, so that the zero below must come from NC_SlotCommands.
    size_t length = 99;
    NC_SlotCommands(0, &length);
    EXPECT_EQ(length, 0u);
    StartNet();
    NC_PutByte(NC_SUICIDE);
    MakeTic = 1;
    NC_StartMakeTic();
    NC_PutString("abc");
    const byte *slot0 = NC_SlotCommands(0, &length);
    EXPECT_EQ(Bytes(slot0, slot0 + length), Bytes{NC_SUICIDE});
    EXPECT_EQ(NC_SlotCommands(1, &length)[0], 'a');
    EXPECT_EQ(length, 4u);
    std::string big(300, 'x');
    // Set before capturing begins, so that the captured text is the message about the growth and
    // nothing else.
    C_ExecuteText("developer 1");
    CaptureOutput();
    NC_PutString(big.c_str());
    EXPECT_EQ(CapturedOutput(), "Expanding special size to 512\n");
    EXPECT_EQ(NC_BufferSize(), 512u);
    const byte *slot1 = NC_SlotCommands(1, &length);
    // The four bytes of "abc" and its zero, then 300 letters and their zero: 4 + 301 = 305.
    EXPECT_EQ(length, 305u);
    EXPECT_EQ(std::string((const char *)slot1), "abc");
    EXPECT_EQ(std::string((const char *)slot1 + 4), big);
    // Slot 0 is asked for again after the growth instead of using the earlier pointer. Its content
    // must have survived although only slot 1 needed room.
    slot0 = NC_SlotCommands(0, &length);
    EXPECT_EQ(Bytes(slot0, slot0 + length), Bytes{NC_SUICIDE});
    // The slot is MakeTic % BACKUPTICS, so tic 13 falls on the slot of tic 1. NC_StartMakeTic must
    // empty it, or the 305 old bytes would go out again with the new tic.
    MakeTic = 13;  // slot 1 again: begins empty
    NC_StartMakeTic();
    NC_SlotCommands(1, &length);
    EXPECT_EQ(length, 0u);
}

// Returns everything put into the current slot since it was begun, not just the last change. It
// has no consistency or end code, so Tic must wrap it before it can be read.
static Bytes Sent() {
    size_t length;
    const byte *p = NC_SlotCommands(MakeTic % BACKUPTICS, &length);
    return Bytes(p, p + length);
}

TEST(UserInfo, ChangesAreSentAsPairsAndAutoaimIsClamped) {
    StartNet();
    // Gives the cvar a value other than 5000, so that the clamped value below is a real change.
    // This one goes into the slot used before tic 1 is begun and stays out of what Sent returns.
    C_ExecuteText("autoaim 100");
    MakeTic = 1;
    NC_StartMakeTic();
    C_ExecuteText("autoaim 6000");
    EXPECT_STREQ(C_LookupCVar("autoaim")->text, "5000");
    EXPECT_EQ(Sent(), Cat({{NC_USERINFO}, Str("\\autoaim\\5000")}));
    C_ExecuteText("name Zed");
    EXPECT_EQ(Sent(), Cat({{NC_USERINFO}, Str("\\autoaim\\5000"), {NC_USERINFO}, Str("\\name\\Zed")}));
    // The pair takes effect when its tic runs, on this machine as on every other.
    EXPECT_STREQ(players[0].userinfo.name, "Player");
    EXPECT_EQ(RunTic(0, Tic(Sent())), "Player is now known as Zed\n");
    EXPECT_STREQ(players[0].userinfo.name, "Zed");
    // Too long for a user info pair, so the change is refused with an error instead of being sent
    // cut.
    std::string toolong(260, 'n');
    ErrorJumpArmed = true;
    EXPECT_ANY_THROW(C_ExecuteText(("name " + toolong).c_str()));
    EXPECT_STREQ(ErrorText, "User info descriptor too big");
    ErrorJumpArmed = false;
    // The refused value is not kept: the cvar (and so the configuration) has the name last sent,
    // and nothing more went out.
    EXPECT_STREQ(C_LookupCVar("name")->text, "Zed");
    EXPECT_EQ(Sent(), Cat({{NC_USERINFO}, Str("\\autoaim\\5000"), {NC_USERINFO}, Str("\\name\\Zed")}));
    // Setting the value the cvar already has sends nothing. The slot still holds its 26 bytes: two
    // codes, 13 and 9 characters, and two zeros.
    C_ExecuteText("name Zed");
    EXPECT_EQ(Sent().size(), 2 * 1 + strlen("\\autoaim\\5000") + strlen("\\name\\Zed") + 2);
}

TEST(UserInfo, TheTextComesBackWholeAndNamesAreCut) {
    StartNet();
    UserInfo *u = &players[2].userinfo;
    snprintf(u->name, sizeof(u->name), "Alice");
    snprintf(u->team, sizeof(u->team), "blue");
    // The stored distance is the cvar's number times 16384, so the text written below shows 2500
    // again.
    u->aimdist = 2500 * 16384;
    u->color = 0x40cf00;
    u->gender = GENDER_CYBORG;
    u->neverswitch = 1;
    ByteWriter w;
    M_InitGrowingWriter(&w, 16);
    D_PutUserInfo(2, &w);
    D_PutUserInfo(8, &w);
    // The comparison ends at the first zero, so it sees only player 2's text. Colours are written
    // as three hex numbers without leading zeros: 0x40cf00 becomes "40 cf 0".
    EXPECT_STREQ((const char *)w.data,
                 "\\name\\Alice\\autoaim\\2500\\color\\40 cf 0\\skin\\base\\team\\blue\\gender\\cyborg"
                 "\\neverswitchonpickup\\1");
    EXPECT_EQ(w.data[w.size - 1], 0);  // player 8: an empty text
    EXPECT_EQ(w.data[w.size - 2], 0);
    ByteReader r;
    M_InitReader(&r, w.data, w.size);
    // Reads one text, up to its zero, into another player's entry. The empty text behind it stays
    // unread.
    D_ApplyUserInfo(5, &r, false);
    const UserInfo *v = &players[5].userinfo;
    EXPECT_STREQ(v->name, "Alice");
    EXPECT_STREQ(v->team, "blue");
    EXPECT_EQ(v->aimdist, 2500 * 16384);
    EXPECT_EQ(v->color, 0x40cf00u);
    EXPECT_EQ(v->gender, GENDER_CYBORG);
    EXPECT_EQ(v->neverswitch, 1);
    M_FreeWriter(&w);

    // A user info text and what player 3 has after it. Keys match in any case, an unknown key is
    // stepped over, and a key without a value or a text without the leading backslash changes
    // nothing. An empty value counts as a value and clears the team. Percent signs in a name are
    // printed as they are.
    struct Case {
        const char *text;
        const char *name, *team, *output;
        int aim;
    };
    const Case cases[] = {
        {"\\name\\ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNO", "", "Bob is now known as ABCDEFGHIJKLMNO\n",
         0},
        {"\\team\\Red\\Autoaim\\1e30", "Bob", "Red", "Bob joined the Red team\n", 5000 * 16384},
        {"\\team\\\\autoaim\\-3", "Bob", "", "Bob is not on a team\n", 0},
        {"\\autoaim\\nan\\unknown\\x\\name", "Bob", "", "", 0},
        {"name\\Eve", "Bob", "", "", 0},
        {"\\name\\%s%n%s", "%s%n%s", "", "Bob is now known as %s%n%s\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts again from the same player, because a change is announced in relation
        // to what was there before.
        snprintf(players[3].userinfo.name, MAXPLAYERNAME, "Bob");
        players[3].userinfo.team[0] = 0;
        players[3].userinfo.aimdist = 0;
        Bytes text = Str(c.text);
        M_InitReader(&r, text.data(), text.size());
        CaptureOutput();
        D_ApplyUserInfo(3, &r, true);
        EXPECT_EQ(CapturedOutput(), c.output);
        EXPECT_STREQ(players[3].userinfo.name, c.name);
        EXPECT_STREQ(players[3].userinfo.team, c.team);
        EXPECT_EQ(players[3].userinfo.aimdist, c.aim);
        // The text is consumed to its zero even where nothing in it was used, so the command
        // behind it in a tic is found.
        EXPECT_EQ(r.pos, text.size());
    }
}

TEST(UserInfo, LocalInformationComesFromTheCVars) {
    StartNet();
    C_ExecuteText(
        "name \"A very long player name\"; team Red; autoaim 100; gender FEMALE; neverswitchonpickup 1");
    C_ExecuteText("color \"ff 80 00\"");
    // D_InitLocalUserInfo fills the entry of ConsolePlayer directly from the cvars, without
    // waiting for a tic to run. The name is cut to 15 characters and its zero.
    ConsolePlayer = 1;
    D_InitLocalUserInfo();
    const UserInfo *u = &players[1].userinfo;
    EXPECT_STREQ(u->name, "A very long pla");
    EXPECT_STREQ(u->team, "Red");
    EXPECT_EQ(u->aimdist, 100 * 16384);
    EXPECT_EQ(u->color, 0xff8000u);
    EXPECT_EQ(u->gender, GENDER_FEMALE);
    EXPECT_EQ(u->neverswitch, 1);
    // StartNet had filled this entry while player 0 was the local one; the second call leaves it
    // with an empty name.
    EXPECT_STREQ(players[0].userinfo.name, "");
}

TEST(UserInfo, ASkinTravelsByNameAndComesBackAsItsNumber) {
    StartNet();
    PlayerSkin table[2] = {{"Base", "STF", 0, 0}, {"Marine", "", 1, 0}};
    // The global points at an array of this test, so it has to be reset before the test returns.
    Skins = table;
    NumSkins = 2;
    // The name is found whatever its case. The text sent later has the spelling of the table,
    // "Marine", and not the one typed here.
    C_ExecuteText("skin MARINE");
    D_InitLocalUserInfo();
    EXPECT_EQ(players[0].userinfo.skin, 1);
    ByteWriter w;
    M_InitGrowingWriter(&w, 16);
    D_PutUserInfo(0, &w);
    std::string text((const char *)w.data);
    EXPECT_NE(text.find("\\skin\\Marine\\"), std::string::npos) << text;
    ByteReader r;
    M_InitReader(&r, w.data, w.size);
    D_ApplyUserInfo(4, &r, false);
    EXPECT_EQ(players[4].userinfo.skin, 1) << "the other machine finds the skin by its name";
    M_FreeWriter(&w);

    Bytes change = Str("\\skin\\nosuchskin");
    M_InitReader(&r, change.data(), change.size());
    D_ApplyUserInfo(4, &r, false);
    EXPECT_EQ(players[4].userinfo.skin, 0) << "an unknown skin is the built-in one";
    Skins = nullptr;
    NumSkins = 0;
}

//
// Chat, settings, map changes and cheats.
//
TEST(NetCommands, ChatIsShownToTheRightPlayers) {
    StartNet();
    GameInfo.chatsound = "misc/chat";
    snprintf(players[0].userinfo.team, MAXPLAYERNAME, "blue");
    snprintf(players[1].userinfo.name, MAXPLAYERNAME, "Ann");
    snprintf(players[1].userinfo.team, MAXPLAYERNAME, "Red");
    snprintf(players[2].userinfo.name, MAXPLAYERNAME, "Ben");
    snprintf(players[2].userinfo.team, MAXPLAYERNAME, "BLUE");
    // Heard everywhere: no origin, the voice channel, no attenuation.
    auto heard = []() {
        const SoundChannel *c = S_LastSound();
        return c ? std::string(c->name) + (c->origin ? " on a thing " : " ") + std::to_string(c->channel) +
                       " " + std::to_string(c->attenuation)
                 : std::string("nothing");
    };
    // Clears the last sound, so that "nothing" below means that the hidden chat made none.
    S_SilenceAll();
    EXPECT_EQ(RunTic(1, Tic(Cat({{NC_SAY, 1}, Str("attack %s")}))), "");  // another team's chat
    EXPECT_EQ(heard(), "nothing");
    EXPECT_EQ(RunTic(2, Tic(Cat({{NC_SAY, 1}, Str("hold %n")}))), "(Ben): hold %n\n");
    EXPECT_EQ(heard(), "misc/chat 2 0");
    S_SilenceAll();
    EXPECT_EQ(RunTic(1, Tic(Cat({{NC_SAY, 0}, Str("hello")}))), "Ann: hello\n");
    EXPECT_EQ(heard(), "misc/chat 2 0");
}

// The messages count players from one: "player 1" is index 0, and index 1, used for the refused
// attempts, is the second player.
TEST(NetCommands, OnlyTheFirstPlayerChangesSettingsAndMaps) {
    StartNet();
    // Set to nothing first, so the later checks show whether a map command was accepted.
    PendingAction = GA_NOTHING;
    NetGame = true;
    RunState = RS_LEVEL;
    EXPECT_EQ(RunTic(1, Tic(Cat({{NC_SERVERINFO}, Str("\\fraglimit\\7")}))),
              "Only player 1 can change fraglimit\n");
    EXPECT_STREQ(C_LookupCVar("fraglimit")->text, "0");
    EXPECT_EQ(RunTic(1, Tic(Cat({{NC_CHANGEMAP}, Str("MAP05")}))), "Only player 1 can change the map\n");
    EXPECT_EQ(PendingAction, GA_NOTHING);
    // Latched settings change at once; settings that are not server information never.
    EXPECT_EQ(RunTic(0, Tic(Cat({{NC_SERVERINFO},
                                 Str("\\deathmatch\\1"),
                                 {NC_SERVERINFO},
                                 Str("\\autoexec\\x.cfg"),
                                 {NC_SERVERINFO},
                                 Str("\\nosuchvar\\1"),
                                 {NC_CHANGEMAP},
                                 Str("MAP05")}))),
              "deathmatch changed to 1\nautoexec cannot be set from the network\n");
    EXPECT_STREQ(C_LookupCVar("deathmatch")->text, "1");
    // No value is left waiting: the change took effect as the tic ran.
    EXPECT_EQ(C_LookupCVar("deathmatch")->latched, nullptr);
    EXPECT_STRNE(C_LookupCVar("autoexec")->text, "x.cfg");
    EXPECT_EQ(PendingAction, GA_COMPLETED) << "the level is left for the map";
}

// Cheat 0 toggles god mode, so the flag itself tells whether a cheat ran: on after the first,
// still on after the refused one, and off after the permitted one.
TEST(NetCommands, CheatsFromPeersNeedTheServersPermission) {
    StartNet();
    P_InitMessages();
    RunTic(0, Tic({NC_GENERICCHEAT, 0}));  // god mode
    EXPECT_TRUE(players[0].cheats & CF_GODMODE);
    // From here on player 0 is a peer in a network game, since the local player is now 1.
    NetGame = true;
    ConsolePlayer = 1;
    // Refused where it runs, quietly: the sender's machine told its player why.
    EXPECT_EQ(RunTic(0, Tic({NC_GENERICCHEAT, 0})), "");
    EXPECT_TRUE(players[0].cheats & CF_GODMODE);
    EXPECT_EQ(RunTic(0, Tic(Cat({{NC_GIVECHEAT}, Str("keys")}))), "");
    EXPECT_FALSE(players[0].cards[it_redcard]);
    // The chainsaw cheat needs no permission (without graphics there is no chainsaw to give, but
    // its power comes with it).
    RunTic(0, Tic({NC_GENERICCHEAT, 3}));
    EXPECT_GT(players[0].powers[pw_invulnerability], 0);
    // Written straight into the cvar, so the permission holds at once without a settings command
    // having to run first.
    C_LookupCVar("cheats")->value = 1;
    EXPECT_NE(RunTic(0, Tic({NC_GENERICCHEAT, 0})).find(" is a cheater: "), std::string::npos);
    EXPECT_FALSE(players[0].cheats & CF_GODMODE);
}

// Unlike a user info cvar, which changes at once, this setting keeps its old value until the
// command sent for it runs. The change thus happens in the same tic for every player.
TEST(NetCommands, ServerInfoChangesAreSentAndRunWithTheirTic) {
    StartNet();
    RunState = RS_LEVEL;
    C_ExecuteText("fraglimit 20");
    EXPECT_STREQ(C_LookupCVar("fraglimit")->text, "0");
    EXPECT_EQ(Sent(), Cat({{NC_SERVERINFO}, Str("\\fraglimit\\20")}));
    EXPECT_EQ(RunTic(0, Tic(Sent())), "");  // not announced outside a network game
    EXPECT_STREQ(C_LookupCVar("fraglimit")->text, "20");
    // A name with no value after it changes nothing, as in user info and packed settings.
    EXPECT_EQ(RunTic(0, Tic(Cat({{NC_SERVERINFO}, Str("\\fraglimit")}))), "");
    EXPECT_STREQ(C_LookupCVar("fraglimit")->text, "20");
}

TEST(NetCommands, PingsListThePlayersInTheGame) {
    StartNet();
    PlayerInGame[3] = true;
    snprintf(players[0].userinfo.name, MAXPLAYERNAME, "One");
    snprintf(players[3].userinfo.name, MAXPLAYERNAME, "Four");
    // The ping shown is the first time less the second: 1000 - 972 = 28 and 50000 - 48000 = 2000.
    // It is padded to four places, and the players not in the game get no line.
    PacketTime[0][0] = 1000;
    PacketTime[0][1] = 972;
    PacketTime[3][0] = 50000;
    PacketTime[3][1] = 48000;
    CaptureOutput();
    C_ExecuteText("pings");
    EXPECT_EQ(CapturedOutput(), "  28 One\n2000 Four\n");
}
