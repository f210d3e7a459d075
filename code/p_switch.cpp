// p_switch: the switch list, switch textures and pressed buttons, and the texture and flat animations.
#include "p_switch.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "c_console.h"
#include "d_iwad.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_random.h"
#include "p_setup.h"
#include "r_data.h"
#include "s_sound.h"
#include "sc_man.h"
#include "w_wad.h"
#include "z_zone.h"

// Builds the table of paired switch textures at start-up, swaps a used line's front-side texture
// for its partner, and later puts it back; separately it loads two kinds of animation and rewrites
// the translation tables from them. Partners sit at neighbouring indices of SwitchTextures, so
// flipping the lowest bit of an index finds the other picture. P_FlipSwitchTexture queues a Button
// for a line that flips back, and P_TickButtons counts it down, restores the texture and frees it.
// Both animation readers append to AnimDefs, which P_StepAnimations walks in order.
int32_t *SwitchTextures;
int SwitchCount;
SwitchFlip LastSwitchFlip;
Button *PendingButtons;
AnimDef *AnimDefs;
int NumAnimDefs;
// Entries allocated in AnimDefs; it must return to 0 whenever the array is freed, or P_AddAnimDef
// would write through a null pointer.
static int animcapacity;

// A picture name of a data record: at most 8 characters, whether or not a zero ends it.
static void P_RecordName(char out[9], const byte *field) {
    memcpy(out, field, 8);
    out[8] = 0;
}

//
// The switch list.
//
#define SWITCHRECORD 20

// A record holds the first name at byte 0, the second at byte 9 and the level at byte 18. The
// level's low four bits are a minimum and its high bits must match: switchlevel 0x12 accepts 0x11
// and 0x12, but neither 0x13 nor 0x21.
void P_BuildSwitchList(const byte *data, size_t size, int switchlevel, bool pairbyname) {
    std::vector<int32_t> list;
    // A cut-off last record is ignored, and with size 0 data is not read, so it may be null.
    for (size_t at = 0; at + SWITCHRECORD <= size; at += SWITCHRECORD) {
        const byte *r = data + at;
        int e = r[18];
        if (e == 0 && r[19] == 0) break;
        char first[9], second[9];
        P_RecordName(first, r);
        P_RecordName(second, r + 9);
        // Only the first name must exist; a missing second name takes whatever R_TextureOrDefault
        // gives for it.
        if ((switchlevel & 15) < (e & 15) || (switchlevel >> 4) != (e >> 4) || R_FindTexture(first) == -1)
            continue;
        list.push_back(R_TextureOrDefault(first));
        list.push_back(R_TextureOrDefault(second));
    }
    if (pairbyname) {
        for (int t = 0; t < NumTextures; t++) {
            const char *name = Textures[t]->name;
            if (strncmp(name, "SW1", 3) != 0) continue;
            bool listed = false;
            // A texture that is already either half of a listed pair is passed over, so the lump's
            // pairing wins over the one by name.
            for (size_t i = 0; i < list.size() && !listed; i++) listed = list[i] == t;
            char other[9];
            memcpy(other, name, 8);
            other[8] = 0;
            // "SW1ROCK" looks for "SW2ROCK"; without such a partner the texture gets no pair.
            other[2] = '2';
            int partner = listed ? -1 : R_FindTexture(other);
            if (partner < 0) continue;
            list.push_back(t);
            list.push_back(partner);
        }
    }
    free(SwitchTextures);
    SwitchCount = (int)(list.size() / 2);
    // The extra entry leaves room for the closing -1, so even an empty list is a valid table.
    SwitchTextures = (int32_t *)M_Alloc((list.size() + 1) * sizeof(int32_t));
    if (!list.empty()) memcpy(SwitchTextures, list.data(), list.size() * sizeof(int32_t));
    SwitchTextures[list.size()] = -1;
}

// The engine's own data file gives the list only for games whose data files lack one; those name
// their switches by the rule, so the names pair them as well.
static bool P_FromEngineFile(int lump) {
    const char *path = W_LumpFileName(lump);
    const char *slash = strrchr(path, '/');
    // Only the part after the last slash counts, in any letter case.
    return strcasecmp(slash ? slash + 1 : path, "velka.wad") == 0;
}

