// st_stuff: the status bar panel and its widgets, the face, the full-screen HUD, the screen blend,
// the network name and consistency lines, and the position print.
#include "st_stuff.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c_cmds.h"
#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_iwad.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_level.h"
#include "g_rules.h"
#include "g_state.h"
#include "i_system.h"
#include "m_fixed.h"
#include "m_random.h"
#include "p_info.h"
#include "p_mobj.h"
#include "r_main.h"
#include "r_skins.h"
#include "s_sound.h"
#include "v_palette.h"
#include "v_text.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Draws the player's status either as a bar composed in a 320 by 32 off-screen canvas and blitted
// to the screen, or as magnified pictures drawn straight onto a full-height view. ST_Create must
// run first, as it makes the canvases and loads the pictures. ST_BeginLevel then clears the state
// of the viewed player, ST_Tick advances the face by one step, and ST_DrawPanel reads the result
// each frame without changing the face. ST_DrawPanel also mixes the view, suit, bonus and damage
// tints into one blend and sends it on when it has changed. The state is held in file statics,
// which ST_ResetStatus puts back to their starting values.
#define BARWIDTH 320
#define BARHEIGHT 32
#define NUMFACES 42
#define FACE_GOD 40
#define FACE_DEAD 41
#define NOVALUE 1994  // a number widget with this value draws nothing

// Automap notifications.
#define AM_MSGENTERED 0x616D6500
#define AM_MSGEXITED 0x616D7800

// background takes the bar picture and the face backdrop; work takes a copy of it plus the
// widgets, and is the one blitted to the screen.
static Canvas background, work;
// Place and size of the bar on the screen, in screen pixels. The canvases stay 320 by 32 whatever
// these say, and ST_Geometry is the place that sets them.
static int barwidth = BARWIDTH, barheight = BARHEIGHT, bartop, barleft;
static CVar *cv_stscale, *cv_mypos, *cv_noise;

// A null entry means there is no such picture, and the drawers leave it out. For a set of digits
// ST_DrawNumber tests entry 0 alone, so that one stands for the whole set.
struct BarPictures {
    const Patch *tallnum[10], *smallnum[10], *graynum[10];
    const Patch *percent, *minus, *arms, *facebg, *bar;
    const Patch *keys[9];
    const Patch *armor[2], *ammo[NUMAMMO], *medikit;
    const Patch *faces[NUMFACES];
};
static BarPictures pics;
static int picskin = -1;  // the skin whose faces are loaded

// The face and the per-tic state.
static int strandom;  // the tic's random number; the idle faces take it
// The face on show, its priority and the tics it has left. An event takes over when its own
// priority is high enough, and a count that has run out brings back an idle face at priority 0.
static int faceindex, facepriority, facecount;
// painoffset is the first face of the current pain level, a multiple of 8 from 0 to 32. painhealth
// is the health it was worked out from, and -1 forces a new calculation.
static int painoffset, painhealth = -1;
// -1 while the attack button is up, otherwise the tics left until the face of sustained fire
// appears.
static int rampage = -1;
// Weapons owned at the last comparison, so that a newly gained one shows up as a difference.
static int lastowned[NUMWEAPONS];
// Health at the end of the tic before; -1 makes ST_Tick start from the present health.
static int oldhealth = -1;
// True until the first ST_BeginLevel after start-up or a reset, when there is no level blend to
// take away.
static bool stopped = true;

// The network name shown for a while after the viewed player changed in a level.
static int namestart = -1;

// -1 lies outside the range of a real blend, so the comparison in ST_ApplyBlend fails and the next
// blend is sent.
static float lastblend[4] = {-1, -1, -1, -1};

//
// Geometry and pictures.
//

static void ST_Geometry() {
    // With scaling on, a 640 by 480 screen gives a bar 640 wide and 480 * 32 / 200 = 76 high,
    // starting at row 404. With scaling off it stays 320 by 32 and starts at column 160, row 448.
    if (C_CachedValue(&cv_stscale, "st_scale") != 0) {
        barwidth = Screen.width;
        // A screen 320 wide keeps the height of 32 whatever its own height, so the bar is copied
        // there without stretching.
        barheight = Screen.width == BARWIDTH ? BARHEIGHT : Screen.height * BARHEIGHT / 200;
    } else {
        barwidth = BARWIDTH;
        barheight = BARHEIGHT;
    }
    bartop = Screen.height - barheight;
    barleft = (Screen.width - barwidth) / 2;
}

