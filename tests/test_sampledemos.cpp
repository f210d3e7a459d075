// The sample game's demos: each plays to its end with the per-tic digests of its reference list,
// DEMO1 and DEMO3 complete their maps, and the title cycle plays them in turn.
//
// The build records DEMO1..DEMO3 again whenever the engine, the data or a route changes
// (tools/demos/README.md). A change that alters what the game does shows here as the first tic
// whose digest differs from tests/data/sampledemos/demoN.txt. When the change is meant, write the
// new lists with
//     VELKA_UPDATE_DEMO_DIGESTS=1 build/tests/test_sampledemos
// and commit them with a message that says what changed the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"
#include "wad_reader.h"

namespace {

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

std::string ReferencePath(int demo) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/data/sampledemos/demo" + std::to_string(demo) + ".txt";
}

// Plays DEMOn of sample.wad as a timed demo without drawing; the digest lines of its tics.
std::vector<std::string> PlayDemo(int demo, std::string *output = nullptr) {
    std::string dir = MakeTempDir();
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-timedemo", "DEMO" + std::to_string(demo),
                            "-nodraw", "-digest", dir + "play.txt"},
                           120);
    EXPECT_NE(r.output.find("timed "), std::string::npos) << r.output;  // played to its end
    if (output) *output = r.output;
    return Lines(ReadFile(dir + "play.txt"));
}

}  // namespace

TEST(SampleDemos, SampleGameCarriesThreeDemosAndTheSameMapsAsTheDataWithoutThem) {
    WadContents with, without;
    std::string error;
    ASSERT_TRUE(WAD_ReadFile(DataPath("sample.wad"), with, error)) << error;
    ASSERT_TRUE(WAD_ReadFile(DataPath("gen/sample.wad"), without, error)) << error;
    for (const char *name : {"DEMO1", "DEMO2", "DEMO3"}) {
        const WadLump *l = with.find(name);
        ASSERT_NE(l, nullptr) << name;
        ASSERT_GT(l->data.size(), 12u) << name;
        EXPECT_EQ(std::string(l->data.begin(), l->data.begin() + 4), "FORM") << name;
        EXPECT_EQ(std::string(l->data.begin() + 8, l->data.begin() + 12), "VKEM") << name;
    }
    // The demos were recorded against the file without them: every other lump is the same.
    ASSERT_EQ(with.lumps.size(), without.lumps.size() + 3);
    for (size_t i = 0; i < without.lumps.size(); i++) {
        EXPECT_EQ(with.lumps[i].name, without.lumps[i].name) << i;
        EXPECT_TRUE(with.lumps[i].data == without.lumps[i].data) << with.lumps[i].name;
    }
}

class EveryDemo : public testing::TestWithParam<int> {};

TEST_P(EveryDemo, PlaysToItsEndWithTheReferenceDigests) {
    int demo = GetParam();
    std::vector<std::string> played = PlayDemo(demo);
    ASSERT_GT(played.size(), 500u);
    std::string path = ReferencePath(demo);
    if (getenv("VELKA_UPDATE_DEMO_DIGESTS")) {
        std::string text;
        for (const std::string &l : played) text += l + "\n";
        ASSERT_TRUE(WriteFile(path, text)) << path;
        GTEST_SKIP() << "wrote " << path;
    }
    std::vector<std::string> reference = Lines(ReadFile(path));
    ASSERT_FALSE(reference.empty()) << "no reference list " << path;
    size_t n = std::min(played.size(), reference.size());
    for (size_t t = 0; t < n; t++)
        ASSERT_EQ(played[t], reference[t])
            << "DEMO" << demo << " differs from its reference from this tic on";
    EXPECT_EQ(played.size(), reference.size()) << "DEMO" << demo << " plays a different number of tics";
}

INSTANTIATE_TEST_SUITE_P(SampleDemos, EveryDemo, testing::Values(1, 2, 3));

// DEMO1 goes from MAP01's start to its exit; DEMO3 from MAP03's start through the vault, across the
// exit room (whose line starts a script) and through the sliding door to the exit switch in the
// chamber behind it, the only way there. In both the blue key is taken, and the level ends well
// before the demo does. Every play tic advances the level clock, which every digest carries, so
// while the level runs no two digests in a row are equal; the first tic that repeats its
// predecessor's is the first without play.
struct Completion {
    int demo;
    size_t tics;  // the route takes at least this long
};

class CompletingDemo : public testing::TestWithParam<Completion> {};

TEST_P(CompletingDemo, ReachesTheExitOfItsMap) {
    std::string output;
    std::vector<std::string> played = PlayDemo(GetParam().demo, &output);
    EXPECT_NE(output.find("Picked up a blue keycard."), std::string::npos) << output;
    ASSERT_GT(played.size(), GetParam().tics);
    auto digest = [&](size_t i) { return played[i].substr(played[i].find(' ')); };
    size_t end = 1;
    while (end < played.size() && digest(end) != digest(end - 1)) end++;
    EXPECT_GT(end, GetParam().tics);
    EXPECT_LE(end + 30, played.size());  // the level ended with the intermission to come
}

static std::string CompletionName(const testing::TestParamInfo<Completion> &param) {
    return "Demo" + std::to_string(param.param.demo);
}

INSTANTIATE_TEST_SUITE_P(SampleDemos, CompletingDemo,
                         testing::Values(Completion{1, 1000}, Completion{3, 800}), CompletionName);

// Started with no arguments the game shows its title page, then plays DEMO1, a credit page, DEMO2,
// a credit page and DEMO3 (on the fast clock, which runs the cycle as fast as the frames come).
TEST(SampleDemos, TitleCyclePlaysTheDemosInTurn) {
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-fastdemo", "+wait", "5800", "+quit"}, 240);
    EXPECT_EQ(r.status, 0) << r.output;
    size_t at = 0;
    for (const char *demo : {"DEMO1", "DEMO2", "DEMO3"}) {
        at = r.output.find(std::string("Playing demo ") + demo, at);
        ASSERT_NE(at, std::string::npos) << demo << "\n" << r.output;
    }
    EXPECT_EQ(r.output.find("Demo ended."), std::string::npos) << r.output;  // title demos end quietly
}
