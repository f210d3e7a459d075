// r_plane: visible planes with their hash, the per-column clips, spans and R_MapPlane, and the sky.
#include "r_plane.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "c_console.h"
#include "g_rules.h"
#include "g_state.h"
#include "i_system.h"
#include "m_alloc.h"
#include "p_setup.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_segs.h"
#include "v_palette.h"
#include "w_wad.h"
#include "z_zone.h"

// Collects the floor, ceiling and sky areas of a frame as visible planes, then draws flats as
// horizontal spans and skies as columns. R_SizePlaneBuffers has to run before the rest, and
// R_ResetPlanes starts each frame once the view is set. R_LookupPlane and R_ExtendPlane then hand
// out planes from a hash, and R_RenderPlaneList draws them once their top and bottom rows are
// filled in. The sky path relies on the values R_SetupSky leaves in the sky globals, which
// R_CheckSky renews when their sources change.
int16_t *FloorClip, *CeilingClip;
const byte *PlaneLightTables;

Fixed SkyPos1, SkyPos2;
Fixed SkyTextureMid = 100 * FRACUNIT;
bool SkyStretch;
Fixed SkyIScale, SkyScale;
static int skyfront, skyback;  // the textures drawn for sky 1 and sky 2
// What the last R_SetupSky worked from. -2 is no texture number, so the first R_CheckSky after
// start-up or R_ResetSky runs the set-up.
static int setupsky1 = -2, setupsky2 = -2;
static uint32_t setupflags;

// Level flags the sky reads.
static constexpr uint32_t LEVEL_DOUBLESKY = 0x4, LEVEL_NOSTRETCHSKY = 0x2000;

// Must stay a power of two, since R_PlaneBucket masks with PLANEHASH - 1.
#define PLANEHASH 128

static VisiblePlane *buckets[PLANEHASH];
// Planes of earlier frames, kept for reuse. A plane is linked through next into either one bucket
// or this list, not both.
static VisiblePlane *freeplanes;
static int planewidth;  // columns of every plane's arrays

// Per row: where the open span began, and the row quantities of the last plane height.
static int *spanstart;
// A row's entries hold only while its cachedheight equals planeheight, and only for the current
// view.
static Fixed *cachedheight, *cacheddistance, *cachedxstep, *cachedystep;

static Fixed basexscale, baseyscale;
static Fixed planeheight;
static Fixed planexoffs, planeyoffs;
static const int *planezlight;
static const byte *planetables;

static void R_FreePlaneList(VisiblePlane *p) {
    while (p) {
        VisiblePlane *next = p->next;
        free(p);
        p = next;
    }
}

// The planes are freed rather than kept because their arrays were allocated for the old width. The
// clips and row caches hold no usable values after this until R_ResetPlanes fills them.
void R_SizePlaneBuffers(int width, int height) {
    for (int i = 0; i < PLANEHASH; i++) {
        R_FreePlaneList(buckets[i]);
        buckets[i] = nullptr;
    }
    R_FreePlaneList(freeplanes);
    freeplanes = nullptr;
    planewidth = width;
    FloorClip = (int16_t *)M_Realloc(FloorClip, sizeof(int16_t) * (size_t)width);
    CeilingClip = (int16_t *)M_Realloc(CeilingClip, sizeof(int16_t) * (size_t)width);
    spanstart = (int *)M_Realloc(spanstart, sizeof(int) * (size_t)height);
    cachedheight = (Fixed *)M_Realloc(cachedheight, sizeof(Fixed) * (size_t)height);
    cacheddistance = (Fixed *)M_Realloc(cacheddistance, sizeof(Fixed) * (size_t)height);
    cachedxstep = (Fixed *)M_Realloc(cachedxstep, sizeof(Fixed) * (size_t)height);
    cachedystep = (Fixed *)M_Realloc(cachedystep, sizeof(Fixed) * (size_t)height);
}