// The static tag keeps the patch in memory, which the pointers stored in pics depend on.
static const Patch *ST_Picture(const char *format, int n = 0) {
    char name[16];
    snprintf(name, sizeof name, format, n);
    return V_CachePatchName(name, PU_STATIC);
}

static const Patch *ST_SpritePicture(const char *name) {
    int lump = W_LookupLump(name, ns_sprites);
    return lump >= 0 ? V_CachePatch(lump, PU_STATIC) : nullptr;
}

// The faces of a skin: its own pictures where it has them, the standard ones elsewhere.
static void ST_LoadFaces(int skin) {
    const PlayerSkin *s = skin >= 0 && skin < NumSkins ? &Skins[skin] : nullptr;
    const char *prefix = s && s->face[0] ? s->face : "STF";
    int nspace = s ? s->nspace : ns_global;
    int n = 0;
    // Appends one face at index n, so the order of the calls below fixes the face numbers. The
    // prefix is cut to three characters, which leaves room for the longest suffix, such as OUCH0,
    // in an eight-character lump name. A face found under neither name still takes its index, as
    // null.
    auto add = [&](const char *format, int a, int b) {
        char suffix[16], name[24];
        snprintf(suffix, sizeof suffix, format, a, b);
        snprintf(name, sizeof name, "%.3s%s", prefix, suffix);
        int lump = W_LookupLump(name, nspace);
        if (lump < 0) {
            snprintf(name, sizeof name, "STF%s", suffix);
            lump = W_CheckNumForName(name);
        }
        pics.faces[n++] = lump >= 0 ? V_CachePatch(lump, PU_STATIC) : nullptr;
    };
    // Eight faces for each of five pain levels: 0 to 2 idle, 3 TR, 4 TL, 5 OUCH, 6 EVL, 7 KILL.
    // ST_UpdateFace adds these offsets to painoffset, and the 40 entries put the next two at
    // FACE_GOD and FACE_DEAD. Formats with one number ignore the extra argument.
    for (int j = 0; j < 5; j++) {
        for (int k = 0; k < 3; k++) add("ST%d%d", j, k);
        add("TR%d0", j, 0);
        add("TL%d0", j, 0);
        add("OUCH%d", j, 0);
        add("EVL%d", j, 0);
        add("KILL%d", j, 0);
    }
    add("GOD0", 0, 0);
    add("DEAD0", 0, 0);
    picskin = skin;
}

static void ST_LoadPictures() {
    for (int i = 0; i < 10; i++) {
        pics.tallnum[i] = ST_Picture("STTNUM%d", i);
        pics.smallnum[i] = ST_Picture("STYSNUM%d", i);
        // Grey digits are loaded just for 2 to 7, the numbers ST_DrawWidgets can show in the arms
        // box.
        pics.graynum[i] = i >= 2 && i <= 7 ? ST_Picture("STGNUM%d", i) : nullptr;
    }
    pics.percent = ST_Picture("STTPRCNT");
    pics.minus = ST_Picture("STTMINUS");
    for (int i = 0; i < 9; i++) {
        char name[16];
        snprintf(name, sizeof name, "STKEYS%d", i);
        // A key picture may be absent, so the lump is checked before it is cached.
        pics.keys[i] = W_CheckNumForName(name) >= 0 ? V_CachePatchName(name, PU_STATIC) : nullptr;
    }
    pics.arms = ST_Picture("STARMS");
    pics.facebg = ST_Picture("STFBANY");
    pics.bar = ST_Picture("STBAR");
    pics.armor[0] = ST_SpritePicture("ARM1A0");
    pics.armor[1] = ST_SpritePicture("ARM2A0");
    // Indexed by ammunition type, so the order must match the ammo numbers used in WeaponDefs.
    static const char *const ammonames[NUMAMMO] = {"CLIPA0", "SHELA0", "CELLA0", "ROCKA0"};
    for (int i = 0; i < NUMAMMO; i++) pics.ammo[i] = ST_SpritePicture(ammonames[i]);
    pics.medikit = ST_SpritePicture("MEDIA0");
    // The faces come from the console player's skin, even while the numbers on the bar belong to
    // another viewed player.
    ST_LoadFaces(players[ConsolePlayer].userinfo.skin);
}

