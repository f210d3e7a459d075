// The view set-up by table: the fixed colormap, extra light, the underwater colormap and view shake.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "d_player.h"
#include "m_random.h"
#include "movement_level.h"
#include "r_data.h"
#include "p_user.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_things.h"
#include "v_palette.h"
#include "v_video.h"

// Two rooms side by side; the player's body stands in the first, with a screen and the renderer.
static Player *OpenView() {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {StripsMap({{0, 256}, {256, 512, 0, 64}})})},
                 .palette = true,
                 .graphics = true,
                 .width = 320,
                 .height = 200,
                 .map = "MAP01"});
    NextPlayerSlot = 0;
    Actor *body = SpawnPlayerBody(100, 128);
    return body->player;
}

// A fixed colormap of 32 or more is that light table for everything, a smaller one a fixed light
// level with the normal tables; the player's extra light follows too; both only when the camera is
// the player's own body.
TEST(ViewSetUp, FixedColormapAndExtraLightFollowTheOwnBody) {
    Player *p = OpenView();
    Actor *other = Spawn(MT_BARREL, 200, 128);
    struct Case {
        int forced, boost;
        bool own;
        int fixedtable, fixedlevel, extra;  // fixedtable -1: none
    } cases[] = {
        {32, 0, true, 32, -1, 0},  {1, 0, true, -1, 256, 0}, {0, 2, true, -1, -1, 2},
        {32, 2, false, -1, -1, 0}, {5, 1, false, -1, -1, 0}, {0, 0, true, -1, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.forced << " " << c.boost << " " << c.own);
        p->forcedcolormap = c.forced;
        p->lightboost = c.boost;
        p->camera = c.own ? p->body : other;
        R_PrepareView(p);
        if (c.fixedtable < 0) EXPECT_EQ(FixedColormap, nullptr);
        else EXPECT_EQ(FixedColormap, BaseLightTables + c.fixedtable * 256);
        EXPECT_EQ(FixedLightLevel, c.fixedlevel);
        EXPECT_EQ(ExtraLight, c.extra);
    }
}

