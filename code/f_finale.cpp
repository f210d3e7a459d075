// f_finale: the finale: the story text typed over a flat, the end pictures and the bunny scroll,
// and the cast call with its sprites, sounds and deaths.
#include "f_finale.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "am_map.h"
#include "d_iwad.h"
#include "d_player.h"
#include "f_wipe.h"
#include "g_level.h"
#include "g_state.h"
#include "hu_font.h"
#include "p_info.h"
#include "r_data.h"
#include "r_skins.h"
#include "s_music.h"
#include "s_sound.h"
#include "v_palette.h"
#include "v_text.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Runs the finale as a stage machine kept in file statics. F_BeginFinale must come first: it
// stores the text, the flat and the kind of ending and selects the text stage. F_Tick advances one
// clock and, when a player's button ends the text, asks for the next map or switches to the end
// art or the cast call, which steps on a timer of its own. F_Draw picks the painter by stage and
// derives typing and scrolling from the clock; painting the bunny scroll also plays its shots.
// F_ResetFinale puts the statics back to a finale not begun.
const char *FinaleText = "Empty message";
char FinaleFlat[9];

enum { STAGE_TEXT, STAGE_ART, STAGE_CAST };
static int finalestage;
// Tics since the current stage's timing began: it restarts at 0 for the end art, runs on into the
// cast call, and jumps forward when a button completes the text.
static int finaleclock;
static int textlength;
static char endkind;  // '1'..'4' or 'C': the eighth character of "EndGame?"
static bool endgame;  // the next map is one of the "EndGame" ones
static int bunnystage;
static Canvas bunnycanvas;  // the two scroll pictures side by side

// The cast call.
struct CastMember {
    int name;  // message index
    int type;  // actor row
};
// clang-format off
static const CastMember cast[] = {
    {MSG_CC_ZOMBIE, MT_POSSESSED}, {MSG_CC_SHOTGUN, MT_SHOTGUY}, {MSG_CC_HEAVY, MT_CHAINGUY},
    {MSG_CC_IMP, MT_TROOP}, {MSG_CC_DEMON, MT_SERGEANT}, {MSG_CC_LOST, MT_SKULL}, {MSG_CC_CACO, MT_HEAD},
    {MSG_CC_HELL, MT_KNIGHT}, {MSG_CC_BARON, MT_BRUISER}, {MSG_CC_ARACH, MT_BABY}, {MSG_CC_PAIN, MT_PAIN},
    {MSG_CC_REVEN, MT_UNDEAD}, {MSG_CC_MANCU, MT_FATSO}, {MSG_CC_ARCH, MT_VILE}, {MSG_CC_SPIDER, MT_SPIDER},
    {MSG_CC_CYBER, MT_CYBORG}, {MSG_CC_HERO, MT_PLAYER},
};
// clang-format on
#define NUMCAST int(sizeof cast / sizeof *cast)
// Looked up again each time the cast call starts; F_DrawCast takes a null entry as an empty name.
static const char *castnames[NUMCAST];
static int castindex;
static int caststate;  // index into States
static int casttics;
// State steps since the member last began walking, not tics. F_CastTick starts an attack at 12 and
// ends it by 24.
static int castframes;
static bool castdying, castattacking, castmelee;
static int castsprite;

// Kind '3' does not come here, because F_Draw sends it to the bunny scroll.
static const char *F_EndPicture() {
    switch (endkind) {
    case '2': return GameInfo.finalepages[0];
    case '4': return GameInfo.finalepages[1];
    default: return GameInfo.finalepages[3];
    }
}

void F_BeginFinale(const char *music, const char *flat, const char *text) {
    PendingAction = GA_NOTHING;
    RunState = RS_FINALE;
    ViewActive = false;
    AM_Close();
    S_PlayMusic(music ? music : "", !(CurrentLevel.flags & 0x8));
    // A null or empty flat falls back to the game's border flat, then to an empty name. The copy
    // is cut to eight characters and the zero.
    snprintf(FinaleFlat, sizeof FinaleFlat, "%s",
             flat && flat[0]       ? flat
             : GameInfo.borderflat ? GameInfo.borderflat
                                   : "");
    // Only the pointer is kept, so the caller's string must stay valid for as long as the text
    // stage is ticked and drawn.
    FinaleText = text ? text : "Empty message";
    textlength = int(strlen(FinaleText));
    endgame = !strncasecmp(Completion.nextmap, "EndGame", 7);
    // Upper case lets "endgamec" select the cast call like "EndGameC". A bare "EndGame" yields the
    // terminating zero, which leads to the default end picture.
    endkind = endgame ? char(toupper((unsigned char)Completion.nextmap[7])) : 0;
    finalestage = STAGE_TEXT;
    finaleclock = 0;
    bunnystage = 0;
    V_ApplyScreenBlend(0, 0, 0, 0);
    S_SilenceAll();
}

