// wi_stuff: the intermission: statistics of the level just completed (single player, co-operative
// and deathmatch) with their count-ups, the episode map with its animations and marks, and the
// hand-over to the next level.
#include "wi_stuff.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "c_console.h"
#include "c_cvars.h"
#include "d_iwad.h"
#include "d_player.h"
#include "g_level.h"
#include "g_rules.h"
#include "g_state.h"
#include "hu_chat.h"
#include "hu_font.h"
#include "m_random.h"
#include "s_music.h"
#include "s_sndseq.h"
#include "s_sound.h"
#include "v_palette.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Runs the screens between two levels as a small state machine. WI_Begin copies the finished
// level's record, loads the pictures and starts the statistics. WI_Tick then counts the numbers
// up, passes through the episode map where there is one and, when the last countdown runs out,
// releases the pictures and hands over to the game. WI_Draw paints what the tic code left in the
// shared statics, so the pace doesn't depend on the frame rate. Both do nothing until WI_Begin has
// run. A fresh press of attack or use first completes the count, and the next one moves on.
#define NOSTATE (-1)
#define STATCOUNT 0
#define SHOWNEXTLOC 1
#define PAUSETICS 35
#define NUMMAPSPOTS 9
// A number with this value, or its negative, is left undrawn by WI_DrawNumber.
#define NOVALUE 1994

static LevelCompletion wbs;
static int me;
static int state = NOSTATE;
// Set by WI_CheckAcceleration on a new press and kept until the tic code consumes it. Whoever acts
// on it must clear it, or one press would skip several screens.
static bool acceleration;
// The buttons as they were on the previous tic, so that only a change from up to down counts as a
// press.
static bool heldattack[MAXPLAYERS], helduse[MAXPLAYERS];
static int wiclock, countdown;
static bool pointeron;
// Odd stages wait for pausecount to run out and even ones count something up; the last even stage
// waits for a press.
static int stage, pausecount;
// Co-operative only: set in WI_Begin when some player's frag sum isn't zero. It adds the frag
// column and its counting stage.
static bool dofrags;
static bool begun;  // pictures are loaded

// Displayed counts: single player, per player (co-operative), the deathmatch matrix.
static int cntkills, cntitems, cntsecrets, cnttime, cntpar;
static int cntpkills[MAXPLAYERS], cntpitems[MAXPLAYERS], cntpsecrets[MAXPLAYERS], cntfrags[MAXPLAYERS];
static int dmfrags[MAXPLAYERS][MAXPLAYERS], dmtotals[MAXPLAYERS];

// Each pointer is null when its lump doesn't exist, so drawing code tests a picture before using
// it.
struct WiPictures {
    const Patch *background, *here[2], *splat, *minus, *num[10], *percent, *finished, *entering;
    const Patch *kills, *secret, *secrets, *items, *frags, *colon, *time, *sucks, *par;
    const Patch *killers, *victims, *total, *face, *dead, *facebg;
};
static WiPictures pics;
static Canvas backcanvas;

// clang-format off
struct Point { int x, y; };
// Indexed by zero-based episode and level, in 320x200 screen coordinates. Test WI_HasMap before
// indexing, as it keeps the episode within the three rows.
static const Point mapspots[3][NUMMAPSPOTS] = {
    {{185, 164}, {148, 143}, {69, 122}, {209, 102}, {116, 89}, {166, 55}, {71, 56}, {135, 29}, {71, 24}},
    {{254, 25}, {97, 50}, {188, 64}, {128, 78}, {214, 92}, {133, 130}, {208, 136}, {148, 140}, {235, 158}},
    {{156, 168}, {48, 154}, {174, 95}, {265, 75}, {130, 48}, {279, 23}, {198, 48}, {140, 25}, {281, 136}},
};
// Kind 0 loops through its frames. The other kind plays up to its last frame and stays there, and
// moves only while level, counted from one, is the next level. next is the wiclock value of the
// coming frame change; frame is -1 until the first one, which keeps the animation undrawn.
struct WiAnim {
    int kind, period, frames, x, y, level;
    int next, frame;
    const Patch *pics[3];
};
#define A0(x, y) {0, 11, 3, x, y, 0, 0, -1, {}}
// An entry's position in its table becomes part of its picture names in WI_LoadPictures, so
// entries can't be reordered freely.
static const WiAnim episode0[] = {
    A0(224, 104), A0(184, 160), A0(112, 136), A0(72, 112), A0(88, 96),
    A0(64, 48), A0(192, 40), A0(136, 16), A0(80, 16), A0(64, 24),
};
// The first seven entries share one place and have one frame each; the entry whose level matches
// the next level is the one that appears.
static const WiAnim episode1[] = {
    {1, 11, 1, 128, 136, 1, 0, -1, {}}, {1, 11, 1, 128, 136, 2, 0, -1, {}}, {1, 11, 1, 128, 136, 3, 0, -1, {}},
    {1, 11, 1, 128, 136, 4, 0, -1, {}}, {1, 11, 1, 128, 136, 5, 0, -1, {}}, {1, 11, 1, 128, 136, 6, 0, -1, {}},
    {1, 11, 1, 128, 136, 7, 0, -1, {}}, {1, 11, 3, 192, 144, 8, 0, -1, {}}, {1, 11, 1, 128, 136, 8, 0, -1, {}},
};
static const WiAnim episode2[] = {
    A0(104, 168), A0(40, 136), A0(160, 96), A0(104, 80), A0(120, 32), {0, 8, 3, 40, 0, 0, 0, -1, {}},
};
#undef A0
// clang-format on
static WiAnim anims[10];
static int numanims;