// Under water: the camera's sector takes the bottom, middle or top colormap of its height-transfer
// sector by where the view is; a colormap number selects those tables, a direct colour 0xAARRGGBB
// keeps the default tables and sets the view blend.
TEST(ViewSetUp, TheUnderwaterColormapFollowsTheViewHeight) {
    Player *p = OpenView();
    p->camera = p->body;
    ASSERT_GE(ColormapCount, 1);
    Sector *own = p->body->subsector->sector, *control = &sectors[1];
    own->heightsec = (int)(control - sectors);
    control->floorheight = 60 * FRACUNIT;
    control->ceilingheight = 100 * FRACUNIT;
    control->bottommap = 0;
    control->midmap = (int)0x80ff0000u;
    control->topmap = (int)0x400000ffu;
    struct Case {
        Fixed z;  // of the body: the eye is 41 units above it
        bool blended;
        float red, blue, amount;
    } cases[] = {{0, false, 0, 0, 0},
                 {30 * FRACUNIT, true, 1, 0, 128 / 255.0f},
                 {70 * FRACUNIT, true, 0, 1, 64 / 255.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.z);
        p->body->z = c.z;
        P_ComputeViewHeight(p);
        R_PrepareView(p);
        EXPECT_EQ(BaseLightTables, DefaultColormap.maps);
        if (!c.blended) {
            EXPECT_EQ(ViewBlend[3], 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(ViewBlend[0], c.red);
        EXPECT_FLOAT_EQ(ViewBlend[2], c.blue);
        EXPECT_FLOAT_EQ(ViewBlend[3], c.amount);
    }
    // A colormap number beyond the table is colormap 0 on an 8-bit screen.
    control->bottommap = ColormapCount + 5;
    p->body->z = 0;
    P_ComputeViewHeight(p);
    R_PrepareView(p);
    EXPECT_EQ(BaseLightTables, DefaultColormap.maps);
    EXPECT_EQ(ViewBlend[3], 0.0f);
}

// View shake: an earthquake of intensity q moves the view by up to 2q units in x and y, from a
// generator of its own (the game's streams stay as they were), and not while paused.
TEST(ViewSetUp, ViewShakeStaysWithinItsRangeAndOffTheGamesStreams) {
    Player *p = OpenView();
    p->camera = p->body;
    byte before[RANDOMSTATESIZE];
    M_PackRandomState(before);
    for (int q : {1, 3}) {
        p->viewshake = q;
        bool moved = false;
        for (int i = 0; i < 50; i++) {
            R_PrepareView(p);
            EXPECT_LE(std::abs(ViewX - p->body->x), 2 * q * FRACUNIT);
            EXPECT_LE(std::abs(ViewY - p->body->y), 2 * q * FRACUNIT);
            EXPECT_EQ((ViewX - p->body->x) % FRACUNIT, 0);
            moved |= ViewX != p->body->x || ViewY != p->body->y;
        }
        EXPECT_TRUE(moved);
    }
    Paused = true;
    for (int i = 0; i < 20; i++) {
        R_PrepareView(p);
        EXPECT_EQ(ViewX, p->body->x);
        EXPECT_EQ(ViewY, p->body->y);
    }
    Paused = false;
    byte after[RANDOMSTATESIZE];
    M_PackRandomState(after);
    EXPECT_EQ(memcmp(before, after, sizeof(before)), 0);
}

// Sprite rotation: for a rotating frame, rot = (angle from the view to the thing - the thing's
// angle + 0x90000000) >> 29 picks the picture and its mirror flag.
TEST(SpriteRotation, TheViewAngleChoosesThePicture) {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {StripsMap({{0, 512}})})},
                 .palette = true,
                 .graphics = true,
                 .width = 320,
                 .height = 200,
                 .sprites = true,
                 .map = "MAP01"});
    Actor *imp = Spawn(MT_TROOP, 300, 128);
    imp->sprite = SPR_TROO;
    imp->frame = 0;
    SpriteFrame *sf = &Sprites[SPR_TROO].frames[0];
    R_PrepareViewPoint(100 * FRACUNIT, 128 * FRACUNIT, 41 * FRACUNIT, 0, 0);
    R_ClearSprites();
    R_ProjectSprite(imp);  // caches the frame's sizes
    ASSERT_EQ(NumVisSprites, 1);
    sf->rotate = 1;
    for (int r = 0; r < 8; r++) {
        sf->lump[r] = sf->lump[0];
        sf->width[r] = sf->width[0];
        sf->leftoffset[r] = sf->leftoffset[0];
        sf->topoffset[r] = (10 + r) * FRACUNIT;  // tells the rotations apart
        sf->flip[r] = r & 1;
    }
    struct Case {
        int viewx, viewy;
        Angle viewangle, thingangle;
        int rot;
    } cases[] = {
        {100, 128, 0, 0, 4},         {500, 128, ANG180, 0, 0},        {300, 228, ANG270, 0, 2},
        {300, 28, ANG90, 0, 6},      {100, 128, 0, ANG90, 2},         {100, 128, 0, ANG180, 0},
        {100, 128, 0, ANG45 / 2, 4}, {100, 128, 0, ANG45 / 2 + 1, 3}, {100, 100, 0, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewx << "," << c.viewy << " thing angle " << c.thingangle);
        imp->angle = c.thingangle;
        R_PrepareViewPoint(c.viewx * FRACUNIT, c.viewy * FRACUNIT, 41 * FRACUNIT, c.viewangle, 0);
        R_ClearSprites();
        R_ProjectSprite(imp);
        ASSERT_EQ(NumVisSprites, 1);
        const VisibleSprite *vis = &VisSprites[0];
        EXPECT_EQ(vis->gzt - imp->z, (10 + c.rot) * FRACUNIT);
        EXPECT_EQ(vis->xiscale < 0, (c.rot & 1) != 0);
    }
}

