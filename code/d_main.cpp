// d_main: the entry, the start-up phases, the main loop and the frame drawer.
#include "d_main.h"

#include <lzo1x.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "am_map.h"
#include "c_bind.h"
#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_dehacked.h"
#include "d_event.h"
#include "d_iwad.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_options.h"
#include "d_player.h"
#include "d_title.h"
#include "f_finale.h"
#include "f_wipe.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_level.h"
#include "g_save.h"
#include "g_rules.h"
#include "hu_chat.h"
#include "hu_font.h"
#include "i_cpu.h"
#include "i_input.h"
#include "i_sound.h"
#include "i_system.h"
#include "i_video.h"
#include "m_argv.h"
#include "m_bytes.h"
#include "m_config.h"
#include "m_menu.h"
#include "m_random.h"
#include "m_shot.h"
#include "p_info.h"
#include "p_tick.h"
#include "r_main.h"
#include "r_things.h"
#include "s_sound.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "wi_stuff.h"
#include "z_zone.h"

bool ModifiedGame;
bool DevParm;

// Presents the frame; timed playback with -noblit leaves it unshown.
static void D_PresentFrame() {
    if (DemoNoBlit) V_UnlockCanvas(&Screen);
    else I_PresentFrame();
}

// Runs a wipe to its end, one step per tic that passed, with the console and the menu over it.
// Headless, nobody watches: each pass is one tic, with no waiting for the clock.
static void D_RunWipe() {
    int previous = I_TicCount() - 1;
    for (bool done = false; !done;) {
        int passed = 1;
        if (!Headless) {
            I_WaitTicPast(previous);
            I_PollInput();  // the window stays answered; the events wait in the ring
            int now = I_TicCount();
            passed = now - previous;
            previous = now;
        }
        done = F_WipeAdvance(passed);
        C_Draw();
        M_Draw();
        D_PresentFrame();
    }
}

// "M_PAUSE" while the game is paused and no menu is up, centred at the top of the view, or of the
// screen while the automap covers the view.
void D_DrawPausePicture() {
    if (!Paused || MenuActive) return;
    const Patch *pause = V_CachePatchName("M_PAUSE", PU_CACHE);
    if (!pause) return;
    int top = AM_CoversView() ? 0 : ViewWindowY;
    V_DrawSWrapper(DM_NORMAL, (Screen.width - pause->width * UiScaleX) / 2, top + 4, &Screen, pause,
                   pause->width * UiScaleX, pause->height * UiScaleY);
}

// The run state the last frame showed, for the wipe decision.
static int drawnstate = RS_STARTUP;

void D_DrawFrame() {
    if (!Screen.surface || DemoNoDraw) return;
    if (V_ApplyModeRequest()) {
        // The console is laid out again for the new mode's size.
        C_StartConsole(Screen.width, Screen.height, true);
        // A window leaves the mouse to the desktop while the player is not playing.
        bool playing = !MenuActive && RunState != RS_FULLCONSOLE;
        if (!Headless && !DisplayFullScreen && !playing) I_FreeCursor();
    }
    V_LockCanvas(&Screen);

    // A change of run state is covered by a wipe; the border redraw frames suppress it.
    bool wipe = false;
    if (F_TakeForcedWipe()) drawnstate = RS_FORCEWIPE;
    if (BorderRedrawFrames > 0) {
        BorderRedrawFrames--;
        drawnstate = RunState;
    } else if (RunState != drawnstate && RunState != RS_FULLCONSOLE) {
        drawnstate = RunState;
        F_WipeCaptureStart();
        wipe = true;
    }

    switch (RunState) {
    case RS_LEVEL:  // the view and automap, then the messages, the status bar and the chat line
        if (GameTic && players[ConsolePlayer].body && !AM_CoversView())
            R_DrawPlayerView(&players[ConsolePlayer]);
        if (AM_Active()) AM_Draw();
        C_DrawCentreMessage(ST_Top());
        ST_DrawPanel();
        HU_DrawOverlay();
        break;
    case RS_INTERMISSION: WI_Draw(); break;
    case RS_FINALE: F_Draw(); break;
    case RS_DEMOSCREEN: D_DrawPage(); break;
    case RS_FULLCONSOLE:  // the console and the menu, then straight to the display
        C_Draw();
        M_Draw();
        D_PresentFrame();
        return;
    default: break;
    }
    D_DrawPausePicture();
    if (PendingPageLump[0]) {
        const Patch *page = V_CachePatchName(PendingPageLump, PU_CACHE);
        PendingPageLump[0] = 0;
        if (page) V_DrawPatchVirtual(DM_NORMAL, 160 - page->width / 2, 100 - page->height / 2, &Screen, page);
        BorderRedrawFrames = 10;
    }
    D_NetUpdate();  // commands built while drawing go out
    if (wipe) {
        F_WipeCaptureEnd();
        D_RunWipe();
        return;
    }
    C_Draw();
    M_Draw();
    D_PresentFrame();
}