void P_LoadSwitchList() {
    int lump = W_CheckNumForName("SWITCHES");
    if (lump < 0) {
        P_BuildSwitchList(nullptr, 0, GameInfo.switchlevel, true);
        return;
    }
    const byte *data = (const byte *)W_CacheLumpNum(lump, PU_STATIC);
    P_BuildSwitchList(data, (size_t)W_LumpLength(lump), GameInfo.switchlevel, P_FromEngineFile(lump));
    // The list keeps texture numbers and no pointers into the lump, so the zone may now purge the
    // bytes.
    Z_ChangeTag(data, PU_CACHE);
}

//
// Switch textures and buttons.
//
static int16_t *P_SideTexture(Side *side, int position) {
    return position == BUTTON_TOP      ? &side->toptexture
           : position == BUTTON_MIDDLE ? &side->midtexture
                                       : &side->bottomtexture;
}

static bool P_IsExitSwitch(int special) {
    return special == 74 || special == 75 || special == 243 || special == 244;
}

void P_FlipSwitchTexture(Line *line, bool useagain) {
    // Noted before the side is checked, so a line without a front side is recorded too.
    LastSwitchFlip = {line, useagain};
    if (!useagain) line->special = 0;
    if (line->sidenum[0] < 0 || line->sidenum[0] >= numsides) return;
    Side *side = &sides[line->sidenum[0]];
    const char *sound = P_IsExitSwitch(line->special) ? "switches/exitbutn" : "switches/normbutn";
    // Both halves of each pair are tried, so a switch already in its second state flips the other
    // way: index 4 turns into 5 and 5 into 4. The first entry found on the side wins, and only one
    // texture changes per call.
    for (int i = 0; i < 2 * SwitchCount; i++) {
        int32_t t = SwitchTextures[i];
        // Texture 0 is no texture: an empty side is never a switch.
        if (t == 0) continue;
        int position;
        if (t == side->toptexture) position = BUTTON_TOP;
        else if (t == side->bottomtexture) position = BUTTON_BOTTOM;
        else if (t == side->midtexture) position = BUTTON_MIDDLE;
        else continue;
        Fixed x = line->v1->x + (line->dx >> 1), y = line->v1->y + (line->dy >> 1);
        S_PlaySoundAt(x, y, CHAN_VOICE, sound, 1.0f, ATTN_STATIC);
        *P_SideTexture(side, position) = (int16_t)SwitchTextures[i ^ 1];
        // t is still the texture from before the flip, which is what the button has to put back.
        if (useagain) P_QueueButtonReset(line, position, t, 35, x, y);
        return;
    }
}

// A line has at most one waiting button. A second request while one waits is dropped, so the first
// texture and timer stand.
void P_QueueButtonReset(Line *line, int position, int texture, int time, Fixed x, Fixed y) {
    for (Button *b = PendingButtons; b; b = b->next)
        if (b->line == line) return;
    Button *b = (Button *)Z_Malloc(sizeof(Button), PU_LEVEL, nullptr);
    *b = {PendingButtons, line, position, texture, time, x, y};
    PendingButtons = b;
}

// Only the list head is dropped: the records carry PU_LEVEL, so they go with the level's zone
// memory and are not freed here.
void P_ClearButtons() {
    PendingButtons = nullptr;
    LastSwitchFlip = {};
}

void P_TickButtons() {
    // link addresses the pointer that leads to the current button, so the head and a later record
    // are unlinked in the same way, and before the record is freed.
    for (Button **link = &PendingButtons; *link;) {
        Button *b = *link;
        // Counted down before the test: a timer of 35 runs out on the 35th call.
        if (--b->timer > 0) {
            link = &b->next;
            continue;
        }
        if (b->line->sidenum[0] >= 0 && b->line->sidenum[0] < numsides)
            *P_SideTexture(&sides[b->line->sidenum[0]], b->position) = (int16_t)b->texture;
        S_PlaySoundAt(b->x, b->y, CHAN_VOICE, "switches/normbutn", 1.0f, ATTN_STATIC);
        *link = b->next;
        Z_Free(b);
    }
}

//
// Animations.
//
static void P_AddAnimDef(const AnimDef &def) {
    if (NumAnimDefs == animcapacity) {
        // The capacity grows 32, 64, 128 and so on. The array may move, so no pointer into it may
        // be kept across an addition.
        animcapacity = animcapacity ? animcapacity * 2 : 32;
        AnimDefs = (AnimDef *)M_Realloc(AnimDefs, (size_t)animcapacity * sizeof(AnimDef));
    }
    AnimDefs[NumAnimDefs++] = def;
}

