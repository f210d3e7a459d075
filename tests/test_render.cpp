// The renderer: view window tables, point location, the no-holes check on the sample maps, golden frames, pool growth.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "i_system.h"
#include "m_fixed.h"
#include "p_info.h"
#include "p_setup.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_segs.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// The sample data with its compiled maps, a screen of the given size, the renderer started.
static void StartSampleGame(int width, int height) {
    Z_StartupBytes(64 << 20);
    C_CreateStaticCVars();
    std::string base = DataPath("sample.wad"), maps = DataPath("gen/samplemaps.wad");
    const char *files[] = {base.c_str(), maps.c_str(), nullptr};
    W_InitMultipleFiles(files);
    ASSERT_TRUE(V_LoadGamePalette("PLAYPAL"));
    ASSERT_TRUE(V_AllocCanvas(&Screen, width, height, 8));
    V_BuildColormaps();
    V_BuildBlendTables();
    R_StartRenderer();
    R_LoadSpriteDefs(SpriteNames, 1);
}

static void SetScreenSize(int width, int height) {
    V_UnlockCanvas(&Screen);
    ASSERT_TRUE(V_AllocCanvas(&Screen, width, height, 8));
}

// A point well inside a subsector: the average of its seg ends.
static bool SubsectorPoint(int i, Fixed *x, Fixed *y) {
    const Subsector *ss = &subsectors[i];
    if (ss->numlines <= 0) return false;
    int64_t sx = 0, sy = 0;
    for (int k = 0; k < ss->numlines; k++) {
        const Seg *seg = &segs[ss->firstline + k];
        sx += (int64_t)seg->v1->x + seg->v2->x;
        sy += (int64_t)seg->v1->y + seg->v2->y;
    }
    *x = (Fixed)(sx / (2 * ss->numlines));
    *y = (Fixed)(sy / (2 * ss->numlines));
    if (R_SubsectorAt(*x, *y) != ss) return false;
    // Keep a body's width away from every line, as a player would stand.
    for (int i = 0; i < numlines; i++) {
        double ax = lines[i].v1->x, ay = lines[i].v1->y, bx = lines[i].v2->x, by = lines[i].v2->y;
        double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        double t = len > 0 ? ((*x - ax) * dx + (*y - ay) * dy) / len : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        double ex = ax + t * dx - *x, ey = ay + t * dy - *y;
        if (ex * ex + ey * ey < 16.0 * 16.0 * FRACUNIT * FRACUNIT) return false;
    }
    return true;
}

struct Viewpoint {
    Fixed x, y, z;
    Angle angle;
    Fixed pitch;
};

// Up to count viewpoints spread over the subsectors of the level, eye high above the floor,
// each looking in the eight directions in turn.
static std::vector<Viewpoint> Viewpoints(int count) {
    std::vector<Viewpoint> v;
    int step = numsubsectors / count > 0 ? numsubsectors / count : 1;
    for (int i = 0; i < numsubsectors && (int)v.size() < count; i += step) {
        Fixed x, y;
        if (!SubsectorPoint(i, &x, &y)) continue;
        const Sector *s = subsectors[i].sector;
        if (s->ceilingheight - s->floorheight < 8 * FRACUNIT) continue;
        Fixed z = s->floorheight + 41 * FRACUNIT;
        if (z > s->ceilingheight - 4 * FRACUNIT) z = (s->floorheight + s->ceilingheight) / 2;
        v.push_back({x, y, z, (Angle)(v.size() % 8) * ANG45 + 0x1234567, 0});
    }
    return v;
}

// Renders one view into a screen filled with colour first; returns the view window's pixels.
static std::vector<byte> RenderView(const Viewpoint &vp, byte fill) {
    V_LockCanvas(&Screen);
    for (int y = 0; y < Screen.height; y++) memset(Screen.buffer + (size_t)y * Screen.pitch, fill, (size_t)Screen.width);
    R_PrepareViewPoint(vp.x, vp.y, vp.z, vp.angle, vp.pitch);
    R_RenderView();
    std::vector<byte> pixels;
    for (int y = 0; y < RealViewHeight; y++) {
        const byte *row = Screen.buffer + (size_t)(y + ViewWindowY) * Screen.pitch + ViewWindowX;
        pixels.insert(pixels.end(), row, row + RealViewWidth);
    }
    V_UnlockCanvas(&Screen);
    return pixels;
}

