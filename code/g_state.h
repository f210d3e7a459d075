// g_state: the session state every layer above the base reads: who plays, which player this
// machine is, the run state, the network and demo flags, the tic counters and who holds the keyboard.
#pragma once
#include "m_types.h"

// One player's command for one tic; the network packs it (d_netcmd).
struct TicCmd {
    byte reserved;  // always 0, never transmitted
    byte buttons;
    int16_t pitch;  // look speed; TICCMD_CENTERVIEW centres the view
    int16_t yaw;    // turn: the upper 16 bits of an Angle per tic
    int16_t roll;
    int16_t forwardmove;
    int16_t sidemove;
    int16_t upmove;  // flying or swimming
    byte impulse;
    byte extra;
    uint16_t consistency;
};
static_assert(sizeof(TicCmd) == 18, "a tic command is 18 bytes");

#define TICCMD_CENTERVIEW (-32768)

// Tic-command button bits.
enum {
    TCB_ATTACK = 0x01,
    TCB_USE = 0x02,
    TCB_CHANGE = 0x04,  // weapon change: the weapon number minus one in bits 3..5
    TCB_WEAPONMASK = 0x38,
    TCB_WEAPONSHIFT = 3,
    TCB_JUMP = 0x48,
    TCB_SPECIAL = 0x80,  // a game command: bits 0..1 give its kind
    TCB_SPECIALMASK = 0x03,
    TCBS_PAUSE = 1,
    TCBS_SAVEGAME = 2,  // the slot in bits 2..4
    TCBS_SAVESHIFT = 2,
    TCBS_SAVEMASK = 0x1c,
};

// Every per-tic ring has this many slots, indexed by tic mod BACKUPTICS.
#define BACKUPTICS 12

// What the frame drawer shows.
enum {
    RS_LEVEL = 0,
    RS_INTERMISSION = 1,
    RS_FINALE = 2,
    RS_DEMOSCREEN = 3,
    RS_FULLCONSOLE = 4,
    RS_HIDECONSOLE = 5,
    RS_STARTUP = 6,
    RS_FORCEWIPE = -1,
};

extern int RunState;

// The game action the ticker carries out before its next tic.
enum {
    GA_NOTHING = 0,
    GA_LOADLEVEL = 1,
    GA_NEWGAME = 2,
    GA_LOADGAME = 3,
    GA_SAVEGAME = 4,
    GA_PLAYDEMO = 5,
    GA_COMPLETED = 6,
    GA_VICTORY = 7,  // no work; cleared
    GA_WORLDDONE = 8,
    GA_SCREENSHOT = 9,
    GA_FULLCONSOLE = 10,
};

extern int PendingAction;

// Session state every node shares.
extern int GameTic;  // the next tic to run
extern int MakeTic;  // the next tic command to build
extern int TicDup;   // game tics per built command
extern bool NetGame;
extern bool DemoPlayback;
extern bool DemoRecording;
extern bool Paused;
// G_RunTic is running: draws made now are part of the game and come from the game's streams.
extern bool GameTicRunning;
extern int ConsolePlayer;
extern int DisplayPlayer;
extern bool PlayerInGame[MAXPLAYERS];
extern bool PlayerInconsistent[MAXPLAYERS];  // marked by the game ticker, reported by the network code

// Who holds the keyboard besides the game; the menus (m_menu) and the chat prompt (hu_chat) set these.
// A menu is open: it takes the keyboard before the console's keypad digits and scroll-back, and
// the mouse is left free.
extern bool MenuActive;
// The chat prompt: 0 closed, 1 to everybody, 2 to the team. While it is open the keyboard
// writes into it: the console does not drop and mouse and joystick buttons run no binding.
extern int ChatMode;
// The viewed player has died: the automap closes at its next tic.
extern bool AutomapCloseRequest;

// Back to the state before start-up: no players, no network game or demo, no pending action, tic 0.
void G_ResetSessionState();
