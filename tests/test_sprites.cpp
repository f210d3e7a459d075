// Things and particles on screen: the depth cut-off, the drawer choice, clipping through a window, particles at the view's edge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "d_player.h"
#include "m_fixed.h"
#include "mini_game.h"
#include "p_effect.h"
#include "p_info.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_pspr.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_segs.h"
#include "r_skins.h"
#include "r_things.h"
#include "test_support.h"
#include "wad_writer.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Room A (0..256), a window sector (256..272, floor 16, ceiling 80), room B (272..528).
static const char *WindowMap =
    "map MAP01\nformat extended\n"
    "sector a floor 0 ceiling 128 walls WALL1 face WALL1\n  loop 0 0 0 256 256 256 256 0\n"
    "sector w floor 16 ceiling 80 walls WALL1 face WALL1\n  loop 256 0 256 256 272 256 272 0\n"
    "sector b floor 0 ceiling 128 walls WALL1 face WALL1\n  loop 272 0 272 256 528 256 528 0\n";

// Room A (0..400), a slit sector (400..416, floor 40, ceiling 42, around the eye: a row or two of
// the screen from room A), room B (416..672).
static const char *SlitMap =
    "map MAP01\nformat extended\n"
    "sector a floor 0 ceiling 128 walls WALL1 face WALL1\n  loop 0 0 0 256 400 256 400 0\n"
    "sector w floor 40 ceiling 42 walls WALL1 face WALL1\n  loop 400 0 400 256 416 256 416 0\n"
    "sector b floor 0 ceiling 128 walls WALL1 face WALL1\n  loop 416 0 416 256 672 256 672 0\n";

// The small level with the renderer started on a 320x200 screen.
// extra: a further file of lumps (its path), or empty.
static void StartLevel(const std::string &extra = "", const char *map = WindowMap) {
    // The level is written to a temp directory made for this call, and a further file, if there is
    // one, goes after it in the list.
    std::vector<std::string> files = {WriteMiniGame(MakeTempDir(), {map})};
    if (!extra.empty()) files.push_back(extra);
    // ASSERT_TRUE compiles only in a function that returns void, so this helper can't hand back a
    // status.
    ASSERT_TRUE(StartEngine(
        {.zone = 32 << 20, .cvars = true, .files = files, .palette = true, .width = 320, .height = 200}));
    R_InitSkinsAndSprites(SpriteNames);
    P_OpenMap("MAP01", 0);
}

// With angle 0 the view looks along +x, from room A straight at the middle of the opening. The
// height of 41 lies between the window's sill at 16 and its top at 80, and one unit from both the
// slit's floor and its ceiling.
static const Fixed EyeX = 64 * FRACUNIT, EyeY = 128 * FRACUNIT, EyeZ = 41 * FRACUNIT;

// Returns the view as width times height bytes without the padding of the pitch, so pixel (x, y)
// is at y * width + x whatever the pitch. The viewpoint is set on each call, so two calls differ
// by what the test changed in between.
static std::vector<byte> Render() {
    V_LockCanvas(&Screen);
    // Pixels that the view leaves untouched must be equal in both renders, or old screen contents
    // would count as a difference.
    for (int y = 0; y < Screen.height; y++)
        memset(Screen.buffer + (size_t)y * Screen.pitch, 0, (size_t)Screen.width);
    R_PrepareViewPoint(EyeX, EyeY, EyeZ, 0, 0);
    R_RenderView();
    std::vector<byte> pixels;
    for (int y = 0; y < Screen.height; y++)
        pixels.insert(pixels.end(), Screen.buffer + (size_t)y * Screen.pitch,
                      Screen.buffer + (size_t)y * Screen.pitch + Screen.width);
    V_UnlockCanvas(&Screen);
    return pixels;
}

