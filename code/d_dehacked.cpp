// d_dehacked: DeHackEd and BEX patches: the line reader and every section, which rewrite the actor,
// state, sprite, weapon, ammunition and message tables, the game settings, cheat sequences, par times
// and music names.
#include "d_dehacked.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c_cmds.h"
#include "c_console.h"
#include "c_cvars.h"
#include "g_level.h"
#include "i_system.h"
#include "m_argv.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_pspr.h"
#include "p_user.h"
#include "r_data.h"
#include "sc_man.h"
#include "w_wad.h"

#define NUMCODEPOINTERS 448
#define NUMPATCHTHINGS 170  // "Thing 1" .. "Thing 170" are actor rows 0 .. 169

// What the patch being read is: its text, where the reading is, and its version and format. An
// include saves all of it and restores it afterwards.
struct PatchReader {
    char *text;  // the whole text, owned, ending in a zero
    char *pos;   // the next unread character
    char *end;   // the first zero of the text as read: nothing at or after it is read
    int version;
    int format;
    int nextline;  // number of the line at pos
    int line;      // number of the line last read
};
static PatchReader reader;
static char *linekey, *linevalue;  // of the last line, inside the text
static bool ininclude, skiptexts;

// The built-in values patches refer to or that no other module restores, taken before the first
// change.
struct SavedValues {
    bool taken;
    const char *sprites[NUMSPRITES];
    const ActionDef *actions[NUMSTATES];
    int pointerstates[NUMCODEPOINTERS];  // the state of each code pointer
    int initialhealth, initialbullets, bfgcells;
    byte basicarmor, megaarmor;
};
static SavedValues saved;
static std::vector<char *> spritecopies;  // sprite names given by "Text" sections

static void D_SaveBuiltins() {
    if (saved.taken) return;
    saved.taken = true;
    memcpy(saved.sprites, SpriteNames, sizeof(saved.sprites));
    int n = 0;
    for (int i = 0; i < NUMSTATES; i++) {
        saved.actions[i] = States[i].action;
        if (States[i].action && n < NUMCODEPOINTERS) saved.pointerstates[n++] = i;
    }
    saved.initialhealth = InitialHealth;
    saved.initialbullets = InitialBullets;
    saved.bfgcells = BfgCellsPerShot;
    if (const ItemDef *d = P_FindItem("Basic Armor")) saved.basicarmor = d->number;
    if (const ItemDef *d = P_FindItem("Mega Armor")) saved.megaarmor = d->number;
}

static void D_SetArmorClass(const char *item, int armorclass) {
    if (const ItemDef *d = P_FindItem(item)) ItemDefs[d - ItemDefs].number = byte(armorclass);
}

void D_ResetDehacked() {
    if (saved.taken) {
        memcpy(SpriteNames, saved.sprites, sizeof(saved.sprites));
        InitialHealth = saved.initialhealth;
        InitialBullets = saved.initialbullets;
        BfgCellsPerShot = saved.bfgcells;
        D_SetArmorClass("Basic Armor", saved.basicarmor);
        D_SetArmorClass("Mega Armor", saved.megaarmor);
    }
    saved = {};
    for (char *name : spritecopies) free(name);
    spritecopies.clear();
    free(reader.text);
    reader = {};
    linekey = linevalue = nullptr;
    ininclude = skiptexts = false;
}

//
// Line reader.
//
static bool D_IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
static bool D_IsBlank(char c) { return (unsigned char)c <= ' '; }

// The text up to the next line feed, which becomes a zero; nullptr at the end of the text.
static char *D_RawLine() {
    if (reader.pos >= reader.end) return nullptr;
    char *line = reader.pos;
    char *lf = (char *)memchr(line, '\n', (size_t)(reader.end - line));
    reader.line = reader.nextline;
    if (lf) {
        *lf = 0;
        reader.pos = lf + 1;
        reader.nextline++;
    } else {
        reader.pos = reader.end;
    }
    return line;
}

enum { LINE_END, LINE_KEY, LINE_HEADER };

// The next line that is not empty or a comment: a key/value line (linekey = linevalue), a header
// line (linekey is its first word and linevalue the rest), or the end. A key/value line with
// nothing before or after its '=' ends the patch as the end of the text does.
static int D_NextPatchLine() {
    for (;;) {
        char *line = D_RawLine();
        if (!line) return LINE_END;
        if (*line == '#') continue;
        while (D_IsSpace(*line)) line++;
        if (!*line) continue;
        linekey = line;
        if (char *eq = strchr(line, '=')) {
            char *k = eq;
            while (k > line && D_IsBlank(k[-1])) k--;
            *k = 0;
            char *v = eq + 1;
            while (*v && D_IsBlank(*v)) v++;
            linevalue = v;
            return *line && *v ? LINE_KEY : LINE_END;
        }
        char *w = line;
        while (*w && !D_IsBlank(*w)) w++;
        if (*w) *w++ = 0;
        while (*w && D_IsBlank(*w)) w++;
        linevalue = w;
        return LINE_HEADER;
    }
}

