// r_main: the renderer's start-up, view window and per-frame view, the BSP walk, and the
// point-location queries that play code shares.
#include "r_main.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "c_console.h"
#include "c_cvars.h"
#include "d_player.h"
#include "g_state.h"
#include "i_system.h"
#include "i_video.h"
#include "m_alloc.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_trace.h"
#include "p_user.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_plane.h"
#include "r_segs.h"
#include "r_things.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"

// The side of a line as P_SideOfLine gives it. Lines whose deltas are whole map units (every
// classic node and seg) compare their products in 64 bits, exactly: a 33-bit offset times a
// 17-bit delta in units.
static int R_SideOfLine(Fixed x, Fixed y, Fixed lx, Fixed ly, int64_t ldx, int64_t ldy) {
    if (((ldx | ldy) & 0xffff) || !ldx || !ldy) return P_SideOfLine(x, y, lx, ly, ldx, ldy);
    return ((int64_t)y - ly) * (ldx >> FRACBITS) >= ((int64_t)x - lx) * (ldy >> FRACBITS);
}

int R_SideOfSeg(Fixed x, Fixed y, const Seg *seg) {
    return R_SideOfLine(x, y, seg->v1->x, seg->v1->y, (int64_t)seg->v2->x - seg->v1->x,
                        (int64_t)seg->v2->y - seg->v1->y);
}

int R_SideOfNode(Fixed x, Fixed y, const Node *node) {
    return R_SideOfLine(x, y, node->x, node->y, node->dx, node->dy);
}

Subsector *R_SubsectorAt(Fixed x, Fixed y) {
    if (!numnodes) return subsectors;
    int n = numnodes - 1;
    while (!(n & NF_SUBSECTOR)) n = nodes[n].children[R_SideOfNode(x, y, &nodes[n])];
    return &subsectors[n & ~NF_SUBSECTOR];
}

//
// View state.
//

Fixed ViewX, ViewY, ViewZ;
Angle ViewAngle, ViewAngleOffset;
Fixed ViewSin, ViewCos;
int ExtraLight;
const byte *FixedColormap;
int FixedLightLevel = -1;
const byte *BaseLightTables;
bool FogFlag;
int FrameCount, ValidCount;
Actor *ViewCamera;
Player *ViewPlayer;

// Differences wrap in 32 bits, as the map coordinates do.
Angle R_AngleToPoint(Fixed x, Fixed y) {
    return M_AngleOfDelta((Fixed)((uint32_t)x - (uint32_t)ViewX), (Fixed)((uint32_t)y - (uint32_t)ViewY));
}

Fixed R_DistanceToPoint(Fixed x, Fixed y) {
    return M_LengthOfDelta((Fixed)((uint32_t)x - (uint32_t)ViewX), (Fixed)((uint32_t)y - (uint32_t)ViewY));
}

int ScreenBlocks = 10;
bool FullScreenHud;
int ViewWidth, ViewHeight, RealViewWidth, RealViewHeight, ViewWindowX, ViewWindowY;
int CenterX, CenterY;
Fixed CenterXFrac, CenterYFrac;
Fixed Projection, VerticalProjection;
int DetailXShift, DetailYShift;
int FullDrawnHeight, CenterOffset;
Angle *XToAngle;
int AngleToX[FINEANGLES / 2];
Angle ClipAngle;
Fixed *DistScale, *SlopeTable, *PlaneSlope;
Fixed MaxWallScale = 64 * FRACUNIT;
int ScaleLight[LIGHTLEVELS][MAXLIGHTSCALE];
int ZLight[LIGHTLEVELS][MAXLIGHTZ];
int PlaneLightMul;
Fixed WeaponXScale, WeaponInvXScale, WeaponYScale;

static CVar *r_detail, *r_columnmethod, *r_drawflat, *r_viewsize, *screenblocks, *r_stretchsky, *st_scale;
static bool sizerequested = true;
static int detail, pendingdetail = -1;
static bool bordernew;  // the view size changed or the border was uncovered: it is renewed
bool BorderTopDirty;
static uint32_t lastwatermap = 0xffffffff;  // the underwater colormap value of the last frame
static const byte *watertables;             // its light tables