static void Cmd_SizeUp(Player *, int, char **) {
    CVar *blocks = C_LookupCVar("screenblocks");
    if (blocks && blocks->value < 12) C_AssignCVarNumber(blocks, int(blocks->value) + 1);
}
static void Cmd_SizeDown(Player *, int, char **) {
    CVar *blocks = C_LookupCVar("screenblocks");
    if (blocks && blocks->value > 3) C_AssignCVarNumber(blocks, int(blocks->value) - 1);
}

void ST_Create() {
    if (!V_AllocCanvas(&background, BARWIDTH, BARHEIGHT, 8) || !V_AllocCanvas(&work, BARWIDTH, BARHEIGHT, 8))
        I_DieWithError("Could not create status bar surface\n");
    C_CreateCVar("vxmypos", "0", 0);
    static const CommandDef commands[] = {
        {"sizedown", Cmd_SizeDown}, {"sizeup", Cmd_SizeUp}, {nullptr, nullptr}};
    C_RegisterCommandTable(commands);
    ST_Geometry();
    ST_LoadPictures();
}

void ST_BeginLevel() {
    // Takes off the tint left by the level or player shown before; the -1 entries set next make
    // the first new frame send its own blend.
    if (!stopped) V_ApplyScreenBlend(0, 0, 0, 0);
    stopped = false;
    for (float &c : lastblend) c = -1;
    faceindex = facepriority = facecount = 0;
    painhealth = -1;
    rampage = -1;
    oldhealth = -1;
    const Player *p = &players[DisplayPlayer];
    // Weapons already carried are recorded here, so they do not count as new at the first bonus
    // flash.
    for (int i = 0; i < NUMWEAPONS; i++) lastowned[i] = p->ownedweapons[i];
    // A start above 0 means the view changed in the middle of a level; at the start of a level it
    // is 0.
    namestart = RunState == RS_LEVEL && LevelTime > 0 ? LevelTime : 0;
}

int ST_Top() {
    // Worked out afresh, so the answer is right even if the screen size or st_scale changed since
    // the last frame was drawn.
    ST_Geometry();
    bool fullview = RealViewHeight >= Screen.height;
    if (fullview && ViewActive) return Screen.height;
    return bartop;
}

//
// The face.
//