// Reads lines until one that is not a key/value line, and gives its kind.
static int D_SkipKeys() {
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY) {}
    return kind;
}

// A decimal number with an optional sign, up to the first other character; digits accumulate in 64
// bits and the result wraps to 32.
static int32_t D_Integer(const char *s) {
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; s++) v = v * 10 + uint64_t(*s - '0');
    return (int32_t)(uint32_t)(negative ? 0 - v : v);
}

// A value outside the table it indexes is refused with the line it is on.
static bool D_InRange(const char *what, int32_t v, int32_t lo, int32_t hi) {
    if (v >= lo && v <= hi) return true;
    C_Print(PRINT_HIGH, "Line %d: %s %d is outside %d..%d; ignored.\n", reader.line, what, v, lo, hi);
    return false;
}

// A section number outside its table: the section's own message, after the line of its header.
static void D_OutOfRange(const char *section, int32_t n, bool stop = true) {
    C_Print(PRINT_HIGH, "Line %d: %s %d out of range%s\n", reader.line, section, n, stop ? "." : "");
}

static void D_UnknownKey(const char *section, int32_t n) {
    C_Print(PRINT_HIGH, "Unknown key %s encountered in %s %d.\n", linekey, section, n);
}

//
// Thing.
//
struct ThingField {
    const char *key;
    int32_t ActorDef::*field;
    bool state;  // the value is a state number
};
// clang-format off
static const ThingField thingfields[] = {
    {"ID #", &ActorDef::doomednum, false},          {"Initial frame", &ActorDef::spawnstate, true},
    {"Hit points", &ActorDef::spawnhealth, false},  {"First moving frame", &ActorDef::seestate, true},
    {"Reaction time", &ActorDef::reactiontime, false}, {"Injury frame", &ActorDef::painstate, true},
    {"Pain chance", &ActorDef::painchance, false},  {"Close attack frame", &ActorDef::meleestate, true},
    {"Far attack frame", &ActorDef::missilestate, true}, {"Death frame", &ActorDef::deathstate, true},
    {"Exploding frame", &ActorDef::xdeathstate, true}, {"Speed", &ActorDef::speed, false},
    {"Width", &ActorDef::radius, false},            {"Height", &ActorDef::height, false},
    {"Mass", &ActorDef::mass, false},               {"Missile damage", &ActorDef::damage, false},
    {"Respawn frame", &ActorDef::raisestate, true}, {"Translucency", &ActorDef::alpha, false},
};
// clang-format on
struct ThingSound {
    const char *key;
    const char *ActorDef::*field;
};
static const ThingSound thingsounds[] = {
    {"Alert sound", &ActorDef::seesound},     {"Attack sound", &ActorDef::attacksound},
    {"Pain sound", &ActorDef::painsound},     {"Death sound", &ActorDef::deathsound},
    {"Action sound", &ActorDef::activesound},
};

struct BitName {
    const char *name;
    uint32_t bits;
    int word;  // 0 flags, 1 moreflags
};
// clang-format off
static const BitName bitnames[] = {
    {"SPECIAL", 0x1, 0}, {"SOLID", 0x2, 0}, {"SHOOTABLE", 0x4, 0}, {"NOSECTOR", 0x8, 0},
    {"NOBLOCKMAP", 0x10, 0}, {"AMBUSH", 0x20, 0}, {"JUSTHIT", 0x40, 0}, {"JUSTATTACKED", 0x80, 0},
    {"SPAWNCEILING", 0x100, 0}, {"NOGRAVITY", 0x200, 0}, {"DROPOFF", 0x400, 0}, {"PICKUP", 0x800, 0},
    {"NOCLIP", 0x1000, 0}, {"FLOAT", 0x4000, 0}, {"TELEPORT", 0x8000, 0}, {"MISSILE", 0x10000, 0},
    {"DROPPED", 0x20000, 0}, {"SHADOW", 0x40000, 0}, {"NOBLOOD", 0x80000, 0}, {"CORPSE", 0x100000, 0},
    {"INFLOAT", 0x200000, 0}, {"COUNTKILL", 0x400000, 0}, {"COUNTITEM", 0x800000, 0},
    {"SKULLFLY", 0x1000000, 0}, {"NOTDMATCH", 0x2000000, 0}, {"TRANSLATION1", 0x4000000, 0},
    {"TRANSLATION", 0x4000000, 0}, {"TRANSLATION2", 0x8000000, 0}, {"UNUSED1", 0x8000000, 0},
    {"STEALTH", 0x10000000, 0}, {"UNUSED2", 0x10000000, 0}, {"TRANSLUC25", 0x20000000, 0},
    {"UNUSED3", 0x20000000, 0}, {"TRANSLUC50", 0x40000000, 0}, {"TRANSLUC75", 0x60000000, 0},
    {"UNUSED4", 0x40000000, 0}, {"TRANSLUCENT", 0x40000000, 0}, {"RESERVED", 0x80000000, 0},
    {"LOGRAV", 0x1, 1}, {"WINDTHRUST", 0x2, 1}, {"FLOORBOUNCE", 0x4, 1}, {"BLASTED", 0x8, 1},
    {"FLY", 0x10, 1}, {"FLOORCLIP", 0x20, 1}, {"SPAWNFLOAT", 0x40, 1}, {"NOTELEPORT", 0x80, 1},
    {"RIP", 0x100, 1}, {"PUSHABLE", 0x200, 1}, {"CANSLIDE", 0x400, 1}, {"ONMOBJ", 0x800, 1},
    {"PASSMOBJ", 0x1000, 1}, {"CANNOTPUSH", 0x2000, 1}, {"DROPPED", 0x4000, 1}, {"BOSS", 0x8000, 1},
    {"FIREDAMAGE", 0x10000, 1}, {"NODMGTHRUST", 0x20000, 1}, {"TELESTOMP", 0x40000, 1},
    {"FLOATBOB", 0x80000, 1}, {"DONTDRAW", 0x100000, 1}, {"IMPACT", 0x200000, 1},
    {"PUSHWALL", 0x400000, 1}, {"MCROSS", 0x800000, 1}, {"PCROSS", 0x1000000, 1},
    {"CANTLEAVEFLOORPIC", 0x2000000, 1}, {"NONSHOOTABLE", 0x4000000, 1}, {"INVULNERABLE", 0x8000000, 1},
    {"DORMANT", 0x10000000, 1}, {"ICEDAMAGE", 0x20000000, 1}, {"SEEKERMISSILE", 0x40000000, 1},
    {"REFLECTIVE", 0x80000000, 1},
};
// clang-format on

