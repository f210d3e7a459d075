// am_map: the automap: its window over the level, zoom and pan, marks, colours and the line drawer.
#include "am_map.h"

#include <climits>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "c_cmds.h"
#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_keys.h"
#include "d_player.h"
#include "d_title.h"
#include "g_level.h"
#include "g_rules.h"
#include "g_state.h"
#include "hu_font.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_main.h"
#include "st_stuff.h"
#include "v_palette.h"
#include "v_text.h"
#include "v_video.h"
#include "z_zone.h"

#define NUMMARKS 10
// Factors in 16.16 fixed point: 66846 / 65536 is about 1.02, and 64250 / 65536 is about 1 / 1.02,
// so a tic of zooming in and a tic of zooming out nearly cancel.
#define ZOOM_IN 66846    // 1.02
#define ZOOM_OUT 64250   // 0.98
#define INITSCALE 13107  // 0.2

// Status-bar notifications: the map opened (the panel is drawn again in full) or closed.
#define AM_MSGENTERED 0x616D6500
#define AM_MSGEXITED 0x616D7800

static bool mapopen;
static bool follow = true, grid, bigstate;
// False from AM_Open to AM_Close, which lets a second AM_Open close the earlier session first.
static bool stopped = true;
// Runs 0, 1, 2 and back to 0: 1 shows every line, 2 adds the things.
static int cheatlevel;

// Zero until the map is first opened and again after a reset; AM_SetScale then falls back to the
// screen size.
static int fleft, ftop, fw, fh;  // frame window in pixels
static Fixed wx, wy, ww, wh;     // map window: lower-left corner and size in map units
// Bounding box of the level's vertexes, which limits both the pan and the smallest scale.
static Fixed minx, miny, maxx, maxy;
// scale is frame pixels per map unit in 16.16 and invscale its reciprocal. Code that changes one
// has to change the other, since the window size comes from invscale and the drawing from scale.
static Fixed scale = INITSCALE, invscale, minscale, maxscale;
static Fixed zoomscale = FRACUNIT, zoominv = FRACUNIT;  // per-tic multipliers of scale and 1/scale
// Map distance the window moves per tic while an arrow key is held.
static Fixed panx, pany;
static Fixed savedx, savedy, savedw, savedh;  // the big-state window
// INT_MAX in lastx stands for no position, so the next tick centres on the player even if he has
// not moved.
static Fixed lastx = INT_MAX, lasty;          // last followed position
// Centres of the marks in map coordinates. -1 in markx means an empty slot; marky is then not
// looked at.
static Fixed markx[NUMMARKS], marky[NUMMARKS];
static int nextmark;
static const Patch *markdigits[NUMMARKS];
// Chosen when the map opens and null after a reset; its body may be null as well, so users test
// both.
static Player *followed;
static int mapclock;
// Name of the level the bounds and scale limits were computed for.
static char boundslevel[9];

// Values ready to be written to the screen, not RGB. They are chosen when the map is toggled, so a
// changed colour setting shows at the next toggle.
struct MapColours {
    uint32_t background, your, invisible, wall, secret, twosided, floorchange, ceilingchange, locked, thing,
        grid, crosshair, notseen;
};
static MapColours colours;

static CVar *cv_rotate, *cv_overlay, *cv_showsecrets, *cv_showmonsters, *cv_showtime, *cv_customcolors;

// clang-format off
struct MapLine { Fixed x1, y1, x2, y2; };
// Coordinates are 16.16 map units with the nose along positive x, which is angle 0. The tip at
// 1198372 lies about 18.3 units from the centre.
static const MapLine playerarrow[] = {
    {-1048576, 0, 1198372, 0}, {1198372, 0, 599186, 299593}, {1198372, 0, 599186, -299593},
    {-1048576, 0, -1348168, 299593}, {-1048576, 0, -1348168, -299593},
    {-748983, 0, -1048576, 299593}, {-748983, 0, -1048576, -299593},
};
static const MapLine cheatarrow[] = {
    {-1048576, 0, 1198372, 0}, {1198372, 0, 599186, 199728}, {1198372, 0, 599186, -199728},
    {-1048576, 0, -1348168, 199728}, {-1048576, 0, -1348168, -199728},
    {-748983, 0, -1048576, 199728}, {-748983, 0, -1048576, -199728},
    {-599186, 0, -599186, -199728}, {-599186, -199728, -399458, -199728},
    {-399458, -199728, -399458, 299593}, {-199728, 0, -199728, -199728},
    {-199728, -199728, 0, -199728}, {0, -199728, 0, 299593}, {199728, 299593, 199728, -171196},
    {199728, -171196, 237177, -208645}, {237177, -208645, 319565, -171196},
};
// Given at unit size, unlike the arrows: AM_DrawThings scales it by 16, which puts the tip 16 map
// units from the thing.
static const MapLine thingtriangle[] = {
    {-32768, -45875, 65536, 0}, {65536, 0, -32768, 45875}, {-32768, 45875, -32768, -45875},
};
// clang-format on

//
// Colours.
//

static uint32_t AM_TextColour(const char *text) { return V_ScreenPixel(V_ParseColor(nullptr, text)); }
static uint32_t AM_CvarColour(const char *name, const char *fallback) {
    CVar *cvar = C_LookupCVar(name);
    return AM_TextColour(cvar ? cvar->text : fallback);
}