static void D_SuppressPrinting() { PrintSuppressed = true; }

// Exit routine E2, registered first at entry so it runs late at every program end.
static void D_FatalExitRoutine() {
    FatalInProgress = true;
    if (DemoRecording) G_EndDemo();
    M_SaveConfig();
    if (ErrorText[0]) I_ShowFatalBox(ErrorText);
}

void D_MainLoop() {
    if (PendingAction) {
        RunState = RS_FULLCONSOLE;
        C_FitConsoleHeight();
    }
    I_AcceptModeRequests(true);
    I_AtExit(D_SuppressPrinting);
    for (;;) {
        try {
            ErrorJumpArmed = true;
            for (;;) {
                // A request to end (SIGTERM, SIGINT) quits as the "quit" command does.
                if (int sig = I_EndSignal()) {
                    C_Print(PRINT_HIGH, "Signal %d: quitting\n", sig);
                    I_Quit(0);
                }
                if (OneTicPerFrame) D_RunSingleTic();
                else D_TryRunTics();
                S_RepositionSounds(players[ConsolePlayer].camera);
                D_DrawFrame();
            }
        } catch (const RecoverableUnwind &) {
            ErrorJumpArmed = false;
            C_Print(PRINT_HIGH, "%s\n", ErrorText);
            ErrorText[0] = 0;
            D_LeaveNetGame();
            NetGame = false;
            OneTicPerFrame = false;
            // A demo ends with the game; the console stays, whatever cycle the demo came from.
            G_EndDemo();
            TitleStepPending = false;
            ConsolePlayer = DisplayPlayer = 0;
            for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i == 0;
            players[0].lifestate = PST_LIVE;
            PendingAction = GA_FULLCONSOLE;
        }
    }
}

static void D_QueueSkinFile(const char *path, void *) { D_QueueWadFile(path); }

// Commands and config: the command line regrouped, every command and cvar registered, then the
// configuration and the command line's first pass, which sets cvars before anything reads them.
static void D_ReadCommandsAndConfig() {
    RandomSeed = (uint32_t)time(nullptr);
    RunState = RS_STARTUP;
    M_ExpandResponseFile();
    M_RegroupLooseFiles();
    // The compression of level snapshots must work before anything could be saved.
    if (lzo_init() != LZO_E_OK) I_DieWithError("Could not initialize LZO routines");
    C_RegisterCommandTable(DispatchCommands);
    C_RegisterCommandTable(CVarCommands);
    C_RegisterCommandTable(ConsoleCommands);
    C_RegisterCommandTable(BindCommands);
    C_CreateStaticCVars();
    G_Init();
    M_InitScreenShots();
    M_LoadConfig();
    M_RunCommandLine(true);
    R_InitTransSouls();
}

