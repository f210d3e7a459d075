// p_quake: earthquakes centred on things, their damage and the view shake they give players.
#include "p_quake.h"

#include <algorithm>
#include <cstring>

#include "d_player.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "s_sound.h"
#include "z_zone.h"

// Keeps a linked list of running quakes and works through it once a tic. P_StartQuake adds one
// entry for each thing with the given identifier, and P_RunQuakes plays the sound, hurts, throws
// and shakes the players inside the two boxes and frees entries whose time is up. The boxes are
// fixed at the start, so a quake does not follow a centre that moves.
QuakeEntry *ActiveQuakes;

static void P_ForgetQuakes() { ActiveQuakes = nullptr; }  // their memory went with the level

// The entry stays in the list: without a centre it loses its sound, but its boxes go on affecting
// players until its time is up.
static void P_ForgetQuakeCentre(Actor *gone) {
    for (QuakeEntry *q = ActiveQuakes; q; q = q->next)
        if (q->centre == gone) q->centre = nullptr;
}

QuakeEntry *P_NewQuake(bool last) {
    P_AddLevelSweepHook(P_ForgetQuakes);
    P_AddReferenceSweeper(P_ForgetQuakeCentre);
    QuakeEntry *q =
        (QuakeEntry *)memset(Z_Malloc(sizeof(QuakeEntry), PU_LEVEL, nullptr), 0, sizeof(QuakeEntry));
    QuakeEntry **link = &ActiveQuakes;
    while (last && *link) link = &(*link)->next;
    q->next = *link;
    *link = q;
    return q;
}

// The box from centre - r + 1 to centre + r - 1 with r = radius << 22, held to the range of Fixed.
static void P_QuakeBox(Fixed box[4], const Actor *centre, int radius) {
    // One step of radius is 64 map units, so a radius of 2 reaches just under 128 units each way.
    int64_t r = (int64_t)radius << 22;
    auto edge = [](int64_t v) { return (Fixed)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    box[0] = edge(centre->x - r + 1);
    box[1] = edge(centre->x + r - 1);
    box[2] = edge(centre->y - r + 1);
    box[3] = edge(centre->y + r - 1);
}

int P_StartQuake(int tid, int intensity, int duration, int damageradius, int tremorradius) {
    intensity = std::clamp(intensity, 1, 9);
    int found = 0;
    for (Actor *a = nullptr; (a = P_FindByTID(a, tid));) {
        QuakeEntry *q = P_NewQuake(false);
        q->centre = a;
        P_QuakeBox(q->tremorbox, a, tremorradius);
        P_QuakeBox(q->damagebox, a, damageradius);
        q->intensity = intensity;
        q->tics = duration;
        found = 1;
    }
    return found;
}

static bool P_InQuakeBox(const Fixed box[4], const Actor *a) {
    return a->x >= box[0] && a->x <= box[1] && a->y >= box[2] && a->y <= box[3];
}

void P_RunQuakes() {
    for (QuakeEntry **link = &ActiveQuakes; *link;) {
        QuakeEntry *q = *link;
        if (q->centre && P_ActorRemoved(q->centre)) q->centre = nullptr;
        if (q->centre && LevelTime % 48 == 0) S_PlaySound(q->centre, 4, "world/quake", 1.0f, 1);
        for (int i = 0; i < MAXPLAYERS; i++) {
            Player *p = &players[i];
            if (!PlayerInGame[i] || !p->body || (p->cheats & CF_NOCLIP)) continue;
            Actor *body = p->body;
            // Runs every eighth tic. Intensity 9 does 9 / 2 = 4 damage and changes each speed by
            // up to 18 units, while intensity 1 passes 0 damage and still throws.
            if (!(LevelTime & 7) && P_InQuakeBox(q->damagebox, body)) {
                P_HurtActor(body, nullptr, nullptr, q->intensity / 2, MOD_UNKNOWN);
                int rx = M_RandomByte(55);
                body->velx += (rx - 128) * (q->intensity << 10);
                int ry = M_RandomByte(55);
                body->vely += (ry - 128) * (q->intensity << 10);
            }
            if (P_InQuakeBox(q->tremorbox, body)) p->viewshake = q->intensity;
        }
        // An entry that runs out is freed; a duration of 0 or less runs this one tic.
        if (--q->tics > 0) {
            // The link moves on only past an entry that stays; after a removal it already leads to
            // the next one.
            link = &q->next;
        } else {
            *link = q->next;
            Z_Free(q);
        }
    }
}