// Level flag of even wall lighting.
static constexpr uint32_t LEVEL_EVENLIGHTING = 0x800;

// Screen the buffers were sized for.
static int sizedwidth, sizedheight;
Canvas *ViewCanvas = &Screen;
static Canvas viewcanvas8;  // the 8-bit view of a 32-bit screen

// Picks the canvas of the view for the current screen; the 8-bit one stays locked.
static void R_PickViewCanvas() {
    if (Screen.is8bit) {
        ViewCanvas = &Screen;
        return;
    }
    if (!viewcanvas8.surface || viewcanvas8.width != Screen.width || viewcanvas8.height != Screen.height) {
        if (!V_AllocCanvas(&viewcanvas8, Screen.width, Screen.height, 8))
            I_DieWithError("R_PickViewCanvas: no memory for a %dx%d view", Screen.width, Screen.height);
        V_LockCanvas(&viewcanvas8);
    }
    ViewCanvas = &viewcanvas8;
}

// Screen the row table was built for.
static byte *rowbuffer;
static int rowpitch = -1;
static int windowtop, windowleft;

// The view shake is decoration: it has a generator of its own, apart from the game's streams.
static uint32_t shakeseed = 0x2545f491;
static int R_ShakeRandom() {
    shakeseed = shakeseed * 1664525u + 1013904223u;
    return (int)(shakeseed >> 16 & 0x7fff);
}

// The status bar's height for the view layout.
static int R_StatusBarHeight() {
    if (st_scale && st_scale->value != 0) return Screen.width == 320 ? 32 : Screen.height * 32 / 200;
    return 32;
}

//
// The view window.
//

void R_SizeScreenBuffers() {
    int w = Screen.width, h = Screen.height;
    sizedwidth = w;
    sizedheight = h;
    RowStart = (byte **)M_Realloc(RowStart, sizeof(byte *) * (size_t)h);
    ColumnOffset = (int *)M_Realloc(ColumnOffset, sizeof(int) * (size_t)(w + 1));
    XToAngle = (Angle *)M_Realloc(XToAngle, sizeof(Angle) * (size_t)(w + 1));
    DistScale = (Fixed *)M_Realloc(DistScale, sizeof(Fixed) * (size_t)w);
    SlopeTable = (Fixed *)M_Realloc(SlopeTable, sizeof(Fixed) * (size_t)(h * 5 / 2 + 1));
    R_SizeQuadBuffer(h);
    R_SizeClipRanges(w);
    R_SizeWallBuffers(w);
    R_SizePlaneBuffers(w, h);
    rowpitch = -1;
    lastwatermap = 0xffffffff;
    sizerequested = true;
}

void R_RequestViewSize(int blocks) {
    ScreenBlocks = blocks < 3 ? 3 : blocks > 12 ? 12 : blocks;
    sizerequested = true;
}

// The row table follows the canvas; it is rebuilt when the buffer or pitch moved.
static void R_BuildRowTable() {
    R_PickViewCanvas();
    const Canvas *c = ViewCanvas;
    if (!c->buffer || (c->buffer == rowbuffer && c->pitch == rowpitch)) return;
    rowbuffer = c->buffer;
    rowpitch = c->pitch;
    for (int i = 0; i < ViewHeight; i++)
        RowStart[i] = c->buffer + (ptrdiff_t)c->pitch * ((i << DetailYShift) + windowtop);
    DrawPitch = c->pitch << DetailYShift;
    R_SelectDrawers();
}

static void R_InitDistanceLight() {
    for (int i = 0; i < LIGHTLEVELS; i++) {
        int start = (LIGHTLEVELS - 1 - i) * 4;
        for (int j = 0; j < MAXLIGHTZ; j++) {
            int scale = DivFixed(160 * FRACUNIT, (j + 1) << 20) >> 12;
            int level = start - scale / 2;
            level = level < 0 ? 0 : level >= NUMCOLORMAPS ? NUMCOLORMAPS - 1 : level;
            ZLight[i][j] = level * 256;
        }
    }
    if (Screen.width) PlaneLightMul = (320 << DetailYShift << 8) / Screen.width;
}

