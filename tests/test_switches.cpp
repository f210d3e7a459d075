// Switches and buttons, the SWITCHES, ANIMATED and ANIMDEFS lumps and the animations they give,
// teleports to things and between lines, spot spawns and launches, and the sample maps' switch and
// teleporter.
#include <gtest/gtest.h>

#include <set>

#include "c_cvars.h"
#include "d_player.h"
#include "g_level.h"
#include "g_state.h"
#include "i_system.h"
#include "m_fixed.h"
#include "m_random.h"
#include "movement_level.h"
#include "p_map.h"
#include "p_spec.h"
#include "p_switch.h"
#include "p_telept.h"
#include "p_tick.h"

// Checks switches, animations, teleports and spawns on small levels made in memory, and at the end
// on a sample map. For switches and animations the helpers build a mini game with extra textures
// and flats, start the engine on it and load the switch list and the animations; the other tests
// load plain strips of rooms. Tests then call the play functions directly, so time passes just
// where a test steps it. Results are read from engine globals such as PendingButtons, AnimDefs,
// the translation tables, the thinker list and the last sound, and the levels are loaded anew so
// that nothing old remains in them.
#define U(v) ((Fixed)((v)*FRACUNIT))

// The textures of the test games beside the three of the mini game, all of one patch.
static const char *const extratextures[] = {"SW1A",     "SW2A",   "SW1B",   "SW2B",   "SW1LONE",
                                            "SWLONGNM", "ANIM01", "ANIM02", "ANIM03", "ANIM04"};
static const int FIRSTEXTRA = 3;  // WALL1, DOOR1 and SKYTALL come first

// Writes one TEXTURE1 record of 32 bytes: a header of 22 bytes with the name, the width of 64, the
// height and a patch count of 1, then 10 bytes that place the patch at 0, 0. Order and field sizes
// are the lump's format, so none of the puts may move.
static void AddTexture(std::vector<uint8_t> &records, const std::string &name, int height, int patch) {
    PutName8(records, name);
    PutLE32(records, 0);
    PutLE16(records, 64);
    PutLE16(records, height);
    PutLE32(records, 0);
    PutLE16(records, 1);
    PutLE16(records, 0);
    PutLE16(records, 0);
    PutLE16(records, patch);
    PutLE16(records, 1);
    PutLE16(records, 0);
}

// The mini game with more textures (and 40 animation frames ANIMF01..ANIMF40), more flats
// (FLAT01..FLAT04) and the given lumps added.
static void AddTestArt(WadWriter &wad, const std::vector<WadLump> &lumps) {
    // The place in this list sets the texture's number. An animation runs over consecutive
    // numbers, so ANIM01 to ANIM04 and the ANIMF frames must stay together and in order.
    std::vector<std::string> names = {"WALL1", "DOOR1", "SKYTALL"};
    for (const char *n : extratextures) names.push_back(n);
    for (int i = 1; i <= 40; i++)
        names.push_back("ANIMF" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    std::vector<uint8_t> tex, records;
    PutLE32(tex, (int)names.size());
    // The records follow the count and one 4-byte offset per name. With 53 names the first record
    // starts at 4 + 4 * 53 = 216 and the second at 248.
    size_t first = 4 + 4 * names.size();
    for (size_t i = 0; i < names.size(); i++) {
        PutLE32(tex, (int32_t)(first + records.size()));
        // SKYTALL alone is 256 high and uses patch 2; the others are 128 high with patch 0.
        AddTexture(records, names[i], names[i] == "SKYTALL" ? 256 : 128, names[i] == "SKYTALL" ? 2 : 0);
    }
    tex.insert(tex.end(), records.begin(), records.end());
    // Replaces the texture lump of the mini game in place, so its position among the lumps stays
    // the same.
    for (WadLump &l : wad.lumps)
        if (l.name == "TEXTURE1") l.data = tex;
    for (size_t i = 0; i < wad.lumps.size(); i++)
        if (wad.lumps[i].name == "F_END") {
            // New flats go right before F_END, since flats are looked for between the markers.
            // Each is 64 by 64, filled with the code of its last digit. The loop ends after the
            // insertion, which has shifted the lumps behind it.
            std::vector<WadLump> flats;
            for (const char *f : {"FLAT01", "FLAT02", "FLAT03", "FLAT04"})
                flats.push_back({f, std::vector<uint8_t>(4096, (uint8_t)f[5])});
            wad.lumps.insert(wad.lumps.begin() + (long)i, flats.begin(), flats.end());
            break;
        }
    for (const WadLump &l : lumps) wad.lumps.push_back(l);
}

static std::string RoomSource(const std::string &extra) {
    return "map MAP01\nformat extended\n"
           "sector r0 floor 0 ceiling 128 walls WALL1\n  loop 0 0 0 256 256 256 256 0\n"
           "sector r1 floor 0 ceiling 128 walls WALL1\n  loop 256 0 256 256 512 256 512 0\n" +
           extra;
}

// A level of two rooms in the test game, with the switch list and the animations loaded.
static void LoadTestLevel(const std::vector<WadLump> &lumps, const std::string &extra = "",
                          const std::vector<std::string> &before = {}) {
    // The files in "before" are loaded ahead of the mini game, which lets a test put an engine
    // file first.
    std::vector<std::string> files = before;
    files.push_back(WriteMiniGame(MakeTempDir(), {RoomSource(extra)}, "mini.wad",
                                  [&](WadWriter &w) { AddTestArt(w, lumps); }));
    // An ASSERT leaves the function it stands in, which therefore has to return void; it does not
    // end the calling test.
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = files,
                             .palette = true,
                             .graphics = true,
                             .map = "MAP01"}));
    S_LevelStart();
    NextPlayerSlot = 0;
    // Both loaders turn names into texture and flat numbers, so they run after the engine has read
    // the game's graphics.
    P_LoadSwitchList();
    P_InitPicAnims();
}

static WadLump TextLump(const char *name, const std::string &text) {
    return {name, std::vector<uint8_t>(text.begin(), text.end())};
}