//
// The cast call.
//

static const State *F_CastState() {
    // State 0 means no state, so callers must be ready for null.
    return caststate > 0 && caststate < NUMSTATES ? &States[caststate] : nullptr;
}

// Keeps caststate and castsprite in step, so state changes should go through here. A number out of
// range becomes state 0 with sprite -1, and F_DrawCast then shows only the backdrop and the name.
// The player's entry takes the sprite of the console player's skin when that index is valid.
static void F_SetCastState(int state) {
    caststate = state > 0 && state < NUMSTATES ? state : 0;
    const State *st = F_CastState();
    castsprite = st ? st->sprite : -1;
    if (st && cast[castindex].type == MT_PLAYER) {
        int skin = players[ConsolePlayer].userinfo.skin;
        if (skin >= 0 && skin < NumSkins) castsprite = Skins[skin].sprite;
    }
}

static void F_StartCast() {
    for (int i = 0; i < NUMCAST; i++) castnames[i] = P_Message(cast[i].name);
    F_ForceWipe();
    castindex = 0;
    F_SetCastState(ActorDefs[cast[0].type].seestate);
    const State *st = F_CastState();
    casttics = st ? st->tics : -1;
    castdying = castattacking = castmelee = false;
    castframes = 0;
    finalestage = STAGE_CAST;
    S_PlayMusic("d_evil", true);
}

// The numbers are indexes into States and must follow any renumbering of that table. F_CastTick
// asks only after a step along nextstate, so an attack's first state, set directly, makes no sound
// through this table.
static const char *F_CastAttackSound(int state) {
    // clang-format off
    static const struct { int state; const char *sound; } sounds[] = {
        {154, "weapons/sshotf"}, {185, "grunt/attack"}, {218, "shotguy/attack"}, {256, "vile/start"},
        {336, "skeleton/swing"}, {338, "skeleton/melee"}, {340, "skeleton/attack"}, {377, "fatso/attack"},
        {380, "fatso/attack"}, {383, "fatso/attack"}, {417, "chainguy/attack"}, {418, "chainguy/attack"},
        {419, "chainguy/attack"}, {454, "imp/attack"}, {486, "demon/melee"}, {505, "caco/attack"},
        {538, "caco/attack"}, {567, "caco/attack"}, {590, "skull/melee"}, {710, "skull/melee"},
        {616, "spider/attack"}, {617, "spider/attack"}, {648, "baby/attack"}, {685, "weapons/rocklf"},
        {687, "weapons/rocklf"}, {689, "weapons/rocklf"},
    };
    // clang-format on
    for (const auto &s : sounds)
        if (s.state == state) return s.sound;
    return nullptr;
}

// Moves the current member on once its state has run out: walk, attack after 12 steps, walk again,
// and on to the next member when the state chain ends.
static void F_CastTick() {
    if (--casttics > 0) return;
    const State *st = F_CastState();
    const ActorDef &def = ActorDefs[cast[castindex].type];
    // A state that lasts for ever (-1) or has no successor ends the member. That is how a finished
    // death brings on the next one, wrapping from the last to the first.
    if (!st || st->tics == -1 || st->nextstate == 0) {
        castindex = (castindex + 1) % NUMCAST;
        castdying = false;
        const ActorDef &next = ActorDefs[cast[castindex].type];
        if (next.seesound)
            S_PlaySound(nullptr, CHAN_VOICE, next.seesound, 1,
                        (next.flags & 0x8000) ? ATTN_SURROUND : ATTN_NONE);
        F_SetCastState(next.seestate);
        castframes = 0;
    } else {
        // The player's missile state is shown for one step only; its nextstate is not followed and
        // the walk resumes below.
        bool playerattack = cast[castindex].type == MT_PLAYER && caststate == def.missilestate;
        if (!playerattack) {
            F_SetCastState(st->nextstate);
            castframes++;
            const char *sound = F_CastAttackSound(caststate);
            if (sound) {
                S_SilenceAll();
                S_PlaySound(nullptr, CHAN_WEAPON, sound, 1, ATTN_NONE);
            }
        }
        const ActorDef &now = ActorDefs[cast[castindex].type];
        if (!playerattack && castframes == 12) {
            castattacking = true;
            // castmelee flips with every attack, so members alternate between missile and melee.
            // One that has only one kind uses it both times; one with neither gets state 0, and
            // the next step moves on to the next member.
            int chosen = castmelee ? now.meleestate : now.missilestate;
            if (!chosen) chosen = castmelee ? now.missilestate : now.meleestate;
            castmelee = !castmelee;
            F_SetCastState(chosen);
        }
        if (playerattack || (castattacking && (castframes == 24 || caststate == now.seestate))) {
            castattacking = false;
            castframes = 0;
            F_SetCastState(now.seestate);
        }
    }
    st = F_CastState();
    // Endless and missing states are held for 15 tics, so the last frame of a death stays visible
    // before the cast moves on.
    casttics = st ? st->tics : 15;
    if (casttics == -1) casttics = 15;
}

