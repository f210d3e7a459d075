// g_rules: the game rules the settings give: the "dmflags" bits and whether "deathmatch" is on.
#pragma once
#include <cstdint>

// The game-rule bits of the "dmflags" cvar; the menu shows them one by one.
enum : uint32_t {
    DF_NO_HEALTH = 0x1,     // deathmatch
    DF_NO_POWERUPS = 0x2,   // deathmatch
    DF_WEAPONS_STAY = 0x4,  // deathmatch
    DF_FALLING_DAMAGE = 0x8,
    DF_NO_FRIENDLY_FIRE = 0x10,
    DF_SAME_LEVEL = 0x40,      // deathmatch
    DF_SPAWN_FARTHEST = 0x80,  // deathmatch
    DF_FORCE_RESPAWN = 0x100,  // deathmatch
    DF_NO_ARMOR = 0x200,       // deathmatch
    DF_NO_EXIT = 0x400,        // deathmatch
    DF_INFINITE_AMMO = 0x800,
    DF_NO_MONSTERS = 0x1000,
    DF_MONSTERS_RESPAWN = 0x2000,
    DF_ITEMS_RESPAWN = 0x4000,
    DF_FAST_MONSTERS = 0x8000,
    DF_NO_JUMP = 0x10000,
    DF_NO_FREELOOK = 0x20000,
    DF_RESPAWN_SUPER = 0x40000,  // invulnerability and partial invisibility respawn too
};

// The "dmflags" bits (0 for a value outside 0 .. 2^32 - 1) and whether "deathmatch" is on.
uint32_t G_DMFlags();
bool G_Deathmatch();

// Monsters come back after death: skill 4 or dmflags 0x2000 when the last new game began (set by
// the levels module at each new game).
extern bool RespawnMonsters;
