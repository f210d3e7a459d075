// p_spec: line and sector specials; inert: a trigger is recorded and refused, and no special sector acts.
#include "p_spec.h"

#include "p_mobj.h"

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
}

void P_PlayerSectorEffects(Player *) {}

void P_TickSpecials() {}
