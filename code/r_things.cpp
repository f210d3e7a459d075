// r_things: things and particles on screen: projection, the depth sort, clipping against drawn walls, the sprite drawers, the weapon sprites and the crosshair.
#include "r_things.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "d_player.h"
#include "m_alloc.h"
#include "m_fixed.h"
#include "p_effect.h"
#include "p_info.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_segs.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

VisibleSprite *VisSprites;
int NumVisSprites, MaxVisSprites;

#define MINZ (4 * FRACUNIT)
#define UNCLIPPED (-32768)
#define SHADOWALPHA 13107  // 0.2

static CVar *r_drawplayersprites, *r_particles, *r_drawfuzz, *crosshaircvar, *cl_pufftype, *cl_bloodtype;

// The sort order of the frame: record indices, farthest first.
static int *sortorder;
static int sortcapacity;

// Clip rows of the record being drawn, by screen column.
static int16_t *cliptop, *clipbottom;
static int clipwidth;

// Per-sector frame stamps, so that a sector's things are projected once per frame.
static std::vector<int> sectorstamps;

// Light of the sector whose things are being projected.
static const int *spritelights;
static const byte *spritetables;

// The crosshair lump and the value it was found for.
static int crosshairvalue;
static int crosshairlump = -1;
static bool crosshairtrans;

void R_InitSprites() {
    if (!VisSprites) {
        MaxVisSprites = 128;
        VisSprites = (VisibleSprite *)M_Alloc(sizeof(VisibleSprite) * (size_t)MaxVisSprites);
    }
    NumVisSprites = 0;
}

void R_ClearSprites() { NumVisSprites = 0; }

static VisibleSprite *R_NewVisSprite() {
    if (NumVisSprites == MaxVisSprites || !VisSprites) {
        MaxVisSprites = MaxVisSprites ? MaxVisSprites * 2 : 128;
        VisSprites = (VisibleSprite *)M_Realloc(VisSprites, sizeof(VisibleSprite) * (size_t)MaxVisSprites);
        if (DeveloperMode && MaxVisSprites > 128)
            C_Print(PRINT_HIGH, "MaxVisSprites increased to %d\n", MaxVisSprites);
    }
    return &VisSprites[NumVisSprites++];
}

static int R_ClampLight(int light) { return light < 0 ? 0 : light >= LIGHTLEVELS ? LIGHTLEVELS - 1 : light; }

void R_ProjectSectorThings(Sector *sector, int light) {
    size_t index = (size_t)(sector - sectors);
    if (sectorstamps.size() < (size_t)numsectors) sectorstamps.assign((size_t)numsectors, -1);
    if (index >= sectorstamps.size() || sectorstamps[index] == FrameCount) return;
    sectorstamps[index] = FrameCount;
    const Sector *seen = FrontSector ? FrontSector : sector;
    spritelights = ScaleLight[R_ClampLight((light >> LIGHTSEGSHIFT) + (FogFlag ? 0 : ExtraLight))];
    spritetables = R_SectorTables(seen->floorcolormap);
    for (Actor *thing = sector->thinglist; thing; thing = thing->sectornext) R_ProjectSprite(thing);
}

// View-space position of a map point: depth along the view and offset to the side,
// both in 64 bits so that far points of large maps never wrap.
static void R_ViewSpace(Fixed x, Fixed y, int64_t *depth, int64_t *side) {
    int64_t trx = (int64_t)x - ViewX, try_ = (int64_t)y - ViewY;
    *depth = (trx * ViewCos + try_ * ViewSin) >> FRACBITS;
    *side = (trx * ViewSin - try_ * ViewCos) >> FRACBITS;
}

// Height-transfer culling: true when the control sector's surfaces hide a thing
// spanning gz .. gzt from the viewer.
static bool R_HiddenByTransfer(int heightsec, Fixed gz, Fixed gzt) {
    if (heightsec < 0) return false;
    const Sector *s = &sectors[heightsec];
    const Sector *w = ViewHeightSec >= 0 ? &sectors[ViewHeightSec] : nullptr;
    if (!w || ViewZ >= w->floorheight) {
        if (gzt < s->floorheight) return true;
    } else if (gz >= s->floorheight) {
        return true;
    }
    if (!w || w->ceilingheight >= ViewZ) {
        if (gz >= s->ceilingheight) return true;
    } else if (gzt < s->ceilingheight && ViewZ >= s->ceilingheight) {
        return true;
    }
    return false;
}

