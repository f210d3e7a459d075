// p_spec: line and sector specials; inert: a trigger is recorded and refused, and no special sector acts.
#include "p_spec.h"

#include "p_acs.h"
#include "p_mobj.h"
#include "p_setup.h"

LineActivation LastActivation;

bool P_TriggerLine(Line *line, Actor *thing, int side, int kind) {
    LastActivation = {line, thing, side, kind};
    return false;
}

// The record must not name a thing after it is freed.
static void P_ForgetActivator(Actor *gone) {
    if (LastActivation.thing == gone) LastActivation.thing = nullptr;
}

void P_InitLevelSpecials() {
    LastActivation = {};
    P_AddReferenceSweeper(P_ForgetActivator);
    P_RunOpenScripts();
}

void P_PlayerSectorEffects(Player *) {}

void P_TickSpecials() {}

bool P_CheckLock(Player *, int, int) { return true; }

int P_NextTaggedSector(int tag, int after) {
    for (int i = after < 0 ? 0 : after + 1; i < numsectors; i++)
        if (sectors[i].tag == tag) return i;
    return -1;
}

int P_NextLineByIdent(int ident, int after) {
    for (int i = after < 0 ? 0 : after + 1; i < numlines; i++)
        if ((uint16_t)lines[i].id == (uint16_t)ident) return i;
    return -1;
}
