// p_mobj: the thinker list, map objects (spawning, removal, the state machine, XY and Z motion),
// the thing-identifier hash, item and monster respawn.
#include "p_mobj.h"

#include <vector>

#include "z_zone.h"

//
// Thinker list.
//
Thinker thinkercap;

void P_ThinkerRemoved(Thinker *) {}
void P_ActorRetired(Thinker *) {}
bool P_ThinkerIsRetired(const Thinker *t) { return t->function == P_ThinkerRemoved || t->function == P_ActorRetired; }

void P_ClearThinkerList() { thinkercap.prev = thinkercap.next = &thinkercap; }

void P_LinkThinker(Thinker *t) {
    thinkercap.prev->next = t;
    t->next = &thinkercap;
    t->prev = thinkercap.prev;
    thinkercap.prev = t;
}

void P_RetireThinker(Thinker *t) { t->function = P_ThinkerRemoved; }

static std::vector<void (*)(Actor *)> sweepers;

void P_AddReferenceSweeper(void (*sweep)(Actor *)) {
    for (auto s : sweepers)
        if (s == sweep) return;
    sweepers.push_back(sweep);
}

bool P_ActorRemoved(const Actor *actor) { return actor->thinker.function == P_ActorRetired; }

static inline bool P_IsActor(const Thinker *t) {
    return t->function == (ThinkFn)P_ActorThink || t->function == P_ActorRetired;
}

// Clears every reference to an object that is about to be freed.
static void P_SweepReferences(Actor *gone) {
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        if (!P_IsActor(t)) continue;
        Actor *a = (Actor *)t;
        if (a->target == gone) a->target = nullptr;
        if (a->tracer == gone) a->tracer = nullptr;
        if (a->lastenemy == gone) a->lastenemy = nullptr;
        if (a->goal == gone) a->goal = nullptr;
    }
    for (auto sweep : sweepers) sweep(gone);
}

void P_TickThinkers() {
    Thinker *t = thinkercap.next;
    while (t != &thinkercap) {
        Thinker *next;
        if (P_ThinkerIsRetired(t)) {
            next = t->next;
            next->prev = t->prev;
            t->prev->next = next;
            if (t->function == P_ActorRetired) P_SweepReferences((Actor *)t);
            Z_Free(t);
        } else {
            if (t->function) t->function(t);
            next = t->next;
        }
        t = next;
    }
}
