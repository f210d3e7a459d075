// r_precache: loading, before play starts, the flats, textures and sprites a level uses.
#include <cstdlib>
#include <initializer_list>

#include "g_state.h"
#include "m_alloc.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_data.h"
#include "w_wad.h"
#include "z_zone.h"

// Kept apart from r_data so that only programs with levels link the level and play code.
void R_PrecacheMap() {
    // Returns before anything is allocated, so during demo playback nothing is loaded ahead.
    if (DemoPlayback) return;
    // One flag per flat, so a flat shared by many sectors is asked for once. The count is raised
    // to 1 when there are no flats, which avoids a request for zero bytes.
    bool *used = (bool *)M_Calloc((size_t)(NumFlats ? NumFlats : 1), sizeof(bool));
    for (int i = 0; i < numsectors; i++) {
        for (int pic : {sectors[i].floorpic, sectors[i].ceilingpic})
            if (pic >= 0 && pic < NumFlats) used[pic] = true;
    }
    for (int i = 0; i < NumFlats; i++)
        if (used[i]) W_CacheLumpNum(FirstFlat + i, PU_CACHE);
    free(used);

    used = (bool *)M_Calloc((size_t)(NumTextures ? NumTextures : 1), sizeof(bool));
    for (int i = 0; i < numsides; i++) {
        for (int tex : {sides[i].toptexture, sides[i].midtexture, sides[i].bottomtexture})
            if (tex >= 0 && tex < NumTextures) used[tex] = true;
    }
    // The skies come from globals and not from the sides, so the loop above would miss them.
    for (int tex : {Sky1Texture, Sky2Texture})
        if (tex >= 0 && tex < NumTextures) used[tex] = true;
    for (int i = 0; i < NumTextures; i++)
        if (used[i]) R_CacheTexture(i);
    free(used);

    used = (bool *)M_Calloc((size_t)(NumSprites ? NumSprites : 1), sizeof(bool));
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        // The type test must come first, since the cast to Actor holds only for actor thinkers.
        // Removed actors can still be linked in the list and are passed over.
        if (!P_ThinkerIsActor(t) || P_ActorRemoved((const Actor *)t)) continue;
        int sprite = ((const Actor *)t)->sprite;
        if (sprite >= 0 && sprite < NumSprites) used[sprite] = true;
    }
    for (int i = 0; i < NumSprites; i++)
        if (used[i]) R_CacheSpriteFrames(i);
    free(used);
}
