// p_sight: the line-of-sight test between two objects: the reject matrix, transferred heights and
// the blockmap walk through the openings of two-sided lines.
#include "p_sight.h"

#include <cstdlib>

#include "m_alloc.h"
#include "m_fixed.h"
#include "m_random.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_trace.h"

#define MAXSIGHTSTEPS 64

// The two-sided lines the sight line crosses, with where it crosses them. Grows by doubling.
struct SightCrossing {
    Fixed frac;
    Line *line;
};
static SightCrossing *crossings;
static int numcrossings, maxcrossings;

static DirectedLine sightline;
static Fixed sightendx, sightendy;

void P_ResetSight() {
    free(crossings);
    crossings = nullptr;
    numcrossings = maxcrossings = 0;
}

// The reject matrix marks the pair as hidden; a lump too short for the pair hides nothing.
static bool P_Rejected(const Sector *s1, const Sector *s2) {
    if (!rejectmatrix) return false;
    int64_t bit = (int64_t)(s1 - sectors) * numsectors + (s2 - sectors);
    if (bit < 0 || (bit >> 3) >= rejectlength) return false;
    return rejectmatrix[bit >> 3] & (1 << (bit & 7));
}

// One object in a sector with transferred heights is hidden from the other by the fake floor or
// ceiling. The looker's height stands for both objects' heights, as the test always had it.
static bool P_HiddenByFakePlanes(const Actor *a, const Actor *b) {
    int h = a->subsector->sector->heightsec;
    if (h < 0 || h >= numsectors) return false;
    const Sector *hs = &sectors[h];
    int64_t top = (int64_t)a->z + a->height;
    if (hs->floorheight >= top && b->z >= hs->floorheight) return true;
    return a->z >= hs->ceilingheight && hs->ceilingheight >= (int64_t)b->z + a->height;
}

// A line of the cell: false when a crossed one-sided line blocks the sight; a crossed two-sided
// line is recorded.
static bool P_SightCheckLine(Line *line) {
    if (P_SideOfTrace(line->v1->x, line->v1->y, &sightline) ==
        P_SideOfTrace(line->v2->x, line->v2->y, &sightline))
        return true;
    DirectedLine dl = {line->v1->x, line->v1->y, line->dx, line->dy};
    if (P_SideOfTrace(sightline.x, sightline.y, &dl) == P_SideOfTrace(sightendx, sightendy, &dl)) return true;
    if (!line->backsector) return false;
    if (numcrossings == maxcrossings) {
        maxcrossings = maxcrossings ? maxcrossings * 2 : 64;
        crossings = (SightCrossing *)M_Realloc(crossings, (size_t)maxcrossings * sizeof(SightCrossing));
    }
    crossings[numcrossings++] = {P_CrossFraction(&sightline, &dl), line};
    return true;
}

// One axis of the cell walk: the step, the slope of the other axis per cell and the partial
// distance to the first cell boundary.
static Fixed P_SightAxis(int t1, int t2, int64_t start, int64_t otherdelta, int64_t absdelta, int *step,
                         Fixed *slope) {
    if (t1 == t2) {
        *step = 0;
        *slope = 256 * FRACUNIT;
        return FRACUNIT;
    }
    *step = t2 > t1 ? 1 : -1;
    *slope = DivFixed(M_ClampFixed(otherdelta), M_ClampFixed(absdelta));
    Fixed fraction = (Fixed)((start >> (MAPBLOCKSHIFT - FRACBITS)) & (FRACUNIT - 1));
    return t2 > t1 ? FRACUNIT - fraction : fraction;
}

