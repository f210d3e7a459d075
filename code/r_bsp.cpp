// r_bsp: the front-to-back BSP walk, the clip ranges of solid walls, subsectors and the seg test.
#include "r_bsp.h"

#include <cstring>

#include "i_system.h"
#include "m_alloc.h"
#include "p_maputl.h"
#include "p_poly.h"
#include "r_data.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_segs.h"
#include "r_things.h"
#include "v_palette.h"

// Walks the BSP tree near side first, so walls reach the screen in front-to-back order and closer
// ones can hide what lies behind. R_WalkBsp hands leaves to R_Subsector, which sets up planes, fog
// and things and passes the segs to R_AddSeg. A seg becomes a span of columns that one of the two
// clippers cuts against the clip ranges, giving the open pieces to R_StoreWallRange. Solid walls
// also join the ranges, and R_CheckBox reads them to skip hidden subtrees. R_SizeClipRanges and
// then R_ClearClipRanges must run before a walk, since the list starts out null.
Seg *CurSeg;
Sector *FrontSector, *BackSector;
// R_AddSeg sets this after its angle tests and before it calls a clipper; a one-sided seg sets it
// to false.
bool BackClosed;
Angle SegAngle1;
int ViewHeightSec = -1;

VisiblePlane *FloorPlane, *CeilingPlane;

//
// Clip ranges: the column ranges already covered by solid walls, in ascending order
// between two sentinels.
//

struct ClipRange {
    // Both columns are inclusive. Neighbouring ranges keep at least one open column between them,
    // because R_ClipOpaqueWall merges ranges that touch.
    int16_t first, last;
};
static ClipRange *ranges;
static int numranges, maxranges;

void R_SizeClipRanges(int width) {
    // Disjoint ranges need a column each and a gap between them.
    int need = width / 2 + 4;
    // The list does not shrink, so a narrower view keeps the larger block. A width of 320 needs
    // 164 entries.
    if (need <= maxranges) return;
    ranges = (ClipRange *)M_Realloc(ranges, sizeof(ClipRange) * (size_t)need);
    maxranges = need;
}

void R_ClearClipRanges() {
    // The sentinels cover what lies left of column 0 and from ViewWidth on, so the searches below
    // stop at the right one without testing numranges.
    ranges[0] = {-32767, -1};
    ranges[1] = {(int16_t)ViewWidth, 32767};
    numranges = 2;
}

// The count is 2 after a clear and falls to 1 once the whole width is solid, because the two
// sentinels then merge.
int R_ClipRangeCount() { return numranges; }

void R_ClipOpaqueWall(int first, int last) {
    int start = 0;
    while (ranges[start].last < first - 1) start++;
    if (first < ranges[start].first) {
        if (last < ranges[start].first - 1) {
            // Wholly visible: a new range goes in before start.
            R_StoreWallRange(first, last);
            if (numranges == maxranges) {
                maxranges *= 2;
                ranges = (ClipRange *)M_Realloc(ranges, sizeof(ClipRange) * (size_t)maxranges);
            }
            // The move takes the right sentinel along, which is why a free entry must exist before
            // it.
            memmove(&ranges[start + 1], &ranges[start], sizeof(ClipRange) * (size_t)(numranges - start));
            ranges[start] = {(int16_t)first, (int16_t)last};
            numranges++;
            return;
        }
        // The wall sticks out to the left of this range. The range grows to meet it, and cannot
        // touch the one before, which ended earlier than first - 1.
        R_StoreWallRange(first, ranges[start].first - 1);
        ranges[start].first = (int16_t)first;
    }
    if (last <= ranges[start].last) return;
    int next = start;
    while (last >= ranges[next + 1].first - 1) {
        // The wall spans this whole gap. The gap holds at least one column, since touching ranges
        // have been merged.
        R_StoreWallRange(ranges[next].last + 1, ranges[next + 1].first - 1);
        next++;
        if (last <= ranges[next].last) {
            // The wall ends inside the range at next, so start takes over that range's end.
            ranges[start].last = ranges[next].last;
            goto crunch;
        }
    }
    R_StoreWallRange(ranges[next].last + 1, last);
    ranges[start].last = (int16_t)last;
crunch:
    if (next == start) return;
    // Entries start + 1 to next are now part of start; closing the hole keeps the list ascending.
    memmove(&ranges[start + 1], &ranges[next + 1], sizeof(ClipRange) * (size_t)(numranges - next - 1));
    numranges -= next - start;
}