TEST(SpriteProjection, AThingFourUnitsAheadIsDrawnAndOneStepNearerIsNot) {
    StartLevel();
    Actor *thing = P_SpawnActor(100 * FRACUNIT, EyeY, 0, MT_TROOP);
    // Must come before the sum below, which reads ViewCos.
    R_PrepareViewPoint(EyeX, EyeY, EyeZ, 0, 0);
    // The nearest offset ahead whose depth reaches 4.0 under the view's cosine.
    Fixed ahead = (Fixed)(((int64_t)(4 * FRACUNIT) * FRACUNIT + ViewCos - 1) / ViewCos);
    // The division rounds up because the depth rounds down. With a ViewCos of 65535, for example,
    // an offset of 262148 gives depth 262143, one step short, and 262149 gives exactly 262144,
    // which is 4.0.
    ASSERT_EQ(((int64_t)ahead * ViewCos) >> FRACBITS, 4 * FRACUNIT);
    // The last case puts the thing four units behind the eye.
    struct Case {
        Fixed offset;
        int records;
    } cases[] = {{ahead, 1}, {ahead - 1, 0}, {ahead + FRACUNIT, 1}, {-ahead, 0}};
    for (const Case &c : cases) {
        // The links follow the position, so the thing is taken out at its old place, moved and
        // then linked at the new one.
        P_UnlinkActor(thing);
        thing->x = EyeX + c.offset;
        P_LinkActor(thing);
        // Resets the count, so the number checked below comes from this one projection.
        R_ClearSprites();
        R_ProjectSprite(thing);
        EXPECT_EQ(NumVisSprites, c.records) << c.offset;
    }
}

// Drawer slots replaced by recorders.
static DrawFunc lastdrawer;
// Copied inside the drawer because Dc is shared and the next sprite overwrites it.
static const byte *lasttranslation;
static int lastlevel;
// Each recorder stores its own address, so comparing lastdrawer with a function tells which slot
// was called. The recorders draw nothing, and after several columns the last call's values remain.
#define RECORDER(name)                    \
    static void name() {                  \
        lastdrawer = name;                \
        lasttranslation = Dc.translation; \
        lastlevel = Dc.translevel;        \
    }
RECORDER(RecNormal)
RECORDER(RecFuzz)
RECORDER(RecTrans)
RECORDER(RecTranslated)
RECORDER(RecTlatedTrans)

