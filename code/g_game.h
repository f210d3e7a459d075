// g_game: the game ticker (pending actions, commands into players, consistency), the responder,
// the tic-command builder with its speed tables, respawning with the body queue, and the input commands.
#pragma once
#include "c_dispatch.h"
#include "g_state.h"
#include "m_types.h"

struct Actor;
struct MapThing;
struct Player;
struct Sector;
struct Thinker;

// Pending actions.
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

// Links to the modules that the ticker and responder drive but that are not part
// of this one; each is filled in by its module when it initialises. A null link
// means: not there (a responder takes nothing, a ticker does nothing, an action
// prints a developer note).
struct GameLinks {
    // Responders, in the order they are asked.
    bool (*chatresponder)(const Event *ev);
    bool (*cheatresponder)(const Event *ev);
    bool (*automapresponder)(const Event *ev);
    bool (*finaleresponder)(const Event *ev);
    bool (*automapactive)();
    bool (*handlekey)(const Event *ev);  // runs a key's binding; true when taken
    const char *(*keybinding)(int key);  // the key's binding or null
    void (*openmainmenu)();
    void (*pausesound)(bool pause);
    // Pending actions of the level, savegame, demo and screenshot code.
    void (*actions[GA_FULLCONSOLE + 1])();
    void (*adjustconsole)();  // after each action: the console's height for the run state
    void (*freetitlepage)();
    // Tickers of the run states.
    void (*playtick)();
    void (*statusbartick)();
    void (*automaptick)();
    void (*intermissiontick)();
    void (*finaletick)();
    void (*statusbarrefresh)();  // the camera changed player
    void (*soundlistener)(Actor *camera);
    void (*placeplayer)(MapThing *start);  // spawns the player of start->type there
    // Demos: the recorder writes each player's command of the tic (with the network
    // commands that ran for it, NC_RanCommands); playback replaces the command.
    void (*recordtic)(int player, const TicCmd *cmd);
    void (*playbacktic)(int player, TicCmd *cmd);
};
extern GameLinks GameLink;

// How respawning and the digest reach the level and its map objects: G_Init points
// it at the play simulation; tests put small worlds of their own in its place.
struct GameWorld {
    Thinker *thinkers;                 // sentinel of the thinker list
    bool (*islive)(const Thinker *t);  // a map object that is not removed
    Sector *const *sectors;
    const int *numsectors;
    MapThing *playerstarts;  // MAXPLAYERS records
    const bool *playerstartfound;
    MapThing *const *deathmatchstarts;
    const int *numdeathmatchstarts;
    const int *leveltime;
    Actor *(*spawnactor)(Fixed x, Fixed y, Fixed z, int type);
    void (*removeactor)(Actor *actor);
    bool (*testposition)(Actor *body, Fixed x, Fixed y);  // the body fits there
    Fixed (*floorheightat)(Fixed x, Fixed y);
};
extern GameWorld World;
// Forgets an object that is being freed: in the body queue and in every player's
// body, camera and attacker. The thinker list's sweepers call it.
void G_ForgetActor(Actor *gone);

// Start-up: the game's cvar callbacks and links to the cvar and command modules.
void G_Init();

bool G_TakeEvent(const Event *ev);
void G_MakeTicCmd(TicCmd *cmd);
void G_RunTic();

void G_RespawnPlayer(int player);
bool G_SpotIsFree(int player, MapThing *start);
void G_PickDeathmatchStart(int player);
void G_ResetPlayer(int player);
// Editor number of player's start: 1..4 for players 0..3, 4001..4004 for 4..7.
int G_PlayerStartType(int player);

// The x of the player's body as its consistency value (0 without one).
uint16_t G_ConsistencyValue(int player);

// "impulse", "centerview", "pause", "turn180", "weapnext", "weapprev", "spynext", "spyprev".
extern const CommandDef GameCommands[];
