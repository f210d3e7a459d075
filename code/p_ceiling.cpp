// p_ceiling: ceiling movers and crushers with their list of active ceilings.
#include "p_ceiling.h"

#include <algorithm>

#include "p_setup.h"
#include "s_sndseq.h"

// Starts, runs, pauses and ends moving ceilings. P_StartCeilingMove turns a kind into a direction,
// limits and a speed for each free sector, and stores the mover both in the sector's ceilingdata
// and on this list. P_CeilingThinker then steps the plane until P_EndCeiling unlinks it.
// P_StopCrushingCeilings freezes movers by tag and a later start of kind 6 wakes them; both search
// this list, so a mover stays on it even in stasis.
ActiveList<CeilingMover> ActiveCeilings;

static void P_ForgetActiveCeilings() { P_ClearActiveList(ActiveCeilings); }

void P_AddActiveCeiling(CeilingMover *m) {
    P_AddLevelSweepHook(P_ForgetActiveCeilings);
    P_AddToActiveList(ActiveCeilings, m);
}

static void P_CeilingSound(Sector *s, int silent) {
    P_StartMoverSound(s, 0, silent == 2 ? "Silence" : silent == 1 ? "CeilingSemiSilent" : "CeilingNormal");
}

// The ceilings in stasis with the tag move on as before.
static void P_ReactivateCeilings(int tag) {
    for (CeilingMover *m = P_FirstActive(ActiveCeilings); m; m = P_NextActive(ActiveCeilings, m)) {
        // A nonzero direction means the mover is running, and its olddirection may be stale, so
        // only frozen movers are woken.
        if (m->tag != tag || m->direction) continue;
        m->direction = m->olddirection;
        // Stasis cleared the think function, so restoring the direction alone would leave the
        // ceiling still.
        m->thinker.function = P_CeilingThinker;
        P_CeilingSound(&sectors[m->sector], m->silent);
    }
}

// The change argument: the model's ceiling texture (and special) are taken at arrival.
static void P_SetCeilingChange(CeilingMover *m, Sector *s, const Line *line, int change) {
    // The model is looked up by the height where the move will end, so direction, bottom, top and
    // kind must be set before this call.
    Fixed dest = m->direction < 0 ? m->bottom : m->top;
    bool floormodel = m->kind == 11 || m->kind == 12 || m->kind == 13 || m->kind == 17;
    Sector *model;
    // Bit 4 picks the model by height, otherwise the line's front sector serves; the low two bits
    // pick what is copied. A change of 6 thus finds a model by height and takes its texture and
    // special.
    if (change & 4) model = floormodel ? P_FindFloorModel(s, dest) : P_FindCeilingModel(s, dest);
    else model = line ? line->frontsector : nullptr;
    if (!model) return;
    m->texture = model->ceilingpic;
    // The new kind replaces the requested one, so P_CeilingThinker no longer sees a kind 6, 7 or 8
    // and the mover ends at its first arrival.
    switch (change & 3) {
    case 1:
        m->newspecial = 0;
        m->kind = CEILING_CHANGECLEAR;
        break;
    case 2:
        m->newspecial = model->special;
        m->kind = CEILING_CHANGEALL;
        break;
    case 3: m->kind = CEILING_CHANGETEXTURE; break;
    }
}

