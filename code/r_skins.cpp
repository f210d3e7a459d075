// r_skins: player skins: the skin table with the built-in look, the sprite table's start-up and skin lookup by name.
#include "r_skins.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "c_console.h"
#include "c_dispatch.h"
#include "m_alloc.h"
#include "p_info.h"
#include "r_data.h"
#include "r_things.h"

PlayerSkin *Skins;
int NumSkins;

static void R_ListSkins(Player *, int, char **) {
    for (int i = 0; i < NumSkins; i++) C_Print(PRINT_HIGH, "% 3d %s\n", i, Skins[i].name);
}

static const CommandDef skincommands[] = {{"skins", R_ListSkins}, {nullptr, nullptr}};

void R_InitSkinsAndSprites(const char *const *spritenames) {
    if (!C_CommandExists("skins")) C_RegisterCommandTable(skincommands);
    R_InitSprites();
    // The built-in look is the only skin: the S_SKIN lumps of add-on files are left unread.
    NumSkins = 1;
    R_LoadSpriteDefs(spritenames, NumSkins);
    free(Skins);
    Skins = (PlayerSkin *)M_Calloc((size_t)NumSkins, sizeof(PlayerSkin));
    strcpy(Skins[0].name, "Base");
    strcpy(Skins[0].face, "STF");
    Skins[0].sprite = SPR_PLAY;
    Skins[0].nspace = 0;
}

int R_SkinNumber(const char *name) {
    for (int i = 0; i < NumSkins; i++)
        if (!strncasecmp(Skins[i].name, name, 16)) return i;
    return 0;
}

const char *R_SkinName(int skin) { return skin >= 0 && skin < NumSkins ? Skins[skin].name : "base"; }
