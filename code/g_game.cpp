// g_game: the game ticker (pending actions, commands into players, consistency), the responder,
// the tic-command builder with its speed tables, respawning with the body queue, and the input commands.
#include "g_game.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "am_map.h"
#include "c_bind.h"
#include "c_cmds.h"
#include "c_console.h"
#include "c_cvars.h"
#include "d_title.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "f_finale.h"
#include "g_demo.h"
#include "g_digest.h"
#include "g_level.h"
#include "g_rules.h"
#include "g_save.h"
#include "hu_chat.h"
#include "i_input.h"
#include "i_system.h"
#include "m_fixed.h"
#include "m_menu.h"
#include "m_random.h"
#include "m_shot.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "s_sound.h"
#include "st_stuff.h"
#include "wi_stuff.h"

// Turns input into tic commands and runs the game one tic at a time. Events pile up in the mouse,
// joystick and request variables until G_MakeTicCmd drains them into one command. G_RunTic
// respawns players who wait for it, runs the pending actions, takes each player's command from the
// TicCmds ring, where a demo may replace it, obeys its special buttons and then ticks whatever the
// run state calls for. Several console commands here only set a request, which the next command
// built carries, so that its effect travels with the tic stream.
TicCmd LocalCmds[BACKUPTICS];
TicCmd TicCmds[MAXPLAYERS][BACKUPTICS];
uint16_t Consistency[MAXPLAYERS][BACKUPTICS];

// Index 0 walks, 1 runs. G_TurboChanged rewrites both move tables, and G_ResetGame repeats these
// starting numbers, so a change here belongs there too.
int ForwardMove[2] = {25, 50};
int SideMove[2] = {24, 40};
// Index 2 is the slow turn of a key held only briefly; see G_ButtonMoves.
const int TurnSpeed[3] = {640, 1280, 320};
const int LookSpeed[2] = {3072, 5120};
const int FlySpeed[2] = {1, 3};

int MouseX, MouseY, JoyX, JoyY;
// 1 to 7 travel as a weapon change in the buttons, other values as an impulse; 0 asks for nothing.
int WeaponRequest;
bool CenterViewRequest;
bool PauseRequest;
bool NetSaveRequest;
int NetSaveSlot;
int TurnAroundTics;
int TurnHeld;

char SaveDescription[24];
int SaveSlot;
char *ScreenshotName;

Actor *BodyQueue[BODYQUEUESIZE];
// Counts every body queued since the last reset, not those now in the ring; its remainder by
// BODYQUEUESIZE is the next slot.
int BodyQueueCount;

// The cvars the builder and the ticker read every tic, looked up once.
static CVar *cv_mousesensitivity, *cv_clrun, *cv_invertmouse, *cv_freelook, *cv_lookstrafe;
static CVar *cv_mpitch, *cv_myaw, *cv_mforward, *cv_mside;

//
// Speeds and cvar callbacks.
//
static void G_TurboChanged(CVar *v) {
    // The products are truncated toward zero; the limits keep the running forward
    // move within what one signed byte of the packed command carries at 256.
    if (v->value < 10) {
        C_AssignCVarNumber(v, 10);
        return;
    }
    if (v->value > 256) {
        C_AssignCVarNumber(v, 256);
        return;
    }
    double turbo = v->value;
    // Turbo 150 gives 37 and 75 forward, 36 and 60 sideways. At 256 the running move becomes 128,
    // which G_ByteMove holds at 127 forward, while -128 still fits.
    ForwardMove[0] = (int)(25 * turbo / 100);
    ForwardMove[1] = (int)(50 * turbo / 100);
    SideMove[0] = (int)(24 * turbo / 100);
    SideMove[1] = (int)(40 * turbo / 100);
}

static uint32_t lastdmflags;

static void G_DMFlagsChanged(CVar *) {
    uint32_t flags = G_DMFlags();
    // Only the step from allowed to forbidden centres the view; without lastdmflags any other
    // change of the flags would centre it again.
    if ((flags & DF_NO_FREELOOK) && !(lastdmflags & DF_NO_FREELOOK)) CenterViewRequest = true;
    lastdmflags = flags;
}