TEST(SpriteDrawing, TheDrawerFollowsTranslationFlagsShadowAndAlpha) {
    StartLevel();
    R_PrepareViewPoint(EyeX, EyeY, EyeZ, 0, 0);
    // Only the address of this table is compared; the recorders never read its contents.
    static byte owntable[256];
    // The cases fix an order of precedence. A sprite's own table beats the colour in its flags,
    // and flag colour n otherwise selects V_Translation(n + 7), so 1 gives 8 and 3 gives 10. A
    // shadow uses the fuzz drawer while r_drawfuzz is 1. With 0 it is blended at 13107, a fifth of
    // FRACUNIT, even when its alpha is 0x8000.
    struct Case {
        const byte *translation;
        uint32_t flags;
        Fixed alpha;
        const char *fuzz;
        DrawFunc drawer;
        const byte *usedtable;  // nullptr: not checked
        int level;              // -1: not checked
    } cases[] = {
        {nullptr, 0, FRACUNIT, "1", RecNormal, nullptr, -1},
        {owntable, 0, FRACUNIT, "1", RecTranslated, owntable, -1},
        {nullptr, 1u << MF_TRANSSHIFT, FRACUNIT, "1", RecTranslated, V_Translation(8), -1},
        {nullptr, 3u << MF_TRANSSHIFT, FRACUNIT, "1", RecTranslated, V_Translation(10), -1},
        {owntable, 2u << MF_TRANSSHIFT, FRACUNIT, "1", RecTranslated, owntable, -1},
        {nullptr, MF_SHADOW, FRACUNIT, "1", RecFuzz, nullptr, -1},
        {nullptr, MF_SHADOW, FRACUNIT, "0", RecTrans, nullptr, 13107},
        {owntable, MF_SHADOW, FRACUNIT, "0", RecTlatedTrans, owntable, 13107},
        {nullptr, 0, 0x8000, "1", RecTrans, nullptr, 0x8000},
        {nullptr, 1u << MF_TRANSSHIFT, 0x4000, "1", RecTlatedTrans, V_Translation(8), 0x4000},
        {nullptr, MF_SHADOW, 0x8000, "0", RecTrans, nullptr, 13107},
    };
    const SpriteFrame &frame = Sprites[SPR_TROO].frames[0];
    for (const Case &c : cases) {
        C_AssignCVar("r_drawfuzz", c.fuzz);
        R_ColumnFunc = RecNormal;
        R_FuzzColumnFunc = RecFuzz;
        R_TransColumnFunc = RecTrans;
        R_TranslatedColumnFunc = RecTranslated;
        R_TlatedTransColumnFunc = RecTlatedTrans;
        // One column at a time, so the columns go through the slots filled above. The four-column
        // method can write straight to the screen and would pass the recorders by.
        ColumnMethod = 0;
        // These two rows leave the whole height of the view open, so no column is lost to
        // clipping.
        MaskedTopClip = NegOneRow;
        MaskedBottomClip = ViewHeightRow;
        // The record is filled by hand instead of by R_ProjectSprite, which lets each case choose
        // flags, table and alpha freely. Fields not set here are zero.
        VisibleSprite vis = {};
        vis.x1 = 100;
        vis.x2 = 110;
        vis.scale = FRACUNIT;
        vis.xiscale = FRACUNIT;
        vis.texturemid = 10 * FRACUNIT;
        vis.patch = frame.lump[0];
        vis.colormap = BaseLightTables;
        vis.flags = (int)c.flags;
        vis.translation = c.translation;
        // Has to be set: the zero left by the initializer would be a valid sector index, while -1
        // means none.
        vis.heightsec = -1;
        vis.alpha = c.alpha;
        // Without this reset, a sprite that drew no column could pass on the recorder left by the
        // case before.
        lastdrawer = nullptr;
        R_DrawSpriteRange(&vis);
        EXPECT_EQ(lastdrawer, c.drawer) << "flags " << c.flags << " alpha " << c.alpha << " fuzz " << c.fuzz;
        if (c.usedtable) {
            EXPECT_EQ(lasttranslation, c.usedtable) << c.flags;
        }
        if (c.level >= 0) {
            EXPECT_EQ(lastlevel, c.level) << c.flags;
        }
    }
}

TEST(SpriteDrawing, BothColumnMethodsDrawTheSamePixelsOfASprite) {
    // A sprite's columns share one light table, so the four-column method (straight to the screen
    // when opaque, through its buffer when blended) draws what one column at a time draws.
    StartLevel();
    R_PrepareViewPoint(EyeX, EyeY, EyeZ, 0, 0);
    R_CacheSpriteFrames(SPR_TROO);
    const SpriteFrame &frame = Sprites[SPR_TROO].frames[0];
    static byte shifted[256];
    // The sum wraps at 256, so 219 becomes 0. No colour maps to itself, which makes a skipped
    // translation visible.
    for (int i = 0; i < 256; i++) shifted[i] = (byte)(i + 37);
    struct Case {
        const byte *translation;
        Fixed alpha;
    } cases[] = {{nullptr, FRACUNIT}, {shifted, FRACUNIT}, {nullptr, 0x8000}, {shifted, 0x4000}};
    // Draws one case from a fresh background and returns the whole screen, so a stray pixel
    // outside the sprite also breaks the comparison of the two methods.
    auto draw = [&](const Case &c, int method) {
        V_LockCanvas(&Screen);
        // Blending reads the screen, so neighbouring pixels must differ, here by 7 across and 13
        // down. On a flat background, blending with the wrong column would go unseen.
        for (int y = 0; y < Screen.height; y++)
            for (int x = 0; x < Screen.width; x++)
                Screen.buffer[(size_t)y * Screen.pitch + x] = (byte)(x * 7 + y * 13);
        R_PrepareViewPoint(EyeX, EyeY, EyeZ, 0, 0);
        ColumnMethod = method;
        MaskedTopClip = NegOneRow;
        MaskedBottomClip = ViewHeightRow;
        VisibleSprite vis = {};
        vis.x1 = 101;  // a lone column, a pair, quads, a pair and a lone column
        vis.x2 = 131;
        vis.scale = 2 * FRACUNIT;
        // Thirty steps of a quarter cover 7.5 picture columns, so neighbouring screen columns
        // often repeat one picture column.
        vis.xiscale = FRACUNIT / 4;
        vis.texturemid = 10 * FRACUNIT;
        vis.patch = frame.lump[0];
        // Table 4, counting from 0, of tables with 256 entries each.
        vis.colormap = BaseLightTables + 256 * 4;
        vis.translation = c.translation;
        vis.heightsec = -1;
        vis.alpha = c.alpha;
        R_DrawSpriteRange(&vis);
        std::vector<byte> pixels;
        for (int y = 0; y < Screen.height; y++)
            pixels.insert(pixels.end(), Screen.buffer + (size_t)y * Screen.pitch,
                          Screen.buffer + (size_t)y * Screen.pitch + Screen.width);
        V_UnlockCanvas(&Screen);
        return pixels;
    };
    for (const Case &c : cases) {
        std::vector<byte> one = draw(c, 0), four = draw(c, 1);
        // Counts pixels that differ from the background formula. Two untouched screens would be
        // equal as well, so equality proves something only once enough has been drawn.
        int drawn = 0;
        for (int y = 0; y < Screen.height; y++)
            for (int x = 0; x < Screen.width; x++)
                drawn += one[(size_t)y * Screen.width + x] != (byte)(x * 7 + y * 13);
        EXPECT_GT(drawn, 100) << (c.translation != nullptr) << " " << c.alpha;
        EXPECT_EQ(one, four) << (c.translation != nullptr) << " " << c.alpha;
    }
}