static int Tex(const char *name) { return R_FindTexture(name); }

// SWITCHES records: two names of 9 bytes, the game-and-level byte and the end byte.
static void PutSwitch(std::vector<uint8_t> &out, const std::string &a, const std::string &b, int e,
                      int end = 0) {
    // A name of nine characters fills its field and leaves no closing zero; a shorter one is
    // padded with zeros. A whole record is 9 + 9 + 1 + 1 = 20 bytes.
    for (const std::string *n : {&a, &b})
        for (size_t i = 0; i < 9; i++) out.push_back(i < n->size() ? (uint8_t)n->at(i) : 0);
    out.push_back((uint8_t)e);
    out.push_back((uint8_t)end);
}

static std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    // The list is flat, with two entries for each switch. Texture names are 8 bytes and may lack a
    // closing zero, so 8 bytes are taken and then cut at the first zero. Texture 0 is shown as
    // "-".
    for (int i = 0; i < 2 * SwitchCount; i++)
        names.push_back(SwitchTextures[i] == 0 ? "-"
                                               : std::string(Textures[SwitchTextures[i]]->name, 8).c_str());
    // Checked at each call: the entry after the last pair must be -1.
    EXPECT_EQ(SwitchTextures[2 * SwitchCount], -1);
    return names;
}

TEST(SwitchList, RecordsAreFilteredByGameAndLevelAndReadInsideTheLump) {
    LoadTestLevel({});
    std::vector<uint8_t> lump;
    PutSwitch(lump, "SW1A", "SW2A", 1);
    PutSwitch(lump, "SW1B", "SW2B", 3);          // from the third level of its family on
    PutSwitch(lump, "NOSUCH", "SW2A", 1);        // no first picture: skipped
    PutSwitch(lump, "SW1LONE", "NOSUCH", 2);     // no second: texture 0
    PutSwitch(lump, "SWLONGNMX", "SW2A", 0, 1);  // 9 characters, no zero; byte 19 keeps the list going
    PutSwitch(lump, "SW1B", "SW2B", 0x11);       // the other family
    std::vector<uint8_t> cut = lump;
    // Seven bytes are fewer than a record of 20, so the reader must stop by the lump's size and
    // not wait for an end record.
    cut.resize(cut.size() + 7, 'S');  // a record cut short and no terminator
    struct Case {
        // The upper four bits name the family, which must match; the lower four are the level
        // reached. At level 2 the records marked 1, 2 and 0 count, the one marked 3 does not, and
        // the one marked 0x11 belongs to family 1.
        int level;
        std::vector<std::string> names;
    } cases[] = {
        {1, {"SW1A", "SW2A", "SWLONGNM", "SW2A"}},
        {2, {"SW1A", "SW2A", "SW1LONE", "-", "SWLONGNM", "SW2A"}},
        {3, {"SW1A", "SW2A", "SW1B", "SW2B", "SW1LONE", "-", "SWLONGNM", "SW2A"}},
        {0x11, {"SW1B", "SW2B"}},
        {0x21, {}},  // the family of the game must match
    };
    for (const Case &c : cases) {
        CaptureOutput();
        P_BuildSwitchList(cut.data(), cut.size(), c.level, false);
        std::string out = CapturedOutput();
        EXPECT_EQ(ListNames(), c.names) << "level " << c.level;
        // Level 2 is the first that admits SW1LONE, whose second picture is missing, so the output
        // is checked here.
        if (c.level == 2) {
            EXPECT_NE(out.find("NOSUCH"), std::string::npos) << out;
        }
    }
    // The first record with both end bytes 0 ends the list.
    std::vector<uint8_t> ended;
    PutSwitch(ended, "SW1A", "SW2A", 1);
    PutSwitch(ended, "", "", 0);
    // This record would fit level 3, so its absence shows that reading stopped at the end record.
    PutSwitch(ended, "SW1B", "SW2B", 1);
    P_BuildSwitchList(ended.data(), ended.size(), 3, false);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"SW1A", "SW2A"}));
    // An empty lump has to clear the list left by the call before.
    P_BuildSwitchList(nullptr, 0, 3, false);
    EXPECT_EQ(SwitchCount, 0);
}

// Without a list after the engine's own, the SW1/SW2 names pair the switches of the game.
TEST(SwitchList, SwitchesAreAlsoPairedByNameWhenOnlyTheEngineFileHasAList) {
    LoadTestLevel({});
    // SW1LONE is left out because no texture SW2LONE exists to pair with it.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"SW1A", "SW2A", "SW1B", "SW2B"}))
        << "no SWITCHES at all";

    std::vector<uint8_t> lump;
    PutSwitch(lump, "SW1B", "SW2B", 1);
    PutSwitch(lump, "", "", 0);
    std::string dir = MakeTempDir();
    WadWriter engine;
    engine.add("SWITCHES", lump);
    ASSERT_TRUE(engine.write(dir + "velka.wad"));
    // The engine file holds the only SWITCHES lump here. Its pair comes first, and pairing by name
    // then adds SW1A without listing SW1B twice.
    LoadTestLevel({}, "", {dir + "velka.wad"});
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"SW1B", "SW2B", "SW1A", "SW2A"}))
        << "the engine file's list, then the pairs by name it lacks";

    // Now the mini game, loaded last, has a list of its own. Pairing by name is off, so SW1A is
    // missing although its textures exist.
    LoadTestLevel({{"SWITCHES", lump}}, "", {dir + "velka.wad"});
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"SW1B", "SW2B"})) << "the game's own list only";
}

// SW2B stands in two entries, and the one with "-" comes first. A search for SW2B therefore finds
// texture 0 as its partner, and the last row of the texture table below depends on this order.
static std::vector<WadLump> TestSwitches() {
    std::vector<uint8_t> lump;
    PutSwitch(lump, "-", "SW2B", 1);  // a first name "-" is texture 0
    PutSwitch(lump, "SW1A", "SW2A", 1);
    PutSwitch(lump, "SW1B", "SW2B", 1);
    PutSwitch(lump, "", "", 0);
    return {{"SWITCHES", lump}};
}