void G_Init() {
    P_AddReferenceSweeper(G_ForgetActor);
    P_AddLevelSweepHook(G_ForgetLevelActors);
    C_RegisterCommandTable(GameCommands);
    C_InitCommands();
    C_RegisterCommandTable(NetCommands);
    C_RegisterCommandTable(DemoCommands);
    C_RegisterCommandTable(SaveCommands);
    CVar *turbo = C_CreateCVar("turbo", "100", CVAR_CALLBACK);
    turbo->callback = G_TurboChanged;
    if (CVar *dmflags = C_LookupCVar("dmflags")) {
        dmflags->callback = G_DMFlagsChanged;
        // The first change is then compared with the flags already in force, not with zero.
        lastdmflags = G_DMFlags();
    }
    G_OpenDigest();
}

//
// The responder.
//
// Bindings that work while a demo or the title pages show; any other key opens the menu.
static bool G_DemoScreenCommand(const char *binding) {
    static const char *const allowed[] = {"toggleconsole", "sizeup",    "sizedown", "togglemap",
                                          "spynext",       "spyprev",   "chase",    "+showscores",
                                          "bumpgamma",     "screenshot"};
    if (!binding) return false;
    if (!strncasecmp(binding, "menu_", 5)) return true;
    // Apart from the menu_ prefix the whole binding has to match, so one of these names followed
    // by an argument opens the menu instead.
    for (const char *name : allowed)
        if (!strcasecmp(binding, name)) return true;
    return false;
}

// v x factor truncated, held within +/- 2^24 whatever a setting holds, so that
// no product overflows; every use clamps further.
#define MAXSCALED (1 << 24)
static int G_Scaled(double v, double factor) {
    double r = v * factor;
    // Written as a negated test so that NaN, which fails every comparison, lands here too and
    // gives 0 instead of an undefined conversion to int.
    if (!(r > -MAXSCALED)) return r != r ? 0 : -MAXSCALED;
    return r < MAXSCALED ? (int)r : MAXSCALED;
}

// Returns true when the event has been used up. Handlers are asked in order of precedence, and
// each sees only what those before it declined.
bool G_TakeEvent(const Event *ev) {
    if (PendingAction == GA_NOTHING && (DemoPlayback || RunState == RS_DEMOSCREEN) &&
        (ev->type == EV_KEYDOWN || ev->type == EV_KEYUP)) {
        const char *binding = C_GetBinding(ev->data1);
        if (ev->type == EV_KEYUP) {
            // Releases of held "+" commands still go through; otherwise one such as +showscores
            // would stay on after its key is let go.
            if (binding && binding[0] == '+') C_HandleKeyEvent(ev);
            return false;
        }
        if (G_DemoScreenCommand(binding)) {
            C_HandleKeyEvent(ev);
            return true;
        }
        S_PlaySound(nullptr, CHAN_VOICE, "switches/normbutn", 1, ATTN_NONE);
        M_OpenMenu();
        return true;
    }
    if (RunState == RS_LEVEL) {
        if (HU_ChatEvent(ev) || ST_HandleEvent(ev)) return true;
        // An automap that covers the view comes before the key bindings; otherwise it is asked
        // last, at the end of this function, and gets only what the bindings left.
        if (AM_CoversView() && AM_HandleEvent(ev)) return true;
    } else if (RunState == RS_FINALE && F_HandleEvent(ev)) {
        return true;
    }
    switch (ev->type) {
    case EV_KEYDOWN:
        if (C_HandleKeyEvent(ev)) return true;
        break;
    case EV_KEYUP: C_HandleKeyEvent(ev); break;
    case EV_MOUSE: {
        // Motion accumulates until the next command is built.
        float sensitivity = C_CachedValue(&cv_mousesensitivity, "mouse_sensitivity");
        // Both the scaled motion and the running sum are clamped. Each stays within 2^24, so their
        // sum fits an int however many events arrive between two commands.
        MouseX = G_Scaled(MouseX + G_Scaled(ev->data2, sensitivity), 1);
        MouseY = G_Scaled(MouseY + G_Scaled(ev->data3, sensitivity), 1);
        break;
    }
    case EV_JOYSTICK:
        // Unlike mouse motion this is a position, so the latest event replaces the one before
        // instead of adding to it.
        JoyX = ev->data2;
        JoyY = ev->data3;
        break;
    }
    if (RunState == RS_LEVEL && !AM_CoversView()) return AM_HandleEvent(ev);
    return ev->type != EV_KEYUP;
}

