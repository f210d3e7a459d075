// gentables: writes code/m_tables.cpp, the sine, tangent and arctangent tables, in exact integer arithmetic.
//
// Every value is computed in 128-bit fixed point with 96 fraction bits, using only
// integer operations, so the output is the same on every compiler and machine and
// does not depend on a maths library. Each entry is the mathematically exact value
// truncated toward zero; the program refuses to write a table entry whose value lies
// so close to an integer that the working precision could not decide its truncation.
//
// Usage: gentables <output file>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

typedef unsigned __int128 U128;

#define FRAC 96
static const U128 ONE = (U128)1 << FRAC;

#define FINEANGLES 8192
#define SINECOUNT (FINEANGLES * 5 / 4)
#define TANCOUNT (FINEANGLES / 2)
#define SLOPERANGE 2048

static void Fail(const char *message, int index) {
    fprintf(stderr, "gentables: %s (entry %d)\n", message, index);
    exit(1);
}

// (a * b) >> FRAC of two fixed-point values, from the full 256-bit product.
static U128 Mul(U128 a, U128 b) {
    uint64_t a1 = (uint64_t)(a >> 64), a0 = (uint64_t)a;
    uint64_t b1 = (uint64_t)(b >> 64), b0 = (uint64_t)b;
    U128 lo = (U128)a0 * b0;
    U128 hi = (U128)a1 * b1;
    U128 m1 = (U128)a0 * b1, m2 = (U128)a1 * b0;
    U128 mid = m1 + m2;
    if (mid < m1) hi += (U128)1 << 64;
    U128 midlo = mid << 64;
    lo += midlo;
    if (lo < midlo) hi++;
    hi += mid >> 64;
    if (hi >> FRAC) Fail("product overflows", -1);
    return (hi << (128 - FRAC)) | (lo >> FRAC);
}

// floor(n * 2^bits / d) by long division.
static U128 Ratio(U128 n, U128 d, int bits) {
    U128 q = n / d, r = n % d;
    for (int i = 0; i < bits; i++) {
        if (q >> 127) Fail("quotient overflows", -1);
        q <<= 1;
        r <<= 1;
        if (r >= d) {
            r -= d;
            q |= 1;
        }
    }
    return q;
}

// atan(1 / n) by its alternating series.
static U128 ArctanInverse(unsigned n) {
    U128 power = ONE / n, sum = 0;
    for (unsigned k = 0; power; k++) {
        U128 term = power / (2 * k + 1);
        sum = (k & 1) ? sum - term : sum + term;
        power /= (U128)n * n;
    }
    return sum;
}

static U128 Pi() {
    U128 pi = 16 * ArctanInverse(5) - 4 * ArctanInverse(239);
    // The first 100 bits of pi, to catch a broken build of this program.
    const U128 known = ((U128)0x3243F6A88ULL << 64 | 0x85A308D313198A2EULL);
    U128 diff = pi > known ? pi - known : known - pi;
    if (diff > ((U128)1 << 12)) Fail("pi came out wrong", -1);
    return pi;
}

// sin(x) for 0 <= x <= pi/2 by its Taylor series; every partial sum stays positive.
static U128 Sine(U128 x) {
    U128 x2 = Mul(x, x), term = x, sum = x;
    for (unsigned n = 1; term; n++) {
        term = Mul(term, x2) / ((U128)(2 * n) * (2 * n + 1));
        sum = (n & 1) ? sum - term : sum + term;
    }
    return sum;
}

// sin(m * pi / 8192): m counts half fine steps, 0 < m < 4096 (below a quarter turn).
static U128 SineOfHalfSteps(U128 pi, unsigned m) { return Sine(pi * m >> 13); }

// Truncates value / 2^fracbits toward zero after checking that the truncation is decidable:
// the fraction must stay 2^-48 away from both neighbouring integers.
static int64_t Truncate(U128 value, int fracbits, int index) {
    U128 frac = value & (((U128)1 << fracbits) - 1);
    U128 margin = (U128)1 << (fracbits - 48);
    if (frac < margin || frac > ((U128)1 << fracbits) - margin) Fail("value too close to an integer", index);
    return (int64_t)(value >> fracbits);
}

