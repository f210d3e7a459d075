// p_doors: vertical doors and the level-start door timers.
#include "p_doors.h"

#include "d_player.h"
#include "p_setup.h"
#include "p_spec.h"
#include "s_sndseq.h"
#include "s_sound.h"

// Moves a sector's ceiling as a door. P_StartDoor checks the lock, then sets up a mover in each
// free tagged sector, or in the sector behind the line, where P_ReuseDoor may instead settle the
// request with the door already running. P_DoorThinker acts on direction, which is the door's
// state, while kind decides what follows a wait or an arrival. The two timer functions build the
// same record but begin it in a waiting state.
static void P_DoorSound(Sector *s, bool opening, Fixed speed) {
    const char *name = opening ? (speed < 8 * FRACUNIT ? "DoorOpenNormal" : "DoorOpenBlazing")
                               : (speed >= 8 * FRACUNIT ? "DoorCloseBlazing" : "DoorCloseNormal");
    P_StartMoverSound(s, 1, name);
}

// A door record in the sector's ceiling slot, taking it even from a door that runs there.
static DoorMover *P_NewDoor(Sector *s, int kind, Fixed speed) {
    DoorMover *d = (DoorMover *)P_NewMoverThinker(sizeof(DoorMover), P_DoorThinker);
    s->ceilingdata = d;
    d->kind = kind;
    d->sector = (int)(s - sectors);
    d->speed = speed;
    // DOOR_CLOSEWAITOPEN keeps this value, so it reopens to the height the ceiling had at the
    // start.
    d->top = s->ceilingheight;
    return d;
}

static void P_SetUpDoor(Sector *s, int kind, Fixed speed, int delay) {
    DoorMover *d = P_NewDoor(s, kind, speed);
    d->wait = delay;
    switch (kind) {
    case DOOR_CLOSE:
        d->top = P_ClampHeight((int64_t)P_FindLowestCeiling(s) - 8 * FRACUNIT);
        d->direction = DOOR_CLOSING;
        P_DoorSound(s, false, speed);
        break;
    case DOOR_OPEN:
    case DOOR_RAISE:
        // If the lowest ceiling found is at 128, the door stops at 124. The subtraction is done in
        // 64 bits and then clamped, so it cannot overflow.
        d->top = P_ClampHeight((int64_t)P_FindLowestCeiling(s) - 4 * FRACUNIT);
        d->direction = DOOR_OPENING;
        // A door already at its top makes no opening sound, but it still gets a mover, so a
        // DOOR_RAISE goes on to wait and close.
        if (d->top != s->ceilingheight) P_DoorSound(s, true, speed);
        break;
    case DOOR_CLOSEWAITOPEN:
        d->direction = DOOR_CLOSING;
        P_DoorSound(s, false, speed);
        break;
    }
}

// A manual door re-used while it runs: true when the request was settled (result in *result).
static bool P_ReuseDoor(Sector *s, int kind, const Line *line, const Actor *activator, int *result) {
    if (!s->ceilingdata) return false;
    Thinker *t = (Thinker *)s->ceilingdata;
    *result = 0;
    // The ceiling slot is shared with other movers, so the think function must be checked before
    // the cast. A ceiling in stasis has a null function and is turned away here too.
    if (t->function != P_DoorThinker) return true;  // another mover has the ceiling
    DoorMover *d = (DoorMover *)t;
    if (d->kind != DOOR_RAISE || kind != DOOR_RAISE) return false;
    *result = 1;
    if (d->direction == DOOR_CLOSING) {
        // This comes before the player check below, so a monster can reopen a closing door though
        // it cannot close one.
        d->direction = DOOR_OPENING;  // the sequence playing goes on
        return true;
    }
    // Pushing against an opening or waiting door counts as handled but leaves it alone, so
    // repeated contact does not shut it.
    if (((line->flags & ML_SPAC_MASK) >> ML_SPAC_SHIFT) == SPAC_PUSH) return true;
    if (!activator || !activator->player) {
        *result = 0;  // monsters do not close doors
        return true;
    }
    d->direction = DOOR_CLOSING;
    if (s->seqtype < 0) P_DoorSound(s, false, d->speed);
    return true;
}

