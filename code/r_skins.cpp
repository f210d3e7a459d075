// r_skins: player skins: the S_SKIN records of add-on files with their sprites, faces and sounds,
// the skin table with the built-in look, the sprite table's start-up and skin lookup by name.
#include "r_skins.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c_console.h"
#include "c_dispatch.h"
#include "m_alloc.h"
#include "p_info.h"
#include "r_data.h"
#include "r_things.h"
#include "s_sound.h"
#include "sc_man.h"
#include "w_wad.h"
#include "z_zone.h"

#define SKIN_NAMESPACE 0x80000000u
#define SKIN_TAILLUMPS 23  // an S_SKIN among the last this many directory entries is not read

PlayerSkin *Skins;
int NumSkins;

static void R_ListSkins(Player *, int, char **) {
    for (int i = 0; i < NumSkins; i++) C_Print(PRINT_HIGH, "% 3d %.16s\n", i, Skins[i].name);
}

static const CommandDef skincommands[] = {{"skins", R_ListSkins}, {nullptr, nullptr}};

static int R_SkinNamespace(int skin) { return int(SKIN_NAMESPACE + unsigned(skin)); }

// Every "S_SKIN..." lump is a skin, numbered from 1 in directory order, renamed "S_SKIN" and put
// in that skin's namespace. Returns how many there are.
static int R_FindSkins() {
    int found = 0;
    for (int l = 0; l < numlumps; l++) {
        if (strncasecmp(lumpinfo[l].name, "S_SKIN", 6)) continue;
        found++;
        W_RenameLump(l, "S_SKIN");
        W_SetLumpNamespace(l, R_SkinNamespace(found));
    }
    if (found) W_RebuildHash();
    return found;
}

// clang-format off
// The sound keys of a skin and the logical sounds each registers ("%s" the skin's name).
static const struct SkinSound { const char *key; const char *sounds[8]; } skinsounds[] = {
    {"dsplpain", {"player/%s/pain25_1", "player/%s/pain25_2", "player/%s/pain50_1", "player/%s/pain50_2",
                  "player/%s/pain75_1", "player/%s/pain75_2", "player/%s/pain100_1", "player/%s/pain100_2"}},
    {"dspldeth", {"player/%s/death1", "player/%s/death2", "player/%s/death3", "player/%s/death4"}},
    {"dspdiehi", {"player/%s/xdeath1"}},
    {"dsoof", {"player/%s/land1"}},
    {"dsnoway", {"player/%s/grunt1"}},
    {"dsslop", {"player/%s/gibbed"}},
    {"dspunch", {"player/%s/fist"}},
    {"dsjump", {"player/%s/jump1"}},
};
#define NUMSKINSOUNDS int(sizeof skinsounds / sizeof *skinsounds)
// Face pictures that belong to a skin: "xxx" is the prefix, the number how many characters count.
static const struct FacePattern { const char *pattern; int length; } facepatterns[] = {
    {"xxxTR", 5}, {"xxxTL", 5}, {"xxxOUCH", 7}, {"xxxEVL", 6}, {"xxxKILL", 7}, {"xxxGOD0", 7}, {"xxxDEAD0", 8},
    {"xxxST", 5},
};
// clang-format on

static bool R_SameFile(int a, int b) { return lumpinfo[a].handle == lumpinfo[b].handle; }

// The first lump after the skin's record, in its file, with that name; moved into the skin's
// namespace. Else the ordinary lump of that name.
static int R_SkinSoundLump(int record, int skin, const char *name) {
    char upper[8];
    W_UpperName(upper, name);
    for (int l = record + 1; l < numlumps && R_SameFile(l, record); l++)
        if (!strncmp(lumpinfo[l].name, upper, 8)) {
            W_SetLumpNamespace(l, R_SkinNamespace(skin));
            return l;
        }
    return W_CheckNumForName(name);
}

// The name of a skin as user information carries it: no backslashes, at most 16 characters.
static void R_CopySkinName(char dest[17], const char *value) {
    int n = 0;
    for (const char *s = value; *s && n < 16; s++)
        if (*s != '\\') dest[n++] = *s;
    dest[n] = 0;
}

