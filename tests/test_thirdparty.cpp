// Game data made outside the project: base data files of other palettes under the engine's own
// pictures, add-ons with their own patch names, things without frames, demos and level names that
// only a patch gives; each run through the real program headless.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mini_game.h"
#include "test_support.h"
#include "wad_reader.h"
#include "wad_writer.h"

typedef std::vector<uint8_t> Bytes;

static const char *Room = R"(
map MAP01
sector room floor 0 ceiling 128 walls WALL1
  loop 0 0  0 512  512 512  512 0
thing 64 256 type 1 angle 0
)";

// A lump of one of the generated data files.
static Bytes GeneratedLump(const std::string &file, const std::string &name) {
    WadContents wad;
    std::string error;
    if (!WAD_ReadFile(DataPath(file), wad, error)) return {};
    const WadLump *l = wad.find(name);
    return l ? l->data : Bytes();
}

// The palette the engine's own pictures are drawn in (the sample game's).
static Bytes OwnPalette() { return GeneratedLump("velka.wad", "FILEPAL"); }

// The same colours moved up by shift places: colour i of the result is colour i + shift of palette.
static Bytes Rotated(const Bytes &palette, int shift) {
    Bytes out(768);
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++) out[(size_t)i * 3 + k] = palette[(size_t)((i + shift) % 256) * 3 + k];
    return out;
}

static void ReplaceLump(WadWriter &wad, const std::string &name, const Bytes &data) {
    for (WadLump &l : wad.lumps)
        if (l.name == name) l.data = data;
}

// A third-party base data file: the small game with palette as its game palette (all fourteen)
// and light tables that keep every colour, so that the engine's own pictures alone decide the
// colours of the title page and the console.
static std::string ThirdPartyGame(const std::string &dir, const Bytes &palette,
                                  const std::vector<std::string> &maps = {Room},
                                  const std::function<void(WadWriter &)> &edit = {}) {
    return WriteMiniGame(dir, maps, "third.wad", [&](WadWriter &wad) {
        Bytes playpal;
        for (int p = 0; p < 14; p++) playpal.insert(playpal.end(), palette.begin(), palette.end());
        ReplaceLump(wad, "PLAYPAL", playpal);
        Bytes colormap;
        for (int level = 0; level < 34; level++)
            for (int i = 0; i < 256; i++) colormap.push_back((uint8_t)i);
        ReplaceLump(wad, "COLORMAP", colormap);
        if (edit) edit(wad);
    });
}

struct Shot {
    std::vector<uint8_t> pixels;
    std::string output;
};

// Runs the program on a base data file with the given commands after it and a screenshot at the end.
static Shot RunAndShoot(const std::string &iwad, const std::vector<std::string> &commands,
                        const std::vector<std::string> &options = {}) {
    std::string dir = MakeTempDir(), shot = dir + "/shot.pcx";
    std::vector<std::string> args = {"-iwad", iwad, "-config", dir + "/velka.cfg"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), commands.begin(), commands.end());
    args.insert(args.end(), {"+screenshot", shot, "+quit"});
    RunResult r = RunVelka(args, 60, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    int width = 0, height = 0;
    Shot s;
    s.pixels = ReadShot(shot, &width, &height);
    s.output = r.output;
    EXPECT_EQ(s.pixels.size(), 320u * 200) << r.output;
    return s;
}

static uint32_t ColourOf(const Bytes &palette, int index) {
    const uint8_t *c = &palette[(size_t)index * 3];
    return (uint32_t)c[0] << 16 | c[1] << 8 | c[2];
}

// Pixels of two shots whose colours differ, the first few listed.
static int ColourDifferences(const Shot &a, const Bytes &apal, const Shot &b, const Bytes &bpal,
                             std::string *where) {
    int wrong = 0;
    for (size_t p = 0; p < a.pixels.size() && p < b.pixels.size(); p++) {
        if (ColourOf(apal, a.pixels[p]) == ColourOf(bpal, b.pixels[p])) continue;
        if (++wrong <= 5) *where += std::to_string(p % 320) + "," + std::to_string(p / 320) + " ";
    }
    return wrong;
}

// The engine's own pictures over a base data file whose palette holds the same colours in other
// places: the title page (the holiday file's) and the console (backdrop, font and text colours of
// velka.wad) show the colours they show over a game of their own palette, pixel for pixel.
TEST(OtherPalettes, TheTitlePageAndTheConsoleKeepTheirColours) {
    Bytes own = OwnPalette();
    ASSERT_EQ(own.size(), 768u);
    Bytes other = Rotated(own, 97);
    const struct {
        const char *what;
        std::vector<std::string> commands;
    } screens[] = {{"title page", {"+wait", "3"}}, {"console", {"+toggleconsole", "+wait", "20"}}};
    for (const auto &s : screens) {
        SCOPED_TRACE(s.what);
        Shot same = RunAndShoot(ThirdPartyGame(MakeTempDir(), own), s.commands);
        Shot moved = RunAndShoot(ThirdPartyGame(MakeTempDir(), other), s.commands);
        ASSERT_EQ(same.pixels.size(), moved.pixels.size());
        // Over their own palette the pictures keep their indices: a real picture, not one colour.
        int distinct = 0;
        bool seen[256] = {};
        for (uint8_t p : same.pixels) distinct += !seen[p], seen[p] = true;
        EXPECT_GT(distinct, 8);
        std::string where;
        EXPECT_EQ(ColourDifferences(same, own, moved, other, &where), 0) << where;
    }
}

