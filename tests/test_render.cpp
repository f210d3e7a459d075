// The renderer: view window tables, point location, the no-holes check on the sample maps, golden frames, pool growth.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "g_game.h"
#include "g_level.h"
#include "g_state.h"
#include "i_system.h"
#include "i_video.h"
#include "p_effect.h"
#include "p_mobj.h"
#include "m_fixed.h"
#include "p_info.h"
#include "p_maputl.h"
#include "p_poly.h"
#include "p_setup.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_segs.h"
#include "wad_writer.h"
#include "mini_game.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// The sample data with its compiled maps, a screen of the given size, the renderer started.
static void StartSampleGame(int width, int height) {
    ASSERT_TRUE(StartEngine({.zone = 64 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad"), DataPath("gen/samplemaps.wad")},
                             .palette = true,
                             .width = width,
                             .height = height,
                             .sprites = true}));
}

static void SetScreenSize(int width, int height) {
    V_UnlockCanvas(&Screen);
    ASSERT_TRUE(V_AllocCanvas(&Screen, width, height, 8));
}

// Whether the line is one of a polyobject's, which the level moved from where the nodes were built.
static bool PolyobjLine(const Line *line) {
    for (int p = 0; p < NumPolyObjects; p++)
        for (int k = 0; k < PolyObjects[p].numsegs; k++)
            if (PolyObjects[p].segs[k]->linedef == line) return true;
    return false;
}

// Whether the sector is one that a polyobject was built in: its lines have left, so the area where
// they waited has no walls around it and its subsectors no longer bound it.
static bool PolyobjHold(const Sector *sector) {
    for (int p = 0; p < NumPolyObjects; p++)
        for (int k = 0; k < PolyObjects[p].numsegs; k++)
            if (PolyObjects[p].segs[k]->frontsector == sector) return true;
    return false;
}

