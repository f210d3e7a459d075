// p_spec: line activation, key locks, the sector and line chains by tag and identifier, the
// level-start set-up of special sectors and lines, players in special sectors and the time limit.
#include "p_spec.h"

#include <cmath>

#include "c_console.h"
#include "c_cvars.h"
#include "d_player.h"
#include "g_rules.h"
#include "g_state.h"
#include "m_random.h"
#include "p_acs.h"
#include "p_doors.h"
#include "p_inter.h"
#include "p_lights.h"
#include "p_lnspec.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_scroll.h"
#include "p_switch.h"
#include "r_plane.h"
#include "s_sound.h"

LineActivation LastActivation;
int ActivationSide;

static CVar *cv_alwaysapply, *cv_timelimit;

//
// Line activation.
//

// Monsters trigger lines without the monsters flag only for doors that open and close, lifts
// that go down and up, and teleports.
static bool P_MonsterMayTrigger(const Line *line, int kind) {
    switch (kind) {
    case SPAC_CROSS:
        return line->special == 12 || line->special == 62 || line->special == 70 || line->special == 71 ||
               line->special == 206 || line->special == 215;
    case SPAC_USE:
    case SPAC_PUSH:
        return (line->special == 12 && line->args[0] == 0) || line->special == 70 || line->special == 71;
    case SPAC_MCROSS:
    case SPAC_IMPACT:
    case SPAC_PCROSS: return true;
    default: return false;
    }
}

bool P_TriggerLine(Line *line, Actor *thing, int side, int kind) {
    LastActivation = {line, thing, side, kind};
    if (!line || !thing) return false;
    int k = (line->flags & ML_SPAC_MASK) >> ML_SPAC_SHIFT;
    if (k == SPAC_USETHROUGH) k = SPAC_USE;
    if (kind == SPAC_USETHROUGH) kind = SPAC_USE;
    if (k != kind && !(kind == SPAC_MCROSS && k == SPAC_CROSS)) return false;
    if (!thing->player && !(thing->flags & MF_MISSILE)) {
        if ((k == SPAC_USE || k == SPAC_PUSH) && (line->flags & ML_SECRET)) return false;
        if (!(line->flags & ML_MONSTERSCANACTIVATE) && !P_MonsterMayTrigger(line, k)) return false;
    }
    ActivationSide = side;
    int result = LineSpecialTable[line->special](line, thing, line->args[0], line->args[1], line->args[2],
                                                 line->args[3], line->args[4]);
    bool repeat = (line->flags & ML_REPEAT_SPECIAL) != 0;
    if (!repeat && result) line->special = 0;
    if ((k == SPAC_USE || k == SPAC_IMPACT) && result) P_FlipSwitchTexture(line, repeat);
    return true;
}

//
// Locks.
//
// The messages of a failed lock by colour: card, skull, either at hand, either from afar.
static const int lockmessages[3][4] = {
    {MSG_PD_REDC, MSG_PD_REDS, MSG_PD_REDK, MSG_PD_REDO},
    {MSG_PD_BLUEC, MSG_PD_BLUES, MSG_PD_BLUEK, MSG_PD_BLUEO},
    {MSG_PD_YELLOWC, MSG_PD_YELLOWS, MSG_PD_YELLOWK, MSG_PD_YELLOWO},
};

bool P_CheckLock(Player *player, int lock, int remote) {
    if (!(lock & 0x7f)) return true;
    if (!player) return false;
    bool either = (lock & 0x80) != 0;
    int number = lock & 0x7f;
    // By colour (red, blue, yellow): the card and the skull.
    const bool held[3][2] = {
        {player->cards[it_redcard] != 0, player->cards[it_redskull] != 0},
        {player->cards[it_bluecard] != 0, player->cards[it_blueskull] != 0},
        {player->cards[it_yellowcard] != 0, player->cards[it_yellowskull] != 0},
    };
    int message;
    if (number >= 1 && number <= 6) {
        int colour = (number - 1) % 3, skull = number >= 4;
        if (either ? held[colour][0] || held[colour][1] : held[colour][skull]) return true;
        message = lockmessages[colour][either ? (remote ? 3 : 2) : skull];
    } else if (number == 100 || number == 101) {
        int count = 0;
        for (const auto &colour : held) count += either ? (colour[0] || colour[1]) : colour[0] + colour[1];
        if (number == 100 ? count > 0 : count == (either ? 3 : 6)) return true;
        message = number == 100 ? MSG_PD_ANY : either ? MSG_PD_ALL3 : MSG_PD_ALL6;
    } else {
        return true;
    }
    // The message is the locked-out player's own; the sound is heard by everyone near.
    if (player == &players[ConsolePlayer]) C_CentrePrint(P_Message(message));
    if (player->body)
        S_PlaySound(player->body, CHAN_VOICE,
                    S_FindSoundNumber("misc/keytry") >= 0 ? "misc/keytry" : "*grunt1", 1.0f, ATTN_NORM);
    return false;
}

