// Installing and finding files: the data-file search order, an installed tree that keeps the
// user's files under the XDG directories, PNG screenshots, -help and --version.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d_iwad.h"
#include "i_system.h"
#include "m_shot.h"
#include "test_output.h"
#include "test_support.h"

// Sets an environment variable for one test and puts the old value back.
struct ScopedEnv {
    std::string name;
    std::string old;
    bool had;
    ScopedEnv(const char *n, const std::string &value) : name(n) {
        const char *o = getenv(n);
        had = o != nullptr;
        if (had) old = o;
        setenv(n, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

TEST(DataFiles, SearchOrderFirstPlaceWins) {
    std::string root = MakeTempDir();
    const char *places[] = {"cwd/", "prog/bin/", "prog/share/velka/", "xdh/velka/", "d1/velka/", "d2/velka/",
                            "w1/",  "w2/"};
    for (const char *p : places) ASSERT_TRUE(I_MakeDirectory((root + p).c_str()));
    ScopedEnv xdh("XDG_DATA_HOME", root + "xdh");
    ScopedEnv dirs("XDG_DATA_DIRS", root + "d1:" + root + "d2/");
    ScopedEnv wadpath("VELKAWADPATH", root + "w1:" + root + "w2");
    snprintf(ExeDirectory, sizeof ExeDirectory, "%sprog/bin/", root.c_str());
    std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(chdir((root + "cwd").c_str()), 0);

    // The list itself, in order.
    std::vector<std::string> expected = {"",
                                         root + "prog/bin/",
                                         root + "prog/bin/../share/velka/",
                                         root + "xdh/velka/",
                                         root + "d1/velka/",
                                         root + "d2/velka/",
                                         root + "w1/",
                                         root + "w2/"};
    for (size_t i = 0; i < expected.size(); i++) {
        ASSERT_NE(I_DataDirectory(int(i)), nullptr) << i;
        EXPECT_EQ(I_DataDirectory(int(i)), expected[i]) << i;
    }
    EXPECT_EQ(I_DataDirectory(int(expected.size())), nullptr);

    // A file in every place from the last to the first: each time the new, earlier copy wins.
    char found[1200];
    for (int i = int(std::size(places)) - 1; i >= 0; i--) {
        std::string path = root + places[i] + "game.wad";
        ASSERT_TRUE(WriteFile(path, "x"));
        ASSERT_TRUE(I_FindDataFile("game.wad", found, sizeof found)) << places[i];
        std::string want = i == 0 ? std::string("game.wad") : expected[size_t(i)] + "game.wad";
        EXPECT_EQ(std::string(found), want) << places[i];
    }
    EXPECT_TRUE(I_FindDataFile("GAME.WAD", found, sizeof found)) << "names are matched ignoring case";
    EXPECT_FALSE(I_FindDataFile("other.wad", found, sizeof found));
    EXPECT_FALSE(I_FindDataFile("w1/game.wad", found, sizeof found))
        << "a name with a directory is taken as it is";

    // No base data file anywhere: the places are listed.
    CaptureOutput();
    D_IdentifyGame();
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("No base data file was found"), std::string::npos) << out;
    EXPECT_NE(out.find(root + "xdh/velka/"), std::string::npos) << out;
    EXPECT_NE(out.find(root + "w2/"), std::string::npos) << out;

    ASSERT_EQ(chdir(here.c_str()), 0);
}

// The real program, installed under a prefix and started from elsewhere: it finds its data in
// share/velka, writes nothing into the prefix and keeps its settings under the XDG directories.
TEST(Installed, RunsFromAnyDirectoryAndKeepsUserFilesUnderXdg) {
    std::string root = MakeTempDir(), prefix = root + "prefix";
    std::string cmd =
        "cmake --install " + std::string(VELKA_DATA_DIR) + " --prefix " + prefix + " >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string binary = prefix + "/bin/velka";
    ASSERT_EQ(access(binary.c_str(), X_OK), 0);
    for (const char *f : {"/share/velka/sample.wad", "/share/velka/velka.wad", "/share/velka/QUIL00.wad",
                          "/share/applications/velka.desktop", "/share/icons/hicolor/64x64/apps/velka.png"})
        EXPECT_EQ(access((prefix + f).c_str(), R_OK), 0) << f;
    auto files = [&]() {
        std::vector<std::string> names;
        for (auto &e : std::filesystem::recursive_directory_iterator(prefix))
            names.push_back(e.path().string());
        return names;
    };
    std::vector<std::string> before = files();
    ASSERT_TRUE(I_MakeDirectory((root + "elsewhere").c_str()));
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + root + "config", "XDG_DATA_HOME=" + root + "data"};
    RunResult r = RunProgram(binary,
                             {"-iwad", "sample.wad", "+set", "mouse_sensitivity", "2.5", "+map", "MAP01",
                              "+wait", "3", "+screenshot", "+quit"},
                             env, 60, root + "elsewhere");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(files(), before) << "nothing is written into the prefix";
    std::string config = ReadFile(root + "config/velka/velka.cfg");
    EXPECT_NE(config.find("mouse_sensitivity"), std::string::npos) << r.output;
    EXPECT_EQ(access((root + "data/velka/KRAG0000.pcx").c_str(), R_OK), 0) << r.output;
    // The setting is still there at the next start.
    r = RunProgram(binary, {"-iwad", "sample.wad", "+get", "mouse_sensitivity", "+quit"}, env, 60,
                   root + "elsewhere");
    EXPECT_NE(r.output.find("2.5"), std::string::npos) << r.output;
}

TEST(Installed, HelpAndVersion) {
    RunResult r = RunVelka({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char *opt :
         {"-iwad", "-file", "-warp", "+map", "-headless", "-record", "-playdemo", "-config"})
        EXPECT_NE(r.output.find(opt), std::string::npos) << opt;
    r = RunVelka({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "VELKA 1.17\n");
}

// A PNG shot decodes to the same pixels and colours as the PCX of the same screen.
TEST(Screenshots, PngHoldsThePcxPixels) {
    const int w = 37, h = 11;
    std::vector<byte> pixels(size_t(w) * h);
    uint32_t palette[256];
    for (int i = 0; i < w * h; i++) pixels[size_t(i)] = byte(i * 7 + 3);
    for (int c = 0; c < 256; c++)
        palette[c] = uint32_t(c) << 16 | uint32_t(255 - c) << 8 | uint32_t(c * 3 & 255);
    std::string dir = MakeTempDir();
    ASSERT_TRUE(M_WritePNG((dir + "a.png").c_str(), pixels.data(), w, h, palette));
    ASSERT_TRUE(M_WritePCX((dir + "a.pcx").c_str(), pixels.data(), w, h, palette));

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "a.png").c_str()));
    EXPECT_EQ(int(image.width), w);
    EXPECT_EQ(int(image.height), h);
    image.format = PNG_FORMAT_RGB;
    std::vector<byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    for (int i = 0; i < w * h; i++) {
        uint32_t c = palette[pixels[size_t(i)]];
        ASSERT_EQ(rgb[size_t(i) * 3], byte(c >> 16)) << i;
        ASSERT_EQ(rgb[size_t(i) * 3 + 1], byte(c >> 8)) << i;
        ASSERT_EQ(rgb[size_t(i) * 3 + 2], byte(c)) << i;
    }
    // The PCX of the same pixels: its palette at the end, its pixels run-length coded.
    std::string pcx = ReadFile(dir + "a.pcx");
    ASSERT_GT(pcx.size(), 769u);
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(byte(pcx[pcx.size() - 768 + size_t(c) * 3]), byte(palette[c] >> 16));
}