// Finds the first vertical line at this x, whichever way it runs, or gives null when there is
// none. It is definite for the two rooms because they share one line there.
static Line *LineAtX(int x) {
    for (int i = 0; i < numlines; i++)
        if (lines[i].v1->x == U(x) && lines[i].v2->x == U(x)) return &lines[i];
    return nullptr;
}

static Side *Front(Line *l) { return &sides[l->sidenum[0]]; }

static int ButtonCount() {
    int n = 0;
    for (Button *b = PendingButtons; b; b = b->next) n++;
    return n;
}

TEST(Switch, AUsedSwitchFlipsAndItsButtonRestoresItAfter35Tics) {
    LoadTestLevel(TestSwitches(),
                  "line 256 0 256 256 special 112 args 0 200 0 0 0 trigger use repeat front.mid SW1A\n");
    Line *line = LineAtX(256);
    ASSERT_NE(line, nullptr);
    Actor *body = SpawnPlayerBody(100, 128);
    ASSERT_TRUE(P_TriggerLine(line, body, 0, SPAC_USE));
    EXPECT_EQ(Front(line)->midtexture, Tex("SW2A"));
    const SoundChannel *s = S_LastSound();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "switches/normbutn");
    // The sound comes from the middle of the line: its first end plus half its extent.
    EXPECT_EQ(s->x, line->v1->x + (line->dx >> 1));
    EXPECT_EQ(s->y, line->v1->y + (line->dy >> 1));
    EXPECT_EQ(s->channel, CHAN_VOICE);
    EXPECT_EQ(s->attenuation, ATTN_STATIC);
    ASSERT_EQ(ButtonCount(), 1);
    EXPECT_EQ(PendingButtons->line, line);
    EXPECT_EQ(PendingButtons->position, BUTTON_MIDDLE);
    EXPECT_EQ(PendingButtons->texture, Tex("SW1A"));
    // 35 tics are one second.
    EXPECT_EQ(PendingButtons->timer, 35);

    // Used again within the second: back at once, no second button, the first keeps its time.
    for (int t = 0; t < 10; t++) P_TickButtons();
    ASSERT_TRUE(P_TriggerLine(line, body, 0, SPAC_USE));
    EXPECT_EQ(Front(line)->midtexture, Tex("SW1A"));
    EXPECT_EQ(ButtonCount(), 1);
    ASSERT_TRUE(P_TriggerLine(line, body, 0, SPAC_USE));
    EXPECT_EQ(Front(line)->midtexture, Tex("SW2A"));
    // Ten tics have passed, and these 24 bring the count to 34. The texture must still be flipped
    // then, and the next tic restores it. A timer started again by the third use would run ten
    // tics longer.
    for (int t = 10; t < 34; t++) P_TickButtons();
    EXPECT_EQ(Front(line)->midtexture, Tex("SW2A")) << "after 34 tics";
    // Forgets the sounds of the uses above, so the one found after the tic is that of the button
    // springing back.
    S_ResetSound();
    P_TickButtons();
    EXPECT_EQ(Front(line)->midtexture, Tex("SW1A")) << "after 35 tics";
    ASSERT_NE(S_LastSound(), nullptr);
    EXPECT_STREQ(S_LastSound()->name, "switches/normbutn");
    EXPECT_EQ(PendingButtons, nullptr);

    // A one-shot switch stays flipped.
    line->flags &= ~ML_REPEAT_SPECIAL;
    // Without the repeat flag the use clears the line's special and leaves no button, so nothing
    // will flip the texture back.
    ASSERT_TRUE(P_TriggerLine(line, body, 0, SPAC_USE));
    EXPECT_EQ(line->special, 0);
    EXPECT_EQ(Front(line)->midtexture, Tex("SW2A"));
    EXPECT_EQ(PendingButtons, nullptr);
}

TEST(Switch, TheEarliestListedTextureChangesTheUpperFirstAndNeverAnEmptyPart) {
    LoadTestLevel(TestSwitches(), "line 256 0 256 256 special 112 args 0 200 0 0 0 trigger use repeat\n");
    Line *line = LineAtX(256);
    ASSERT_NE(line, nullptr);
    int a1 = Tex("SW1A"), a2 = Tex("SW2A"), b1 = Tex("SW1B"), b2 = Tex("SW2B");
    // The list is searched in its own order, and for each entry the upper part comes before the
    // middle and lower ones. In the first row SW1B is on the upper part, but the entry of SW1A
    // comes earlier, so the lower part changes and the upper stays.
    struct Case {
        int top, mid, bottom;
        int wanttop, wantmid, wantbottom;
        bool sound;
    } cases[] = {
        {b1, 0, a1, b1, 0, a2, true},  // SW1A is listed before SW1B
        {a1, 0, a1, a2, 0, a1, true},  // the same entry: the upper part
        {0, a1, 0, 0, a2, 0, true},    // texture 0 never matches, though "-" is listed
        {0, 0, 0, 0, 0, 0, false},
        {0, a2, 0, 0, a1, 0, true},  // the second texture flips back to the first
        {0, b2, 0, 0, 0, 0, true},   // the first match wins: "-" is SW2B's partner
    };
    for (const Case &c : cases) {
        Side *side = Front(line);
        side->toptexture = (int16_t)c.top;
        side->midtexture = (int16_t)c.mid;
        side->bottomtexture = (int16_t)c.bottom;
        S_ResetSound();
        // Flipped as a one-shot switch, so no button is left to carry over into the next row.
        P_FlipSwitchTexture(line, false);
        EXPECT_EQ(side->toptexture, c.wanttop);
        EXPECT_EQ(side->midtexture, c.wantmid);
        EXPECT_EQ(side->bottomtexture, c.wantbottom);
        EXPECT_EQ(S_LastSound() != nullptr, c.sound);
    }
}