static void AM_ChooseColours() {
    MapColours &c = colours;
    // The overlay shares colours between several kinds of line. Background and crosshair keep
    // their old values here, since AM_Draw uses neither while the view is visible.
    if (ViewActive) {  // overlay
        c.your = AM_CvarColour("am_ovyourcolor", "fc e8 d8");
        c.wall = c.secret = AM_CvarColour("am_ovwallcolor", "00 ff 00");
        c.thing = AM_CvarColour("am_ovthingcolor", "e8 88 00");
        c.floorchange = c.ceilingchange = c.locked = AM_CvarColour("am_ovotherwallscolor", "00 88 44");
        c.twosided = c.notseen = AM_CvarColour("am_ovunseencolor", "00 22 6e");
        c.invisible = c.your;
        return;
    }
    if (C_CachedValue(&cv_customcolors, "am_usecustomcolors", 1) != 0) {
        CVar *back = C_LookupCVar("am_backcolor");
        uint32_t rgb = V_ParseColor(nullptr, back ? back->text : "6c 54 40");
        c.background = V_ScreenPixel(rgb);
        // The colour for invisible players lies close to the background: each channel moves down
        // by 16, or up by 16 if it is below 16 and would go negative. Background 6c 54 40 gives 5c
        // 44 30.
        uint32_t inv = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            int v = (rgb >> shift) & 255;
            inv |= uint32_t(v >= 16 ? v - 16 : v + 16) << shift;
        }
        c.invisible = V_ScreenPixel(inv);
        c.your = AM_CvarColour("am_yourcolor", "fc e8 d8");
        c.wall = c.secret = AM_CvarColour("am_wallcolor", "2c 18 08");
        c.twosided = AM_CvarColour("am_tswallcolor", "88 88 88");
        c.floorchange = AM_CvarColour("am_fdwallcolor", "88 70 58");
        c.ceilingchange = AM_CvarColour("am_cdwallcolor", "4c 38 20");
        c.thing = AM_CvarColour("am_thingcolor", "fc fc fc");
        c.grid = AM_CvarColour("am_gridcolor", "8b 5a 2b");
        c.crosshair = AM_CvarColour("am_xhaircolor", "80 80 80");
        c.notseen = AM_CvarColour("am_notseencolor", "6c 6c 6c");
        c.locked = AM_CvarColour("am_lockedcolor", "00 00 98");
        return;
    }
    c.background = AM_TextColour("00 00 00");
    c.your = AM_TextColour("ff ff ff");
    c.invisible = AM_TextColour("10 10 10");
    c.wall = c.secret = AM_TextColour("fc 00 00");
    c.twosided = AM_TextColour("80 80 80");
    c.floorchange = AM_TextColour("bc 78 48");
    c.ceilingchange = c.locked = AM_TextColour("fc fc 00");
    c.thing = AM_TextColour("74 fc 6c");
    c.grid = AM_TextColour("4c 4c 4c");
    c.crosshair = AM_TextColour("80 80 80");
    c.notseen = AM_TextColour("6c 6c 6c");
}

//
// The window over the level.
//

static int AM_StatusTop() { return ST_Top(); }

// Takes the console player, or the first player in the game if he is not in it. With nobody in the
// game the console player stays chosen.
static void AM_ChooseFollowed() {
    followed = &players[ConsolePlayer];
    if (!PlayerInGame[ConsolePlayer])
        for (int i = 0; i < MAXPLAYERS; i++)
            if (PlayerInGame[i]) {
                followed = &players[i];
                break;
            }
}

// Clears the marks, measures the level and derives the scale limits from it. AM_Open calls this
// when the level name changes, before it uses invscale.
static void AM_InitLevel() {
    for (int i = 0; i < NUMMARKS; i++) markx[i] = -1;
    nextmark = 0;
    if (numvertexes > 0) {
        minx = miny = INT_MAX;
        maxx = maxy = INT_MIN;
        for (int i = 0; i < numvertexes; i++) {
            Fixed x = vertexes[i].x, y = vertexes[i].y;
            if (x < minx) minx = x;
            if (x > maxx) maxx = x;
            if (y < miny) miny = y;
            if (y > maxy) maxy = y;
        }
    } else {  // nothing to bound: a small square about the origin
        minx = miny = -64 * FRACUNIT;
        maxx = maxy = 64 * FRACUNIT;
    }
    int screenw = Screen.width, screenh = AM_StatusTop();
    // Subtracted in 64 bits, because a level reaching from one end of the coordinate range to the
    // other is wider than a Fixed can hold.
    Fixed boundw = M_ClampFixed(int64_t(maxx) - minx), boundh = M_ClampFixed(int64_t(maxy) - miny);
    // At least one map unit, so that a level whose vertexes lie on one line does not lead to a
    // division by zero below.
    if (boundw < FRACUNIT) boundw = FRACUNIT;
    if (boundh < FRACUNIT) boundh = FRACUNIT;
    // The smaller ratio is the one at which both directions fit. A level 4096 by 2048 units on a
    // 320 by 168 frame gives 0.078 and 0.082, so 0.078 is used.
    Fixed a = DivFixed(screenw << FRACBITS, boundw), b = DivFixed(screenh << FRACBITS, boundh);
    minscale = a < b ? a : b;
    // At the closest zoom 32 map units fill the height above the status bar.
    maxscale = DivFixed(screenh << FRACBITS, 32 * FRACUNIT);
    // Starts about 1.43 times closer than the whole-level view, unless that would pass the closest
    // zoom.
    scale = DivFixed(minscale, 45875);  // 0.7
    if (scale > maxscale) scale = minscale;
    invscale = DivFixed(FRACUNIT, scale);
}