// Any key press in the cast call kills the member on show. Further presses during the death are
// taken but change nothing, so the death cannot restart.
bool F_HandleEvent(const Event *ev) {
    if (finalestage != STAGE_CAST || ev->type != EV_KEYDOWN) return false;
    if (castdying) return true;
    castdying = true;
    const ActorDef &def = ActorDefs[cast[castindex].type];
    F_SetCastState(def.deathstate);
    const State *st = F_CastState();
    casttics = st ? st->tics : 15;
    castframes = 0;
    castattacking = false;
    if (cast[castindex].type == MT_PLAYER) {
        char name[64];
        snprintf(name, sizeof name, "player/%s/death1", R_SkinName(players[ConsolePlayer].userinfo.skin));
        // Falls back from the player's own skin to skin 0, then to the plain male sound.
        if (S_FindSoundNumber(name) < 0) snprintf(name, sizeof name, "player/%s/death1", R_SkinName(0));
        if (S_FindSoundNumber(name) < 0) snprintf(name, sizeof name, "player/male/death1");
        S_PlaySound(nullptr, CHAN_VOICE, name, 1, ATTN_NONE);
    } else if (def.deathsound) {
        int type = cast[castindex].type;
        S_PlaySound(nullptr, CHAN_VOICE, def.deathsound, 1,
                    type == MT_SPIDER || type == MT_CYBORG ? ATTN_SURROUND : ATTN_NONE);
    }
    return true;
}

//
// The tick.
//

void F_Tick() {
    // Only the text hands over: a button held through the cast call must not start it again.
    if (finaleclock > 50 && finalestage == STAGE_TEXT) {
        bool pressed = false;
        for (int i = 0; i < MAXPLAYERS && !pressed; i++) pressed = PlayerInGame[i] && players[i].cmd.buttons;
        if (pressed) {
            // The first button completes the text, a later one leaves it. With 100 characters the
            // clock jumps to 200; F_DrawText runs ten tics behind, so the last few letters are
            // still typed after the jump.
            if (finaleclock < 2 * textlength) {
                finaleclock = 2 * textlength;
            } else {
                if (!endgame) {
                    PendingAction = GA_WORLDDONE;
                } else if (endkind == 'C') {
                    F_StartCast();
                } else {
                    finalestage = STAGE_ART;
                    finaleclock = 0;
                    F_ForceWipe();
                    if (endkind == '3') S_PlayMusic("d_bunny", true);
                }
            }
        }
    }
    finaleclock++;
    // A cast call started just above already gets its first tick here.
    if (finalestage == STAGE_CAST) F_CastTick();
}

//
// Drawing.
//

static void F_DrawText() {
    // The name is tried as a flat first, then as any lump. Less than 64 x 64 bytes cannot fill a
    // tile, so such a lump gives black instead.
    int lump = W_LookupLump(FinaleFlat, ns_flats);
    if (lump < 0) lump = W_CheckNumForName(FinaleFlat);
    if (lump >= 0 && W_LumpLength(lump) >= 64 * 64)
        V_TileFlat(0, 0, Screen.width, Screen.height, &Screen,
                   (const byte *)W_CachePicture(lump, PU_CACHE, PIC_RAW));
    else V_FillArea(0, 0, Screen.width, Screen.height, &Screen, 0);
    if (finaleclock <= 10) return;
    // One character every two tics after a pause of ten: clock 30 shows 10 characters. Line breaks
    // and characters without a glyph count too.
    int count = (finaleclock - 10) / 2;
    int x = 10, y = 10;
    for (const char *s = FinaleText; *s && count > 0; s++, count--) {
        if (*s == '\n') {
            x = 10;
            y += 11;
            continue;
        }
        int c = toupper((unsigned char)*s) - HU_FONTSTART;
        if (c < 0 || c >= HU_FONTSIZE || !HudFont[c]) {
            x += 4;
            continue;
        }
        const Patch *glyph = HudFont[c];
        if (x + glyph->width > Screen.width) break;
        V_DrawPatchVirtual(DM_NORMAL, x, y, &Screen, glyph);
        x += glyph->width;
    }
}