// "Bits": numbers and mnemonics; each flag word that any of them named is replaced.
static void D_SetBits(ActorDef *row, char *value) {
    uint32_t words[2] = {0, 0};
    bool given[2] = {false, false};
    for (char *token = value; *token;) {
        size_t n = strcspn(token, ",+| \t\f\r");
        char stop = token[n];
        token[n] = 0;
        if (n && M_IsNumber(token)) {
            words[0] |= (uint32_t)D_Integer(token) & 0x0fffffff;
            given[0] = true;
        } else if (n) {
            const BitName *b = nullptr;
            for (const BitName &e : bitnames)
                if (!strcasecmp(e.name, token)) {
                    b = &e;
                    break;
                }
            if (b) {
                words[b->word] |= b->bits;
                given[b->word] = true;
            } else {
                C_DevPrint("Unknown bit mnemonic %s\n", token);
            }
        }
        token += n + (stop ? 1 : 0);
    }
    if (given[0]) {
        row->flags = words[0];
        if (words[0] & 0x60000000) row->alpha = (Fixed)((words[0] >> 15) & 0xc000);
    }
    if (given[1]) row->moreflags = words[1];
    C_DevPrint("Bits: %d,%d (0x%08x,0x%08x)\n", (int)row->flags, (int)row->moreflags, row->flags,
               row->moreflags);
}

static bool D_ThingKey(ActorDef *row, bool *height) {
    for (const ThingField &f : thingfields) {
        if (strcasecmp(linekey, f.key)) continue;
        int32_t v = D_Integer(linevalue);
        if (!f.state || D_InRange(f.key, v, 0, NUMSTATES - 1)) row->*f.field = v;
        if (f.field == &ActorDef::height) *height = true;
        return true;
    }
    for (const ThingSound &s : thingsounds) {
        if (strcasecmp(linekey, s.key)) continue;
        int32_t v = D_Integer(linevalue);
        row->*s.field = v > 0 && v < NUMPATCHSOUNDS ? PatchSoundNames[v] : nullptr;
        return true;
    }
    if (strcasecmp(linekey, "Bits")) return false;
    D_SetBits(row, linevalue);
    return true;
}

static int D_Thing(int32_t n) {
    ActorDef scratch, *row = &scratch;  // an out-of-range section writes here
    if (n < 1 || n > NUMPATCHTHINGS) D_OutOfRange("Thing", n);
    else row = &ActorDefs[n - 1];
    if (row != &scratch) C_DevPrint("Thing %d\n", n - 1);
    bool height = false;
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY)
        if (!D_ThingKey(row, &height)) D_UnknownKey("Thing", n);
    if (row != &scratch && n - 1 < NUMBUILTINHEIGHTS && (row->flags & MF_SPAWNCEILING) && !height)
        row->height = BuiltinHeights[n - 1] << FRACBITS;
    return kind;
}

//
// Sound, Frame, Sprite, Ammo, Weapon, Pointer.
//
static int D_Sound(int32_t n) {
    C_DevPrint("Sound %d (no longer supported)\n", n);
    return D_SkipKeys();
}