//
// The tic-command builder.
//
static int G_Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// A move as it travels: one signed byte, times 256. Moves beyond a byte saturate.
static int16_t G_ByteMove(int move) { return (int16_t)(G_Clamp(move, -128, 127) * 256); }

// The move a command is built from, before the clamps and the byte packing.
struct TicMove {
    bool strafe, lookstrafe, mlook, invert;
    int run;  // 1 running, else 0
    // Positive yaw turns left, positive side moves right and positive look looks up. Buttons,
    // joystick and mouse all add into these ints; G_MakeTicCmd narrows them once everything is
    // summed.
    int yaw, look, fly, forward, side;
};

// Turning, looking, flying and moving by the held buttons.
static void G_ButtonMoves(uint32_t b, TicMove *m) {
    // Counted in game tics, since one command serves TicDup of them. Pressing left and right
    // together keeps the count going although their turns cancel out.
    if (b & (BUTTON_LEFT | BUTTON_RIGHT)) TurnHeld += TicDup;
    else TurnHeld = 0;
    // A tap turns slowly even when running, for fine aim: with TicDup 1 the first SLOWTURNTICS - 1
    // commands turn by 320, later ones by 640 or 1280.
    int turn = TurnHeld < SLOWTURNTICS ? 2 : m->run;
    int run = m->run;
    if (m->strafe) {
        if (b & BUTTON_RIGHT) m->side += SideMove[run];
        if (b & BUTTON_LEFT) m->side -= SideMove[run];
    } else {
        if (b & BUTTON_RIGHT) m->yaw -= TurnSpeed[turn];
        if (b & BUTTON_LEFT) m->yaw += TurnSpeed[turn];
    }
    if (b & BUTTON_LOOKUP) m->look += LookSpeed[run];
    if (b & BUTTON_LOOKDOWN) m->look -= LookSpeed[run];
    if (b & BUTTON_MOVEUP) m->fly += FlySpeed[run];
    if (b & BUTTON_MOVEDOWN) m->fly -= FlySpeed[run];
    if (b & BUTTON_KLOOK) {
        if (b & BUTTON_FORWARD) m->look += LookSpeed[run];
        if (b & BUTTON_BACK) m->look -= LookSpeed[run];
    } else {
        if (b & BUTTON_FORWARD) m->forward += ForwardMove[run];
        if (b & BUTTON_BACK) m->forward -= ForwardMove[run];
    }
    // Adds to the strafe keys above: running with strafe, right and move-right gives 40 + 40 = 80,
    // which G_MakeTicCmd cuts to 50 at normal turbo.
    if (b & BUTTON_MOVERIGHT) m->side += SideMove[run];
    if (b & BUTTON_MOVELEFT) m->side -= SideMove[run];
}

// Attack, use and jump, and the weapon or impulse request.
static void G_ActionButtons(uint32_t b, TicCmd *cmd) {
    if (b & BUTTON_ATTACK) cmd->buttons |= TCB_ATTACK;
    if (b & BUTTON_USE) cmd->buttons |= TCB_USE;
    if (b & BUTTON_JUMP) cmd->buttons |= TCB_JUMP;
    // The button field holds the request less one, so 3 is stored as 2. Anything else is cut to
    // the low byte as an impulse.
    if (WeaponRequest >= 1 && WeaponRequest <= 7)
        cmd->buttons |= TCB_CHANGE | (WeaponRequest - 1) << TCB_WEAPONSHIFT;
    else cmd->impulse = (byte)WeaponRequest;
    // Cleared at once, so that a request travels in one command only.
    WeaponRequest = 0;
}

