// Screenshots: the PCX bytes, the automatic names, the pending action's names and a shot of a running level.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c_dispatch.h"
#include "d_main.h"
#include "g_game.h"
#include "i_video.h"
#include "m_shot.h"
#include "test_support.h"
#include "v_video.h"

// Checks screenshots at three levels: the PCX writer's exact bytes, the naming and path rules
// around it, and a separate run of the program on a real level. LE16 reads the low byte first, as
// PCX stores its 16-bit header fields. The in-process tests share Screen, ScreenshotName,
// PendingAction and the working directory, so they set what they need before taking a shot.
static int LE16(const std::string &d, size_t at) { return (byte)d[at] | (byte)d[at + 1] << 8; }

TEST(ScreenShot, PcxBytesOfATinyScreen) {
    const byte pixels[] = {0, 191, 192, 200, 255, 7};
    uint32_t palette[256];
    // Red, green and blue differ from each other in all 256 entries, so swapped channels would
    // fail the comparison.
    for (int i = 0; i < 256; i++)
        palette[i] = (uint32_t)i << 16 | (uint32_t)(255 - i) << 8 | (uint32_t)(i ^ 0x5a);
    std::string path = MakeTempDir() + "/tiny.pcx";
    ASSERT_TRUE(M_WritePCX(path.c_str(), pixels, 3, 2, palette));
    std::string d = ReadFile(path);

    std::string header(128, '\0');
    // The fourth field pair holds the last column and row, not the size: 3 x 2 pixels give 2 and
    // 1.
    const byte fixed[] = {10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0, 3, 0, 2, 0};
    memcpy(&header[0], fixed, sizeof(fixed));
    header[65] = 1;
    header[66] = 3;
    header[68] = 1;
    // A byte with both top bits set marks a run, so values from 192 up need the prefix 0xc1, a run
    // of one, while 191 stays bare. The odd row of 3 gets no padding byte. The closing 12
    // introduces the palette.
    const byte body[] = {0, 191, 0xc1, 192, 0xc1, 200, 0xc1, 255, 7, 12};
    std::string want = header + std::string((const char *)body, sizeof(body));
    for (int i = 0; i < 256; i++) {
        want.push_back((char)i);
        want.push_back((char)(255 - i));
        want.push_back((char)(i ^ 0x5a));
    }
    EXPECT_EQ(d, want);
}

