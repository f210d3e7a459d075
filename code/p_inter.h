// p_inter: pickups and the award functions, damage with armour and knock-back, pain and target
// switching, death with drops and frags, the game settings patches change, and obituaries.
#pragma once
#include "d_player.h"

// Means of death.
enum {
    MOD_UNKNOWN,
    MOD_FIST,
    MOD_PISTOL,
    MOD_SHOTGUN,
    MOD_CHAINGUN,
    MOD_ROCKET,
    MOD_R_SPLASH,
    MOD_PLASMARIFLE,
    MOD_BFG_BOOM,
    MOD_BFG_SPLASH,
    MOD_CHAINSAW,
    MOD_SSHOTGUN,
    MOD_WATER,
    MOD_SLIME,
    MOD_LAVA,
    MOD_CRUSH,
    MOD_TELEFRAG,
    MOD_FALLING,
    MOD_SUICIDE,
    MOD_BARREL,
    MOD_EXIT,
    MOD_SPLASH,
    MOD_HIT,
    MOD_RAILGUN,
    NUMMODS,
};
#define MOD_FRIENDLY_FIRE 0x80000000u
extern uint32_t DeathCause;

// Game settings ("Misc" in patches).
struct GameSettings {
    int maxhealth, maxarmor, greenarmorclass, bluearmorclass, maxsoulsphere, soulspherehealth;
    int megaspherehealth, godmodehealth, vxfaarmor, vxfaarmorclass, vxkfaarmor, vxkfaarmorclass;
    int monstersinfight;  // 221 turns infighting on
};
extern GameSettings Settings;

bool P_GiveAmmo(Player *player, int type, int clips);
void P_GiveBackpack(Player *player);  // doubles the ammunition limits once, and a clip of each
bool P_AwardWeapon(Player *player, int weapon, bool dropped);
bool P_AwardHealth(Player *player, int amount);
bool P_AwardArmor(Player *player, int armorclass);
bool P_AwardKey(Player *player, int card);
bool P_AwardPower(Player *player, int power);
void P_SpecialThing(Actor *special, Actor *toucher);
void P_HurtActor(Actor *target, Actor *inflictor, Actor *source, int damage, int means);
void P_KillActor(Actor *source, Actor *target, Actor *inflictor);
// Where the play rules end the level (a player reached the fraglimit), with the player start to
// use in the next level; the level flow sets it when it starts. Until then a level does not end.
void P_SetLevelExitSink(void (*sink)(int position));
// Ends the level through that sink, for the play rules that exit it (a boss's death).
void P_ExitLevel(int position);
void P_ShowObituary(Actor *victim, Actor *inflictor, Actor *attacker);
// The obituary text of a message with the gender codes %g %h %p filled in; other % stay.
void P_FillGender(char *out, size_t size, const char *message, int gender);
// Back to the built-in settings, no death cause, no pickup message printed yet, no level exit sink.
void P_ResetInteractions();