//
// Tag and identifier chains.
//
int P_NextTaggedSector(int tag, int after) {
    if (numsectors <= 0 || after >= numsectors) return -1;
    uint16_t t = (uint16_t)tag;
    int i = after < 0 ? sectors[t % numsectors].firsttag : sectors[after].nexttag;
    while (i >= 0 && (uint16_t)sectors[i].tag != t) i = sectors[i].nexttag;
    return i;
}

int P_NextLineByIdent(int ident, int after) {
    if (numlines <= 0 || after >= numlines) return -1;
    uint16_t id = (uint16_t)ident;
    int i = after < 0 ? lines[id % numlines].firstident : lines[after].nextident;
    while (i >= 0 && (uint16_t)lines[i].id != id) i = lines[i].nextident;
    return i;
}

// Built from the last to the first, so that every chain lists its members in ascending order.
void P_BuildTagChains() {
    for (int i = 0; i < numsectors; i++) sectors[i].firsttag = -1;
    for (int i = numsectors - 1; i >= 0; i--) {
        int head = (uint16_t)sectors[i].tag % numsectors;
        sectors[i].nexttag = sectors[head].firsttag;
        sectors[head].firsttag = i;
    }
    for (int i = 0; i < numlines; i++) lines[i].firstident = -1;
    for (int i = numlines - 1; i >= 0; i--) {
        int head = (uint16_t)lines[i].id % numlines;
        lines[i].nextident = lines[head].firstident;
        lines[head].firstident = i;
    }
}

//
// Leaving the level.
//
static void P_StayInLevel(const char *, int, bool) {}
static const char *P_NoLevelMap(int) { return nullptr; }
static const LevelFlowLinks nolevelflow = {P_StayInLevel, P_NoLevelMap};
LevelFlowLinks LevelFlow = nolevelflow;

void P_SetLevelFlowLinks(const LevelFlowLinks &links) { LevelFlow = links; }

static bool P_ApplyDMFlags() {
    return G_Deathmatch() || C_CachedValue(&cv_alwaysapply, "alwaysapplydmflags");
}

// Where exits are off, the activator is hurt once: a body that cannot die (a god, a dormant or
// invulnerable monster, a sector that never kills) is not hurt again and again.
bool P_ExitCheck(Actor *activator) {
    if (!activator) return false;
    if (P_ApplyDMFlags() && (G_DMFlags() & DF_NO_EXIT)) {
        P_HurtActor(activator, activator, activator, 10000, MOD_EXIT);
        return false;
    }
    if (G_Deathmatch() && activator->player)
        C_Print(PRINT_HIGH, "%s exited the level.\n", activator->player->userinfo.name);
    return true;
}

//
// Level start.
//

// The light effects and door timers of the sector types; the types that have started an effect
// are cleared (the door timers clear the whole word).
static void P_SpawnSectorSpecial(Sector *sec) {
    int type = sec->special & 0xff;
    bool cleartype = true;
    switch (type) {
    case 1: P_StartPhasedLight(sec, 48, -1); break;
    case 2: P_StartLightSequence(sec); break;
    case 65: P_StartLightFlash(sec); break;
    case 66: P_StartStrobe(sec, -1, -1, 5, 15, false); break;
    case 67: P_StartStrobe(sec, -1, -1, 5, 35, false); break;
    case 68:
        P_StartStrobe(sec, -1, -1, 5, 15, false);
        cleartype = false;
        break;
    case 72: P_StartGlow(sec); break;
    case 74:
        P_StartDoorCloseIn30(sec);
        sec->special = 0;
        return;
    case 76: P_StartStrobe(sec, -1, -1, 5, 35, true); break;
    case 77: P_StartStrobe(sec, -1, -1, 5, 15, true); break;
    case 78:
        P_StartDoorRaiseIn5Mins(sec);
        sec->special = 0;
        return;
    case 81: P_StartFireFlicker(sec); break;
    case 200:
        sec->sky = (int)0x80000000;
        cleartype = false;
        break;
    default:
        if (type < 201 || type > 224) return;
        P_MakeCurrents(sec, type);
        break;
    }
    if (cleartype) sec->special = (int16_t)(sec->special & 0xff00);
}

// The static properties that lines give their tagged sectors at level start.
static void P_SpawnLineStatics(Line *line) {
    int tag = line->args[0];
    switch (line->special) {
    case 190: {
        Fixed length = P_ApproxDist(line->dx, line->dy);
        for (int s = P_NextTaggedSector(tag, -1); s >= 0; s = P_NextTaggedSector(tag, s)) {
            if (line->args[1] == 0) {
                // 1.5258789e-7 per unit of 1/65536: a line of 100 units is a gravity of 1.0.
                sectors[s].gravity = (float)((double)length * 1.5258789e-7);
            } else if (line->args[1] == 2) {
                sectors[s].damage = (int16_t)(length >> FRACBITS);
                sectors[s].damagekind = MOD_UNKNOWN;
            } else if (line->args[1] == 255) {
                sectors[s].sky = (int)(0x80000000u | (uint32_t)(line - lines + 1));
            }
        }
        break;
    }
    case 209:
    case 210:
    case 211: {
        int front = (int)(line->frontsector - sectors);
        for (int s = P_NextTaggedSector(tag, -1); s >= 0; s = P_NextTaggedSector(tag, s)) {
            if (line->special == 209) sectors[s].heightsec = front;
            else if (line->special == 210) sectors[s].floorlightsec = front;
            else sectors[s].ceilinglightsec = front;
        }
        break;
    }
    default: break;
    }
}

