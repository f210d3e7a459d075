// Pushers: the per-tic scans of wind and current sectors (their lists of touching things) and of
// point sources (the blockmap cells within their radius, with a sight check for each player body
// in range), over a grid of rooms with player bodies standing and jumping in every room.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "d_player.h"
#include "m_random.h"
#include "mini_game.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_scroll.h"
#include "p_setup.h"
#include "test_support.h"

// side x side rooms of 256 units with the pusher bit; every room is tagged 1 (wind) or 2
// (current) in turn, and a line in the first room makes the pushers of both tags.
static std::string PushGrid(int side) {
    std::string src = "map MAP01\nformat extended\n";
    char buf[300];
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            int n = y * side + x, x0 = x * 256, y0 = y * 256;
            snprintf(buf, sizeof buf,
                     "sector r%d floor 0 ceiling 192 special 4096 tag %d walls WALL1 face WALL1\n"
                     "  loop %d %d %d %d %d %d %d %d\n",
                     n, 1 + n % 2, x0, y0, x0, y0 + 256, x0 + 256, y0 + 256, x0 + 256, y0);
            src += buf;
        }
    }
    return src +
           "line 8 8 8 40 special 218 args 1 20 32 0 0\nline 16 8 16 40 special 220 args 2 10 96 0 0\n"
           "line 24 8 24 40 special 227 args 0 7 200 0 0\n";
}

// Opens the grid with bodies in every room (half of them in the air) and a point source in
// every fourth room.
static bool OpenPushGrid(int side) {
    static int opened = -1;
    if (opened == side) return true;
    opened = side;
    std::string wad = WriteMiniGame(MakeTempDir(), {PushGrid(side)});
    if (wad.empty() || !StartEngine({.zone = 128 << 20,
                                     .cvars = true,
                                     .files = {wad},
                                     .palette = true,
                                     .graphics = true,
                                     .map = "MAP01"})) {
        fprintf(stderr, "bench_pushers: the grid map did not load\n");
        return false;
    }
    M_ResetRandom();
    for (int i = 0; i < numsectors; i++) {
        const Sector &s = sectors[i];
        Fixed x = s.bbox[BOXLEFT], y = s.bbox[BOXBOTTOM];
        for (int k = 0; k < 4; k++) {
            Actor *body = P_SpawnActor(x + (64 + 128 * (k & 1)) * FRACUNIT,
                                       y + (64 + 128 * (k >> 1)) * FRACUNIT, ONFLOORZ, MT_PLAYER);
            body->player = &players[k];
            if (k & 1) body->z += 24 * FRACUNIT;
        }
        if (i % 4 == 0) {
            Actor *source = P_SpawnActor(x + 128 * FRACUNIT, y + 128 * FRACUNIT, ONFLOORZ,
                                         i % 8 ? MT_POINTPUSHER : MT_POINTPULLER);
            source->thingid = 7;
            P_AddToTIDHash(source);
        }
    }
    for (int i = 0; i < numlines; i++)
        if (lines[i].special != 227) lines[i].special = 0;
    P_MakePushers();
    return true;
}

static void BM_PusherTic(benchmark::State &state) {
    if (!OpenPushGrid((int)state.range(0))) {
        state.SkipWithError("map did not load");
        return;
    }
    int pushers = 0;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        pushers += t->function == P_PusherThinker;
    for (auto _ : state) {
        for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
            if (t->function == P_PusherThinker) P_PusherThinker(t);
    }
    state.counters["pushers"] = pushers;
    state.counters["bodies"] = 4 * numsectors;
}
BENCHMARK(BM_PusherTic)->Arg(4)->Arg(8)->Arg(16);