// A point well inside a subsector: the average of its seg ends.
static bool SubsectorPoint(int i, Fixed *x, Fixed *y) {
    const Subsector *ss = &subsectors[i];
    if (ss->numlines <= 0 || PolyobjHold(ss->sector)) return false;
    int64_t sx = 0, sy = 0;
    for (int k = 0; k < ss->numlines; k++) {
        const Seg *seg = &segs[ss->firstline + k];
        sx += (int64_t)seg->v1->x + seg->v2->x;
        sy += (int64_t)seg->v1->y + seg->v2->y;
    }
    *x = (Fixed)(sx / (2 * ss->numlines));
    *y = (Fixed)(sy / (2 * ss->numlines));
    if (P_SubsectorAt(*x, *y) != ss) return false;
    // Keep a body's width away from every line, as a player would stand.
    for (int l = 0; l < numlines; l++) {
        double ax = lines[l].v1->x, ay = lines[l].v1->y, bx = lines[l].v2->x, by = lines[l].v2->y;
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
    for (int y = 0; y < Screen.height; y++)
        memset(Screen.buffer + (size_t)y * Screen.pitch, fill, (size_t)Screen.width);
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
            for (int i = 1; i < FINEANGLES / 2; i++)
                ASSERT_LE(AngleToX[i], AngleToX[i - 1]) << size[0] << " " << i;
            EXPECT_EQ(AngleToX[0], ViewWidth);
            EXPECT_EQ(AngleToX[FINEANGLES / 2 - 1], 0);
            for (int x = 1; x <= ViewWidth; x++) ASSERT_LE((int32_t)XToAngle[x], (int32_t)XToAngle[x - 1]);
            EXPECT_EQ(ClipAngle, XToAngle[0]);
            EXPECT_EQ(ClipAngle, 0u - XToAngle[ViewWidth]);
            // The centre column looks straight ahead.
            EXPECT_LT(
                (int32_t)XToAngle[CenterX] < 0 ? -(int32_t)XToAngle[CenterX] : (int32_t)XToAngle[CenterX],
                (int32_t)(ANG90 / ViewWidth * 2));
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
        EXPECT_STREQ(C_LookupCVar("r_viewsize")->text,
                     (std::to_string(c.vw) + " x " + std::to_string(c.vh)).c_str());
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
        {"0", "0", 640, 400}, {"0", "1", 320, 400}, {"0", "2", 640, 200},
        {"0", "3", 320, 200}, {"1", "1", 640, 400}, {"1", "3", 640, 200},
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

// The shape a map unit takes on the monitor, and the field of view, at each frame shape: the
// look of 320x200 on a 4:3 monitor (a unit 1.2 times as tall as wide, 90 degrees across) in every
// mode; a 16:9 frame sees wider with the height of view of a 4:3 frame as tall.
TEST(RenderTables, ProjectionFollowsTheShapeTheFrameIsShownAt) {
    StartSampleGame(320, 200);
    R_RequestViewSize(12);
    struct Case {
        int w, h;
        double clipdegrees;  // half the field of view across
    } cases[] = {
        {320, 200, 45},   {640, 400, 45},     {640, 480, 45}, {1024, 768, 45},
        {1280, 1024, 45}, {1280, 720, 53.13}, {960, 720, 45},
    };
    double vertical720[2] = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SetScreenSize(c.w, c.h);
        R_ApplyViewSize();
        int aw, ah;
        I_FrameAspect(c.w, c.h, &aw, &ah);
        // Width over height of a screen pixel on the monitor.
        double pixel = (double)aw / ah * c.h / c.w;
        double unit = (double)VerticalProjection / Projection / pixel;
        EXPECT_NEAR(unit, 1.2, 0.01);
        EXPECT_NEAR(ClipAngle / 4294967296.0 * 360, c.clipdegrees, 0.2);
        // The weapon has the shape it has at 320x200, and its height on the monitor (its width
        // on frames narrower than 4:3, which see taller).
        EXPECT_NEAR((double)WeaponYScale / WeaponXScale / pixel, 1.2, 0.01);
        if (aw * 3 >= ah * 4) EXPECT_NEAR((double)WeaponYScale * 200 / c.h, 65536, 700);
        else EXPECT_NEAR((double)WeaponXScale * 320 / c.w, 65536, 700);
        if (c.h == 720) vertical720[c.w == 1280] = VerticalProjection;
    }
    EXPECT_EQ(vertical720[0], vertical720[1]);  // 16:9 sees as high as 4:3 of the same height
    int aw, ah;
    I_FrameAspect(320, 200, &aw, &ah);
    EXPECT_EQ(aw * 10 + ah, 43);
    I_FrameAspect(1280, 720, &aw, &ah);
    EXPECT_EQ(aw * 10000 + ah, 12800720);
}

// The sector around a point found without the tree: the nearest line a ray to the east
// meets, and the side of it the point is on; null outside the map or on a vertex's row.
// Polyobjects are not part of the tree: their lines are passed over.
static Sector *SectorByRay(Fixed px, Fixed py) {
    double best = 1e30;
    const Line *hit = nullptr;
    for (int i = 0; i < numlines; i++) {
        const Line *l = &lines[i];
        if (PolyobjLine(l)) continue;
        if (l->v1->y == py || l->v2->y == py) return nullptr;
        if ((l->v1->y > py) == (l->v2->y > py)) continue;
        double x = l->v1->x + (double)(py - l->v1->y) * (l->v2->x - l->v1->x) / (l->v2->y - l->v1->y);
        if (x > px && x < best) best = x, hit = l;
    }
    if (!hit) return nullptr;
    int side = P_SideOfLine(px, py, hit->v1->x, hit->v1->y, (int64_t)hit->v2->x - hit->v1->x,
                            (int64_t)hit->v2->y - hit->v1->y);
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
                if (!expected || PolyobjHold(expected)) continue;
                // The point is inside its subsector's own seg lines.
                const Subsector *ss = P_SubsectorAt(x, y);
                ASSERT_EQ(ss->sector, expected) << map << " at " << x / 65536.0 << ", " << y / 65536.0;
                for (int k = 0; k < ss->numlines; k++)
                    EXPECT_EQ(R_SideOfSeg(x, y, &segs[ss->firstline + k]), 0);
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
        {320, 200, 12, "1", "0"}, {320, 200, 10, "0", "0"},   {640, 400, 11, "1", "2"},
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

// Rows of a whole number of 256-byte blocks are padded (the pitch is larger than the width):
// every drawer steps rows by the pitch and leaves the padding alone.
TEST(RenderFrames, PaddedRowsKeepTheirPaddingUntouched) {
    StartSampleGame(320, 200);
    P_OpenMap("MAP02", 0);
    std::vector<Viewpoint> views = Viewpoints(6);
    ASSERT_FALSE(views.empty());
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 1024}, std::pair{2048, 1024}}) {
        SetScreenSize(w, h);
        R_RequestViewSize(12);
        ASSERT_GT(Screen.pitch, Screen.width) << w;
        EXPECT_NE(Screen.pitch % 256, 0) << w;
        V_LockCanvas(&Screen);
        memset(Screen.buffer, 0xa5, (size_t)Screen.pitch * (size_t)Screen.height);
        V_UnlockCanvas(&Screen);
        for (const Viewpoint &v : views) {
            RenderView(v, 0);
            V_LockCanvas(&Screen);
            int touched = 0;
            for (int y = 0; y < Screen.height; y++)
                for (int x = Screen.width; x < Screen.pitch; x++)
                    touched += Screen.buffer[y * Screen.pitch + x] != 0xa5;
            V_UnlockCanvas(&Screen);
            EXPECT_EQ(touched, 0) << w << "x" << h;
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

//
// Drawers, column runs and planes on a screen without a level.
//

// A screen of that size with the view set up over no level.
static void StartBareView(int width, int height) {
    StartSampleGame(width, height);
    R_RequestViewSize(12);
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(0, 0, 0, 0, 0);
}

static int CountPixels(byte value) {
    int n = 0;
    for (int y = 0; y < Screen.height; y++)
        for (int x = 0; x < Screen.width; x++) n += Screen.buffer[(size_t)y * Screen.pitch + x] == value;
    return n;
}

static void FillScreen(byte value) {
    for (int y = 0; y < Screen.height; y++)
        memset(Screen.buffer + (size_t)y * Screen.pitch, value, (size_t)Screen.width);
}

TEST(RenderDrawers, ColumnRowsAreInclusive) {
    StartBareView(320, 200);
    static byte texels[256], identity[256];
    for (int i = 0; i < 256; i++) texels[i] = 5, identity[i] = (byte)i;
    FillScreen(0);
    Dc = {};
    Dc.source = texels;
    Dc.mask = 127;
    Dc.colormap = identity;
    Dc.iscale = FRACUNIT;
    Dc.x = 10;
    Dc.yl = Dc.yh = 50;
    R_DrawColumn();
    EXPECT_EQ(CountPixels(5), 1);
    EXPECT_EQ(RowStart[50][ColumnOffset[10]], 5);
    Dc.yl = 60;
    Dc.yh = 59;
    R_DrawColumn();
    EXPECT_EQ(CountPixels(5), 1);
    // A span from the first column to the last covers the row.
    Ds = {};
    Ds.source = texels;
    Ds.colormap = identity;
    Ds.y = 20;
    Ds.x1 = 0;
    Ds.x2 = ViewWidth - 1;
    R_DrawSpan();
    EXPECT_EQ(CountPixels(5), 1 + ViewWidth);
}

TEST(RenderDrawers, FarRowsOfALargeStepWrapTheTexelPosition) {
    StartBareView(320, 200);
    static byte texels[256], identity[256];
    for (int i = 0; i < 256; i++) texels[i] = (byte)i, identity[i] = (byte)i;
    Dc = {};
    Dc.source = texels;
    Dc.mask = 255;
    Dc.colormap = identity;
    Dc.x = 3;
    // 200 rows above the centre at 256 texels a row reach beyond what an int holds.
    Dc.iscale = 0x1000000 + 0x10000 * 3;
    Dc.texturemid = 0x123456;
    CenterY = 190;
    Dc.yl = 0;
    Dc.yh = 9;
    R_DrawColumn();
    for (int y = Dc.yl; y <= Dc.yh; y++) {
        uint32_t frac = (uint32_t)Dc.texturemid + (uint32_t)(y - CenterY) * (uint32_t)Dc.iscale;
        EXPECT_EQ(RowStart[y][ColumnOffset[3]], (frac >> 16) & 255) << y;
    }
}

TEST(RenderDrawers, FuzzKeepsOffTheEdgeRowsAndAdvances) {
    StartBareView(320, 200);
    const byte *shade = DefaultColormap.maps + 6 * 256;
    int colour = 0;
    while (colour < 255 && shade[colour] == colour) colour++;
    FillScreen((byte)colour);
    FuzzPos = 7;
    Dc.x = 20;
    Dc.yl = 0;
    Dc.yh = ViewHeight - 1;
    R_DrawFuzzColumn();
    EXPECT_EQ(RowStart[0][ColumnOffset[20]], colour);
    EXPECT_EQ(RowStart[ViewHeight - 1][ColumnOffset[20]], colour);
    // Row 1 reads an untouched neighbour; later rows may read shaded ones.
    EXPECT_EQ(RowStart[1][ColumnOffset[20]], shade[colour]);
    EXPECT_NE(RowStart[ViewHeight - 2][ColumnOffset[20]], colour);
    EXPECT_EQ(FuzzPos, (7 + (ViewHeight - 2) + 3) & 63);
}

TEST(RenderDrawers, FourColumnRunsBatchAlignedQuadsAndPairs) {
    StartBareView(320, 200);
    struct Case {
        int x1, x2;
        const char *expected;  // per column: s single, b batched
    } cases[] = {
        {5, 17, "sbbbbbbbbbbbb"}, {5, 6, "ss"}, {6, 7, "bb"}, {8, 10, "bbs"}, {3, 3, "s"}, {0, 3, "bbbb"},
    };
    for (const Case &c : cases) {
        std::string got;
        ColumnMethod = 1;
        R_ColumnRun(c.x1, c.x2, R_DrawColumn, QUAD_OPAQUE, [&](int x) {
            EXPECT_EQ(Dc.x, x);
            got += R_PieceFunc == R_DrawColumn ? 's' : 'b';
        });
        EXPECT_EQ(got, c.expected) << c.x1 << ".." << c.x2;
        got.clear();
        ColumnMethod = 0;
        R_ColumnRun(c.x1, c.x2, R_DrawColumn, QUAD_OPAQUE, [&](int) { got += 's'; });
        EXPECT_EQ(got, std::string(c.x2 - c.x1 + 1, 's'));
    }
}

TEST(RenderPlanes, LookupSharesMatchingPlanesAndExtendSplitsOnUsedColumns) {
    StartBareView(320, 200);
    R_ResetPlanes();
    PlaneLightTables = DefaultColormap.maps;
    VisiblePlane *a = R_LookupPlane(16 * FRACUNIT, 1, 160, 0, 0);
    EXPECT_EQ(R_LookupPlane(16 * FRACUNIT, 1, 160, 0, 0), a);
    EXPECT_NE(R_LookupPlane(16 * FRACUNIT, 1, 160, FRACUNIT, 0), a);
    // Same height, flat, light and offsets under other light tables: a plane of its own.
    static byte othertables[LIGHTTABLES_SIZE];
    PlaneLightTables = othertables;
    EXPECT_NE(R_LookupPlane(16 * FRACUNIT, 1, 160, 0, 0), a);
    PlaneLightTables = DefaultColormap.maps;
    // Every sky of one picture is one plane, whatever its height and light.
    VisiblePlane *sky = R_LookupPlane(128 * FRACUNIT, SkyFlatNum, 144, 0, 0);
    EXPECT_EQ(R_LookupPlane(300 * FRACUNIT, SkyFlatNum, 255, 0, 0), sky);
    EXPECT_NE(R_LookupPlane(300 * FRACUNIT, SKY2_PICTURE, 255, 0, 0), sky);

    EXPECT_EQ(R_ExtendPlane(a, 10, 19), a);
    a->top[12] = 40;
    a->bottom[12] = 50;
    EXPECT_EQ(R_ExtendPlane(a, 20, 30), a);  // no used column in common: the plane widens
    EXPECT_EQ(a->minx, 10);
    EXPECT_EQ(a->maxx, 30);
    VisiblePlane *b = R_ExtendPlane(a, 5, 12);
    ASSERT_NE(b, a);
    EXPECT_EQ(b->minx, 5);
    EXPECT_EQ(b->maxx, 12);
    EXPECT_EQ(b->height, a->height);
    EXPECT_EQ(b->picture, a->picture);
    EXPECT_EQ(b->top[12], PLANE_UNUSED);
}

TEST(RenderPlanes, ShortSkiesStretchUnlessFreeLookIsOff) {
    StartBareView(320, 200);
    int shortsky = -1;
    for (int i = 1; i < NumTextures && shortsky < 0; i++)
        if (TextureHeight[i] == 128 * FRACUNIT) shortsky = i;
    ASSERT_GE(shortsky, 0);
    Sky1Texture = Sky2Texture = shortsky;
    R_SetupSky();
    EXPECT_TRUE(SkyStretch);
    EXPECT_EQ(SkyTextureMid, 100 * FRACUNIT);
    C_AssignCVar("dmflags", "131072");
    R_SetupSky();
    EXPECT_FALSE(SkyStretch);
    C_AssignCVar("dmflags", "0");
    C_AssignCVar("r_stretchsky", "0");
    EXPECT_FALSE(SkyStretch);
    C_AssignCVar("r_stretchsky", "1");
    EXPECT_TRUE(SkyStretch);
}

// A room open to the sky, in the mini base with its 256-row sky.
static const char *SkyMap = R"(
map MAP01
format classic
sector yard floor 0 ceiling 192 ceilingflat F_SKY1 walls WALL1
  loop 0 0  0 512  512 512  512 0
thing 64 256 type 1 angle 0
)";

TEST(RenderPlanes, TallSkiesNeverStretchAndAreDrawn) {
    std::string path = WriteMiniGame(MakeTempDir(), {SkyMap});
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {path},
                             .palette = true,
                             .width = 320,
                             .height = 200,
                             .map = "MAP01"}));
    R_RequestViewSize(12);
    int shortsky = R_FindTexture("WALL1"), tallsky = R_FindTexture("SKYTALL");
    ASSERT_GT(tallsky, 0);
    ASSERT_GT(TextureHeight[tallsky], 128 * FRACUNIT);
    Sky1Texture = Sky2Texture = tallsky;
    R_SetupSky();
    EXPECT_FALSE(SkyStretch);
    EXPECT_EQ(SkyTextureMid, 200 * FRACUNIT);
    // The sky's patch is of colours 40 to 47, which nothing else in the room uses.
    Viewpoint v = {64 * FRACUNIT, 256 * FRACUNIT, 41 * FRACUNIT, 0, 0};
    int skypixels = 0;
    for (byte b : RenderView(v, 0)) skypixels += b >= 40 && b < 48;
    EXPECT_GT(skypixels, 320 * 20);
    // Skies of two heights: sky 1 is used for both.
    Sky2Texture = shortsky;
    CaptureOutput();
    R_SetupSky();
    EXPECT_NE(CapturedOutput().find("Both sky textures must be the same height."), std::string::npos);
}