// Opens all columns: the floor clip lies one row below the view and the ceiling clip one row above
// it. ViewAngle, Projection and the view size must already be those of the new frame.
void R_ResetPlanes() {
    for (int x = 0; x < ViewWidth; x++) {
        FloorClip[x] = (int16_t)ViewHeight;
        CeilingClip[x] = -1;
    }
    for (int i = 0; i < PLANEHASH; i++) {
        VisiblePlane **tail = &buckets[i];
        // Walks to the end of the chain so that the whole bucket is put in front of the free list
        // at once, with no plane freed.
        if (!*tail) continue;
        while (*tail) tail = &(*tail)->next;
        *tail = freeplanes;
        freeplanes = buckets[i];
        buckets[i] = nullptr;
    }
    NumOpenings = 0;
    // Cached distances depend on the free look and cached steps on the view angle, so rows of the
    // last frame can't be reused.
    memset(cachedheight, 0, sizeof(Fixed) * (size_t)ViewHeight);
    // The direction of one column to the right. The subtraction wraps: a view angle of 0 gives 270
    // degrees, where the cosine is near 0 and the sine near -1, so a step along the row moves
    // almost wholly in y.
    Angle a = (ViewAngle - ANG90) >> ANGLETOFINESHIFT;
    // A span's step per column is the distance over the horizontal focal length.
    basexscale = DivFixed(CosineTable[a], Projection);
    baseyscale = -DivFixed(SineTable[a], Projection);
}

// Only the links and array pointers are set here. A reused plane still has its old key, range and
// columns, so the caller must fill in the other fields.
static VisiblePlane *R_NewPlane(int bucket) {
    VisiblePlane *p = freeplanes;
    if (p) {
        freeplanes = p->next;
    } else {
        // Zeroed once: a bottom entry is always a row, never PLANE_UNUSED.
        p = (VisiblePlane *)M_Calloc(1,
                                     sizeof(VisiblePlane) + sizeof(uint16_t) * 2 * (size_t)(planewidth + 2));
        // Both arrays follow the struct in the same block, so one free releases all. Each has an
        // extra entry at either end: with a width of 320, indexes -1 to 320 are valid, which the
        // end markers of R_RenderPlaneList need.
        p->top = (uint16_t *)(p + 1) + 1;
        p->bottom = p->top + planewidth + 2;
    }
    p->next = buckets[bucket];
    buckets[bucket] = p;
    return p;
}

// Marks the columns first .. last of a plane unused. Only the columns a plane covers (minx ..
// maxx) are ever read, so they are cleared as its range grows rather than all at its creation;
// an unused column (top PLANE_UNUSED) compares above any bottom row.
static void R_ClearPlaneColumns(VisiblePlane *p, int first, int last) {
    // Bytes of 0xff make 16-bit entries of 0xffff. An empty range is left alone, as its count
    // would not be positive.
    if (first <= last) memset(p->top + first, 0xff, sizeof(uint16_t) * (size_t)(last - first + 1));
}

// Unsigned arithmetic lets negative heights and pictures wrap into a valid bucket. Height 0,
// picture 5 and light 160 give 15 + 160 = 175, and 175 & 127 is bucket 47.
static int R_PlaneBucket(Fixed height, int picture, int light) {
    return (int)(((uint32_t)picture * 3 + (uint32_t)height * 7 + (uint32_t)light) & (PLANEHASH - 1));
}