// The projections for the shape the frame is shown at (i_video). The family's look is that of
// 320x200 on a 4:3 monitor: 90 degrees across, and a map unit on the monitor 1.2 times as tall as
// it is wide. A frame wider than 4:3 keeps the height of view of 4:3 and sees wider (up to twice
// the 4:3 width); a narrower one keeps the 90 degrees and sees taller. drawnwidth and drawnheight
// are the screen in drawn pixels, whose shape on the monitor is aspect x drawnheight / drawnwidth.
static void R_ProjectForFrameShape(int drawnwidth, int drawnheight) {
    int aw, ah;
    I_FrameAspect(Screen.width, Screen.height, &aw, &ah);
    const bool wide = (int64_t)aw * 3 > (int64_t)ah * 4;
    int64_t projection = (int64_t)CenterX << FRACBITS;
    if (wide) projection = std::max(projection * 4 * ah / ((int64_t)aw * 3), projection / 2);
    Projection = (Fixed)projection;
    // 1.2 x the projection x the drawn pixels' shape, with the shape of 4:3 for wider frames.
    int64_t num = wide ? (int64_t)CenterX * 8 * drawnheight : (int64_t)CenterX * 6 * aw * drawnheight;
    int64_t den = wide ? (int64_t)5 * drawnwidth : (int64_t)5 * ah * drawnwidth;
    VerticalProjection = (Fixed)(num / den) << FRACBITS;
    // The weapon keeps its height on the monitor and narrows with the wider view.
    WeaponXScale = (Fixed)((((int64_t)ViewWidth << FRACBITS) / 320) * projection / CenterXFrac);
    WeaponInvXScale = (Fixed)((int64_t)(0x1400000 / ViewWidth) * CenterXFrac / projection);
    num = wide ? (int64_t)drawnheight * ViewWidth * 32768 : (int64_t)drawnheight * ViewWidth * 32768 * 3 * aw;
    den = wide ? (int64_t)100 * drawnwidth : (int64_t)100 * drawnwidth * 4 * ah;
    WeaponYScale = (Fixed)(num / den);
}

// The size, centre, projection and place on the screen of the view window, from the screen size, the
// screen blocks and the detail mode.
static void R_LayOutViewWindow() {
    if (pendingdetail >= 0) {
        detail = pendingdetail;
        pendingdetail = -1;
    }
    ColumnMethod = r_columnmethod && r_columnmethod->value == 0 ? 0 : 1;
    DetailYShift = (detail >> 1) & 1;
    DetailXShift = ColumnMethod ? 0 : detail & 1;

    const int sw = Screen.width, sh = Screen.height, sb = R_StatusBarHeight();
    const int b = ScreenBlocks;
    int width, height, full;
    if (b == 10) {
        width = sw, height = sh - sb, full = sh;
    } else if (b >= 11) {
        width = sw, height = sh, full = sh;
    } else {
        width = (b * sw / 10) & ~15;
        height = (b * (sh - sb) / 10) & ~7;
        full = (b * sh / 10) & ~7;
    }
    FullScreenHud = b == 11;
    CenterOffset = (full - height) >> (DetailYShift + 1);
    ViewWidth = width >> DetailXShift;
    FullDrawnHeight = full >> DetailYShift;
    ViewHeight = height >> DetailYShift;
    RealViewWidth = ViewWidth << DetailXShift;
    RealViewHeight = ViewHeight << DetailYShift;
    if (r_viewsize) {
        char text[32];
        snprintf(text, sizeof text, "%d x %d", ViewWidth, ViewHeight);
        C_ForceAssignCVar("r_viewsize", text);
    }

    MaxWallScale = (Fixed)((int64_t)64 * FRACUNIT * std::max(FullDrawnHeight, 1024) / 1024);
    CenterX = ViewWidth / 2;
    CenterY = ViewHeight / 2;
    CenterXFrac = CenterX << FRACBITS;
    CenterYFrac = CenterY << FRACBITS;
    R_ProjectForFrameShape(sw >> DetailXShift, sh >> DetailYShift);

    windowleft = (sw - (ViewWidth << DetailXShift)) / 2;
    for (int i = 0; i <= ViewWidth; i++) ColumnOffset[i] = windowleft + (i << DetailXShift);
    windowtop = width == sw ? 0 : ((sh - sb) - (ViewHeight << DetailYShift)) / 2;
    ViewWindowX = windowleft;
    ViewWindowY = windowtop;
}

