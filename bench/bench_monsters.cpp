// Monsters on the sample MAP02: every monster of the map awake and chasing the player (who
// cannot die) through whole play tics with no drawing, and the sight checks behind their choices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "c_cvars.h"
#include "d_player.h"
#include "g_state.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_sight.h"
#include "p_tick.h"
#include "p_user.h"
#include "test_support.h"
#include "w_wad.h"

static Actor *body;

static std::vector<Actor *> Monsters() {
    std::vector<Actor *> v;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        if (!P_ThinkerIsActor(t) || P_ThinkerIsRetired(t)) continue;
        Actor *a = (Actor *)t;
        if ((a->flags & MF_COUNTKILL) && a->health > 0) v.push_back(a);
    }
    return v;
}

// Opens MAP02 with the play code's actions, the player in god mode and every monster awake.
static bool OpenMap02() {
    std::string path = DataPath("sample.wad");
    StartEngine(
        {.zone = 64 << 20, .cvars = true, .files = {path}, .palette = true, .graphics = true, .game = true});
    if (W_CheckNumForName("MAP02") < 0) {
        fprintf(stderr, "bench_monsters: %s has no MAP02\n", path.c_str());
        return false;
    }
    PlayerInGame[0] = true;
    P_ResetPlayer(0);
    P_OpenMap("MAP02", 0);
    body = players[0].body;
    if (!body) return false;
    players[0].cheats |= CF_GODMODE;
    memset(&players[0].cmd, 0, sizeof(players[0].cmd));
    for (Actor *m : Monsters()) {
        m->target = body;
        if (m->info->seestate) P_SetActorState(m, m->info->seestate);
    }
    return !Monsters().empty();
}

static void BM_MonstersChaseThePlayer(benchmark::State &state) {
    if (!OpenMap02()) {
        state.SkipWithError("no MAP02");
        return;
    }
    size_t awake = Monsters().size();
    for (auto _ : state) P_PlayTick();
    state.counters["monsters"] = (double)awake;
    state.counters["alive"] = (double)Monsters().size();
    state.counters["tics/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MonstersChaseThePlayer)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// One sight check from every monster to the player: what each looks and decides with per tic.
static void BM_SightChecksOfEveryMonster(benchmark::State &state) {
    if (!OpenMap02()) {
        state.SkipWithError("no MAP02");
        return;
    }
    std::vector<Actor *> monsters = Monsters();
    int64_t seen = 0;
    for (auto _ : state)
        for (Actor *m : monsters) seen += P_CanSee(m, body, true);
    state.counters["monsters"] = (double)monsters.size();
    state.counters["seen"] = benchmark::Counter((double)seen, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * (int64_t)monsters.size());
}
BENCHMARK(BM_SightChecksOfEveryMonster)->Unit(benchmark::kMicrosecond);