static bool D_FrameKey(State *st) {
    int32_t v = D_Integer(linevalue);
    if (!strcasecmp(linekey, "Sprite number")) {
        if (D_InRange("Sprite number", v, 0, NUMSPRITES - 1)) st->sprite = v;
    } else if (!strcasecmp(linekey, "Sprite subnumber")) {
        // The frame letter and the full-brightness bit, nothing else.
        if (D_InRange("Sprite subnumber", v & ~FF_FULLBRIGHT, 0, MAXSPRITEFRAMES - 1)) st->frame = v;
    } else if (!strcasecmp(linekey, "Duration")) {
        st->tics = v;
    } else if (!strcasecmp(linekey, "Next frame")) {
        if (D_InRange("Next frame", v, 0, NUMSTATES - 1)) st->nextstate = v;
    } else if (!strcasecmp(linekey, "Unknown 1")) {
        st->misc1 = v;
    } else if (!strcasecmp(linekey, "Unknown 2")) {
        st->misc2 = v;
    } else {
        return false;
    }
    return true;
}

static int D_Frame(int32_t n) {
    State scratch = {}, *st = &scratch;
    if (n < 0 || n >= NUMSTATES) D_OutOfRange("Frame", n, false);
    else st = &States[n];
    if (st != &scratch) C_DevPrint("Frame %d\n", n);
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY)
        if (!D_FrameKey(st)) D_UnknownKey("Frame", n);
    return kind;
}

static const int spritebases[5] = {129044, 129044, 129044, 129284, 129380};

static int D_Sprite(int32_t n) {
    bool inrange = n >= 0 && n < NUMSPRITES;
    if (!inrange) D_OutOfRange("Sprite", n);
    else C_DevPrint("Sprite %d\n", n);
    int32_t offset = 0;
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY) {
        if (!strcasecmp(linekey, "Offset")) offset = D_Integer(linevalue);
        else D_UnknownKey("Sprite", n);
    }
    if (offset > 0 && inrange) {
        int64_t i = ((int64_t)offset - spritebases[reader.version] - 22044) / 8;
        if (i >= 0 && i < NUMSPRITES) SpriteNames[n] = saved.sprites[i];
        else C_Print(PRINT_HIGH, "Sprite name %d out of range.\n", (int)i);
    }
    return kind;
}

static int D_Ammo(int32_t n) {
    int scratch[2] = {}, *max = &scratch[0], *clip = &scratch[1];
    if (n < 0 || n >= NUMAMMO) {
        D_OutOfRange("Ammo", n);
    } else {
        C_DevPrint("Ammo %d.\n", n);
        max = &MaxAmmo[n];
        clip = &ClipAmmo[n];
    }
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY) {
        if (!strcasecmp(linekey, "Max ammo")) *max = D_Integer(linevalue);
        else if (!strcasecmp(linekey, "Per ammo")) *clip = D_Integer(linevalue);
        else D_UnknownKey("Ammo", n);
    }
    return kind;
}

struct WeaponField {
    const char *key;
    int32_t WeaponDef::*field;
};
static const WeaponField weaponfields[] = {
    {"Deselect frame", &WeaponDef::raisestate}, {"Select frame", &WeaponDef::lowerstate},
    {"Bobbing frame", &WeaponDef::readystate},  {"Shooting frame", &WeaponDef::atkstate},
    {"Firing frame", &WeaponDef::flashstate},
};

static bool D_WeaponKey(WeaponDef *w) {
    int32_t v = D_Integer(linevalue);
    if (!strcasecmp(linekey, "Ammo type")) {
        if (v == AMMO_NONE || D_InRange("Ammo type", v, 0, NUMAMMO - 1)) w->ammo = v;
        return true;
    }
    for (const WeaponField &f : weaponfields) {
        if (strcasecmp(linekey, f.key)) continue;
        if (D_InRange(f.key, v, 0, NUMSTATES - 1)) w->*f.field = v;
        return true;
    }
    return false;
}

static int D_Weapon(int32_t n) {
    WeaponDef scratch = {}, *w = &scratch;
    if (n < 0 || n >= NUMWEAPONS) D_OutOfRange("Weapon", n);
    else w = &WeaponDefs[n];
    if (w != &scratch) C_DevPrint("Weapon %d\n", n);
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY)
        if (!D_WeaponKey(w)) D_UnknownKey("Weapon", n);
    return kind;
}

static int D_Pointer(int32_t n) {
    bool inrange = n >= 0 && n < NUMCODEPOINTERS;
    if (!inrange) D_OutOfRange("Pointer", n);
    else C_DevPrint("Pointer %d\n", n);
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY) {
        if (!inrange || strcasecmp(linekey, "Codep Frame")) {
            D_UnknownKey("Pointer", n);
            continue;
        }
        int32_t m = D_Integer(linevalue);
        if (D_InRange("Codep Frame", m, 0, NUMSTATES - 1))
            States[saved.pointerstates[n]].action = saved.actions[m];
    }
    return kind;
}