// The rows a sky column shows, wrapped at the texture's own height as the drawers step them.
TEST(RenderPlanes, SkyRowsWrapAtTheTexturesHeight) {
    StartBareView(320, 200);
    static byte column[200], behind[200], wrapped[256];
    for (int i = 0; i < 200; i++) column[i] = i % 3 ? (byte)(1 + i % 250) : 0, behind[i] = (byte)(250 - i);
    for (Fixed iscale : {FRACUNIT, FRACUNIT / 2, FRACUNIT * 3 / 2}) {
        for (int centre : {-300, 0, 100, 400}) {
            Dc.iscale = iscale;
            Dc.texturemid = 100 * FRACUNIT;
            CenterY = centre;
            Dc.yl = 0;
            Dc.yh = 167;
            for (const byte *back : {(const byte *)nullptr, (const byte *)behind}) {
                memset(wrapped, 0xee, sizeof(wrapped));
                R_WrapSkyRows(wrapped, column, back, 200);
                uint32_t frac = (uint32_t)Dc.texturemid + (uint32_t)(Dc.yl - CenterY) * (uint32_t)Dc.iscale;
                for (int y = Dc.yl; y <= Dc.yh; y++, frac += (uint32_t)Dc.iscale) {
                    int64_t r = ((int64_t)(y - CenterY) * Dc.iscale + Dc.texturemid) >> FRACBITS;
                    int row = (int)(((r % 200) + 200) % 200);
                    byte want = column[row] || !back ? column[row] : back[row];
                    ASSERT_EQ(wrapped[(frac >> 16) & 255], want) << iscale << " " << centre << " row " << y;
                }
            }
        }
    }
}