VisiblePlane *R_LookupPlane(Fixed height, int picture, int light, Fixed xoffs, Fixed yoffs) {
    if (picture == SkyFlatNum || picture < 0) {
        // Every sky of one picture is one plane.
        height = 0;
        light = 0;
        xoffs = yoffs = 0;
    }
    int bucket = R_PlaneBucket(height, picture, light);
    // New planes go to the head of the chain, so after R_ExtendPlane has split a plane, the newest
    // piece with this key is found first.
    for (VisiblePlane *p = buckets[bucket]; p; p = p->next) {
        if (p->height == height && p->picture == picture && p->lightlevel == light && p->xoffs == xoffs &&
            p->yoffs == yoffs && p->lighttables == PlaneLightTables)
            return p;
    }
    VisiblePlane *p = R_NewPlane(bucket);
    p->height = height;
    p->picture = picture;
    p->lightlevel = light;
    p->xoffs = xoffs;
    p->yoffs = yoffs;
    p->lighttables = PlaneLightTables;
    p->flatcolor = 0;
    p->fog = FogFlag;
    // An inverted range means no columns yet; R_ExtendPlane and R_RenderPlaneList test for it.
    p->minx = ViewWidth;
    p->maxx = -1;
    return p;
}

// Makes room for columns start to stop and returns the plane that has it, which may not be the one
// passed in. The caller must go on with the returned plane.
VisiblePlane *R_ExtendPlane(VisiblePlane *plane, int start, int stop) {
    // Only the overlap with the covered range needs checking, as columns outside it hold stale
    // data. For a plane covering 10 to 50 and a request for 40 to 80, columns 40 to 50 are tested.
    int lo = start > plane->minx ? start : plane->minx;
    int hi = stop < plane->maxx ? stop : plane->maxx;
    int x = lo;
    while (x <= hi && plane->top[x] == PLANE_UNUSED) x++;
    if (x > hi) {
        // An empty plane takes the range outright; its inverted limits would make the steps below
        // clear columns outside the request.
        if (plane->minx > plane->maxx) {
            R_ClearPlaneColumns(plane, start, stop);
            plane->minx = start;
            plane->maxx = stop;
            return plane;
        }
        if (start < plane->minx) {
            R_ClearPlaneColumns(plane, start, plane->minx - 1);
            plane->minx = start;
        }
        // Any gap is cleared too: growing 10 to 20 by a request for 30 to 40 clears 21 to 40, so
        // 21 to 29 read as unused.
        if (stop > plane->maxx) {
            R_ClearPlaneColumns(plane, plane->maxx + 1, stop);
            plane->maxx = stop;
        }
        return plane;
    }
    // The columns are taken: the rest goes into a plane of its own.
    VisiblePlane *p = R_NewPlane(R_PlaneBucket(plane->height, plane->picture, plane->lightlevel));
    // The key is copied unchanged, which keeps the new piece in the same bucket as the original.
    p->height = plane->height;
    p->picture = plane->picture;
    p->lightlevel = plane->lightlevel;
    p->xoffs = plane->xoffs;
    p->yoffs = plane->yoffs;
    p->lighttables = plane->lighttables;
    p->flatcolor = plane->flatcolor;
    p->fog = plane->fog;
    p->minx = start;
    p->maxx = stop;
    R_ClearPlaneColumns(p, start, stop);
    return p;
}

int R_CountPlanes() {
    int n = 0;
    for (int i = 0; i < PLANEHASH; i++)
        for (VisiblePlane *p = buckets[i]; p; p = p->next) n++;
    return n;
}

