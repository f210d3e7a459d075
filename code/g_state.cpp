// g_state: the session state every layer above the base reads.
#include "g_state.h"

#include "d_player.h"

// Holds the run state, tic counters, mode flags and player table as plain globals, with one
// function that puts them back to their starting values.
int RunState = RS_STARTUP;
int PendingAction;
int GameTic;
int MakeTic;
int TicDup = 1;
bool NetGame;
bool DemoPlayback;
bool DemoRecording;
bool Paused;
bool GameTicRunning;
int ConsolePlayer;
int DisplayPlayer;
bool PlayerInGame[MAXPLAYERS];
bool PlayerInconsistent[MAXPLAYERS];
bool MenuActive;
int ChatMode;
bool AutomapCloseRequest;

Player players[MAXPLAYERS];

void G_ResetSessionState() {
    RunState = RS_STARTUP;
    PendingAction = GA_NOTHING;
    GameTic = MakeTic = 0;
    TicDup = 1;
    NetGame = DemoPlayback = DemoRecording = Paused = MenuActive = GameTicRunning = false;
    ChatMode = 0;
    AutomapCloseRequest = false;
    AutomapCloseRequest = false;
    ConsolePlayer = DisplayPlayer = 0;
    for (int i = 0; i < MAXPLAYERS; i++) {
        PlayerInGame[i] = PlayerInconsistent[i] = false;
        // Assigning {} replaces the whole struct, so an earlier session's body pointer and frag
        // total do not carry over.
        players[i] = {};
    }
}