// Neither the record nor a view that a camera change gave a player may name a thing after it is
// freed: such a view returns to the player's body.
static void P_ForgetActivator(Actor *gone) {
    if (LastActivation.thing == gone) LastActivation.thing = nullptr;
    for (Player &p : players)
        if (p.camera == gone) p.camera = p.body != gone ? p.body : nullptr;
}

void P_InitLevelSpecials() {
    LastActivation = {};
    P_AddReferenceSweeper(P_ForgetActivator);
    for (int i = 0; i < numsectors; i++) {
        Sector *sec = &sectors[i];
        if (!sec->special) continue;
        if (sec->special & SECF_SECRET) TotalSecrets++;
        P_SpawnSectorSpecial(sec);
    }
    P_ClearButtons();
    P_BuildTagChains();
    P_MakeScrollers();
    P_MakeFrictionZones();
    P_MakePushers();
    for (int i = 0; i < numlines; i++) P_SpawnLineStatics(&lines[i]);
    P_RunOpenScripts();
}

//
// Players in special sectors.
//

// Hurts the player's body when it is time and the suit does not protect. A suit that may leak
// draws from stream 43 on every tic the player stands there, as the game always has.
static void P_SectorHurt(Player *p, int damage, int means, bool leaks) {
    bool suit = p->powers[pw_ironfeet] != 0;
    if (suit && !(leaks && M_RandomByte(43) < 5)) return;
    if (!(LevelTime & 31)) P_HurtActor(p->body, nullptr, nullptr, damage, means);
}

void P_PlayerSectorEffects(Player *p) {
    Actor *body = p->body;
    if (!body) return;
    Sector *sec = body->subsector->sector;
    if (body->z != sec->floorheight) return;
    int special = (uint16_t)sec->special;
    int s = special & ~SECF_SECRET;
    if (s < 65 || s > 81) {
        switch (special & SECF_DAMAGEMASK) {
        case 0x100: P_SectorHurt(p, 5, MOD_LAVA, false); break;
        case 0x200: P_SectorHurt(p, 10, MOD_SLIME, false); break;
        case 0x300: P_SectorHurt(p, 20, MOD_SLIME, true); break;
        default: break;
        }
        int d = sec->damage;
        if (d >= 50) P_HurtActor(body, nullptr, nullptr, d, sec->damagekind);
        else if (d > 0) P_SectorHurt(p, d, sec->damagekind, d >= 20);
    } else {
        switch (s) {
        case 68:
        case 80: P_SectorHurt(p, 20, MOD_SLIME, true); break;
        case 69: P_SectorHurt(p, 10, MOD_SLIME, false); break;
        case 71: P_SectorHurt(p, 5, MOD_LAVA, false); break;
        case 75:
            p->cheats &= ~CF_GODMODE;
            if (!(LevelTime & 31)) P_HurtActor(body, nullptr, nullptr, 20, MOD_UNKNOWN);
            if (p->health <= 10 && !(G_Deathmatch() && (G_DMFlags() & DF_NO_EXIT)))
                LevelFlow.leave(nullptr, 0, false);
            break;
        default: break;
        }
    }
    // A secret is found on every kind of sector.
    if (sec->special & SECF_SECRET) {
        p->secrettally++;
        FoundSecrets++;
        sec->special = (int16_t)(sec->special & ~SECF_SECRET);
        if (p == &players[ConsolePlayer]) {
            C_CentrePrint("A secret is revealed!");
            S_PlaySound(body, CHAN_AUTO, "misc/secret", 1.0f, ATTN_NORM);
        }
    }
}

//
// Each tic.
//
void P_TickSpecials() {
    double limit = C_CachedValue(&cv_timelimit, "timelimit");
    if (G_Deathmatch() && limit > 0 && LevelTime >= std::floor(limit * 2100)) {
        C_Print(PRINT_HIGH, "Timelimit hit.\n");
        LevelFlow.leave(nullptr, 0, false);
    }
    P_StepAnimations();
    SkyPos1 = (Fixed)(((uint32_t)SkyPos1 + (uint32_t)MapSettings.skyspeed1) & 0xffffff);
    SkyPos2 = (Fixed)(((uint32_t)SkyPos2 + (uint32_t)MapSettings.skyspeed2) & 0xffffff);
    P_TickButtons();
}

void P_ResetSpecials() {
    LastActivation = {};
    ActivationSide = 0;
    LevelFlow = nolevelflow;
    cv_alwaysapply = cv_timelimit = nullptr;
}
