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

// Each row states only the fields that differ from the defaults of ActorDef.
// clang-format off
ActorDef ActorDefs[NUMACTORTYPES] = {
    // 0 MT_PLAYER
    {.spawnstate = S_PLAY, .spawnhealth = 100, .seestate = S_PLAY_RUN1, .reactiontime = 0,
     .painstate = S_PLAY_PAIN, .painchance = 255, .painsound = "*pain100_1", .missilestate = S_PLAY_ATK1,
     .deathstate = S_PLAY_DIE1, .xdeathstate = S_PLAY_XDIE1, .deathsound = "*death1", .radius = 16 * FRACUNIT,
     .height = 56 * FRACUNIT, .flags = MF_SOLID|MF_SHOOTABLE|MF_DROPOFF|MF_PICKUP|MF_NOTDMATCH,
     .moreflags = MF2_CANSLIDE|MF2_PASSMOBJ|MF2_PUSHWALL},
    // 1 MT_POSSESSED
    {.doomednum = 3004, .spawnstate = S_POSS_STND, .spawnhealth = 20, .seestate = S_POSS_RUN1,
     .seesound = "grunt/sight1", .attacksound = "grunt/attack", .painstate = S_POSS_PAIN, .painchance = 200,
     .painsound = "grunt/pain", .missilestate = S_POSS_ATK1, .deathstate = S_POSS_DIE1,
     .xdeathstate = S_POSS_XDIE1, .deathsound = "grunt/death1", .speed = 8, .height = 56 * FRACUNIT,
     .activesound = "grunt/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_POSS_RAISE1},
    // 2 MT_SHOTGUY
    {.doomednum = 9, .spawnstate = S_SPOS_STND, .spawnhealth = 30, .seestate = S_SPOS_RUN1,
     .seesound = "grunt/sight1", .painstate = S_SPOS_PAIN, .painchance = 170, .painsound = "grunt/pain",
     .missilestate = S_SPOS_ATK1, .deathstate = S_SPOS_DIE1, .xdeathstate = S_SPOS_XDIE1,
     .deathsound = "grunt/death1", .speed = 8, .height = 56 * FRACUNIT, .activesound = "grunt/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     .raisestate = S_SPOS_RAISE1},
    // 3 MT_VILE
    {.doomednum = 64, .spawnstate = S_VILE_STND, .spawnhealth = 700, .seestate = S_VILE_RUN1,
     .seesound = "vile/sight", .painstate = S_VILE_PAIN, .painchance = 10, .painsound = "vile/pain",
     .missilestate = S_VILE_ATK1, .deathstate = S_VILE_DIE1, .deathsound = "vile/death", .speed = 15,
     .height = 56 * FRACUNIT, .mass = 500, .activesound = "vile/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ},
    // 4 MT_FIRE
    {.spawnstate = S_FIRE1, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY},
    // 5 MT_UNDEAD
    {.doomednum = 66, .spawnstate = S_SKEL_STND, .spawnhealth = 300, .seestate = S_SKEL_RUN1,
     .seesound = "skeleton/sight", .painstate = S_SKEL_PAIN, .painchance = 100, .painsound = "grunt/pain",
     .meleestate = S_SKEL_FIST1, .missilestate = S_SKEL_MISS1, .deathstate = S_SKEL_DIE1,
     .deathsound = "skeleton/death", .speed = 10, .height = 56 * FRACUNIT, .mass = 500,
     .activesound = "skeleton/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_SKEL_RAISE1},
    // 6 MT_TRACER
    {.spawnstate = S_TRACER, .seesound = "skeleton/attack", .deathstate = S_TRACEEXP1,
     .deathsound = "world/barrelx", .speed = 10 * FRACUNIT, .radius = 11 * FRACUNIT, .height = 8 * FRACUNIT,
     .damage = 10, .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY,
     .moreflags = MF2_PCROSS|MF2_IMPACT},
    // 7 MT_SMOKE
    {.spawnstate = S_SMOKE1, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY},
    // 8 MT_FATSO
    {.doomednum = 67, .spawnstate = S_FATT_STND, .spawnhealth = 600, .seestate = S_FATT_RUN1,
     .seesound = "fatso/sight", .painstate = S_FATT_PAIN, .painchance = 80, .painsound = "fatso/pain",
     .missilestate = S_FATT_ATK1, .deathstate = S_FATT_DIE1, .deathsound = "fatso/death", .speed = 8,
     .radius = 48 * FRACUNIT, .height = 64 * FRACUNIT, .mass = 1000, .activesound = "grunt/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     .raisestate = S_FATT_RAISE1},
    // 9 MT_FATSHOT
    {.spawnstate = S_FATSHOT1, .seesound = "imp/attack", .deathstate = S_FATSHOTX1, .deathsound = "imp/shotx",
     .speed = 20 * FRACUNIT, .radius = 6 * FRACUNIT, .height = 8 * FRACUNIT, .damage = 8,
     .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, .moreflags = MF2_PCROSS|MF2_IMPACT},
    // 10 MT_CHAINGUY
    {.doomednum = 65, .spawnstate = S_CPOS_STND, .spawnhealth = 70, .seestate = S_CPOS_RUN1,
     .seesound = "grunt/sight1", .painstate = S_CPOS_PAIN, .painchance = 170, .painsound = "grunt/pain",
     .missilestate = S_CPOS_ATK1, .deathstate = S_CPOS_DIE1, .xdeathstate = S_CPOS_XDIE1,
     .deathsound = "grunt/death1", .speed = 8, .height = 56 * FRACUNIT, .activesound = "grunt/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     .raisestate = S_CPOS_RAISE1},
    // 11 MT_TROOP
    {.doomednum = 3001, .spawnstate = S_TROO_STND, .spawnhealth = 60, .seestate = S_TROO_RUN1,
     .seesound = "imp/sight1", .painstate = S_TROO_PAIN, .painchance = 200, .painsound = "imp/pain",
     .meleestate = S_TROO_ATK1, .missilestate = S_TROO_ATK1, .deathstate = S_TROO_DIE1,
     .xdeathstate = S_TROO_XDIE1, .deathsound = "imp/death1", .speed = 8, .height = 56 * FRACUNIT,
     .activesound = "imp/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_TROO_RAISE1},
    // 12 MT_SERGEANT
    {.doomednum = 3002, .spawnstate = S_SARG_STND, .spawnhealth = 150, .seestate = S_SARG_RUN1,
     .seesound = "demon/sight", .attacksound = "demon/melee", .painstate = S_SARG_PAIN, .painchance = 180,
     .painsound = "demon/pain", .meleestate = S_SARG_ATK1, .deathstate = S_SARG_DIE1,
     .deathsound = "demon/death", .speed = 10, .radius = 30 * FRACUNIT, .height = 56 * FRACUNIT, .mass = 400,
     .activesound = "demon/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_SARG_RAISE1},
    // 13 MT_SHADOWS
    {.doomednum = 58, .spawnstate = S_SARG_STND, .spawnhealth = 150, .seestate = S_SARG_RUN1,
     .seesound = "demon/sight", .attacksound = "demon/melee", .painstate = S_SARG_PAIN, .painchance = 180,
     .painsound = "demon/pain", .meleestate = S_SARG_ATK1, .deathstate = S_SARG_DIE1,
     .deathsound = "demon/death", .speed = 10, .radius = 30 * FRACUNIT, .height = 56 * FRACUNIT, .mass = 400,
     .activesound = "demon/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_SHADOW,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_SARG_RAISE1},
    // 14 MT_HEAD
    {.doomednum = 3005, .spawnstate = S_HEAD_STND, .spawnhealth = 400, .seestate = S_HEAD_RUN1,
     .seesound = "caco/sight", .painstate = S_HEAD_PAIN, .painchance = 128, .painsound = "demon/pain",
     .missilestate = S_HEAD_ATK1, .deathstate = S_HEAD_DIE1, .deathsound = "caco/death", .speed = 8,
     .radius = 31 * FRACUNIT, .height = 56 * FRACUNIT, .mass = 400, .activesound = "demon/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_FLOAT|MF_NOGRAVITY,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_HEAD_RAISE1},
    // 15 MT_BRUISER
    {.doomednum = 3003, .spawnstate = S_BOSS_STND, .seestate = S_BOSS_RUN1, .seesound = "baron/sight",
     .painstate = S_BOSS_PAIN, .painchance = 50, .painsound = "demon/pain", .meleestate = S_BOSS_ATK1,
     .missilestate = S_BOSS_ATK1, .deathstate = S_BOSS_DIE1, .deathsound = "baron/death", .speed = 8,
     .radius = 24 * FRACUNIT, .height = 64 * FRACUNIT, .mass = 1000, .activesound = "demon/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     .raisestate = S_BOSS_RAISE1},
    // 16 MT_BRUISERSHOT
    {.spawnstate = S_BRBALL1, .seesound = "imp/attack", .deathstate = S_BRBALLX1, .deathsound = "imp/shotx",
     .speed = 15 * FRACUNIT, .radius = 6 * FRACUNIT, .height = 8 * FRACUNIT, .damage = 8,
     .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, .moreflags = MF2_PCROSS|MF2_IMPACT},
    // 17 MT_KNIGHT
    {.doomednum = 69, .spawnstate = S_BOS2_STND, .spawnhealth = 500, .seestate = S_BOS2_RUN1,
     .seesound = "knight/sight", .painstate = S_BOS2_PAIN, .painchance = 50, .painsound = "demon/pain",
     .meleestate = S_BOS2_ATK1, .missilestate = S_BOS2_ATK1, .deathstate = S_BOS2_DIE1,
     .deathsound = "knight/death", .speed = 8, .radius = 24 * FRACUNIT, .height = 64 * FRACUNIT, .mass = 1000,
     .activesound = "demon/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_BOS2_RAISE1},
    // 18 MT_SKULL
    {.doomednum = 3006, .spawnstate = S_SKULL_STND, .spawnhealth = 100, .seestate = S_SKULL_RUN1,
     .attacksound = "skull/melee", .painstate = S_SKULL_PAIN, .painchance = 256, .painsound = "demon/pain",
     .missilestate = S_SKULL_ATK1, .deathstate = S_SKULL_DIE1, .deathsound = "imp/shotx", .speed = 8,
     .radius = 16 * FRACUNIT, .height = 56 * FRACUNIT, .mass = 50, .damage = 3, .activesound = "demon/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_FLOAT|MF_NOGRAVITY, .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     .alpha = 0xC000},
    // 19 MT_SPIDER
    {.doomednum = 7, .spawnstate = S_SPID_STND, .spawnhealth = 3000, .seestate = S_SPID_RUN1,
     .seesound = "spider/sight", .attacksound = "spider/attack", .painstate = S_SPID_PAIN, .painchance = 40,
     .painsound = "demon/pain", .missilestate = S_SPID_ATK1, .deathstate = S_SPID_DIE1,
     .deathsound = "spider/death", .speed = 12, .radius = 128 * FRACUNIT, .height = 100 * FRACUNIT,
     .mass = 1000, .activesound = "demon/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ|MF2_BOSS},
    // 20 MT_BABY
    {.doomednum = 68, .spawnstate = S_BSPI_STND, .spawnhealth = 500, .seestate = S_BSPI_SIGHT,
     .seesound = "baby/sight", .painstate = S_BSPI_PAIN, .painchance = 128, .painsound = "demon/pain",
     .missilestate = S_BSPI_ATK1, .deathstate = S_BSPI_DIE1, .deathsound = "baby/death", .speed = 12,
     .radius = 64 * FRACUNIT, .height = 64 * FRACUNIT, .mass = 600, .activesound = "baby/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     .raisestate = S_BSPI_RAISE1},
    // 21 MT_CYBORG
    {.doomednum = 16, .spawnstate = S_CYBER_STND, .spawnhealth = 4000, .seestate = S_CYBER_RUN1,
     .seesound = "cyber/sight", .painstate = S_CYBER_PAIN, .painchance = 20, .painsound = "demon/pain",
     .missilestate = S_CYBER_ATK1, .deathstate = S_CYBER_DIE1, .deathsound = "cyber/death", .speed = 16,
     .radius = 40 * FRACUNIT, .height = 110 * FRACUNIT, .mass = 1000, .activesound = "demon/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ|MF2_BOSS},
    // 22 MT_PAIN
    {.doomednum = 71, .spawnstate = S_PAIN_STND, .spawnhealth = 400, .seestate = S_PAIN_RUN1,
     .seesound = "pain/sight", .painstate = S_PAIN_PAIN, .painchance = 128, .painsound = "pain/pain",
     .missilestate = S_PAIN_ATK1, .deathstate = S_PAIN_DIE1, .deathsound = "pain/death", .speed = 8,
     .radius = 31 * FRACUNIT, .height = 56 * FRACUNIT, .mass = 400, .activesound = "demon/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_FLOAT|MF_NOGRAVITY,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_PAIN_RAISE1},
    // 23 MT_KESTOR
    {.doomednum = 84, .spawnstate = S_ZRKV_STND, .spawnhealth = 50, .seestate = S_ZRKV_RUN1,
     .seesound = "kestor/sight", .painstate = S_ZRKV_PAIN, .painchance = 170, .painsound = "grunt/pain",
     .missilestate = S_ZRKV_ATK1, .deathstate = S_ZRKV_DIE1, .xdeathstate = S_ZRKV_XDIE1,
     .deathsound = "kestor/death", .speed = 8, .height = 56 * FRACUNIT, .activesound = "grunt/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL, .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ,
     .raisestate = S_ZRKV_RAISE1},
    // 24 MT_QUOR
    {.doomednum = 72, .spawnstate = S_QUOR_STND, .spawnhealth = 100, .painstate = S_QUOR_PAIN,
     .painchance = 256, .painsound = "quor/pain", .deathstate = S_QUOR_DIE1, .deathsound = "quor/death",
     .radius = 16 * FRACUNIT, .height = 72 * FRACUNIT, .mass = 10000000,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY|MF_SHOOTABLE|MF_COUNTKILL},
    // 25 MT_BOSSBRAIN
    {.doomednum = 88, .spawnstate = S_BRAIN, .spawnhealth = 250, .painstate = S_BRAIN_PAIN, .painchance = 255,
     .painsound = "brain/pain", .deathstate = S_BRAIN_DIE1, .deathsound = "brain/death",
     .radius = 16 * FRACUNIT, .mass = 10000000, .flags = MF_SOLID|MF_SHOOTABLE},
    // 26 MT_BOSSSPIT
    {.doomednum = 89, .spawnstate = S_BRAINEYE, .seestate = S_BRAINEYESEE, .height = 32 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_NOSECTOR},
    // 27 MT_BOSSTARGET
    {.doomednum = 87, .height = 32 * FRACUNIT, .flags = MF_NOBLOCKMAP|MF_NOSECTOR},
    // 28 MT_SPAWNSHOT
    {.spawnstate = S_SPAWN1, .seesound = "brain/spit", .deathsound = "imp/shotx", .speed = 10 * FRACUNIT,
     .radius = 6 * FRACUNIT, .height = 32 * FRACUNIT, .damage = 3,
     .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY|MF_NOCLIP},
    // 29 MT_SPAWNFIRE
    {.spawnstate = S_SPAWNFIRE1, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY},
    // 30 MT_BARREL
    {.doomednum = 2035, .spawnstate = S_BAR1, .spawnhealth = 20, .deathstate = S_BEXP,
     .deathsound = "world/barrelx", .radius = 10 * FRACUNIT, .height = 42 * FRACUNIT,
     .flags = MF_SOLID|MF_SHOOTABLE|MF_NOBLOOD},
    // 31 MT_TROOPSHOT
    {.spawnstate = S_TBALL1, .seesound = "imp/attack", .deathstate = S_TBALLX1, .deathsound = "imp/shotx",
     .speed = 25 * FRACUNIT, .radius = 6 * FRACUNIT, .height = 8 * FRACUNIT, .damage = 2,
     .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF, .moreflags = MF2_PCROSS|MF2_IMPACT, .alpha = 0xC000},
    // 32 MT_HEADSHOT
    {.spawnstate = S_RBALL1, .seesound = "caco/attack", .deathstate = S_RBALLX1, .deathsound = "imp/shotx",
     .speed = 10 * FRACUNIT, .radius = 6 * FRACUNIT, .height = 8 * FRACUNIT, .damage = 5,
     .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, .moreflags = MF2_PCROSS|MF2_IMPACT},
    // 33 MT_ROCKET
    {.spawnstate = S_ROCKET, .seesound = "weapons/rocklf", .deathstate = S_EXPLODE1,
     .deathsound = "weapons/rocklx", .speed = 20 * FRACUNIT, .radius = 11 * FRACUNIT, .height = 8 * FRACUNIT,
     .damage = 20, .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY,
     .moreflags = MF2_PCROSS|MF2_IMPACT},
    // 34 MT_PLASMA
    {.spawnstate = S_PLASBALL, .seesound = "weapons/plasmaf", .deathstate = S_PLASEXP,
     .deathsound = "imp/shotx", .speed = 25 * FRACUNIT, .radius = 13 * FRACUNIT, .height = 8 * FRACUNIT,
     .damage = 5, .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY,
     .moreflags = MF2_PCROSS|MF2_IMPACT},
    // 35 MT_BFG
    {.spawnstate = S_BFGSHOT, .deathstate = S_BFGLAND, .deathsound = "weapons/bfgx", .speed = 25 * FRACUNIT,
     .radius = 13 * FRACUNIT, .height = 8 * FRACUNIT, .damage = 100,
     .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY, .moreflags = MF2_PCROSS|MF2_IMPACT},
    // 36 MT_ARACHPLAZ
    {.spawnstate = S_ARACH_PLAZ, .seesound = "baby/attack", .deathstate = S_ARACH_PLEX,
     .deathsound = "imp/shotx", .speed = 25 * FRACUNIT, .radius = 13 * FRACUNIT, .height = 8 * FRACUNIT,
     .damage = 5, .flags = MF_NOBLOCKMAP|MF_MISSILE|MF_DROPOFF|MF_NOGRAVITY,
     .moreflags = MF2_PCROSS|MF2_IMPACT},
    // 37 MT_PUFF
    {.spawnstate = S_PUFF1, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY},
    // 38 MT_BLOOD
    {.spawnstate = S_BLOOD1, .flags = MF_NOBLOCKMAP},
    // 39 MT_TFOG
    {.spawnstate = S_TFOG, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY},
    // 40 MT_IFOG
    {.spawnstate = S_IFOG, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY},
    // 41 MT_TELEPORTMAN
    {.doomednum = 14, .flags = MF_NOBLOCKMAP|MF_NOSECTOR},
    // 42 MT_EXTRABFG
    {.spawnstate = S_BFGEXP, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY},
    // 43 MT_GREENARMOR
    {.doomednum = 2018, .spawnstate = S_ARM1, .flags = MF_SPECIAL},
    // 44 MT_BLUEARMOR
    {.doomednum = 2019, .spawnstate = S_ARM2, .flags = MF_SPECIAL},
    // 45 MT_HEALTHBONUS
    {.doomednum = 2014, .spawnstate = S_BON1, .flags = MF_SPECIAL|MF_COUNTITEM},
    // 46 MT_ARMORBONUS
    {.doomednum = 2015, .spawnstate = S_BON2, .flags = MF_SPECIAL|MF_COUNTITEM},
    // 47 MT_BLUECARD
    {.doomednum = 5, .spawnstate = S_BKEY, .flags = MF_SPECIAL|MF_NOTDMATCH},
    // 48 MT_REDCARD
    {.doomednum = 13, .spawnstate = S_RKEY, .flags = MF_SPECIAL|MF_NOTDMATCH},
    // 49 MT_YELLOWCARD
    {.doomednum = 6, .spawnstate = S_YKEY, .flags = MF_SPECIAL|MF_NOTDMATCH},
    // 50 MT_YELLOWSKULL
    {.doomednum = 39, .spawnstate = S_YSKULL, .flags = MF_SPECIAL|MF_NOTDMATCH},
    // 51 MT_REDSKULL
    {.doomednum = 38, .spawnstate = S_RSKULL, .flags = MF_SPECIAL|MF_NOTDMATCH},
    // 52 MT_BLUESKULL
    {.doomednum = 40, .spawnstate = S_BSKULL, .flags = MF_SPECIAL|MF_NOTDMATCH},
    // 53 MT_STIMPACK
    {.doomednum = 2011, .spawnstate = S_STIM, .flags = MF_SPECIAL},
    // 54 MT_MEDIKIT
    {.doomednum = 2012, .spawnstate = S_MEDI, .flags = MF_SPECIAL},
    // 55 MT_SOULSPHERE
    {.doomednum = 2013, .spawnstate = S_SOUL, .flags = MF_SPECIAL|MF_COUNTITEM},
    // 56 MT_INVULNERABILITY
    {.doomednum = 2022, .spawnstate = S_PINV, .flags = MF_SPECIAL|MF_COUNTITEM},
    // 57 MT_BERSERK
    {.doomednum = 2023, .spawnstate = S_PSTR, .flags = MF_SPECIAL|MF_COUNTITEM},
    // 58 MT_INVISIBILITY
    {.doomednum = 2024, .spawnstate = S_PINS, .flags = MF_SPECIAL|MF_COUNTITEM},
    // 59 MT_RADSUIT
    {.doomednum = 2025, .spawnstate = S_SUIT, .flags = MF_SPECIAL},
    // 60 MT_ALLMAP
    {.doomednum = 2026, .spawnstate = S_PMAP, .flags = MF_SPECIAL|MF_COUNTITEM},
    // 61 MT_LIGHTAMP
    {.doomednum = 2045, .spawnstate = S_PVIS, .flags = MF_SPECIAL|MF_COUNTITEM},
    // 62 MT_MEGASPHERE
    {.doomednum = 83, .spawnstate = S_MEGA, .flags = MF_SPECIAL|MF_COUNTITEM},
    // 63 MT_CLIP
    {.doomednum = 2007, .spawnstate = S_CLIP, .flags = MF_SPECIAL},
    // 64 MT_AMMOBOX
    {.doomednum = 2048, .spawnstate = S_AMMO, .flags = MF_SPECIAL},
    // 65 MT_ROCKETAMMO
    {.doomednum = 2010, .spawnstate = S_ROCK, .flags = MF_SPECIAL},
    // 66 MT_ROCKETBOX
    {.doomednum = 2046, .spawnstate = S_BROK, .flags = MF_SPECIAL},
    // 67 MT_CELL
    {.doomednum = 2047, .spawnstate = S_CELL, .flags = MF_SPECIAL},
    // 68 MT_CELLPACK
    {.doomednum = 17, .spawnstate = S_CELP, .flags = MF_SPECIAL},
    // 69 MT_SHELLS
    {.doomednum = 2008, .spawnstate = S_SHEL, .flags = MF_SPECIAL},
    // 70 MT_SHELLBOX
    {.doomednum = 2049, .spawnstate = S_SBOX, .flags = MF_SPECIAL},
    // 71 MT_BACKPACK
    {.doomednum = 8, .spawnstate = S_BPAK, .flags = MF_SPECIAL},
    // 72 MT_BFG9000
    {.doomednum = 2006, .spawnstate = S_BFUG, .flags = MF_SPECIAL},
    // 73 MT_CHAINGUN
    {.doomednum = 2002, .spawnstate = S_MGUN, .flags = MF_SPECIAL},
    // 74 MT_CHAINSAW
    {.doomednum = 2005, .spawnstate = S_CSAW, .flags = MF_SPECIAL},
    // 75 MT_LAUNCHER
    {.doomednum = 2003, .spawnstate = S_LAUN, .flags = MF_SPECIAL},
    // 76 MT_PLASMARIFLE
    {.doomednum = 2004, .spawnstate = S_PLAS, .flags = MF_SPECIAL},
    // 77 MT_SHOTGUN
    {.doomednum = 2001, .spawnstate = S_SHOT, .flags = MF_SPECIAL},
    // 78 MT_SUPERSHOTGUN
    {.doomednum = 82, .spawnstate = S_SHOT2, .flags = MF_SPECIAL},
    // 79 MT_TECHLAMP
    {.doomednum = 85, .spawnstate = S_TECHLAMP, .radius = 16 * FRACUNIT, .height = 80 * FRACUNIT,
     .flags = MF_SOLID},
    // 80 MT_TECHLAMP2
    {.doomednum = 86, .spawnstate = S_TECH2LAMP, .radius = 16 * FRACUNIT, .height = 60 * FRACUNIT,
     .flags = MF_SOLID},
    // 81 MT_COLUMN
    {.doomednum = 2028, .spawnstate = S_COLU, .radius = 16 * FRACUNIT, .height = 48 * FRACUNIT,
     .flags = MF_SOLID},
    // 82 MT_TALLGREENCOLUMN
    {.doomednum = 30, .spawnstate = S_TALLGRNCOL, .radius = 16 * FRACUNIT, .height = 52 * FRACUNIT,
     .flags = MF_SOLID},
    // 83 MT_SHORTGREENCOLUMN
    {.doomednum = 31, .spawnstate = S_SHRTGRNCOL, .radius = 16 * FRACUNIT, .height = 40 * FRACUNIT,
     .flags = MF_SOLID},
    // 84 MT_TALLREDCOLUMN
    {.doomednum = 32, .spawnstate = S_TALLREDCOL, .radius = 16 * FRACUNIT, .height = 52 * FRACUNIT,
     .flags = MF_SOLID},
    // 85 MT_SHORTREDCOLUMN
    {.doomednum = 33, .spawnstate = S_SHRTREDCOL, .radius = 16 * FRACUNIT, .height = 40 * FRACUNIT,
     .flags = MF_SOLID},
    // 86 MT_SKULLCOLUMN
    {.doomednum = 37, .spawnstate = S_SKULLCOL, .radius = 16 * FRACUNIT, .height = 40 * FRACUNIT,
     .flags = MF_SOLID},
    // 87 MT_HEARTCOLUMN
    {.doomednum = 36, .spawnstate = S_HEARTCOL, .radius = 16 * FRACUNIT, .height = 40 * FRACUNIT,
     .flags = MF_SOLID},
    // 88 MT_EVILEYE
    {.doomednum = 41, .spawnstate = S_EVILEYE, .radius = 16 * FRACUNIT, .height = 54 * FRACUNIT,
     .flags = MF_SOLID},
    // 89 MT_FLOATINGSKULL
    {.doomednum = 42, .spawnstate = S_FLOATSKULL, .radius = 16 * FRACUNIT, .height = 26 * FRACUNIT,
     .flags = MF_SOLID},
    // 90 MT_TORCHTREE
    {.doomednum = 43, .spawnstate = S_TORCHTREE, .radius = 16 * FRACUNIT, .height = 56 * FRACUNIT,
     .flags = MF_SOLID},
    // 91 MT_BLUETORCH
    {.doomednum = 44, .spawnstate = S_BLUETORCH, .radius = 16 * FRACUNIT, .height = 68 * FRACUNIT,
     .flags = MF_SOLID},
    // 92 MT_GREENTORCH
    {.doomednum = 45, .spawnstate = S_GREENTORCH, .radius = 16 * FRACUNIT, .height = 68 * FRACUNIT,
     .flags = MF_SOLID},
    // 93 MT_REDTORCH
    {.doomednum = 46, .spawnstate = S_REDTORCH, .radius = 16 * FRACUNIT, .height = 68 * FRACUNIT,
     .flags = MF_SOLID},
    // 94 MT_SHORTBLUETORCH
    {.doomednum = 55, .spawnstate = S_BTORCHSHRT, .radius = 16 * FRACUNIT, .height = 37 * FRACUNIT,
     .flags = MF_SOLID},
    // 95 MT_SHORTGREENTORCH
    {.doomednum = 56, .spawnstate = S_GTORCHSHRT, .radius = 16 * FRACUNIT, .height = 37 * FRACUNIT,
     .flags = MF_SOLID},
    // 96 MT_SHORTREDTORCH
    {.doomednum = 57, .spawnstate = S_RTORCHSHRT, .radius = 16 * FRACUNIT, .height = 37 * FRACUNIT,
     .flags = MF_SOLID},
    // 97 MT_STALAGTITE
    {.doomednum = 47, .spawnstate = S_STALAGTITE, .radius = 16 * FRACUNIT, .height = 40 * FRACUNIT,
     .flags = MF_SOLID},
    // 98 MT_TECHPILLAR
    {.doomednum = 48, .spawnstate = S_TECHPILLAR, .radius = 16 * FRACUNIT, .height = 128 * FRACUNIT,
     .flags = MF_SOLID},
    // 99 MT_CANDLESTICK
    {.doomednum = 34, .spawnstate = S_CANDLESTIK, .height = 14 * FRACUNIT},
    // 100 MT_CANDELABRA
    {.doomednum = 35, .spawnstate = S_CANDELABRA, .radius = 16 * FRACUNIT, .height = 60 * FRACUNIT,
     .flags = MF_SOLID},
    // 101 MT_BLOODYTWITCH
    {.doomednum = 49, .spawnstate = S_BLOODYTWITCH, .radius = 16 * FRACUNIT, .height = 68 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 102 MT_MEAT2
    {.doomednum = 50, .spawnstate = S_MEAT2, .radius = 16 * FRACUNIT, .height = 84 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 103 MT_MEAT3
    {.doomednum = 51, .spawnstate = S_MEAT3, .radius = 16 * FRACUNIT, .height = 84 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 104 MT_MEAT4
    {.doomednum = 52, .spawnstate = S_MEAT4, .radius = 16 * FRACUNIT, .height = 68 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 105 MT_MEAT5
    {.doomednum = 53, .spawnstate = S_MEAT5, .radius = 16 * FRACUNIT, .height = 52 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 106 MT_NONSOLIDMEAT2
    {.doomednum = 59, .spawnstate = S_MEAT2, .height = 84 * FRACUNIT, .flags = MF_SPAWNCEILING|MF_NOGRAVITY},
    // 107 MT_NONSOLIDMEAT4
    {.doomednum = 60, .spawnstate = S_MEAT4, .height = 68 * FRACUNIT, .flags = MF_SPAWNCEILING|MF_NOGRAVITY},
    // 108 MT_NONSOLIDMEAT3
    {.doomednum = 61, .spawnstate = S_MEAT3, .height = 52 * FRACUNIT, .flags = MF_SPAWNCEILING|MF_NOGRAVITY},
    // 109 MT_NONSOLIDMEAT5
    {.doomednum = 62, .spawnstate = S_MEAT5, .height = 52 * FRACUNIT, .flags = MF_SPAWNCEILING|MF_NOGRAVITY},
    // 110 MT_NONSOLIDTWITCH
    {.doomednum = 63, .spawnstate = S_BLOODYTWITCH, .height = 68 * FRACUNIT,
     .flags = MF_SPAWNCEILING|MF_NOGRAVITY},
    // 111 MT_DEADCACODEMON
    {.doomednum = 22, .spawnstate = S_HEAD_DIE6},
    // 112 MT_DEADMARINE
    {.doomednum = 15, .spawnstate = S_PLAY_DIE7},
    // 113 MT_DEADZOMBIEMAN
    {.doomednum = 18, .spawnstate = S_POSS_DIE5},
    // 114 MT_DEADDEMON
    {.doomednum = 21, .spawnstate = S_SARG_DIE6},
    // 115 MT_DEADLOSTSOUL
    {.doomednum = 23, .spawnstate = S_SKULL_DIE6},
    // 116 MT_DEADIMP
    {.doomednum = 20, .spawnstate = S_TROO_DIE5},
    // 117 MT_DEADSHOTGUNGUY
    {.doomednum = 19, .spawnstate = S_SPOS_DIE5},
    // 118 MT_GIBBEDMARINE
    {.doomednum = 10, .spawnstate = S_PLAY_XDIE9},
    // 119 MT_GIBBEDMARINEEXTRA
    {.doomednum = 12, .spawnstate = S_PLAY_XDIE9},
    // 120 MT_HEADSONASTICK
    {.doomednum = 28, .spawnstate = S_HEADSONSTICK, .radius = 16 * FRACUNIT, .height = 64 * FRACUNIT,
     .flags = MF_SOLID},
    // 121 MT_GIBS
    {.doomednum = 24, .spawnstate = S_GIBS},
    // 122 MT_HEADONASTICK
    {.doomednum = 27, .spawnstate = S_HEADONASTICK, .radius = 16 * FRACUNIT, .height = 56 * FRACUNIT,
     .flags = MF_SOLID},
    // 123 MT_HEADCANDLES
    {.doomednum = 29, .spawnstate = S_HEADCANDLES, .radius = 16 * FRACUNIT, .height = 42 * FRACUNIT,
     .flags = MF_SOLID},
    // 124 MT_DEADSTICK
    {.doomednum = 25, .spawnstate = S_DEADSTICK, .radius = 16 * FRACUNIT, .height = 64 * FRACUNIT,
     .flags = MF_SOLID},
    // 125 MT_LIVESTICK
    {.doomednum = 26, .spawnstate = S_LIVESTICK, .radius = 16 * FRACUNIT, .height = 64 * FRACUNIT,
     .flags = MF_SOLID},
    // 126 MT_BIGTREE
    {.doomednum = 54, .spawnstate = S_BIGTREE, .radius = 32 * FRACUNIT, .height = 108 * FRACUNIT,
     .flags = MF_SOLID},
    // 127 MT_BURNINGBARREL
    {.doomednum = 70, .spawnstate = S_BBAR1, .radius = 16 * FRACUNIT, .height = 32 * FRACUNIT,
     .flags = MF_SOLID},
    // 128 MT_HANGNOGUTS
    {.doomednum = 73, .spawnstate = S_HANGNOGUTS, .radius = 16 * FRACUNIT, .height = 88 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 129 MT_HANGBNOBRAIN
    {.doomednum = 74, .spawnstate = S_HANGBNOBRAIN, .radius = 16 * FRACUNIT, .height = 88 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 130 MT_HANGTLOOKINGDOWN
    {.doomednum = 75, .spawnstate = S_HANGTLOOKDN, .radius = 16 * FRACUNIT, .height = 64 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 131 MT_HANGTSKULL
    {.doomednum = 76, .spawnstate = S_HANGTSKULL, .radius = 16 * FRACUNIT, .height = 64 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 132 MT_HANGTLOOKINGUP
    {.doomednum = 77, .spawnstate = S_HANGTLOOKUP, .radius = 16 * FRACUNIT, .height = 64 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 133 MT_HANGTNOBRAIN
    {.doomednum = 78, .spawnstate = S_HANGTNOBRAIN, .radius = 16 * FRACUNIT, .height = 64 * FRACUNIT,
     .flags = MF_SOLID|MF_SPAWNCEILING|MF_NOGRAVITY},
    // 134 MT_COLONGIBS
    {.doomednum = 79, .spawnstate = S_COLONGIBS, .height = 4 * FRACUNIT, .flags = MF_NOBLOCKMAP},
    // 135 MT_SMALLBLOODPOOL
    {.doomednum = 80, .spawnstate = S_SMALLPOOL, .height = 1 * FRACUNIT, .flags = MF_NOBLOCKMAP},
    // 136 MT_BRAINSTEM
    {.doomednum = 81, .spawnstate = S_BRAINSTEM, .height = 4 * FRACUNIT, .flags = MF_NOBLOCKMAP},
    // 137 MT_STEALTHBABY
    {.doomednum = 9050, .spawnstate = S_BSPI_STND, .spawnhealth = 500, .seestate = S_BSPI_SIGHT,
     .seesound = "baby/sight", .painstate = S_BSPI_PAIN, .painchance = 128, .painsound = "demon/pain",
     .missilestate = S_BSPI_ATK1, .deathstate = S_BSPI_DIE1, .deathsound = "baby/death", .speed = 12,
     .radius = 64 * FRACUNIT, .height = 64 * FRACUNIT, .mass = 600, .activesound = "baby/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_BSPI_RAISE1, .alpha = 0},
    // 138 MT_STEALTHVILE
    {.doomednum = 9051, .spawnstate = S_VILE_STND, .spawnhealth = 700, .seestate = S_VILE_RUN1,
     .seesound = "vile/sight", .painstate = S_VILE_PAIN, .painchance = 10, .painsound = "vile/pain",
     .missilestate = S_VILE_ATK1, .deathstate = S_VILE_DIE1, .deathsound = "vile/death", .speed = 15,
     .height = 56 * FRACUNIT, .mass = 500, .activesound = "vile/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .alpha = 0},
    // 139 MT_STEALTHBARON
    {.doomednum = 9052, .spawnstate = S_BOSS_STND, .seestate = S_BOSS_RUN1, .seesound = "baron/sight",
     .painstate = S_BOSS_PAIN, .painchance = 50, .painsound = "demon/pain", .meleestate = S_BOSS_ATK1,
     .missilestate = S_BOSS_ATK1, .deathstate = S_BOSS_DIE1, .deathsound = "baron/death", .speed = 8,
     .radius = 24 * FRACUNIT, .height = 64 * FRACUNIT, .mass = 1000, .activesound = "demon/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_BOSS_RAISE1, .alpha = 0},
    // 140 MT_STEALTHCACODEMON
    {.doomednum = 9053, .spawnstate = S_HEAD_STND, .spawnhealth = 400, .seestate = S_HEAD_RUN1,
     .seesound = "caco/sight", .painstate = S_HEAD_PAIN, .painchance = 128, .painsound = "demon/pain",
     .missilestate = S_HEAD_ATK1, .deathstate = S_HEAD_DIE1, .deathsound = "caco/death", .speed = 8,
     .radius = 31 * FRACUNIT, .height = 56 * FRACUNIT, .mass = 400, .activesound = "demon/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_FLOAT|MF_NOGRAVITY|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_HEAD_RAISE1, .alpha = 0},
    // 141 MT_STEALTHCHAINGUY
    {.doomednum = 9054, .spawnstate = S_CPOS_STND, .spawnhealth = 70, .seestate = S_CPOS_RUN1,
     .seesound = "grunt/sight1", .painstate = S_CPOS_PAIN, .painchance = 170, .painsound = "grunt/pain",
     .missilestate = S_CPOS_ATK1, .deathstate = S_CPOS_DIE1, .xdeathstate = S_CPOS_XDIE1,
     .deathsound = "grunt/death1", .speed = 8, .height = 56 * FRACUNIT, .activesound = "grunt/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_CPOS_RAISE1, .alpha = 0},
    // 142 MT_STEALTHDEMON
    {.doomednum = 9055, .spawnstate = S_SARG_STND, .spawnhealth = 150, .seestate = S_SARG_RUN1,
     .seesound = "demon/sight", .attacksound = "demon/melee", .painstate = S_SARG_PAIN, .painchance = 180,
     .painsound = "demon/pain", .meleestate = S_SARG_ATK1, .deathstate = S_SARG_DIE1,
     .deathsound = "demon/death", .speed = 10, .radius = 30 * FRACUNIT, .height = 56 * FRACUNIT, .mass = 400,
     .activesound = "demon/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_SARG_RAISE1, .alpha = 0},
    // 143 MT_STEALTHKNIGHT
    {.doomednum = 9056, .spawnstate = S_BOS2_STND, .spawnhealth = 500, .seestate = S_BOS2_RUN1,
     .seesound = "knight/sight", .painstate = S_BOS2_PAIN, .painchance = 50, .painsound = "demon/pain",
     .meleestate = S_BOS2_ATK1, .missilestate = S_BOS2_ATK1, .deathstate = S_BOS2_DIE1,
     .deathsound = "knight/death", .speed = 8, .radius = 24 * FRACUNIT, .height = 64 * FRACUNIT, .mass = 1000,
     .activesound = "demon/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_BOS2_RAISE1, .alpha = 0},
    // 144 MT_STEALTHIMP
    {.doomednum = 9057, .spawnstate = S_TROO_STND, .spawnhealth = 60, .seestate = S_TROO_RUN1,
     .seesound = "imp/sight1", .painstate = S_TROO_PAIN, .painchance = 200, .painsound = "imp/pain",
     .meleestate = S_TROO_ATK1, .missilestate = S_TROO_ATK1, .deathstate = S_TROO_DIE1,
     .xdeathstate = S_TROO_XDIE1, .deathsound = "imp/death1", .speed = 8, .height = 56 * FRACUNIT,
     .activesound = "imp/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_TROO_RAISE1, .alpha = 0},
    // 145 MT_STEALTHFATSO
    {.doomednum = 9058, .spawnstate = S_FATT_STND, .spawnhealth = 600, .seestate = S_FATT_RUN1,
     .seesound = "fatso/sight", .painstate = S_FATT_PAIN, .painchance = 80, .painsound = "fatso/pain",
     .missilestate = S_FATT_ATK1, .deathstate = S_FATT_DIE1, .deathsound = "fatso/death", .speed = 8,
     .radius = 48 * FRACUNIT, .height = 64 * FRACUNIT, .mass = 1000, .activesound = "grunt/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_FATT_RAISE1, .alpha = 0},
    // 146 MT_STEALTHUNDEAD
    {.doomednum = 9059, .spawnstate = S_SKEL_STND, .spawnhealth = 300, .seestate = S_SKEL_RUN1,
     .seesound = "skeleton/sight", .painstate = S_SKEL_PAIN, .painchance = 100, .painsound = "grunt/pain",
     .meleestate = S_SKEL_FIST1, .missilestate = S_SKEL_MISS1, .deathstate = S_SKEL_DIE1,
     .deathsound = "skeleton/death", .speed = 10, .height = 56 * FRACUNIT, .mass = 500,
     .activesound = "skeleton/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_SKEL_RAISE1, .alpha = 0},
    // 147 MT_STEALTHSHOTGUY
    {.doomednum = 9060, .spawnstate = S_SPOS_STND, .spawnhealth = 30, .seestate = S_SPOS_RUN1,
     .seesound = "grunt/sight1", .painstate = S_SPOS_PAIN, .painchance = 170, .painsound = "grunt/pain",
     .missilestate = S_SPOS_ATK1, .deathstate = S_SPOS_DIE1, .xdeathstate = S_SPOS_XDIE1,
     .deathsound = "grunt/death1", .speed = 8, .height = 56 * FRACUNIT, .activesound = "grunt/active",
     .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_SPOS_RAISE1, .alpha = 0},
    // 148 MT_STEALTHZOMBIE
    {.doomednum = 9061, .spawnstate = S_POSS_STND, .spawnhealth = 20, .seestate = S_POSS_RUN1,
     .seesound = "grunt/sight1", .attacksound = "grunt/attack", .painstate = S_POSS_PAIN, .painchance = 200,
     .painsound = "grunt/pain", .missilestate = S_POSS_ATK1, .deathstate = S_POSS_DIE1,
     .xdeathstate = S_POSS_XDIE1, .deathsound = "grunt/death1", .speed = 8, .height = 56 * FRACUNIT,
     .activesound = "grunt/active", .flags = MF_SOLID|MF_SHOOTABLE|MF_COUNTKILL|MF_STEALTH,
     .moreflags = MF2_MCROSS|MF2_PUSHWALL|MF2_PASSMOBJ, .raisestate = S_POSS_RAISE1, .alpha = 0},
    // 149 MT_GIB0
    {.spawnstate = S_GIB0, .radius = 4 * FRACUNIT, .height = 4 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE},
    // 150 MT_GIB1
    {.spawnstate = S_GIB1, .radius = 4 * FRACUNIT, .height = 4 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE},
    // 151 MT_GIB2
    {.spawnstate = S_GIB2, .radius = 4 * FRACUNIT, .height = 4 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE},
    // 152 MT_GIB3
    {.spawnstate = S_GIB3, .radius = 4 * FRACUNIT, .height = 4 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE},
    // 153 MT_GIB4
    {.spawnstate = S_GIB4, .radius = 4 * FRACUNIT, .height = 4 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE},
    // 154 MT_GIB5
    {.spawnstate = S_GIB5, .radius = 4 * FRACUNIT, .height = 4 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE},
    // 155 MT_GIB6
    {.spawnstate = S_GIB6, .radius = 4 * FRACUNIT, .height = 4 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE},
    // 156 MT_GIB7
    {.spawnstate = S_GIB7, .radius = 4 * FRACUNIT, .height = 4 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_DROPOFF|MF_CORPSE},
    // 157 MT_UNKNOWNTHING
    {.spawnstate = S_UNKNOWNTHING, .radius = 32 * FRACUNIT, .height = 56 * FRACUNIT, .flags = MF_NOGRAVITY},
    // 158 MT_MAPSPOT
    {.doomednum = 9001, .spawnstate = S_INVISIBLE, .flags = MF_NOBLOCKMAP|MF_NOSECTOR|MF_NOGRAVITY},
    // 159 MT_MAPSPOTGRAVITY
    {.doomednum = 9013, .spawnstate = S_INVISIBLE, .flags = MF_NOBLOCKMAP|MF_NOSECTOR},
    // 160 MT_GLOWLIGHT
    {.doomednum = 118, .spawnstate = S_GLOWLIGHT, .radius = 16 * FRACUNIT,
     .flags = MF_NOBLOCKMAP|MF_NOGRAVITY},
    // 161 MT_POINTPUSHER
    {.doomednum = 5001, .spawnstate = S_INVISIBLE, .flags = MF_NOBLOCKMAP|MF_NOSECTOR|MF_NOGRAVITY},
    // 162 MT_POINTPULLER
    {.doomednum = 5002, .spawnstate = S_INVISIBLE, .flags = MF_NOBLOCKMAP|MF_NOSECTOR|MF_NOGRAVITY},
    // 163 MT_PATROLPOINT
    {.doomednum = 9024, .spawnstate = S_INVISIBLE, .radius = FRACUNIT/8192, .height = FRACUNIT/8192,
     .mass = 10, .flags = MF_NOBLOCKMAP, .moreflags = MF2_DONTDRAW},
    // 164 MT_AMBIENTSOUND
    {.doomednum = 14065, .spawnstate = S_AMBIENTSOUND, .radius = 16 * FRACUNIT,
     .flags = MF_NOSECTOR|MF_NOBLOCKMAP},
    // 165 MT_TELEPORTDEST2
    {.doomednum = 9044, .flags = MF_NOBLOCKMAP|MF_NOSECTOR|MF_NOGRAVITY},
    // 166 MT_SECURITYCAMERA
    {.doomednum = 9025, .spawnstate = S_INVISIBLE, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY,
     .moreflags = MF2_DONTDRAW},
    // 167 MT_SPARK
    {.doomednum = 9026, .spawnstate = S_INVISIBLE, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY,
     .moreflags = MF2_DONTDRAW},
    // 168 MT_FOUNTAIN
    {.spawnstate = S_INVISIBLE, .height = 0, .flags = MF_NOBLOCKMAP|MF_NOGRAVITY},
    // 169 MT_SNOWMAKER
    {.spawnstate = S_SNOWMAKER, .radius = 3 * FRACUNIT, .height = 3 * FRACUNIT, .flags = MF_NOGRAVITY,
     .moreflags = MF2_DONTDRAW},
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
WeaponDef WeaponDefs[NUMWEAPONS] = {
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

int MaxAmmo[NUMAMMO] = {200, 50, 300, 50};
// Runs parallel to MaxAmmo: both are sized by NUMAMMO, and an index names the same ammunition type
// in each, so a type added or moved in one must be added or moved in the other. A missing trailing
// value would compile and silently become 0. The amounts need not divide the maximum evenly: at
// index 0, twenty lots of 10 make exactly 200, but at index 1 twelve lots of 4 make 48 and a
// thirteenth would make 52, over the 50 there. Neither array is const, unlike BuiltinHeights, so
// these are starting values that code may change at run time.
int ClipAmmo[NUMAMMO] = {10, 4, 20, 1};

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