TEST(Switch, OnlyARepeatableExitSwitchSoundsTheExitButton) {
    LoadTestLevel(TestSwitches(), "line 256 0 256 256 front.mid SW1A\n");
    Line *line = LineAtX(256);
    // 112 is the control: it sounds the normal button with or without repeat, while the other four
    // change sound with repeat.
    for (int special : {74, 75, 243, 244, 112}) {
        for (bool repeat : {false, true}) {
            line->special = (byte)special;
            Front(line)->midtexture = (int16_t)Tex("SW1A");
            // Takes away the button that the last repeated flip left, so each round starts with
            // none pending.
            P_ClearButtons();
            P_FlipSwitchTexture(line, repeat);
            ASSERT_NE(S_LastSound(), nullptr);
            EXPECT_STREQ(S_LastSound()->name,
                         repeat && special != 112 ? "switches/exitbutn" : "switches/normbutn")
                << special << " " << repeat;
        }
    }
}

//
// Animations.
//
static void PutAnimated(std::vector<uint8_t> &out, int kind, const std::string &last,
                        const std::string &first, int speed) {
    // A record is 23 bytes: the kind, the last picture's name, the first picture's name and the
    // speed with its low byte first. The last name stands before the first one.
    out.push_back((uint8_t)kind);
    for (const std::string *n : {&last, &first})
        for (size_t i = 0; i < 9; i++) out.push_back(i < n->size() ? (uint8_t)n->at(i) : 0);
    for (int k = 0; k < 4; k++) out.push_back((uint8_t)(speed >> (8 * k)));
}

TEST(Animations, AnAnimatedRangeAdvancesAfterSpeedLessOneTicsThenEverySpeedTics) {
    std::vector<uint8_t> animated;
    PutAnimated(animated, 1, "ANIM04", "ANIM01", 8 + 0x100);  // only the low byte counts
    PutAnimated(animated, 0, "FLAT03", "FLAT01", 4);
    PutAnimated(animated, 1, "ANIM02", "NOSUCH", 4);  // no first picture: skipped
    // The five bytes look like the start of another texture record, so the reader has to see that
    // fewer than 23 are left.
    animated.resize(animated.size() + 5, 1);          // a record cut short, no 255
    LoadTestLevel({{"ANIMATED", animated}});
    ASSERT_EQ(NumAnimDefs, 2);
    int base = Tex("ANIM01");
    EXPECT_EQ(AnimDefs[0].base, base);
    EXPECT_EQ(AnimDefs[0].count, 4);
    EXPECT_EQ(AnimDefs[1].count, 3);
    EXPECT_EQ(AnimDefs[1].istexture, 0);
    std::vector<int> changes;
    // The speed is 8, so the first change comes at tic 7 and the others 8 tics apart: 15, 23, 31
    // and 39 within the 40 tics.
    int last = 0;
    for (int tic = 1; tic <= 40; tic++) {
        P_StepAnimations();
        if (AnimDefs[0].current != last) changes.push_back(tic);
        last = AnimDefs[0].current;
        // The remainder is taken of the picture's number itself, not of its place in the range.
        // With a base of 9 and current 0, picture 9 shows 9 + 9 % 4 = 10, so a range need not
        // start by showing itself.
        for (int i = base; i < base + 4; i++)
            ASSERT_EQ(TextureTranslation[i], base + (i + AnimDefs[0].current) % 4) << "tic " << tic;
        int flat = AnimDefs[1].base;
        for (int i = flat; i < flat + 3; i++)
            ASSERT_EQ(FlatTranslation[i], flat + (i + AnimDefs[1].current) % 3) << "tic " << tic;
    }
    EXPECT_EQ(changes, (std::vector<int>{7, 15, 23, 31, 39}));
}

TEST(Animations, ABadAnimatedCycleIsFatal) {
    std::vector<uint8_t> animated;
    PutAnimated(animated, 1, "ANIM01", "ANIM02", 8);
    animated.push_back(255);
    LoadTestLevel({});
    // The parser returns the error as text, so it can be called on its own here. The lump is not
    // put into the game, where the same cycle would stop the loading.
    const char *message = P_ParseAnimated(animated.data(), animated.size());
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "P_InitPicAnims: bad cycle from ANIM02 to ANIM01");
    EXPECT_EQ(NumAnimDefs, 0);
}

// The frames' durations of the first definition over many tics.
static std::vector<int> Durations(int anim, int tics) {
    std::vector<int> d;
    // The first duration is counted from the moment of the call, the others from change to change.
    int since = 0, last = AnimDefs[anim].current;
    for (int t = 0; t < tics; t++) {
        P_StepAnimations();
        since++;
        if (AnimDefs[anim].current != last) {
            d.push_back(since);
            since = 0;
            last = AnimDefs[anim].current;
        }
    }
    return d;
}