static void ST_UpdateFace(const Player *p) {
    int health = p->health < 0 ? 0 : p->health;
    int capped = health > 100 ? 100 : health;
    if (capped != painhealth) {
        painhealth = capped;
        // Integer division gives the level: health 80 gives 100 / 101 = 0, 79 gives 105 / 101 = 1
        // and offset 8, and 0 gives 500 / 101 = 4 and offset 32. Dividing by 101 keeps the level
        // from reaching 5.
        painoffset = 8 * ((100 - capped) * 5 / 101);
    }
    // The tests run from the highest priority down. Death sets 9 but is let in below 10, so it
    // renews itself on each tic while health is 0.
    if (facepriority < 10 && health == 0) {
        facepriority = 9;
        faceindex = FACE_DEAD;
        facecount = 1;
    }
    if (facepriority < 9 && p->bonustint) {
        bool newweapon = false;
        for (int i = 0; i < NUMWEAPONS; i++)
            if (lastowned[i] != p->ownedweapons[i]) {
                // A weapon that was lost also differs, but does not bring up the face. The loop
                // has no early exit, so the whole record is brought up to date and a weapon counts
                // once.
                newweapon = newweapon || p->ownedweapons[i];
                lastowned[i] = p->ownedweapons[i];
            }
        if (newweapon) {
            facepriority = 8;
            facecount = 70;
            faceindex = painoffset + 6;
        }
    }
    // Priority 7 passes the test for below 8, so this face is chosen again and its 35 tics restart
    // for as long as hurttint lasts.
    if (facepriority < 8 && p->hurttint && p->attacker && p->attacker != p->body) {
        facepriority = 7;
        facecount = 35;
        if (health - oldhealth > 20) {
            faceindex = painoffset + 5;
        } else if (p->body) {
            // Angles are unsigned, grow counterclockwise and wrap at a full turn. Facing 90
            // degrees with the attacker at 0, the difference is 90 and not above, so he is on the
            // right and face 3 is used; at 180 it is above, so he is on the left and face 4 is
            // used.
            Angle towards = M_AngleBetween(p->body->x, p->body->y, p->attacker->x, p->attacker->y);
            Angle facing = p->body->angle;
            bool above = towards > facing;
            Angle diff = above ? towards - facing : facing - towards;
            // The short way round: facing 10 degrees with the attacker at 350, diff is 340 and d
            // becomes 20. Below 45 degrees, an eighth of the full range, he counts as in front.
            Angle d = diff > ANG180 ? 0u - diff : diff;
            if (d < 0x20000000) faceindex = painoffset + 7;
            else if ((above && diff > ANG180) || (!above && diff <= ANG180)) faceindex = painoffset + 3;
            else faceindex = painoffset + 4;
        }
    }
    // Reached by pain that has no attacker or that the player caused himself, since the block
    // above would have set the priority to 7.
    if (facepriority < 7 && p->hurttint) {
        if (health - oldhealth > 20) {
            facepriority = 7;
            faceindex = painoffset + 5;
        } else {
            facepriority = 6;
            faceindex = painoffset + 7;
        }
        facecount = 35;
    }
    if (facepriority < 6) {
        if (p->cmd.buttons & TCB_ATTACK) {
            // The first tic with the button down sets 70 and the next 70 count it to 0. The face
            // then shows, and resetting to 1 makes the following tic reach 0 again, so it stays
            // until the button is released.
            if (rampage == -1) {
                rampage = 70;
            } else if (rampage > 0 && --rampage == 0) {
                facepriority = 5;
                faceindex = painoffset + 7;
                facecount = 1;
                rampage = 1;
            }
        } else {
            rampage = -1;
        }
    }
    // A count of 1 is used up in the same tic, so the face has to be chosen anew on each tic and
    // goes as soon as the power ends.
    if (facepriority < 5 && ((p->cheats & CF_GODMODE) || p->powers[pw_invulnerability])) {
        facepriority = 4;
        faceindex = FACE_GOD;
        facecount = 1;
    }
    // Nothing above renewed the face and its time is over: one of the three idle faces of the pain
    // level is held for 17 tics.
    if (!facecount) {
        facepriority = 0;
        facecount = 17;
        faceindex = painoffset + strandom % 3;
    }
    facecount--;
}

void ST_Tick() {
    // Drawn on each tic whether or not an idle face needs it, so the use of random numbers does
    // not depend on the face.
    strandom = M_RandomByte(0);
    const Player *p = &players[DisplayPlayer];
    if (oldhealth == -1) oldhealth = p->health;
    ST_UpdateFace(p);
    // Must follow ST_UpdateFace, which compares the new health with the old.
    oldhealth = p->health;
}

int ST_FaceIndex() { return faceindex; }

//
// The panel.
//

// A number with its right edge at x: 1994 nothing, negatives limited and led by a minus.
static void ST_DrawNumber(Canvas *c, const Patch *const digits[10], int x, int y, int value, int count) {
    if (value == NOVALUE || !digits[0]) return;
    int w = digits[0]->width;
    bool negative = value < 0;
    if (negative) {
        // The minus takes up one digit's place, so -25 in a field of two is shown as -9.
        int limit = count == 2 ? -9 : -99;
        if (value < limit) value = limit;
        value = -value;
    }
    // The loop below stops at zero and would draw no digit for it.
    if (value == 0) {
        V_DrawWrapper(DM_NORMAL, x - w, y, c, digits[0]);
        if (negative && pics.minus) V_DrawWrapper(DM_NORMAL, x - w - 8, y, c, pics.minus);
        return;
    }
    int drawn = 0;
    // Draws from the lowest digit leftward and drops what does not fit: 1234 in a field of three
    // shows 234.
    while (value && drawn < count) {
        x -= w;
        V_DrawWrapper(DM_NORMAL, x, y, c, digits[value % 10]);
        value /= 10;
        drawn++;
    }
    if (negative && pics.minus) V_DrawWrapper(DM_NORMAL, x - 8, y, c, pics.minus);
}

