// p_tick: the play loop's start-up and the play ticker that runs one tic of a level.
#include "p_tick.h"

#include "d_player.h"
#include "g_game.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_pspr.h"
#include "p_setup.h"
#include "p_trace.h"
#include "p_user.h"
#include "r_main.h"

void P_PlayTick() {
    if (Paused) return;
    // Particles think here, with the particle system.
    for (int i = 0; i < MAXPLAYERS; i++)
        if (PlayerInGame[i]) P_PlayerTick(&players[i]);
    P_TickThinkers();
    // Scripts, earthquakes and the per-tic specials run here, with their modules.
    P_RespawnItems();
    for (int i = 0; i < MAXPLAYERS; i++) {
        Actor *body = players[i].body;
        if (!PlayerInGame[i] || !body) continue;
        P_LandingDamage(body);
        players[i].prevvel[0] = body->velx;
        players[i].prevvel[1] = body->vely;
        players[i].prevvel[2] = body->velz;
    }
    LevelTime++;
}

static bool P_IsLiveActor(const Thinker *t) { return P_ThinkerIsActor(t) && !P_ThinkerIsRetired(t); }
static Fixed P_FloorHeightAt(Fixed x, Fixed y) { return R_SubsectorAt(x, y)->sector->floorheight; }
static bool P_BodyFits(Actor *body, Fixed x, Fixed y) { return P_CheckPlace(body, x, y); }

// A player body that is freed leaves its player; an attacker or camera that is freed is forgotten.
static void P_SweepPlayers(Actor *gone) {
    for (Player &p : players) {
        if (p.body == gone) p.body = nullptr;
        if (p.attacker == gone) p.attacker = nullptr;
        if (p.camera == gone) p.camera = p.body;
    }
}

void P_Init() {
    P_InitSplashFactor();
    P_InstallWeaponActions();
    P_AddReferenceSweeper(P_SweepPlayers);
    P_AddReferenceSweeper(G_SweepBodyQueue);

    GameLink.playtick = P_PlayTick;
    GameLink.placeplayer = P_PlacePlayer;
    World.thinkers = &thinkercap;
    World.islive = P_IsLiveActor;
    World.sectors = &sectors;
    World.numsectors = &numsectors;
    World.playerstarts = playerstarts;
    World.playerstartfound = playerstartfound;
    World.deathmatchstarts = &deathmatchstarts;
    World.numdeathmatchstarts = &numdeathmatchstarts;
    World.leveltime = &LevelTime;
    World.spawnactor = P_SpawnActor;
    World.removeactor = P_RemoveActor;
    World.testposition = P_BodyFits;
    World.floorheightat = P_FloorHeightAt;
    World.startsound = P_StartActorSound;
}