//
// Cheat, Misc.
//
// Writes text over a sequence from its start, each character scrambled, up to the end of text or the
// sequence's parameter marker or end byte, whichever comes first; the marker with its slots and the end
// byte follow the new characters, so a sequence is shortened but never lengthened.
static void D_RewriteCheat(CheatSequence *cheat, const char *text) {
    byte *seq = cheat->sequence;
    size_t letters = 0;  // where the parameter marker or the end byte is
    while (seq[letters] != CHEAT_END && seq[letters] != CHEAT_PARAM) letters++;
    size_t end = letters;
    while (seq[end] != CHEAT_END) end++;
    size_t k = 0;
    for (; text[k] && k < letters; k++) seq[k] = C_ScrambleByte(byte(text[k]));
    memmove(seq + k, seq + letters, end - letters + 1);
    cheat->position = 0;
}

static int D_Cheat(int32_t) {
    C_DevPrint("Cheats\n");
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY) {
        CheatSequence *cheat = C_FindCheat(linekey);
        if (!cheat) {
            C_Print(PRINT_HIGH, "Unknown cheat %s.\n", linekey);
            continue;
        }
        // The line's trailing blanks and carriage return are not part of what is typed.
        char *e = linevalue + strlen(linevalue);
        while (e > linevalue && D_IsBlank(e[-1])) *--e = 0;
        D_RewriteCheat(cheat, linevalue);
    }
    return kind;
}

struct MiscSetting {
    const char *key;
    int *value;
};
static const MiscSetting miscsettings[] = {
    {"Initial Health", &InitialHealth},
    {"Initial Bullets", &InitialBullets},
    {"Max Health", &Settings.maxhealth},
    {"Max Armor", &Settings.maxarmor},
    {"Green Armor Class", &Settings.greenarmorclass},
    {"Blue Armor Class", &Settings.bluearmorclass},
    {"Max Soulsphere", &Settings.maxsoulsphere},
    {"Soulsphere Health", &Settings.soulspherehealth},
    {"Megasphere Health", &Settings.megaspherehealth},
    {"God Mode Health", &Settings.godmodehealth},
    {"VXFA Armor", &Settings.vxfaarmor},
    {"VXFA Armor Class", &Settings.vxfaarmorclass},
    {"VXKFA Armor", &Settings.vxkfaarmor},
    {"VXKFA Armor Class", &Settings.vxkfaarmorclass},
    {"BFG Cells/Shot", &BfgCellsPerShot},
    {"Monsters Infight", &Settings.monstersinfight},
};

static int D_Misc(int32_t) {
    C_DevPrint("Misc\n");
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY) {
        const MiscSetting *s = nullptr;
        for (const MiscSetting &e : miscsettings)
            if (!strcasecmp(e.key, linekey)) s = &e;
        if (s) *s->value = D_Integer(linevalue);
        else C_Print(PRINT_HIGH, "Unknown miscellaneous info %s.\n", linekey);
    }
    D_SetArmorClass("Basic Armor", Settings.greenarmorclass & 0xff);
    D_SetArmorClass("Mega Armor", Settings.bluearmorclass & 0xff);
    // The setting keeps its value, so that a later Misc section without it leaves infighting as it is.
    MonstersInfight = Settings.monstersinfight == 221;
    return kind;
}

//
// Texts.
//
// A savegame name prefix becomes part of a file name: it may not name a directory.
static bool D_PlainFileName(const char *text) {
    return *text && !strpbrk(text, "/\\:") && !strstr(text, "..");
}

// Gives message entry i a new text; false when the text is refused.
static bool D_SetString(int i, const char *text) {
    if (i == MSG_SAVEGAMENAME && !D_PlainFileName(text)) {
        C_Print(PRINT_HIGH, "Line %d: SAVEGAMENAME \"%s\" is not a plain file name; ignored.\n", reader.line,
                text);
        return false;
    }
    P_SetMessage(i, text);
    return true;
}

static void D_ReplaceText(const std::string &from, const std::string &to) {
    C_DevPrint("Searching for text:\n%s\n", from.c_str());
    bool matched = false;
    for (int i = 0; i < NUMSPRITES; i++) {
        if (strcmp(SpriteNames[i], from.c_str())) continue;
        matched = true;
        if (to.size() != 4) {
            C_Print(PRINT_HIGH, "Line %d: sprite name \"%s\" is not 4 characters long; ignored.\n",
                    reader.line, to.c_str());
            break;
        }
        spritecopies.push_back(M_CopyString(to.c_str()));
        SpriteNames[i] = spritecopies.back();
    }
    if (!matched && from.size() < 7) {
        std::string music = "d_" + from;
        for (int i = 0; i < NUMBUILTINLEVELS; i++) {
            LevelInfo &info = BuiltinLevels[i];
            if (strncasecmp(info.music, music.c_str(), 8)) continue;
            snprintf(info.music, sizeof(info.music), "d_%s", to.c_str());
            matched = true;
        }
    }
    for (int i = 0; !matched && i < NUMMESSAGES; i++)
        if (!strcasecmp(MessageStrings[i].builtin, from.c_str())) {
            D_SetString(i, to.c_str());
            matched = true;
        }
    if (!matched) C_DevPrint("   (Unmatched)\n");
}