static void F_DrawBunny() {
    // Built on the first frame and kept until F_ResetFinale. If the allocation fails nothing is
    // drawn and the next frame tries again.
    if (!bunnycanvas.surface) {
        const Patch *left = V_CachePatchName("PFUB2", PU_CACHE), *right = V_CachePatchName("PFUB1", PU_CACHE);
        if (!V_AllocCanvas(&bunnycanvas, 640, 200, 8)) return;
        V_LockCanvas(&bunnycanvas);
        V_FillArea(0, 0, 640, 200, &bunnycanvas, 0);
        if (left) V_DrawWrapper(DM_NORMAL, left->leftoffset, left->topoffset, &bunnycanvas, left);
        if (right) V_DrawWrapper(DM_NORMAL, 320 + right->leftoffset, right->topoffset, &bunnycanvas, right);
        V_UnlockCanvas(&bunnycanvas);
    }
    // The 320-wide window starts on the right half and moves left one pixel every two tics from
    // clock 230: offset 160 at clock 550, and 0 from clock 870 on.
    int s = (finaleclock - 230) / 2;
    int offset = s < 0 ? 320 : 320 - s;
    if (offset < 0) offset = 0;
    V_Blit(&bunnycanvas, offset, 0, 320, 200, &Screen, 0, 0, Screen.width, Screen.height);
    if (finaleclock < 1130) return;
    char name[16];
    if (finaleclock < 1180) {
        bunnystage = 0;
        snprintf(name, sizeof name, "END0");
    } else {
        // The overlay advances every five tics: clock 1190 gives END2, and END6 stays from 1210.
        int stage = (finaleclock - 1180) / 5;
        if (stage > 6) stage = 6;
        // Several frames may be drawn in one tic, so bunnystage remembers the last stage heard and
        // each new one fires a single shot.
        if (stage > bunnystage) {
            S_PlaySound(nullptr, CHAN_WEAPON, "weapons/pistol", 1, ATTN_NONE);
            bunnystage = stage;
        }
        snprintf(name, sizeof name, "END%i", stage);
    }
    const Patch *overlay = V_CachePatchName(name, PU_CACHE);
    if (overlay) V_DrawPatchVirtual(DM_NORMAL, 108, 68, &Screen, overlay);
}

static void F_DrawCast() {
    const Patch *back = V_CachePatchName("BOSSBACK", PU_CACHE);
    if (back) V_DrawPatchVirtual(DM_NORMAL, 0, 0, &Screen, back);
    const char *name = castnames[castindex] ? castnames[castindex] : "";
    V_DrawHudTextFactor(CR_RED, (Screen.width - V_TextWidth(name) * UiScaleX) / 2, Screen.height * 180 / 200,
                        name);
    const State *st = F_CastState();
    if (!st || castsprite < 0 || castsprite >= NumSprites) return;
    const SpriteDef &sprite = Sprites[castsprite];
    int frame = st->frame & FF_FRAMEMASK;
    // Skins and patches can leave a frame undefined; it must be rejected before its lumps are
    // read.
    if (!sprite.frames || frame >= sprite.numframes || sprite.frames[frame].rotate < 0) return;
    const SpriteFrame &f = sprite.frames[frame];
    const Patch *pic = f.lump[0] >= 0 ? V_CachePatch(f.lump[0], PU_CACHE) : nullptr;
    if (!pic) return;
    if (f.flip[0]) V_DrawPatchFlipped(160, 170, &Screen, pic);
    else V_DrawPatchVirtual(DM_NORMAL, 160, 170, &Screen, pic);
}

void F_Draw() {
    switch (finalestage) {
    case STAGE_TEXT: F_DrawText(); break;
    case STAGE_ART:
        if (endkind == '3') {
            F_DrawBunny();
        } else {
            const Patch *pic = V_CachePatchName(F_EndPicture(), PU_CACHE);
            if (pic) V_DrawPatchVirtual(DM_NORMAL, 0, 0, &Screen, pic);
        }
        break;
    case STAGE_CAST: F_DrawCast(); break;
    }
}

const FinaleView *F_View() {
    // The one static record is overwritten by each call, so copy it to compare two moments. The
    // initialiser is positional and must follow the field order of FinaleView.
    static FinaleView view;
    view = {finalestage, finaleclock, castindex, caststate, castdying, castattacking, bunnystage};
    return &view;
}

void F_ResetFinale() {
    FinaleText = "Empty message";
    FinaleFlat[0] = 0;
    finalestage = STAGE_TEXT;
    finaleclock = textlength = 0;
    endkind = 0;
    endgame = false;
    bunnystage = 0;
    V_FreeCanvas(&bunnycanvas);
    bunnycanvas = Canvas{};
    castindex = caststate = casttics = castframes = 0;
    castdying = castattacking = castmelee = false;
    castsprite = -1;
    for (const char *&n : castnames) n = nullptr;
}