// Walks the blocks from (x1, y1) to (x2, y2), checking and recording the lines crossed; false
// when an end lies outside the blockmap or a one-sided line is crossed.
static bool P_SightWalk(Fixed x1, Fixed y1, Fixed x2, Fixed y2) {
    if ((((int64_t)x1 - bmaporgx) & ((MAPBLOCKUNITS << FRACBITS) - 1)) == 0)
        x1 = M_WrapFixed((int64_t)x1 + FRACUNIT);
    if ((((int64_t)y1 - bmaporgy) & ((MAPBLOCKUNITS << FRACBITS) - 1)) == 0)
        y1 = M_WrapFixed((int64_t)y1 + FRACUNIT);
    sightline = {x1, y1, M_WrapFixed((int64_t)x2 - x1), M_WrapFixed((int64_t)y2 - y1)};
    sightendx = x2;
    sightendy = y2;

    int64_t rx1 = (int64_t)x1 - bmaporgx, ry1 = (int64_t)y1 - bmaporgy;
    int64_t rx2 = (int64_t)x2 - bmaporgx, ry2 = (int64_t)y2 - bmaporgy;
    if (rx1 < 0 || ry1 < 0 || rx2 < 0 || ry2 < 0) return false;
    int xt1 = (int)(rx1 >> MAPBLOCKSHIFT), yt1 = (int)(ry1 >> MAPBLOCKSHIFT);
    int xt2 = (int)(rx2 >> MAPBLOCKSHIFT), yt2 = (int)(ry2 >> MAPBLOCKSHIFT);
    if (xt1 >= bmapwidth || yt1 >= bmapheight || xt2 >= bmapwidth || yt2 >= bmapheight) return false;

    int xstep, ystep;
    Fixed xslope, yslope;
    int64_t dxabs = rx2 > rx1 ? rx2 - rx1 : rx1 - rx2, dyabs = ry2 > ry1 ? ry2 - ry1 : ry1 - ry2;
    Fixed partial = P_SightAxis(xt1, xt2, rx1, ry2 - ry1, dxabs, &xstep, &yslope);
    Fixed yintercept = M_WrapFixed((ry1 >> (MAPBLOCKSHIFT - FRACBITS)) + MulFixed(partial, yslope));
    partial = P_SightAxis(yt1, yt2, ry1, rx2 - rx1, dyabs, &ystep, &xslope);
    Fixed xintercept = M_WrapFixed((rx1 >> (MAPBLOCKSHIFT - FRACBITS)) + MulFixed(partial, xslope));

    TraversalCount++;
    numcrossings = 0;
    int mapx = xt1, mapy = yt1;
    // At least every cell between the ends, so that a long sight line meets its far walls too.
    int cells = abs(xt2 - xt1) + abs(yt2 - yt1) + 1;
    if (cells < MAXSIGHTSTEPS) cells = MAXSIGHTSTEPS;
    for (int count = 0; count < cells; count++) {
        if (!P_ForBlockLines(mapx, mapy, P_SightCheckLine)) return false;
        if (mapx == xt2 && mapy == yt2) break;
        // A direction stops stepping once its end column or row is reached.
        if ((yintercept >> FRACBITS) == mapy && mapx != xt2) {
            yintercept = M_WrapFixed((int64_t)yintercept + yslope);
            mapx += xstep;
        } else if ((xintercept >> FRACBITS) == mapx && mapy != yt2) {
            xintercept = M_WrapFixed((int64_t)xintercept + xslope);
            mapy += ystep;
        }
    }
    return true;
}

// Each recorded opening narrows the slopes from the eye. The slopes only ever close in, so the
// answer is the same in any order of the lines; they are taken as recorded.
static bool P_SightThroughOpenings(Fixed eyez, Fixed lowslope, Fixed highslope) {
    for (int i = 0; i < numcrossings; i++) {
        const Line *line = crossings[i].line;
        Fixed frac = crossings[i].frac;
        LineGap gap = P_LineGap(line);
        if (gap.bottom >= gap.top) return false;
        if (line->frontsector->floorheight != line->backsector->floorheight) {
            Fixed slope = DivFixed(M_ClampFixed((int64_t)gap.bottom - eyez), frac);
            if (slope > lowslope) lowslope = slope;
        }
        if (line->frontsector->ceilingheight != line->backsector->ceilingheight) {
            Fixed slope = DivFixed(M_ClampFixed((int64_t)gap.top - eyez), frac);
            if (slope < highslope) highslope = slope;
        }
        if (lowslope >= highslope) return false;
    }
    return true;
}

bool P_CanSee(Actor *t1, Actor *t2, bool ignoreRange) {
    if (P_Rejected(t1->subsector->sector, t2->subsector->sector)) return false;
    if (!ignoreRange && t2->alpha == 0 && M_RandomByte(42) > 50) return false;
    if (P_HiddenByFakePlanes(t1, t2) || P_HiddenByFakePlanes(t2, t1)) return false;

    Fixed eyez = M_ClampFixed((int64_t)t1->z + t1->height - (t1->height >> 2));
    Fixed lowslope = M_ClampFixed((int64_t)t2->z - eyez);
    Fixed highslope = M_ClampFixed((int64_t)t2->z + t2->height - eyez);
    if (!P_SightWalk(t1->x, t1->y, t2->x, t2->y)) return false;
    return P_SightThroughOpenings(eyez, lowslope, highslope);
}