// A room under a 128-row sky (DOOR1's colours 160 to 167): looking up or down, stretched or not,
// every pixel of the sky is one of the texture's, never what lies past its last row. The sky's
// pixels are those the 256-row sky (colours 40 to 47, which nothing else uses) covers.
TEST(RenderPlanes, AShortSkyShowsOnlyItsOwnRows) {
    std::string path = WriteMiniGame(MakeTempDir(), {SkyMap});
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {path},
                             .palette = true,
                             .width = 320,
                             .height = 200,
                             .map = "MAP01"}));
    R_RequestViewSize(12);
    int door = R_FindTexture("DOOR1"), tall = R_FindTexture("SKYTALL");
    ASSERT_EQ(TextureHeight[door], 128 * FRACUNIT);
    for (const char *stretch : {"0", "1"}) {
        C_AssignCVar("r_stretchsky", stretch);
        for (Fixed pitch : {0, -0x6000, 0x3000}) {
            Viewpoint v = {256 * FRACUNIT, 256 * FRACUNIT, 41 * FRACUNIT, ANG45, pitch};
            Sky1Texture = Sky2Texture = tall;
            R_SetupSky();
            std::vector<byte> reference = RenderView(v, 0);
            Sky1Texture = Sky2Texture = door;
            R_SetupSky();
            std::vector<byte> frame = RenderView(v, 0);
            int sky = 0;
            for (size_t i = 0; i < frame.size(); i++) {
                if (reference[i] < 40 || reference[i] >= 48) continue;
                sky++;
                ASSERT_TRUE(frame[i] >= 160 && frame[i] < 168) << "stretch " << stretch << " pitch " << pitch
                                                               << " pixel " << i << " is " << (int)frame[i];
            }
            if (pitch <= 0) {
                EXPECT_GT(sky, 2000) << "stretch " << stretch << " pitch " << pitch;
            }
        }
    }
}