TEST(SpriteClipping, AThingBehindAWindowShowsOnlyThroughTheOpening) {
    StartLevel();
    // The picture stands on its hot spot, as monsters' pictures do: z 8 .. 40, with the sill at 16.
    R_CacheSpriteFrames(SPR_TROO);
    // The top is 32 above the thing's z of 8, which gives the 40 named above. All rotations are
    // set, so the facing doesn't matter.
    for (Fixed &top : Sprites[SPR_TROO].frames[0].topoffset) top = 32 * FRACUNIT;
    Actor *thing = P_SpawnActor(300 * FRACUNIT, EyeY, 8 * FRACUNIT, MT_TROOP);
    // The thing is hidden, not removed, so the two renders differ in its picture alone.
    thing->moreflags |= MF2_DONTDRAW;
    std::vector<byte> without = Render();
    thing->moreflags &= ~MF2_DONTDRAW;
    // This render must be the last before the walls are read below, since DrawnWalls describes the
    // latest frame.
    std::vector<byte> with = Render();

    // The far edge of the window carries the silhouette that cuts the thing.
    const DrawnWall *far = nullptr;
    // Both ends at x 272 mark the border between the window sector and room B. Seen from above,
    // the far edge of the sill cuts higher than the near one: it is 25 units below the eye at
    // distance 208, against 192 for the near edge.
    for (int i = 0; i < NumDrawnWalls; i++) {
        const Seg *seg = DrawnWalls[i].seg;
        if (seg->v1->x == 272 * FRACUNIT && seg->v2->x == 272 * FRACUNIT) far = &DrawnWalls[i];
    }
    ASSERT_NE(far, nullptr);
    ASSERT_TRUE(far->silhouette & SIL_BOTTOM);
    // The row is indexed by screen column and holds for the wall's columns, x1 to x2.
    const int16_t *bottom = R_ClipRow(far->sprbottomclip, far->x1);
    ASSERT_NE(bottom, nullptr);

    int changed = 0;
    // The feet are 33 units below the eye at distance 236 (300 - 64). 33/236 is about 0.140 and
    // the sill's far edge 25/208 about 0.120, so unclipped feet would land below the cut.
    int unclippedbottom =
        (int)((CenterYFrac - MulFixed(8 * FRACUNIT - EyeZ, DivFixed(VerticalProjection, 236 * FRACUNIT))) >>
              FRACBITS);
    for (int y = 0; y < Screen.height; y++) {
        for (int x = far->x1; x <= far->x2; x++) {
            if (with[(size_t)y * Screen.width + x] == without[(size_t)y * Screen.width + x]) continue;
            changed++;
            // The clip value is the first closed row, so a changed pixel must lie strictly above
            // it.
            EXPECT_LT(y, bottom[x]) << "column " << x;
        }
    }
    EXPECT_GT(changed, 20);
    // Without the sill the thing would reach lower on screen than the cut.
    EXPECT_GT(unclippedbottom, bottom[CenterX]);
    // Frames repeat exactly.
    EXPECT_EQ(Render(), with);
}

