// d_main: the entry steps, start-up order, main loop, event ring, frame decision and title cycle.
#include "d_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_iwad.h"
#include "d_options.h"
#include "hu_font.h"
#include "i_cpu.h"
#include "i_input.h"
#include "i_system.h"
#include "i_video.h"
#include "m_argv.h"
#include "m_config.h"
#include "p_info.h"
#include "v_text.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

int RunState = RS_STARTUP;
int PendingAction;
bool OneTicPerFrame;
bool TitleStepPending;
bool LaunchIntoGame;
char FirstMapName[9] = "MAP01";
int BorderRedrawFrames;
char PendingPageLump[9];
char StartupTitle[128];
bool ModifiedGame;
bool DevParm;
uint32_t RandomSeed;

//
// Event ring: head is where the next event goes, tail the next to dispatch.
// A full ring drops the new event.
//
static Event events[MAXEVENTS];
static int eventhead, eventtail;

void D_QueueEvent(const Event *ev) {
    int next = (eventhead + 1) % MAXEVENTS;
    if (next == eventtail) return;
    events[eventhead] = *ev;
    eventhead = next;
}

int D_PendingEventCount() { return (eventhead - eventtail + MAXEVENTS) % MAXEVENTS; }

void D_DispatchEvents() {
    while (eventtail != eventhead) {
        Event *ev = &events[eventtail];
        eventtail = (eventtail + 1) % MAXEVENTS;
        (void)ev;  // console, menu and game responders take events once they exist
    }
}

//
// The queue of data files, a chain of static zone blocks.
//
struct WadName {
    WadName *next;
    char name[1];
};
static WadName *wadfiles;

void D_QueueWadFile(const char *name) {
    size_t len = strlen(name);
    WadName *w = (WadName *)Z_Malloc(sizeof(WadName) + len, PU_STATIC, nullptr);
    w->next = nullptr;
    memcpy(w->name, name, len + 1);
    WadName **link = &wadfiles;
    while (*link) link = &(*link)->next;
    *link = w;
}

const char *D_QueuedWadFile(int index) {
    WadName *w = wadfiles;
    while (w && index-- > 0) w = w->next;
    return w ? w->name : nullptr;
}

//
// Title cycle.
//
static int titleposition = -1;

void D_BeginTitleCycle() {
    PendingAction = 0;
    titleposition = -1;
    TitleStepPending = true;
}

void D_StepTitleCycle() {
    TitleStepPending = false;
    PendingAction = 0;
    RunState = RS_DEMOSCREEN;
    titleposition = 3;
}

// The current title or credit page; the title cycle loads it.
static Canvas pagecanvas;

void D_DrawPage() {
    if (pagecanvas.surface) {
        I_Blit(&pagecanvas, 0, 0, pagecanvas.width, pagecanvas.height, &Screen, 0, 0, Screen.width, Screen.height);
        return;
    }
    V_FillArea(0, 0, Screen.width, Screen.height, &Screen, 0);
    V_DrawHudText(22, 0, 0, "Page graphic goes here");
}

void D_DrawFrame() {
    if (!Screen.surface) return;
    V_ApplyModeRequest();
    V_LockCanvas(&Screen);
    if (RunState == RS_DEMOSCREEN) D_DrawPage();
    I_PresentFrame();
}

static void D_SuppressPrinting() { PrintSuppressed = true; }

// Exit routine E2, registered first at entry so it runs late at every program end.
static void D_FatalExitRoutine() {
    FatalInProgress = true;
    if (ErrorText[0]) I_ShowFatalBox(ErrorText);
}

// Runs the tics that have come due since the last pass; until network play
// exists this is the single-player loop.
static int lasttic;
static void D_RunLocalTics() {
    I_WaitTicPast(lasttic);
    int now = I_TicCount();
    while (lasttic < now) {
        lasttic++;
        I_PollInput();
        D_DispatchEvents();
        C_TickCommandBuffer();
        if (TitleStepPending) D_StepTitleCycle();
    }
}

void D_MainLoop() {
    if (PendingAction) RunState = RS_FULLCONSOLE;
    I_AtExit(D_SuppressPrinting);
    lasttic = I_TicCount();
    for (;;) {
        try {
            ErrorJumpArmed = true;
            for (;;) {
                D_RunLocalTics();
                D_DrawFrame();
            }
        } catch (const RecoverableUnwind &) {
            ErrorJumpArmed = false;
            C_Print(PRINT_HIGH, "%s\n", ErrorText);
            ErrorText[0] = 0;
            OneTicPerFrame = false;
            PendingAction = 10;
        }
    }
}

// Start-up steps whose module is not in the program yet are left out with a note.
static void D_QueueSkinFile(const char *path, void *) { D_QueueWadFile(path); }

static void D_NotBuilt(const char *what) { C_DevPrint("D_StartUp: %s is not built yet\n", what); }

