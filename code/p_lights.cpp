// p_lights: the light effects of sectors: fire flicker, flicker, flash, strobe, glow,
// glow-and-fade, phased lights and light sequences.
#include "p_lights.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "m_random.h"
#include "p_setup.h"

// Runs light effects as thinkers: a start function allocates a record with P_NewMoverThinker,
// stores the sector's index and the levels to use, and the matching thinker then rewrites that
// sector's lightlevel as its counter, direction or phase advances. The toggling effects find out
// which half they are in by comparing the sector's current level with a stored one, so another
// effect that writes the same sector changes their course. A light sequence walks from neighbour
// to neighbour by sector special and gives the sectors phased lights with staggered offsets.
static int P_Index(const Sector *s) { return (int)(s - sectors); }

void P_StartFireFlicker(Sector *sector) {
    FireFlicker *f = (FireFlicker *)P_NewMoverThinker(sizeof(FireFlicker), P_FireFlickerThinker);
    f->sector = P_Index(sector);
    f->maxlight = sector->lightlevel;
    // The dim level lies 16 above the dimmest neighbour: a sector at 160 beside one at 96 flickers
    // between 112 and 160.
    f->minlight = P_FindDimmestNeighbour(sector, sector->lightlevel) + 16;
    f->count = 4;
}

void P_FireFlickerThinker(Thinker *t) {
    FireFlicker *f = (FireFlicker *)t;
    if (--f->count > 0) return;
    Sector *s = &sectors[f->sector];
    int amount = (M_RandomByte(44) & 3) * 16;
    // The test subtracts from the current level, but the new level is taken from maxlight. With
    // maxlight 160 and minlight 112 a bright sector goes to 160, 144, 128 or 112, while from 112
    // only an amount of 0 leads back to 160.
    s->lightlevel = (int16_t)(s->lightlevel - amount < f->minlight ? f->minlight : f->maxlight - amount);
    f->count = 4;
}

void P_StartFlicker(Sector *sector) {
    Flicker *f = (Flicker *)P_NewMoverThinker(sizeof(Flicker), P_FlickerThinker);
    f->sector = P_Index(sector);
    f->maxlight = sector->lightlevel;
    f->minlight = P_FindDimmestNeighbour(sector, sector->lightlevel) + 16;
    // The mask 64 keeps a single bit, so the first wait is either 1 or 65.
    f->count = (M_RandomByte(0) & 64) + 1;
}

void P_FlickerThinker(Thinker *t) {
    Flicker *f = (Flicker *)t;
    // The counter is tested before it is lowered, so a count of 1 lets one call pass and the
    // change comes at the second. The thinkers that test --count change one call sooner for the
    // same count.
    if (f->count > 0) {
        f->count--;
        return;
    }
    Sector *s = &sectors[f->sector];
    // A level that is neither of the two counts as bright and goes dim. The dim level then lasts
    // for a count of 1 to 32, the bright one for 1 to 8.
    if (s->lightlevel == f->minlight) {
        s->lightlevel = (int16_t)f->maxlight;
        f->count = (M_RandomByte(0) & 7) + 1;
    } else {
        s->lightlevel = (int16_t)f->minlight;
        f->count = (M_RandomByte(0) & 31) + 1;
    }
}

void P_StartLightFlash(Sector *sector) {
    LightFlash *f = (LightFlash *)P_NewMoverThinker(sizeof(LightFlash), P_LightFlashThinker);
    f->sector = P_Index(sector);
    f->maxlight = sector->lightlevel;
    f->minlight = P_FindDimmestNeighbour(sector, sector->lightlevel);
    // Both times are used as bit masks on a random byte: 64 gives a bright time of 1 or 65 tics, 7
    // gives a dim time of 1 to 8.
    f->maxtime = 64;
    f->mintime = 7;
    f->count = (M_RandomByte(46) & f->maxtime) + 1;
}

void P_LightFlashThinker(Thinker *t) {
    LightFlash *f = (LightFlash *)t;
    if (--f->count > 0) return;
    Sector *s = &sectors[f->sector];
    if (s->lightlevel == f->maxlight) {
        s->lightlevel = (int16_t)f->minlight;
        f->count = (M_RandomByte(45) & f->mintime) + 1;
    } else {
        s->lightlevel = (int16_t)f->maxlight;
        f->count = (M_RandomByte(45) & f->maxtime) + 1;
    }
}

void P_StartStrobe(Sector *sector, int upper, int lower, int brighttics, int darktics, bool insync) {
    Strobe *f = (Strobe *)P_NewMoverThinker(sizeof(Strobe), P_StrobeThinker);
    f->sector = P_Index(sector);
    f->brighttime = brighttics;
    f->darktime = darktics;
    if (upper < 0) {
        f->maxlight = sector->lightlevel;
        f->minlight = P_FindDimmestNeighbour(sector, sector->lightlevel);
        // Without a dimmer neighbour both levels would be equal and nothing would be seen, so the
        // strobe drops to black instead.
        if (f->minlight == f->maxlight) f->minlight = 0;
        f->count = insync ? 1 : (M_RandomByte(47) & 7) + 1;
    } else {
        f->maxlight = std::min(upper, 255);
        f->minlight = lower < 0 ? 0 : std::min(lower, 255);
        // Explicit levels ignore insync: the first toggle comes at the next call.
        f->count = 1;
    }
}

void P_StrobeThinker(Thinker *t) {
    Strobe *f = (Strobe *)t;
    // A time of 0 tics or less ends at the next tic rather than after the counter wraps.
    if (--f->count > 0) return;
    Sector *s = &sectors[f->sector];
    if (s->lightlevel == f->minlight) {
        s->lightlevel = (int16_t)f->maxlight;
        f->count = f->brighttime;
    } else {
        s->lightlevel = (int16_t)f->minlight;
        f->count = f->darktime;
    }
}