// Besides choosing the music and background, this decides whether the map state is skipped.
static bool WI_Commercial() { return DataEdition == ED_COMMERCIAL; }
// The episode map and its animations exist for the first three episodes of the episodic games.
static bool WI_HasMap() { return !WI_Commercial() && wbs.episode >= 0 && wbs.episode <= 2; }

// Every picture loaded for this intermission, released together at its end.
static const Patch *loaded[128];
static int numloaded;

// A missing lump gives null instead of a failed load. PU_STATIC keeps the picture in the zone
// while pics points at it, until WI_ReleasePictures changes the tag.
static const Patch *WI_Picture(const char *name) {
    if (W_CheckNumForName(name) < 0) return nullptr;
    const Patch *p = V_CachePatchName(name, PU_STATIC);
    if (p && numloaded < int(sizeof loaded / sizeof *loaded)) loaded[numloaded++] = p;
    return p;
}

//
// Level titles.
//

// A title in the "FONTB" font: each glyph's width less one, 12 for a missing one.
static const Patch *WI_TitleGlyph(int c) {
    // Lower case letters use the capitals' glyphs: 'a' (97) becomes 65, and 65 - 32 gives FONTB33.
    // A space gives code 0 and so has no glyph.
    if (c >= 'a' && c <= 'z') c -= 32;
    int code = c - 32;
    if (code < 1 || code > 95) return nullptr;  // FONTB01 ("!") to FONTB95
    char name[16];
    snprintf(name, sizeof name, "FONTB%02d", code);
    return WI_Picture(name);
}

// The advances here must match those in WI_DrawTitle, or the title would be off centre.
static int WI_TitleWidth(const char *text) {
    int width = 0;
    for (const char *s = text; *s; s++) {
        // The cast keeps characters above 127 from turning negative; they fall past code 95 and
        // count as missing.
        const Patch *g = WI_TitleGlyph((unsigned char)*s);
        width += g ? g->width - 1 : 12;
    }
    return width;
}

// The level's title picture centred at y, else its name in the big font; returns the height used.
static int WI_DrawTitle(const char *pic, const char *name, int y) {
    // pic must be a valid string, empty when the level has no title picture; name may be null.
    const Patch *title = pic[0] ? WI_Picture(pic) : nullptr;
    if (title) {
        V_DrawPatchVirtual(DM_NORMAL, 160 - title->width / 2, y, &Screen, title);
        return title->height;
    }
    if (!name) return 0;
    int x = 160 - WI_TitleWidth(name) / 2, height = 0;
    for (const char *s = name; *s; s++) {
        const Patch *g = WI_TitleGlyph((unsigned char)*s);
        if (!g) {
            x += 12;
            continue;
        }
        // A glyph that would cross a side of the 320 pixel wide screen is left out, but the
        // position still advances, so the rest of a long title keeps its place.
        if (x >= 0 && x + g->width <= 320)
            V_DrawPatchVirtual(DM_NORMAL, x + g->leftoffset, y + g->topoffset, &Screen, g);
        if (g->height > height) height = g->height;
        x += g->width - 1;
    }
    return height;
}

static void WI_DrawFinished() {
    // The height returned sets the line below: a title 16 pixels high puts the next picture at 16
    // * 5 / 4 + 2 = 22.
    int h = WI_DrawTitle(wbs.lastpic, wbs.lastname, 2);
    if (pics.finished)
        V_DrawPatchVirtual(DM_NORMAL, 160 - pics.finished->width / 2, h * 5 / 4 + 2, &Screen, pics.finished);
}