// The joystick's and the mouse's motion since the last command; the centre-view request.
static void G_DeviceMoves(TicMove *m) {
    bool turns = !m->strafe && !m->lookstrafe;
    // A deflection of 128 turns by 128 * 1280 / 256 = 640, as much as the walking turn key.
    if (turns) m->yaw -= JoyX * 1280 / 256;
    else m->side += JoyX * ForwardMove[1] / 256;
    if (m->mlook) m->look += m->invert ? -(JoyY * 32767 / 256) : JoyY * 32767 / 256;
    else m->forward += JoyY * ForwardMove[1] / 256;

    // The freelook setting makes the mouse look without the button; the joystick above looks only
    // while the button is held.
    if (!m->mlook && C_CachedValue(&cv_freelook, "freelook") == 0) {
        m->forward += G_Scaled(MouseY, C_CachedValue(&cv_mforward, "m_forward"));
    } else {
        // Multiplied as a double: MouseY may reach 2^24, and 256 times that would overflow an int.
        int pitch = G_Scaled(MouseY * 256.0, C_CachedValue(&cv_mpitch, "m_pitch"));
        m->look += m->invert ? -pitch : pitch;
    }
    if (CenterViewRequest) {
        // The request replaces whatever look the buttons and devices added, and skips the clamp
        // that keeps ordinary look within 16 bits.
        m->look = TICCMD_CENTERVIEW;
        CenterViewRequest = false;
    } else {
        m->look = G_Clamp(m->look, -32767, 32767);
    }
    if (turns) m->yaw += G_Scaled(-MouseX * 8.0, C_CachedValue(&cv_myaw, "m_yaw"));
    else m->side += G_Scaled(MouseX, C_CachedValue(&cv_mside, "m_side"));
    // The motion is spent; left in place it would be applied again by the next command.
    MouseX = MouseY = 0;
}

// Pause and network save replace every other button.
static void G_SpecialButtons(TicCmd *cmd) {
    if (PauseRequest) {
        // Assigned rather than or-ed in: with TCB_SPECIAL set the remaining bits are read by
        // another scheme, and a leftover attack or weapon bit would be misread.
        cmd->buttons = TCB_SPECIAL | TCBS_PAUSE;
        PauseRequest = false;
    }
    if (NetSaveRequest) {
        // The shift binds tighter than the mask, so a slot too large for its field cannot spill
        // into other bits.
        cmd->buttons = TCB_SPECIAL | TCBS_SAVEGAME | (NetSaveSlot << TCBS_SAVESHIFT & TCBS_SAVEMASK);
        NetSaveRequest = false;
    }
}

void G_MakeTicCmd(TicCmd *cmd) {
    memset(cmd, 0, sizeof(*cmd));
    // This is the slot G_TakeCommands compares for the same tic, before it stores the new value
    // there.
    cmd->consistency = Consistency[ConsolePlayer][MakeTic % BACKUPTICS];
    uint32_t b = ButtonBits;
    TicMove m = {};
    m.strafe = (b & BUTTON_STRAFE) != 0;
    m.run = (b & BUTTON_SPEED) || C_CachedValue(&cv_clrun, "cl_run") != 0 ? 1 : 0;
    m.lookstrafe = C_CachedValue(&cv_lookstrafe, "lookstrafe") != 0;
    m.invert = C_CachedValue(&cv_invertmouse, "invertmouse") != 0;
    m.mlook = (b & BUTTON_MLOOK) != 0;

    G_ButtonMoves(b, &m);
    G_ActionButtons(b, cmd);
    G_DeviceMoves(&m);

    // The clamps, then the moves as they travel.
    m.forward = G_Clamp(m.forward, -ForwardMove[1], ForwardMove[1]);
    // Limited by the forward speed, not the side speed, so that strafe and side keys together can
    // reach 50 where one alone gives 40.
    m.side = G_Clamp(m.side, -ForwardMove[1], ForwardMove[1]);
    cmd->pitch = (int16_t)m.look;
    cmd->upmove = (int16_t)m.fly;
    // Has to follow G_ActionButtons, whose bits it overwrites.
    G_SpecialButtons(cmd);
    // The byte sits in the high half: a running move of 50 travels as 12800, the number
    // G_TakeCommands tests for turbo.
    cmd->forwardmove = G_ByteMove(m.forward);
    cmd->sidemove = G_ByteMove(m.side);
    // A turn wraps like the angle it is part of.
    cmd->yaw = (int16_t)(uint16_t)m.yaw;
    if (TurnAroundTics > 0) {
        TurnAroundTics--;
        // Replaces all other turning for as many commands as TurnAroundTics was set to.
        cmd->yaw = TURN180SPEED;
    }
    // A joystick position serves one command; the next one needs a fresh event.
    JoyX = JoyY = 0;
}