// The ready weapon's ammunition type, or -1 when it has none the bar can show.
static int ST_ReadyAmmo(const Player *p) {
    // Guards the index into WeaponDefs, as the held weapon may be outside the table.
    if (p->heldweapon < 0 || p->heldweapon >= NUMWEAPONS) return -1;
    int type = WeaponDefs[p->heldweapon].ammo;
    return type >= 0 && type < NUMAMMO ? type : -1;
}

// Key box n (0 blue, 1 yellow, 2 red): -1 none, n the card, n + 3 the skull, n + 6 both.
static int ST_KeyBox(const Player *p, int n) {
    int box = p->cards[n] ? n : -1;
    if (p->cards[n + 3]) box = box == -1 ? n + 3 : n + 6;
    return box;
}

static void ST_DrawWidgets(Canvas *c, const Player *p) {
    int ammo = ST_ReadyAmmo(p);
    ST_DrawNumber(c, pics.tallnum, 44, 3, ammo >= 0 ? p->ammo[ammo] : NOVALUE, 3);
    if (pics.percent) V_DrawWrapper(DM_NORMAL, 90, 3, c, pics.percent);
    ST_DrawNumber(c, pics.tallnum, 90, 3, p->health < 0 ? 0 : p->health, 3);
    if (G_Deathmatch()) {
        ST_DrawNumber(c, pics.tallnum, 138, 3, p->fragtotal, 2);
    } else {
        if (pics.arms) V_DrawWrapper(DM_NORMAL, 104, 0, c, pics.arms);
        for (int n = 0; n < 6; n++) {
            // Weapon n + 1 is shown as number n + 2, in two rows of three. For n = 4 that is
            // weapon 5, number 6, at x = 111 + 12 = 123 and y = 4 + 10 = 14.
            const Patch *digit = p->ownedweapons[n + 1] ? pics.smallnum[n + 2] : pics.graynum[n + 2];
            if (digit) V_DrawWrapper(DM_NORMAL, 111 + (n % 3) * 12, 4 + (n / 3) * 10, c, digit);
        }
    }
    const Patch *face = pics.faces[faceindex >= 0 && faceindex < NUMFACES ? faceindex : 0];
    if (face) V_DrawWrapper(DM_NORMAL, 143, 0, c, face);
    if (pics.percent) V_DrawWrapper(DM_NORMAL, 221, 3, c, pics.percent);
    ST_DrawNumber(c, pics.tallnum, 221, 3, p->armorvalue, 3);
    for (int n = 0; n < 3; n++) {
        int box = ST_KeyBox(p, n);
        // Without a picture for both keys, the skull is shown instead: box 6 becomes 3.
        if (box >= 6 && !pics.keys[box]) box -= 3;
        if (box >= 0 && pics.keys[box]) V_DrawWrapper(DM_NORMAL, 239, 3 + n * 10, c, pics.keys[box]);
    }
    // Rows by ammunition type, not from top to bottom: type 3 stands at row 17, above type 2 at
    // row 23.
    static const int rows[NUMAMMO] = {5, 11, 23, 17};
    for (int i = 0; i < NUMAMMO; i++) {
        ST_DrawNumber(c, pics.smallnum, 288, rows[i], p->ammo[i], 3);
        ST_DrawNumber(c, pics.smallnum, 314, rows[i], p->ammolimit[i], 3);
    }
}