int P_StartDoor(int kind, Line *line, Actor *activator, int tag, Fixed speed, int delay, int lock) {
    if (lock && !P_CheckLock(activator ? activator->player : nullptr, lock, tag)) return 0;
    // P_SetUpDoor gives a direction to these four kinds only, so others are refused before a
    // record is made.
    if (kind != DOOR_CLOSE && kind != DOOR_OPEN && kind != DOOR_RAISE && kind != DOOR_CLOSEWAITOPEN) return 0;
    if (tag) {
        int started = 0;
        for (int i = -1; (i = P_NextTaggedSector(tag, i)) >= 0;) {
            // Tagged doors are never reused: a busy sector is skipped, and the result is 1 if at
            // least one other sector started.
            if (sectors[i].ceilingdata) continue;
            P_SetUpDoor(&sectors[i], kind, speed, delay);
            started = 1;
        }
        return started;
    }
    if (!line || !line->backsector) {
        if (line && activator) S_PlaySound(activator, 2, "*grunt1", 1.0f, 1);
        return 0;
    }
    Sector *s = line->backsector;
    int result;
    if (P_ReuseDoor(s, kind, line, activator, &result)) return result;
    P_SetUpDoor(s, kind, speed, delay);
    return 1;
}

void P_DoorThinker(Thinker *t) {
    DoorMover *d = (DoorMover *)t;
    Sector *s = &sectors[d->sector];
    switch (d->direction) {
    case DOOR_WAITING:
        // A wait of 0 tics or less ends at once rather than after the counter wraps.
        if (--d->countdown > 0) return;
        if (d->kind == DOOR_RAISE) {
            d->direction = DOOR_CLOSING;
            P_DoorSound(s, false, d->speed);
        } else if (d->kind == DOOR_CLOSEWAITOPEN) {
            d->direction = DOOR_OPENING;
            P_DoorSound(s, true, d->speed);
        }
        return;
    case DOOR_INITIALWAIT:
        if (--d->countdown > 0) return;
        if (d->kind == DOOR_RAISEIN5MINS) {
            d->direction = DOOR_OPENING;
            // From here it behaves as an ordinary raising door: it opens, waits for the 150 tics
            // stored in wait, then closes and ends.
            d->kind = DOOR_RAISE;
            P_DoorSound(s, true, d->speed);
        }
        return;
    case DOOR_CLOSING: {
        // The floor height is read afresh at each step, so the door closes onto a floor that has
        // moved meanwhile.
        int r = P_StepPlane(s, d->speed, s->floorheight, -1, 1, -1);
        if (r == PLANE_ARRIVED) {
            S_StopSoundSequence(&s->soundorg);
            if (d->kind == DOOR_CLOSEWAITOPEN) {
                d->direction = DOOR_WAITING;
                d->countdown = d->wait;
            } else {
                P_EndMover(t, s);
            }
        } else if (r == PLANE_CRUSHED && d->kind != DOOR_CLOSE) {
            // A blocked door goes back up to top. DOOR_CLOSE is excepted: it keeps its direction
            // and tries again on the next call.
            d->direction = DOOR_OPENING;
            P_DoorSound(s, true, d->speed);
        }
        return;
    }
    case DOOR_OPENING:
        if (P_StepPlane(s, d->speed, d->top, -1, 1, 1) != PLANE_ARRIVED) return;
        S_StopSoundSequence(&s->soundorg);
        // Only DOOR_RAISE waits at the top. A DOOR_CLOSEWAITOPEN has done its waiting at the
        // floor, so it ends here like DOOR_OPEN.
        if (d->kind == DOOR_RAISE) {
            d->direction = DOOR_WAITING;
            d->countdown = d->wait;
        } else {
            P_EndMover(t, s);
        }
        return;
    }
}

void P_StartDoorCloseIn30(Sector *sector) {
    if (sector->ceilingdata) return;
    DoorMover *d = P_NewDoor(sector, DOOR_RAISE, 2 * FRACUNIT);  // top: the open height it has now
    d->direction = DOOR_WAITING;
    // At 35 tics a second this is 1050 tics, after which the waiting state sends a DOOR_RAISE
    // straight to closing.
    d->countdown = 30 * 35;
    // The special is cleared only once the timer exists; a busy sector returned earlier with its
    // special intact.
    sector->special = 0;
}

void P_StartDoorRaiseIn5Mins(Sector *sector) {
    if (sector->ceilingdata) return;
    DoorMover *d = P_NewDoor(sector, DOOR_RAISEIN5MINS, 2 * FRACUNIT);
    d->direction = DOOR_INITIALWAIT;
    // This replaces the current height stored by P_NewDoor, since this door starts shut and needs
    // a height to open to.
    d->top = P_ClampHeight((int64_t)P_FindLowestCeiling(sector) - 4 * FRACUNIT);
    d->wait = 150;
    d->countdown = 5 * 60 * 35;
    sector->special = 0;
}