static void R_ReadSkin(int skin, int sprite) {
    PlayerSkin &s = Skins[skin];
    s.nspace = R_SkinNamespace(skin);
    int record = W_LookupLump("S_SKIN", s.nspace);
    if (record < 0 || record >= numlumps - SKIN_TAILLUMPS) return;

    char spritename[5] = {};
    int soundlumps[NUMSKINSOUNDS];
    for (int &l : soundlumps) l = -1;
    // The record: key = value, until the end or the first line that breaks the pattern.
    const char *text = (const char *)W_CacheLumpNum(record, PU_STATIC);
    const char *at = text;
    char key[64];
    while ((at = SC_NextToken(at)) != nullptr) {
        snprintf(key, sizeof key, "%.63s", TokenText);
        at = SC_NextToken(at);
        if (!at || strcmp(TokenText, "=")) {
            C_Print(PRINT_HIGH, "Bad format for skin %d: %s %s\n", skin, key, at ? TokenText : "");
            break;
        }
        at = SC_NextToken(at);
        if (!at) break;
        const char *value = TokenText;
        if (!strcasecmp(key, "name")) {
            R_CopySkinName(s.name, value);
        } else if (!strcasecmp(key, "sprite")) {
            for (int i = 0; i < 4; i++) spritename[i] = value[i] ? char(toupper((unsigned char)value[i])) : 0;
        } else if (!strcasecmp(key, "face")) {
            for (int i = 0; i < 3; i++) s.face[i] = value[i] ? char(toupper((unsigned char)value[i])) : 0;
            s.face[3] = 0;
        } else {
            for (int k = 0; k < NUMSKINSOUNDS; k++)
                if (!strcasecmp(key, skinsounds[k].key)) soundlumps[k] = R_SkinSoundLump(record, skin, value);
        }
    }
    Z_ChangeTag(text, PU_CACHE);

    if (!s.name[0]) snprintf(s.name, sizeof s.name, "skin%d", skin);
    for (int k = 0; k < NUMSKINSOUNDS; k++) {
        if (soundlumps[k] < 0) continue;
        for (const char *pattern : skinsounds[k].sounds) {
            if (!pattern) break;
            char name[96];
            snprintf(name, sizeof name, pattern, s.name);
            S_DefineSoundLump(name, soundlumps[k]);
        }
    }

    // The sprite: named by the record, else by the lump after it, whose run of lumps bounds the search.
    // A record right after this one names no sprite: its name would be read as frame characters.
    int end = numlumps;
    if (!spritename[0] && record + 1 < numlumps && R_SameFile(record + 1, record) &&
        strncmp(lumpinfo[record + 1].name, "S_SKIN", 8)) {
        memcpy(spritename, lumpinfo[record + 1].name, 4);
        end = record + 1;
        while (end < numlumps && R_SameFile(end, record) && !strncmp(lumpinfo[end].name, spritename, 4))
            end++;
    }
    // A short name stays padded with zeros: it matches no lump, and the skin keeps the base look.
    R_ClearSpriteFrames();
    int installed = 0;
    for (int l = record + 1; l < end && R_SameFile(l, record); l++) {
        const char *n = lumpinfo[l].name;
        if (strncmp(n, spritename, 4) || !n[4] || !n[5]) continue;
        R_InstallSpriteLump(l, unsigned(n[4] - 'A'), unsigned(n[5] - '0'), false);
        if (n[6] && n[7]) R_InstallSpriteLump(l, unsigned(n[6] - 'A'), unsigned(n[7] - '0'), true);
        W_SetLumpNamespace(l, s.nspace);
        installed++;
    }
    // Without frames of its own the skin looks like the base player.
    if (installed) {
        R_InstallSprite(spritename, sprite);
        s.sprite = sprite;
    } else {
        s.sprite = SPR_PLAY;
    }

    if (s.face[0] && s.face[1] && s.face[2]) {
        for (int l = record + 1; l < numlumps && R_SameFile(l, record); l++)
            for (const FacePattern &f : facepatterns) {
                char pattern[9];
                snprintf(pattern, sizeof pattern, "%.3s%s", s.face, f.pattern + 3);
                if (!strncmp(lumpinfo[l].name, pattern, size_t(f.length))) {
                    W_SetLumpNamespace(l, s.nspace);
                    break;
                }
            }
    } else {
        s.face[0] = 0;
    }
}

void R_InitSkinsAndSprites(const char *const *spritenames) {
    if (!C_CommandExists("skins")) C_RegisterCommandTable(skincommands);
    R_InitSprites();
    NumSkins = R_FindSkins() + 1;
    R_LoadSpriteDefs(spritenames, NumSkins);
    free(Skins);
    Skins = (PlayerSkin *)M_Calloc((size_t)NumSkins, sizeof(PlayerSkin));
    for (int n = 1; n < NumSkins; n++) R_ReadSkin(n, NumSprites + n - NumSkins);
    strcpy(Skins[0].name, "Base");
    strcpy(Skins[0].face, "STF");
    Skins[0].sprite = SPR_PLAY;
    Skins[0].nspace = 0;
    if (NumSkins > 1) W_RebuildHash();
}

int R_SkinNumber(const char *name) {
    for (int i = 0; i < NumSkins; i++)
        if (!strncasecmp(Skins[i].name, name, 16)) return i;
    return 0;
}

const char *R_SkinName(int skin) { return skin >= 0 && skin < NumSkins ? Skins[skin].name : "base"; }

int R_SkinSprite(int skin) { return skin >= 0 && skin < NumSkins ? Skins[skin].sprite : SPR_PLAY; }