// Angles to view columns and columns back to angles, with the clip angle at the left edge.
static void R_BuildAngleTables() {
    Fixed focal = DivFixed(Projection, TangentTable[FINEANGLES / 4 + FINEANGLES / 8]);
    for (int i = 0; i < FINEANGLES / 2; i++) {
        Fixed t = TangentTable[i];
        int x;
        if (t > FRACUNIT * 2) {
            x = -1;
        } else if (t < -FRACUNIT * 2) {
            x = ViewWidth + 1;
        } else {
            x = (CenterXFrac - MulFixed(t, focal) + FRACUNIT - 1) >> FRACBITS;
            x = x < -1 ? -1 : x > ViewWidth + 1 ? ViewWidth + 1 : x;
        }
        AngleToX[i] = x;
    }
    for (int x = 0; x <= ViewWidth; x++) {
        int i = 0;
        while (AngleToX[i] > x) i++;
        XToAngle[x] = ((Angle)i << ANGLETOFINESHIFT) - ANG90;
    }
    // Walls are clipped to the clip angle on the left and to its mirror on the right. Where a
    // fine angle spans more than a column (the edges of wide views, 1.0 columns at 1280x720 and
    // 3 at 3840x2160) the mirror can fall short of the last columns: it reaches the edge.
    for (int i = (int)((ANG90 - XToAngle[0]) >> ANGLETOFINESHIFT); i >= 0; i--) AngleToX[i] = ViewWidth + 1;
    for (int i = 0; i < FINEANGLES / 2; i++) {
        if (AngleToX[i] == -1) AngleToX[i] = 0;
        else if (AngleToX[i] == ViewWidth + 1) AngleToX[i] = ViewWidth;
    }
    ClipAngle = XToAngle[0];
}

// The scales that follow the window: weapon sprites, the sky, the plane slopes and column distances.
static void R_BuildScaleTables() {
    const int sw = Screen.width;
    R_SetupSky();
    for (int i = 0; i < sw; i++) ViewHeightRow[i] = (int16_t)ViewHeight;

    for (int i = 0; i < FullDrawnHeight * 5 / 2; i++) {
        int dy = ((i - FullDrawnHeight) << FRACBITS) | 0x8000;
        SlopeTable[i] = DivFixed(VerticalProjection, abs(dy));
    }
    for (int x = 0; x < ViewWidth; x++)
        DistScale[x] = DivFixed(FRACUNIT, abs(CosineTable[XToAngle[x] >> ANGLETOFINESHIFT]));
}

// The wall light by scale for each light level, then the light by distance.
static void R_BuildScaleLight() {
    for (int i = 0; i < LIGHTLEVELS; i++) {
        int start = (LIGHTLEVELS - 1 - i) * 4;
        for (int j = 0; j < MAXLIGHTSCALE; j++) {
            int level = start - j * (Screen.width >> DetailXShift) / (ViewWidth * 2);
            level = level < 0 ? 0 : level >= NUMCOLORMAPS ? NUMCOLORMAPS - 1 : level;
            ScaleLight[i][j] = level * 256;
        }
    }
    R_InitDistanceLight();
}

void R_ApplyViewSize() {
    if (Screen.width != sizedwidth || Screen.height != sizedheight) R_SizeScreenBuffers();
    sizerequested = false;
    R_LayOutViewWindow();
    rowpitch = -1;
    if (Screen.buffer) R_BuildRowTable();
    R_BuildAngleTables();
    R_BuildScaleTables();
    R_BuildScaleLight();
    bordernew = true;
}

void R_RedrawBorder() { bordernew = true; }
bool R_ViewReduced() { return ScreenBlocks <= 10; }

//
// Cvar handlers.
//

static void R_ScreenBlocksChanged(CVar *var) {
    int b = (int)var->value;
    if (b < 3 || b > 12) {
        C_AssignCVarNumber(var, b < 3 ? 3 : 12);  // runs this handler again with the corrected value
        return;
    }
    R_RequestViewSize(b);
}