static int R_ControlSector(const Actor *thing) {
    if (!thing->subsector) return -1;
    int h = thing->subsector->sector->heightsec;
    return h >= 0 && h < numsectors ? h : -1;
}

static Fixed R_DepthClamp(int64_t depth) { return depth > INT_MAX ? INT_MAX : (Fixed)depth; }

// The sprites and frames already reported missing (sprite << 16 | frame; frame -1 for the sprite).
static std::vector<int64_t> reportedframes;

static bool R_FirstReport(int sprite, int frame) {
    int64_t key = (int64_t)sprite << 16 | (frame & 0xffff);
    if (std::find(reportedframes.begin(), reportedframes.end(), key) != reportedframes.end()) return false;
    reportedframes.push_back(key);
    return true;
}

// The frame a sprite number and frame word name; null when the sprite or its frame does not exist,
// reported once per sprite and frame in developer mode.
static SpriteFrame *R_CheckedFrame(const char *caller, int sprite, int frameword) {
    if ((unsigned)sprite >= (unsigned)NumSprites) {
        if (DeveloperMode && R_FirstReport(sprite, -1))
            C_Print(PRINT_HIGH, "%s: invalid sprite number %i\n", caller, sprite);
        return nullptr;
    }
    int frame = frameword & FF_FRAMEMASK;
    if (frame >= Sprites[sprite].numframes) {
        if (DeveloperMode && R_FirstReport(sprite, frame))
            C_Print(PRINT_HIGH, "%s: invalid sprite frame %i : %i\n", caller, sprite, frame);
        return nullptr;
    }
    return &Sprites[sprite].frames[frame];
}

// Puffs and blood that the view's settings show as particles are not drawn as sprites.
static bool R_ShownAsParticles(const Actor *thing) {
    if (thing->spray == 1) return C_CachedValue(&cl_pufftype, "cl_pufftype") != 0;
    if (thing->spray == 2) return C_CachedValue(&cl_bloodtype, "cl_bloodtype") > 1;
    return false;
}

void R_ProjectSprite(Actor *thing) {
    if ((thing->moreflags & MF2_DONTDRAW) || thing->alpha == 0 || R_ShownAsParticles(thing)) return;
    int64_t depth, side;
    R_ViewSpace(thing->x, thing->y, &depth, &side);
    if (depth < MINZ) return;
    Fixed tz = R_DepthClamp(depth);
    Fixed xscale = DivFixed(Projection, tz);
    Fixed yscale = DivFixed(VerticalProjection, tz);
    if (side > 4 * depth || side < -4 * depth) return;

    SpriteFrame *sf = R_CheckedFrame("R_ProjectSprite", thing->sprite, thing->frame);
    if (!sf) return;
    int rot =
        sf->rotate == 1 ? (int)((R_AngleToPoint(thing->x, thing->y) - thing->angle + 0x90000000u) >> 29) : 0;
    if (sf->width[rot] == SPRITEWIDTH_UNCACHED) R_CacheSpriteFrames(thing->sprite);
    bool flip = sf->flip[rot] != 0;

    side -= sf->leftoffset[rot];
    int64_t x1 = ((int64_t)CenterXFrac + ((side * xscale) >> FRACBITS)) >> FRACBITS;
    if (x1 > ViewWidth) return;
    int64_t right = (int64_t)CenterXFrac + (((side + sf->width[rot]) * xscale) >> FRACBITS);
    if (right < FRACUNIT) return;
    int64_t x2 = (right >> FRACBITS) - 1;

    Fixed gzt =
        (Fixed)((int64_t)thing->z + sf->topoffset[rot] > INT_MAX ? INT_MAX
                                                                 : thing->z + (int64_t)sf->topoffset[rot]);
    int heightsec = R_ControlSector(thing);
    if (R_HiddenByTransfer(heightsec, thing->z, gzt)) return;

    VisibleSprite *vis = R_NewVisSprite();
    vis->heightsec = heightsec;
    vis->flags = (int)thing->flags;
    vis->scale = yscale;
    vis->gx = thing->x;
    vis->gy = thing->y;
    vis->gz = thing->z;
    vis->gzt = gzt;
    vis->texturemid = (Fixed)((int64_t)gzt - ViewZ);
    vis->x1 = x1 < 0 ? 0 : (int)x1;
    vis->x2 = x2 >= ViewWidth ? ViewWidth - 1 : (int)x2;
    vis->translation = thing->translation;
    vis->alpha = thing->alpha;
    Fixed inverse = DivFixed(FRACUNIT, xscale);
    if (flip) {
        vis->startfrac = sf->width[rot] - 1;
        vis->xiscale = -inverse;
    } else {
        vis->startfrac = 0;
        vis->xiscale = inverse;
    }
    if (vis->x1 > x1) vis->startfrac += (Fixed)((vis->x1 - x1) * vis->xiscale);
    vis->patch = sf->lump[rot];

    const byte *tables = spritetables ? spritetables : BaseLightTables;
    if (FixedColormap) {
        vis->colormap = FixedColormap;
    } else if (FixedLightLevel >= 0) {
        vis->colormap = tables + FixedLightLevel;
    } else if (!FogFlag && (thing->frame & FF_FULLBRIGHT)) {
        vis->colormap = tables;
    } else {
        uint32_t product = (uint32_t)xscale * (uint32_t)PlaneLightMul;
        int index = product >= 0x3000000 ? MAXLIGHTSCALE - 1 : (int)(product >> 20);
        if (index > MAXLIGHTSCALE - 1) index = MAXLIGHTSCALE - 1;
        vis->colormap = tables + (spritelights ? spritelights[index] : 0);
    }
}