void P_StartGlow(Sector *sector) {
    Glow *g = (Glow *)P_NewMoverThinker(sizeof(Glow), P_GlowThinker);
    g->sector = P_Index(sector);
    g->minlight = P_FindDimmestNeighbour(sector, sector->lightlevel);
    g->maxlight = sector->lightlevel;
    g->direction = -1;
}

#define GLOWSPEED 8

void P_GlowThinker(Thinker *t) {
    Glow *g = (Glow *)t;
    Sector *s = &sectors[g->sector];
    if (g->direction < 0) {
        s->lightlevel -= GLOWSPEED;
        // The step that reaches a limit is undone and only turns the direction. Between 96 and 160
        // the level therefore swings from 104 to 152, and where both limits are equal it stays as
        // it is.
        if (s->lightlevel <= g->minlight) {
            s->lightlevel += GLOWSPEED;
            g->direction = 1;
        }
    } else {
        s->lightlevel += GLOWSPEED;
        if (s->lightlevel >= g->maxlight) {
            s->lightlevel -= GLOWSPEED;
            g->direction = -1;
        }
    }
}

void P_StartGlowFade(Sector *sector, int start, int end, int tics, bool oneshot) {
    GlowFade *g = (GlowFade *)P_NewMoverThinker(sizeof(GlowFade), P_GlowFadeThinker);
    g->sector = P_Index(sector);
    g->startlevel = std::clamp(start, 0, 255);
    g->endlevel = std::clamp(end, 0, 255);
    g->tics = std::max(tics, 1);  // a period of 0 tics would divide by zero: it takes one
    // The first call raises this to 0 and so shows startlevel itself before any step is taken.
    g->counter = -1;
    g->oneshot = oneshot;
}

void P_GlowFadeThinker(Thinker *t) {
    GlowFade *g = (GlowFade *)t;
    Sector *s = &sectors[g->sector];
    int n = g->counter++;
    // From 100 to 200 in 4 tics the calls give 100, 125, 150, 175 and 200. The sixth call retires
    // a one-shot fade; a repeating one swaps its ends and goes on at step 1, so the end level is
    // not held for a second tic.
    if (n >= g->tics) {
        if (g->oneshot) {
            s->lightlevel = (int16_t)g->endlevel;
            P_RetireThinker(t);
            return;
        }
        std::swap(g->startlevel, g->endlevel);
        g->counter = n - g->tics + 1;
    }
    s->lightlevel = (int16_t)(g->startlevel + (g->endlevel - g->startlevel) * g->counter / g->tics);
}

void P_StartPhasedLight(Sector *sector, int base, int phase) {
    PhasedLight *l = (PhasedLight *)P_NewMoverThinker(sizeof(PhasedLight), P_PhasedLightThinker);
    l->sector = P_Index(sector);
    l->base = (byte)std::clamp(base, 0, 255);
    // A negative phase is derived from the light level: level 100 has 36 in its low six bits and
    // gives phase 27.
    l->phase = (byte)((phase < 0 ? 63 - (sector->lightlevel & 63) : phase) & 63);
}

void P_PhasedLightThinker(Thinker *t) {
    PhasedLight *l = (PhasedLight *)t;
    Sector *s = &sectors[l->sector];
    int p = l->phase, base = l->base;
    // The phase counts down through 64 tics: 63 to 24 hold the base, 23 to 12 brighten, 11 to 0
    // dim again. With base 15 a step is 20, and the peak at phases 12 and 11 is 235.
    if (p <= 11) s->lightlevel = (int16_t)(base + (255 - base) * p / 12);
    else if (p > 23) s->lightlevel = (int16_t)base;
    else s->lightlevel = (int16_t)(base + (23 - p) * (255 - base) / 12);
    l->phase = (byte)((p - 1) & 63);
}

// The next sector of a light sequence: the first neighbour other than the previous sector of type 3
// after types 2 and 4, of type 4 after type 3.
static Sector *P_NextInSequence(const Sector *cur, const Sector *prev) {
    // Any type other than 3 looks for a 3, so the starting sector needs no particular type.
    int want = (cur->special & 0xff) == 3 ? 4 : 3;
    for (int i = 0; i < cur->linecount; i++) {
        Sector *t = P_NeighbourSector(cur->lines[i], cur);
        if (t && t != prev && (t->special & 0xff) == want) return t;
    }
    return nullptr;
}

void P_StartLightSequence(Sector *sector) {
    std::vector<Sector *> chain = {sector};
    std::vector<bool> inchain((size_t)numsectors, false);
    inchain[(size_t)P_Index(sector)] = true;
    const Sector *prev = nullptr;
    for (Sector *cur = sector, *next; (next = P_NextInSequence(cur, prev)); prev = cur, cur = next) {
        if (inchain[(size_t)P_Index(next)]) break;  // a closed chain ends where it meets itself
        chain.push_back(next);
        inchain[(size_t)P_Index(next)] = true;
    }
    int n = (int)chain.size(), base = 0;
    // Clearing the types waits until the walk is over, because the walk reads them. Four sectors
    // get phases 48, 32, 16 and 0, and as phases count down the flash runs from the end of the
    // chain towards its start. An unlit sector after the first takes the base of the one before
    // it.
    for (int d = 0; d < n; d++) {
        Sector *s = chain[(size_t)d];
        if (s->lightlevel || d == 0) base = s->lightlevel;
        P_StartPhasedLight(s, base, (n - d - 1) * 64 / n);
        s->special = (int16_t)(s->special & ~0xff);
    }
}