//
// The ticker.
//
uint16_t G_ConsistencyValue(int player) {
    const Actor *body = players[player].body;
    // The low 16 bits of x are a cheap witness: nodes whose games have drifted apart will usually
    // disagree on them. A player without a body counts as 0.
    return body ? (uint16_t)(body->x & 0xffff) : 0;
}

// The full console ends a demo, and the title cycle it may have come from, and silences the game.
static void G_OpenFullConsole() {
    if (DemoPlayback) {
        G_EndDemo();
        // G_EndDemo asks for the next title page when the demo came from the cycle, which would
        // take the screen from the console. After a single demo it queues GA_FULLCONSOLE instead,
        // and this function runs once more with playback off.
        TitleStepPending = false;
    }
    if (RunState != RS_STARTUP) S_SilenceAll();
    C_OpenFullConsole();
}

static void G_RunAction(int action) {
    switch (action) {
    case GA_LOADLEVEL: G_LoadLevel(); break;
    case GA_NEWGAME: G_BeginNewGame(); break;
    case GA_LOADGAME: G_ReadSave(); break;
    case GA_SAVEGAME: G_WriteSave(); break;
    case GA_PLAYDEMO: G_StartDemoPlayback(); break;
    case GA_COMPLETED: G_LevelCompleted(); break;
    case GA_VICTORY: break;
    case GA_WORLDDONE: G_NextLevel(); break;
    case GA_SCREENSHOT:
        // The name is heap memory owned here; it is freed after use and set to null so that
        // G_ResetGame does not free it again.
        M_PendingScreenShot(ScreenshotName);
        free(ScreenshotName);
        ScreenshotName = nullptr;
        break;
    case GA_FULLCONSOLE: G_OpenFullConsole(); break;
    }
}

static void G_SetPause(bool pause) {
    Paused = pause;
    InputState.paused = pause;
    S_PauseSound(pause);
    if (pause) I_FreeCursor();
    else I_CaptureCursor();
}

static void G_TakeCommands() {
    // The tics of one TicDup group share a command: with TicDup 2, tics 10 and 11 both read slot 5
    // % BACKUPTICS.
    int slot = (GameTic / TicDup) % BACKUPTICS;
    for (int i = 0; i < MAXPLAYERS; i++) {
        if (!PlayerInGame[i]) continue;
        // Network commands take effect when their tic runs, alike on every node.
        NC_RunTicCommands(i, slot);
        TicCmd *cmd = &players[i].cmd;
        *cmd = TicCmds[i][slot];
        // Recording sees the command from the ring, before playback may overwrite it. When the
        // demo ends within G_ReplayTic, the ring's command stays.
        if (DemoRecording) G_RecordTic(cmd, i);
        if (DemoPlayback) G_ReplayTic(cmd, i);
        // 12800 is 50 * 256, the running move at normal turbo. The message is tried every 32 tics
        // for one of the first four players in turn: player 1 at tics 32, 160 and so on.
        if (cmd->forwardmove > 12800 && (GameTic & 31) == 0 && ((GameTic >> 5) & 3) == i)
            C_Print(PRINT_HIGH, "%s is turbo!\n", players[i].userinfo.name);
        if (NetGame && !DemoPlayback && GameTic % TicDup == 0) {
            // Compare first, then store: the slot still holds the value of an earlier lap, which
            // is what the command reports. In the opening tics there is no earlier lap to compare.
            if (GameTic > BACKUPTICS && Consistency[i][slot] != cmd->consistency)
                PlayerInconsistent[i] = true;
            Consistency[i][slot] = G_ConsistencyValue(i);
        }
    }
}

static void G_GameCommands() {
    for (int i = 0; i < MAXPLAYERS; i++) {
        if (!PlayerInGame[i]) continue;
        int buttons = players[i].cmd.buttons;
        if (!(buttons & TCB_SPECIAL)) continue;
        switch (buttons & TCB_SPECIALMASK) {
        // A toggle for each command, so two players pausing in the same tic cancel each other out.
        case TCBS_PAUSE: G_SetPause(!Paused); break;
        case TCBS_SAVEGAME:
            if (!SaveDescription[0]) snprintf(SaveDescription, sizeof(SaveDescription), "NET GAME");
            SaveSlot = (buttons & TCBS_SAVEMASK) >> TCBS_SAVESHIFT;
            // Only queued: this tic's actions have already run, so the save waits for the next
            // G_RunPendingActions.
            PendingAction = GA_SAVEGAME;
            break;
        }
    }
}

