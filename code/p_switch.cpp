// p_switch: switch textures, animations, teleporters and spot spawns; inert: no texture changes,
// nothing teleports or spawns.
#include "p_switch.h"

#include "c_console.h"

// Whether this level has said that its teleporters and spawn spots do nothing.
static bool toldinert;

static bool P_Inert(const char *what) {
    if (!toldinert) C_DevPrint("%s does nothing: teleporters and spawn spots are inert\n", what);
    toldinert = true;
    return false;
}

SwitchFlip LastSwitchFlip;

void P_FlipSwitchTexture(Line *line, bool useagain) { LastSwitchFlip = {line, useagain}; }

void P_ClearButtons() {
    LastSwitchFlip = {};
    toldinert = false;
}
void P_StepAnimations() {}
void P_TickButtons() {}

bool EV_TeleportActor(int, int, Actor *) { return P_Inert("EV_TeleportActor"); }
bool EV_QuietTeleport(int, Line *, int, Actor *) { return P_Inert("EV_QuietTeleport"); }
bool EV_QuietLineTeleport(Line *, int, Actor *, int, bool) { return P_Inert("EV_QuietLineTeleport"); }
bool EV_SpawnByTid(int, int, Angle, bool) { return P_Inert("EV_SpawnByTid"); }
bool EV_LaunchFromSpot(int, int, Angle, Fixed, Fixed, bool) { return P_Inert("EV_LaunchFromSpot"); }
