// test_engine: starting the engine's modules from clean, as far as a test or benchmark needs them.
#include "test_engine.h"

#include "am_map.h"
#include "c_bind.h"
#include "c_cmds.h"
#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_dehacked.h"
#include "d_event.h"
#include "d_iwad.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_title.h"
#include "f_finale.h"
#include "f_wipe.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_level.h"
#include "g_save.h"
#include "g_state.h"
#include "hu_chat.h"
#include "hu_font.h"
#include "i_input.h"
#include "i_music.h"
#include "i_net.h"
#include "i_sound.h"
#include "i_system.h"
#include "i_video.h"
#include "m_argv.h"
#include "m_config.h"
#include "m_menu.h"
#include "m_random.h"
#include "p_acs.h"
#include "p_enemy.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_poly.h"
#include "p_setup.h"
#include "p_scroll.h"
#include "p_spec.h"
#include "p_switch.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_main.h"
#include "s_music.h"
#include "s_sound.h"
#include "sc_man.h"
#include "st_stuff.h"
#include "test_support.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "wi_stuff.h"
#include "z_zone.h"

// From the top layer down: each module forgets what it holds of the modules below it, and
// the blocks that are still in the zone are freed while the zone exists.
void ResetEngine() {
    // The order matters in two ways: a module is reset before the modules it uses, and modules
    // that may still own zone blocks or opened lumps come before W_Shutdown and Z_Shutdown. A new
    // module's reset belongs above those of the modules it calls.
    D_ResetMain();
    M_ResetMenus();
    D_ResetTitle();
    AM_ResetMap();
    C_ResetCommands();
    ST_ResetStatus();
    HU_ResetChat();
    WI_ResetIntermission();
    F_ResetFinale();
    F_ResetWipe();
    D_ResetEvents();
    D_ResetNet();
    NC_ResetCommands();
    G_ResetDemo();
    G_ResetGame();
    G_ResetSave();
    G_ResetLevels();
    G_ResetSessionState();
    D_ResetDehacked();
    M_ResetConfig();
    P_ResetLevel();
    P_ResetScripts();
    PO_ResetPolyobjs();
    P_ResetMoves();
    P_ResetMonsters();
    P_ResetInteractions();
    P_ResetSpecials();
    P_ResetSwitches();
    P_ResetScrollers();
    P_ResetTables();
    R_ResetRenderer();
    R_FreeGraphics();
    HU_ResetFont();
    S_ResetMusic();
    S_ResetSound();
    D_ResetIdentity();
    SC_Release();
    W_Shutdown();
    C_ResetConsole();
    C_ResetBindings();
    C_ResetCVars();
    C_ResetDispatch();
    V_ResetPalette();
    V_ResetCanvases();
    I_ResetInput();
    I_ResetNetwork();
    I_ResetVideo();
    I_ResetSound();
    I_ResetMusic();
    M_ClearRandom();
    I_ResetSystem();
    M_ResetArgs();
    // After this no zone pointer is valid; the next zone comes from Z_StartupBytes in StartEngine.
    Z_Shutdown();
}

// Starts the parts in the order of their needs and stops at the first one that reports failure.
// Whatever was started by then stays up until the next ResetEngine, so a failed start needs no
// clean-up by the caller.
bool StartEngine(const EngineSetup &setup) {
    ResetEngine();
    // The zone comes first, before any module that may allocate from it.
    Z_StartupBytes(setup.zone);
    SetArgs(setup.args);
    Headless = setup.headless;
    if (setup.commands) {
        C_RegisterCommandTable(DispatchCommands);
        C_RegisterCommandTable(CVarCommands);
    }
    if (setup.cvars) C_CreateStaticCVars();
    if (!setup.files.empty()) {
        // The list handed over is an array of C strings closed by a null pointer. The pointers
        // refer to the strings in setup.files, which outlive the call.
        std::vector<const char *> files;
        for (const std::string &f : setup.files) files.push_back(f.c_str());
        files.push_back(nullptr);
        W_InitMultipleFiles(files.data());
    }
    // PLAYPAL is a lump, so the data files have to be open by now.
    if (setup.palette && !V_LoadGamePalette("PLAYPAL")) return false;
    if (setup.graphics) R_LoadGraphics();
    if (setup.game) {
        G_Init();
        P_Init();
    }
    if (setup.levels) {
        G_InitLevels();
        ErrorJumpArmed = true;
        PlayerInGame[0] = true;
    }
    // The width alone decides whether there is a screen; a width without a height would ask for a
    // canvas of no rows.
    if (setup.width) {
        if (!V_AllocCanvas(&Screen, setup.width, setup.height, 8)) return false;
        V_BuildColormaps();
        V_BuildBlendTables();
        R_StartRenderer();
    }
    if (setup.sprites) R_LoadSpriteDefs(SpriteNames, 1);
    // The map is opened last, when the graphics, level records and renderer it may draw on are in
    // place.
    if (!setup.map.empty()) P_OpenMap(setup.map.c_str(), 0);
    return true;
}