// Stores the same open pieces as R_ClipOpaqueWall but leaves the ranges alone, so whatever lies
// behind the opening can still be drawn. With nothing to merge, start itself moves along the list.
void R_ClipSeeThroughWall(int first, int last) {
    int start = 0;
    while (ranges[start].last < first - 1) start++;
    if (first < ranges[start].first) {
        if (last < ranges[start].first - 1) {
            R_StoreWallRange(first, last);
            return;
        }
        R_StoreWallRange(first, ranges[start].first - 1);
    }
    if (last <= ranges[start].last) return;
    while (last >= ranges[start + 1].first - 1) {
        R_StoreWallRange(ranges[start].last + 1, ranges[start + 1].first - 1);
        start++;
        if (last <= ranges[start].last) return;
    }
    R_StoreWallRange(ranges[start].last + 1, last);
}

//
// Visibility.
//

// Clips two view-relative angles (first left of second) to the field of view; false when
// the span lies wholly outside.
static bool R_ClipAngles(Angle *a1, Angle *a2, Angle span) {
    // Adding ClipAngle maps the field of view to 0..2*ClipAngle, and unsigned wrap puts angles
    // outside it above that. With a ClipAngle of 45 degrees, a left end at 60 gives 105, 15 past
    // the edge: a span of 10 is rejected, a span of 40 is cut to start at 45.
    Angle t = *a1 + ClipAngle;
    if (t > 2 * ClipAngle) {
        if (t - 2 * ClipAngle >= span) return false;
        *a1 = ClipAngle;
    }
    // The mirror image of the test above, measured from the left edge for the right end.
    t = ClipAngle - *a2;
    if (t > 2 * ClipAngle) {
        if (t - 2 * ClipAngle >= span) return false;
        *a2 = 0u - ClipAngle;
    }
    return true;
}

// Box corners that bound its silhouette, by the view's place relative to the box.
static const int boxcorners[11][4] = {
    {3, 0, 2, 1}, {3, 0, 2, 0}, {3, 1, 2, 0}, {0, 0, 0, 0}, {2, 0, 2, 1}, {0, 0, 0, 0},
    {3, 1, 3, 0}, {0, 0, 0, 0}, {2, 0, 3, 1}, {2, 1, 3, 1}, {2, 1, 3, 0},
};

bool R_CheckBox(const Fixed *box) {
    int bx = ViewX <= box[BOXLEFT] ? 0 : ViewX < box[BOXRIGHT] ? 1 : 2;
    int by = ViewY >= box[BOXTOP] ? 0 : ViewY > box[BOXBOTTOM] ? 1 : 2;
    // Three columns and rows of four entries give places 0 to 10; place 5 is a view inside the
    // box, and 3 and 7 cannot occur.
    int place = by * 4 + bx;
    if (place == 5) return true;
    // The entries index the box itself, as x, y, x, y. Place 0, above and left of the box, takes
    // right/top and left/bottom.
    const int *c = boxcorners[place];
    Angle a1 = R_AngleToPoint(box[c[0]], box[c[1]]);
    Angle a2 = R_AngleToPoint(box[c[2]], box[c[3]]);
    Angle span = a1 - a2;
    // The corners give no usable left-to-right span, so the box counts as visible.
    if (span >= ANG180) return true;
    a1 -= ViewAngle;
    a2 -= ViewAngle;
    if (!R_ClipAngles(&a1, &a2, span)) return false;
    int sx1 = AngleToX[(a1 + ANG90) >> ANGLETOFINESHIFT];
    int sx2 = AngleToX[(a2 + ANG90) >> ANGLETOFINESHIFT];
    if (sx1 == sx2) return false;
    sx2--;
    // Testing one range is enough: touching ranges are merged, so a hidden span must lie inside a
    // single one.
    int start = 0;
    while (ranges[start].last < sx2) start++;
    return !(sx1 >= ranges[start].first && sx2 <= ranges[start].last);
}

//
// Segs and subsectors.
//

static bool R_SameColormaps(const Sector *a, const Sector *b) {
    return a->floorcolormap == b->floorcolormap && a->ceilingcolormap == b->ceilingcolormap;
}

