// p_user: the player's think (controls, looking, jumping, use, power-ups), the view height and
// bob, placing players at their starts, the dead player, landing damage, and the item table.
#pragma once
#include "d_player.h"
#include "p_setup.h"

void P_PlayerTick(Player *player);
// Starts player's record again from the starting values of the game, keeping frags, tallies and the
// user information; attack and use count as held, so a held button does not act at once.
void P_ResetPlayer(int player);
void P_PlacePlayer(MapThing *start);
void P_LandingDamage(Actor *body);
void P_ComputeViewHeight(Player *player);
// The eye height in the world of the player's last view computation.
Fixed P_PlayerEyeZ(const Player *player);
// Marks every player's eye height with 1, the value of a level that has not run a tic.
void P_MarkNewLevelViews();

// The item table: looked up by pickup or class name (ignoring case, first match).
enum { IT_WEAPON = 1, IT_AMMO = 2, IT_ARMOR = 4, IT_KEY = 8, IT_POWER = 0x20 };
struct ItemDef {
    const char *classname;
    int32_t spare1, spare2;
    byte kind;
    byte number;
    byte amount;
    byte spare;
    const char *pickupname;
};
#define NUMITEMDEFS 29
extern ItemDef ItemDefs[NUMITEMDEFS];
extern int ItemDefCount;  // set at start-up
const ItemDef *P_FindItem(const char *name);