int P_StartCeilingMove(int kind, Line *line, int tag, Fixed speed, Fixed downspeed, Fixed upspeed,
                       Fixed height, int crush, int silent, int change) {
    // Woken movers still occupy their sectors, so the loop below skips them; waking alone does not
    // make the result 1.
    if (kind == 6) {
        if (tag) P_ReactivateCeilings(tag);
        else if (line && line->backsector)
            P_ReactivateCeilings((int)(line->backsector - sectors) | CEILING_MANUALTAG);
    }
    int started = 0;
    for (int i = -1; (i = P_NextMoverSector(tag, line, i)) >= 0;) {
        Sector *s = &sectors[i];
        if (s->ceilingdata) continue;
        // Heights are widened to 64 bits so that sums such as ceiling + height cannot overflow
        // before P_ClampHeight narrows them.
        int64_t floor = s->floorheight, ceiling = s->ceilingheight, bottom = 0, top = 0;
        int direction = -1;
        Fixed movespeed = speed;
        bool crushes = false;
        switch (kind) {
        case 0: bottom = ceiling - height; break;
        case 1: direction = 1, top = ceiling + height; break;
        case 2:
            // Here height is an absolute target: from a ceiling at 128, a height of 64 moves down
            // and 200 moves up.
            if (height < ceiling) bottom = height;
            else direction = 1, top = height;
            break;
        case 3: bottom = P_FindHighestFloor(s); break;
        case 4: bottom = ceiling - height, movespeed = P_OneTicSpeed(height); break;
        case 5: direction = 1, top = ceiling + height, movespeed = P_OneTicSpeed(height); break;
        case 6:
        // With the floor at 0 and the ceiling at 128, the crusher works between 8 and 128.
        case 8: bottom = floor + 8 * FRACUNIT, top = ceiling, crushes = true; break;
        case 7: bottom = floor + 8 * FRACUNIT, crushes = true; break;
        case 9: direction = 1, top = P_FindNextHigherCeiling(s, s->ceilingheight); break;
        case 10: bottom = P_FindLowestCeiling(s); break;
        case 11: bottom = floor; break;
        case 12: direction = 1, top = P_FindHighestCeiling(s); break;
        case 13: bottom = P_FindHighestCeiling(s); break;
        case 14: direction = 1, top = P_FindLowestCeiling(s); break;
        case 15: bottom = P_FindNextLowerCeiling(s, s->ceilingheight); break;
        case 16: direction = 1, top = P_FindHighestFloor(s); break;
        case 17: direction = 1, top = floor; break;
        case 18: direction = 1, top = ceiling + P_FindShortestUpperTexture(s); break;
        case 19: bottom = ceiling - P_FindShortestUpperTexture(s); break;
        default: continue;  // no set-up: nothing would ever move
        }
        CeilingMover *m = (CeilingMover *)P_NewMoverThinker(sizeof(CeilingMover), P_CeilingThinker);
        s->ceilingdata = m;
        m->kind = kind;
        m->sector = i;
        m->bottom = P_ClampHeight(bottom);
        // A limit the kind did not set stays 0, which is harmless because the thinker reads only
        // the limit of its current direction.
        m->top = P_ClampHeight(top);
        m->speed = movespeed;
        m->downspeed = downspeed;
        m->upspeed = upspeed;
        m->crush = crushes ? crush : -1;
        m->silent = silent;
        m->direction = direction;
        // A manual move in sector 5 gets the tag 0x1000005, the same value the wake-up above
        // builds from the line's back sector.
        m->tag = tag ? tag : i | CEILING_MANUALTAG;
        if (change & 3) P_SetCeilingChange(m, s, line, change);
        P_CeilingSound(s, silent);
        P_AddActiveCeiling(m);
        started = 1;
    }
    return started;
}

static void P_EndCeiling(CeilingMover *m, Sector *s) {
    switch (m->kind) {
    case CEILING_CHANGECLEAR:
    // The special is written only for the first two kinds, then the texture for all three.
    case CEILING_CHANGEALL: s->special = (int16_t)m->newspecial; [[fallthrough]];
    case CEILING_CHANGETEXTURE: s->ceilingpic = (int16_t)m->texture; break;
    }
    P_RemoveFromActiveList(ActiveCeilings, m);
    P_EndMover(&m->thinker, s);
}

void P_CeilingThinker(Thinker *t) {
    CeilingMover *m = (CeilingMover *)t;
    Sector *s = &sectors[m->sector];
    if (m->direction < 0) {
        int r = P_StepPlane(s, m->speed, m->bottom, m->crush, 1, -1);
        // A slow crusher slows further while it crushes.
        if (r == PLANE_CRUSHED && (m->kind == 6 || m->kind == 7) && m->downspeed == FRACUNIT &&
            m->upspeed == FRACUNIT)
            m->speed = FRACUNIT / 8;
        if (r != PLANE_ARRIVED) return;
        S_StopSoundSequence(&s->soundorg);
        // Kinds 6 and 8 turn upward at the bottom, but only 6 turns down again at the top. So 6
        // cycles until stopped, 8 makes one round trip and 7 ends here.
        if (m->kind == 6 || m->kind == 8) {
            m->direction = 1;
            m->speed = m->upspeed;
            P_CeilingSound(s, m->silent);
            return;
        }
    } else if (m->direction > 0) {
        if (P_StepPlane(s, m->speed, m->top, -1, 1, 1) != PLANE_ARRIVED) return;
        S_StopSoundSequence(&s->soundorg);
        if (m->kind == 6) {
            m->direction = -1;
            m->speed = m->downspeed;
            P_CeilingSound(s, m->silent);
            return;
        }
    } else {
        return;  // in stasis
    }
    P_EndCeiling(m, s);
}

int P_StopCrushingCeilings(int tag) {
    int stopped = 0;
    for (CeilingMover *m = P_FirstActive(ActiveCeilings); m; m = P_NextActive(ActiveCeilings, m)) {
        // Stopping a frozen mover again would save 0 as its olddirection, and it could then never
        // be woken.
        if (m->tag != tag || !m->direction) continue;
        S_StopSoundSequence(&sectors[m->sector].soundorg);
        m->olddirection = m->direction;
        m->thinker.function = nullptr;
        m->direction = 0;
        stopped = 1;
    }
    return stopped;
}