// The bar is composed whole every frame: its background, then every widget, so nothing that was
// drawn over the bar's rows (the console, a wipe, the menus) is ever left behind.
static void ST_DrawBar(const Player *p) {
    bool stretch = barwidth != BARWIDTH;
    // An unscaled bar on a wider screen leaves a strip at either side, which is filled with the
    // border flat.
    if (!stretch && Screen.width > BARWIDTH) {
        V_TileBorderFlat(0, bartop, barleft, Screen.height);
        V_TileBorderFlat(barleft + BARWIDTH, bartop, Screen.width, Screen.height);
    }
    V_LockCanvas(&background);
    V_LockCanvas(&work);
    // Cleared first, so pixels of the last frame do not remain where the bar picture is absent or
    // has holes.
    V_FillArea(0, 0, BARWIDTH, BARHEIGHT, &background, 0);
    if (pics.bar) V_DrawWrapper(DM_NORMAL, 0, 0, &background, pics.bar);
    if (NetGame && pics.facebg) {
        // The table must be set before the translated draw, which takes its colours from it; the
        // backdrop then has the console player's colour.
        TextColorTable = V_Translation(TRANSLATION_PLAYER0 + ConsolePlayer);
        V_DrawWrapper(DM_TRANSLATED, 143, 0, &background, pics.facebg);
    }
    V_CopyRect(0, 0, &background, BARWIDTH, BARHEIGHT, 0, 0, &work);
    ST_DrawWidgets(&work, p);
    V_Blit(&work, 0, 0, BARWIDTH, BARHEIGHT, &Screen, barleft, bartop, barwidth, barheight);
    V_UnlockCanvas(&work);
    V_UnlockCanvas(&background);
}

// A number of tall digits at screen (x, y), magnified; right-aligned numbers end at x.
static void ST_DrawHudNumber(int x, int y, int value, bool right) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    if (right) {
        // The width is added up first, because digits are drawn from left to right. Both loops
        // skip the same absent pictures, so the number still ends at x.
        int width = 0;
        for (const char *s = text; *s; s++) {
            const Patch *pic = *s == '-' ? pics.minus : pics.tallnum[*s - '0'];
            if (pic) width += pic->width * UiScaleX;
        }
        x -= width;
    }
    for (const char *s = text; *s; s++) {
        const Patch *pic = *s == '-' ? pics.minus : pics.tallnum[*s - '0'];
        if (!pic) continue;
        V_DrawPatchFactor(DM_NORMAL, x, y, &Screen, pic);
        x += pic->width * UiScaleX;
    }
}

static void ST_DrawFullScreenHud(const Player *p) {
    int sx = UiScaleX, sy = UiScaleY, w = Screen.width, h = Screen.height;
    int digith = pics.tallnum[0] ? pics.tallnum[0]->height : 16;
    // Top row of the digits, leaving four unscaled rows below them. With digits 16 high, a scale
    // of 2 and 400 rows, it is 400 - 20 * 2 = 360.
    int y = h - (digith + 4) * sy;
    if (pics.medikit) V_DrawPatchFactor(DM_NORMAL, 20 * sx, h - 2 * sy, &Screen, pics.medikit);
    ST_DrawHudNumber(40 * sx, y, p->health < 0 ? 0 : p->health, false);
    if (p->armorclass > 0 && p->armorvalue) {
        const Patch *icon = pics.armor[p->armorclass >= 2 ? 1 : 0];
        if (icon) V_DrawPatchFactor(DM_NORMAL, 20 * sx, y - 4 * sy, &Screen, icon);
        // The armour number is raised by the icon's height and three more rows, to stand above the
        // health number.
        int iconh = icon ? icon->height : 0;
        ST_DrawHudNumber(40 * sx, y - (iconh + 3) * sy, p->armorvalue, false);
    }
    int ammo = ST_ReadyAmmo(p);
    if (ammo >= 0) {
        if (pics.ammo[ammo]) V_DrawPatchFactor(DM_NORMAL, w - 14 * sx, h - 4 * sy, &Screen, pics.ammo[ammo]);
        ST_DrawHudNumber(w - 25 * sx, y, p->ammo[ammo], true);
    }
    // Frags take the corner where the keys would be listed, so the keys are left out in
    // deathmatch.
    if (G_Deathmatch()) {
        ST_DrawHudNumber(w - 2, 1, p->fragtotal, true);
        return;
    }
    int ky = sy;
    // Keys stack downward, and one not held or without a picture takes no room. NUMCARDS must not
    // exceed the nine entries of pics.keys.
    for (int k = 0; k < NUMCARDS; k++) {
        if (!p->cards[k] || !pics.keys[k]) continue;
        V_DrawPatchFactor(DM_NORMAL, w - 10 * sx, ky, &Screen, pics.keys[k]);
        ky += (k < 3 ? 8 : 10) * sy;
    }
}

