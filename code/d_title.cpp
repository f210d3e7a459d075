// d_title: the title cycle (title, advisor and credit pages) and the pictures drawn over a frame.
#include "d_title.h"

#include <cstdio>

#include "c_console.h"
#include "d_iwad.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_level.h"
#include "g_state.h"
#include "s_music.h"
#include "s_sound.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

bool TitleStepPending;
int PageTics;
int BorderRedrawFrames;
char PendingPageLump[9];

static int titleposition = -1;

void D_BeginTitleCycle() {
    PendingAction = GA_NOTHING;
    titleposition = -1;
    TitleStepPending = true;
}

// The current title or credit page.
static Canvas pagecanvas;
static bool creditflag;  // the next credit page is the second one
static int demonumber;   // of the last DEMOn tried
bool PlayerSetupMenuOpen;

// Loads a title or credit page into the page canvas.
static void D_LoadPage(const char *name) {
    int lump = W_CheckNumForName(name);
    if (lump < 0) {
        V_FreeCanvas(&pagecanvas);
        return;
    }
    if (GameInfo.flags & GI_RAWPAGES) {
        if (W_LumpLength(lump) < 320 * 200) {
            C_DevPrint("D_LoadPage: %s is too short for a raw page\n", name);
            V_FreeCanvas(&pagecanvas);
            return;
        }
        if (pagecanvas.surface && (pagecanvas.width != 320 || pagecanvas.height != 200))
            V_FreeCanvas(&pagecanvas);
        if (!pagecanvas.surface && !V_AllocCanvas(&pagecanvas, 320, 200, 8)) return;
        V_LockCanvas(&pagecanvas);
        V_DrawBlock(0, 0, &pagecanvas, 320, 200, (const byte *)W_CachePicture(lump, PU_CACHE, PIC_RAW));
        V_UnlockCanvas(&pagecanvas);
        return;
    }
    const Patch *patch = V_CachePatch(lump, PU_CACHE);
    if (!patch) {
        V_FreeCanvas(&pagecanvas);
        return;
    }
    if (pagecanvas.surface && (pagecanvas.width != patch->width || pagecanvas.height != patch->height))
        V_FreeCanvas(&pagecanvas);
    if (!pagecanvas.surface && !V_AllocCanvas(&pagecanvas, patch->width, patch->height, 8)) return;
    V_LockCanvas(&pagecanvas);
    V_DrawWrapper(DM_NORMAL, 0, 0, &pagecanvas, patch);
    V_UnlockCanvas(&pagecanvas);
}

static int D_Seconds(float seconds) { return (int)(seconds * 35); }

static void D_ShowTitlePage() {
    RunState = RS_DEMOSCREEN;
    C_CloseConsole();
    PageTics = D_Seconds(GameInfo.titletime);
    S_PlayMusicOnce(GameInfo.titlemusic);
    titleposition = 3;
    creditflag = false;
    D_LoadPage(GameInfo.titlepage);
}

void D_StepTitleCycle() {
    // The pages and demos of the title cycle are nobody's game: the console player lives, nothing is paused.
    players[ConsolePlayer].lifestate = PST_LIVE;
    TitleStepPending = false;
    UserGame = false;
    if (Paused) {
        Paused = false;
        S_PauseSound(false);
    }
    PendingAction = GA_NOTHING;
    switch (titleposition) {
    case 2:  // a demo has just ended: a credit page
        RunState = RS_DEMOSCREEN;
        PageTics = D_Seconds(GameInfo.pagetime);
        D_LoadPage(creditflag ? GameInfo.creditpage2 : GameInfo.creditpage1);
        creditflag = !creditflag;
        titleposition = 1;
        return;
    case 3:
        if (GameInfo.advisortime != 0) {
            if (pagecanvas.surface) {
                const Patch *advisor = V_CachePatchName("ADVISOR", PU_CACHE);
                V_LockCanvas(&pagecanvas);
                if (advisor) V_DrawWrapper(DM_NORMAL, 4, 160, &pagecanvas, advisor);
                V_UnlockCanvas(&pagecanvas);
            }
            PageTics = D_Seconds(GameInfo.advisortime);
            titleposition = 1;
            return;
        }
        [[fallthrough]];
    case 1:
        if (!PlayerSetupMenuOpen) {
            BorderRedrawFrames = BorderRedrawFrames > 1 ? BorderRedrawFrames : 1;
            demonumber++;
            char name[16];
            snprintf(name, sizeof(name), "DEMO%d", demonumber);
            if (W_CheckNumForName(name) >= 0) {
                G_QueueDemo(name);
                titleposition = 2;
                return;
            }
            titleposition = 0;
            demonumber = 0;  // the next pass begins with DEMO1 again
        }
        [[fallthrough]];
    default: D_ShowTitlePage(); return;
    }
}

void D_DrawPage() {
    if (pagecanvas.surface) {
        V_Blit(&pagecanvas, 0, 0, pagecanvas.width, pagecanvas.height, &Screen, 0, 0, Screen.width,
               Screen.height);
        return;
    }
    V_FillArea(0, 0, Screen.width, Screen.height, &Screen, 0);  // a game without the page shows black
}

void D_ResetTitle() {
    TitleStepPending = PlayerSetupMenuOpen = creditflag = false;
    PageTics = BorderRedrawFrames = 0;
    PendingPageLump[0] = 0;
    titleposition = -1;
    V_FreeCanvas(&pagecanvas);
    demonumber = 0;
}