TEST(ScreenShot, AutomaticNamesSkipExistingFiles) {
    std::string dir = MakeTempDir();
    // The shots and the files read back below use relative names, so the directory must change
    // first.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    StartEngine({.commands = true});
    M_InitScreenShots();
    ASSERT_TRUE(V_AllocCanvas(&Screen, 5, 3, 8));
    // Values 0 to 14 stay below 192 and take one byte each, which makes the file size exact.
    // Stepping by pitch leaves any gap between rows out of the pattern.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) Screen.surface->pixels[y * Screen.surface->pitch + x] = (byte)(y * 5 + x);
    ASSERT_TRUE(WriteFile("KRAG0000.pcx", "old"));
    ASSERT_TRUE(WriteFile("krag0001.PCX", "old"));  // names are compared ignoring case
    C_ExecuteText("screenshot");
    EXPECT_EQ(ReadFile("KRAG0000.pcx"), "old");
    EXPECT_EQ(ReadFile("krag0001.PCX"), "old");
    std::string shot = ReadFile("KRAG0002.pcx");
    ASSERT_EQ(shot.size(), 128u + 15 + 1 + 768);
    EXPECT_EQ(LE16(shot, 8), 4);
    EXPECT_EQ(LE16(shot, 10), 2);
    for (int i = 0; i < 15; i++) EXPECT_EQ((byte)shot[128 + i], i) << "the rows are packed";

    char name[64];
    ASSERT_TRUE(M_FreeShotName("", "pcx", name, sizeof(name)));
    EXPECT_STREQ(name, "KRAG0003.pcx");
    // Numbers 0 to 2 are already taken, so this uses up the rest of the range and the next search
    // must fail.
    for (int i = 3; i < SHOT_MAXNUMBER; i++) {
        snprintf(name, sizeof(name), "KRAG%04d.pcx", i);
        ASSERT_TRUE(WriteFile(name, ""));
    }
    EXPECT_FALSE(M_FreeShotName("", "pcx", name, sizeof(name)));
    CaptureOutput();
    C_ExecuteText("screenshot");
    std::string out = CapturedOutput();
    EXPECT_NE(out.find("M_ScreenShot: Delete some screenshots\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("screen shot"), std::string::npos) << out;
}

TEST(ScreenShot, RequestedNamesArePlainFileNames) {
    std::string dir = MakeTempDir();
    // Working one level down makes "../up.pcx" point into the test's own temporary directory,
    // where a stray file can be looked for.
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(chdir((dir + "/sub").c_str()), 0);
    M_InitScreenShots();
    ASSERT_TRUE(V_AllocCanvas(&Screen, 4, 4, 8));
    std::string absolute = dir + "/abs.pcx";
    for (const char *bad : {"../up.pcx", absolute.c_str(), "a\\b.pcx", ".."}) {
        // Each round needs a new copy, because the tic leaves ScreenshotName null even when the
        // name is refused.
        ScreenshotName = strdup(bad);
        PendingAction = GA_SCREENSHOT;
        G_RunTic();
        EXPECT_EQ(PendingAction, GA_NOTHING);
        EXPECT_EQ(ScreenshotName, nullptr);
    }
    EXPECT_NE(access((dir + "/up.pcx").c_str(), F_OK), 0);
    EXPECT_NE(access(absolute.c_str(), F_OK), 0);
    ScreenshotName = strdup("plain.pcx");
    PendingAction = GA_SCREENSHOT;
    G_RunTic();
    EXPECT_EQ(ReadFile("plain.pcx").size(), 128u + 16 + 769);
}

// The real program: a shot of MAP01 into a path of the user's choosing, taken
// even though "quit" follows at once.
TEST(ScreenShot, ShotOfARunningLevel) {
    std::string dir = MakeTempDir();
    std::string shot = dir + "/shots/map01.pcx";
    ASSERT_EQ(mkdir((dir + "/shots").c_str(), 0700), 0);
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-config", dir + "/velka.cfg", "+map", "MAP01",
                            "+wait", "35", "+screenshot", shot, "+quit"},
                           60, dir);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("screen shot\n"), std::string::npos) << r.output;
    std::string d = ReadFile(shot);
    // Guarantees a whole header before its fields are read by index.
    ASSERT_GT(d.size(), 128u + 769);
    EXPECT_EQ((byte)d[0], 10);
    EXPECT_EQ((byte)d[1], 5);
    int width = LE16(d, 8) + 1, height = LE16(d, 10) + 1;
    // Bytes per row equal the width, so the walk below can count width * height pixels without
    // skipping padding.
    EXPECT_EQ(LE16(d, 66), width);
    // Walk the pixels: every marker byte carries one value of 192 or more.
    size_t at = 128, pixels = 0, distinct = 0;
    bool seen[256] = {};
    // Stops at the pixel count or at the end of the data; the check after the loop tells a
    // truncated file from a complete one.
    while (pixels < (size_t)width * height && at < d.size()) {
        byte b = (byte)d[at++];
        if (b >= 0xc0) {
            ASSERT_EQ(b, 0xc1);
            ASSERT_LT(at, d.size());
            b = (byte)d[at++];
            ASSERT_GE(b, 0xc0);
        }
        if (!seen[b]) distinct++;
        seen[b] = true;
        pixels++;
    }
    EXPECT_EQ(pixels, (size_t)width * height);
    // Exactly the marker 12 and 256 * 3 palette bytes must remain, which also keeps the reads
    // below in range.
    ASSERT_EQ(d.size(), at + 769);
    EXPECT_EQ((byte)d[at], 12);
    EXPECT_GT(distinct, 4u) << "the level is drawn";
    EXPECT_NE(d.substr(at + 1), std::string(768, '\0')) << "the palette is there";
}

TEST(ScreenShot, CdromShotsGoToTheDataDirectory) {
    std::string data = MakeTempDir();
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_EQ(mkdir((data + "velkadat").c_str(), 0700), 0);
    std::string here = MakeTempDir();
    ASSERT_EQ(chdir(here.c_str()), 0);
    SetArgs({"-cdrom"});
    ASSERT_TRUE(V_AllocCanvas(&Screen, 4, 4, 8));
    // A null name asks for an automatic one.
    M_ScreenShot(nullptr);
    EXPECT_EQ(ReadFile(data + "velkadat/KRAG0000.pcx").size(), 128u + 16 + 769);
    EXPECT_NE(access((here + "KRAG0000.pcx").c_str(), F_OK), 0);
}