// Data files: the engine's own file, the game's base file, the skins and the add-ons, then the
// holiday file last so that its lumps override all others; the WAD system opens them in that order.
static void D_OpenDataFiles() {
    char path[1200];
    D_QueueWadFile("velka.wad");
    C_SetStartupTitle(D_IdentifyGame());
    snprintf(path, sizeof(path), "%sskins/", ExeDirectory);
    I_ListDirectory(path, ".wad", D_QueueSkinFile, nullptr);
    int p = M_FindArg("-file");
    if (p) {
        ModifiedGame = true;
        for (p++; p < ArgCount && ArgList[p][0] != '-' && ArgList[p][0] != '+'; p++)
            D_QueueWadFile(ArgList[p]);
    }
    // -fastdemo alone runs the clock as fast as the frames come.
    if (!M_FindArg("-playdemo") && !M_FindArg("-timedemo") && M_FindArg("-fastdemo")) I_SelectTimeBase(true);
    D_QueueWadFile("QUIL00.wad");
    std::vector<const char *> files;
    for (int i = 0; D_QueuedWadFile(i); i++) files.push_back(D_QueuedWadFile(i));
    files.push_back(nullptr);
    W_InitMultipleFiles(files.data());
}

// Display: the console font, the processor report, input devices and sound output, then the
// display, with the console resized to it.
static void D_StartDisplay() {
    HU_LoadFont();
    I_StartSystem(DeveloperMode, D_QueueEvent);
    I_InitSound();
    I_StartDisplay(DevParm);
    V_InitDisplay();
    C_StartConsole(Screen.width, Screen.height, true);
}

// Start options: the message texts, patches and the game's start-up banner, then the game rules, skill,
// first map and developer switches the command line gives.
static void D_ApplyStartOptions() {
    P_InitMessages();
    G_BuildBuiltinLevels();  // patches change par times and music
    D_ApplyStartupPatch();
    for (int i = MSG_STARTUP1; i <= MSG_STARTUP5; i++)
        if (*P_Message(i)) C_Print(PRINT_HIGH, "%s\n", P_Message(i));

    StartOptions opts;
    D_ParseStartOptions(&opts, (GameInfo.flags & GI_MAPXX) != 0, G_DMFlags());
    C_AssignCVarNumber(C_LookupCVar("dmflags"), opts.dmflags);
    if (opts.deathmatch) C_AssignCVar("deathmatch", "1");
    if (opts.skill >= 0) C_AssignCVarNumber(C_LookupCVar("skill"), opts.skill);
    C_AssignCVarNumber(C_CreateCVar("turbo", "0", CVAR_CALLBACK), opts.turbo);
    if (opts.timelimit >= 0) C_AssignCVarNumber(C_LookupCVar("timelimit"), opts.timelimit);
    DevParm = opts.devparm;
    snprintf(FirstMapName, sizeof(FirstMapName), "%s", opts.firstmap);
    LaunchIntoGame = opts.launch;
    if (DevParm) C_Print(PRINT_HIGH, "%s", P_Message(MSG_D_DEVSTR));
    if (M_FindArg("-cdrom")) {
        C_Print(PRINT_HIGH, "%s", P_Message(MSG_D_CDROM));
        char path[1200];
        snprintf(path, sizeof(path), "%svelkadat", I_UserDataDirectory());
        I_MakeDirectory(path);
    }
}

// SNDINFO's "$map": a numbered level that has a name gets that music.
static void D_SetMapMusic(int map, const char *music) {
    char name[16];
    snprintf(name, sizeof(name), "MAP%02d", map);
    LevelInfo *info = G_FindLevel(name);
    if (info->levelname) snprintf(info->music, sizeof(info->music), "%s", music);
}

// Subsystems: levels and SNDINFO, renderer, play loop, sound, network and status bar, each
// announced as it starts.
static void D_StartSubsystems() {
    G_InitLevels();
    S_ReadSndInfo(D_SetMapMusic);
    C_Print(PRINT_HIGH, "M_Init: Init miscellaneous info.\n");
    M_Init();
    AM_Init();
    C_Print(PRINT_HIGH, "R_Init: Init KRAG refresh daemon");
    R_StartRenderer();
    C_Print(PRINT_HIGH, "\nP_Init: Init Playloop state.");
    P_Init();
    C_Print(PRINT_HIGH, "\nS_Init: Setting up sound.\n");
    S_Init((int)C_LookupCVar("snd_sfxvolume")->value, (int)C_LookupCVar("snd_musicvolume")->value,
           G_NumberedMapInfo());
    C_Print(PRINT_HIGH, "D_CheckNetGame: Checking network game status.\n");
    D_CheckNetGame();
    C_Print(PRINT_HIGH, "ST_Init: Init status bar.\n");
    ST_Create();
    HU_InitChat();
    int record = M_FindArg("-record");
    if (record && record + 1 < ArgCount) {
        G_PrepareDemoRecording(ArgList[record + 1]);
        LaunchIntoGame = true;
    }
}