static void WI_DrawEntering() {
    // The reverse order of WI_DrawFinished: the fixed picture comes first, and its height places
    // the level's title under it.
    int y = 2;
    if (pics.entering) {
        V_DrawPatchVirtual(DM_NORMAL, 160 - pics.entering->width / 2, y, &Screen, pics.entering);
        y = pics.entering->height * 5 / 4 + 2;
    }
    WI_DrawTitle(wbs.nextpic, wbs.nextname, y);
}

//
// Numbers.
//

static int WI_DigitWidth() { return pics.num[0] ? pics.num[0]->width : 11; }

// Right-aligned, ending at x; digits 0 means as many as the value needs. Returns the left edge.
static int WI_DrawNumber(int x, int y, int value, int digits) {
    if (value == NOVALUE || value == -NOVALUE) return x;
    bool negative = value < 0;
    if (negative) value = -value;
    // Counts the digits by dividing by ten: 100 gives 10, 1, 0 and so three digits. Zero still
    // gets one.
    if (digits == 0) {
        digits = 1;
        for (int v = value / 10; v; v /= 10) digits++;
    }
    int w = WI_DigitWidth();
    // Digits come out lowest first, each one width further left. With width 11, 57 ending at 270
    // puts the 7 at 259 and the 5 at 248. A fixed digit count pads with zeros on the left.
    while (digits--) {
        x -= w;
        if (pics.num[value % 10]) V_DrawPatchVirtual(DM_NORMAL, x, y, &Screen, pics.num[value % 10]);
        value /= 10;
    }
    if (negative && pics.minus) V_DrawPatchVirtual(DM_NORMAL, x -= 8, y, &Screen, pics.minus);
    return x;
}

static CVar *cv_percents;

static void WI_DrawPercent(int x, int y, int value, int total) {
    // The single player counts start at -1, so a row stays blank until its stage begins.
    if (value < 0) return;
    if (C_CachedValue(&cv_percents, "wi_percents", 1) != 0) {
        if (pics.percent) V_DrawPatchVirtual(DM_NORMAL, x, y, &Screen, pics.percent);
        // The sign starts at x and the digits end there. A level with nothing to find counts as
        // 100 percent, which also avoids a division by zero. The 64-bit product can't overflow,
        // and the result is cut, not rounded: 2 of 3 shows 66.
        WI_DrawNumber(x, y, total ? int(int64_t(value) * 100 / total) : 100, 0);
        return;
    }
    // value/total, the total ending at x.
    int left = WI_DrawNumber(x, y, total, 0);
    const Patch *slash = HU_Glyph('/');
    if (slash) {
        left -= slash->width + 1;
        V_DrawPatchVirtual(DM_NORMAL, left, y, &Screen, slash);
    }
    WI_DrawNumber(left - 1, y, value, 0);
}

static void WI_DrawTime(int x, int y, int seconds) {
    // A time that hasn't begun to count is -1 and stays hidden.
    if (seconds < 0) return;
    // From one hour on, a picture takes the place of the digits.
    if (seconds >= 3600) {
        if (pics.sucks) V_DrawPatchVirtual(DM_NORMAL, x - pics.sucks->width, y, &Screen, pics.sucks);
        return;
    }
    // Built from right to left, with each part starting at the left edge of the one before: 125
    // seconds shows 02:05, and 45 shows :45 because zero minutes are left out.
    x = WI_DrawNumber(x, y, seconds % 60, 2);
    if (pics.colon) {
        x -= pics.colon->width;
        V_DrawPatchVirtual(DM_NORMAL, x, y, &Screen, pics.colon);
    }
    if (seconds / 60) WI_DrawNumber(x, y, seconds / 60, 2);
}

//
// The background and the episode map.
//

static int WI_NextSpot() {
    // NUMMAPSPOTS stands for "no spot on this map", both without a map and when the next level
    // isn't one of the nine. Callers must test for it before indexing mapspots.
    if (!WI_HasMap()) return NUMMAPSPOTS;
    for (int i = 0; i < NUMMAPSPOTS; i++) {
        char name[24];
        snprintf(name, sizeof name, "E%dM%d", wbs.episode + 1, i + 1);
        // Map names are compared without regard to case; episode 0 and spot 0 make E1M1.
        if (!strcasecmp(name, wbs.nextmap)) return i;
    }
    return NUMMAPSPOTS;
}

