// p_plats: platforms (lifts) and their list of active platforms.
#include "p_plats.h"

#include <algorithm>

#include "m_random.h"
#include "p_setup.h"
#include "s_sndseq.h"

// Moves sector floors between a low and a high height, with one Platform for each floor it takes.
// P_StartPlatform chooses the heights and first direction by kind, claims the sector through
// floordata and lists the platform; P_PlatformThinker then steps the floor, turns it round, counts
// down waits and ends the run. The list lets P_StopPlatforms and a later P_StartPlatform find
// platforms by tag, to halt or resume them. A platform in stasis keeps its sector and list entry,
// but its null think function makes the thinker walk skip it.
ActiveList<Platform> ActivePlatforms;

static void P_ForgetActivePlatforms() { P_ClearActiveList(ActivePlatforms); }

void P_AddActivePlatform(Platform *p) {
    P_AddLevelSweepHook(P_ForgetActivePlatforms);
    P_AddToActiveList(ActivePlatforms, p);
}

static void P_PlatformSound(const Platform *p) {
    Sector *s = &sectors[p->sector];
    if (p->kind == PLAT_TOGGLE) S_StartNamedSequence(&s->soundorg, "Silence");
    else P_StartMoverSound(s, 0, p->kind >= 3 && p->kind <= 6 ? "Floor" : "Platform");
}

// The platforms in stasis with the tag move on: as before, or a toggle the other way.
static void P_ReactivatePlatforms(int tag) {
    for (Platform *p = P_FirstActive(ActivePlatforms); p; p = P_NextActive(ActivePlatforms, p)) {
        if (p->tag != tag || p->status != PLAT_STASIS) continue;
        p->status = p->oldstatus;
        // A toggle that came to rest after going down has oldstatus PLAT_DOWN, so its next use
        // sends it up.
        if (p->kind == PLAT_TOGGLE) p->status = p->oldstatus == PLAT_UP ? PLAT_DOWN : PLAT_UP;
        p->thinker.function = P_PlatformThinker;
        // A platform resumed in the middle of its wait is standing still, so it gets no sound
        // until it moves.
        if (p->status == PLAT_UP || p->status == PLAT_DOWN) P_PlatformSound(p);
    }
}

int P_StartPlatform(int tag, Line *line, int kind, Fixed height, Fixed speed, int wait, int lip, int change) {
    int started = 0;
    // Runs before the sector loop, which passes over halted platforms because their floordata is
    // still set. Tag 0 resumes nothing.
    if (tag && (kind == PLAT_PERPETUAL || kind == PLAT_TOGGLE)) {
        P_ReactivatePlatforms(tag);
        if (kind == PLAT_TOGGLE) started = 1;
    }
    if (kind < 0 || kind > 9) return started;
    // Heights are worked out in 64 bits so that lip and height sums cannot wrap before
    // P_ClampHeight narrows them.
    int64_t liph = (int64_t)lip * FRACUNIT;
    for (int i = -1; (i = P_NextMoverSector(tag, line, i)) >= 0;) {
        Sector *s = &sectors[i];
        // A floor that already has a mover is left alone, so two never drive the same one.
        if (s->floordata) continue;
        Platform *p = (Platform *)P_NewMoverThinker(sizeof(Platform), P_PlatformThinker);
        s->floordata = p;
        p->sector = i;
        p->speed = speed;
        p->wait = wait;
        p->tag = tag;
        // A negative crush makes a blocked rising platform turn back down; kind 7 replaces it
        // below.
        p->crush = -1;
        p->kind = kind;
        int64_t floor = s->floorheight, low = floor, high = floor;
        if (change && line && line->frontsector) {
            s->floorpic = line->frontsector->floorpic;
            if (change == 1) s->special = 0;
        }
        switch (kind) {
        case 0:
            // The lip stops the floor short of the lowest one: floor 128, lowest 0 and lip 8 give
            // 8. With lowest 124 the sum is 132, and the minimum keeps low at 128, never above the
            // start.
            low = std::min(P_FindLowestFloor(s) + liph, floor);
            high = std::max<int64_t>(P_FindHighestFloor(s), floor);
            p->status = M_RandomByte(48) & 1;
            break;
        case 1:
            low = std::min(P_FindLowestFloor(s) + liph, floor);
            p->status = PLAT_DOWN;
            break;
        case 2:
            high = std::max<int64_t>(P_FindHighestFloor(s), floor);
            p->status = PLAT_UP;
            break;
        case 3:
            low = floor - height;
            p->status = PLAT_DOWN;
            break;
        case 4:
        case 5:
            high = floor + height;
            p->status = PLAT_UP;
            break;
        case 6:
            high = P_FindNextHigherFloor(s, s->floorheight);
            p->status = PLAT_UP;
            break;
        case 7:
            p->crush = 10;
            low = s->ceilingheight;
            p->status = PLAT_DOWN;
            break;
        case 8:
            low = P_FindNextLowerFloor(s, s->floorheight) + liph;
            p->status = PLAT_DOWN;
            break;
        case 9:
            low = std::min<int64_t>(P_FindLowestCeiling(s), floor);
            p->status = PLAT_DOWN;
            break;
        }
        p->low = P_ClampHeight(low);
        p->high = P_ClampHeight(high);
        P_PlatformSound(p);
        P_AddActivePlatform(p);
        started = 1;
    }
    return started;
}