// First state: the command line's second pass runs its console commands now that every cvar is
// ready; then a demo the command line names, or the title cycle, or the first map when the command line
// or a net game asks for one. A demo being recorded starts with the game.
static void D_EnterFirstState() {
    G_CheckLoadGameArg();
    CVarsReady = true;
    M_RunCommandLine(false);
    bool demo = G_QueueCommandLineDemo();  // played at the first tic
    if (!demo && PendingAction != 3) {
        if (!LaunchIntoGame && !NetGame) {
            D_BeginTitleCycle();
        } else if (G_MapExists(FirstMapName)) {
            G_StartNewGame(FirstMapName);
        } else {
            // The same outcome as a recoverable error in the main loop: no game, the full console.
            C_Print(PRINT_HIGH, "Could not find map %s\n", FirstMapName);
            PendingAction = GA_FULLCONSOLE;
        }
    }
    if (!demo) G_WriteDemoHeader();
    D_OpenDebugFile();
    I_AtExit(D_LeaveNetGame);
}

void D_StartUp() {
    D_ReadCommandsAndConfig();
    D_OpenDataFiles();
    D_StartDisplay();
    D_ApplyStartOptions();
    D_StartSubsystems();
    D_EnterFirstState();
    D_MainLoop();
}

// The modules below the console print through this sink.
static void D_PrintToConsole(const char *text) { C_Print(PRINT_HIGH, "%s", text); }

// The console stopped covering part of a level's view: a reduced view's border is drawn again,
// unless the automap lies over it.
static void D_RedrawBorderUnderConsole() {
    if (R_ViewReduced() && !AM_CoversView()) R_RedrawBorder();
}

static const char *const helptext =
    "VELKA " VELKA_VERSION
    "\n"
    "usage: velka [options] [+command ...]\n"
    "  -iwad FILE        the base data file (found beside the program, in share/velka, $VELKAWADPATH)\n"
    "  -file FILE ...    add-on data files\n"
    "  -deh FILE         a DeHackEd or BEX patch\n"
    "  -warp N | E M     start on a level;  -skill 1..5\n"
    "  +map NAME         start on the named level (any console command works with +)\n"
    "  -width W -height H  the video mode\n"
    "  -headless         no window, sound or input device (scripted runs)\n"
    "  -net ...  -port N  network play\n"
    "  -record FILE  -playdemo FILE  -timedemo FILE  demos\n"
    "  -config FILE      the configuration file\n"
    "  --version         the version\n";

int D_Main(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-help") || !strcmp(argv[i], "--help")) {
            fputs(helptext, stdout);
            return 0;
        }
        if (!strcmp(argv[i], "--version") || !strcmp(argv[i], "-version")) {
            puts("VELKA " VELKA_VERSION);
            return 0;
        }
    }
    I_SetPrintSink(D_PrintToConsole);
    C_SetUncoverSink(D_RedrawBorderUnderConsole);
    M_SetArgs(argc, argv);
    Headless = M_FindArg("-headless") != 0;
    Z_Startup();
    I_CatchEndSignals();
    I_AtExit(D_FatalExitRoutine);
    I_SetExeDirectory(argv[0]);
    I_CreateMainWindow();
    // Text only before the display starts: the window's client area in console units.
    C_StartConsole(640 + 16, 480 / 12 * 8, false);
    C_Print(PRINT_HIGH, "Heapsize: %g megabytes\n", (double)Z_HeapSize() / 1048576.0);
    D_StartUp();
}

void D_ResetMain() {
    ModifiedGame = DevParm = false;
    drawnstate = RS_STARTUP;
}