static void R_AddSeg(Seg *seg) {
    CurSeg = seg;
    Angle a1 = R_AngleToPoint(seg->v1->x, seg->v1->y);
    Angle a2 = R_AngleToPoint(seg->v2->x, seg->v2->y);
    Angle span = a1 - a2;
    // From the front, v1 is left of v2: angles 100 and 80 give 20. From behind, 80 - 100 wraps to
    // 340.
    if (span >= ANG180) return;  // facing away
    // Saved before the view angle is subtracted and the ends are clipped, so it describes the real
    // vertex.
    SegAngle1 = a1;
    a1 -= ViewAngle;
    a2 -= ViewAngle;
    if (!R_ClipAngles(&a1, &a2, span)) return;
    int x1 = AngleToX[(a1 + ANG90) >> ANGLETOFINESHIFT];
    int x2 = AngleToX[(a2 + ANG90) >> ANGLETOFINESHIFT];
    // The span is x1 up to but not including x2, so segs that share a vertex do not share a
    // column. Equal ends cover no column.
    if (x1 >= x2) return;

    if (!seg->backsector) {
        BackSector = nullptr;
        BackClosed = false;
        R_ClipOpaqueWall(x1, x2 - 1);
        return;
    }
    // BackSector may point at this copy, so it must outlive the call; the next two-sided seg may
    // overwrite it. The front sector has its own copy.
    static Sector backcopy;
    Sector *back = R_ViewSector(seg->backsector, &backcopy, nullptr, nullptr);
    BackSector = back;
    const Sector *front = FrontSector;
    const Side *side = seg->sidedef;
    // A shut door with an upper texture counts as solid. If the wall part that should fill the
    // step has no texture, or both ceilings are sky, the seg stays see-through.
    BackClosed = back->floorheight >= back->ceilingheight &&
                 !(back->ceilingheight < front->ceilingheight && !side->toptexture) &&
                 !(back->floorheight > front->floorheight && !side->bottomtexture) &&
                 !(back->ceilingpic == SkyFlatNum && front->ceilingpic == SkyFlatNum);
    if (BackClosed) {
        R_ClipOpaqueWall(x1, x2 - 1);
        return;
    }
    // Both sides look the same and there is no middle texture, so the seg has nothing to show.
    if (back->ceilingpic == front->ceilingpic && back->floorpic == front->floorpic &&
        back->lightlevel == front->lightlevel && back->floorheight == front->floorheight &&
        back->ceilingheight == front->ceilingheight && back->floor_xoffs == front->floor_xoffs &&
        back->floor_yoffs == front->floor_yoffs && back->ceiling_xoffs == front->ceiling_xoffs &&
        back->ceiling_yoffs == front->ceiling_yoffs && back->floorlightsec == front->floorlightsec &&
        back->ceilinglightsec == front->ceilinglightsec && R_SameColormaps(back, front) && !side->midtexture)
        return;
    R_ClipSeeThroughWall(x1, x2 - 1);
}

void R_Subsector(int number) {
    if (number >= numsubsectors) I_DieWithError("R_Subsector: ss %i with numss = %i", number, numsubsectors);
    Subsector *sub = &subsectors[number];

    Sector *real = sub->sector;
    // FrontSector may point here while the subsector's segs are handled; the next subsector may
    // overwrite it.
    static Sector frontcopy;
    int floorlight, ceilinglight;
    Sector *front = R_ViewSector(real, &frontcopy, &floorlight, &ceilinglight);
    FrontSector = front;
    const Sector *control =
        real->heightsec >= 0 && real->heightsec < numsectors ? &sectors[real->heightsec] : nullptr;

    FogFlag = FadeColor != 0 || (front->ceilingcolormap && front->ceilingcolormap->fade) ||
              (front->floorcolormap && front->floorcolormap->fade);
    // Ceiling and floor can have different colormaps, so the tables are switched before each plane
    // lookup.
    PlaneLightTables = R_SectorTables(front->ceilingcolormap);
    CeilingPlane = nullptr;
    if (front->ceilingheight > ViewZ || front->ceilingpic == SkyFlatNum ||
        (control && control->floorpic == SkyFlatNum)) {
        int pic = front->ceilingpic;
        if (pic == SkyFlatNum && front->sky < 0) pic = front->sky;
        CeilingPlane = R_LookupPlane(front->ceilingheight, pic, ceilinglight, front->ceiling_xoffs,
                                     front->ceiling_yoffs);
        // The index comes from real, because front may be a copy outside the sectors array. The
        // result is a multiple of 4 up to 124; sector 33 gives 132 & 0x7c = 4.
        CeilingPlane->flatcolor = (int)((real - sectors) * 4 & 0x7c);
    }
    PlaneLightTables = R_SectorTables(front->floorcolormap);
    FloorPlane = nullptr;
    if (front->floorheight < ViewZ || front->floorpic == SkyFlatNum ||
        (control && control->ceilingpic == SkyFlatNum)) {
        FloorPlane = R_LookupPlane(front->floorheight, front->floorpic, floorlight, front->floor_xoffs,
                                   front->floor_yoffs);
        FloorPlane->flatcolor = (int)((real - sectors) * 4 & 0x7c);
    }
    R_ProjectSectorThings(real, (floorlight + ceilinglight) / 2);
    // Polyobject segs go before the subsector's own.
    if (const Polyobj *po = sub->poly)
        for (int i = 0; i < po->numsegs; i++) R_AddSeg(po->segs[i]);
    for (int i = 0; i < sub->numlines; i++) R_AddSeg(&segs[sub->firstline + i]);
}