// A level whose MAPINFO names a fade table of its own is drawn with that lump's light tables;
// the next level without one goes back to the game palette's.
TEST(RenderFrames, ALevelsFadeTableLightsItsView) {
    std::vector<uint8_t> fog(8448);
    for (size_t i = 0; i < fog.size(); i++) fog[i] = (uint8_t)(7 + i % 5);
    std::string path = WriteMiniGame(
        MakeTempDir(), {SkyMap, std::string(SkyMap).replace(5, 5, "MAP02")}, "fog.wad", [&](WadWriter &wad) {
            wad.add("C_START");
            wad.add("FOGMAP", fog);
            wad.add("C_END");
            wad.add("MAPINFO", "map MAP01 \"Fog\" fadetable FOGMAP\nmap MAP02 \"Clear\"\n");
        });
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(StartEngine({.zone = 32 << 20,
                             .cvars = true,
                             .files = {path},
                             .palette = true,
                             .game = true,
                             .width = 320,
                             .height = 200}));
    G_InitLevels();
    ErrorJumpArmed = true;
    PlayerInGame[0] = true;
    G_StartNewGame("MAP01");
    ASSERT_NE(R_LevelFadeTables(), nullptr);
    EXPECT_EQ(memcmp(R_LevelFadeTables(), fog.data(), fog.size()), 0);
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(64 * FRACUNIT, 256 * FRACUNIT, 41 * FRACUNIT, 0, 0);
    EXPECT_EQ(BaseLightTables, R_LevelFadeTables());
    V_UnlockCanvas(&Screen);
    G_StartNewGame("MAP02");
    EXPECT_EQ(R_LevelFadeTables(), nullptr);
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(64 * FRACUNIT, 256 * FRACUNIT, 41 * FRACUNIT, 0, 0);
    EXPECT_EQ(BaseLightTables, DefaultColormap.maps);
    V_UnlockCanvas(&Screen);
    ErrorJumpArmed = false;
}

//
// Golden frames: the sample maps from their first player start in four directions.
// Flat-colour frames depend on the maps' geometry and the sky; textured frames on all the data.
// When the sample data changes, the test fails and prints the new checksums to record.
//

// Flat-colour frames still show the sky: they depend on the maps, the texture directory
// and the sky texture's patches.
static bool FlatFrameLump(int lump) {
    if (strstr(W_LumpFileName(lump), "samplemaps") || W_LumpNameIs(lump, "PNAMES") ||
        W_LumpNameIs(lump, "TEXTURE1") || W_LumpNameIs(lump, "TEXTURE2"))
        return true;
    const WallTexture *sky = Textures[Sky1Texture];
    for (int k = 0; k < sky->patchcount; k++)
        if (sky->patches[k].lump == lump) return true;
    return false;
}