// A palette with only some of the colours: every pixel of the title page becomes the game colour
// nearest to the colour it has over its own palette.
TEST(OtherPalettes, PicturesTakeTheNearestGameColour) {
    Bytes own = OwnPalette();
    ASSERT_EQ(own.size(), 768u);
    Bytes coarse(768);
    for (int i = 0; i < 256; i++) {
        int r = i >> 5, g = (i >> 2) & 7, b = i & 3;  // 3-3-2 bits
        coarse[(size_t)i * 3] = (uint8_t)(r * 255 / 7);
        coarse[(size_t)i * 3 + 1] = (uint8_t)(g * 255 / 7);
        coarse[(size_t)i * 3 + 2] = (uint8_t)(b * 255 / 3);
    }
    auto nearest = [&](uint32_t c) {
        int best = 0, bestdist = 1 << 30;
        for (int i = 0; i < 256; i++) {
            int dr = (int)(c >> 16) - coarse[(size_t)i * 3],
                dg = (int)(c >> 8 & 255) - coarse[(size_t)i * 3 + 1],
                db = (int)(c & 255) - coarse[(size_t)i * 3 + 2];
            int d = dr * dr + dg * dg + db * db;
            if (d < bestdist) bestdist = d, best = i;
        }
        return best;
    };
    Shot same = RunAndShoot(ThirdPartyGame(MakeTempDir(), own), {"+wait", "3"});
    Shot other = RunAndShoot(ThirdPartyGame(MakeTempDir(), coarse), {"+wait", "3"});
    ASSERT_EQ(same.pixels.size(), other.pixels.size());
    int wrong = 0;
    std::string where;
    for (size_t p = 0; p < same.pixels.size(); p++) {
        if (other.pixels[p] == nearest(ColourOf(own, same.pixels[p]))) continue;
        if (++wrong <= 5) where += std::to_string(p % 320) + "," + std::to_string(p / 320) + " ";
    }
    EXPECT_EQ(wrong, 0) << where;
}

// A thing whose row has no frames in the game's data stands in as the "unknown thing", whose
// picture velka.wad carries: it is seen in front of the player.
TEST(ThirdPartyThings, AThingWithoutFramesIsVisible) {
    std::string withthing = std::string(Room) + "thing 192 256 type 2011\n";
    Shot empty = RunAndShoot(WriteMiniGame(MakeTempDir(), {Room}), {"+map", "MAP01", "+wait", "3"});
    Shot stand = RunAndShoot(WriteMiniGame(MakeTempDir(), {withthing}), {"+map", "MAP01", "+wait", "3"});
    EXPECT_NE(stand.output.find("Type 2011 at (192, 256) has no frames"), std::string::npos) << stand.output;
    ASSERT_EQ(empty.pixels.size(), stand.pixels.size());
    int changed = 0;
    for (int y = 40; y < 160; y++)
        for (int x = 120; x < 200; x++) changed += empty.pixels[y * 320 + x] != stand.pixels[y * 320 + x];
    EXPECT_GT(changed, 100);
}