static void R_DetailChanged(CVar *var) {
    int d = (int)var->value;
    if (d < 0 || d > 3 || var->value != (float)d) {
        C_Print(PRINT_HIGH, "Bad detail mode. (Use 0-3)\n");
        C_AssignCVarNumber(var, pendingdetail >= 0 ? pendingdetail : detail);
        return;
    }
    pendingdetail = d;
    sizerequested = true;
}

static void R_ColumnMethodChanged(CVar *var) {
    if (var->value != 0 && var->value != 1) {
        C_AssignCVarNumber(var, 1);
        return;
    }
    if (r_detail) R_DetailChanged(r_detail);
}

static void R_StretchSkyChanged(CVar *) { R_SetupSky(); }

static CVar *R_HookCVar(const char *name, const char *def, uint32_t flags, CVarCallback callback) {
    CVar *var = C_CreateCVar(name, def, flags | (callback ? CVAR_CALLBACK : 0));
    var->callback = callback;
    return var;
}

void R_StartRenderer() {
    screenblocks = R_HookCVar("screenblocks", "10", CVAR_ARCHIVE, R_ScreenBlocksChanged);
    r_detail = R_HookCVar("r_detail", "0", CVAR_ARCHIVE, R_DetailChanged);
    R_DetailChanged(r_detail);
    // Data without any wall texture (no PNAMES and no TEXTURE1) has nothing to draw a
    // level with: the program still starts, with the 3D view off.
    if (W_CheckNumForName("PNAMES") >= 0 || W_CheckNumForName("TEXTURE1") >= 0) R_LoadGraphics();
    else C_Print(PRINT_HIGH, "\nR_StartRenderer: no wall textures, the 3D view is off");
    int b = (int)screenblocks->value;
    if (b < 3 || b > 12) C_AssignCVarNumber(screenblocks, b < 3 ? 3 : 12);
    R_RequestViewSize((int)screenblocks->value);
    R_InitDistanceLight();
    r_viewsize = C_CreateCVar("r_viewsize", "0", CVAR_NOSET);
    st_scale = C_CreateCVar("st_scale", "0", CVAR_ARCHIVE);
    r_columnmethod = R_HookCVar("r_columnmethod", "1", CVAR_ARCHIVE, R_ColumnMethodChanged);
    r_drawflat = C_CreateCVar("r_drawflat", "0", 0);
    r_stretchsky = R_HookCVar("r_stretchsky", "1", CVAR_ARCHIVE, R_StretchSkyChanged);
    if (r_columnmethod->value != 0 && r_columnmethod->value != 1) C_AssignCVarNumber(r_columnmethod, 1);
    FrameCount = 0;
}

const byte *R_SectorTables(const SectorColormap *colormap) {
    return colormap && colormap != &DefaultColormap && colormap->maps ? colormap->maps : BaseLightTables;
}

const int *R_WallLights(const Sector *front, const Seg *seg) {
    if (FixedColormap || FixedLightLevel >= 0) return nullptr;
    int light = (front->lightlevel >> LIGHTSEGSHIFT) + (FogFlag ? 0 : ExtraLight);
    if (!FogFlag && !(MapSettings.flags & LEVEL_EVENLIGHTING)) {
        if (seg->v1->y == seg->v2->y) light--;
        else if (seg->v1->x == seg->v2->x) light++;
    }
    return ScaleLight[light < 0 ? 0 : light >= LIGHTLEVELS ? LIGHTLEVELS - 1 : light];
}

const byte *R_ScaledLight(const byte *tables, const int *lights, Fixed scale) {
    if (FixedColormap) return FixedColormap;
    if (!lights) return tables + FixedLightLevel;
    uint64_t product = (uint64_t)(uint32_t)scale * (uint32_t)PlaneLightMul;
    uint32_t index = product >= 0x3000000 ? MAXLIGHTSCALE - 1 : (uint32_t)(product >> 20);
    return tables + lights[index];
}

bool R_StretchSkyAllowed() { return !r_stretchsky || r_stretchsky->value != 0; }
bool R_DrawFlatColors() { return r_drawflat && r_drawflat->value != 0; }

//
// The frame.
//