void D_StartUp() {
    // 12
    RandomSeed = (uint32_t)time(nullptr);
    RunState = RS_STARTUP;
    // 13, 14
    M_ExpandResponseFile();
    M_RegroupLooseFiles();
    // 15
    D_NotBuilt("snapshot compression check");
    // 16
    C_RegisterCommandTable(DispatchCommands);
    C_RegisterCommandTable(CVarCommands);
    C_CreateStaticCVars();
    // 17
    D_NotBuilt("the configuration file");
    // 18
    M_RunCommandLine(true);
    // 19
    D_NotBuilt("transsouls");

    // 20: the engine's own data file
    char path[1200];
    snprintf(path, sizeof(path), "%svelka.wad", ExeDirectory);
    D_QueueWadFile(path);
    // 21: identify the game and queue the base data file
    const char *title = D_IdentifyGame();
    size_t t = 0;
    for (; title[t] && t < sizeof(StartupTitle) - 1; t++) StartupTitle[t] = (char)(title[t] | 0x80);
    StartupTitle[t] = 0;
    // 22: player skins
    snprintf(path, sizeof(path), "%sskins/", ExeDirectory);
    I_ListDirectory(path, ".wad", D_QueueSkinFile, nullptr);
    // 23: add-ons
    int p = M_FindArg("-file");
    if (p) {
        ModifiedGame = true;
        for (p++; p < ArgCount && ArgList[p][0] != '-' && ArgList[p][0] != '+'; p++) D_QueueWadFile(ArgList[p]);
    }
    // 24
    if (!M_FindArg("-playdemo") && !M_FindArg("-timedemo") && M_FindArg("-fastdemo")) I_SelectTimeBase(true);
    // 25: the holiday data file, last so its lumps override all others
    D_QueueWadFile("QUIL00.wad");
    // 26
    std::vector<const char *> files;
    for (int i = 0; D_QueuedWadFile(i); i++) files.push_back(D_QueuedWadFile(i));
    files.push_back(nullptr);
    W_InitMultipleFiles(files.data());
    // 27
    HU_LoadFont();
    // 28
    I_StartSystem();
    // 29
    I_StartDisplay();
    V_InitDisplay();
    // 30
    P_InitMessages();
    // 31
    D_NotBuilt("patches");
    // 32
    for (int i = MSG_STARTUP1; i <= MSG_STARTUP5; i++)
        if (*P_Message(i)) C_Print(PRINT_HIGH, "%s\n", P_Message(i));

    // 33 .. 42: game rules from the command line
    CVar *dmflags = C_LookupCVar("dmflags");
    double dmstart = dmflags->value;
    StartOptions opts;
    D_ParseStartOptions(&opts, (GameInfo.flags & GI_MAPXX) != 0,
                        dmstart >= 0 && dmstart < 4294967296.0 ? (uint32_t)dmstart : 0);
    C_AssignCVarNumber(dmflags, opts.dmflags);
    if (opts.deathmatch) C_AssignCVar("deathmatch", "1");
    if (opts.skill >= 0) C_AssignCVarNumber(C_LookupCVar("skill"), opts.skill);
    C_AssignCVarNumber(C_CreateCVar("turbo", "0", CVAR_CALLBACK), opts.turbo);
    if (opts.timelimit >= 0) C_AssignCVarNumber(C_LookupCVar("timelimit"), opts.timelimit);
    DevParm = opts.devparm;
    snprintf(FirstMapName, sizeof(FirstMapName), "%s", opts.firstmap);
    LaunchIntoGame = opts.launch;
    if (M_FindArg("-cdrom")) {
        C_Print(PRINT_HIGH, "CD-ROM Version: QUIL00.cfg from c:\\velkadat\n");
        snprintf(path, sizeof(path), "%svelkadat", I_UserDataDirectory());
        I_MakeDirectory(path);
    }

    // 43
    D_NotBuilt("levels, MAPINFO and SNDINFO");
    // 44
    C_Print(PRINT_HIGH, "M_Init: Init miscellaneous info.\n");
    D_NotBuilt("menus");
    // 45
    C_Print(PRINT_HIGH, "R_Init: Init KRAG refresh daemon");
    D_NotBuilt("the renderer");
    // 46
    C_Print(PRINT_HIGH, "\nP_Init: Init Playloop state.");
    D_NotBuilt("the play loop");
    // 47
    C_Print(PRINT_HIGH, "\nS_Init: Setting up sound.\n");
    D_NotBuilt("the sound system");
    // 48
    C_Print(PRINT_HIGH, "D_CheckNetGame: Checking network game status.\n");
    D_NotBuilt("network play");
    // 49
    C_Print(PRINT_HIGH, "ST_Init: Init status bar.\n");
    D_NotBuilt("the status bar");
    // 50
    D_NotBuilt("demo recording");

    // 51
    if (M_FindArg("-playdemo") || M_FindArg("-fastdemo") || M_FindArg("-timedemo")) {
        D_NotBuilt("demo playback");
    }
    // 51.2 .. 51.8
    D_NotBuilt("loading a saved game");
    CVarsReady = true;  // 51.3
    M_RunCommandLine(false);  // 51.4
    if (PendingAction != 3) {
        if (LaunchIntoGame) D_NotBuilt("starting a new game");
        D_BeginTitleCycle();
    }
    // 52
    D_MainLoop();
}

int D_Main(int argc, char **argv) {
    M_SetArgs(argc, argv);
    Headless = M_FindArg("-headless") != 0;
    Z_Startup();
    I_AtExit(D_FatalExitRoutine);
    I_SetExeDirectory(argv[0]);
    I_CreateMainWindow();
    C_Print(PRINT_HIGH, "Heapsize: %g megabytes\n", (double)Z_HeapSize() / 1048576.0);
    D_StartUp();
}