#define ANIMATEDRECORD 23

// A record holds the kind at byte 0, the last name at 1, the first name at 10 and the speed at 19.
// On a bad cycle the definitions already added stay, and the message lives in a static buffer that
// the next bad cycle overwrites.
const char *P_ParseAnimated(const byte *data, size_t size) {
    static char message[80];
    for (size_t at = 0; at + ANIMATEDRECORD <= size && data[at] != 255; at += ANIMATEDRECORD) {
        const byte *r = data + at;
        char last[9], first[9];
        P_RecordName(last, r + 1);
        P_RecordName(first, r + 10);
        int base, end;
        if (r[0]) {
            // A cycle whose first picture is absent is skipped quietly.
            if (R_FindTexture(first) == -1) continue;
            base = R_TextureOrDefault(first);
            end = R_TextureOrDefault(last);
        } else {
            if (W_LookupLump(first, ns_flats) == -1) continue;
            base = R_FlatNumForName(first);
            end = R_FlatNumForName(last);
        }
        AnimDef def = {};
        def.base = (int16_t)base;
        def.count = (int16_t)(end - base + 1);
        def.istexture = r[0];
        // Pictures 10 to 12 give a count of 3. Equal or reversed ends are refused here; a count of
        // 0 would make P_StepAnimations divide by zero.
        if (end - base + 1 < 2) {
            snprintf(message, sizeof(message), "P_InitPicAnims: bad cycle from %s to %s", first, last);
            return message;
        }
        byte speed = r[19];
        // A range has one speed for all its pictures, so only entry 0 of the tics is filled.
        def.mintics[0] = def.maxtics[0] = speed;
        def.countdown = (byte)(speed - 1);
        P_AddAnimDef(def);
    }
    return nullptr;
}

// The definition being read from ANIMDEFS, and the frame values that carry from one frame to the
// next.
struct AnimDefsReader {
    bool open;
    AnimDef def;
    char name[9];
    int number, mintics, maxtics;
};

// A definition without frames has nothing to show and is dropped.
static void P_CloseAnimDef(AnimDefsReader &r) {
    // Called at each new heading and once more at the end of the text; the open flag makes a call
    // without a definition harmless.
    if (!r.open) return;
    r.open = false;
    if (r.def.count == 0) {
        C_Print(PRINT_HIGH, "P_InitAnimDefs: %s has no frames\n", r.name);
        return;
    }
    r.def.countdown = r.def.mintics[0];
    P_AddAnimDef(r.def);
}

// A frame of the picture base + number - 1, which must exist; badnumber: the text after "pic" was
// no number.
static void P_AddAnimFrame(AnimDefsReader &r, const char *badnumber) {
    if (!r.open || r.def.count >= MAXANIMFRAMES) return;
    // Frame numbers count from 1: with base 100, number 3 is picture 102.
    int picture = r.def.base + r.number - 1;
    int limit = r.def.istexture ? NumTextures : NumFlats;
    if (badnumber || picture < 0 || picture >= limit) {
        char number[16];
        snprintf(number, sizeof(number), "%d", r.number);
        C_Print(PRINT_HIGH, "P_InitAnimDefs: %s has no picture %s, frame skipped\n", r.name,
                badnumber ? badnumber : number);
        return;
    }
    int n = r.def.count++;
    r.def.mintics[n] = (byte)r.mintics;
    r.def.maxtics[n] = (byte)r.maxtics;
    r.def.pictures[n] = (int16_t)picture;
}

// The token as a decimal number that fits the 16-bit pictures.
static bool P_TokenNumber(int *value) {
    char *end;
    long v = strtol(TokenText, &end, 10);
    // The whole token must be a number, so "12a" fails, and value is left as it was.
    if (end == TokenText || *end || v < -32768 || v > 32767) return false;
    *value = (int)v;
    return true;
}

