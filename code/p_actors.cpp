// p_actors: the built-in actor rows, weapon and ammunition tables, patch sound numbers and heights.
#include "p_info.h"

#include "p_mobj.h"

// clang-format off
const char *SpriteNames[NUMSPRITES + 1] = {
    "TROO", "SHTG", "PUNG", "PISG", "PISF", "SHTF", "SHT2", "CHGG", "CHGF", "MISG", "MISF", "SAWG",
    "PLSG", "PLSF", "BFGG", "BFGF", "BLUD", "PUFF", "BAL1", "BAL2", "PLSS", "PLSE", "MISL", "BFS1",
    "BFE1", "BFE2", "TFOG", "IFOG", "PLAY", "POSS", "SPOS", "VILE", "FIRE", "FATB", "FBXP", "SKEL",
    "MANF", "FATT", "CPOS", "SARG", "HEAD", "BAL7", "BOSS", "BOS2", "SKUL", "SPID", "BSPI", "APLS",
    "APBX", "CYBR", "PAIN", "ZRKV", "QUOR", "BBRN", "BOSF", "ARM1", "ARM2", "BAR1", "BEXP", "FCAN",
    "BON1", "BON2", "BKEY", "RKEY", "YKEY", "BSKU", "RSKU", "YSKU", "STIM", "MEDI", "SOUL", "PINV",
    "PSTR", "PINS", "MEGA", "SUIT", "PMAP", "PVIS", "CLIP", "AMMO", "ROCK", "BROK", "CELL", "CELP",
    "SHEL", "SBOX", "BPAK", "BFUG", "MGUN", "CSAW", "LAUN", "PLAS", "SHOT", "SGN2", "COLU", "SMT2",
    "GOR1", "POL2", "POL5", "POL4", "POL3", "POL1", "POL6", "GOR2", "GOR3", "GOR4", "GOR5", "SMIT",
    "COL1", "COL2", "COL3", "COL4", "CAND", "CBRA", "COL6", "TRE1", "TRE2", "ELEC", "CEYE", "FSKU",
    "COL5", "TBLU", "TGRN", "TRED", "SMBT", "SMGT", "SMRT", "HDB1", "HDB2", "HDB3", "HDB4", "HDB5",
    "HDB6", "POB1", "POB2", "BRS1", "TLMP", "TLP2", "NUX1", "GIB0", "GIB1", "GIB2", "GIB3", "GIB4",
    "GIB5", "GIB6", "GIB7", "UNKN", "TLGL",
    nullptr,
};
// clang-format on