void R_PlaceParticle(const Particle *p) {
    int64_t depth, side;
    R_ViewSpace(p->x, p->y, &depth, &side);
    if (depth < MINZ) return;
    if (side > 4 * depth || side < -4 * depth) return;
    Fixed tz = R_DepthClamp(depth);
    Fixed xscale = DivFixed(Projection, tz);
    Fixed yscale = DivFixed(VerticalProjection, tz);
    int64_t x1 = ((int64_t)CenterXFrac + ((side * xscale) >> FRACBITS)) >> FRACBITS;
    if (x1 >= ViewWidth) return;
    int64_t x2 = ((int64_t)CenterXFrac + (((side + p->size * 0x4000) * xscale) >> FRACBITS)) >> FRACBITS;
    if (x2 < 0) return;

    Sector *sector = R_SubsectorAt(p->x, p->y)->sector;
    if (p->z < sector->floorheight || p->z > sector->ceilingheight) return;
    Fixed gzt = p->z == INT_MAX ? p->z : p->z + 1;
    int heightsec = sector->heightsec >= 0 && sector->heightsec < numsectors ? sector->heightsec : -1;
    if (R_HiddenByTransfer(heightsec, p->z, gzt)) return;

    VisibleSprite *vis = R_NewVisSprite();
    vis->heightsec = heightsec;
    vis->scale = yscale;
    vis->gx = p->x;
    vis->gy = p->y;
    vis->gz = p->z;
    vis->gzt = gzt;
    vis->texturemid = (Fixed)((int64_t)gzt - ViewZ);
    // Clipped at both edges: a particle partly off the left of the view starts at column 0.
    vis->x1 = x1 < 0 ? 0 : (int)x1;
    vis->x2 = x2 >= ViewWidth ? ViewWidth - 1 : (int)x2;
    vis->translation = nullptr;
    vis->startfrac = p->color;
    vis->patch = -1;
    vis->flags = p->trans;
    vis->alpha = FRACUNIT;
    vis->xiscale = DivFixed(FRACUNIT, xscale);

    const byte *tables = R_SectorTables(sector->floorcolormap);
    if (FixedColormap) {
        vis->colormap = FixedColormap;
    } else if (FixedLightLevel >= 0) {
        vis->colormap = tables + FixedLightLevel;
    } else {
        bool fog = FadeColor != 0 || (sector->floorcolormap && sector->floorcolormap->fade);
        int light = R_ClampLight((sector->lightlevel >> LIGHTSEGSHIFT) + (fog ? 0 : ExtraLight));
        uint32_t product = (uint32_t)xscale * (uint32_t)PlaneLightMul;
        int index = product >= 0x1800000 ? MAXLIGHTSCALE - 1 : (int)(product >> 19);
        if (index > MAXLIGHTSCALE - 1) index = MAXLIGHTSCALE - 1;
        vis->colormap = tables + ScaleLight[light][index];
    }
}