// The line above the bar: a consistency failure, or the viewed player's name in a network game.
static void ST_DrawMessageLine() {
    // When the view reaches below the top of the bar, the line goes near the bottom of the screen;
    // otherwise it stands just above the bar.
    int y = bartop < RealViewHeight + ViewWindowY ? Screen.height - 11 * UiScaleY : bartop - 11 * UiScaleY;
    char text[64] = "Consistency failure: ";
    size_t len = strlen(text);
    bool failure = false;
    for (int i = 0; i < MAXPLAYERS; i++)
        if (PlayerInGame[i] && PlayerInconsistent[i] && len + 1 < sizeof text) {
            // One digit per player, so player 10 and up would not read as numbers. The length test
            // keeps a byte for the closing zero.
            text[len++] = char('0' + i);
            failure = true;
        }
    text[len] = 0;
    if (failure) {
        V_DrawHudTextFactor(CR_GREEN, 0, y, text);
        BorderTopDirty = true;
        return;
    }
    if (!NetGame || namestart < 0 || (G_Deathmatch() && !DemoPlayback)) return;
    int start = namestart;
    // Outside a demo the name waits until tic 105, so at the start of a level it shows from tic
    // 105 to 179. It is solid for 70 tics and translucent for the last 5.
    if (!DemoPlayback && start < 105) start = 105;
    int age = LevelTime - start;
    if (age < 0 || age >= 75) return;
    const char *name = players[DisplayPlayer].userinfo.name;
    int colour = DisplayPlayer == ConsolePlayer ? CR_GOLD : CR_GREEN;
    int x = (Screen.width - V_TextWidth(name) * UiScaleX) / 2;
    if (age < 70) V_DrawHudTextFactor(colour, x, y, name);
    else V_DrawHudTextFactorTranslucent(colour, x, y, name);
    BorderTopDirty = true;
}

//
// The screen blend.
//

// clang-format off
static const byte damageintensity[114] = {
    0, 8, 16, 23, 30, 36, 42, 47, 53, 58, 62, 67, 71, 75, 79, 83, 87, 90, 94, 97, 100, 103, 107, 109,
    112, 115, 118, 120, 123, 125, 128, 130, 133, 135, 137, 139, 141, 143, 145, 147, 149, 151, 153, 155,
    157, 159, 160, 162, 164, 165, 167, 169, 170, 172, 173, 175, 176, 178, 179, 181, 182, 183, 185, 186,
    187, 189, 190, 191, 192, 194, 195, 196, 197, 198, 200, 201, 202, 203, 204, 205, 206, 207, 209, 210,
    211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 221, 222, 223, 224, 225, 226, 227, 228, 229,
    229, 230, 231, 232, 233, 234, 235, 235, 236, 237,
};
// clang-format on

int ST_DamageIntensity(int damage, int berserk) {
    // Damage beyond the table uses its last entry, 113.
    int intensity = damage < 0 ? 0 : damageintensity[damage < 114 ? damage : 113];
    if (berserk) {
        // Berserk starts at 128 and loses 32 for each 256 counts: 600 gives 128 - 32 * 2 = 64. The
        // stronger of the two reds is used, not their sum.
        int b = 128 - 32 * (berserk >> 8);
        if (b > intensity) intensity = b;
    }
    return intensity > 228 ? 228 : intensity < 0 ? 0 : intensity;
}

static void ST_AddBlend(float *blend, float r, float g, float b, float a) {
    // Besides skipping a layer with no effect, this keeps total above 0 for the division below.
    if (a <= 0) return;
    // Amounts combine without passing 1: 0.5 with another 0.5 gives 0.75. The old colour then
    // keeps 0.5 / 0.75, two thirds, and the new one gets a third.
    float total = blend[3] + a * (1 - blend[3]);
    float f = blend[3] / total;
    blend[0] = blend[0] * f + r * (1 - f);
    blend[1] = blend[1] * f + g * (1 - f);
    blend[2] = blend[2] * f + b * (1 - f);
    blend[3] = total;
}