static void WI_InitAnimations() {
    for (int i = 0; i < numanims; i++) {
        WiAnim &a = anims[i];
        a.frame = -1;
        // WI_UpdateAnimations tests for equality, so next must lie ahead of the clock; the
        // earliest value is the coming tic. Looping animations get a random extra delay, 0 to 10
        // tics for a period of 11, so they don't all change together.
        a.next = a.kind == 0 ? wiclock + 1 + M_RandomByte(0) % a.period : wiclock + 1;
    }
}

static void WI_UpdateAnimations() {
    int spot = WI_NextSpot();
    for (int i = 0; i < numanims; i++) {
        WiAnim &a = anims[i];
        // A change happens only on the exact tic. This has to run on every tic once the animations
        // are started, because one whose tic is missed would stand still from then on.
        if (wiclock != a.next) continue;
        if (a.kind == 0) {
            if (++a.frame >= a.frames) a.frame = 0;
        } else if (!(state == STATCOUNT && i == 7) && spot + 1 == a.level) {
            // Stops at the last frame instead of wrapping around.
            if (a.frame < a.frames - 1) a.frame++;
        }
        // Set even when the frame didn't move, so the entry is looked at again one period later.
        a.next = wiclock + a.period;
    }
}

// The background and the animations, composed in their canvas and shown over the whole screen.
static void WI_DrawBackground() {
    // WI_LoadPictures allocates the canvas only for a background with a positive size, so this
    // test also protects the uses of pics.background below.
    if (!backcanvas.surface) return;
    V_LockCanvas(&backcanvas);
    // Drawing at the picture's own offsets cancels them and puts its corner at the canvas origin.
    V_DrawWrapper(DM_NORMAL, pics.background->leftoffset, pics.background->topoffset, &backcanvas,
                  pics.background);
    for (int i = 0; i < numanims; i++) {
        const WiAnim &a = anims[i];
        // Drawn into the canvas before the blit, the animations are stretched together with the
        // background and stay in place on it at any screen size.
        if (a.frame >= 0 && a.frame < a.frames && a.pics[a.frame])
            V_DrawWrapper(DM_NORMAL, a.x, a.y, &backcanvas, a.pics[a.frame]);
    }
    V_Blit(&backcanvas, 0, 0, backcanvas.width, backcanvas.height, &Screen, 0, 0, Screen.width,
           Screen.height);
    V_UnlockCanvas(&backcanvas);
}

// The patch offsets are subtracted first, so this tests the area really covered. All of it must
// lie within columns 0 to 319 and rows 0 to 199.
static bool WI_Fits(const Patch *p, int x, int y) {
    int left = x - p->leftoffset, top = y - p->topoffset;
    return left >= 0 && left + p->width - 1 <= 319 && top >= 0 && top + p->height - 1 <= 199;
}

static void WI_DrawShowNextLoc() {
    WI_DrawBackground();
    if (WI_HasMap()) {
        const Point *spots = mapspots[wbs.episode];
        for (int i = 0; i < NUMMAPSPOTS; i++) {
            char name[24];
            snprintf(name, sizeof name, "E%dM%d", wbs.episode + 1, i + 1);
            if (pics.splat && (G_FindLevel(name)->flags & LEVEL_VISITED))
                V_DrawPatchVirtual(DM_NORMAL, spots[i].x, spots[i].y, &Screen, pics.splat);
        }
        int spot = WI_NextSpot();
        if (pointeron && spot < NUMMAPSPOTS) {
            Point at = spots[spot];
            const Patch *p = nullptr;
            // The first of the two marks that fits wholly on the screen wins; the second serves
            // spots where the first would cross an edge.
            for (const Patch *candidate : pics.here)
                if (!p && candidate && WI_Fits(candidate, at.x, at.y)) p = candidate;
            if (p) V_DrawPatchVirtual(DM_NORMAL, at.x, at.y, &Screen, p);
            else C_Print(PRINT_HIGH, "Could not place patch on level %d\n", spot + 1);
        }
    }
    WI_DrawEntering();
}

//
// Loading and releasing the pictures.
//

