// g_game: the game ticker (pending actions, commands into players, consistency), the responder,
// the tic-command builder with its speed tables, respawning with the body queue, and the input commands.
#pragma once
#include "c_dispatch.h"
#include "g_state.h"
#include "m_types.h"

struct Actor;
struct MapThing;

// The command rings: local commands as built (slot = make-tic mod 12), every
// player's commands as received (slot = tic / TicDup mod 12), and the consistency
// values each player's commands are checked against.
extern TicCmd LocalCmds[BACKUPTICS];
extern TicCmd TicCmds[MAXPLAYERS][BACKUPTICS];
extern uint16_t Consistency[MAXPLAYERS][BACKUPTICS];

// Speed tables; the "turbo" callback recomputes ForwardMove and SideMove.
extern int ForwardMove[2];
extern int SideMove[2];
extern const int TurnSpeed[3];  // normal, running, slow start
extern const int LookSpeed[2];
extern const int FlySpeed[2];
#define SLOWTURNTICS 6
#define TURN180TICS 9
#define TURN180SPEED 3640

// Requests made by commands and consumed by G_MakeTicCmd.
extern int MouseX, MouseY, JoyX, JoyY;
extern int WeaponRequest;  // 1..7 a weapon, otherwise the impulse byte
extern bool CenterViewRequest;
extern bool PauseRequest;
extern bool NetSaveRequest;
extern int NetSaveSlot;
extern int TurnAroundTics;
extern int TurnHeld;

// The save that a game command or the menu asked for, and a screenshot's name.
extern char SaveDescription[24];
extern int SaveSlot;
extern char *ScreenshotName;  // owned; freed once the screenshot is taken

// Bodies left behind by players who respawned in network games; the oldest goes first.
#define BODYQUEUESIZE 32
extern Actor *BodyQueue[BODYQUEUESIZE];
extern int BodyQueueCount;  // bodies ever queued; slot = count mod 32

// Forgets an object that is being freed: in the body queue and in every player's
// body, camera and attacker. The thinker list's sweepers call it.
void G_ForgetActor(Actor *gone);
// Empties the body queue and drops every player's body, camera and attacker: the level's
// objects are about to be freed.
void G_ForgetLevelActors();

// Start-up: the game's cvar callbacks and links to the cvar and command modules.
void G_Init();
// Back to the state before G_Init: no commands built or queued, no bodies, the normal speeds.
void G_ResetGame();

bool G_TakeEvent(const Event *ev);
void G_MakeTicCmd(TicCmd *cmd);
void G_RunTic();
// Carries out the pending actions until none is left, fitting the console to the run state after each.
void G_RunPendingActions();

void G_RespawnPlayer(int player);
bool G_SpotIsFree(int player, MapThing *start);
void G_PickDeathmatchStart(int player);
// Editor number of player's start: 1..4 for players 0..3, 4001..4004 for 4..7.
int G_PlayerStartType(int player);

// The x of the player's body as its consistency value (0 without one).
uint16_t G_ConsistencyValue(int player);

// "impulse", "centerview", "pause", "turn180", "weapnext", "weapprev", "spynext", "spyprev".
extern const CommandDef GameCommands[];