// Keeps the window's centre inside the level after a pan.
static void AM_PlaceWindow() {
    // Panning by hand ends following. Clearing lastx makes the window centre on the player again
    // when following is turned back on.
    if (panx || pany) {
        follow = false;
        lastx = INT_MAX;
    }
    wx += panx;
    wy += pany;
    // The centre is held inside the bounds, not the edges, so up to half the window may show empty
    // space. The sums are 64-bit because wx + ww / 2 can pass the end of the Fixed range.
    if (int64_t(wx) + ww / 2 > maxx) wx = maxx - ww / 2;
    else if (int64_t(wx) + ww / 2 < minx) wx = minx - ww / 2;
    if (int64_t(wy) + wh / 2 > maxy) wy = maxy - wh / 2;
    else if (int64_t(wy) + wh / 2 < miny) wy = miny - wh / 2;
}

// The window's size for the frame at the current scale, about its centre.
static void AM_FitWindow(int width, int height) {
    Fixed cx = wx + ww / 2, cy = wy + wh / 2;
    ww = MulFixed(width << FRACBITS, invscale);
    wh = MulFixed(height << FRACBITS, invscale);
    wx = cx - ww / 2;
    wy = cy - wh / 2;
}

// The reciprocal is computed afresh from the limited scale instead of being multiplied along with
// it, so the two do not drift apart during a long zoom.
static void AM_SetScale(Fixed s) {
    scale = s < minscale ? minscale : s > maxscale ? maxscale : s;
    invscale = DivFixed(FRACUNIT, scale);
    AM_FitWindow(fw ? fw : Screen.width, fh ? fh : AM_StatusTop());
}

static void AM_CentreOn(Fixed x, Fixed y) {
    wx = x - ww / 2;
    wy = y - wh / 2;
}

// The status bar takes the message in the form of a key-up event, with the message number where
// the key would be.
static void AM_Notify(int data) {
    Event ev = {EV_KEYUP, data, 0, 0};
    ST_HandleEvent(&ev);
}

void AM_Open() {
    if (!stopped) AM_Close();
    stopped = false;
    char name[9];
    snprintf(name, sizeof name, "%.8s", CurrentLevel.mapname);
    // Reopening the map on the same level skips this, so its marks and zoom survive being closed.
    if (strcmp(name, boundslevel) != 0) {
        AM_InitLevel();
        memcpy(boundslevel, name, sizeof boundslevel);
    }
    mapopen = true;
    lastx = INT_MAX;
    mapclock = 0;
    panx = pany = 0;
    zoomscale = zoominv = FRACUNIT;
    fw = Screen.width;
    fh = AM_StatusTop();
    ww = MulFixed(fw << FRACBITS, invscale);
    wh = MulFixed(fh << FRACBITS, invscale);
    AM_ChooseFollowed();
    if (followed->body) AM_CentreOn(followed->body->x, followed->body->y);
    // The pan was zeroed above, so this leaves following as it is and just holds the centre inside
    // the level.
    AM_PlaceWindow();
    savedx = wx, savedy = wy, savedw = ww, savedh = wh;
    AM_Notify(AM_MSGENTERED);
    for (int i = 0; i < NUMMARKS; i++) {
        char lump[16];
        snprintf(lump, sizeof lump, "AMMNUM%d", i);
        // Static while the map is open, so the digits cannot be purged between frames; AM_Close
        // hands them back to the cache.
        markdigits[i] = V_CachePatchName(lump, PU_STATIC);
    }
}

// Releases the digits, tells the status bar, and restores the player's view, which a full-screen
// map had turned off. Clearing the pointers keeps purgeable patches from being used afterwards.
void AM_Close() {
    for (const Patch *&digit : markdigits) {
        if (digit) Z_ChangeTag(digit, PU_CACHE);
        digit = nullptr;
    }
    mapopen = false;
    AM_Notify(AM_MSGEXITED);
    stopped = true;
    R_RedrawBorder();
    ViewActive = true;
}

bool AM_Active() { return mapopen; }
bool AM_CoversView() { return mapopen && !ViewActive; }

// With am_overlay set, successive calls go from closed to overlay to full screen to closed;
// without it, from closed to full screen to closed.
static void Cmd_ToggleMap(Player *, int, char **) {
    if (RunState != RS_LEVEL) return;
    bool overlay = C_CachedValue(&cv_overlay, "am_overlay") != 0;
    if (mapopen) {
        if (overlay && ViewActive) {
            ViewActive = false;
        } else {
            AM_Close();
            return;
        }
    } else {
        AM_Open();
        ViewActive = overlay;
    }
    // Comes after ViewActive is settled, because that flag decides between the overlay colours and
    // the full-screen ones.
    AM_ChooseColours();
}