// The base light tables of an underwater colormap value, updating the view blend.
static void R_ApplyWaterColormap(uint32_t value) {
    // The view is drawn in 8 bits on every display, so a colormap number must be a valid one.
    if (value < 0x1000000 && (int)value >= ColormapCount) value = 0;
    if (value == lastwatermap) return;
    lastwatermap = value;
    if (value <= 0xffffff) {
        watertables = value && Colormaps ? Colormaps + (size_t)value * COLORMAP_SIZE : nullptr;
        ViewBlend[3] = 0;
    } else {
        watertables = nullptr;
        ViewBlend[0] = ((value >> 16) & 0xff) / 255.0f;
        ViewBlend[1] = ((value >> 8) & 0xff) / 255.0f;
        ViewBlend[2] = (value & 0xff) / 255.0f;
        ViewBlend[3] = (value >> 24) / 255.0f;
    }
}

// Everything of the view that does not depend on the camera being a player's.
static void R_FinishView(Sector *viewsector, Fixed pitch) {
    R_CheckSky();
    ViewSin = SineTable[ViewAngle >> ANGLETOFINESHIFT];
    ViewCos = CosineTable[ViewAngle >> ANGLETOFINESHIFT];
    ViewHeightSec = viewsector && viewsector->heightsec >= 0 && viewsector->heightsec < numsectors
                        ? viewsector->heightsec
                        : -1;
    uint32_t water = 0;
    if (ViewHeightSec >= 0) {
        const Sector *hs = &sectors[ViewHeightSec];
        water = (uint32_t)(ViewZ < hs->floorheight     ? hs->bottommap
                           : ViewZ > hs->ceilingheight ? hs->topmap
                                                       : hs->midmap);
    }
    R_ApplyWaterColormap(water);
    // A level's own fade table stands in for the game palette's light tables.
    const byte *leveltables = R_LevelFadeTables();
    BaseLightTables = watertables ? watertables : leveltables ? leveltables : DefaultColormap.maps;

    // Free look moves the centre row; the slope table follows it.
    int offset = (int)(MulFixed(FullDrawnHeight << 8, pitch) >> 9);
    int base = offset + FullDrawnHeight / 2 + CenterOffset;
    int lo = 0, hi = FullDrawnHeight * 5 / 2 - ViewHeight;
    if (base < lo) offset += lo - base, base = lo;
    if (base > hi) offset -= base - hi, base = hi;
    PlaneSlope = SlopeTable + base;
    CenterY = ViewHeight / 2 - offset;
    CenterYFrac = CenterY << FRACBITS;

    FrameCount++;
    ValidCount++;
    if (Screen.buffer) R_BuildRowTable();
}

// The screen around the view window. The border of a reduced view is drawn whole every frame,
// so nothing that covered it (the console, messages, the chat line, menus) leaves a trace; that
// answers the requests for its top too (BorderTopDirty). When the border is renewed (a new view
// size or mode, the console going up, R_RedrawBorder) the rows under the view are tiled with the
// border flat as well, before the status bar is drawn over them.
static void R_DrawBorder() {
    BorderTopDirty = false;
    const int statustop = Screen.height - R_StatusBarHeight();
    if (ScreenBlocks < 10)
        V_DrawViewBorder(statustop, ViewWindowX, ViewWindowY, RealViewWidth, RealViewHeight);
    if (!bordernew) return;
    bordernew = false;
    if (ScreenBlocks <= 10) V_TileBorderFlat(0, statustop, Screen.width, Screen.height);
}

void R_PrepareViewPoint(Fixed x, Fixed y, Fixed z, Angle angle, Fixed pitch) {
    if (sizerequested || Screen.width != sizedwidth || Screen.height != sizedheight) R_ApplyViewSize();
    ViewCamera = nullptr;
    ViewPlayer = nullptr;
    ViewX = x;
    ViewY = y;
    ViewZ = z;
    ViewAngle = angle + ViewAngleOffset;
    ExtraLight = 0;
    FixedColormap = nullptr;
    FixedLightLevel = -1;
    R_FinishView(numnodes || numsubsectors ? P_SubsectorAt(x, y)->sector : nullptr, pitch);
}