// Loops because an action may queue another: a single demo that is refused, for example, sets
// GA_FULLCONSOLE while GA_PLAYDEMO runs.
void G_RunPendingActions() {
    // The action is cleared before it runs, so a failing or repeating action cannot stall the loop.
    while (PendingAction != GA_NOTHING) {
        int action = PendingAction;
        PendingAction = GA_NOTHING;
        G_RunAction(action);
        C_FitConsoleHeight();
    }
}

void G_RunTic() {
    // Cleared however the tic ends, a recoverable error included.
    struct TicScope {
        TicScope() { GameTicRunning = true; }
        ~TicScope() { GameTicRunning = false; }
    } scope;
    for (int i = 0; i < MAXPLAYERS; i++)
        if (PlayerInGame[i] && players[i].lifestate == PST_REBORN) G_RespawnPlayer(i);

    // Comes after the respawns, since outside a net game G_RespawnPlayer only queues GA_LOADLEVEL,
    // and before the commands, so that they act on the level just loaded.
    G_RunPendingActions();

    G_TakeCommands();
    G_GameCommands();

    switch (RunState) {
    case RS_LEVEL:
        P_PlayTick();
        ST_Tick();
        AM_Tick();
        break;
    case RS_INTERMISSION: WI_Tick(); break;
    case RS_FINALE: F_Tick(); break;
    case RS_DEMOSCREEN:
        if (--PageTics < 0) TitleStepPending = true;
        break;
    }
    // Last, so that the line covers everything this tic changed.
    G_WriteDigest();
}

//
// Respawning.
//
int G_PlayerStartType(int player) { return player < 4 ? player + 1 : player + 3997; }

// Spawns player at start as if it were the player's own.
static void G_PlaceAs(int player, MapThing *start) {
    // The type is changed only for the call and then put back, because the start still belongs to
    // the other player.
    int16_t type = start->type;
    start->type = (int16_t)G_PlayerStartType(player);
    P_PlacePlayer(start);
    start->type = type;
}

// Outside a net game the level is loaded again. In one the player goes to a deathmatch start, or
// else to their own start, to another player's free one, or finally to their own even though it is
// blocked, so that nobody is left without a body.
void G_RespawnPlayer(int player) {
    if (!NetGame) {
        PendingAction = GA_LOADLEVEL;
        return;
    }
    Player *p = &players[player];
    if (p->body) p->body->player = nullptr;  // the old body stays as a corpse
    if (G_Deathmatch()) {
        G_PickDeathmatchStart(player);
        return;
    }
    if (G_SpotIsFree(player, &playerstarts[player])) {
        P_PlacePlayer(&playerstarts[player]);
        return;
    }
    // Another player's start; those the level does not have are no spot.
    for (int i = 0; i < MAXPLAYERS; i++) {
        if (!playerstartfound[i] || !G_SpotIsFree(player, &playerstarts[i])) continue;
        G_PlaceAs(player, &playerstarts[i]);
        return;
    }
    P_PlacePlayer(&playerstarts[player]);
}

void G_ForgetActor(Actor *gone) {
    // Queue entries become null instead of closing up, since the position in the ring decides
    // which body is the oldest.
    for (Actor *&body : BodyQueue)
        if (body == gone) body = nullptr;
    for (Player &p : players) {
        if (p.body == gone) p.body = nullptr;
        if (p.camera == gone) p.camera = nullptr;
        if (p.attacker == gone) p.attacker = nullptr;
    }
}

void G_ForgetLevelActors() {
    memset(BodyQueue, 0, sizeof(BodyQueue));
    BodyQueueCount = 0;
    for (Player &p : players) p.body = p.camera = p.attacker = nullptr;
}

static void G_QueueBody(Actor *body) {
    // Once the ring has filled, this slot holds the oldest body, which leaves the level to make
    // room. The slot may be null if that actor was forgotten meanwhile.
    Actor **slot = &BodyQueue[BodyQueueCount % BODYQUEUESIZE];
    if (*slot) P_RemoveActor(*slot);
    *slot = body;
    BodyQueueCount++;
}