static uint64_t Fingerprint(bool mapsonly) {
    uint64_t h = 1469598103934665603ull;
    std::vector<byte> data;
    for (int i = 0; i < numlumps; i++) {
        if (mapsonly && !FlatFrameLump(i)) continue;
        char name[9];
        W_CopyLumpName(name, i);
        // The demos are recorded again with every change of the engine; they draw nothing.
        if (!strncmp(name, "DEMO", 4)) continue;
        data.assign(name, name + 8);
        size_t length = (size_t)W_LumpLength(i);
        data.resize(8 + length);
        if (length) W_ReadLump(i, data.data() + 8);
        for (byte b : data) h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

static const uint64_t GoldenMapsFingerprint = 0xb2f6854df7f6801full;
static const uint64_t GoldenDataFingerprint = 0x0b9940e0a9220211ull;
// Per map, per direction: flat colour at 320x200 (four-column method), textured at
// 320x200 (four-column method) and at 640x400 (one column at a time).
static const uint64_t GoldenFrames[3][4][3] = {
    {
        {0x639b2174db5a5077ull, 0x62c79c2fc561edf1ull, 0xa9770335b5e8affeull},
        {0xd6c9eb3ec1e99f83ull, 0x166bf8477bc812efull, 0x9a93638881413f53ull},
        {0xf5a3987a6ddaeb83ull, 0xfee7c3e7e65641aaull, 0xca17b15e888407b2ull},
        {0x00a4e631ea6d67a0ull, 0x4a349ef96062d9bfull, 0x3a62e643273a55adull},
    },
    {
        {0x4c99739dc10c31bfull, 0x6608c5086fc418fcull, 0x131f939785cc4959ull},
        {0x740c53b681523908ull, 0x959d72008b49513cull, 0x10d7b9a3683557c9ull},
        {0x5c23c64d64b942ffull, 0x08eea9258bb494c3ull, 0x81aeba2c326e3cd3ull},
        {0xb9dcdc957fa25268ull, 0xb6d008a3fbe9bd06ull, 0xb93450f3c2778e94ull},
    },
    {
        {0x8418b93f4e497017ull, 0xbc88a58f3a00d050ull, 0x1fc726314f6c15c4ull},
        {0x549c79ff93a8ef83ull, 0x9c06a58427584a6bull, 0xcbf36845bfbf0cabull},
        {0x70bd90fffb083b83ull, 0x4d2bf6657fe33ceeull, 0x93b4545e9583211eull},
        {0xa3c6b93053b70515ull, 0x05e6d6fbb5b24eddull, 0x2d42da68cbbf6acaull},
    },
};

TEST(RenderFrames, GoldenFramesOfTheSampleMaps) {
    StartSampleGame(320, 200);
    R_RequestViewSize(12);
    bool mapsmatch = Fingerprint(true) == GoldenMapsFingerprint,
         datamatch = Fingerprint(false) == GoldenDataFingerprint;
    std::string record;
    char line[160];
    snprintf(line, sizeof line, "maps fingerprint 0x%016llx, data fingerprint 0x%016llx\n",
             (unsigned long long)Fingerprint(true), (unsigned long long)Fingerprint(false));
    record += line;
    const char *maps[] = {"MAP01", "MAP02", "MAP03"};
    for (int m = 0; m < 3; m++) {
        P_OpenMap(maps[m], 0);
        const MapThing &start = playerstarts[0];
        Fixed x = start.x << FRACBITS, y = start.y << FRACBITS;
        Fixed z = P_SubsectorAt(x, y)->sector->floorheight + 41 * FRACUNIT;
        for (int d = 0; d < 4; d++) {
            Viewpoint v = {x, y, z, ((Angle)(start.angle / 45) << 29) + (Angle)d * ANG90, 0};
            uint64_t sums[3];
            SetScreenSize(320, 200);
            C_AssignCVar("r_columnmethod", "1");
            C_AssignCVar("r_drawflat", "1");
            sums[0] = Checksum(RenderView(v, 0));
            C_AssignCVar("r_drawflat", "0");
            sums[1] = Checksum(RenderView(v, 0));
            SetScreenSize(640, 400);
            C_AssignCVar("r_columnmethod", "0");
            sums[2] = Checksum(RenderView(v, 0));
            snprintf(line, sizeof line, "{0x%016llxull, 0x%016llxull, 0x%016llxull},\n",
                     (unsigned long long)sums[0], (unsigned long long)sums[1], (unsigned long long)sums[2]);
            record += line;
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(sums[k], GoldenFrames[m][d][k]) << maps[m] << " direction " << d << " frame " << k;
        }
    }
    EXPECT_TRUE(mapsmatch) << "the sample maps, the texture directory or the sky changed";
    EXPECT_TRUE(datamatch) << "the sample data changed";
    if (HasFailure()) printf("The fingerprints and frames of the data as it is now:\n%s", record.c_str());
}

// The four-column method at the wide listed modes, with shadows drawn translucent: the start of
// the crowded sample map in four directions, as the frames were when the method buffered every
// batch (the frames need the same maps and data as the golden frames above).
static const uint64_t WideFourColumnFrames[2][4] = {
    {0xf32627b232fecaafull, 0x6dc0aef683a15029ull, 0x25710feccfa2bceeull, 0xcf946b36fdf7fec0ull},
    {0xe43ade60b3af26f3ull, 0x44a51c95d1ed5977ull, 0x6513a41a9a6c8881ull, 0x7b6ad2f1bf952e37ull},
};

TEST(RenderFrames, FourColumnFramesOfTheWideModes) {
    StartSampleGame(320, 200);
    R_RequestViewSize(12);
    if (Fingerprint(false) != GoldenDataFingerprint) GTEST_SKIP() << "the sample data changed";
    P_OpenMap("MAP02", 0);
    const MapThing &start = playerstarts[0];
    Fixed x = start.x << FRACBITS, y = start.y << FRACBITS;
    Fixed z = P_SubsectorAt(x, y)->sector->floorheight + 41 * FRACUNIT;
    C_AssignCVar("r_columnmethod", "1");
    C_AssignCVar("r_drawfuzz", "0");
    const int sizes[2][2] = {{1024, 768}, {1280, 1024}};
    std::string record;
    for (int s = 0; s < 2; s++) {
        SetScreenSize(sizes[s][0], sizes[s][1]);
        char line[128] = "{";
        for (int d = 0; d < 4; d++) {
            Viewpoint v = {x, y, z, ((Angle)(start.angle / 45) << 29) + (Angle)d * ANG90, 0};
            uint64_t sum = Checksum(RenderView(v, 0));
            snprintf(line + strlen(line), sizeof line - strlen(line), "0x%016llxull%s",
                     (unsigned long long)sum, d < 3 ? ", " : "},\n");
            EXPECT_EQ(sum, WideFourColumnFrames[s][d])
                << sizes[s][0] << "x" << sizes[s][1] << " direction " << d;
        }
        record += line;
    }
    C_AssignCVar("r_drawfuzz", "1");
    if (HasFailure()) printf("The frames as they are now:\n%s", record.c_str());
}

// Views spread over the crowded sample map, with its monsters, in eight directions: the frames the
// renderer drew before its sprite clip was made faster (the same maps and data as the golden frames).
static const uint64_t CrowdedViewFrames[14] = {
    0xe3ff733a581b1520ull, 0xd02644a9ff2ee4d0ull, 0x6e63ddb2915a0be5ull, 0x7ed8732050b94606ull,
    0x988b0a9bcb49fc4dull, 0x368ca2b01246305bull, 0x1b769134613cbf1dull, 0xb7591191ecc6900bull,
    0x53e2237cbb05eb82ull, 0xa404316f52039691ull, 0xbfec0328a49f57bdull, 0x61ca840da5683456ull,
    0xf07ee2a6f6b46195ull, 0x38f9dbf7d104abd5ull,
};

TEST(RenderFrames, CrowdedViewsOfTheSampleMapKeepTheirFrames) {
    StartSampleGame(320, 200);
    R_RequestViewSize(12);
    if (Fingerprint(false) != GoldenDataFingerprint) GTEST_SKIP() << "the sample data changed";
    P_OpenMap("MAP02", 0);
    C_AssignCVar("r_columnmethod", "1");
    std::vector<Viewpoint> views = Viewpoints(24);  // 14 of the places are roomy enough
    ASSERT_EQ(views.size(), std::size(CrowdedViewFrames));
    std::string record;
    for (size_t i = 0; i < views.size(); i++) {
        uint64_t sum = Checksum(RenderView(views[i], 0));
        char line[40];
        snprintf(line, sizeof line, "0x%016llxull,%s", (unsigned long long)sum, i % 3 == 2 ? "\n" : " ");
        record += line;
        EXPECT_EQ(sum, CrowdedViewFrames[i]) << "view " << i;
    }
    if (HasFailure()) printf("The frames as they are now:\n%s", record.c_str());
}

//
// A small map of the mini base: a room looking through a grate (a two-sided line with a
// middle texture) into a yard under the sky.
//

static const char *GrateMap = R"(
map MAP01
format classic
sector room floor 0 ceiling 128 walls STONE1
  loop 0 0  0 256  256 256  256 0
sector yard floor 16 ceiling 192 ceilingflat F_SKY1 walls BRICKMOS face BRICKMOS
  loop 256 0  256 256  512 256  512 0
line 256 0 256 256 front.mid GRATE1 back.mid GRATE1
thing 64 128 type 1 angle 0
)";

TEST(RenderFrames, MaskedMiddleTexturesAreDrawnOverTheOpening) {
    std::string dir = MakeTempDir();
    WadWriter wad;
    ASSERT_TRUE(AddCompiledMap(wad, GrateMap));
    ASSERT_TRUE(wad.write(dir + "grate.wad"));
    ASSERT_TRUE(StartEngine({.zone = 64 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad"), dir + "grate.wad"},
                             .palette = true,
                             .width = 320,
                             .height = 200}));
    R_RequestViewSize(12);
    P_OpenMap("MAP01", 0);
    int grate = -1;
    for (int i = 0; i < numlines; i++)
        if (lines[i].sidenum[1] >= 0) grate = i;
    ASSERT_GE(grate, 0);
    Side *front = &sides[lines[grate].sidenum[0]], *back = &sides[lines[grate].sidenum[1]];
    ASSERT_EQ(front->midtexture, R_FindTexture("GRATE1"));
    Viewpoint v = {64 * FRACUNIT, 128 * FRACUNIT, 41 * FRACUNIT, 0, 0};
    for (const char *method : {"0", "1"}) {
        C_AssignCVar("r_columnmethod", method);
        EXPECT_EQ(CountHoles(v), 0) << method;
        std::vector<byte> with = RenderView(v, 0);
        int masked = 0;
        for (int i = 0; i < NumDrawnWalls; i++) {
            const DrawnWall &w = DrawnWalls[i];
            if (w.maskedtexturecol == CLIP_NONE) continue;
            masked++;
            // The masked pass marks every column it drew; sprites get both silhouettes.
            for (int x = w.x1; x <= w.x2; x++) EXPECT_EQ(R_ClipRow(w.maskedtexturecol, w.x1)[x], 0x7fff);
            EXPECT_EQ(w.silhouette, SIL_BOTH);
        }
        EXPECT_GT(masked, 0) << method;
        int16_t texture = front->midtexture;
        front->midtexture = back->midtexture = 0;
        std::vector<byte> without = RenderView(v, 0);
        front->midtexture = back->midtexture = texture;
        EXPECT_NE(with, without) << method;
    }
}

TEST(RenderFrames, ThirtyTwoBitScreensShowTheFrameInPaletteColours) {
    StartSampleGame(320, 200);
    R_RequestViewSize(9);
    P_OpenMap("MAP01", 0);
    std::vector<Viewpoint> views = Viewpoints(4);
    ASSERT_GE(views.size(), 2u);
    std::vector<byte> eight = RenderView(views[1], 0);
    ASSERT_TRUE(V_AllocCanvas(&Screen, 320, 200, 32));
    V_LockCanvas(&Screen);
    R_PrepareViewPoint(views[1].x, views[1].y, views[1].z, views[1].angle, 0);
    R_RenderView();
    int wrong = 0;
    for (int y = 0; y < RealViewHeight; y++) {
        const uint32_t *row =
            (const uint32_t *)(Screen.buffer + (size_t)(y + ViewWindowY) * Screen.pitch) + ViewWindowX;
        for (int x = 0; x < RealViewWidth; x++)
            wrong += row[x] != V_Palette32[eight[(size_t)y * RealViewWidth + x]];
    }
    V_UnlockCanvas(&Screen);
    EXPECT_EQ(wrong, 0);
}

TEST(RenderProgram, PlaysTheFirstSampleMapHeadless) {
    // The level frames draw the console player's view from the first tic on.
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-file", DataPath("gen/samplemaps.wad"), "-warp",
                            "1", "-width", "640", "-height", "400", "+screenblocks 7", "+wait 70", "+quit"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("R_MapPlane"), std::string::npos);
    EXPECT_EQ(r.output.find("R_StoreWallRange"), std::string::npos);
}

