// d_main: the entry steps, start-up order, main loop, event ring, frame decision and title cycle.
#include "d_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "c_console.h"
#include "d_options.h"
#include "i_system.h"
#include "m_argv.h"
#include "z_zone.h"

int RunState = RS_STARTUP;
int PendingAction;
bool OneTicPerFrame;
bool TitleStepPending;
bool LaunchIntoGame;
char FirstMapName[9] = "MAP01";
int BorderRedrawFrames;
char PendingPageLump[9];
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

void D_DrawPage() {}

void D_DrawFrame() {}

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
        D_DispatchEvents();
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

void D_StartUp() {
    RandomSeed = (uint32_t)time(nullptr);
    RunState = RS_STARTUP;
    M_ExpandResponseFile();
    M_RegroupLooseFiles();

    char path[1200];
    snprintf(path, sizeof(path), "%svelka.wad", ExeDirectory);
    D_QueueWadFile(path);

    int p = M_FindArg("-file");
    if (p) {
        ModifiedGame = true;
        for (p++; p < ArgCount && ArgList[p][0] != '-' && ArgList[p][0] != '+'; p++) D_QueueWadFile(ArgList[p]);
    }
    if (!M_FindArg("-playdemo") && !M_FindArg("-timedemo") && M_FindArg("-fastdemo")) I_SelectTimeBase(true);
    D_QueueWadFile("QUIL00.wad");

    StartOptions opts;
    D_ParseStartOptions(&opts, /*commercial=*/true, 0);
    DevParm = opts.devparm;
    snprintf(FirstMapName, sizeof(FirstMapName), "%s", opts.firstmap);
    LaunchIntoGame = opts.launch;

    D_BeginTitleCycle();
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