//
// Drawing.
//

// A particle: a square of its colour blended over the view at its opacity.
static void R_DrawParticle(const VisibleSprite *vis) {
    const byte colour = vis->colormap[vis->startfrac & 0xff];
    int x1 = vis->x1, x2 = vis->x2 < vis->x1 ? vis->x1 : vis->x2;
    if (x2 > ViewWidth - 1) x2 = ViewWidth - 1;
    if (x1 < 0) x1 = 0;
    if (x1 > x2) return;
    int64_t y1 =
        ((int64_t)CenterYFrac - (((int64_t)vis->texturemid * vis->scale) >> FRACBITS) + 0xffff) >> FRACBITS;
    int64_t y2 = y1 + (((int64_t)(x2 - x1) << DetailXShift) >> DetailYShift);
    int top = std::max(MaskedTopClip[x1], MaskedTopClip[x2]) + 1;
    int bottom = std::min(MaskedBottomClip[x1], MaskedBottomClip[x2]) - 1;
    if (y1 < top) y1 = top;
    if (y2 > bottom) y2 = bottom;
    if (y1 > y2) return;
    const int f = ((vis->flags + 1) * 256) >> 10;  // weight 0..64 of the colour
    const uint32_t *fg = BlendLevels[f], *bg = BlendLevels[64 - f];
    const uint32_t add = fg[colour];
    for (int64_t y = y1; y <= y2; y++) {
        byte *row = RowStart[y];
        for (int x = x1; x <= x2; x++) {
            byte *d = row + ColumnOffset[x];
            *d = V_BlendedIndex(add + bg[*d]);
        }
    }
}

void R_DrawSpriteRange(const VisibleSprite *vis) {
    if (vis->patch < 0) {
        R_DrawParticle(vis);
        return;
    }
    const Patch *patch = V_CachePatch(vis->patch, PU_CACHE);
    if (!patch) return;

    DrawFunc single = R_ColumnFunc;
    int mode = QUAD_OPAQUE;
    const byte *translation = vis->translation;
    if (!translation && (vis->flags & MF_TRANSLATION))
        translation = V_Translation(7 + (int)(((uint32_t)vis->flags & MF_TRANSLATION) >> MF_TRANSSHIFT));
    bool fuzz = false;
    Fixed level = FRACUNIT;
    if (vis->flags & MF_SHADOW) {
        if (C_CachedValue(&r_drawfuzz, "r_drawfuzz", 1) != 0) fuzz = true;
        else level = SHADOWALPHA;
    } else if (vis->alpha < FRACUNIT) {
        level = vis->alpha;
    }
    if (fuzz) {
        single = R_FuzzColumnFunc;
    } else if (level < FRACUNIT) {
        single = translation ? R_TlatedTransColumnFunc : R_TransColumnFunc;
        mode = translation ? QUAD_TLATEDTRANS : QUAD_TRANSLUCENT;
    } else if (translation) {
        single = R_TranslatedColumnFunc;
    }
    Dc.translation = translation;
    Dc.translevel = level < 0 ? 0 : level > 0xffff ? 0xffff : level;
    Dc.mask = 255;
    Dc.iscale = DivFixed(FRACUNIT, vis->scale);
    Dc.texturemid = vis->texturemid;
    MaskedScale = vis->scale;
    MaskedTopScreen =
        (((int64_t)CenterYFrac << FRACBITS) - (int64_t)vis->scale * vis->texturemid) >> FRACBITS;

    const byte *base = (const byte *)patch;
    auto column = [&](int x) {
        Dc.colormap = vis->colormap;
        int64_t col = ((int64_t)vis->startfrac + (int64_t)(x - vis->x1) * vis->xiscale) >> FRACBITS;
        if (col < 0 || col >= patch->width) {
            if (DeveloperMode) C_Print(PRINT_HIGH, "R_DrawSpriteRange: bad texturecolumn (%d)\n", (int)col);
            return;
        }
        if (MaskedTopClip[x] + 1 < MaskedBottomClip[x]) R_DrawMaskedPosts(base + patch->columnofs[col]);
    };
    if (fuzz) {
        // The shadow reads its neighbours on screen: one column at a time.
        R_PieceFunc = single;
        for (int x = vis->x1; x <= vis->x2; x++) {
            Dc.x = x;
            column(x);
        }
    } else {
        R_ColumnRun(vis->x1, vis->x2, single, mode, column);
    }
}