// Fills Ds for row y from column x1 to x2 and draws it. planeheight, the offsets and the light
// pointers must have been set for the plane by R_RenderPlaneList.
void R_MapPlane(int y, int x1, int x2) {
    // Checked before the row and column tables are indexed; the unsigned comparison also catches a
    // negative y.
    if (x2 < x1 || x1 < 0 || x2 >= ViewWidth || (unsigned)y >= (unsigned)ViewHeight)
        I_DieWithError("R_MapPlane: %i, %i at %i", x1, x2, y);
    Fixed distance;
    // On one row, planes of equal height lie at the same distance, so the distance and steps are
    // worked out once and shared by their spans.
    if (planeheight != cachedheight[y]) {
        cachedheight[y] = planeheight;
        distance = cacheddistance[y] = MulFixed(planeheight, PlaneSlope[y]);
        Ds.xstep = cachedxstep[y] = MulFixed(distance, basexscale);
        Ds.ystep = cachedystep[y] = MulFixed(distance, baseyscale);
    } else {
        distance = cacheddistance[y];
        Ds.xstep = cachedxstep[y];
        Ds.ystep = cachedystep[y];
    }
    // Turns the straight-ahead distance into the length along the ray through column x1, where the
    // span's first texel lies.
    Fixed length = MulFixed(distance, DistScale[x1]);
    Angle angle = (ViewAngle + XToAngle[x1]) >> ANGLETOFINESHIFT;
    // Flat positions wrap at 64 units: the sums are taken as the span drawer's 32-bit arithmetic does.
    Ds.xfrac =
        (Fixed)((uint32_t)ViewX + (uint32_t)MulFixed(CosineTable[angle], length) + (uint32_t)planexoffs);
    // Flat rows run against map y, hence the subtractions here and the negated baseyscale.
    Ds.yfrac = (Fixed)((uint32_t)planeyoffs - (uint32_t)ViewY - (uint32_t)MulFixed(SineTable[angle], length));
    if (FixedColormap) {
        Ds.colormap = FixedColormap;
    } else if (FixedLightLevel >= 0) {
        Ds.colormap = planetables + FixedLightLevel;
    } else {
        // One index step is 16 map units: a distance of 100 units gives index 6. From 2048 units
        // on, the last entry is used.
        unsigned index = (unsigned)distance >> 20;
        Ds.colormap = planetables + planezlight[index >= MAXLIGHTZ ? MAXLIGHTZ - 1 : index];
    }
    Ds.y = y;
    Ds.x1 = x1;
    Ds.x2 = x2;
    R_PlaneSpanFunc();
}

// The spans that end and begin between column x - 1 (t1..b1) and column x (t2..b2).
static inline void R_MakeSpans(int x, int t1, int b1, int t2, int b2) {
    // Rows open in the last column but missing from this one end at x - 1. Going from rows 10..20
    // to 12..18 draws 10 and 11 here, then 20 and 19 below. An unused column has its top beyond
    // its bottom, so it opens and closes nothing itself.
    while (t1 < t2 && t1 <= b1) {
        R_MapPlane(t1, spanstart[t1], x - 1);
        t1++;
    }
    // t1 has already moved past the rows drawn above, so the test against it keeps a row from
    // being drawn twice when the two columns share no rows.
    while (b1 > b2 && b1 >= t1) {
        R_MapPlane(b1, spanstart[b1], x - 1);
        b1--;
    }
    while (t2 < t1 && t2 <= b2) spanstart[t2++] = x;
    while (b2 > b1 && b2 >= t2) spanstart[b2--] = x;
}

//
// The sky.
//

void R_CheckSky() {
    // Compares only the textures and level flags. SkyIScale and SkyScale also depend on
    // FullDrawnHeight, so a new view size needs R_SetupSky itself.
    if (Sky1Texture != setupsky1 || Sky2Texture != setupsky2 || MapSettings.flags != setupflags) R_SetupSky();
}

void R_SetupSky() {
    setupsky1 = Sky1Texture;
    setupsky2 = Sky2Texture;
    setupflags = MapSettings.flags;
    skyfront = Sky1Texture >= 0 && Sky1Texture < NumTextures ? Sky1Texture : 0;
    skyback = Sky2Texture >= 0 && Sky2Texture < NumTextures ? Sky2Texture : 0;
    if (!NumTextures || !TextureHeight) return;
    // Both skies share one SkyTextureMid and one wrapping height, so a second sky of another
    // height is replaced by the first.
    if (TextureHeight[skyfront] != TextureHeight[skyback]) {
        C_Print(PRINT_HIGH, "\212+Both sky textures must be the same height.\212-\n");
        skyback = skyfront;
    }
    if (TextureHeight[skyfront] > 128 * FRACUNIT) {
        SkyTextureMid = 200 * FRACUNIT;
        SkyStretch = false;
    } else {
        SkyTextureMid = 100 * FRACUNIT;
        bool nofreelook = G_DMFlags() & DF_NO_FREELOOK;
        SkyStretch = R_StretchSkyAllowed() && !nofreelook && !(MapSettings.flags & LEVEL_NOSTRETCHSKY);
    }
    if (FullDrawnHeight) {
        // Texture rows per drawn row, and its inverse below. A full height of 400 gives 0.5 and
        // 2.0 in fixed point.
        SkyIScale = (200 << FRACBITS) / FullDrawnHeight;
        SkyScale = (FullDrawnHeight << FRACBITS) / 200;
    }
}