static uint64_t Checksum(const std::vector<byte> &pixels) {
    uint64_t h = 1469598103934665603ull;
    for (byte b : pixels) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Pixels that the two fills leave different were drawn by nothing.
static int CountHoles(const Viewpoint &vp) {
    std::vector<byte> a = RenderView(vp, 0), b = RenderView(vp, 255);
    int holes = 0;
    for (size_t i = 0; i < a.size(); i++) holes += a[i] != b[i];
    return holes;
}

//
// Tables and point location.
//

TEST(RenderTables, AngleToColumnIsMonotoneAndColumnsMapBack) {
    StartSampleGame(320, 200);
    const int sizes[][2] = {{320, 200}, {640, 400}, {1280, 1024}, {800, 600}, {1024, 768}};
    for (auto &size : sizes) {
        SetScreenSize(size[0], size[1]);
        for (int blocks : {3, 7, 10, 11}) {
            R_RequestViewSize(blocks);
            R_ApplyViewSize();
            for (int i = 1; i < FINEANGLES / 2; i++) ASSERT_LE(AngleToX[i], AngleToX[i - 1]) << size[0] << " " << i;
            EXPECT_EQ(AngleToX[0], ViewWidth);
            EXPECT_EQ(AngleToX[FINEANGLES / 2 - 1], 0);
            for (int x = 1; x <= ViewWidth; x++) ASSERT_LE((int32_t)XToAngle[x], (int32_t)XToAngle[x - 1]);
            EXPECT_EQ(ClipAngle, XToAngle[0]);
            EXPECT_EQ(ClipAngle, 0u - XToAngle[ViewWidth]);
            // The centre column looks straight ahead.
            EXPECT_LT((int32_t)XToAngle[CenterX] < 0 ? -(int32_t)XToAngle[CenterX] : (int32_t)XToAngle[CenterX], (int32_t)(ANG90 / ViewWidth * 2));
        }
    }
}

TEST(RenderTables, ViewSizesFollowTheBlocks) {
    StartSampleGame(320, 200);
    struct Case {
        int w, h, blocks, vw, vh;
    } cases[] = {
        {320, 200, 10, 320, 168}, {320, 200, 11, 320, 200}, {320, 200, 12, 320, 200},
        {320, 200, 5, 160, 80},   {640, 480, 9, 576, 400},  {1280, 1024, 10, 1280, 992},
    };
    for (const Case &c : cases) {
        SetScreenSize(c.w, c.h);
        R_RequestViewSize(c.blocks);
        R_ApplyViewSize();
        EXPECT_EQ(ViewWidth, c.vw) << c.w << "x" << c.h << " blocks " << c.blocks;
        EXPECT_EQ(ViewHeight, c.vh) << c.w << "x" << c.h << " blocks " << c.blocks;
        EXPECT_EQ(CenterY, ViewHeight / 2);
        EXPECT_STREQ(C_LookupCVar("r_viewsize")->text, (std::to_string(c.vw) + " x " + std::to_string(c.vh)).c_str());
    }
    C_AssignCVar("screenblocks", "15");
    EXPECT_EQ(ScreenBlocks, 12);
    EXPECT_STREQ(C_LookupCVar("screenblocks")->text, "12");
    C_AssignCVar("screenblocks", "2");
    EXPECT_EQ(ScreenBlocks, 3);
}

TEST(RenderTables, DetailModesHalveOnlyWhatTheColumnMethodAllows) {
    StartSampleGame(640, 400);
    R_RequestViewSize(11);
    struct Case {
        const char *method, *detail;
        int vw, vh;
    } cases[] = {
        {"0", "0", 640, 400}, {"0", "1", 320, 400}, {"0", "2", 640, 200}, {"0", "3", 320, 200},
        {"1", "1", 640, 400}, {"1", "3", 640, 200},
    };
    for (const Case &c : cases) {
        C_AssignCVar("r_columnmethod", c.method);
        C_AssignCVar("r_detail", c.detail);
        R_ApplyViewSize();
        EXPECT_EQ(ViewWidth, c.vw) << c.method << "/" << c.detail;
        EXPECT_EQ(ViewHeight, c.vh) << c.method << "/" << c.detail;
    }
    C_AssignCVar("r_detail", "7");
    EXPECT_STREQ(C_LookupCVar("r_detail")->text, "3");
}

// The sector around a point found without the tree: the nearest line a ray to the east
// meets, and the side of it the point is on; null outside the map or on a vertex's row.
static Sector *SectorByRay(Fixed px, Fixed py) {
    double best = 1e30;
    const Line *hit = nullptr;
    for (int i = 0; i < numlines; i++) {
        const Line *l = &lines[i];
        if (l->v1->y == py || l->v2->y == py) return nullptr;
        if ((l->v1->y > py) == (l->v2->y > py)) continue;
        double x = l->v1->x + (double)(py - l->v1->y) * (l->v2->x - l->v1->x) / (l->v2->y - l->v1->y);
        if (x > px && x < best) best = x, hit = l;
    }
    if (!hit) return nullptr;
    int side = R_SideOfLine(px, py, hit->v1->x, hit->v1->y, (int64_t)hit->v2->x - hit->v1->x, (int64_t)hit->v2->y - hit->v1->y);
    int s = hit->sidenum[side];
    return s >= 0 ? sides[s].sector : nullptr;
}

TEST(RenderTables, SubsectorAtAgreesWithABruteForceSearch) {
    StartSampleGame(320, 200);
    for (const char *map : {"MAP01", "MAP02", "MAP03"}) {
        P_OpenMap(map, 0);
        ASSERT_GT(numsubsectors, 0);
        Fixed minx = INT32_MAX, maxx = INT32_MIN, miny = INT32_MAX, maxy = INT32_MIN;
        for (int i = 0; i < numvertexes; i++) {
            minx = std::min(minx, vertexes[i].x), maxx = std::max(maxx, vertexes[i].x);
            miny = std::min(miny, vertexes[i].y), maxy = std::max(maxy, vertexes[i].y);
        }
        // A grid of points at odd fractions, so that rays never pass through vertices.
        int checked = 0;
        for (int gy = 0; gy < 97; gy++) {
            for (int gx = 0; gx < 97; gx++) {
                Fixed x = minx + (Fixed)((int64_t)(maxx - minx) * gx / 97) + 0x3571;
                Fixed y = miny + (Fixed)((int64_t)(maxy - miny) * gy / 97) + 0x1d3b;
                Sector *expected = SectorByRay(x, y);
                if (!expected) continue;
                // The point is inside its subsector's own seg lines.
                const Subsector *ss = R_SubsectorAt(x, y);
                ASSERT_EQ(ss->sector, expected) << map << " at " << x / 65536.0 << ", " << y / 65536.0;
                for (int k = 0; k < ss->numlines; k++) EXPECT_EQ(R_SideOfSeg(x, y, &segs[ss->firstline + k]), 0);
                checked++;
            }
        }
        EXPECT_GT(checked, 500) << map;
    }
}

//
// Whole frames.
//

TEST(RenderFrames, NoHolesOnTheSampleMapsAtEveryModeAndMethod) {
    StartSampleGame(320, 200);
    struct Mode {
        int w, h, blocks;
        const char *method, *detail;
    } modes[] = {
        {320, 200, 12, "1", "0"}, {320, 200, 10, "0", "0"}, {640, 400, 11, "1", "2"},
        {640, 480, 7, "0", "3"},  {1280, 1024, 12, "1", "0"}, {1024, 768, 12, "0", "1"},
    };
    for (const char *map : {"MAP01", "MAP02", "MAP03"}) {
        P_OpenMap(map, 0);
        std::vector<Viewpoint> views = Viewpoints(24);
        ASSERT_FALSE(views.empty());
        for (const Mode &m : modes) {
            SetScreenSize(m.w, m.h);
            R_RequestViewSize(m.blocks);
            C_AssignCVar("r_columnmethod", m.method);
            C_AssignCVar("r_detail", m.detail);
            for (size_t i = 0; i < views.size(); i++) {
                // Larger screens check fewer views to stay quick.
                if (m.w > 640 && i % 4) continue;
                EXPECT_EQ(CountHoles(views[i]), 0) << map << " " << m.w << "x" << m.h << " view " << i;
            }
        }
    }
}

TEST(RenderFrames, FreeLookKeepsTheViewFilled) {
    StartSampleGame(640, 400);
    R_RequestViewSize(12);
    P_OpenMap("MAP01", 0);
    std::vector<Viewpoint> views = Viewpoints(12);
    for (Fixed pitch : {-0x4000, 0x4000, -0x8000, 0x8000}) {
        for (Viewpoint v : views) {
            v.pitch = pitch;
            EXPECT_EQ(CountHoles(v), 0) << pitch;
        }
    }
}

TEST(RenderFrames, ColumnMethodsAgreeOnGeometry) {
    // Both methods cover the same pixels; only the per-quad lighting may differ.
    StartSampleGame(320, 200);
    R_RequestViewSize(12);
    P_OpenMap("MAP01", 0);
    for (const Viewpoint &v : Viewpoints(8)) {
        C_AssignCVar("r_columnmethod", "0");
        C_AssignCVar("r_drawflat", "1");
        std::vector<byte> one = RenderView(v, 0);
        C_AssignCVar("r_columnmethod", "1");
        std::vector<byte> four = RenderView(v, 0);
        EXPECT_EQ(one, four);
        C_AssignCVar("r_drawflat", "0");
    }
}

TEST(RenderFrames, GrowingPoolsGiveTheSameImage) {
    StartSampleGame(1280, 1024);
    R_RequestViewSize(12);
    P_OpenMap("MAP02", 0);
    std::vector<Viewpoint> views = Viewpoints(6);
    std::vector<uint64_t> first;
    for (const Viewpoint &v : views) {
        // Every frame starts from the smallest pools and grows them while it is drawn.
        MaxDrawnWalls = 1;
        MaxOpenings = 0;
        first.push_back(Checksum(RenderView(v, 7)));
    }
    EXPECT_GT(MaxDrawnWalls, 1);
    EXPECT_GE(MaxOpenings, 16384);
    // Now the pools are as large as the frames need.
    for (size_t i = 0; i < views.size(); i++) EXPECT_EQ(Checksum(RenderView(views[i], 7)), first[i]);
}