static void R_SizeClipRows() {
    if (clipwidth >= ViewWidth + 1) return;
    clipwidth = ViewWidth + 1;
    cliptop = (int16_t *)M_Realloc(cliptop, sizeof(int16_t) * (size_t)clipwidth);
    clipbottom = (int16_t *)M_Realloc(clipbottom, sizeof(int16_t) * (size_t)clipwidth);
}

// The row of a height seen at the sprite's scale, or INT_MIN when outside the view.
static int R_HeightRow(Fixed height, Fixed scale) {
    int64_t h = ((int64_t)CenterYFrac - ((((int64_t)height - ViewZ) * scale) >> FRACBITS)) >> FRACBITS;
    return h >= 0 && h < ViewHeight ? (int)h : INT_MIN;
}

// The drawn walls that can clip a sprite (a silhouette or a masked middle), gathered once per
// frame after the walls are drawn: for each band of screen columns, the walls overlapping it
// with their column ranges, in drawing order. A sprite walks only the bands it covers. Sprites
// come nearest last, so a wall behind one sprite with no masked middle is behind every later
// one: the walk drops it from the band for good.
struct ClipWall {
    int16_t x1, x2;  // within the view
    Fixed key;       // the larger end scale, or INT_MAX with a masked middle: the wall matters to
                     // a sprite of scale up to key (nearer ones are in front of it)
    int wall;        // the record's index
};
static std::vector<ClipWall> clipwalls;  // band b's walls are bandfirst[b] .. bandstart[b + 1] - 1
static std::vector<int> bandstart;
static std::vector<int> bandfirst;  // the first wall a band keeps
static std::vector<int> bandfill;
static std::vector<ClipWall> clipgather;  // the walls of a sprite covering several bands
static int bandshift;

static void R_GatherClipWalls() {
    bandshift = 3;
    while ((ViewWidth >> bandshift) > 64) bandshift++;
    const int bands = (ViewWidth >> bandshift) + 1;
    bandstart.assign((size_t)bands + 1, 0);
    auto relevant = [](const DrawnWall &w) {
        return (w.silhouette || w.maskedtexturecol != CLIP_NONE) && w.x1 <= w.x2 && w.x2 >= 0 &&
               w.x1 < ViewWidth;
    };
    auto first = [](const DrawnWall &w) { return w.x1 < 0 ? 0 : w.x1; };
    auto last = [](const DrawnWall &w) { return w.x2 >= ViewWidth ? ViewWidth - 1 : w.x2; };
    for (int i = 0; i < NumDrawnWalls; i++) {
        const DrawnWall &w = DrawnWalls[i];
        if (!relevant(w)) continue;
        for (int b = first(w) >> bandshift, e = last(w) >> bandshift; b <= e; b++) bandstart[(size_t)b + 1]++;
    }
    for (int b = 0; b < bands; b++) bandstart[(size_t)b + 1] += bandstart[(size_t)b];
    clipwalls.resize((size_t)bandstart[(size_t)bands]);
    bandfirst.assign(bandstart.begin(), bandstart.end() - 1);
    bandfill.assign(bandstart.begin(), bandstart.end() - 1);
    for (int i = 0; i < NumDrawnWalls; i++) {
        const DrawnWall &w = DrawnWalls[i];
        if (!relevant(w)) continue;
        const ClipWall c = {(int16_t)first(w), (int16_t)last(w),
                            w.maskedtexturecol != CLIP_NONE ? INT_MAX : std::max(w.scale1, w.scale2), i};
        for (int b = c.x1 >> bandshift, e = c.x2 >> bandshift; b <= e; b++)
            clipwalls[(size_t)bandfill[(size_t)b]++] = c;
    }
}

// Walks band b from its latest drawn wall back for a sprite of the given scale over columns
// x1 .. x2, dropping the walls wholly behind it without a masked middle; use(wall) for those
// overlapping its columns.
template <class F>
static void R_WalkBand(int b, Fixed scale, int x1, int x2, F &&use) {
    ClipWall *band = clipwalls.data();
    const int first = bandfirst[(size_t)b];
    int keep = bandstart[(size_t)b + 1];  // survivors close up toward the band's end
    for (int k = keep - 1; k >= first; k--) {
        const ClipWall c = band[k];
        if (c.key < scale) continue;
        if (--keep != k) band[keep] = c;
        if (c.x1 <= x2 && c.x2 >= x1) use(c);
    }
    bandfirst[(size_t)b] = keep;
}