void R_PrepareView(Player *player) {
    if (sizerequested || Screen.width != sizedwidth || Screen.height != sizedheight) R_ApplyViewSize();
    Actor *camera = player->camera ? player->camera : player->body;
    ViewPlayer = player;
    ViewCamera = camera;
    if (player->cheats & CF_CHASECAM) {
        P_PlaceChaseCamera(camera);
        ViewX = ChaseViewX;
        ViewY = ChaseViewY;
        ViewZ = ChaseViewZ;
    } else {
        ViewX = camera->x;
        ViewY = camera->y;
        ViewZ = camera->player ? P_PlayerEyeZ(camera->player) : camera->z;
    }
    ViewAngle = camera->angle + ViewAngleOffset;
    int q = camera->player ? camera->player->viewshake : 0;
    if (q > 0 && !Paused) {
        ViewX += (R_ShakeRandom() % (4 * q) - 2 * q) << FRACBITS;
        ViewY += ((R_ShakeRandom() % (4 * q)) << FRACBITS) - ((2 * q) << FRACBITS);
    }
    bool own = camera == player->body;
    ExtraLight = own ? player->lightboost : 0;
    Sector *viewsector = camera->subsector ? camera->subsector->sector : P_SubsectorAt(ViewX, ViewY)->sector;
    R_FinishView(viewsector, camera->pitch);
    FixedColormap = nullptr;
    FixedLightLevel = -1;
    int f = own ? player->forcedcolormap : 0;
    if (f >= NUMCOLORMAPS) FixedColormap = BaseLightTables + INVERSECOLORMAP * 256;
    else if (f > 0) FixedLightLevel = f * 256;

    R_DrawBorder();
}

void R_RenderView() {
    if (!Screen.buffer || !ViewWidth || !BaseLightTables || !NumTextures) return;
    R_BuildRowTable();
    R_ClearClipRanges();
    R_ClearDrawnWalls();
    R_ResetPlanes();
    R_ClearSprites();
    bool flat = R_DrawFlatColors();
    R_WallColumnFunc = flat ? R_DrawSolidColumn : R_ColumnFunc;
    R_PlaneSpanFunc = flat ? R_DrawSolidSpan : R_SpanFunc;
    bool hideself = ViewCamera && ViewCamera->player && ViewPlayer && !(ViewPlayer->cheats & CF_CHASECAM);
    if (hideself) ViewCamera->moreflags |= MF2_DONTDRAW;
    if (numnodes) R_WalkBsp(numnodes - 1);
    else if (numsubsectors) R_WalkBsp(-1);
    if (hideself) ViewCamera->moreflags &= ~MF2_DONTDRAW;
    R_RenderPlaneList();
    R_WallColumnFunc = R_ColumnFunc;
    R_DrawMaskedThings();
    R_ExpandReducedDetail();
    if (ViewCanvas != &Screen)
        V_Blit(ViewCanvas, ViewWindowX, ViewWindowY, RealViewWidth, RealViewHeight, &Screen, ViewWindowX,
               ViewWindowY, RealViewWidth, RealViewHeight);
}

void R_DrawPlayerView(Player *player) {
    R_PrepareView(player);
    R_RenderView();
}

void R_ResetRenderer() {
    ViewX = ViewY = ViewZ = 0;
    ViewAngle = ViewAngleOffset = 0;
    ViewSin = ViewCos = 0;
    ExtraLight = 0;
    FixedColormap = nullptr;
    FixedLightLevel = -1;
    BaseLightTables = nullptr;
    FogFlag = false;
    FrameCount = ValidCount = 0;
    ViewCamera = nullptr;
    ViewPlayer = nullptr;
    ScreenBlocks = 10;
    FullScreenHud = BorderTopDirty = bordernew = false;
    r_detail = r_columnmethod = r_drawflat = r_viewsize = screenblocks = r_stretchsky = st_scale = nullptr;
    sizerequested = true;
    detail = 0;
    pendingdetail = -1;
    lastwatermap = 0xffffffff;
    watertables = nullptr;
    sizedwidth = sizedheight = 0;
    MaxWallScale = 64 * FRACUNIT;
    ViewCanvas = &Screen;
    V_FreeCanvas(&viewcanvas8);
    rowbuffer = nullptr;
    rowpitch = -1;
    windowtop = windowleft = 0;
    shakeseed = 0x2545f491;
    Sky1Texture = Sky2Texture = 0;
    R_ResetSky();
    R_ResetDrawers();
    R_ResetThings();
}