TEST(Animations, AnimDefsFramesTakeTheirOwnTimes) {
    // Keywords and names may be in either case. In the flat's definition the frames run 1, 3, 2;
    // the last has no timing of its own and takes over the 6 tics of the frame before it.
    std::string text =
        "; a comment with texture ANIM04 pic 1\n"
        "texture ANIM01 pic 1 rand 4 8 pic 2 rand 4 8 pic 3 rand 4 8\n"
        "texture anim02 pic 1 rand 5 5 PIC 2 rand 5 5\n"
        "flat FLAT01 pic 1 tics 3 pic 3 tics 6 pic 2 word\n";
    LoadTestLevel({TextLump("ANIMDEFS", text)});
    ASSERT_EQ(NumAnimDefs, 3);
    int a = Tex("ANIM01");
    EXPECT_EQ(AnimDefs[0].perframe, 1);
    EXPECT_EQ(AnimDefs[0].count, 3);
    // Pictures count from 1 at the named texture, so pic 3 is two numbers after ANIM01.
    EXPECT_EQ(AnimDefs[0].pictures[2], a + 2);
    EXPECT_EQ(AnimDefs[0].countdown, 4) << "frame 0 shows for its minimum";
    EXPECT_EQ(AnimDefs[1].base, Tex("ANIM02"));
    EXPECT_EQ(AnimDefs[2].istexture, 0);
    EXPECT_EQ(AnimDefs[2].count, 3);
    EXPECT_EQ(AnimDefs[2].mintics[2], 6) << "a word after the number keeps the timing";

    int calls = M_RandomCallsOtherStreams();
    std::vector<int> d0 = Durations(0, 3000);
    EXPECT_NE(M_RandomCallsOtherStreams(), calls) << "random times draw from stream 53";
    // The first duration is left out because frame 0 begins with its minimum and not with a drawn
    // time. The 3000 tics give some hundreds of draws for just four possible values.
    std::set<int> seen(d0.begin() + 1, d0.end());
    EXPECT_EQ(seen, (std::set<int>{4, 5, 6, 7})) << "rand 4 8 gives 4..7 tics";
    LoadTestLevel({TextLump("ANIMDEFS", text)});
    std::vector<int> d1 = Durations(1, 300);
    // The upper bound of "rand" is excluded, yet equal bounds still give that number: "rand 5 5"
    // is 5 tics each time.
    EXPECT_EQ(std::set<int>(d1.begin(), d1.end()), std::set<int>{5});

    // Every picture of a definition shows its current frame.
    LoadTestLevel({TextLump("ANIMDEFS", text)});
    for (int t = 0; t < 50; t++) {
        P_StepAnimations();
        // Here all pictures of the definition show the same current frame, unlike an ANIMATED
        // range, whose pictures are shifted against one another.
        const AnimDef &f = AnimDefs[2];
        for (int i = 0; i < f.count; i++) ASSERT_EQ(FlatTranslation[f.pictures[i]], f.pictures[f.current]);
    }
}

TEST(Animations, AnimDefsFrameCountsAndBadPicturesAreHandled) {
    // One picture more than the 32 that a definition holds.
    std::string pics;
    for (int i = 1; i <= 33; i++) pics += " pic " + std::to_string(i) + " tics 2";
    std::string text = "texture ANIMF01" + pics +
                       "\n"
                       "texture ANIM01\n"               // no frames: dropped
                       "texture ANIM02 pic 1 tics 4\n"  // one frame, another follows
                       "texture ANIM03 pic x tics 4 pic 99 tics 4 pic 2 tics 4\n"  // two bad numbers
                       "flat FLAT02 pic 1 tics 2";                                 // one frame at the end
    CaptureOutput();
    LoadTestLevel({TextLump("ANIMDEFS", text)});
    std::string out = CapturedOutput();
    // Five definitions go in and four remain, as ANIM01 has no frames. The entries after it move
    // up: ANIM02 is number 1, ANIM03 number 2 and FLAT02 number 3.
    ASSERT_EQ(NumAnimDefs, 4);
    EXPECT_EQ(AnimDefs[0].count, 32) << "the 33rd picture is ignored";
    EXPECT_EQ(AnimDefs[0].pictures[31], Tex("ANIMF32"));
    EXPECT_EQ(AnimDefs[1].count, 1);
    EXPECT_EQ(AnimDefs[1].base, Tex("ANIM02"));
    EXPECT_EQ(AnimDefs[2].count, 1);
    // Both bad pictures are dropped but the definition stays with "pic 2", which counted from
    // ANIM03 is ANIM04.
    EXPECT_EQ(AnimDefs[2].pictures[0], Tex("ANIM04"));
    EXPECT_EQ(AnimDefs[3].count, 1);
    EXPECT_NE(out.find("ANIM01 has no frames"), std::string::npos) << out;
    EXPECT_NE(out.find("ANIM03 has no picture x"), std::string::npos) << out;
    EXPECT_NE(out.find("ANIM03 has no picture 99"), std::string::npos) << out;
    for (int t = 0; t < 20; t++) P_StepAnimations();
    EXPECT_EQ(TextureTranslation[Tex("ANIM02")], Tex("ANIM02")) << "one frame shows itself";
}

//
// Teleports.
//
static Actor *WithTid(Actor *a, int tid, Angle angle = 0) {
    // The identifier is set before the actor enters the hash, because it decides the chain the
    // actor is put in.
    a->thingid = (int16_t)tid;
    a->angle = angle;
    P_AddToTIDHash(a);
    return a;
}

static std::vector<Actor *> ActorsOfType(int type) {
    // Walks the ring of thinkers until it is back at its head. Actors come out in the order they
    // were added, which the tests use when they take an index. Removed actors can still be linked,
    // so they are passed over.
    std::vector<Actor *> found;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t) && ((Actor *)t)->type == type)
            found.push_back((Actor *)t);
    return found;
}