//
// Keys and ticks.
//

static void AM_ToggleBigState() {
    // Switches between the whole level and the window saved just before. Going back restores the
    // saved size, but a followed player takes precedence over the saved position.
    bigstate = !bigstate;
    if (bigstate) {
        savedx = wx, savedy = wy, savedw = ww, savedh = wh;
        AM_SetScale(minscale);
    } else {
        ww = savedw, wh = savedh;
        if (follow && followed && followed->body) AM_CentreOn(followed->body->x, followed->body->y);
        else wx = savedx, wy = savedy;
        // The frame width divided by the restored window width gives the scale back: 320 pixels
        // over 1024 units is 0.3125. The frame may have changed size meanwhile, so the old scale
        // is not stored.
        scale = DivFixed((fw ? fw : Screen.width) << FRACBITS, ww);
        invscale = DivFixed(FRACUNIT, scale);
    }
}

// Returns true when the map has used the key. Releases are handled even with the map closed, so a
// held zoom or pan can end, and they return false so that other handlers see them too.
bool AM_HandleEvent(const Event *ev) {
    int key = ev->data1;
    if (!mapopen || ev->type == EV_KEYUP) {
        if (ev->type != EV_KEYUP) return false;
        switch (key) {
        case KEY_MINUS:
        case KEY_EQUALS:
        case KEY_KPMINUS:
        case KEY_KPPLUS: zoomscale = zoominv = FRACUNIT; break;
        case KEY_LEFTARROW:
        case KEY_RIGHTARROW:
            if (!follow) panx = 0;
            break;
        case KEY_UPARROW:
        case KEY_DOWNARROW:
            if (!follow) pany = 0;
            break;
        }
        return false;
    }
    if (ev->type != EV_KEYDOWN) return false;
    bool taken = false;
    // Four frame pixels per tic, expressed in map units: at a scale of 0.5 that is 8 units.
    // Panning thus looks equally fast at every zoom.
    Fixed step = MulFixed(4 * FRACUNIT, invscale);
    switch (key) {
    case KEY_0:
        AM_ToggleBigState();
        taken = true;
        break;
    case KEY_MINUS:
    case KEY_KPMINUS:
        zoomscale = ZOOM_OUT;
        zoominv = ZOOM_IN;
        taken = true;
        break;
    case KEY_EQUALS:
    case KEY_KPPLUS:
        zoomscale = ZOOM_IN;
        zoominv = ZOOM_OUT;
        taken = true;
        break;
    case KEY_LEFTARROW:
    case KEY_RIGHTARROW:
    case KEY_UPARROW:
    case KEY_DOWNARROW:
        // While following, the arrows are left untaken and pass on to the other handlers.
        if (!follow) {
            if (key == KEY_LEFTARROW) panx = -step;
            if (key == KEY_RIGHTARROW) panx = step;
            if (key == KEY_UPARROW) pany = step;
            if (key == KEY_DOWNARROW) pany = -step;
            taken = true;
        }
        break;
    default:
        switch (ev->data2) {
        case 'f':
            follow = !follow;
            lastx = INT_MAX;
            C_Print(PRINT_HIGH, "%s\n", P_Message(follow ? MSG_AMSTR_FOLLOWON : MSG_AMSTR_FOLLOWOFF));
            taken = true;
            break;
        case 'g':
            grid = !grid;
            C_Print(PRINT_HIGH, "%s\n", P_Message(grid ? MSG_AMSTR_GRIDON : MSG_AMSTR_GRIDOFF));
            taken = true;
            break;
        case 'm':
            C_Print(PRINT_HIGH, "%s %d\n", P_Message(MSG_AMSTR_MARKEDSPOT), nextmark);
            // Marks the centre of the window. After slot 9 the index returns to 0 and the oldest
            // mark is overwritten.
            markx[nextmark] = wx + ww / 2;
            marky[nextmark] = wy + wh / 2;
            nextmark = (nextmark + 1) % NUMMARKS;
            taken = true;
            break;
        case 'c':
            for (int i = 0; i < NUMMARKS; i++) markx[i] = -1;
            nextmark = 0;
            C_Print(PRINT_HIGH, "%s\n", P_Message(MSG_AMSTR_MARKSCLEARED));
            taken = true;
            break;
        }
    }
    // Stands after the switch so that the cheat matcher also sees letters the map has already used
    // as commands. Because of the short circuit, deathmatch does not feed the matcher at all.
    if (!G_Deathmatch() && C_MatchCheat(&AutomapCheat, ev->data2)) {
        cheatlevel = (cheatlevel + 1) % 3;
        taken = true;
    }
    return taken;
}