static void WI_LoadPictures() {
    char name[40];
    if (WI_Commercial() || wbs.episode < 0 || wbs.episode > 2) snprintf(name, sizeof name, "INTERPIC");
    else snprintf(name, sizeof name, "WIMAP%d", wbs.episode);
    pics.background = WI_Picture(name);
    // An episode without its map picture falls back to the general background.
    if (!pics.background) pics.background = WI_Picture("INTERPIC");
    numanims = 0;
    if (WI_HasMap()) {
        static const WiAnim *const tables[3] = {episode0, episode1, episode2};
        // These must equal the lengths of the three tables, and none may exceed the ten entries of
        // anims.
        static const int counts[3] = {10, 9, 6};
        numanims = counts[wbs.episode];
        // The tables are constant and the run changes next, frame and pics, so it works on a copy.
        memcpy(anims, tables[wbs.episode], sizeof(WiAnim) * numanims);
        for (int i = 0; i < numanims; i++)
            for (int f = 0; f < anims[i].frames; f++) {
                // The ninth animation of the second episode shows the frames of the seventh.
                int source = wbs.episode == 1 && i == 8 ? 6 : i;
                // For the second episode, entry 8 and frame 0 give WIA10600, the same name as
                // entry 6.
                snprintf(name, sizeof name, "WIA%d%.2d%.2d", wbs.episode, source, f);
                anims[i].pics[f] = WI_Picture(name);
            }
        pics.here[0] = WI_Picture("WIURH0");
        pics.here[1] = WI_Picture("WIURH1");
        pics.splat = WI_Picture("WISPLAT");
    }
    pics.minus = WI_Picture("WIMINUS");
    for (int i = 0; i < 10; i++) {
        snprintf(name, sizeof name, "WINUM%d", i);
        pics.num[i] = WI_Picture(name);
    }
    pics.percent = WI_Picture("WIPCNT");
    pics.finished = WI_Picture("WIF");
    pics.entering = WI_Picture("WIENTER");
    pics.kills = WI_Picture("WIOSTK");
    pics.secrets = WI_Picture("WIOSTS");
    pics.secret = WI_Picture("WISCRT2");
    pics.items = WI_Picture("WIOSTI");
    pics.frags = WI_Picture("WIFRGS");
    pics.colon = WI_Picture("WICOLON");
    pics.time = WI_Picture("WITIME");
    pics.sucks = WI_Picture("WISUCKS");
    pics.par = WI_Picture("WIPAR");
    pics.killers = WI_Picture("WIKILRS");
    pics.victims = WI_Picture("WIVCTMS");
    pics.total = WI_Picture("WIMSTT");
    pics.face = WI_Picture("STFST01");
    pics.dead = WI_Picture("STFDEAD0");
    pics.facebg = WI_Picture("STPBANY");
    if (pics.background && pics.background->width > 0 && pics.background->height > 0)
        V_AllocCanvas(&backcanvas, pics.background->width, pics.background->height, 8);
    begun = true;
}

static void WI_ReleasePictures() {
    // The new tag lets the zone purge these blocks whenever it needs room, so the pointers in pics
    // are cleared right after and mustn't be used again.
    for (int i = 0; i < numloaded; i++) Z_ChangeTag(loaded[i], PU_CACHE);
    numloaded = 0;
    pics = WiPictures{};
    numanims = 0;
    V_FreeCanvas(&backcanvas);
    backcanvas = Canvas{};
    begun = false;
}

// The state is cleaned up before the hand-over, so the code called there finds no intermission
// running.
static void WI_End() {
    WI_ReleasePictures();
    state = NOSTATE;
    G_AfterIntermission();
}

//
// The statistics.
//

static void WI_Sound(const char *name) { S_PlaySound(nullptr, CHAN_VOICE, name, 1, ATTN_NONE); }

// The last short wait before leaving. WI_Tick counts these 10 tics down and then calls WI_End.
static void WI_EnterNoState() {
    state = NOSTATE;
    acceleration = false;
    countdown = 10;
}

// Clearing acceleration keeps the press that ended the statistics from skipping the map as well.
// The map stays for 140 tics, 4 seconds at 35 tics a second, unless a new press ends it.
static void WI_EnterShowNextLoc() {
    state = SHOWNEXTLOC;
    acceleration = false;
    countdown = 140;
    WI_InitAnimations();
}

static void WI_StatsDone(const char *sound) {
    WI_Sound(sound);
    if (WI_Commercial()) WI_EnterNoState();
    else WI_EnterShowNextLoc();
}

// Moves a displayed count toward its final value by step; true when it got there.
static bool WI_CountUp(int *count, int final, int step) {
    *count += step;
    // An overshoot is cut back to the final value: from -1 by steps of 2 toward 6 the display goes
    // 1, 3, 5, 6. A final value below the count is reached at once.
    if (*count >= final) {
        *count = final;
        return true;
    }
    return false;
}

static void WI_PauseStage() {
    // WI_Begin starts pausecount at 35, and it is refilled on leaving, so each pause lasts one
    // second.
    if (--pausecount) return;
    stage++;
    pausecount = PAUSETICS;
}