// Fields: thing number, spawn, health, see, see sound, reaction, attack sound, pain, pain chance,
// pain sound, melee, missile, death, extreme death, death sound, speed, radius, height, mass,
// damage, active sound, flags, moreflags, raise, alpha.
// clang-format off
constinit ActorDef ActorDefs[NUMACTORTYPES] = {
    // 0 MT_PLAYER
    {-1, S_PLAY, 100, S_PLAY_RUN1, nullptr, 0, nullptr, S_PLAY_PAIN, 255, "*pain100_1", 0, S_PLAY_ATK1,
     S_PLAY_DIE1, S_PLAY_XDIE1, "*death1", 0, 16 * FRACUNIT, 56 * FRACUNIT, 100, 0, nullptr,
     MF_SOLID|MF_SHOOTABLE|MF_DROPOFF|MF_PICKUP|MF_NOTDMATCH, MF2_CANSLIDE|MF2_PASSMOBJ|MF2_PUSHWALL, 0,
     FRACUNIT},
    // 1 MT_POSSESSED
    {3004, S_POSS_STND, 20, S_POSS_RUN1, "grunt/sight1", 8, "grunt/attack", S_POSS_PAIN, 200, "grunt/pain",
     0, S_POSS_ATK1, S_POSS_DIE1, S_POSS_XDIE1, "grunt/death1", 8, 20 * FRACUNIT, 56 * FRACUNIT, 100, 0,
     "grunt/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_POSS_RAISE1, FRACUNIT},
    // 2 MT_SHOTGUY
    {9, S_SPOS_STND, 30, S_SPOS_RUN1, "grunt/sight1", 8, nullptr, S_SPOS_PAIN, 170, "grunt/pain", 0,
     S_SPOS_ATK1, S_SPOS_DIE1, S_SPOS_XDIE1, "grunt/death1", 8, 20 * FRACUNIT, 56 * FRACUNIT, 100, 0,
     "grunt/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_SPOS_RAISE1, FRACUNIT},
    // 3 MT_VILE
    {64, S_VILE_STND, 700, S_VILE_RUN1, "vile/sight", 8, nullptr, S_VILE_PAIN, 10, "vile/pain", 0,
     S_VILE_ATK1, S_VILE_DIE1, 0, "vile/death", 15, 20 * FRACUNIT, 56 * FRACUNIT, 500, 0, "vile/active",
     MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, 0, FRACUNIT},
    // 4 MT_FIRE
    {-1, S_FIRE1, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 5 MT_UNDEAD
    {66, S_SKEL_STND, 300, S_SKEL_RUN1, "skeleton/sight", 8, nullptr, S_SKEL_PAIN, 100, "grunt/pain",
     S_SKEL_FIST1, S_SKEL_MISS1, S_SKEL_DIE1, 0, "skeleton/death", 10, 20 * FRACUNIT, 56 * FRACUNIT, 500, 0,
     "skeleton/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_SKEL_RAISE1, FRACUNIT},
    // 6 MT_TRACER
    {-1, S_TRACER, 1000, 0, "skeleton/attack", 8, nullptr, 0, 0, nullptr, 0, 0, S_TRACEEXP1, 0,
     "world/barrelx", 10 * FRACUNIT, 11 * FRACUNIT, 8 * FRACUNIT, 100, 10, nullptr,
     MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, MF2_PCROSS|MF2_IMPACT, 0, FRACUNIT},
    // 7 MT_SMOKE
    {-1, S_SMOKE1, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 8 MT_FATSO
    {67, S_FATT_STND, 600, S_FATT_RUN1, "fatso/sight", 8, nullptr, S_FATT_PAIN, 80, "fatso/pain", 0,
     S_FATT_ATK1, S_FATT_DIE1, 0, "fatso/death", 8, 48 * FRACUNIT, 64 * FRACUNIT, 1000, 0, "grunt/active",
     MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, S_FATT_RAISE1, FRACUNIT},
    // 9 MT_FATSHOT
    {-1, S_FATSHOT1, 1000, 0, "imp/attack", 8, nullptr, 0, 0, nullptr, 0, 0, S_FATSHOTX1, 0, "imp/shotx",
     20 * FRACUNIT, 6 * FRACUNIT, 8 * FRACUNIT, 100, 8, nullptr,
     MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, MF2_PCROSS|MF2_IMPACT, 0, FRACUNIT},
    // 10 MT_CHAINGUY
    {65, S_CPOS_STND, 70, S_CPOS_RUN1, "grunt/sight1", 8, nullptr, S_CPOS_PAIN, 170, "grunt/pain", 0,
     S_CPOS_ATK1, S_CPOS_DIE1, S_CPOS_XDIE1, "grunt/death1", 8, 20 * FRACUNIT, 56 * FRACUNIT, 100, 0,
     "grunt/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_CPOS_RAISE1, FRACUNIT},
    // 11 MT_TROOP
    {3001, S_TROO_STND, 60, S_TROO_RUN1, "imp/sight1", 8, nullptr, S_TROO_PAIN, 200, "imp/pain",
     S_TROO_ATK1, S_TROO_ATK1, S_TROO_DIE1, S_TROO_XDIE1, "imp/death1", 8, 20 * FRACUNIT, 56 * FRACUNIT,
     100, 0, "imp/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_TROO_RAISE1, FRACUNIT},
    // 12 MT_SERGEANT
    {3002, S_SARG_STND, 150, S_SARG_RUN1, "demon/sight", 8, "demon/melee", S_SARG_PAIN, 180, "demon/pain",
     S_SARG_ATK1, 0, S_SARG_DIE1, 0, "demon/death", 10, 30 * FRACUNIT, 56 * FRACUNIT, 400, 0,
     "demon/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_SARG_RAISE1, FRACUNIT},
    // 13 MT_SHADOWS
    {58, S_SARG_STND, 150, S_SARG_RUN1, "demon/sight", 8, "demon/melee", S_SARG_PAIN, 180, "demon/pain",
     S_SARG_ATK1, 0, S_SARG_DIE1, 0, "demon/death", 10, 30 * FRACUNIT, 56 * FRACUNIT, 400, 0,
     "demon/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_SHADOW, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_SARG_RAISE1, FRACUNIT},
    // 14 MT_HEAD
    {3005, S_HEAD_STND, 400, S_HEAD_RUN1, "caco/sight", 8, nullptr, S_HEAD_PAIN, 128, "demon/pain", 0,
     S_HEAD_ATK1, S_HEAD_DIE1, 0, "caco/death", 8, 31 * FRACUNIT, 56 * FRACUNIT, 400, 0, "demon/active",
     MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_FLOAT|MF_NOGRAVITY, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_HEAD_RAISE1, FRACUNIT},
    // 15 MT_BRUISER
    {3003, S_BOSS_STND, 1000, S_BOSS_RUN1, "baron/sight", 8, nullptr, S_BOSS_PAIN, 50, "demon/pain",
     S_BOSS_ATK1, S_BOSS_ATK1, S_BOSS_DIE1, 0, "baron/death", 8, 24 * FRACUNIT, 64 * FRACUNIT, 1000, 0,
     "demon/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_BOSS_RAISE1, FRACUNIT},
    // 16 MT_BRUISERSHOT
    {-1, S_BRBALL1, 1000, 0, "imp/attack", 8, nullptr, 0, 0, nullptr, 0, 0, S_BRBALLX1, 0, "imp/shotx",
     15 * FRACUNIT, 6 * FRACUNIT, 8 * FRACUNIT, 100, 8, nullptr,
     MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, MF2_PCROSS|MF2_IMPACT, 0, FRACUNIT},
    // 17 MT_KNIGHT
    {69, S_BOS2_STND, 500, S_BOS2_RUN1, "knight/sight", 8, nullptr, S_BOS2_PAIN, 50, "demon/pain",
     S_BOS2_ATK1, S_BOS2_ATK1, S_BOS2_DIE1, 0, "knight/death", 8, 24 * FRACUNIT, 64 * FRACUNIT, 1000, 0,
     "demon/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_BOS2_RAISE1, FRACUNIT},
    // 18 MT_SKULL
    {3006, S_SKULL_STND, 100, S_SKULL_RUN1, nullptr, 8, "skull/melee", S_SKULL_PAIN, 256, "demon/pain", 0,
     S_SKULL_ATK1, S_SKULL_DIE1, 0, "imp/shotx", 8, 16 * FRACUNIT, 56 * FRACUNIT, 50, 3, "demon/active",
     MF_SOLID|MF_SHOOTABLE|MF_FLOAT|MF_NOGRAVITY, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, 0, 0xC000},
    // 19 MT_SPIDER
    {7, S_SPID_STND, 3000, S_SPID_RUN1, "spider/sight", 8, "spider/attack", S_SPID_PAIN, 40, "demon/pain",
     0, S_SPID_ATK1, S_SPID_DIE1, 0, "spider/death", 12, 128 * FRACUNIT, 100 * FRACUNIT, 1000, 0,
     "demon/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ|MF2_BOSS, 0,
     FRACUNIT},
    // 20 MT_BABY
    {68, S_BSPI_STND, 500, S_BSPI_SIGHT, "baby/sight", 8, nullptr, S_BSPI_PAIN, 128, "demon/pain", 0,
     S_BSPI_ATK1, S_BSPI_DIE1, 0, "baby/death", 12, 64 * FRACUNIT, 64 * FRACUNIT, 600, 0, "baby/active",
     MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, S_BSPI_RAISE1, FRACUNIT},
    // 21 MT_CYBORG
    {16, S_CYBER_STND, 4000, S_CYBER_RUN1, "cyber/sight", 8, nullptr, S_CYBER_PAIN, 20, "demon/pain", 0,
     S_CYBER_ATK1, S_CYBER_DIE1, 0, "cyber/death", 16, 40 * FRACUNIT, 110 * FRACUNIT, 1000, 0,
     "demon/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ|MF2_BOSS, 0,
     FRACUNIT},
    // 22 MT_PAIN
    {71, S_PAIN_STND, 400, S_PAIN_RUN1, "pain/sight", 8, nullptr, S_PAIN_PAIN, 128, "pain/pain", 0,
     S_PAIN_ATK1, S_PAIN_DIE1, 0, "pain/death", 8, 31 * FRACUNIT, 56 * FRACUNIT, 400, 0, "demon/active",
     MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_FLOAT|MF_NOGRAVITY, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_PAIN_RAISE1, FRACUNIT},
    // 23 MT_KESTOR
    {84, S_ZRKV_STND, 50, S_ZRKV_RUN1, "kestor/sight", 8, nullptr, S_ZRKV_PAIN, 170, "grunt/pain", 0,
     S_ZRKV_ATK1, S_ZRKV_DIE1, S_ZRKV_XDIE1, "kestor/death", 8, 20 * FRACUNIT, 56 * FRACUNIT, 100, 0,
     "grunt/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_ZRKV_RAISE1, FRACUNIT},
    // 24 MT_QUOR
    {72, S_QUOR_STND, 100, 0, nullptr, 8, nullptr, S_QUOR_PAIN, 256, "quor/pain", 0, 0, S_QUOR_DIE1, 0,
     "quor/death", 0, 16 * FRACUNIT, 72 * FRACUNIT, 10000000, 0, nullptr,
     MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY|MF_SHOOTABLE|MF_COUNTKILL, 0, 0, FRACUNIT},
    // 25 MT_BOSSBRAIN
    {88, S_BRAIN, 250, 0, nullptr, 8, nullptr, S_BRAIN_PAIN, 255, "brain/pain", 0, 0, S_BRAIN_DIE1, 0,
     "brain/death", 0, 16 * FRACUNIT, 16 * FRACUNIT, 10000000, 0, nullptr, MF_SOLID|MF_SHOOTABLE, 0, 0,
     FRACUNIT},
    // 26 MT_BOSSSPIT
    {89, S_BRAINEYE, 1000, S_BRAINEYESEE, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0,
     20 * FRACUNIT, 32 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOSECTOR, 0, 0, FRACUNIT},
    // 27 MT_BOSSTARGET
    {87, 0, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     32 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOSECTOR, 0, 0, FRACUNIT},
    // 28 MT_SPAWNSHOT
    {-1, S_SPAWN1, 1000, 0, "brain/spit", 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, "imp/shotx", 10 * FRACUNIT,
     6 * FRACUNIT, 32 * FRACUNIT, 100, 3, nullptr,
     MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY|MF_NOCLIP, 0, 0, FRACUNIT},
    // 29 MT_SPAWNFIRE
    {-1, S_SPAWNFIRE1, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 30 MT_BARREL
    {2035, S_BAR1, 20, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, S_BEXP, 0, "world/barrelx", 0,
     10 * FRACUNIT, 42 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SHOOTABLE|MF_NOBLOOD, 0, 0, FRACUNIT},
    // 31 MT_TROOPSHOT
    {-1, S_TBALL1, 1000, 0, "imp/attack", 8, nullptr, 0, 0, nullptr, 0, 0, S_TBALLX1, 0, "imp/shotx",
     25 * FRACUNIT, 6 * FRACUNIT, 8 * FRACUNIT, 100, 2, nullptr, MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF,
     MF2_PCROSS|MF2_IMPACT, 0, 0xC000},
    // 32 MT_HEADSHOT
    {-1, S_RBALL1, 1000, 0, "caco/attack", 8, nullptr, 0, 0, nullptr, 0, 0, S_RBALLX1, 0, "imp/shotx",
     10 * FRACUNIT, 6 * FRACUNIT, 8 * FRACUNIT, 100, 5, nullptr,
     MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, MF2_PCROSS|MF2_IMPACT, 0, FRACUNIT},
    // 33 MT_ROCKET
    {-1, S_ROCKET, 1000, 0, "weapons/rocklf", 8, nullptr, 0, 0, nullptr, 0, 0, S_EXPLODE1, 0,
     "weapons/rocklx", 20 * FRACUNIT, 11 * FRACUNIT, 8 * FRACUNIT, 100, 20, nullptr,
     MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, MF2_PCROSS|MF2_IMPACT, 0, FRACUNIT},
    // 34 MT_PLASMA
    {-1, S_PLASBALL, 1000, 0, "weapons/plasmaf", 8, nullptr, 0, 0, nullptr, 0, 0, S_PLASEXP, 0, "imp/shotx",
     25 * FRACUNIT, 13 * FRACUNIT, 8 * FRACUNIT, 100, 5, nullptr,
     MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, MF2_PCROSS|MF2_IMPACT, 0, FRACUNIT},
    // 35 MT_BFG
    {-1, S_BFGSHOT, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, S_BFGLAND, 0, "weapons/bfgx",
     25 * FRACUNIT, 13 * FRACUNIT, 8 * FRACUNIT, 100, 100, nullptr,
     MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, MF2_PCROSS|MF2_IMPACT, 0, FRACUNIT},
    // 36 MT_ARACHPLAZ
    {-1, S_ARACH_PLAZ, 1000, 0, "baby/attack", 8, nullptr, 0, 0, nullptr, 0, 0, S_ARACH_PLEX, 0,
     "imp/shotx", 25 * FRACUNIT, 13 * FRACUNIT, 8 * FRACUNIT, 100, 5, nullptr,
     MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, MF2_PCROSS|MF2_IMPACT, 0, FRACUNIT},
    // 37 MT_PUFF
    {-1, S_PUFF1, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 38 MT_BLOOD
    {-1, S_BLOOD1, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP, 0, 0, FRACUNIT},
    // 39 MT_TFOG
    {-1, S_TFOG, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 40 MT_IFOG
    {-1, S_IFOG, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 41 MT_TELEPORTMAN
    {14, 0, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOSECTOR, 0, 0, FRACUNIT},
    // 42 MT_EXTRABFG
    {-1, S_BFGEXP, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 43 MT_GREENARMOR
    {2018, S_ARM1, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 44 MT_BLUEARMOR
    {2019, S_ARM2, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 45 MT_HEALTHBONUS
    {2014, S_BON1, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_COUNTITEM, 0, 0, FRACUNIT},
    // 46 MT_ARMORBONUS
    {2015, S_BON2, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_COUNTITEM, 0, 0, FRACUNIT},
    // 47 MT_BLUECARD
    {5, S_BKEY, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_NOTDMATCH, 0, 0, FRACUNIT},
    // 48 MT_REDCARD
    {13, S_RKEY, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_NOTDMATCH, 0, 0, FRACUNIT},
    // 49 MT_YELLOWCARD
    {6, S_YKEY, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_NOTDMATCH, 0, 0, FRACUNIT},
    // 50 MT_YELLOWSKULL
    {39, S_YSKULL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_NOTDMATCH, 0, 0, FRACUNIT},
    // 51 MT_REDSKULL
    {38, S_RSKULL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_NOTDMATCH, 0, 0, FRACUNIT},
    // 52 MT_BLUESKULL
    {40, S_BSKULL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_NOTDMATCH, 0, 0, FRACUNIT},
    // 53 MT_STIMPACK
    {2011, S_STIM, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 54 MT_MEDIKIT
    {2012, S_MEDI, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 55 MT_SOULSPHERE
    {2013, S_SOUL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_COUNTITEM, 0, 0, FRACUNIT},
    // 56 MT_INVULNERABILITY
    {2022, S_PINV, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_COUNTITEM, 0, 0, FRACUNIT},
    // 57 MT_BERSERK
    {2023, S_PSTR, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_COUNTITEM, 0, 0, FRACUNIT},
    // 58 MT_INVISIBILITY
    {2024, S_PINS, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_COUNTITEM, 0, 0, FRACUNIT},
    // 59 MT_RADSUIT
    {2025, S_SUIT, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 60 MT_ALLMAP
    {2026, S_PMAP, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_COUNTITEM, 0, 0, FRACUNIT},
    // 61 MT_LIGHTAMP
    {2045, S_PVIS, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_COUNTITEM, 0, 0, FRACUNIT},
    // 62 MT_MEGASPHERE
    {83, S_MEGA, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL|MF_COUNTITEM, 0, 0, FRACUNIT},
    // 63 MT_CLIP
    {2007, S_CLIP, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 64 MT_AMMOBOX
    {2048, S_AMMO, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 65 MT_ROCKETAMMO
    {2010, S_ROCK, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 66 MT_ROCKETBOX
    {2046, S_BROK, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 67 MT_CELL
    {2047, S_CELL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 68 MT_CELLPACK
    {17, S_CELP, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 69 MT_SHELLS
    {2008, S_SHEL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 70 MT_SHELLBOX
    {2049, S_SBOX, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 71 MT_BACKPACK
    {8, S_BPAK, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 72 MT_BFG9000
    {2006, S_BFUG, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 73 MT_CHAINGUN
    {2002, S_MGUN, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 74 MT_CHAINSAW
    {2005, S_CSAW, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 75 MT_LAUNCHER
    {2003, S_LAUN, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 76 MT_PLASMARIFLE
    {2004, S_PLAS, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 77 MT_SHOTGUN
    {2001, S_SHOT, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 78 MT_SUPERSHOTGUN
    {82, S_SHOT2, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_SPECIAL, 0, 0, FRACUNIT},
    // 79 MT_TECHLAMP
    {85, S_TECHLAMP, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     80 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 80 MT_TECHLAMP2
    {86, S_TECH2LAMP, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     60 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 81 MT_COLUMN
    {2028, S_COLU, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     48 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 82 MT_TALLGREENCOLUMN
    {30, S_TALLGRNCOL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     52 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 83 MT_SHORTGREENCOLUMN
    {31, S_SHRTGRNCOL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     40 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 84 MT_TALLREDCOLUMN
    {32, S_TALLREDCOL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     52 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 85 MT_SHORTREDCOLUMN
    {33, S_SHRTREDCOL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     40 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 86 MT_SKULLCOLUMN
    {37, S_SKULLCOL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     40 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 87 MT_HEARTCOLUMN
    {36, S_HEARTCOL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     40 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 88 MT_EVILEYE
    {41, S_EVILEYE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     54 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 89 MT_FLOATINGSKULL
    {42, S_FLOATSKULL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     26 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 90 MT_TORCHTREE
    {43, S_TORCHTREE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     56 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 91 MT_BLUETORCH
    {44, S_BLUETORCH, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     68 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 92 MT_GREENTORCH
    {45, S_GREENTORCH, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     68 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 93 MT_REDTORCH
    {46, S_REDTORCH, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     68 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 94 MT_SHORTBLUETORCH
    {55, S_BTORCHSHRT, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     37 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 95 MT_SHORTGREENTORCH
    {56, S_GTORCHSHRT, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     37 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 96 MT_SHORTREDTORCH
    {57, S_RTORCHSHRT, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     37 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 97 MT_STALAGTITE
    {47, S_STALAGTITE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     40 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 98 MT_TECHPILLAR
    {48, S_TECHPILLAR, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     128 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 99 MT_CANDLESTICK
    {34, S_CANDLESTIK, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     14 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 100 MT_CANDELABRA
    {35, S_CANDELABRA, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     60 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 101 MT_BLOODYTWITCH
    {49, S_BLOODYTWITCH, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     68 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 102 MT_MEAT2
    {50, S_MEAT2, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     84 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 103 MT_MEAT3
    {51, S_MEAT3, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     84 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 104 MT_MEAT4
    {52, S_MEAT4, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     68 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 105 MT_MEAT5
    {53, S_MEAT5, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     52 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 106 MT_NONSOLIDMEAT2
    {59, S_MEAT2, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     84 * FRACUNIT, 100, 0, nullptr, MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 107 MT_NONSOLIDMEAT4
    {60, S_MEAT4, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     68 * FRACUNIT, 100, 0, nullptr, MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 108 MT_NONSOLIDMEAT3
    {61, S_MEAT3, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     52 * FRACUNIT, 100, 0, nullptr, MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 109 MT_NONSOLIDMEAT5
    {62, S_MEAT5, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     52 * FRACUNIT, 100, 0, nullptr, MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 110 MT_NONSOLIDTWITCH
    {63, S_BLOODYTWITCH, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     68 * FRACUNIT, 100, 0, nullptr, MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 111 MT_DEADCACODEMON
    {22, S_HEAD_DIE6, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 112 MT_DEADMARINE
    {15, S_PLAY_DIE7, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 113 MT_DEADZOMBIEMAN
    {18, S_POSS_DIE5, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 114 MT_DEADDEMON
    {21, S_SARG_DIE6, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 115 MT_DEADLOSTSOUL
    {23, S_SKULL_DIE6, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 116 MT_DEADIMP
    {20, S_TROO_DIE5, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 117 MT_DEADSHOTGUNGUY
    {19, S_SPOS_DIE5, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 118 MT_GIBBEDMARINE
    {10, S_PLAY_XDIE9, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 119 MT_GIBBEDMARINEEXTRA
    {12, S_PLAY_XDIE9, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 120 MT_HEADSONASTICK
    {28, S_HEADSONSTICK, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     64 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 121 MT_GIBS
    {24, S_GIBS, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, 0, 0, 0, FRACUNIT},
    // 122 MT_HEADONASTICK
    {27, S_HEADONASTICK, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     56 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 123 MT_HEADCANDLES
    {29, S_HEADCANDLES, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     42 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 124 MT_DEADSTICK
    {25, S_DEADSTICK, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     64 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 125 MT_LIVESTICK
    {26, S_LIVESTICK, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     64 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 126 MT_BIGTREE
    {54, S_BIGTREE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 32 * FRACUNIT,
     108 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 127 MT_BURNINGBARREL
    {70, S_BBAR1, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     32 * FRACUNIT, 100, 0, nullptr, MF_SOLID, 0, 0, FRACUNIT},
    // 128 MT_HANGNOGUTS
    {73, S_HANGNOGUTS, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     88 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 129 MT_HANGBNOBRAIN
    {74, S_HANGBNOBRAIN, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     88 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 130 MT_HANGTLOOKINGDOWN
    {75, S_HANGTLOOKDN, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     64 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 131 MT_HANGTSKULL
    {76, S_HANGTSKULL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     64 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 132 MT_HANGTLOOKINGUP
    {77, S_HANGTLOOKUP, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     64 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 133 MT_HANGTNOBRAIN
    {78, S_HANGTNOBRAIN, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     64 * FRACUNIT, 100, 0, nullptr, MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 134 MT_COLONGIBS
    {79, S_COLONGIBS, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP, 0, 0, FRACUNIT},
    // 135 MT_SMALLBLOODPOOL
    {80, S_SMALLPOOL, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     1 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP, 0, 0, FRACUNIT},
    // 136 MT_BRAINSTEM
    {81, S_BRAINSTEM, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP, 0, 0, FRACUNIT},
    // 137 MT_STEALTHBABY
    {9050, S_BSPI_STND, 500, S_BSPI_SIGHT, "baby/sight", 8, nullptr, S_BSPI_PAIN, 128, "demon/pain", 0,
     S_BSPI_ATK1, S_BSPI_DIE1, 0, "baby/death", 12, 64 * FRACUNIT, 64 * FRACUNIT, 600, 0, "baby/active",
     MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, S_BSPI_RAISE1, 0},
    // 138 MT_STEALTHVILE
    {9051, S_VILE_STND, 700, S_VILE_RUN1, "vile/sight", 8, nullptr, S_VILE_PAIN, 10, "vile/pain", 0,
     S_VILE_ATK1, S_VILE_DIE1, 0, "vile/death", 15, 20 * FRACUNIT, 56 * FRACUNIT, 500, 0, "vile/active",
     MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, 0, 0},
    // 139 MT_STEALTHBARON
    {9052, S_BOSS_STND, 1000, S_BOSS_RUN1, "baron/sight", 8, nullptr, S_BOSS_PAIN, 50, "demon/pain",
     S_BOSS_ATK1, S_BOSS_ATK1, S_BOSS_DIE1, 0, "baron/death", 8, 24 * FRACUNIT, 64 * FRACUNIT, 1000, 0,
     "demon/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_BOSS_RAISE1, 0},
    // 140 MT_STEALTHCACODEMON
    {9053, S_HEAD_STND, 400, S_HEAD_RUN1, "caco/sight", 8, nullptr, S_HEAD_PAIN, 128, "demon/pain", 0,
     S_HEAD_ATK1, S_HEAD_DIE1, 0, "caco/death", 8, 31 * FRACUNIT, 56 * FRACUNIT, 400, 0, "demon/active",
     MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_FLOAT|MF_NOGRAVITY|MF_STEALTH,
     MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, S_HEAD_RAISE1, 0},
    // 141 MT_STEALTHCHAINGUY
    {9054, S_CPOS_STND, 70, S_CPOS_RUN1, "grunt/sight1", 8, nullptr, S_CPOS_PAIN, 170, "grunt/pain", 0,
     S_CPOS_ATK1, S_CPOS_DIE1, S_CPOS_XDIE1, "grunt/death1", 8, 20 * FRACUNIT, 56 * FRACUNIT, 100, 0,
     "grunt/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_CPOS_RAISE1, 0},
    // 142 MT_STEALTHDEMON
    {9055, S_SARG_STND, 150, S_SARG_RUN1, "demon/sight", 8, "demon/melee", S_SARG_PAIN, 180, "demon/pain",
     S_SARG_ATK1, 0, S_SARG_DIE1, 0, "demon/death", 10, 30 * FRACUNIT, 56 * FRACUNIT, 400, 0,
     "demon/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_SARG_RAISE1, 0},
    // 143 MT_STEALTHKNIGHT
    {9056, S_BOS2_STND, 500, S_BOS2_RUN1, "knight/sight", 8, nullptr, S_BOS2_PAIN, 50, "demon/pain",
     S_BOS2_ATK1, S_BOS2_ATK1, S_BOS2_DIE1, 0, "knight/death", 8, 24 * FRACUNIT, 64 * FRACUNIT, 1000, 0,
     "demon/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_BOS2_RAISE1, 0},
    // 144 MT_STEALTHIMP
    {9057, S_TROO_STND, 60, S_TROO_RUN1, "imp/sight1", 8, nullptr, S_TROO_PAIN, 200, "imp/pain",
     S_TROO_ATK1, S_TROO_ATK1, S_TROO_DIE1, S_TROO_XDIE1, "imp/death1", 8, 20 * FRACUNIT, 56 * FRACUNIT,
     100, 0, "imp/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, S_TROO_RAISE1, 0},
    // 145 MT_STEALTHFATSO
    {9058, S_FATT_STND, 600, S_FATT_RUN1, "fatso/sight", 8, nullptr, S_FATT_PAIN, 80, "fatso/pain", 0,
     S_FATT_ATK1, S_FATT_DIE1, 0, "fatso/death", 8, 48 * FRACUNIT, 64 * FRACUNIT, 1000, 0, "grunt/active",
     MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, S_FATT_RAISE1, 0},
    // 146 MT_STEALTHUNDEAD
    {9059, S_SKEL_STND, 300, S_SKEL_RUN1, "skeleton/sight", 8, nullptr, S_SKEL_PAIN, 100, "grunt/pain",
     S_SKEL_FIST1, S_SKEL_MISS1, S_SKEL_DIE1, 0, "skeleton/death", 10, 20 * FRACUNIT, 56 * FRACUNIT, 500, 0,
     "skeleton/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_SKEL_RAISE1, 0},
    // 147 MT_STEALTHSHOTGUY
    {9060, S_SPOS_STND, 30, S_SPOS_RUN1, "grunt/sight1", 8, nullptr, S_SPOS_PAIN, 170, "grunt/pain", 0,
     S_SPOS_ATK1, S_SPOS_DIE1, S_SPOS_XDIE1, "grunt/death1", 8, 20 * FRACUNIT, 56 * FRACUNIT, 100, 0,
     "grunt/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_SPOS_RAISE1, 0},
    // 148 MT_STEALTHZOMBIE
    {9061, S_POSS_STND, 20, S_POSS_RUN1, "grunt/sight1", 8, "grunt/attack", S_POSS_PAIN, 200, "grunt/pain",
     0, S_POSS_ATK1, S_POSS_DIE1, S_POSS_XDIE1, "grunt/death1", 8, 20 * FRACUNIT, 56 * FRACUNIT, 100, 0,
     "grunt/active", MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH, MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     S_POSS_RAISE1, 0},
    // 149 MT_GIB0
    {-1, S_GIB0, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 4 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE, 0, 0, FRACUNIT},
    // 150 MT_GIB1
    {-1, S_GIB1, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 4 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE, 0, 0, FRACUNIT},
    // 151 MT_GIB2
    {-1, S_GIB2, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 4 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE, 0, 0, FRACUNIT},
    // 152 MT_GIB3
    {-1, S_GIB3, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 4 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE, 0, 0, FRACUNIT},
    // 153 MT_GIB4
    {-1, S_GIB4, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 4 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE, 0, 0, FRACUNIT},
    // 154 MT_GIB5
    {-1, S_GIB5, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 4 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE, 0, 0, FRACUNIT},
    // 155 MT_GIB6
    {-1, S_GIB6, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 4 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE, 0, 0, FRACUNIT},
    // 156 MT_GIB7
    {-1, S_GIB7, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 4 * FRACUNIT,
     4 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE, 0, 0, FRACUNIT},
    // 157 MT_UNKNOWNTHING
    {-1, S_UNKNOWNTHING, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 32 * FRACUNIT,
     56 * FRACUNIT, 100, 0, nullptr, MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 158 MT_MAPSPOT
    {9001, S_INVISIBLE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOSECTOR|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 159 MT_MAPSPOTGRAVITY
    {9013, S_INVISIBLE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOSECTOR, 0, 0, FRACUNIT},
    // 160 MT_GLOWLIGHT
    {118, S_GLOWLIGHT, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 16 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 161 MT_POINTPUSHER
    {5001, S_INVISIBLE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOSECTOR|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 162 MT_POINTPULLER
    {5002, S_INVISIBLE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOSECTOR|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 163 MT_PATROLPOINT
    {9024, S_INVISIBLE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, FRACUNIT/8192,
     FRACUNIT/8192, 10, 0, nullptr, MF_NOBLOCKMAP, MF2_DONTDRAW, 0, FRACUNIT},
    // 164 MT_AMBIENTSOUND
    {14065, S_AMBIENTSOUND, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0,
     16 * FRACUNIT, 16 * FRACUNIT, 100, 0, nullptr, MF_NOSECTOR|MF_NOBLOCKMAP, 0, 0, FRACUNIT},
    // 165 MT_TELEPORTDEST2
    {9044, 0, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOSECTOR|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 166 MT_SECURITYCAMERA
    {9025, S_INVISIBLE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, MF2_DONTDRAW, 0, FRACUNIT},
    // 167 MT_SPARK
    {9026, S_INVISIBLE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT,
     16 * FRACUNIT, 100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, MF2_DONTDRAW, 0, FRACUNIT},
    // 168 MT_FOUNTAIN
    {-1, S_INVISIBLE, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 20 * FRACUNIT, 0,
     100, 0, nullptr, MF_NOBLOCKMAP|MF_NOGRAVITY, 0, 0, FRACUNIT},
    // 169 MT_SNOWMAKER
    {-1, S_SNOWMAKER, 1000, 0, nullptr, 8, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 3 * FRACUNIT,
     3 * FRACUNIT, 100, 0, nullptr, MF_NOGRAVITY, MF2_DONTDRAW, 0, FRACUNIT},
};
// clang-format on

// clang-format off
const int BuiltinHeights[NUMBUILTINHEIGHTS] = {
    56, 56, 56, 56, 16, 56, 8, 16, 64, 8, 56, 56, 56, 56, 56, 64, 8, 64, 56, 100,
    64, 110, 56, 56, 72, 16, 32, 32, 32, 16, 42, 8, 8, 8, 8, 8, 8, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 80,
    60, 48, 52, 40, 52, 40, 40, 40, 54, 26, 56, 68, 68, 68, 37, 37, 37, 40, 128, 14,
    60, 68, 84, 84, 68, 52, 84, 68, 52, 52, 68, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    64, 16, 56, 42, 64, 64, 108, 32, 88, 88, 64, 64, 64, 64, 4, 1, 4,
};
// clang-format on

// clang-format off
constinit WeaponDef WeaponDefs[NUMWEAPONS] = {
    {AMMO_NONE, S_PUNCHUP, S_PUNCHDOWN, S_PUNCH, S_PUNCH1, 0},
    {AMMO_BULLETS, S_PISTOLUP, S_PISTOLDOWN, S_PISTOL, S_PISTOL1, S_PISTOLFLASH},
    {AMMO_SHELLS, S_SGUNUP, S_SGUNDOWN, S_SGUN, S_SGUN1, S_SGUNFLASH1},
    {AMMO_BULLETS, S_CHAINUP, S_CHAINDOWN, S_CHAIN, S_CHAIN1, S_CHAINFLASH1},
    {AMMO_ROCKETS, S_MISSILEUP, S_MISSILEDOWN, S_MISSILE, S_MISSILE1, S_MISSILEFLASH1},
    {AMMO_CELLS, S_PLASMAUP, S_PLASMADOWN, S_PLASMA, S_PLASMA1, S_PLASMAFLASH1},
    {AMMO_CELLS, S_BFGUP, S_BFGDOWN, S_BFG, S_BFG1, S_BFGFLASH1},
    {AMMO_NONE, S_SAWUP, S_SAWDOWN, S_SAW, S_SAW1, 0},
    {AMMO_SHELLS, S_DSGUNUP, S_DSGUNDOWN, S_DSGUN, S_DSGUN1, S_DSGUNFLASH1},
};
// clang-format on

constinit int MaxAmmo[NUMAMMO] = {200, 50, 300, 50};
constinit int ClipAmmo[NUMAMMO] = {10, 4, 20, 1};

// clang-format off
const char *const PatchSoundNames[NUMPATCHSOUNDS] = {
    nullptr,
    "weapons/pistol", "weapons/shotgf", "weapons/shotgr", "weapons/sshotf", "weapons/sshoto",
    "weapons/sshotc", "weapons/sshotl", "weapons/plasmaf", "weapons/bfgf", "weapons/sawup", "weapons/sawidle",
    "weapons/sawfull", "weapons/sawhit", "weapons/rocklf", "weapons/bfgx", "imp/attack", "imp/shotx",
    "plats/pt1_strt", "plats/pt1_stop", "doors/dr1_open", "doors/dr1_clos", "plats/pt1_mid",
    "switches/normbutn", "switches/exitbutn", "*pain100_1", "demon/pain", "grunt/pain", "vile/pain",
    "fatso/pain", "pain/pain", "misc/gibbed", "misc/i_pkup", "misc/w_pkup", "*land1", "misc/teleport",
    "grunt/sight1", "grunt/sight2", "grunt/sight3", "imp/sight1", "imp/sight2", "demon/sight", "caco/sight",
    "baron/sight", "cyber/sight", "spider/sight", "baby/sight", "knight/sight", "vile/sight", "fatso/sight",
    "pain/sight", "skull/melee", "demon/melee", "skeleton/melee", "vile/start", "imp/melee", "skeleton/swing",
    "*death1", "*xdeath1", "grunt/death1", "grunt/death2", "grunt/death3", "imp/death1", "imp/death2",
    "demon/death", "caco/death", "misc/unused", "baron/death", "cyber/death", "spider/death", "baby/death",
    "vile/death", "knight/death", "pain/death", "skeleton/death", "grunt/active", "imp/active",
    "demon/active", "baby/active", "baby/walk", "vile/active", "*grunt1", "world/barrelx", "*fist",
    "cyber/hoof", "spider/walk", "weapons/chngun", "misc/chat2", "doors/dr2_open", "doors/dr2_clos",
    "misc/spawn", "vile/firecrkl", "vile/firestrt", "misc/p_pkup", "brain/spit", "brain/cube", "brain/sight",
    "brain/pain", "brain/death", "fatso/attack", "gatso/death", "kestor/sight", "kestor/death", "quor/pain",
    "quor/death", "skeleton/active", "skeleton/sight", "skeleton/attack", "misc/chat",
};
// clang-format on
