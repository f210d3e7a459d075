// m_fixed: fixed-point multiply and divide, the trigonometric tables and the angle and length of a vector.
#pragma once
#include "m_types.h"

#define FINEANGLES 8192
#define FINEMASK (FINEANGLES - 1)
#define ANGLETOFINESHIFT 19  // an Angle shifted right by this is a fine angle
#define SLOPERANGE 2048
#define SLOPEBITS 11
#define DBITS (FRACBITS - SLOPEBITS)

// sin((i + 0.5) * 2pi / 8192) * 65536 truncated, for five quarter turns.
extern const Fixed SineTable[FINEANGLES * 5 / 4];
// Cosine of fine angle f (0..8191) is CosineTable[f].
inline constexpr const Fixed *CosineTable = SineTable + FINEANGLES / 4;
// tan((i - 2048 + 0.5) * 2pi / 8192) * 65536 truncated: -90 to +90 degrees.
// An Angle a within 90 degrees of a reference is indexed by (a + ANG90) >> ANGLETOFINESHIFT.
extern const Fixed TangentTable[FINEANGLES / 2];
// atan(i / 2048) * 4294967295 / 2pi truncated, slopes 0..1.
extern const Angle ArctanTable[SLOPERANGE + 1];

// Low 32 bits of the 64-bit product shifted right by 16; overflow wraps.
inline Fixed MulFixed(Fixed a, Fixed b) { return (Fixed)(((int64_t)a * b) >> FRACBITS); }

// A 64-bit value held to the range of Fixed.
inline Fixed M_ClampFixed(int64_t v) {
    return (Fixed)(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// The low 32 bits of a 64-bit value: a sum past the range of Fixed wraps round.
inline Fixed M_WrapFixed(int64_t v) { return (Fixed)(uint32_t)(uint64_t)v; }

// a / b in 16.16; a quotient that would not fit (including b == 0 and the most negative a
// against a small b) saturates to the largest value of the quotient's sign.
inline Fixed DivFixed(Fixed a, Fixed b) {
    uint32_t ua = a < 0 ? 0u - (uint32_t)a : (uint32_t)a;
    uint32_t ub = b < 0 ? 0u - (uint32_t)b : (uint32_t)b;
    if ((ua >> 14) >= ub) return (a ^ b) >= 0 ? INT32_MAX : INT32_MIN;
    return (Fixed)(((int64_t)a * FRACUNIT) / b);
}

// Index into ArctanTable of the slope num / den (callers pass num <= den); 0..SLOPERANGE.
int M_SlopeIndex(uint32_t num, uint32_t den);

// Components are 32-bit differences that may have wrapped, as differences of map coordinates
// do: the most negative one still counts as that far in its own direction.
Angle M_AngleOfDelta(Fixed dx, Fixed dy);                      // of the vector; 0 for none
Angle M_AngleBetween(Fixed x1, Fixed y1, Fixed x2, Fixed y2);  // from (x1, y1) to (x2, y2)
Fixed M_LengthOfDelta(Fixed dx, Fixed dy);                     // saturates at INT32_MAX; 0 for none