static void WI_TickSingle() {
    const CompletionPlayer &p = wbs.players[me];
    // A press during the count shows all final values and goes to the waiting stage. Clearing the
    // flag here means that a second press is needed to leave.
    if (acceleration && stage != 10) {
        acceleration = false;
        cntkills = p.kills;
        cntitems = p.items;
        cntsecrets = p.secrets;
        // Times are recorded in tics, 35 to the second, and shown in seconds.
        cnttime = p.time / 35;
        cntpar = wbs.partime / 35;
        WI_Sound("weapons/rocklx");
        stage = 10;
    }
    switch (stage) {
    case 2:
    case 4:
    case 6: {
        int *count = stage == 2 ? &cntkills : stage == 4 ? &cntitems : &cntsecrets;
        int final = stage == 2 ? p.kills : stage == 4 ? p.items : p.secrets;
        // True on every fourth tic, which sets the rhythm of the counting sound.
        if (!(wiclock & 3)) WI_Sound("weapons/pistol");
        if (WI_CountUp(count, final, 2)) {
            WI_Sound("weapons/rocklx");
            stage++;
        }
        break;
    }
    case 8: {
        if (!(wiclock & 3)) WI_Sound("weapons/pistol");
        // Both results are stored before they are tested; calling WI_CountUp inside the && would
        // hold the par time back until the level time was done.
        bool timedone = WI_CountUp(&cnttime, p.time / 35, 3);
        bool pardone = WI_CountUp(&cntpar, wbs.partime / 35, 3);
        if (timedone && pardone) {
            WI_Sound("weapons/rocklx");
            stage++;
        }
        break;
    }
    case 10:
        if (acceleration) WI_StatsDone("weapons/shotgr");
        break;
    default: WI_PauseStage();
    }
}

// Frags against the other players in the game, less the player's entry against himself: 5 and 3
// against others with 2 against himself give 6. The sum can be negative.
static int WI_FragSum(int player) {
    int sum = 0;
    for (int i = 0; i < MAXPLAYERS; i++)
        if (wbs.players[i].ingame && i != player) sum += wbs.players[player].frags[i];
    return sum - wbs.players[player].frags[player];
}

static void WI_TickCoop() {
    if (acceleration && stage != 10) {
        acceleration = false;
        for (int i = 0; i < MAXPLAYERS; i++) {
            if (!wbs.players[i].ingame) continue;
            cntpkills[i] = wbs.players[i].kills;
            cntpitems[i] = wbs.players[i].items;
            cntpsecrets[i] = wbs.players[i].secrets;
            if (dofrags) cntfrags[i] = WI_FragSum(i);
        }
        WI_Sound("weapons/rocklx");
        stage = 10;
    }
    switch (stage) {
    case 2:
    case 4:
    case 6: {
        if (!(wiclock & 3)) WI_Sound("weapons/pistol");
        bool done = true;
        for (int i = 0; i < MAXPLAYERS; i++) {
            const CompletionPlayer &p = wbs.players[i];
            if (!p.ingame) continue;
            int *count = stage == 2 ? &cntpkills[i] : stage == 4 ? &cntpitems[i] : &cntpsecrets[i];
            int final = stage == 2 ? p.kills : stage == 4 ? p.items : p.secrets;
            // &= has no short circuit, so every player's count moves on each tic and the stage
            // ends with the slowest one.
            done &= WI_CountUp(count, final, 2);
        }
        if (done) {
            WI_Sound("weapons/rocklx");
            // Without frags the step goes from 6 to 9, past the frag count and straight to the
            // last pause.
            stage += stage == 6 && !dofrags ? 3 : 1;
        }
        break;
    }
    case 8: {
        if (!(wiclock & 3)) WI_Sound("weapons/pistol");
        bool done = true;
        for (int i = 0; i < MAXPLAYERS; i++)
            if (wbs.players[i].ingame) done &= WI_CountUp(&cntfrags[i], WI_FragSum(i), 1);
        if (done) {
            WI_Sound("player/male/death1");
            stage++;
        }
        break;
    }
    case 10:
        if (acceleration) WI_StatsDone("weapons/shotgr");
        break;
    default: WI_PauseStage();
    }
}

// WI_TickDeathmatch applies this to the targets too, so the matrix count-up from zero ends after
// at most 99 steps.
static int WI_Clamp99(int v) { return v > 99 ? 99 : v < -99 ? -99 : v; }

static void WI_DeathmatchTotals() {
    for (int i = 0; i < MAXPLAYERS; i++) {
        if (!wbs.players[i].ingame) continue;
        int total = 0;
        for (int j = 0; j < MAXPLAYERS; j++)
            if (wbs.players[j].ingame && i != j) total += dmfrags[i][j];
        dmtotals[i] = WI_Clamp99(total - dmfrags[i][i]);
    }
}