void AM_Tick() {
    // Cleared even when the map is closed, so that an old request cannot shut a map opened later.
    if (AutomapCloseRequest) {
        AutomapCloseRequest = false;
        if (mapopen) AM_Close();
    }
    if (!mapopen) return;
    mapclock++;
    if (follow && followed && followed->body) {
        const Actor *body = followed->body;
        if (body->x != lastx || body->y != lasty) {
            // Rounds the player's position down to a whole pixel at this scale, so the window
            // follows in pixel steps. At scale 0.5, x = 101 becomes 50.5 pixels, then 50, then 100
            // map units.
            Fixed px = MulFixed(MulFixed(body->x, scale) & ~(FRACUNIT - 1), invscale);
            Fixed py = MulFixed(MulFixed(body->y, scale) & ~(FRACUNIT - 1), invscale);
            AM_CentreOn(px, py);
            lastx = body->x;
            lasty = body->y;
        }
    }
    // zoominv serves just as the sign that a zoom key is held; AM_SetScale works out the
    // reciprocal itself.
    if (zoominv != FRACUNIT) AM_SetScale(MulFixed(scale, zoomscale));
    if (panx || pany) AM_PlaceWindow();
}

//
// Drawing.
//

static uint32_t drawcolour;
static byte *framebase;
// In bytes for both pixel formats: rows are found through a byte pointer, and the cast to 32 bits
// comes afterwards.
static int framepitch;

// Does no clipping. Callers must pass x in 0 to fw - 1 and y in 0 to fh - 1, counted from the
// frame's corner.
static void AM_PutPixel(int x, int y) {
    byte *row = framebase + ptrdiff_t(y + ftop) * framepitch;
    if (Screen.is8bit) row[x + fleft] = byte(drawcolour);
    else reinterpret_cast<uint32_t *>(row)[x + fleft] = drawcolour;
}

// One bit per edge, so the codes of two ends can be combined: a common bit means both lie beyond
// the same edge and nothing of the line can show.
enum { OUT_LEFT = 1, OUT_RIGHT = 2, OUT_BOTTOM = 4, OUT_TOP = 8 };
static int AM_Outcode(int64_t x, int64_t y) {
    int code = 0;
    if (y < 0) code |= OUT_TOP;
    if (y >= fh) code |= OUT_BOTTOM;
    if (x < 0) code |= OUT_LEFT;
    if (x >= fw) code |= OUT_RIGHT;
    return code;
}

// A segment in frame pixels, clipped to the frame and drawn with a Bresenham walk.
static void AM_DrawFrameLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    int c1 = AM_Outcode(x1, y1), c2 = AM_Outcode(x2, y2);
    // Each round moves one outside end onto an edge. An end in a corner region needs two rounds;
    // the limit stops the loop if rounding keeps an end outside.
    for (int guard = 0; (c1 | c2) && guard < 8; guard++) {
        if (c1 & c2) return;
        int code = c1 ? c1 : c2;
        // Far ends make products beyond 64 bits: the crossing is found in floating point, and
        // an end that rounding leaves outside is caught by the outcodes again.
        double dx = double(x2 - x1), dy = double(y2 - y1);
        int64_t x, y;
        // The divisor cannot be zero: with equal y both ends would be above the frame and the test
        // for a common bit would have returned. From (0, -100) to (100, 100) the crossing is x = 0
        // + 100 * 100 / 200 = 50.
        if (code & OUT_TOP) {
            x = x1 + int64_t(dx * double(0 - y1) / dy);
            y = 0;
        } else if (code & OUT_BOTTOM) {
            x = x1 + int64_t(dx * double(fh - 1 - y1) / dy);
            y = fh - 1;
        } else if (code & OUT_RIGHT) {
            y = y1 + int64_t(dy * double(fw - 1 - x1) / dx);
            x = fw - 1;
        } else {
            y = y1 + int64_t(dy * double(0 - x1) / dx);
            x = 0;
        }
        // The second end is picked only when c1 is 0, and code is not 0, so equality identifies
        // the end to replace.
        if (code == c1) {
            x1 = x, y1 = y;
            c1 = AM_Outcode(x1, y1);
        } else {
            x2 = x, y2 = y;
            c2 = AM_Outcode(x2, y2);
        }
    }
    if (c1 | c2) return;  // rounding left an end outside: nothing is written
    int x = int(x1), y = int(y1);
    int dx = int(x2 - x1), dy = int(y2 - y1);
    // Doubled lengths keep the halves in the error term exact. From (0, 0) to (4, 2), ax is 8, ay
    // is 4 and d starts at 0; the pixels are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    int ax = 2 * (dx < 0 ? -dx : dx), ay = 2 * (dy < 0 ? -dy : dy);
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    if (ax > ay) {
        int d = ay - ax / 2;
        for (;;) {
            AM_PutPixel(x, y);
            if (x == int(x2)) return;
            if (d >= 0) {
                y += sy;
                d -= ax;
            }
            x += sx;
            d += ay;
        }
    }
    // Steep lines step in y, as do exact diagonals. A line of zero length also comes here, draws
    // its one pixel and returns.
    int d = ax - ay / 2;
    for (;;) {
        AM_PutPixel(x, y);
        if (y == int(y2)) return;
        if (d >= 0) {
            x += sx;
            d -= ay;
        }
        y += sy;
        d += ax;
    }
}

static bool AM_Rotating() { return C_CachedValue(&cv_rotate, "am_rotate") != 0; }

