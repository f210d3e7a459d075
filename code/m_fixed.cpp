// m_fixed: the slope index and the angle and length of a vector, built on the trigonometric tables.
#include "m_fixed.h"

int M_SlopeIndex(uint32_t num, uint32_t den) {
    if (den < 512) return SLOPERANGE;
    uint32_t q = (num << 3) / (den >> 8);
    return q <= SLOPERANGE ? (int)q : SLOPERANGE;
}

// Angle of the vector (dx, dy), octant by octant. A point exactly on a diagonal takes the
// steeper octant's form. Magnitudes are unsigned, so the most negative difference is
// still measured in the right octant.
Angle M_AngleOfDelta(Fixed fdx, Fixed fdy) {
    uint32_t dx = (uint32_t)fdx, dy = (uint32_t)fdy;
    if (dx == 0 && dy == 0) return 0;
    bool westward = (int32_t)dx < 0, southward = (int32_t)dy < 0;
    uint32_t ax = westward ? 0u - dx : dx, ay = southward ? 0u - dy : dy;
    if (!westward) {
        if (!southward)
            return ax > ay ? ArctanTable[M_SlopeIndex(ay, ax)]
                           : 0x3fffffffu - ArctanTable[M_SlopeIndex(ax, ay)];
        return ax > ay ? 0u - ArctanTable[M_SlopeIndex(ay, ax)] : ANG270 + ArctanTable[M_SlopeIndex(ax, ay)];
    }
    if (!southward)
        return ax > ay ? 0x7fffffffu - ArctanTable[M_SlopeIndex(ay, ax)]
                       : ANG90 + ArctanTable[M_SlopeIndex(ax, ay)];
    return ax > ay ? ANG180 + ArctanTable[M_SlopeIndex(ay, ax)]
                   : 0xbfffffffu - ArctanTable[M_SlopeIndex(ax, ay)];
}

// Differences wrap in 32 bits, as the map coordinates do.
Angle M_AngleBetween(Fixed x1, Fixed y1, Fixed x2, Fixed y2) {
    return M_AngleOfDelta((Fixed)((uint32_t)x2 - (uint32_t)x1), (Fixed)((uint32_t)y2 - (uint32_t)y1));
}

Fixed M_LengthOfDelta(Fixed fdx, Fixed fdy) {
    uint32_t dx = (uint32_t)fdx, dy = (uint32_t)fdy;
    if ((int32_t)dx < 0) dx = 0u - dx;
    if ((int32_t)dy < 0) dy = 0u - dy;
    if (dy > dx) {
        uint32_t t = dx;
        dx = dy;
        dy = t;
    }
    if (dx == 0) return 0;
    // The slope dy / dx in 16.16, shifted down to an ArctanTable index (at most 2048).
    uint32_t slope = (uint32_t)(((uint64_t)dy << FRACBITS) / dx) >> DBITS;
    Angle a = ArctanTable[slope] + ANG90;
    // The sine is below 1.0, so a distance of 2^31 or more saturates.
    if (dx > INT32_MAX) return INT32_MAX;
    return DivFixed((Fixed)dx, SineTable[a >> ANGLETOFINESHIFT]);
}