// Copies the texture rows that the column in Dc will ask for into a 256-entry ring. Dc.yl, Dc.yh,
// Dc.iscale and Dc.texturemid must be set first, as they decide which rows those are.
void R_WrapSkyRows(byte *wrapped, const byte *column, const byte *behind, int height) {
    int first = (int)(((int64_t)(Dc.yl - CenterY) * Dc.iscale + Dc.texturemid) >> FRACBITS);
    int last = (int)(((int64_t)(Dc.yh - CenterY) * Dc.iscale + Dc.texturemid) >> FRACBITS);
    // More than 256 rows would overwrite entries already written.
    if (last - first > 255) last = first + 255;
    for (int r = first; r <= last; r++) {
        // The second remainder brings negative rows into range: with height 200, row -5 reads
        // texel 195 and is stored at entry 251.
        int row = ((r % height) + height) % height;
        byte texel = column[row];
        wrapped[r & 255] = texel || !behind ? texel : behind[row];
    }
}

// Picks texture and scroll offset by the plane's picture: the sky flat, the second sky, or a line
// whose first side supplies the top texture. A picture naming no valid line or side draws nothing.
static void R_DrawSkyPlane(const VisiblePlane *plane) {
    int front = skyfront, back = -1;
    Fixed offset = SkyPos1, backoffset = SkyPos2;
    Angle mirror = 0;
    if (plane->picture == SkyFlatNum) {
        if (MapSettings.flags & LEVEL_DOUBLESKY) back = skyback;
    } else if (plane->picture == SKY2_PICTURE) {
        front = skyback;
        offset = SkyPos2;
    } else {
        int number = (plane->picture & 0x7fffffff) - 1;
        if (number < 0 || number >= numlines || lines[number].sidenum[0] < 0 ||
            lines[number].sidenum[0] >= numsides)
            return;
        const Line *line = &lines[number];
        const Side *side = &sides[line->sidenum[0]];
        front = TextureTranslation[side->toptexture];
        offset = (Fixed)(0u - (uint32_t)side->textureoffset) >> 6;
        // Flipping all bits of the angle reverses its direction, which mirrors the sky.
        if (!line->args[2]) mirror = 0xffffffffu;
    }
    // Sector light plays no part in the sky; only a fixed colormap or fixed light level changes
    // its tables.
    const bool lit = FixedColormap || FixedLightLevel >= 0;
    const byte *cmap = FixedColormap ? FixedColormap
                       : lit         ? BaseLightTables + FixedLightLevel
                                     : DefaultColormap.maps;
    // Halving the step spreads the texture over twice as many screen rows.
    Dc.iscale = SkyIScale >> (SkyStretch ? 1 : 0);
    Dc.texturemid = SkyTextureMid;
    // Taller textures repeat every 256 rows, as in every drawer.
    const int height = std::min(TextureHeight[front] >> FRACBITS, 256);
    if (height <= 0) return;
    // The drawers wrap rows with a power-of-two mask; other heights, and sky 2 showing through
    // the holes of sky 1, go through a column of the rows drawn, wrapped at the texture's height.
    const bool direct = back < 0 && height <= 256 && (height & (height - 1)) == 0;
    static byte wrapped[256];
    R_ColumnRun(plane->minx, plane->maxx, lit ? R_ColumnFunc : R_DrawUnlitColumn, QUAD_OPAQUE, [&](int x) {
        Dc.colormap = cmap;
        if (plane->top[x] > plane->bottom[x]) return;
        Dc.yl = plane->top[x];
        Dc.yh = plane->bottom[x];
        // A full turn covers 1024 texture columns: 90 degrees is 0x40000000, and shifted by 6 that
        // is 256 in fixed point.
        Angle a = (mirror ^ (ViewAngle + XToAngle[x])) >> 6;
        const byte *column = R_TextureColumn(front, (Fixed)((uint32_t)offset + a) >> FRACBITS);
        if (direct) {
            Dc.source = column;
            Dc.mask = height - 1;
            R_PieceFunc();
            return;
        }
        const byte *behind =
            back >= 0 ? R_TextureColumn(back, (Fixed)((uint32_t)backoffset + a) >> FRACBITS) : nullptr;
        R_WrapSkyRows(wrapped, column, behind, height);
        Dc.source = wrapped;
        Dc.mask = 255;
        R_PieceFunc();
    });
}