static void ST_ApplyBlend(const Player *p) {
    float blend[4] = {0, 0, 0, 0};
    ST_AddBlend(blend, ViewBlend[0], ViewBlend[1], ViewBlend[2], ViewBlend[3]);
    int suit = p->powers[pw_ironfeet];
    // Steady above 128, then flashing on bit 3 as a warning: on from 127 to 120, off from 119 to
    // 112, and so on.
    if (suit > 128 || (suit & 8)) ST_AddBlend(blend, 0, 1, 0, 0.125f);
    // Grows by 8 / 255 per count and is held at one half from 17 up; a count of 6 gives 48 / 255,
    // about 0.19.
    int bonus = p->bonustint;
    if (bonus > 0)
        ST_AddBlend(blend, 0.8431f, 0.7294f, 0.2706f, 8 * bonus <= 128 ? 8 * bonus / 255.0f : 0.5f);
    int intensity = ST_DamageIntensity(p->hurttint, p->powers[pw_strength]);
    if (intensity) ST_AddBlend(blend, 1, 0, 0, intensity / 255.0f);
    // An unchanged blend is not sent again, since V_ApplyScreenBlend answers a change by sending
    // the palette or rebuilding the colour tables.
    if (memcmp(blend, lastblend, sizeof blend) == 0) return;
    memcpy(lastblend, blend, sizeof blend);
    // Colours are scaled to 0..255 but the amount to 0..256, where 256 is the full blend colour.
    V_ApplyScreenBlend(int(blend[0] * 255), int(blend[1] * 255), int(blend[2] * 255), int(blend[3] * 256));
}

// Points at the live array, which later frames overwrite; its entries are -1 from ST_BeginLevel
// until a panel is drawn.
const float *ST_Blend() { return lastblend; }

void ST_DrawPanel() {
    // Without canvases, before ST_Create or after ST_ResetStatus, there is nothing to draw on.
    if (!background.surface) return;
    ST_Geometry();
    if (C_CachedValue(&cv_noise, "noise") != 0) S_DrawDebugInfo(16);
    const Player *p = &players[DisplayPlayer];
    if (players[ConsolePlayer].userinfo.skin != picskin) ST_LoadFaces(players[ConsolePlayer].userinfo.skin);
    if (DemoPlayback && PlaybackDemoVersion != DEMOVERSION)
        V_DrawHudTextFactor(
            CR_TAN, 0, bartop - 40 * UiScaleY,
            "Demo was recorded with a different version\nof Velka. Expect it to go out of sync.");
    // The same condition as in ST_Top, and the two must agree, or the row reported there would not
    // match what is drawn.
    bool fullview = RealViewHeight >= Screen.height && ViewActive;
    if (fullview) {
        // With FullScreenHud off a full view shows neither HUD nor bar; the message line and the
        // blend still follow.
        if (FullScreenHud) ST_DrawFullScreenHud(p);
    } else {
        ST_DrawBar(p);
    }
    ST_DrawMessageLine();
    ST_ApplyBlend(p);
    if (C_CachedValue(&cv_mypos, "vxmypos") != 0 && players[ConsolePlayer].body) {
        const Actor *body = players[ConsolePlayer].body;
        // The angle is printed as its upper 16 bits, so 90 degrees reads 16384, and the position
        // in whole map units.
        C_Print(PRINT_HIGH, "ang=%d;x,y=(%d,%d)\n", int(body->angle >> 16), body->x / FRACUNIT,
                body->y / FRACUNIT);
    }
}

bool ST_HandleEvent(const Event *ev) {
    // These key-up notices are reported as handled; for key presses the answer comes from
    // C_TypedCheatKey.
    if (ev->type == EV_KEYUP && (ev->data1 == AM_MSGENTERED || ev->data1 == AM_MSGEXITED)) return true;
    return ev->type == EV_KEYDOWN && C_TypedCheatKey(ev->data2);
}

void ST_ResetStatus() {
    V_FreeCanvas(&background);
    V_FreeCanvas(&work);
    // Clears the surface pointer that ST_DrawPanel tests, so a later draw returns at once.
    background = work = Canvas{};
    // The picture pointers are dropped here, not freed; ST_Create has to load them again.
    pics = BarPictures{};
    picskin = -1;
    strandom = 0;
    faceindex = facepriority = facecount = 0;
    painoffset = 0;
    painhealth = oldhealth = rampage = -1;
    memset(lastowned, 0, sizeof lastowned);
    stopped = true;
    namestart = -1;
    for (float &c : lastblend) c = -1;
    cv_stscale = cv_mypos = cv_noise = nullptr;
}