static void WI_TickDeathmatch() {
    if (acceleration && stage != 4) {
        acceleration = false;
        for (int i = 0; i < MAXPLAYERS; i++)
            for (int j = 0; j < MAXPLAYERS; j++)
                if (wbs.players[i].ingame && wbs.players[j].ingame)
                    dmfrags[i][j] = WI_Clamp99(wbs.players[i].frags[j]);
        WI_DeathmatchTotals();
        WI_Sound("weapons/rocklx");
        stage = 4;
    }
    switch (stage) {
    case 2: {
        if (!(wiclock & 3)) WI_Sound("weapons/pistol");
        bool changed = false;
        for (int i = 0; i < MAXPLAYERS; i++)
            for (int j = 0; j < MAXPLAYERS; j++) {
                if (!wbs.players[i].ingame || !wbs.players[j].ingame) continue;
                // Frags can be negative, so each cell moves by one in either direction. The stage
                // ends on the first tic in which no cell had to move.
                int final = WI_Clamp99(wbs.players[i].frags[j]);
                if (dmfrags[i][j] != final) {
                    dmfrags[i][j] += dmfrags[i][j] < final ? 1 : -1;
                    changed = true;
                }
            }
        WI_DeathmatchTotals();
        if (!changed) {
            WI_Sound("weapons/rocklx");
            stage++;
        }
        break;
    }
    case 4:
        if (acceleration) WI_StatsDone("players/male/gibbed");
        break;
    default: WI_PauseStage();
    }
}

static void WI_CheckAcceleration() {
    for (int i = 0; i < MAXPLAYERS; i++) {
        // Any player in the game can speed things up, not just the one at this console.
        if (!PlayerInGame[i]) continue;
        int buttons = players[i].cmd.buttons;
        bool attack = buttons & TCB_ATTACK, use = buttons & TCB_USE;
        if (attack && !heldattack[i]) acceleration = true;
        if (use && !helduse[i]) acceleration = true;
        heldattack[i] = attack;
        helduse[i] = use;
    }
}

// The record is copied, so the caller's needn't outlive this call, though pointers inside it would
// still be shared.
void WI_Begin(const LevelCompletion *record) {
    wbs = *record;
    me = wbs.consoleplayer >= 0 && wbs.consoleplayer < MAXPLAYERS ? wbs.consoleplayer : 0;
    acceleration = false;
    wiclock = countdown = 0;
    // Buttons count as already held, so a player still firing when the level ends doesn't skip the
    // statistics; the button must be released first.
    for (int i = 0; i < MAXPLAYERS; i++) heldattack[i] = helduse[i] = true;
    // An intermission still open gives its pictures back before new ones are added to the same
    // list.
    if (begun) WI_ReleasePictures();
    WI_LoadPictures();
    state = STATCOUNT;
    stage = 1;
    pausecount = PAUSETICS;
    if (G_Deathmatch()) {
        memset(dmfrags, 0, sizeof dmfrags);
        memset(dmtotals, 0, sizeof dmtotals);
    } else if (NetGame) {
        dofrags = false;
        for (int i = 0; i < MAXPLAYERS; i++) {
            cntpkills[i] = cntpitems[i] = cntpsecrets[i] = cntfrags[i] = 0;
            // WI_FragSum reads wbs, so the record must have been copied by now.
            if (wbs.players[i].ingame && WI_FragSum(i)) dofrags = true;
        }
    } else {
        // -1 means "not counted yet" and keeps the numbers off the screen.
        cntkills = cntitems = cntsecrets = cnttime = cntpar = -1;
    }
    V_ApplyScreenBlend(0, 0, 0, 0);
    S_SilenceAll();
    S_HaltAllSequences();
}

void WI_Tick() {
    if (!begun) return;
    wiclock++;
    // The music starts with the first tic rather than in WI_Begin.
    if (wiclock == 1) S_PlayMusic(WI_Commercial() ? "d_dm2int" : "d_inter", true);
    WI_CheckAcceleration();
    switch (state) {
    case NOSTATE:
        WI_UpdateAnimations();
        if (--countdown <= 0) WI_End();
        break;
    case SHOWNEXTLOC:
        WI_UpdateAnimations();
        if (--countdown <= 0 || acceleration) WI_EnterNoState();
        else pointeron = (countdown & 31) < 20;
        break;
    case STATCOUNT:
        if (G_Deathmatch()) WI_TickDeathmatch();
        else if (NetGame) WI_TickCoop();
        else WI_TickSingle();
        break;
    }
}

