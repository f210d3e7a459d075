// Particles: a crowded, snowy view of MAP02 at 1280x1024, and one tic over a full particle pool.
#include <benchmark/benchmark.h>

#include <string>

#include "c_cvars.h"
#include "m_fixed.h"
#include "p_effect.h"
#include "p_info.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_main.h"
#include "r_skins.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// A full pool of snowflakes whose maker lies far below, so none of them ends.
static Actor deepmaker;
static void FillWithSnow(Fixed x, Fixed y, Fixed z, Fixed spread) {
    P_FreeAllParticles();
    deepmaker.z = -30000 * FRACUNIT;
    deepmaker.ceilingabove = z;
    for (Particle *p; (p = P_TakeParticle(70));) {
        p->x = x + (P_ParticleRandom() - 128) * (spread >> 7);
        p->y = y + (P_ParticleRandom() - 128) * (spread >> 7);
        p->z = z - P_ParticleRandom() * (spread >> 8);
        p->snow = 1;
        p->owner = &deepmaker;
        p->size = 6;
        p->color = ParticleColors[PC_WHITE];
    }
}

// The sample data, MAP02 with a crowd before the first player start, and the renderer, once.
static Fixed eyex, eyey, eyez;
static Angle eyeangle;
static void StartSnowyMap() {
    static bool started;
    if (started) return;
    started = true;
    StartEngine({.zone = 64 << 20,
                 .cvars = true,
                 .files = {DataPath("sample.wad"), DataPath("gen/samplemaps.wad")},
                 .palette = true,
                 .width = 1280,
                 .height = 1024});
    R_InitSkinsAndSprites(SpriteNames);
    P_InitParticles();
    P_OpenMap("MAP02", 0);
    R_RequestViewSize(12);
    R_ApplyViewSize();
    const MapThing &start = playerstarts[0];
    Fixed x = eyex = start.x << FRACBITS, y = eyey = start.y << FRACBITS;
    const Sector *sec = P_SubsectorAt(x, y)->sector;
    eyez = sec->floorheight + 41 * FRACUNIT;
    Angle angle = eyeangle = (Angle)(start.angle / 45) << 29;
    // A crowd ahead of the viewer, and the pool full of flakes around it.
    Fixed dx = MulFixed(CosineTable[angle >> ANGLETOFINESHIFT], 96 * FRACUNIT);
    Fixed dy = MulFixed(SineTable[angle >> ANGLETOFINESHIFT], 96 * FRACUNIT);
    for (int i = 0; i < 64; i++)
        P_SpawnActor(x + dx + ((i % 8) - 4) * 12 * FRACUNIT, y + dy + ((i / 8) - 4) * 12 * FRACUNIT, ONFLOORZ,
                     MT_TROOP + (i % 3));
    FillWithSnow(x + dx, y + dy, sec->ceilingheight - FRACUNIT, 256 * FRACUNIT);
}

static void SnowyView(benchmark::State &state) {
    StartSnowyMap();
    V_LockCanvas(&Screen);
    for (auto _ : state) {
        R_PrepareViewPoint(eyex, eyey, eyez, eyeangle, 0);
        R_RenderView();
        benchmark::ClobberMemory();
    }
    V_UnlockCanvas(&Screen);
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["particles"] = NumParticles;
}
BENCHMARK(SnowyView)->Unit(benchmark::kMillisecond);

static void TickFullPool(benchmark::State &state) {
    SetArgs({});
    P_AllocParticles();
    FillWithSnow(0, 0, 1000 * FRACUNIT, 512 * FRACUNIT);
    for (auto _ : state) {
        P_TickParticles();
        benchmark::ClobberMemory();
    }
    state.counters["ns/particle"] =
        benchmark::Counter((double)state.iterations() * NumParticles * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TickFullPool);

BENCHMARK_MAIN();