// Turns a map point about the followed player by a quarter turn minus the player's angle.
static void AM_Rotate(Fixed *x, Fixed *y, Angle a, Fixed ox, Fixed oy) {
    // A positive angle turns counterclockwise: ANG90 takes an offset of (1, 0) to (0, 1). Offsets
    // and products are 64-bit, since two points may lie farther apart than a Fixed holds, and the
    // result is clamped to the range.
    int fine = int(a >> ANGLETOFINESHIFT);
    int64_t dx = int64_t(*x) - ox, dy = int64_t(*y) - oy;
    int64_t rx = (dx * CosineTable[fine] - dy * SineTable[fine]) >> FRACBITS;
    int64_t ry = (dx * SineTable[fine] + dy * CosineTable[fine]) >> FRACBITS;
    *x = M_ClampFixed(rx + ox);
    *y = M_ClampFixed(ry + oy);
}

static void AM_MapRotate(Fixed *x, Fixed *y) {
    if (!AM_Rotating() || !followed || !followed->body) return;
    const Actor *body = followed->body;
    // Turns the direction the player faces to straight up. Facing east (0) needs a quarter turn,
    // facing north none; for west the unsigned subtraction wraps to 270 degrees, which is correct.
    AM_Rotate(x, y, ANG90 - body->angle, body->x, body->y);
}

// Two 16.16 numbers multiply to 32 fraction bits, and the shift by 32 leaves whole pixels: 100
// units right of wx at scale 0.5 is column 50.
static int64_t AM_FrameX(Fixed mx) { return ((int64_t(mx) - wx) * scale) >> 32; }
// Map y grows upward and frame y downward. The window's lower edge falls on row fh, just outside
// the frame, where the clipper deals with it.
static int64_t AM_FrameY(Fixed my) { return fh - (((int64_t(my) - wy) * scale) >> 32); }

static void AM_DrawMapLine(Fixed x1, Fixed y1, Fixed x2, Fixed y2, uint32_t colour) {
    drawcolour = colour;
    AM_DrawFrameLine(AM_FrameX(x1), AM_FrameY(y1), AM_FrameX(x2), AM_FrameY(y2));
}

static void AM_DrawGrid() {
    const int64_t cell = 128 * FRACUNIT;
    int64_t start = wx, end = int64_t(wx) + ww;
    // Moves start up to the next multiple of 128 units from the blockmap origin. The remainder
    // takes the sign of the dividend, hence two cases: with origin 0, a start of 100 moves on by
    // 28 to 128, and -100 moves on by 100 to 0.
    int64_t off = (start - bmaporgx) % cell;
    if (off) start += off > 0 ? cell - off : -off;
    for (int64_t x = start; x < end; x += cell)
        AM_DrawMapLine(Fixed(x), wy, Fixed(x), M_ClampFixed(int64_t(wy) + wh), colours.grid);
    start = wy, end = int64_t(wy) + wh;
    off = (start - bmaporgy) % cell;
    if (off) start += off > 0 ? cell - off : -off;
    for (int64_t y = start; y < end; y += cell)
        AM_DrawMapLine(wx, Fixed(y), M_ClampFixed(int64_t(wx) + ww), Fixed(y), colours.grid);
}

static void AM_DrawWalls() {
    bool allmap = followed && followed->powers[pw_allmap];
    for (int i = 0; i < numlines; i++) {
        const Line *line = &lines[i];
        Fixed x1 = line->v1->x, y1 = line->v1->y, x2 = line->v2->x, y2 = line->v2->y;
        AM_MapRotate(&x1, &y1);
        AM_MapRotate(&x2, &y2);
        // Lines already seen, or all of them with the cheat, get a colour by kind. Otherwise the
        // all-map power shows the unseen ones in a single colour, still leaving out those flagged
        // as not to be drawn.
        if (cheatlevel || (line->flags & ML_MAPPED)) {
            if ((line->flags & ML_DONTDRAW) && !cheatlevel) continue;
            uint32_t colour;
            // The order matters: one-sided lines must be settled first, because the height tests
            // read backsector. A secret line looks like a wall unless the cheat is on, and a
            // two-sided line with equal heights is left out without it.
            if (!line->backsector || line->special == 39) colour = colours.wall;
            else if (line->flags & ML_SECRET) colour = cheatlevel ? colours.secret : colours.wall;
            else if (line->special == 13 || line->special == 83) colour = colours.locked;
            else if (line->backsector->floorheight != line->frontsector->floorheight)
                colour = colours.floorchange;
            else if (line->backsector->ceilingheight != line->frontsector->ceilingheight)
                colour = colours.ceilingchange;
            else if (cheatlevel) colour = colours.twosided;
            else continue;
            AM_DrawMapLine(x1, y1, x2, y2, colour);
        } else if (allmap && !(line->flags & ML_DONTDRAW)) {
            AM_DrawMapLine(x1, y1, x2, y2, colours.notseen);
        }
    }
}

// A vector shape scaled, turned by angle and placed at (x, y).
static void AM_DrawShape(const MapLine *shape, int count, Fixed shapescale, Angle angle, Fixed x, Fixed y,
                         uint32_t colour) {
    for (int i = 0; i < count; i++) {
        Fixed x1 = shape[i].x1, y1 = shape[i].y1, x2 = shape[i].x2, y2 = shape[i].y2;
        // Zero means that the shape is already in map units, as with the arrows.
        if (shapescale) {
            x1 = MulFixed(x1, shapescale), y1 = MulFixed(y1, shapescale);
            x2 = MulFixed(x2, shapescale), y2 = MulFixed(y2, shapescale);
        }
        // Turned about the shape's own origin before it is moved to its place; the other order
        // would swing it around the map.
        AM_Rotate(&x1, &y1, angle, 0, 0);
        AM_Rotate(&x2, &y2, angle, 0, 0);
        AM_DrawMapLine(x1 + x, y1 + y, x2 + x, y2 + y, colour);
    }
}