// More than a test: when a player with a body finds the spot free, the old body joins the queue
// and teleport fog appears. After true the caller should place the player there and ask about no
// further spot.
bool G_SpotIsFree(int player, MapThing *start) {
    Fixed x = start->x * FRACUNIT, y = start->y * FRACUNIT;
    Actor *body = players[player].body;
    if (!body) {
        // Without a body there is nothing to test with, so the spot is compared with the exact
        // positions of lower-numbered players only.
        for (int i = 0; i < player; i++) {
            const Actor *other = players[i].body;
            if (PlayerInGame[i] && other && other->x == x && other->y == y) return false;
        }
        return true;
    }
    Fixed oldz = body->z;
    uint32_t oldflags = body->flags;
    // The old body serves as a probe: lifted to the start's height and made solid for the check.
    // Its height and flags are put back whether or not it fits.
    body->z = P_SubsectorAt(x, y)->sector->floorheight + start->height * FRACUNIT;
    body->flags |= MF_SOLID;
    bool free = P_CheckPlace(body, x, y);
    Fixed z = body->z;
    body->flags = oldflags;
    body->z = oldz;
    if (!free) return false;
    G_QueueBody(body);
    // The angle is cut to steps of 45 degrees and turned into a table index, so 90 becomes two
    // steps; the fog appears 20 map units ahead of the start.
    unsigned an = (unsigned)(start->angle / 45) * (ANG45 >> ANGLETOFINESHIFT) & FINEMASK;
    Actor *fog = P_SpawnActor(x + 20 * CosineTable[an], y + 20 * SineTable[an], z, MT_TFOG);
    if (LevelTime > 0) S_PlaySound(fog, CHAN_VOICE, "misc/teleport", 1, ATTN_NORM);
    return true;
}

void G_PickDeathmatchStart(int player) {
    int count = numdeathmatchstarts;
    // The random choice below takes a remainder by count, so zero must not reach it.
    if (count <= 0) I_RecoverableError("No deathmatch starts");
    MapThing *starts = deathmatchstarts;
    MapThing *chosen = nullptr;
    if ((G_DMFlags() & DF_SPAWN_FARTHEST) && players[player].body) {
        // The start farthest from every living player; the first of equals.
        int64_t best = -1;
        for (int j = 0; j < count; j++) {
            int64_t x = starts[j].x, y = starts[j].y;
            // With nobody alive every start keeps INT64_MAX, and the first one wins because later
            // equals are not greater.
            int64_t nearest = INT64_MAX;
            for (int i = 0; i < MAXPLAYERS; i++) {
                const Actor *b = players[i].body;
                if (!PlayerInGame[i] || !b || b->health <= 0) continue;
                // Whole map units in 64 bits, so the squares cannot overflow. Starts whose nearest
                // players are 100 and 500 away score 10000 and 250000, and the second is taken.
                int64_t dx = (b->x >> FRACBITS) - x, dy = (b->y >> FRACBITS) - y;
                int64_t d = dx * dx + dy * dy;
                if (d < nearest) nearest = d;
            }
            if (nearest > best) {
                best = nearest;
                chosen = &starts[j];
            }
        }
    } else {
        // After 20 failures the last start tried is used although it is occupied.
        for (int tries = 0; tries < 20; tries++) {
            chosen = &starts[M_RandomByte(2) % count];
            if (G_SpotIsFree(player, chosen)) break;
        }
    }
    if (!chosen) {
        P_PlacePlayer(&playerstarts[player]);
        return;
    }
    // Left changed, unlike in G_PlaceAs: each pick writes the type anew before the start is used.
    chosen->type = (int16_t)G_PlayerStartType(player);
    P_PlacePlayer(chosen);
}

//
// Commands.
//
static void Cmd_Impulse(Player *, int argc, char **argv) {
    if (argc > 1) WeaponRequest = atoi(argv[1]);
}

static void Cmd_CenterView(Player *, int, char **) { CenterViewRequest = true; }
static void Cmd_Pause(Player *, int, char **) { PauseRequest = true; }
static void Cmd_Turn180(Player *, int, char **) { TurnAroundTics = TURN180TICS; }