// "Text O N": O characters of old text and N of new text follow the header line, carriage returns
// not counted.
static int D_Text(int32_t oldsize) {
    const char *p = SC_NextToken(linevalue);
    if (p) p = SC_NextToken(p);
    if (!p) {
        C_Print(PRINT_HIGH, "Text chunk is missing size of new string.\n");
        return D_SkipKeys();
    }
    int32_t newsize = D_Integer(TokenText);
    int64_t total = (int64_t)oldsize + newsize;
    std::string texts;
    bool complete = oldsize >= 0 && newsize >= 0;
    while (complete && (int64_t)texts.size() < total) {
        if (reader.pos >= reader.end) {
            complete = false;
            break;
        }
        char c = *reader.pos++;
        if (c == '\n') reader.nextline++;
        if (c != '\r') texts += c;
    }
    if (!complete) {
        C_Print(PRINT_HIGH, "Line %d: Unexpected end-of-file.\n", reader.line);
        return LINE_END;
    }
    if (skiptexts) C_Print(PRINT_HIGH, "Skipping text chunk in included patch.\n");
    else D_ReplaceText(texts.substr(0, (size_t)oldsize), texts.substr((size_t)oldsize));
    return D_SkipKeys();
}

// The text without blanks at either end.
static std::string D_Trimmed(const char *text) {
    while (*text && D_IsSpace(*text)) text++;
    size_t n = strlen(text);
    while (n && D_IsSpace(text[n - 1])) n--;
    return std::string(text, n);
}

static int D_DigitValue(char c, int base) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    return v < base ? v : -1;
}

// Translates the escapes of [STRINGS]: \n \r \t, \ and up to three octal digits, \x and up to two
// hexadecimal digits, and \ before any other character.
static std::string D_Unescape(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            if (c != '\\') out += c;
            continue;
        }
        c = text[++i];
        if (c == 'n' || c == 'N') {
            out += '\n';
        } else if (c == 'r' || c == 'R') {
            out += '\r';
        } else if (c == 't' || c == 'T') {
            out += '\t';
        } else if (c == 'x' || c == 'X') {
            int v = 0, digits = 0;
            for (int d; digits < 2 && i + 1 < text.size() && (d = D_DigitValue(text[i + 1], 16)) >= 0;
                 digits++, i++)
                v = v * 16 + d;
            out += digits ? char(v) : c;
        } else if (D_DigitValue(c, 8) >= 0) {
            int v = D_DigitValue(c, 8);
            for (int d, digits = 1;
                 digits < 3 && i + 1 < text.size() && (d = D_DigitValue(text[i + 1], 8)) >= 0; digits++, i++)
                v = v * 8 + d;
            out += char(v);
        } else {
            out += c;
        }
    }
    return out;
}

static int D_Strings(int32_t) {
    C_DevPrint("[Strings]\n");
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY) {
        std::string text = D_Trimmed(linevalue);
        while (!text.empty() && text.back() == '\\') {
            text.pop_back();
            const char *more = D_RawLine();
            std::string next = more ? D_Trimmed(more) : std::string();
            if (next.empty()) break;
            text += next;
        }
        int i = P_FindMessageKey(linekey);
        if (i < 0) {
            C_Print(PRINT_HIGH, "Unknown string: %s\n", linekey);
            continue;
        }
        std::string value = D_Unescape(text);
        if (D_SetString(i, value.c_str())) C_Print(PRINT_HIGH, "%s set to:\n%s\n", linekey, P_Message(i));
    }
    return kind;
}

//
// include, [PARS], [CODEPTR].
//
static int D_Include(int32_t) {
    const char *p = SC_NextToken(linevalue);
    bool notext = p && !strcasecmp(TokenText, "notext");
    if (notext) p = SC_NextToken(p);
    std::string file = p ? TokenText : "";
    if (ininclude) {
        // The flags stay: they belong to the include being read.
        C_Print(PRINT_HIGH, "Sorry, can't nest includes\n");
    } else if (file.empty()) {
        C_Print(PRINT_HIGH, "Include directive is missing filename\n");
    } else {
        C_DevPrint("Including %s\n", file.c_str());
        PatchReader outer = reader;
        ininclude = true;
        skiptexts = notext;
        D_ApplyPatch(file.c_str(), false);
        reader = outer;
        ininclude = skiptexts = false;
        C_DevPrint("Done with include\n");
    }
    return D_NextPatchLine();
}