// Each SC_NextToken overwrites TokenText. Text that ends in the middle of a frame leaves the loop,
// and the definition is closed with the frames it has.
void P_ParseAnimDefs(const char *text) {
    AnimDefsReader r = {};
    const char *p = text;
    for (;;) {
        const char *before = p;
        p = SC_NextToken(p);
        if (!p) break;
        if (TokenText[0] == ';') {
            // p already lies past the token, so the comment's start is searched from where the
            // token search began; reading resumes at the line's end.
            const char *semicolon = strchr(before, ';');
            const char *eol = semicolon ? strchr(semicolon, '\n') : nullptr;
            p = eol ? eol : before + strlen(before);
            continue;
        }
        bool flat = strcasecmp(TokenText, "flat") == 0;
        if (flat || strcasecmp(TokenText, "texture") == 0) {
            P_CloseAnimDef(r);
            p = SC_NextToken(p);
            if (!p) break;
            r.open = true;
            r.def = {};
            r.def.perframe = 1;
            r.def.istexture = !flat;
            memset(r.def.mintics, 1, sizeof(r.def.mintics));
            memset(r.def.maxtics, 1, sizeof(r.def.maxtics));
            r.def.base = (int16_t)(flat ? R_FlatNumForName(TokenText) : R_TextureOrDefault(TokenText));
            snprintf(r.name, sizeof(r.name), "%.8s", TokenText);
            continue;
        }
        // Any other word adds a frame from the number and tics that carry over.
        if (strcasecmp(TokenText, "pic") != 0) {
            P_AddAnimFrame(r, nullptr);
            continue;
        }
        p = SC_NextToken(p);
        if (!p) break;
        char number[16];
        // Copied because the next token replaces the text before the message can need it.
        snprintf(number, sizeof(number), "%.15s", TokenText);
        bool valid = P_TokenNumber(&r.number);
        p = SC_NextToken(p);
        if (!p) break;
        if (strcasecmp(TokenText, "tics") == 0) {
            p = SC_NextToken(p);
            if (!p) break;
            r.mintics = r.maxtics = atoi(TokenText);
        } else if (strcasecmp(TokenText, "rand") == 0) {
            p = SC_NextToken(p);
            if (!p) break;
            r.mintics = atoi(TokenText);
            p = SC_NextToken(p);
            if (!p) break;
            r.maxtics = atoi(TokenText);
        }
        P_AddAnimFrame(r, valid ? nullptr : number);
    }
    P_CloseAnimDef(r);
}

void P_InitAnimDefs() {
    int lump = W_LookupLump("ANIMDEFS", ns_global);
    if (lump < 0) return;
    const char *text = (const char *)W_CacheLumpNum(lump, PU_STATIC);
    P_ParseAnimDefs(text);
    Z_ChangeTag(text, PU_CACHE);
}

void P_InitPicAnims() {
    // ANIMDEFS entries come first in AnimDefs, so where both lumps animate a picture, the ANIMATED
    // entry is written last and shows.
    P_InitAnimDefs();
    int lump = W_LookupLump("ANIMATED", ns_global);
    if (lump < 0) return;
    const byte *data = (const byte *)W_CacheLumpNum(lump, PU_STATIC);
    const char *fatal = P_ParseAnimated(data, (size_t)W_LumpLength(lump));
    Z_ChangeTag(data, PU_CACHE);
    if (fatal) I_DieWithError("%s", fatal);
}

void P_StepAnimations() {
    for (int a = 0; a < NumAnimDefs; a++) {
        AnimDef *anim = &AnimDefs[a];
        if (--anim->countdown == 0) {
            anim->current = (byte)((anim->current + 1) % anim->count);
            int k = anim->perframe ? anim->current : 0;
            int lo = anim->mintics[k], hi = anim->maxtics[k];
            // Equal bounds skip the modulo, which would be by zero. Otherwise the upper bound is
            // not reached: 4 and 8 give 4 to 7 tics.
            anim->countdown = (byte)(lo == hi ? lo : lo + M_RandomByte(53) % (hi - lo));
        }
        int32_t *translation = anim->istexture ? TextureTranslation : FlatTranslation;
        if (!translation) continue;
        // Every picture named by a frame shows the current frame, so they all change together.
        if (anim->perframe) {
            for (int i = 0; i < anim->count; i++)
                translation[anim->pictures[i]] = anim->pictures[anim->current];
        } else {
            // Each picture of a range keeps its own phase: base 10, count 3 and current 1 show 12,
            // 10 and 11 in place of 10, 11 and 12.
            for (int i = anim->base; i < anim->base + anim->count; i++)
                translation[i] = anim->base + (i + anim->current) % anim->count;
        }
    }
}

void P_ResetSwitches() {
    free(SwitchTextures);
    SwitchTextures = nullptr;
    SwitchCount = 0;
    free(AnimDefs);
    AnimDefs = nullptr;
    NumAnimDefs = animcapacity = 0;
    P_ClearButtons();
}