TEST(RenderBsp, ViewSectorAppliesHeightTransfersByTheViewersPlace) {
    // Sector 0 is seen, sector 1 controls it (water at 32, ceiling at 96), sector 2 is the
    // sky-less control of nothing.
    static Sector level[3];
    memset(level, 0, sizeof level);
    sectors = level;
    numsectors = 3;
    for (Sector &s : level) s.heightsec = s.floorlightsec = s.ceilinglightsec = -1;
    SkyFlatNum = 99;
    level[0] = {};
    level[0].heightsec = 1;
    level[0].floorlightsec = level[0].ceilinglightsec = -1;
    level[0].floorheight = 0;
    level[0].ceilingheight = 128 * FRACUNIT;
    level[0].floorpic = 1;
    level[0].ceilingpic = 2;
    level[0].lightlevel = 200;
    level[1].floorheight = 32 * FRACUNIT;
    level[1].ceilingheight = 96 * FRACUNIT;
    level[1].floorpic = 5;
    level[1].ceilingpic = 6;
    level[1].lightlevel = 80;
    level[2].lightlevel = 144;
    Sector scratch;
    int floorlight, ceilinglight;

    // No control sector: the sector itself, with its own lights or the transferred ones.
    level[2].floorlightsec = 0;
    EXPECT_EQ(R_ViewSector(&level[2], &scratch, &floorlight, &ceilinglight), &level[2]);
    EXPECT_EQ(floorlight, 200);
    EXPECT_EQ(ceilinglight, 144);

    // Viewer outside any transfer: the control heights with the real pictures and lights.
    ViewHeightSec = -1;
    ViewZ = 64 * FRACUNIT;
    Sector *s = R_ViewSector(&level[0], &scratch, &floorlight, &ceilinglight);
    EXPECT_EQ(s, &scratch);
    EXPECT_EQ(s->floorheight, 32 * FRACUNIT);
    EXPECT_EQ(s->ceilingheight, 96 * FRACUNIT);
    EXPECT_EQ(s->floorpic, 1);
    EXPECT_EQ(floorlight, 200);

    // Viewer under the water: the real floor, the surface just above, the control's look.
    ViewHeightSec = 1;
    ViewZ = 16 * FRACUNIT;
    s = R_ViewSector(&level[0], &scratch, &floorlight, &ceilinglight);
    EXPECT_EQ(s->floorheight, 0);
    EXPECT_EQ(s->ceilingheight, 32 * FRACUNIT - 1);
    EXPECT_EQ(s->floorpic, 5);
    EXPECT_EQ(s->ceilingpic, 6);
    EXPECT_EQ(s->lightlevel, 80);
    EXPECT_EQ(floorlight, 80);
    EXPECT_EQ(ceilinglight, 80);

    // Viewer above the control ceiling: the real ceiling over the control's floor picture.
    ViewZ = 110 * FRACUNIT;
    s = R_ViewSector(&level[0], &scratch, &floorlight, &ceilinglight);
    EXPECT_EQ(s->floorheight, 96 * FRACUNIT + 1);
    EXPECT_EQ(s->ceilingheight, 128 * FRACUNIT);
    EXPECT_EQ(s->floorpic, 6);
    EXPECT_EQ(s->ceilingpic, 5);
    EXPECT_EQ(s->lightlevel, 80);
    // The seen sector itself is never changed.
    EXPECT_EQ(level[0].floorheight, 0);
    EXPECT_EQ(level[0].floorpic, 1);
    numsectors = 0;
    sectors = nullptr;
}