TEST(SpriteClipping, AThingBehindASlitShowsInItsOneOrTwoOpenRows) {
    StartLevel("", SlitMap);
    // The picture spans z 24 .. 56, across the slit's line of sight.
    R_CacheSpriteFrames(SPR_TROO);
    for (Fixed &top : Sprites[SPR_TROO].frames[0].topoffset) top = 32 * FRACUNIT;
    // Distance 496 from the eye, well behind the slit, whose near edge is at 336.
    Actor *thing = P_SpawnActor(560 * FRACUNIT, EyeY, 24 * FRACUNIT, MT_TROOP);
    thing->moreflags |= MF2_DONTDRAW;
    std::vector<byte> without = Render();
    thing->moreflags &= ~MF2_DONTDRAW;
    std::vector<byte> with = Render();

    // Every column of the thing is closed but for the slit's one or two rows.
    int changed = 0;
    for (int x = 0; x < Screen.width; x++) {
        int rows = 0;
        for (int y = 0; y < Screen.height; y++)
            rows += with[(size_t)y * Screen.width + x] != without[(size_t)y * Screen.width + x];
        // A count of zero is fine here, since most columns may lie beside the thing. The total
        // below makes sure that an opening of a single row isn't taken for a closed column.
        EXPECT_LE(rows, 2) << "column " << x;
        changed += rows;
    }
    EXPECT_GT(changed, 0);
}

TEST(ParticleDrawing, AParticleHalfOffTheLeftEdgeIsCutAtColumnZero) {
    SetArgs({"velka"});
    StartLevel();
    P_AllocParticles();
    // Taken after the particles are allocated but before one is in use, so the later difference is
    // the particle alone.
    std::vector<byte> before = Render();
    Particle *p = P_TakeParticle(10);
    ASSERT_NE(p, nullptr);
    // 64 units ahead, far enough left that the square starts left of the view.
    R_PrepareViewPoint(EyeX, EyeY, EyeZ, 0, 0);
    p->x = EyeX + 64 * FRACUNIT;
    // At angle 0, +y is to the left. With 66 across and 64 ahead, the centre lies just past the
    // 45-degree line and the square reaches back into view.
    p->y = EyeY + 66 * FRACUNIT;
    p->z = EyeZ;
    p->size = 255;
    p->color = 200;
    p->trans = 255;
    std::vector<byte> after = Render();
    int left = 0, total = 0;
    for (int y = 0; y < Screen.height; y++)
        for (int x = 0; x < Screen.width; x++) {
            bool d = before[(size_t)y * Screen.width + x] != after[(size_t)y * Screen.width + x];
            total += d;
            left += d && x == 0;
        }
    EXPECT_GT(left, 0);
    // Columns beyond the first must change too, so a square squeezed into column 0 fails.
    EXPECT_GT(total, left);
    // With r_particles 0 nothing is drawn.
    C_AssignCVar("r_particles", "0");
    // The particle is still in place, so the match with the first picture comes from the setting.
    EXPECT_EQ(Render(), before);
}