// The sprite's columns with no wall's bottom or top clip yet: once both are none, only a wall with
// a masked middle (drawn first when behind the sprite) can still do anything.
static int unclippedbottoms, unclippedtops;

// Columns r1..r2 of a clip not yet clipped take the wall's row (none when row is null).
static void R_TakeClipRow(int16_t *clip, const int16_t *row, int r1, int r2, int *unclipped) {
    if (!row) return;
    for (int x = r1; x <= r2; x++)
        if (clip[x] == UNCLIPPED) {
            clip[x] = row[x];
            (*unclipped)--;
        }
}

// Clips the sprite's rows against one drawn wall in front of or behind it; a wall behind the
// sprite has its masked columns drawn first.
static void R_ClipSpriteToWall(const VisibleSprite *spr, DrawnWall *ds) {
    const int r1 = ds->x1 < spr->x1 ? spr->x1 : ds->x1;
    const int r2 = ds->x2 > spr->x2 ? spr->x2 : ds->x2;
    Fixed low = std::min(ds->scale1, ds->scale2), high = std::max(ds->scale1, ds->scale2);
    if (high < spr->scale || (low < spr->scale && !R_SideOfSeg(spr->gx, spr->gy, ds->seg))) {
        if (ds->maskedtexturecol != CLIP_NONE) R_DrawMaskedWallRange(ds, r1, r2);
        return;
    }
    if ((ds->silhouette & SIL_BOTTOM) && spr->gz < ds->bsilheight)
        R_TakeClipRow(clipbottom, R_ClipRow(ds->sprbottomclip, ds->x1), r1, r2, &unclippedbottoms);
    if ((ds->silhouette & SIL_TOP) && ds->tsilheight < spr->gzt)
        R_TakeClipRow(cliptop, R_ClipRow(ds->sprtopclip, ds->x1), r1, r2, &unclippedtops);
}

static void R_ClipAndDrawSprite(const VisibleSprite *spr) {
    const int x1 = spr->x1, x2 = spr->x2;
    if (x1 > x2) return;
    for (int x = x1; x <= x2; x++) clipbottom[x] = cliptop[x] = UNCLIPPED;
    unclippedbottoms = unclippedtops = x2 - x1 + 1;
    auto clip = [spr](const ClipWall &c) {
        if (unclippedbottoms || unclippedtops || c.key == INT_MAX)
            R_ClipSpriteToWall(spr, &DrawnWalls[c.wall]);
    };

    // The walls overlapping the sprite, latest drawn first; a wall wholly behind it
    // with no masked middle does nothing.
    const int b1 = x1 >> bandshift, b2 = x2 >> bandshift;
    if (b1 == b2) {
        R_WalkBand(b1, spr->scale, x1, x2, clip);
    } else {
        // Each wall once: from the first of the sprite's bands that it covers.
        clipgather.clear();
        for (int b = b1; b <= b2; b++)
            R_WalkBand(b, spr->scale, x1, x2, [&](const ClipWall &c) {
                if (b == b1 || (c.x1 >> bandshift) == b) clipgather.push_back(c);
            });
        std::sort(clipgather.begin(), clipgather.end(),
                  [](const ClipWall &a, const ClipWall &b) { return a.wall > b.wall; });
        for (const ClipWall &c : clipgather) clip(c);
    }

    // Height transfers: the control sector's surfaces cut the sprite like a floor or ceiling.
    if (spr->heightsec >= 0) {
        const Sector *s = &sectors[spr->heightsec];
        const Sector *w = ViewHeightSec >= 0 ? &sectors[ViewHeightSec] : nullptr;
        auto raisetop = [&](int h) {
            for (int x = x1; x <= x2; x++)
                if (cliptop[x] == UNCLIPPED || h > cliptop[x]) cliptop[x] = (int16_t)h;
        };
        auto lowerbottom = [&](int h) {
            for (int x = x1; x <= x2; x++)
                if (clipbottom[x] == UNCLIPPED || h < clipbottom[x]) clipbottom[x] = (int16_t)h;
        };
        if (spr->gz < s->floorheight) {
            int h = R_HeightRow(s->floorheight, spr->scale);
            if (h != INT_MIN) {
                if (s->floorheight > ViewZ && (!w || w->floorheight >= ViewZ)) raisetop(h);
                else lowerbottom(h);
            }
        }
        if (s->ceilingheight < spr->gzt) {
            int h = R_HeightRow(s->ceilingheight, spr->scale);
            if (h != INT_MIN) {
                if (!w || ViewZ < w->ceilingheight) raisetop(h);
                else lowerbottom(h);
            }
        }
    }

    // A sprite whose every column is closed draws nothing (posts and particles alike keep to the
    // rows between the clips): most of a crowd stands behind walls.
    bool open = false;
    for (int x = x1; x <= x2; x++) {
        if (clipbottom[x] == UNCLIPPED) clipbottom[x] = (int16_t)ViewHeight;
        if (cliptop[x] == UNCLIPPED) cliptop[x] = -1;
        open |= cliptop[x] + 1 < clipbottom[x];
    }
    if (!open) return;
    MaskedTopClip = cliptop;
    MaskedBottomClip = clipbottom;
    R_DrawSpriteRange(spr);
}