TEST(Teleport, ToADestinationWithFogAtBothEnds) {
    LoadLevel(StripsMap({{0, 256}, {256, 512, 32, 192}}));
    WithTid(Spawn(MT_TELEPORTMAN, 400, 128), 5, ANG90);
    WithTid(Spawn(MT_TELEPORTDEST2, 300, 64, U(96)), 6, ANG180);
    WithTid(Spawn(MT_TELEPORTDEST2, 300, 200, U(80)), 5);  // row 41 wins
    Actor *body = SpawnPlayerBody(100, 128);
    Player *p = body->player;
    body->velx = U(3);
    body->vely = U(2);
    body->velz = U(1);
    p->velx = p->vely = U(1);
    // The refused calls come first, while the body is at its start. Had one of them moved it or
    // left fog, the position and fog checks below would fail.
    EXPECT_FALSE(EV_TeleportActor(5, 1, body)) << "from the back";
    EXPECT_FALSE(EV_TeleportActor(9, 0, body)) << "no destination";
    EXPECT_FALSE(EV_TeleportActor(5, 0, nullptr));
    ASSERT_TRUE(EV_TeleportActor(5, 0, body));
    EXPECT_EQ(body->x, U(400));
    EXPECT_EQ(body->y, U(128));
    EXPECT_EQ(body->z, U(32)) << "on the destination sector's floor";
    EXPECT_EQ(body->angle, ANG90);
    // The combined bits are zero only if all five velocities are zero, the player's own two
    // included.
    EXPECT_EQ(body->velx | body->vely | body->velz | p->velx | p->vely, 0);
    EXPECT_EQ(body->reactiontics, 18);
    // The eye must move with the body: the new floor at 32 plus the eye height.
    EXPECT_EQ(P_PlayerEyeZ(p), U(32) + p->eyeheight);
    std::vector<Actor *> fog = ActorsOfType(MT_TFOG);
    ASSERT_EQ(fog.size(), 2u);
    EXPECT_EQ(fog[0]->x, U(100));
    EXPECT_EQ(fog[0]->z, 0);
    // The second fog stands 20 units in front of the destination, along its angle. The expected
    // place uses the engine's own tables, so it can be compared exactly.
    EXPECT_EQ(fog[1]->x, U(400) + 20 * CosineTable[ANG90 >> ANGLETOFINESHIFT]);
    EXPECT_EQ(fog[1]->y, U(128) + 20 * SineTable[ANG90 >> ANGLETOFINESHIFT]);
    EXPECT_EQ(fog[1]->z, U(32));
    EXPECT_STREQ(S_LastSound()->name, "misc/teleport");

    // A destination that keeps its height; a monster keeps its reaction time; missiles stay.
    Actor *imp = Spawn(MT_TROOP, 150, 128);
    imp->reactiontics = 3;
    ASSERT_TRUE(EV_TeleportActor(6, 0, imp));
    EXPECT_EQ(imp->z, U(96));
    EXPECT_EQ(imp->angle, ANG180);
    EXPECT_EQ(imp->reactiontics, 3);
    // A missile is refused, although the same call has just moved a monster.
    EXPECT_FALSE(EV_TeleportActor(6, 0, Spawn(MT_TROOPSHOT, 150, 128, U(32))));
}

TEST(Teleport, TheQuietTeleportTurnsMomentumAndKeepsTheHeightAboveTheFloor) {
    LoadLevel(StripsMap({{0, 256}, {256, 512, 32, 192}}));
    Line *line = nullptr;  // x = 256, from (256, 0) to (256, 256) or the other way
    for (int i = 0; i < numlines; i++)
        if (lines[i].v1->x == U(256) && lines[i].v2->x == U(256)) line = &lines[i];
    ASSERT_NE(line, nullptr);
    Angle lineangle = M_AngleOfDelta(line->dx, line->dy);
    for (Angle destangle : {0u, ANG90, ANG180 + ANG45}) {
        // Loading the level again makes the old line pointer stale, so the line is looked up anew.
        // Its angle stays valid because the map source is the same.
        LoadLevel(StripsMap({{0, 256}, {256, 512, 32, 192}}));
        for (int i = 0; i < numlines; i++)
            if (lines[i].v1->x == U(256) && lines[i].v2->x == U(256)) line = &lines[i];
        WithTid(Spawn(MT_TELEPORTMAN, 400, 128), 5, destangle);
        Actor *imp = Spawn(MT_TROOP, 100, 128, U(20));
        imp->angle = ANG45;
        imp->velx = U(4);
        imp->vely = U(-2);
        EXPECT_FALSE(EV_QuietTeleport(5, line, 1, imp));
        EXPECT_FALSE(EV_QuietTeleport(5, nullptr, 0, imp));
        ASSERT_TRUE(EV_QuietTeleport(5, line, 0, imp));
        // Angles are unsigned and wrap at a full turn, so the difference needs no correction. For
        // a line running north and a destination at 0 this is 90 + 90 - 0, half a turn, and a
        // velocity of (4, -2) becomes about (-4, 2).
        Angle a = lineangle + ANG90 - destangle;
        Fixed s = SineTable[a >> ANGLETOFINESHIFT], c = CosineTable[a >> ANGLETOFINESHIFT];
        EXPECT_EQ(imp->x, U(400));
        EXPECT_EQ(imp->z, U(52)) << "20 units above the new floor";
        EXPECT_EQ(imp->angle, ANG45 + a);
        EXPECT_EQ(imp->velx, MulFixed(U(4), c) - MulFixed(U(-2), s));
        EXPECT_EQ(imp->vely, MulFixed(U(4), s) + MulFixed(U(-2), c));
        EXPECT_TRUE(ActorsOfType(MT_TFOG).empty()) << "no fog";
    }
}