TEST(SpriteRecords, TheRecordArrayDoublesAndKeepsEveryRecord) {
    StartLevel();
    EXPECT_EQ(MaxVisSprites, 128);
    // Rows of 20 fill x 300 to 490 and y 20 to 188, all inside room B. How many are seen through
    // the window isn't fixed, so the checks below follow the count.
    for (int i = 0; i < 300; i++)
        P_SpawnActor((300 + (i % 20) * 10) * FRACUNIT, (20 + (i / 20) * 12) * FRACUNIT, 0, MT_TROOP);
    Render();
    EXPECT_GE(NumVisSprites, 129);
    // Doubling from 128 gives 256 for 129 to 256 records and 512 above that; 300 things need no
    // further step.
    EXPECT_EQ(MaxVisSprites, NumVisSprites > 256 ? 512 : 256);
}

// A picture of one colour with its hot spot at the centre.
static std::vector<uint8_t> Picture(int width, int height, uint8_t colour) {
    std::vector<uint8_t> p;
    auto le16 = [&](int v) { p.push_back((uint8_t)v), p.push_back((uint8_t)(v >> 8)); };
    // The header is width, height, left offset and top offset, each 16 bits with the low byte
    // first.
    le16(width), le16(height), le16(width / 2), le16(height / 2);
    size_t table = p.size();
    p.resize(table + 4 * (size_t)width);
    for (int x = 0; x < width; x++) {
        // The column's offset from the start of the picture, taken before its bytes are added. For
        // 5 by 5 the table ends at 28 and a column takes 10 bytes, so the offsets are 28, 38, 48,
        // 58 and 68.
        uint32_t at = (uint32_t)p.size();
        for (int k = 0; k < 4; k++) p[table + 4 * (size_t)x + k] = (uint8_t)(at >> (8 * k));
        // One run per column: start row 0, length, a padding byte, the pixels, another padding
        // byte and the end mark 0xff. The length is one byte, so a height above 255 doesn't fit.
        p.insert(p.end(), {0, (uint8_t)height, 0});
        p.insert(p.end(), (size_t)height, colour);
        p.insert(p.end(), {0, 0xff});
    }
    return p;
}

// The pixels of a player's view that differ between two renders.
static std::vector<bool> Differences(const std::vector<byte> &a, const std::vector<byte> &b) {
    std::vector<bool> d(a.size());
    for (size_t i = 0; i < a.size(); i++) d[i] = a[i] != b[i];
    return d;
}

// Like Render, but through the player's own view, which adds the weapon and the crosshair.
static std::vector<byte> RenderPlayer(Player *player) {
    V_LockCanvas(&Screen);
    for (int y = 0; y < Screen.height; y++)
        memset(Screen.buffer + (size_t)y * Screen.pitch, 0, (size_t)Screen.width);
    R_DrawPlayerView(player);
    std::vector<byte> pixels;
    for (int y = 0; y < Screen.height; y++)
        pixels.insert(pixels.end(), Screen.buffer + (size_t)y * Screen.pitch,
                      Screen.buffer + (size_t)y * Screen.pitch + Screen.width);
    V_UnlockCanvas(&Screen);
    return pixels;
}