//
// Drawing the statistics.
//

static int WI_NumberHeight() { return pics.num[0] ? pics.num[0]->height : 12; }

static void WI_DrawSingle() {
    WI_DrawBackground();
    WI_DrawFinished();
    // Rows are one and a half digits apart: a digit height of 12 gives 18, so the rows lie at 50,
    // 68 and 86.
    int lh = 3 * WI_NumberHeight() / 2, y = 50;
    const Patch *labels[3] = {pics.kills, pics.items, pics.secret};
    const int counts[3] = {cntkills, cntitems, cntsecrets};
    const int totals[3] = {wbs.maxkills, wbs.maxitems, wbs.maxsecrets};
    for (int i = 0; i < 3; i++, y += lh) {
        if (labels[i]) V_DrawPatchVirtual(DM_NORMAL, 50, y, &Screen, labels[i]);
        WI_DrawPercent(270, y, counts[i], totals[i]);
    }
    if (pics.time) V_DrawPatchVirtual(DM_NORMAL, 16, 168, &Screen, pics.time);
    WI_DrawTime(144, 168, cnttime);
    // A par time of zero means that the level has none, and its label and number are left out.
    if (wbs.partime) {
        if (pics.par) V_DrawPatchVirtual(DM_NORMAL, 176, 168, &Screen, pics.par);
        WI_DrawTime(304, 168, cntpar);
    }
}

static void WI_DrawCoop() {
    WI_DrawBackground();
    WI_DrawFinished();
    int facew = pics.facebg ? pics.facebg->width : 24;
    // Three columns are shifted right by 32 pixels to look centred; four need that room. With a
    // face 36 wide and frags shown, x0 is 50 and the columns end at 114, 178, 242 and 306.
    int x0 = 32 + facew / 2 + (dofrags ? 0 : 32), y = 50;
    const int spacing = 64;
    const Patch *headers[4] = {pics.kills, pics.items, pics.secrets, dofrags ? pics.frags : nullptr};
    for (int c = 0; c < 4; c++)
        if (headers[c])
            V_DrawPatchVirtual(DM_NORMAL, x0 + (c + 1) * spacing - headers[c]->width, y, &Screen, headers[c]);
    y += WI_NumberHeight() + 4;
    for (int i = 0; i < MAXPLAYERS; i++) {
        if (!wbs.players[i].ingame) continue;
        if (pics.facebg) {
            // The translated draw below takes its colours from this global, so it must be set for
            // each player before the call.
            TextColorTable = V_Translation(TRANSLATION_PLAYER0 + i);
            V_DrawPatchVirtual(DM_TRANSLATED, x0 - facew, y, &Screen, pics.facebg);
        }
        if (i == me && pics.face) V_DrawPatchVirtual(DM_NORMAL, x0 - facew, y, &Screen, pics.face);
        WI_DrawPercent(x0 + spacing, y + 10, cntpkills[i], wbs.maxkills);
        WI_DrawPercent(x0 + 2 * spacing, y + 10, cntpitems[i], wbs.maxitems);
        WI_DrawPercent(x0 + 3 * spacing, y + 10, cntpsecrets[i], wbs.maxsecrets);
        if (dofrags) WI_DrawNumber(x0 + 4 * spacing, y + 10, cntfrags[i], 0);
        y += 33;
    }
}

static void WI_DrawDeathmatch() {
    WI_DrawBackground();
    WI_DrawFinished();
    HU_DrawScoreboard(me);
}

void WI_Draw() {
    if (!begun || !pics.background) return;
    switch (state) {
    case STATCOUNT:
        if (G_Deathmatch()) WI_DrawDeathmatch();
        else if (NetGame) WI_DrawCoop();
        else WI_DrawSingle();
        break;
    case NOSTATE:
        // During the final countdown the mark stays lit instead of stopping at whatever phase the
        // blinking had reached.
        pointeron = true;
        WI_DrawShowNextLoc();
        break;
    default: WI_DrawShowNextLoc();
    }
}

// Testing begun first tells the final countdown, NOSTATE, apart from no intermission at all, as
// both leave state at -1.
int WI_State() { return begun ? state : -2; }

void WI_ResetIntermission() {
    numloaded = 0;  // the zone that held them is going
    pics = WiPictures{};
    numanims = 0;
    // Freed before the struct is cleared, since clearing it first would lose the surface.
    V_FreeCanvas(&backcanvas);
    backcanvas = Canvas{};
    state = NOSTATE;
    begun = false;
    acceleration = false;
    wiclock = countdown = 0;
    cv_percents = nullptr;
}