// Height-transfer culling of things: a thing in a sector with a control sector S is not projected
// when it lies wholly on the other side of S's floor or ceiling from the viewer (W is the control
// sector of the viewer's own sector).
TEST(SpriteHeightTransfer, ThingsBeyondTheSurfaceAreNotProjected) {
    StartEngine(
        {.zone = 32 << 20,
         .cvars = true,
         .files = {WriteMiniGame(
             MakeTempDir(), {StripsMap({{0, 256, 0, 512}, {256, 512, 0, 512}, {512, 768}, {768, 1024}})})},
         .palette = true,
         .graphics = true,
         .width = 320,
         .height = 200,
         .sprites = true,
         .map = "MAP01"});
    Actor *imp = Spawn(MT_TROOP, 400, 128);
    Sector *s = &sectors[2], *w = &sectors[3];
    imp->subsector->sector->heightsec = 2;
    struct Case {
        const char *what;
        bool viewerwater;  // the viewer's sector has W, with its floor above the view
        int sfloor, sceiling, thingz;
        bool drawn;
    } cases[] = {
        {"above the surface, thing under it", false, 200, 400, 0, false},
        {"above the surface, thing above it", false, -100, 400, 0, true},
        {"thing above the control ceiling", false, -100, -50, 0, false},
        {"under water, thing under it too", true, 200, 400, 0, true},
        {"under water, thing above the surface", true, 200, 400, 250, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s->floorheight = c.sfloor * FRACUNIT;
        s->ceilingheight = c.sceiling * FRACUNIT;
        sectors[0].heightsec = c.viewerwater ? 3 : -1;
        w->floorheight = 200 * FRACUNIT;
        w->ceilingheight = 400 * FRACUNIT;
        imp->z = c.thingz * FRACUNIT;
        R_PrepareViewPoint(100 * FRACUNIT, 128 * FRACUNIT, 41 * FRACUNIT, 0, 0);
        R_ClearSprites();
        R_ProjectSprite(imp);
        ASSERT_EQ(NumVisSprites, c.drawn ? 1 : 0);
        if (c.drawn) {
            EXPECT_EQ(VisSprites[0].heightsec, 2);
        }
    }
}

// Puffs and blood shown as particles by the view's settings are not drawn as sprites.
TEST(SpriteSettings, PuffsAndBloodFollowTheParticleSettings) {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {StripsMap({{0, 512}})})},
                 .palette = true,
                 .graphics = true,
                 .width = 320,
                 .height = 200,
                 .sprites = true,
                 .map = "MAP01"});
    Actor *thing = Spawn(MT_TROOP, 300, 128);  // a sprite the mini game has
    struct Case {
        byte spray;
        const char *pufftype, *bloodtype;
        bool drawn;
    } cases[] = {{0, "1", "2", true},
                 {1, "0", "2", true},
                 {1, "1", "0", false},
                 {2, "1", "1", true},
                 {2, "0", "2", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.spray << c.pufftype << c.bloodtype);
        thing->spray = c.spray;
        C_AssignCVar("cl_pufftype", c.pufftype);
        C_AssignCVar("cl_bloodtype", c.bloodtype);
        R_PrepareViewPoint(100 * FRACUNIT, 128 * FRACUNIT, 41 * FRACUNIT, 0, 0);
        R_ClearSprites();
        R_ProjectSprite(thing);
        EXPECT_EQ(NumVisSprites, c.drawn ? 1 : 0);
    }
}

// The sky's scroll position adds to the view angle: 1024 texture columns make a full turn, so a sky
// offset of k columns shows what turning by k << 22 shows.
TEST(Sky, TheScrollOffsetTurnsTheSky) {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {StripsMap({{0, 2048, 0, 128}}, "", 2048)})},
                 .palette = true,
                 .graphics = true,
                 .width = 320,
                 .height = 200,
                 .map = "MAP01"});
    sectors[0].ceilingpic = (int16_t)SkyFlatNum;
    Sky1Texture = Sky2Texture = R_FindTexture("SKYTALL");
    ASSERT_GE(Sky1Texture, 0);
    auto toprow = [](Angle angle, Fixed offset) {
        SkyPos1 = offset;
        R_PrepareViewPoint(1024 * FRACUNIT, 1024 * FRACUNIT, 41 * FRACUNIT, angle, 0);
        V_LockCanvas(&Screen);
        R_RenderView();
        std::vector<byte> row(Screen.buffer + ViewWindowY * Screen.pitch + ViewWindowX,
                              Screen.buffer + ViewWindowY * Screen.pitch + ViewWindowX + ViewWidth);
        V_UnlockCanvas(&Screen);
        return row;
    };
    std::vector<byte> plain = toprow(0x12345678, 0);
    for (int k : {3, 5, 301}) {  // not multiples of the texture's 8-column pattern
        SCOPED_TRACE(k);
        EXPECT_EQ(toprow(0x12345678, k << FRACBITS), toprow(0x12345678 + ((Angle)k << 22), 0));
        EXPECT_NE(toprow(0x12345678, k << FRACBITS), plain);
    }
    SkyPos1 = 0;
}