static void AM_DrawPlayers() {
    bool rotate = AM_Rotating();
    if (!NetGame) {
        if (!followed || !followed->body) return;
        const Actor *body = followed->body;
        // On a rotating map the followed player is the centre of the turn, so his position needs
        // no change and his arrow points straight up.
        Angle angle = rotate ? ANG90 : body->angle;
        if (cheatlevel)
            AM_DrawShape(cheatarrow, int(std::size(cheatarrow)), 0, angle, body->x, body->y, colours.your);
        else AM_DrawShape(playerarrow, int(std::size(playerarrow)), 0, angle, body->x, body->y, colours.your);
        return;
    }
    for (int i = 0; i < MAXPLAYERS; i++) {
        Player *p = &players[i];
        if (!PlayerInGame[i] || !p->body) continue;
        // Deathmatch hides the opponents' positions, except while a demo plays.
        if (G_Deathmatch() && !DemoPlayback && p != followed) continue;
        uint32_t colour = p->powers[pw_invisibility] ? colours.invisible : V_ScreenPixel(p->userinfo.color);
        Fixed x = p->body->x, y = p->body->y;
        Angle angle = p->body->angle;
        if (rotate && followed && followed->body) {
            AM_MapRotate(&x, &y);
            // The heading turns by the same amount as the position. For the followed player this
            // comes to ANG90, straight up.
            angle += ANG90 - followed->body->angle;
        }
        AM_DrawShape(playerarrow, int(std::size(playerarrow)), 0, angle, x, y, colour);
    }
}

static void AM_DrawThings() {
    bool rotate = AM_Rotating() && followed && followed->body;
    // Walks the sectors' own lists, so an actor that is not linked into a sector does not appear.
    for (int i = 0; i < numsectors; i++)
        for (const Actor *t = sectors[i].thinglist; t; t = t->sectornext) {
            Fixed x = t->x, y = t->y;
            Angle angle = t->angle;
            if (rotate) {
                AM_MapRotate(&x, &y);
                angle += ANG90 - followed->body->angle;
            }
            AM_DrawShape(thingtriangle, int(std::size(thingtriangle)), 16 * FRACUNIT, angle, x, y,
                         colours.thing);
        }
}

static void AM_DrawMarks() {
    for (int i = 0; i < NUMMARKS; i++) {
        if (markx[i] == -1 || !markdigits[i]) continue;
        Fixed mx = markx[i], my = marky[i];
        AM_MapRotate(&mx, &my);
        int64_t x = AM_FrameX(mx), y = AM_FrameY(my) - 3;
        // A digit is dropped rather than clipped when the 5 by 6 pixels allowed for it do not fit
        // in the frame.
        if (x >= 0 && x <= fw - 5 && y >= 0 && y <= fh - 6)
            V_DrawWrapper(DM_NORMAL, int(x) + fleft, int(y) + ftop, &Screen, markdigits[i]);
    }
}

static void AM_DrawTexts() {
    const Patch *glyph = HU_Glyph('A');
    int lineheight = ((glyph ? glyph->height : 7) + 1) * UiScaleY;
    int top = AM_StatusTop();
    int y;
    char text[160];
    if (G_Deathmatch()) {
        // One line of text in deathmatch, two otherwise: the tallies stand above the level name,
        // both ending just over the status bar.
        y = top - lineheight + 1;
    } else {
        y = top - 2 * lineheight + 1;
        // Summed over all players in the game, to compare with the totals of the level.
        int kills = 0, secrets = 0;
        for (int i = 0; i < MAXPLAYERS; i++)
            if (PlayerInGame[i]) kills += players[i].killtally, secrets += players[i].secrettally;
        if (C_CachedValue(&cv_showmonsters, "am_showmonsters", 1) != 0) {
            snprintf(text, sizeof text, "\212GMONSTERS:\212- %d / %d", kills, TotalKills);
            V_DrawHudTextFactor(CR_GRAY, 0, y, text);
        }
        if (C_CachedValue(&cv_showsecrets, "am_showsecrets", 1) != 0) {
            snprintf(text, sizeof text, "\212GSECRETS:\212- %d / %d", secrets, TotalSecrets);
            V_DrawHudTextFactor(CR_GRAY, Screen.width - V_TextWidth(text) * UiScaleX, y, text);
        }
        y += lineheight;
    }
    snprintf(text, sizeof text, "\212G%.8s: \212-%s", CurrentLevel.mapname, CurrentLevel.levelname);
    V_DrawHudTextFactor(CR_GRAY, 0, y, text);
    if (C_CachedValue(&cv_showtime, "am_showtime", 1) != 0) {
        int t = LevelTime;
        // Time runs at 35 tics a second, so an hour is 126000 tics. 130000 tics are 3714 seconds
        // and print as 01:01:54.
        snprintf(text, sizeof text, " %02d:%02d:%02d", t / 126000, (t / 35) % 3600 / 60, (t / 35) % 60);
        V_DrawHudTextFactor(CR_RED, Screen.width - V_TextWidth(text) * UiScaleX, y, text);
    }
}