static int D_Pars(int32_t) {
    C_DevPrint("[Pars]\n");
    for (;;) {
        int kind = D_NextPatchLine();
        if (kind == LINE_KEY) {
            C_Print(PRINT_HIGH, "Unknown key in [PARS] section: %s\n", linekey);
            continue;
        }
        if (kind != LINE_HEADER || strcasecmp(linekey, "par")) return kind;
        std::vector<const char *> words;
        for (char *w = linevalue; *w && words.size() < 3;) {
            words.push_back(w);
            while (*w && !D_IsBlank(*w)) w++;
            while (*w && D_IsBlank(*w)) *w++ = 0;
        }
        if (words.size() < 2) {
            C_Print(PRINT_HIGH, "Need data after par.\n");
            continue;
        }
        char map[16];
        if (words.size() == 3) snprintf(map, sizeof(map), "E%cM%c", words[0][0], words[1][0]);
        else snprintf(map, sizeof(map), "MAP%02d", D_Integer(words[0]) % 100);
        int32_t time = D_Integer(words.back());
        LevelInfo *info = G_FindLevel(map);
        if (!info->mapname[0]) {
            C_Print(PRINT_HIGH, "No map %s\n", map);
            continue;
        }
        info->partime = time;
        C_DevPrint("Par for %s changed to %d\n", map, time);
    }
}

// The action named (ignoring case, with or without its "A_"), or nullptr.
static const ActionDef *D_FindAction(const char *name) {
    for (int i = ACT_NONE + 1; i <= NUMNAMEDACTIONS; i++) {
        const char *listed = ActionDefs[i].name;
        if (!strcasecmp(listed, name) || (!strncasecmp(listed, "A_", 2) && !strcasecmp(listed + 2, name)))
            return &ActionDefs[i];
    }
    return nullptr;
}

static int D_CodePointers(int32_t) {
    C_DevPrint("[CodePtr]\n");
    int kind;
    while ((kind = D_NextPatchLine()) == LINE_KEY) {
        // The key is "Frame" and a state number.
        const char *k = linekey + 5;
        if (strncasecmp(linekey, "Frame", 5) || !D_IsBlank(*k)) continue;
        while (D_IsBlank(*k)) k++;
        if (!(*k >= '0' && *k <= '9') && !((*k == '-' || *k == '+') && k[1] >= '0' && k[1] <= '9')) continue;
        int32_t n = D_Integer(k);
        if (n < 0 || n >= NUMSTATES) {
            D_OutOfRange("Frame", n, false);
            continue;
        }
        SC_NextToken(linevalue);
        const char *written = TokenText;
        const char *name = !strncasecmp(written, "A_", 2) ? written + 2 : written;
        if (!strcasecmp(name, "NULL")) {
            States[n].action = nullptr;
            C_DevPrint("Frame %d set to %s\n", n, "NULL");
        } else if (const ActionDef *a = D_FindAction(name)) {
            States[n].action = a;
            C_DevPrint("Frame %d set to %s\n", n, a->name);
        } else {
            States[n].action = nullptr;
            C_DevPrint("Unknown code pointer: %s\n", written);
        }
    }
    return kind;
}

//
// Reading a patch.
//
struct Section {
    const char *word;
    int (*handler)(int32_t value);
};
static const Section sections[] = {
    {"Thing", D_Thing},     {"Sound", D_Sound},
    {"Frame", D_Frame},     {"Sprite", D_Sprite},
    {"Ammo", D_Ammo},       {"Weapon", D_Weapon},
    {"Pointer", D_Pointer}, {"Cheat", D_Cheat},
    {"Misc", D_Misc},       {"Text", D_Text},
    {"include", D_Include}, {"[STRINGS]", D_Strings},
    {"[PARS]", D_Pars},     {"[CODEPTR]", D_CodePointers},
};

// The version line's key: one word and "version" ("Krag version"; other tools name their own game).
static bool D_IsVersionKey(const char *key) {
    const char *p = key;
    while (*p && !D_IsBlank(*p)) p++;
    if (p == key || !*p) return false;
    while (D_IsBlank(*p)) p++;
    return !strcasecmp(p, "version");
}