TEST(RenderBsp, BoxesAreSeenFromInsideAndInFrontButNotBehindOrBeside) {
    StartBareView(320, 200);  // at the origin, looking east
    R_ClearClipRanges();
    struct Case {
        int top, bottom, left, right;
        bool seen;
    } cases[] = {
        {10, -10, -10, 10, true},      // around the viewer
        {0, -10, 0, 10, true},         // the viewer on its corner
        {10, -10, 100, 120, true},     // ahead
        {500, -500, 100, 120, true},   // ahead, wider than the view
        {10, -10, -120, -100, false},  // behind
        {120, 100, -10, 10, false},    // to the left, outside the field of view
        {-100, -120, 50, 60, false},   // to the right, outside
    };
    for (const Case &c : cases) {
        Fixed box[4] = {c.top * FRACUNIT, c.bottom * FRACUNIT, c.left * FRACUNIT, c.right * FRACUNIT};
        EXPECT_EQ(R_CheckBox(box), c.seen) << c.top << " " << c.bottom << " " << c.left << " " << c.right;
    }
}

//
// Snow.
//

// The sample maps place snow makers under the open sky, and they snow.
TEST(RenderFrames, TheSampleMapsSnowUnderTheirSkies) {
    ASSERT_TRUE(StartEngine({.zone = 64 << 20,
                             .cvars = true,
                             .files = {DataPath("sample.wad"), DataPath("gen/samplemaps.wad")},
                             .palette = true,
                             .game = true,
                             .width = 320,
                             .height = 200,
                             .sprites = true}));
    for (auto [map, least] : {std::pair{"MAP01", 5}, {"MAP02", 20}}) {
        P_OpenMap(map, 0);
        int makers = 0;
        for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
            if (!P_ThinkerIsActor(t)) continue;
            const Actor *a = (const Actor *)t;
            if (a->type != MT_HEADSONASTICK && a->type != MT_MEAT5) continue;
            makers++;
            EXPECT_EQ(a->subsector->sector->ceilingpic, SkyFlatNum)
                << map << " maker at " << (a->x >> FRACBITS) << ", " << (a->y >> FRACBITS);
        }
        EXPECT_GE(makers, least) << map;
        for (int tic = 0; tic < 20; tic++) {
            P_TickParticles();
            P_TickThinkers();
        }
        int flakes = 0;
        for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next) flakes += Particles[i].snow;
        EXPECT_GE(flakes, makers) << map;
    }
}