TEST(Teleport, TheLineTeleportKeepsThePlaceAlongTheLineOrReversesIt) {
    // Three rooms; the source line runs south at x = 256 (front: the west room), the exit line
    // north at x = 512 (front: the east room).
    std::string src = StripsMap({{0, 256}, {256, 512}, {512, 768}},
                                "line 256 256 256 0 special 215 args 0 7 0 0 0\nline 512 0 512 256\n");
    struct Case {
        bool reverse;
        // The body is at y = 192, 64 units from the start of the source line, which is a quarter
        // of its length. Reversed, it comes out a quarter along the exit line, at 64. Otherwise
        // the place is counted from the other end, at 256 - 64 = 192.
        int y;            // the place on the exit line
        bool eastofline;  // which side it comes out on
    } cases[] = {{false, 192, true}, {true, 64, false}};
    for (const Case &c : cases) {
        LoadLevel(src);
        Line *source = nullptr, *exit = nullptr;
        for (int i = 0; i < numlines; i++) {
            if (lines[i].v1->x == U(256) && lines[i].v2->x == U(256)) source = &lines[i];
            if (lines[i].v1->x == U(512) && lines[i].v2->x == U(512)) exit = &lines[i];
        }
        ASSERT_NE(source, nullptr);
        ASSERT_NE(exit, nullptr);
        ASSERT_EQ(source->v1->y, U(256));
        ASSERT_EQ(exit->v1->y, 0);
        Actor *imp = Spawn(MT_TROOP, 250, 192, U(10));
        imp->velx = U(5);
        imp->angle = ANG45;
        EXPECT_FALSE(EV_QuietLineTeleport(source, 0, imp, 7, c.reverse)) << "no line with that identifier";
        source->id = 7;
        // The chains are built from the identifiers, so they must be rebuilt after a change or the
        // search would miss the line.
        P_BuildTagChains();
        EXPECT_FALSE(EV_QuietLineTeleport(source, 0, imp, 7, c.reverse)) << "only the line itself";
        exit->id = 7;
        P_BuildTagChains();
        EXPECT_FALSE(EV_QuietLineTeleport(source, 1, imp, 7, c.reverse)) << "from the back";
        ASSERT_TRUE(EV_QuietLineTeleport(source, 0, imp, 7, c.reverse));
        EXPECT_EQ(imp->y, U(c.y));
        // The 10 is in raw fixed-point steps, far less than one map unit: the body is put on the
        // line but just to the wanted side.
        EXPECT_LE(std::abs(imp->x - U(512)), 10);
        EXPECT_EQ(P_LineSide(imp->x, imp->y, exit), c.eastofline ? 0 : 1);
        EXPECT_EQ(imp->z, U(10));
        // Turned by the difference of the lines' directions, and half a turn more unless reversed:
        // about 0 or half a turn here.
        Angle turn = M_AngleOfDelta(exit->dx, exit->dy) - M_AngleOfDelta(source->dx, source->dy) +
                     (c.reverse ? 0 : ANG180);
        // The smaller of the two unsigned differences is the distance between the angles whichever
        // is larger, since one of them wraps to a huge number.
        EXPECT_LE(std::min(turn - (c.reverse ? ANG180 : 0), (c.reverse ? ANG180 : 0) - turn), 4u);
        EXPECT_EQ(imp->angle, ANG45 + turn);
        // The body had no velocity along y, so the rotation leaves just these two products.
        EXPECT_EQ(imp->velx, MulFixed(U(5), CosineTable[turn >> ANGLETOFINESHIFT]));
        EXPECT_EQ(imp->vely, MulFixed(U(5), SineTable[turn >> ANGLETOFINESHIFT]));
    }
}

//
// Spawns.
//
TEST(Spawn, TheSpawnNumberTable) {
    // The rows by spawn number, as (number, row).
    const int rows[][2] = {{1, 2},     {2, 10},    {3, 15},    {4, 1},     {5, 11},    {6, 20},    {7, 19},
                           {8, 12},    {9, 13},    {10, 31},   {11, 63},   {12, 69},   {19, 14},   {20, 5},
                           {21, 160},  {22, 46},   {23, 53},   {24, 54},   {25, 55},   {27, 77},   {28, 73},
                           {29, 75},   {30, 76},   {31, 72},   {32, 74},   {33, 78},   {51, 34},   {53, 6},
                           {68, 43},   {69, 44},   {75, 67},   {85, 47},   {86, 48},   {87, 49},   {88, 50},
                           {89, 51},   {90, 52},   {98, 4},    {100, 139}, {101, 143}, {102, 148}, {103, 147},
                           {110, 18},  {111, 3},   {112, 8},   {113, 17},  {114, 21},  {115, 22},  {116, 23},
                           {117, 137}, {118, 138}, {119, 140}, {120, 141}, {121, 142}, {122, 144}, {123, 145},
                           {124, 146}, {125, 30},  {126, 32},  {127, 33},  {128, 35},  {129, 36},  {130, 38},
                           {131, 37},  {132, 62},  {133, 56},  {134, 57},  {135, 58},  {136, 59},  {137, 60},
                           {138, 61},  {139, 64},  {140, 65},  {141, 66},  {142, 68},  {143, 70},  {144, 71},
                           {145, 118}, {146, 121}, {147, 134}, {148, 135}, {149, 127}, {150, 136}};
    // Starts as all zeros, so a spawn number that is not listed above must be 0 in the engine's
    // table too.
    int want[NUMSPAWNNUMBERS] = {};
    for (const auto &r : rows) want[r[0]] = r[1];
    for (int n = 0; n < NUMSPAWNNUMBERS; n++) EXPECT_EQ(SpawnNumbers[n], want[n]) << "spawn number " << n;
}

TEST(Spawn, ThingsAppearAtEverySpotThatHasRoom) {
    LoadLevel(StripsMap({{0, 512}}));
    WithTid(Spawn(MT_MAPSPOT, 100, 128), 3);
    WithTid(Spawn(MT_MAPSPOT, 300, 128, U(16)), 3);
    EXPECT_FALSE(EV_SpawnByTid(3, 0, 0, true)) << "spawn number 0 is nothing";
    EXPECT_FALSE(EV_SpawnByTid(3, 151, 0, true));
    EXPECT_FALSE(EV_SpawnByTid(3, -1, 0, true));
    EXPECT_FALSE(EV_SpawnByTid(4, 1, 0, true)) << "no spot";
    EXPECT_TRUE(ActorsOfType(MT_SHOTGUY).empty());

    // Number 1 gives row 2 of the table, the shotgun guy. Both spots with identifier 3 are free,
    // so one call makes two.
    ASSERT_TRUE(EV_SpawnByTid(3, 1, ANG90, true));
    std::vector<Actor *> guys = ActorsOfType(MT_SHOTGUY);
    ASSERT_EQ(guys.size(), 2u);
    for (Actor *g : guys) {
        EXPECT_EQ(g->angle, ANG90);
        EXPECT_TRUE(g->flags & MF_DROPPED);
    }
    EXPECT_EQ(ActorsOfType(MT_TFOG).size(), 2u);

    // Spots taken by solid things get nothing; without fog no fog appears.
    EXPECT_FALSE(EV_SpawnByTid(3, 3, 0, false)) << "both spots are taken";
    EXPECT_EQ(SpawnNumbers[3], MT_BRUISER);
    EXPECT_TRUE(ActorsOfType(MT_BRUISER).empty());
    WithTid(Spawn(MT_MAPSPOT, 450, 128), 8);
    EXPECT_TRUE(EV_SpawnByTid(8, 3, 0, false));
    EXPECT_EQ(ActorsOfType(MT_BRUISER).size(), 1u);
    // Still the two from the first spawn, since the last argument was false.
    EXPECT_EQ(ActorsOfType(MT_TFOG).size(), 2u);

    // No monsters: a monster's number spawns nothing; an item's still does.
    C_StoreCVar(C_LookupCVar("dmflags"), "4096");
    // Puts the stored dmflags value in force now, before the spawns that depend on it.
    C_ApplyLatched();
    WithTid(Spawn(MT_MAPSPOT, 200, 64), 9);
    EXPECT_FALSE(EV_SpawnByTid(9, 5, 0, false));
    EXPECT_TRUE(ActorsOfType(MT_TROOP).empty());
    // Number 68 is row 43, an item, at the same spot where number 5 has just been refused.
    EXPECT_TRUE(EV_SpawnByTid(9, 68, 0, false));
}