// The header keys, then every section; false when the text is no patch.
static bool D_ReadPatch(const char *name) {
    int kind;
    if (strncmp(reader.text, "Patch File for DeHackEd v", 25)) {
        C_DevPrint("Patch does not have DeHackEd signature. Assuming .bex\n");
        reader.version = 3;
        reader.format = 6;
        kind = D_SkipKeys();
    } else {
        D_RawLine();
        bool version = false, format = false;
        int number = 0;
        while ((kind = D_NextPatchLine()) == LINE_KEY) {
            if (D_IsVersionKey(linekey)) {
                number = D_Integer(linevalue);
                version = true;
            } else if (!strcasecmp(linekey, "Patch format")) {
                reader.format = D_Integer(linevalue);
                format = true;
            }
        }
        if (kind == LINE_END || !version || !format) {
            C_Print(PRINT_HIGH, "\"%s\" is not a DeHackEd patch file\n", name);
            return false;
        }
        if (reader.format != 6)
            C_Print(PRINT_HIGH, "DeHackEd patch version is %d.\nUnexpected results may occur.\n",
                    reader.format);
        static const int versions[5] = {16, 20, 17, 19, 21};
        reader.version = -1;
        for (int i = 0; i < 5; i++)
            if (versions[i] == number) reader.version = i;
        if (reader.version < 0) {
            C_Print(PRINT_HIGH, "Patch created with unknown KRAG version.\nAssuming version 1.9.\n");
            reader.version = 3;
        }
    }
    while (kind == LINE_HEADER) {
        const Section *s = nullptr;
        for (const Section &e : sections)
            if (!strcasecmp(e.word, linekey)) {
                s = &e;
                break;
            }
        if (s) {
            kind = s->handler(D_Integer(linevalue));
        } else {
            C_Print(PRINT_HIGH, "Unknown chunk %s encountered. Skipping.\n", linekey);
            kind = D_SkipKeys();
        }
    }
    if (kind == LINE_KEY) C_Print(PRINT_HIGH, "Key %s encountered out of context\n", linekey);
    return true;
}

// A heap block of length bytes and a terminating zero; nullptr, with the message, when there is no memory.
static char *D_TextBlock(size_t length) {
    char *text = (char *)malloc(length + 1);
    if (!text) C_Print(PRINT_HIGH, "Not enough memory to apply patch\n");
    else text[length] = 0;
    return text;
}

static char *D_LumpText(int lump) {
    char *text = D_TextBlock((size_t)W_LumpLength(lump));
    if (text) W_ReadLump(lump, text);
    return text;
}

// The file name (slashes fixed, extension added when it has none), found ignoring case and read whole;
// false when it cannot be opened. A file found that is no regular file (a FIFO or a device would never
// end) or is too large is refused with a message, and leaves text empty.
static bool D_FileText(const char *name, const char *extension, char **text) {
    char path[1024], found[1024];
    snprintf(path, sizeof(path), "%s", name);
    M_FixSlashes(path);
    M_AddExtensionIfNone(path, sizeof(path), extension);
    if (!I_FindFile(path, found, sizeof(found))) return false;
    std::string data;
    TextFileResult result = M_ReadTextFile(found, &data);
    if (result == TF_MISSING) return false;
    if (result == TF_NOTREGULAR || result == TF_TOOLARGE) {
        C_Print(PRINT_HIGH, "DeHackEd patch \"%s\" %s\n", found, M_TextFileProblem(result));
        return true;
    }
    *text = D_TextBlock(data.size());
    if (*text) memcpy(*text, data.data(), data.size());
    return true;
}

// Reads the patch in text, a block of D_TextBlock, and frees it.
static void D_ApplyBlock(char *text, const char *name) {
    reader.text = reader.pos = text;
    reader.end = text + strlen(text);  // a zero inside the text ends it
    reader.version = 3;
    reader.format = 6;
    reader.nextline = 1;
    reader.line = 0;
    bool applied = D_ReadPatch(name);
    free(reader.text);
    reader.text = nullptr;
    if (applied) C_Print(PRINT_HIGH, "Patch installed\n");
}

void D_ApplyPatch(const char *name, bool fromSetting) {
    D_SaveBuiltins();
    char *text = nullptr;
    std::string patchname = name ? name : "";
    int lump = fromSetting ? W_CheckNumForName("DEHACKED") : -1;
    if (lump >= 0) {
        text = D_LumpText(lump);
        patchname = "DEHACKED";
    } else if (!name) {
        return;
    } else if (!D_FileText(name, ".deh", &text) && !D_FileText(name, ".bex", &text)) {
        // A name that opens no file: its base name as a lump.
        char path[1024], base[9];
        snprintf(path, sizeof(path), "%s", name);
        M_FixSlashes(path);
        M_BaseName(path, base, sizeof(base));
        lump = W_CheckNumForName(base);
        if (lump < 0) {
            C_Print(PRINT_HIGH, "Could not open DeHackEd patch \"%s\"\n", base);
            return;
        }
        text = D_LumpText(lump);
    }
    if (text) D_ApplyBlock(text, patchname.c_str());
}

void D_ApplyPatchText(const char *text, size_t length, const char *name) {
    D_SaveBuiltins();
    if (char *block = D_TextBlock(length)) {
        memcpy(block, text, length);
        D_ApplyBlock(block, name);
    }
}

void D_ApplyStartupPatch() {
    int deh = M_FindArg("-deh");
    if (deh && deh < ArgCount - 1) {
        D_ApplyPatch(ArgList[deh + 1], false);
        return;
    }
    const char *setting = C_CreateCVar("def_patch", "", CVAR_ARCHIVE)->text;
    char found[1024];
    D_ApplyPatch(I_FindFile(setting, found, sizeof(found)) ? setting : nullptr, true);
}