static int32_t sinetable[SINECOUNT];
static int32_t tangenttable[TANCOUNT];
static uint32_t arctantable[SLOPERANGE + 1];

static void MakeArctan(U128 pi) {
    // atan(x) = sum over n of (2n)!! / (2n+1)!! * x^(2n+1) / (1+x^2)^(n+1), with x = i / 2048;
    // the terms fall by at least half each step.
    const U128 s2 = (U128)SLOPERANGE * SLOPERANGE;
    for (unsigned i = 0; i <= SLOPERANGE; i++) {
        U128 denom = s2 + (U128)i * i;
        U128 term = ((U128)i * SLOPERANGE << FRAC) / denom, sum = term;
        for (unsigned n = 1; term; n++) {
            term = term * (2 * n) / (2 * n + 1);
            term = term * ((U128)i * i) / denom;
            sum += term;
        }
        // atan * 4294967295 / (2 pi): the ratio to a full turn, then times 2^32 - 1.
        U128 turns = Ratio(sum, 2 * pi, FRAC);
        U128 value = (turns << 32) - turns;
        if (i == 0) arctantable[i] = 0;
        else arctantable[i] = (uint32_t)Truncate(value, FRAC, (int)i);
    }
}

static void MakeTangent(U128 pi) {
    // Entry i is tan((2 (i - 2048) + 1) * pi / 8192); the sign follows the odd count m.
    for (int i = 0; i < TANCOUNT; i++) {
        int m = 2 * (i - TANCOUNT / 2) + 1;
        unsigned am = (unsigned)(m < 0 ? -m : m);
        U128 s = SineOfHalfSteps(pi, am), c = SineOfHalfSteps(pi, FINEANGLES / 2 - am);
        int64_t v = Truncate(Ratio(s, c, 16 + 64), 64, i);
        tangenttable[i] = (int32_t)(m < 0 ? -v : v);
    }
}

static void MakeSine(U128 pi) {
    // Entry i is sin((2 i + 1) * pi / 8192); m counts half fine steps, 16384 to a turn.
    for (int i = 0; i < SINECOUNT; i++) {
        unsigned m = (2 * (unsigned)i + 1) % (2 * FINEANGLES);
        bool negative = m > FINEANGLES;
        if (negative) m -= FINEANGLES;
        if (m > FINEANGLES / 2) m = FINEANGLES - m;
        int64_t v = Truncate(SineOfHalfSteps(pi, m) << 16, FRAC, i);
        sinetable[i] = (int32_t)(negative ? -v : v);
    }
}

template <typename T>
static void WriteTable(FILE *f, const char *decl, const T *table, int count) {
    fprintf(f, "\n%s = {\n", decl);
    for (int i = 0; i < count; i++) {
        fprintf(f, "%s%lld,", i % 8 ? " " : "    ", (long long)table[i]);
        if (i % 8 == 7 || i == count - 1) fputc('\n', f);
    }
    fprintf(f, "};\n");
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gentables <output file>\n");
        return 2;
    }
    U128 pi = Pi();
    MakeArctan(pi);
    MakeTangent(pi);
    MakeSine(pi);
    FILE *f = fopen(argv[1], "w");
    if (!f) {
        fprintf(stderr, "gentables: cannot write %s\n", argv[1]);
        return 1;
    }
    fprintf(
        f,
        "// m_tables: the sine, tangent and arctangent tables, written by tools/gentables (do not edit).\n");
    fprintf(f, "#include \"m_fixed.h\"\n");
    WriteTable(f, "const Angle ArctanTable[SLOPERANGE + 1]", arctantable, SLOPERANGE + 1);
    WriteTable(f, "const Fixed TangentTable[FINEANGLES / 2]", tangenttable, TANCOUNT);
    WriteTable(f, "const Fixed SineTable[FINEANGLES * 5 / 4]", sinetable, SINECOUNT);
    if (fclose(f) != 0) {
        fprintf(stderr, "gentables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
