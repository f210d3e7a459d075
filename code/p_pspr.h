// p_pspr: the weapon overlays (weapon and muzzle flash), weapon changes and every weapon action.
#pragma once
#include "d_player.h"

#define OVERLAYRESTY (32 * FRACUNIT + 0x6000)
#define OVERLAYBOTTOMY (128 * FRACUNIT)

extern int BfgCellsPerShot;  // patch setting "BFG Cells/Shot"

void P_SetOverlay(Player *player, int overlay, int state);
void P_TickOverlays(Player *player);
void P_ResetOverlays(Player *player);
void P_RaisePendingWeapon(Player *player);
void P_PutWeaponDown(Player *player);
bool P_EnsureAmmo(Player *player);
void P_StartFiring(Player *player);
// Puts the weapon actions into their entries of the action table.
void P_InstallWeaponActions();