TEST(WeaponSprites, TheWeaponStaysPutWhileTheViewPitchesAndTheCrosshairFallsBack) {
    WadWriter extra;
    extra.add("XHAIR1", Picture(5, 5, 176));
    std::string path = MakeTempDir() + "/xhair.wad";
    ASSERT_TRUE(extra.write(path));
    StartLevel(path);
    Actor *body = P_SpawnActor(EyeX, EyeY, 0, MT_PLAYER);
    Player *player = &players[0];
    player->body = body;
    body->player = player;
    player->eyeheight = 41 * FRACUNIT;
    // Borrows the monster's picture as the weapon, so no weapon graphics are needed.
    State held = {SPR_TROO, 0, -1, nullptr, 0, 0, 0};
    player->overlays[ov_weapon].sx = FRACUNIT;
    player->overlays[ov_weapon].sy = OVERLAYRESTY;

    std::vector<bool> shapes[2];
    for (int n = 0; n < 2; n++) {
        body->pitch = n ? 0x2000 : 0;
        // Each pitch needs its own picture without the weapon, because the scenery moves with the
        // pitch and would otherwise show up in the difference.
        player->overlays[ov_weapon].state = nullptr;
        std::vector<byte> bare = RenderPlayer(player);
        player->overlays[ov_weapon].state = &held;
        shapes[n] = Differences(bare, RenderPlayer(player));
    }
    int weapon = 0;
    for (bool b : shapes[0]) weapon += b;
    EXPECT_GT(weapon, 100);
    EXPECT_EQ(shapes[0], shapes[1]);
    C_AssignCVar("r_drawplayersprites", "0");
    player->overlays[ov_weapon].state = nullptr;
    // The pitch is still 0x2000 from the loop, so the picture without the weapon is taken anew. It
    // stays the reference to the end of the test, as r_drawplayersprites remains 0.
    std::vector<byte> bare = RenderPlayer(player);
    player->overlays[ov_weapon].state = &held;
    EXPECT_EQ(RenderPlayer(player), bare);

    // No picture XHAIR3: the first crosshair is drawn at the view's centre.
    C_AssignCVar("crosshair", "3");
    std::vector<bool> cross = Differences(bare, RenderPlayer(player));
    int pixels = 0;
    for (bool b : cross) pixels += b;
    // The full 5 by 5 picture, unscaled. Its hot spot is at (2, 2), so its middle pixel falls on
    // the centre checked next.
    EXPECT_EQ(pixels, 25);
    EXPECT_TRUE(
        cross[(size_t)(ViewWindowY + RealViewHeight / 2) * Screen.width + ViewWindowX + RealViewWidth / 2]);
    C_AssignCVar("crosshair", "0");
    EXPECT_EQ(RenderPlayer(player), bare);
}

TEST(SpriteTranslucency, TranssoulsIsClampedAndReachesLiveLostSouls) {
    StartLevel();
    // Spawned before the setting is applied, so the checks show that actors already in the level
    // are updated, not just the definition.
    Actor *soul = P_SpawnActor(200 * FRACUNIT, EyeY, 0, MT_SKULL);
    R_InitTransSouls();
    EXPECT_EQ(ActorDefs[MT_SKULL].alpha, 0xc000);
    EXPECT_EQ(soul->alpha, 0xc000);
    // Values are held between 0.25 and 1, and the stored text is rewritten to match: 0.1 becomes
    // 0.25, or 0x4000, and 3 becomes 1, or 0x10000. Text that isn't a number ends at the lower
    // limit.
    struct Case {
        const char *set, *stored;
        Fixed alpha;
    } cases[] = {
        {"0.5", "0.5", 0x8000}, {"0.1", "0.25", 0x4000}, {"3", "1", 0x10000}, {"fish", "0.25", 0x4000}};
    for (const Case &c : cases) {
        C_AssignCVar("transsouls", c.set);
        EXPECT_STREQ(C_LookupCVar("transsouls")->text, c.stored) << c.set;
        EXPECT_EQ(ActorDefs[MT_SKULL].alpha, c.alpha) << c.set;
        EXPECT_EQ(soul->alpha, c.alpha) << c.set;
    }
    // A new actor takes its alpha from the definition, which the last case left at 0x4000.
    EXPECT_EQ(P_SpawnActor(220 * FRACUNIT, EyeY, 0, MT_SKULL)->alpha, 0x4000);
}

TEST(Skins, TheBuiltInSkinIsListedAndUnknownNamesGetIt) {
    StartLevel();
    EXPECT_EQ(NumSkins, 1);
    EXPECT_STREQ(Skins[0].name, "Base");
    EXPECT_STREQ(Skins[0].face, "STF");
    EXPECT_EQ(Skins[0].sprite, SPR_PLAY);
    // Index 0 is both the match, found regardless of case, and the answer for an unknown name.
    EXPECT_EQ(R_SkinNumber("BASE"), 0);
    EXPECT_EQ(R_SkinNumber("nosuchskin"), 0);
    // Capturing has to start before the command runs, or its listing would be missed.
    CaptureOutput();
    C_ExecuteText("skins");
    EXPECT_NE(CapturedOutput().find("  0 Base\n"), std::string::npos);
}
