// p_tick: the play loop's start-up and the play ticker that runs one tic of a level.
#include "p_tick.h"

#include "c_console.h"
#include "d_player.h"
#include "g_state.h"
#include "p_acs.h"
#include "p_effect.h"
#include "p_enemy.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_pspr.h"
#include "p_quake.h"
#include "p_setup.h"
#include "p_spec.h"
#include "p_switch.h"
#include "p_trace.h"
#include "p_user.h"
#include "r_skins.h"
#include "s_sndseq.h"
#include "s_sound.h"

void P_PlayTick() {
    if (Paused) return;
    // A single player's game stands still under the menu and the console, except for a new
    // level's first tic.
    if (!NetGame && (MenuActive || C_ConsoleDown()) && !DemoPlayback &&
        P_PlayerEyeZ(&players[ConsolePlayer]) != 1)
        return;
    P_TickParticles();
    for (int i = 0; i < MAXPLAYERS; i++)
        if (PlayerInGame[i]) P_PlayerTick(&players[i]);
    P_TickThinkers();
    P_TickScripts();
    P_RunQuakes();
    P_TickSpecials();
    P_RespawnItems();
    for (int i = 0; i < MAXPLAYERS; i++) {
        Actor *body = players[i].body;
        if (!PlayerInGame[i] || !body) continue;
        P_LandingDamage(body);
        players[i].prevvel[0] = body->velx;
        players[i].prevvel[1] = body->vely;
        players[i].prevvel[2] = body->velz;
    }
    S_RunSequences();
    LevelTime++;
}

void P_Init() {
    P_LoadSwitchList();
    P_InitPicAnims();
    P_InitSplashFactor();
    P_InstallWeaponActions();
    P_InstallMonsterActions();
    ActionDefs[ACT_AmbientSound].func = A_AmbientSound;
    P_InitParticles();
    R_InitSkinsAndSprites(SpriteNames);
}