//
// Drawing the planes.
//

static byte missingflat[FLATSIZE];

void R_RenderPlaneList() {
    for (int i = 0; i < PLANEHASH; i++) {
        for (VisiblePlane *p = buckets[i]; p; p = p->next) {
            if (p->minx > p->maxx) continue;
            if (p->picture == SkyFlatNum || p->picture < 0) {
                R_DrawSkyPlane(p);
                continue;
            }
            int lump = p->picture < NumFlats ? FirstFlat + FlatTranslation[p->picture] : -1;
            byte *flat = nullptr;
            // A flat with no lump, or one too short for the span drawer, is drawn from
            // missingflat. PU_STATIC keeps the data from being purged while its spans are drawn.
            if (lump >= 0 && W_LumpLength(lump) >= FLATSIZE)
                flat = (byte *)W_CachePicture(lump, PU_STATIC, PIC_RAW);
            Ds.source = flat ? flat : missingflat;
            Ds.color = p->flatcolor;
            planexoffs = p->xoffs;
            planeyoffs = p->yoffs;
            planetables = p->lighttables;
            // Farther than Fixed reaches is as far as it reaches.
            planeheight = M_ClampFixed(std::llabs((int64_t)p->height - ViewZ));
            // Extra light is left out of fogged planes. Light level 160 gives band 10, or 11 with
            // an ExtraLight of 1; the next line clamps the result to the table.
            int light = (p->lightlevel >> LIGHTSEGSHIFT) + (p->fog ? 0 : ExtraLight);
            planezlight = ZLight[light < 0 ? 0 : light >= LIGHTLEVELS ? LIGHTLEVELS - 1 : light];
            // Unused columns on both sides make R_MakeSpans open the spans at minx and close those
            // still open at maxx + 1, which is why the loop runs one column further.
            p->top[p->maxx + 1] = PLANE_UNUSED;
            p->top[p->minx - 1] = PLANE_UNUSED;
            for (int x = p->minx; x <= p->maxx + 1; x++)
                R_MakeSpans(x, p->top[x - 1], p->bottom[x - 1], p->top[x], p->bottom[x]);
            // With the spans drawn, the zone may purge the flat again when it needs memory.
            if (flat) Z_ChangeTag(flat, PU_CACHE);
        }
    }
}

// The scales stay 0 until R_SetupSky runs again, which the -2 values bring about at the next
// R_CheckSky.
void R_ResetSky() {
    SkyPos1 = SkyPos2 = 0;
    SkyTextureMid = 100 * FRACUNIT;
    SkyStretch = false;
    SkyIScale = SkyScale = 0;
    skyfront = skyback = 0;
    setupsky1 = setupsky2 = -2;
    setupflags = 0;
}