TEST(Spawn, MissilesAreLaunchedFromMapSpots) {
    LoadLevel(StripsMap({{0, 1024}}));
    WithTid(Spawn(MT_MAPSPOT, 100, 128, U(32)), 4);
    WithTid(Spawn(MT_TELEPORTMAN, 300, 128), 4);  // not a map spot
    // Refused because spawn number 0 stands for nothing, although the spot exists.
    EXPECT_FALSE(EV_LaunchFromSpot(4, 0, 0, U(10), 0, false));
    ASSERT_TRUE(EV_LaunchFromSpot(4, 10, ANG90, U(10), U(2), false));
    std::vector<Actor *> shots = ActorsOfType(MT_TROOPSHOT);
    // One shot from two things with identifier 4: the teleport destination launches nothing.
    ASSERT_EQ(shots.size(), 1u);
    Actor *shot = shots[0];
    EXPECT_EQ(shot->velx, MulFixed(U(10), CosineTable[ANG90 >> ANGLETOFINESHIFT]));
    EXPECT_EQ(shot->vely, MulFixed(U(10), SineTable[ANG90 >> ANGLETOFINESHIFT]));
    EXPECT_EQ(shot->velz, U(2));
    EXPECT_EQ(shot->angle, ANG90);
    EXPECT_TRUE(shot->flags & MF_NOGRAVITY);
    EXPECT_TRUE(shot->flags & MF_DROPPED);
    // The spot itself is recorded as the one that fired.
    EXPECT_EQ(shot->target, P_FindByTIDAndType(nullptr, 4, MT_MAPSPOT));

    ASSERT_TRUE(EV_LaunchFromSpot(4, 10, 0, U(10), 0, true));
    shots = ActorsOfType(MT_TROOPSHOT);
    ASSERT_EQ(shots.size(), 2u);
    // The second missile is the later entry of the list. The last argument gave it gravity, of the
    // low kind.
    EXPECT_FALSE(shots[1]->flags & MF_NOGRAVITY);
    EXPECT_TRUE(shots[1]->moreflags & MF2_LOGRAV);
}

//
// The sample maps.
//
TEST(SampleMap, TheTeleporterBringsThePlayerBackAndTheExitSwitchFlips) {
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad")},
                             .palette = true,
                             .graphics = true,
                             .game = true}));
    ASSERT_GT(SwitchCount, 0);
    ASSERT_GT(NumAnimDefs, 0);
    G_InitLevels();
    ErrorJumpArmed = true;
    PlayerInGame[0] = true;
    // Set before the new game starts, so the map is filled without monsters that could block or
    // hurt the player on the way.
    C_StoreCVar(C_LookupCVar("dmflags"), "4096");
    C_ApplyLatched();
    G_StartNewGame("MAP01");
    ASSERT_EQ(RunState, RS_LEVEL);
    Actor *body = players[0].body;
    ASSERT_NE(body, nullptr);
    Actor *dest = P_FindByTIDAndType(nullptr, 9, MT_TELEPORTMAN);
    ASSERT_NE(dest, nullptr);

    // Onto the pad (864..928, 496..560) from the west.
    ASSERT_TRUE(P_TeleportTo(body, U(840), U(528), U(-32), false));
    body->velx = body->vely = 0;
    body->angle = 0;
    // The walk ends when x falls to 700 or less, which walking east cannot do: it means the
    // teleporter has acted. The limit of 30 tics ends the loop if it does not.
    for (int t = 0; t < 30 && body->x > U(700); t++) {
        // The command is built again for each tic, so nothing but the forward move is in it.
        players[0].cmd = {};
        players[0].cmd.forwardmove = 50 << 8;
        P_PlayTick();
    }
    EXPECT_EQ(body->x, dest->x) << "back in the hall";
    EXPECT_EQ(body->y, dest->y);
    EXPECT_EQ(body->angle, dest->angle);

    // The exit switch shows its second picture when used.
    Line *exitswitch = nullptr;
    // Other lines may lie at the same x, so a special is asked for too; with several matches the
    // last one is kept.
    for (int i = 0; i < numlines; i++)
        if (lines[i].v1->x == U(-272) && lines[i].v2->x == U(-272) && lines[i].special)
            exitswitch = &lines[i];
    ASSERT_NE(exitswitch, nullptr);
    EXPECT_EQ(Front(exitswitch)->midtexture, Tex("SW1EXIT"));
    ASSERT_TRUE(P_TriggerLine(exitswitch, body, 0, SPAC_USE));
    EXPECT_EQ(Front(exitswitch)->midtexture, Tex("SW2EXIT"));
    EXPECT_STREQ(S_LastSound()->name, "switches/normbutn");

    // The animated floors of the map change their translation as the tics run.
    int changed = 0;
    for (int t = 0; t < 40; t++) {
        P_StepAnimations();
        // Counts, over all tics, the flats that show another picture than their own; one is
        // enough.
        for (int i = 0; i < NumFlats; i++) changed += FlatTranslation[i] != i;
    }
    EXPECT_GT(changed, 0);
}
