// g_state: the session state every layer above the services reads, and the game rules of the cvars.
#include "g_state.h"

#include "c_cvars.h"
#include "d_player.h"

int RunState = RS_STARTUP;
int PendingAction;
int GameTic;
int MakeTic;
int TicDup = 1;
bool NetGame;
bool DemoPlayback;
bool DemoRecording;
bool Paused;
int ConsolePlayer;
int DisplayPlayer;
bool PlayerInGame[MAXPLAYERS];
bool PlayerInconsistent[MAXPLAYERS];

Player players[MAXPLAYERS];

void G_ResetSessionState() {
    RunState = RS_STARTUP;
    GameTic = MakeTic = 0;
    TicDup = 1;
    NetGame = DemoPlayback = DemoRecording = Paused = false;
    ConsolePlayer = DisplayPlayer = 0;
    for (int i = 0; i < MAXPLAYERS; i++) {
        PlayerInGame[i] = PlayerInconsistent[i] = false;
        players[i] = {};
    }
}

static CVar *cv_dmflags, *cv_deathmatch;

uint32_t G_DMFlags() {
    double v = C_CachedValue(&cv_dmflags, "dmflags");
    return v >= 0 && v < 4294967296.0 ? (uint32_t)v : 0;
}

bool G_Deathmatch() { return C_CachedValue(&cv_deathmatch, "deathmatch") != 0; }