void R_DrawMaskedThings() {
    R_SizeClipRows();
    R_GatherClipWalls();
    if (C_CachedValue(&r_particles, "r_particles", 1) != 0 && (numnodes || numsubsectors))
        for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next)
            R_PlaceParticle(&Particles[i]);

    if (sortcapacity < MaxVisSprites) {
        sortcapacity = MaxVisSprites;
        sortorder = (int *)M_Realloc(sortorder, sizeof(int) * (size_t)sortcapacity);
    }
    for (int i = 0; i < NumVisSprites; i++) sortorder[i] = i;
    // Stable, so records of equal depth keep projection order and frames repeat exactly.
    std::stable_sort(sortorder, sortorder + NumVisSprites,
                     [](int a, int b) { return VisSprites[a].scale < VisSprites[b].scale; });
    for (int i = 0; i < NumVisSprites; i++) R_ClipAndDrawSprite(&VisSprites[sortorder[i]]);

    R_DrawMaskedWalls();
    if (!ViewAngleOffset) {
        R_DrawCrosshair();
        R_DrawWeaponSprites();
    }
}

//
// Weapon sprites and the crosshair.
//

void R_DrawPSprite(const WeaponOverlay *overlay, bool shadow) {
    const State *state = overlay->state;
    SpriteFrame *sf = R_CheckedFrame("R_DrawPSprite", state->sprite, state->frame);
    if (!sf) return;
    if (sf->width[0] == SPRITEWIDTH_UNCACHED) R_CacheSpriteFrames(state->sprite);
    bool flip = sf->flip[0] != 0;

    int64_t tx = (int64_t)overlay->sx - sf->leftoffset[0] - 160 * FRACUNIT;
    int64_t x1 = ((int64_t)CenterXFrac + ((tx * WeaponXScale) >> FRACBITS)) >> FRACBITS;
    if (x1 > ViewWidth) return;
    int64_t right = (int64_t)CenterXFrac + (((tx + sf->width[0]) * WeaponXScale) >> FRACBITS);
    if (right < FRACUNIT) return;
    int64_t x2 = (right >> FRACBITS) - 1;

    VisibleSprite vis = {};
    vis.heightsec = -1;
    vis.flags = shadow ? (int)MF_SHADOW : 0;
    vis.alpha = FRACUNIT;
    vis.texturemid = (Fixed)((int64_t)sf->topoffset[0] - overlay->sy + 0x648000);
    vis.x1 = x1 < 0 ? 0 : (int)x1;
    vis.x2 = x2 >= ViewWidth ? ViewWidth - 1 : (int)x2;
    vis.scale = WeaponYScale;
    if (flip) {
        vis.xiscale = -WeaponInvXScale;
        vis.startfrac = sf->width[0] - 1;
    } else {
        vis.xiscale = WeaponInvXScale;
        vis.startfrac = 0;
    }
    if (vis.x1 > x1) vis.startfrac += (Fixed)((vis.x1 - x1) * vis.xiscale);
    vis.patch = sf->lump[0];
    const byte *tables = spritetables ? spritetables : BaseLightTables;
    if (FixedColormap) vis.colormap = FixedColormap;
    else if (FixedLightLevel >= 0) vis.colormap = tables + FixedLightLevel;
    else if (state->frame & FF_FULLBRIGHT) vis.colormap = tables;
    else vis.colormap = tables + spritelights[MAXLIGHTSCALE - 1];
    if (vis.x1 <= vis.x2) R_DrawSpriteRange(&vis);
}