void AM_Draw() {
    if (!mapopen || !Screen.buffer) return;
    // Over the view the frame is the 3D window; otherwise it is the screen above the status bar,
    // held to the buffer's height so that no row is written past its end.
    if (ViewActive) {
        fleft = ViewWindowX, ftop = ViewWindowY;
        fw = RealViewWidth, fh = RealViewHeight;
    } else {
        fleft = ftop = 0;
        fw = Screen.width;
        fh = AM_StatusTop();
        if (fh > Screen.height) fh = Screen.height;
    }
    if (fw <= 0 || fh <= 0) return;
    framebase = Screen.buffer;
    framepitch = Screen.pitch;
    if (!ViewActive) {
        for (int y = 0; y < fh; y++) {
            byte *row = framebase + ptrdiff_t(y) * framepitch;
            if (Screen.is8bit) memset(row, int(colours.background), size_t(fw));
            else
                for (int x = 0; x < fw; x++) reinterpret_cast<uint32_t *>(row)[x] = colours.background;
        }
    }
    // The frame can differ from the one the window was last fitted to, as when the overlay gives
    // way to the full screen; refitting keeps centre and scale.
    AM_FitWindow(fw, fh);
    // Later layers paint over earlier ones: the grid lies under the walls, and the walls under the
    // player arrows, things and marks.
    if (grid) AM_DrawGrid();
    AM_DrawWalls();
    AM_DrawPlayers();
    if (cheatlevel == 2) AM_DrawThings();
    if (!ViewActive) {
        drawcolour = colours.crosshair;
        // The crosshair is a single pixel. The limit matters for a frame one row high, where (1 +
        // 1) / 2 would be row 1.
        AM_PutPixel(fw / 2, (fh + 1) / 2 < fh ? (fh + 1) / 2 : fh - 1);
    }
    AM_DrawMarks();
    if (!ViewActive) AM_DrawTexts();
}

//
// Start-up and reset.
//

void AM_Init() {
    // The null pair ends the table.
    static const CommandDef commands[] = {{"togglemap", Cmd_ToggleMap}, {nullptr, nullptr}};
    C_RegisterCommandTable(commands);
    // clang-format off
    static const char *const cvars[][2] = {
        {"am_rotate", "0"}, {"am_overlay", "0"}, {"am_showsecrets", "1"}, {"am_showmonsters", "1"},
        {"am_showtime", "1"}, {"am_usecustomcolors", "1"}, {"am_backcolor", "6c 54 40"},
        {"am_yourcolor", "fc e8 d8"}, {"am_wallcolor", "2c 18 08"}, {"am_tswallcolor", "88 88 88"},
        {"am_fdwallcolor", "88 70 58"}, {"am_cdwallcolor", "4c 38 20"}, {"am_thingcolor", "fc fc fc"},
        {"am_gridcolor", "8b 5a 2b"}, {"am_xhaircolor", "80 80 80"}, {"am_notseencolor", "6c 6c 6c"},
        {"am_lockedcolor", "00 00 98"}, {"am_ovyourcolor", "fc e8 d8"}, {"am_ovwallcolor", "00 ff 00"},
        {"am_ovthingcolor", "e8 88 00"}, {"am_ovotherwallscolor", "00 88 44"}, {"am_ovunseencolor", "00 22 6e"},
    };
    // clang-format on
    for (const auto &cvar : cvars) C_CreateCVar(cvar[0], cvar[1], CVAR_ARCHIVE);
}

const AutomapView *AM_View() {
    // One static copy serves all callers: the next call overwrites it, so a pointer kept from
    // before then shows the new state.
    static AutomapView view;
    // Filled by position, so the order here must follow the fields of AutomapView. The two empty
    // braces are the mark arrays, copied below.
    view = {scale, minscale, maxscale, wx, wy, ww, wh, follow, grid, cheatlevel, {}, {}, nextmark};
    memcpy(view.markx, markx, sizeof markx);
    memcpy(view.marky, marky, sizeof marky);
    return &view;
}

// Puts the state back without the effects of AM_Close: the status bar gets no message and
// ViewActive stays as it is.
void AM_ResetMap() {
    mapopen = bigstate = grid = false;
    follow = stopped = true;
    cheatlevel = 0;
    fleft = ftop = fw = fh = 0;
    wx = wy = ww = wh = 0;
    scale = INITSCALE;
    invscale = minscale = maxscale = 0;
    zoomscale = zoominv = FRACUNIT;
    panx = pany = 0;
    lastx = INT_MAX;
    for (int i = 0; i < NUMMARKS; i++) markx[i] = -1, markdigits[i] = nullptr;
    nextmark = 0;
    followed = nullptr;
    mapclock = 0;
    // The scale limits were zeroed above. An empty name differs from that of any named level, so
    // the next AM_Open measures the level again and sets them.
    boundslevel[0] = 0;
    colours = {};
}