void R_WalkBsp(int number) {
    while (number >= 0 && !(number & NF_SUBSECTOR)) {
        const Node *node = &nodes[number];
        // The near child is walked first so that its solid walls are in the clip ranges when the
        // far child's box is tested. The far side continues in the loop instead of recursing.
        int side = R_SideOfNode(ViewX, ViewY, node);
        R_WalkBsp(node->children[side]);
        if (!R_CheckBox(node->bbox[side ^ 1])) return;
        number = node->children[side ^ 1];
    }
    R_Subsector(number == -1 ? 0 : number & ~NF_SUBSECTOR);
}

//
// Height transfers.
//

Sector *R_ViewSector(Sector *sector, Sector *scratch, int *floorlight, int *ceilinglight) {
    auto lights = [&](const Sector *s) {
        if (floorlight)
            *floorlight = s->floorlightsec >= 0 && s->floorlightsec < numsectors
                              ? sectors[s->floorlightsec].lightlevel
                              : s->lightlevel;
        if (ceilinglight)
            *ceilinglight = s->ceilinglightsec >= 0 && s->ceilinglightsec < numsectors
                                ? sectors[s->ceilinglightsec].lightlevel
                                : s->lightlevel;
    };
    // Without a valid control sector the original is returned and scratch is left untouched, so
    // callers must use the return value.
    if (sector->heightsec < 0 || sector->heightsec >= numsectors) {
        lights(sector);
        return sector;
    }
    const Sector *s = &sectors[sector->heightsec];
    // The viewer's own control sector decides between under, above and between; the heights come
    // from this sector's control.
    const Sector *w = ViewHeightSec >= 0 ? &sectors[ViewHeightSec] : nullptr;
    *scratch = *sector;
    scratch->floorheight = s->floorheight;
    scratch->ceilingheight = s->ceilingheight;
    if (w && w->floorheight >= ViewZ) {
        // Under the surface.
        scratch->floorheight = sector->floorheight;
        // One fixed-point step below the surface, while the floor stays the sector's real one.
        scratch->ceilingheight = s->floorheight - 1;
        scratch->floorpic = s->floorpic;
        scratch->floor_xoffs = s->floor_xoffs;
        scratch->floor_yoffs = s->floor_yoffs;
        scratch->floorcolormap = s->floorcolormap;
        scratch->ceilingcolormap = s->ceilingcolormap;
        if (s->ceilingpic == SkyFlatNum) {
            // With a sky ceiling in the control sector the floor rises to the surface too, one
            // step above the ceiling, and both show the control floor's flat.
            scratch->floorheight = s->floorheight;
            scratch->ceilingpic = s->floorpic;
            scratch->ceiling_xoffs = s->floor_xoffs;
            scratch->ceiling_yoffs = s->floor_yoffs;
        } else {
            scratch->ceilingpic = s->ceilingpic;
            scratch->ceiling_xoffs = s->ceiling_xoffs;
            scratch->ceiling_yoffs = s->ceiling_yoffs;
        }
        scratch->lightlevel = s->lightlevel;
        scratch->floorlightsec = s->floorlightsec;
        scratch->ceilinglightsec = s->ceilinglightsec;
        lights(s);
    } else if (w && ViewZ >= w->ceilingheight && sector->ceilingheight > s->ceilingheight) {
        // Above the control ceiling.
        scratch->ceilingheight = s->ceilingheight;
        scratch->floorheight = s->ceilingheight + 1;
        scratch->floorpic = scratch->ceilingpic = s->ceilingpic;
        scratch->floor_xoffs = scratch->ceiling_xoffs = s->ceiling_xoffs;
        scratch->floor_yoffs = scratch->ceiling_yoffs = s->ceiling_yoffs;
        // Unless the control floor is sky, the space reaches from the control ceiling up to the
        // sector's real ceiling.
        if (s->floorpic != SkyFlatNum) {
            scratch->ceilingheight = sector->ceilingheight;
            scratch->ceilingpic = s->floorpic;
            scratch->ceiling_xoffs = s->floor_xoffs;
            scratch->ceiling_yoffs = s->floor_yoffs;
        }
        scratch->lightlevel = s->lightlevel;
        scratch->floorlightsec = s->floorlightsec;
        scratch->ceilinglightsec = s->ceilinglightsec;
        lights(s);
    } else {
        // The viewer is between the control planes, or has no control sector: heights come from
        // the control, flats and light from the sector itself.
        lights(sector);
    }
    return scratch;
}