// An add-on of the commercial kind over a base data file: the add-on's TEXTURE1 numbers the
// patches of its own PNAMES, the base file's TEXTURE2 those of the base file's, and the level draws
// as it does without the add-on.
TEST(ThirdPartyStacks, AnAddOnWithItsOwnPatchNamesStarts) {
    std::string dir = MakeTempDir();
    // The base file's TEXTURE2: its TEXTURE1 again with the names BASE0..BASE2 (BASE2 is patch 2).
    std::string source = std::string(Room);
    source.replace(source.find("walls WALL1"), 11, "walls BASE2");
    std::string base = WriteMiniGame(dir, {source}, "base.wad", [](WadWriter &wad) {
        Bytes t2;
        for (const WadLump &l : wad.lumps)
            if (l.name == "TEXTURE1") t2 = l.data;
        for (int i = 0; i < 3; i++) {
            uint32_t ofs;
            memcpy(&ofs, &t2[4 + 4 * (size_t)i], 4);
            char name[9] = {};
            snprintf(name, sizeof(name), "BASE%d", i);
            memcpy(&t2[ofs], name, 8);
        }
        wad.add("TEXTURE2", t2);
    });
    // The add-on: a PNAMES of one entry, so patch number 2 lies beyond it, and one texture.
    WadWriter addon;
    Bytes pnames;
    PutLE32(pnames, 1);
    PutName8(pnames, "ADDONP");
    addon.add("PNAMES", pnames);
    Bytes tex;
    PutLE32(tex, 1);
    PutLE32(tex, 8);
    PutName8(tex, "ADDON1");
    PutLE32(tex, 0);
    PutLE16(tex, 8);
    PutLE16(tex, 8);
    PutLE32(tex, 0);
    for (int v : {1, 0, 0, 0, 1, 0}) PutLE16(tex, v);
    addon.add("TEXTURE1", tex);
    Bytes patch;
    for (int v : {8, 8, 0, 0}) PutLE16(patch, v);
    for (int c = 0; c < 8; c++) PutLE32(patch, 8 + 4 * 8 + c * 13);
    for (int c = 0; c < 8; c++)
        for (int v : {0, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0xff}) PutU8(patch, (uint8_t)v);
    addon.add("ADDONP", patch);
    ASSERT_TRUE(addon.write(dir + "/addon.wad"));

    Shot alone = RunAndShoot(base, {"+map", "MAP01", "+wait", "3"});
    Shot stacked = RunAndShoot(base, {"+map", "MAP01", "+wait", "3"}, {"-file", dir + "/addon.wad"});
    EXPECT_EQ(stacked.output.find("errors"), std::string::npos) << stacked.output;
    EXPECT_EQ(stacked.output.find("Texture BASE2 not found"), std::string::npos) << stacked.output;
    EXPECT_EQ(stacked.pixels, alone.pixels);
}

// A third-party base data file of its own palette that names its levels only in a patch lump
// (written by another tool) and carries a demo: the title cycle leaves the title page for the
// demo, whose level has the patch's name.
TEST(ThirdPartyGames, TheTitleCyclePlaysTheDemoOfALevelNamedByThePatch) {
    Bytes palette = Rotated(OwnPalette(), 31);
    ASSERT_EQ(palette.size(), 768u);
    const std::string patch =
        "Patch File for DeHackEd v3.0\nQuarry version = 19\nPatch format = 6\n\n[STRINGS]\n"
        "HUSTR_1 = level 1: Quarry Steps\n";
    auto named = [&](WadWriter &wad) { wad.add("DEHACKED", patch); };
    std::string dir = MakeTempDir(), demo = dir + "/demo.lmp";
    RunResult rec = RunVelka(
        {"-iwad", ThirdPartyGame(dir, palette, {Room}, named), "-config", dir + "/velka.cfg", "-record", demo,
         "+map", "MAP01", "+forward", "+wait", "30", "+stop", "+wait", "2", "+quit"},
        60, dir);
    ASSERT_EQ(rec.status, 0) << rec.output;
    EXPECT_NE(rec.output.find("Quarry Steps"), std::string::npos) << rec.output;
    std::string recorded = ReadFile(demo);
    ASSERT_FALSE(recorded.empty()) << rec.output;

    std::string game = ThirdPartyGame(MakeTempDir(), palette, {Room}, [&](WadWriter &wad) {
        named(wad);
        wad.add("DEMO1", recorded);
    });
    std::string rundir = MakeTempDir();
    RunResult run = RunVelka(
        {"-iwad", game, "-config", rundir + "/velka.cfg", "-fastdemo", "+wait", "1500", "+quit"}, 60, rundir);
    ASSERT_EQ(run.status, 0) << run.output;
    size_t playing = run.output.find("Playing demo DEMO1");
    ASSERT_NE(playing, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Quarry Steps", playing), std::string::npos) << run.output;
}

// At developer level a frame the game's data lacks is reported once per sprite and frame, however
// often it would be drawn: the small game's monster has only its first frame and stands in view
// alternating between two.
TEST(ThirdPartyThings, AMissingFrameIsReportedOnce) {
    std::string map = std::string(Room) + "thing 256 256 type 3001 angle 180\n";
    std::string dir = MakeTempDir();
    RunResult r = RunVelka({"-iwad", WriteMiniGame(dir, {map}), "-config", dir + "/velka.cfg", "+set",
                            "developer", "1", "+map", "MAP01", "+wait", "105", "+quit"},
                           60, dir);
    ASSERT_EQ(r.status, 0) << r.output;
    int reports = 0;
    std::string first;
    for (size_t at = r.output.find("invalid sprite frame"); at != std::string::npos;
         at = r.output.find("invalid sprite frame", at + 1)) {
        std::string line = r.output.substr(at, r.output.find('\n', at) - at);
        if (first.empty()) first = line;
        reports += line == first;
    }
    EXPECT_FALSE(first.empty()) << r.output;
    EXPECT_EQ(reports, 1) << r.output;
}