// A sky named by a line (the sector's sky transfer): that line's upper texture, mirrored when the
// line's third argument is 0, as it is seen the other way round.
TEST(Sky, ALineSkyIsMirroredUnlessItsThirdArgumentIsSet) {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {StripsMap({{0, 2048, 0, 128}}, "", 2048)})},
                 .palette = true,
                 .graphics = true,
                 .width = 320,
                 .height = 200,
                 .map = "MAP01"});
    int sky = R_FindTexture("SKYTALL");
    sectors[0].ceilingpic = (int16_t)SkyFlatNum;
    Sky1Texture = Sky2Texture = sky;
    SkyPos1 = 0;
    auto toprow = [](Angle angle) {
        R_PrepareViewPoint(1024 * FRACUNIT, 1024 * FRACUNIT, 41 * FRACUNIT, angle, 0);
        V_LockCanvas(&Screen);
        R_RenderView();
        std::vector<byte> row(Screen.buffer + ViewWindowY * Screen.pitch + ViewWindowX,
                              Screen.buffer + ViewWindowY * Screen.pitch + ViewWindowX + ViewWidth);
        V_UnlockCanvas(&Screen);
        return row;
    };
    const Angle angle = 0x12345678;
    std::vector<byte> plain = toprow(angle);
    sides[lines[0].sidenum[0]].toptexture = (int16_t)sky;
    sides[lines[0].sidenum[0]].textureoffset = 0;
    sectors[0].sky = (int)(0x80000000u | 1u);  // line 0
    lines[0].args[2] = 1;
    EXPECT_EQ(toprow(angle), plain);
    lines[0].args[2] = 0;
    std::vector<byte> mirrored = toprow(angle);
    EXPECT_NE(mirrored, plain);
    sectors[0].sky = 0;
}

// Height-transfer clipping of a sprite: with the viewer above the control sector's floor, the part
// of a thing below that floor is cut off at the floor's row, as a floor would hide it.
TEST(SpriteHeightTransfer, TheControlFloorCutsTheSpriteBelowIt) {
    StartEngine({.zone = 32 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {StripsMap({{0, 1024}, {1024, 1280}})})},
                 .palette = true,
                 .graphics = true,
                 .width = 320,
                 .height = 200,
                 .sprites = true,
                 .map = "MAP01"});
    Actor *imp = Spawn(MT_TROOP, 300, 128);
    // The picture stands on the thing's z (32 rows above it); the thing's z is below the floor.
    R_PrepareViewPoint(100 * FRACUNIT, 128 * FRACUNIT, 60 * FRACUNIT, 0, 0);
    R_ClearSprites();
    R_ProjectSprite(imp);  // caches the frame's sizes
    Sprites[imp->sprite].frames[imp->frame & FF_FRAMEMASK].topoffset[0] = 32 * FRACUNIT;
    imp->z = -16 * FRACUNIT;
    Sector *control = &sectors[1];
    control->floorheight = sectors[0].floorheight;
    control->ceilingheight = sectors[0].ceilingheight;
    auto frame = [&](bool drawn, int heightsec) {
        if (drawn) imp->moreflags &= ~MF2_DONTDRAW;
        else imp->moreflags |= MF2_DONTDRAW;
        sectors[0].heightsec = heightsec;
        R_PrepareViewPoint(100 * FRACUNIT, 128 * FRACUNIT, 60 * FRACUNIT, 0, 0);
        V_LockCanvas(&Screen);
        R_RenderView();
        std::vector<byte> pixels;
        for (int y = 0; y < ViewHeight; y++)
            pixels.insert(pixels.end(), Screen.buffer + (ViewWindowY + y) * Screen.pitch + ViewWindowX,
                          Screen.buffer + (ViewWindowY + y) * Screen.pitch + ViewWindowX + ViewWidth);
        V_UnlockCanvas(&Screen);
        return pixels;
    };
    std::vector<byte> empty = frame(false, -1), whole = frame(true, -1), cut = frame(true, 1);
    auto lowest = [&](const std::vector<byte> &f) {
        int row = -1;
        for (size_t i = 0; i < f.size(); i++)
            if (f[i] != empty[i]) row = (int)(i / ViewWidth);
        return row;
    };
    ASSERT_GE(lowest(whole), 0) << "the imp is in view";
    EXPECT_GE(lowest(cut), 0) << "its upper part stays";
    EXPECT_LT(lowest(cut), lowest(whole)) << "its lower part is cut";
    // Above the cut the sprite is drawn as without the transfer.
    int cutrow = lowest(cut);
    for (int y = 0; y <= cutrow; y++)
        for (int x = 0; x < ViewWidth; x++)
            ASSERT_EQ(cut[(size_t)y * ViewWidth + x], whole[(size_t)y * ViewWidth + x]) << x << "," << y;
    sectors[0].heightsec = -1;
}