static void P_EndPlatform(Platform *p, Sector *s) {
    // Unlisted as it ends, so that a later walk by tag cannot reach a finished platform.
    P_RemoveFromActiveList(ActivePlatforms, p);
    P_EndMover(&p->thinker, s);
}

// At the end of a run: a toggle rests in stasis, other platforms wait (or end, as ends says).
static void P_PlatformArrived(Platform *p, Sector *s, int from, bool ends) {
    S_StopSoundSequence(&s->soundorg);
    if (p->kind == PLAT_TOGGLE) {
        p->oldstatus = from;
        p->status = PLAT_STASIS;
        p->thinker.function = nullptr;
        return;
    }
    p->count = p->wait;
    p->status = PLAT_WAITING;
    if (ends) P_EndPlatform(p, s);
}

void P_PlatformThinker(Thinker *t) {
    Platform *p = (Platform *)t;
    Sector *s = &sectors[p->sector];
    switch (p->status) {
    case PLAT_UP: {
        int r = P_StepPlane(s, p->speed, p->high, p->crush, 0, 1);
        if (r == PLANE_CRUSHED && p->crush < 0) {
            p->count = p->wait;
            p->status = PLAT_DOWN;
            P_PlatformSound(p);
        } else if (r == PLANE_ARRIVED) {
            // Kind 3 (down by a value, wait, up) stays up like kind 1 rather than going round forever.
            int k = p->kind;
            // These kinds finish at the top; the others wait there and then go down, except a
            // toggle, which rests in stasis.
            P_PlatformArrived(p, s, PLAT_UP, k == 1 || k == 3 || k == 5 || k == 6 || k == 8 || k == 9);
        }
        return;
    }
    case PLAT_DOWN: {
        int k = p->kind;
        bool staysdown = k == 5 || k == 6;  // they come down only after being blocked on the way up
        if (P_StepPlane(s, p->speed, p->low, -1, 0, -1) == PLANE_ARRIVED)
            P_PlatformArrived(p, s, PLAT_DOWN, k == 2 || k == 4 || staysdown);
        else if (staysdown) P_EndPlatform(p, s);
        return;
    }
    case PLAT_WAITING:
        // A wait of 0 tics or less ends at once rather than after the counter wraps.
        if (--p->count > 0) return;
        // The height decides the direction, not the last run: a floor at low goes up, one anywhere
        // else goes down.
        p->status = s->floorheight != p->low ? PLAT_DOWN : PLAT_UP;
        P_PlatformSound(p);
        return;
    }
}

int P_StopPlatforms(int tag) {
    int stopped = 0;
    for (Platform *p = P_FirstActive(ActivePlatforms); p; p = P_NextActive(ActivePlatforms, p)) {
        // Skipping platforms already in stasis protects oldstatus, which would otherwise become
        // PLAT_STASIS and lose the state to resume.
        if (p->tag != tag || p->status == PLAT_STASIS) continue;
        S_StopSoundSequence(&sectors[p->sector].soundorg);
        p->oldstatus = p->status;
        p->status = PLAT_STASIS;
        p->thinker.function = nullptr;
        stopped = 1;
    }
    return stopped;
}