void R_DrawWeaponSprites() {
    if (C_CachedValue(&r_drawplayersprites, "r_drawplayersprites", 1) == 0) return;
    Actor *camera = ViewCamera;
    if (!camera || !camera->player || (camera->player->cheats & CF_CHASECAM) || !camera->subsector) return;
    Player *player = camera->player;

    static Sector scratch;
    int floorlight, ceilinglight;
    const Sector *sec = R_ViewSector(camera->subsector->sector, &scratch, &floorlight, &ceilinglight);
    bool fog = FadeColor != 0 || (sec->floorcolormap && sec->floorcolormap->fade);
    spritelights = ScaleLight[R_ClampLight((fog ? 0 : ExtraLight) + ((floorlight + ceilinglight) >> 5))];
    spritetables = R_SectorTables(sec->floorcolormap);

    const int savedy = CenterY;
    const Fixed savedyfrac = CenterYFrac;
    CenterY = ViewHeight / 2;
    CenterYFrac = CenterY << FRACBITS;
    MaskedTopClip = NegOneRow;
    MaskedBottomClip = ViewHeightRow;
    int invis = player->powers[pw_invisibility];
    bool shadow = invis > 128 || (invis & 8);
    for (int i = 0; i < NUMOVERLAYS; i++)
        if (player->overlays[i].state) R_DrawPSprite(&player->overlays[i], shadow);
    CenterY = savedy;
    CenterYFrac = savedyfrac;
}

void R_DrawCrosshair() {
    float value = C_CachedValue(&crosshaircvar, "crosshair");
    if (!ViewPlayer || (ViewPlayer->cheats & CF_CHASECAM)) return;
    int n = value > 9999 || value < -9999 ? 0 : (int)value;
    if (n != crosshairvalue) {
        crosshairvalue = n;
        crosshairlump = -1;
        if (n) {
            crosshairtrans = n < 0;
            char name[16];
            snprintf(name, sizeof name, "XHAIR%d", n < 0 ? -n : n);
            crosshairlump = W_CheckNumForName(name);
            if (crosshairlump < 0) crosshairlump = W_CheckNumForName("XHAIR1");
        }
    }
    // The picture stays in the purgeable cache; fetching it again each frame is a lookup.
    const Patch *pic = crosshairlump >= 0 ? V_CachePatch(crosshairlump, PU_CACHE) : nullptr;
    if (!pic) return;
    V_DrawWrapper(crosshairtrans ? DM_TRANSLUCENT : DM_NORMAL, ViewWindowX + RealViewWidth / 2,
                  ViewWindowY + RealViewHeight / 2, ViewCanvas, pic);
}

static void R_TransSoulsChanged(CVar *var) {
    if (!(var->value >= 0.25f)) {
        C_AssignCVarNumber(var, 0.25);  // runs this callback again
        return;
    }
    if (var->value > 1.0f) {
        C_AssignCVarNumber(var, 1.0);
        return;
    }
    Fixed alpha = (Fixed)(var->value * 65536.0f);
    ActorDefs[MT_SKULL].alpha = alpha;
    if (!thinkercap.next) return;  // no level yet
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && ((Actor *)t)->type == MT_SKULL) ((Actor *)t)->alpha = alpha;
}

void R_InitTransSouls() {
    CVar *var = C_CreateCVar("transsouls", "0.75", CVAR_ARCHIVE | CVAR_CALLBACK);
    var->callback = R_TransSoulsChanged;
    R_TransSoulsChanged(var);
}

void R_ResetThings() {
    NumVisSprites = 0;
    r_drawplayersprites = r_particles = r_drawfuzz = crosshaircvar = cl_pufftype = cl_bloodtype = nullptr;
    sectorstamps.clear();  // the frame count starts again
    reportedframes.clear();
    spritelights = nullptr;
    spritetables = nullptr;
    crosshairvalue = 0;
    crosshairlump = -1;
    crosshairtrans = false;
}