static bool G_CanCycleTo(const Player *p, int weapon) {
    if (weapon < 0 || weapon >= NUMWEAPONS || !p->ownedweapons[weapon]) return false;
    int ammo = WeaponDefs[weapon].ammo;
    // An ammo number outside the table means the weapon needs none, so owning it is enough.
    return ammo < 0 || ammo >= NUMAMMO || p->ammo[ammo] > 0;
}

// Steps from the held weapon through the weapons of the item table, in its order.
static void G_CycleWeapon(Player *p, int step) {
    if (!p) return;
    int count = ItemDefCount < NUMITEMDEFS ? ItemDefCount : NUMITEMDEFS;
    int at = 0;
    while (at < count && !(ItemDefs[at].kind == IT_WEAPON && ItemDefs[at].number == p->heldweapon)) at++;
    // A held weapon missing from the table makes the search begin at the first entry.
    if (at == count) at = 0;
    for (int n = 1; n < count; n++) {
        // The remainder of a negative number is negative in C++, hence the second one: with 10
        // entries, stepping back from 0 gives -1, then 9.
        const ItemDef *item = &ItemDefs[((at + step * n) % count + count) % count];
        if (item->kind == IT_WEAPON && G_CanCycleTo(p, item->number)) {
            // Lies above 7, so it travels as an impulse and not in the weapon bits. When no other
            // weapon qualifies, the request stays as it was.
            WeaponRequest = 50 + item->number;
            return;
        }
    }
}

static void Cmd_WeapNext(Player *p, int, char **) { G_CycleWeapon(p, 1); }
static void Cmd_WeapPrev(Player *p, int, char **) { G_CycleWeapon(p, -1); }

static void G_Spy(int step) {
    // Looking through other players' eyes is refused in a live deathmatch, but allowed when a demo
    // of one plays.
    if (RunState != RS_LEVEL || (!DemoPlayback && G_Deathmatch())) return;
    // MAXPLAYERS is added so that stepping back from 0 wraps to the last player. The search also
    // stops at the console player, which guarantees that it ends.
    do DisplayPlayer = (DisplayPlayer + step + MAXPLAYERS) % MAXPLAYERS;
    while (!PlayerInGame[DisplayPlayer] && DisplayPlayer != ConsolePlayer);
    players[ConsolePlayer].camera = players[DisplayPlayer].body;
    S_RepositionSounds(players[ConsolePlayer].camera);
    ST_BeginLevel();
}

static void Cmd_SpyNext(Player *, int, char **) { G_Spy(1); }
static void Cmd_SpyPrev(Player *, int, char **) { G_Spy(-1); }

const CommandDef GameCommands[] = {
    {"turn180", Cmd_Turn180},       {"spynext", Cmd_SpyNext},   {"spyprev", Cmd_SpyPrev},
    {"centerview", Cmd_CenterView}, {"pause", Cmd_Pause},       {"impulse", Cmd_Impulse},
    {"weapnext", Cmd_WeapNext},     {"weapprev", Cmd_WeapPrev}, {nullptr, nullptr},
};

void G_ResetGame() {
    memset(LocalCmds, 0, sizeof(LocalCmds));
    memset(TicCmds, 0, sizeof(TicCmds));
    memset(Consistency, 0, sizeof(Consistency));
    ForwardMove[0] = 25;
    ForwardMove[1] = 50;
    SideMove[0] = 24;
    SideMove[1] = 40;
    MouseX = MouseY = JoyX = JoyY = 0;
    WeaponRequest = 0;
    CenterViewRequest = PauseRequest = NetSaveRequest = false;
    NetSaveSlot = TurnAroundTics = TurnHeld = 0;
    // An empty first character is what G_GameCommands tests before it fills in a default
    // description.
    SaveDescription[0] = 0;
    SaveSlot = 0;
    free(ScreenshotName);
    ScreenshotName = nullptr;
    memset(BodyQueue, 0, sizeof(BodyQueue));
    BodyQueueCount = 0;
    // Dropped so that no pointer to an earlier cvar is used after the reset.
    cv_mousesensitivity = cv_clrun = cv_invertmouse = cv_freelook = cv_lookstrafe = nullptr;
    cv_mpitch = cv_myaw = cv_mforward = cv_mside = nullptr;
    lastdmflags = 0;
}
