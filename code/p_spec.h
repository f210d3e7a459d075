// p_spec: line activation, key locks, the sector and line chains by tag and identifier, the
// level-start set-up of special sectors and lines, players in special sectors and the time limit.
#pragma once
#include "m_types.h"

struct Actor;
struct Line;
struct Player;
struct Sector;

// Bits of the sector special word above the type byte.
enum { SECF_DAMAGEMASK = 0x300, SECF_SECRET = 0x400 };

// The latest trigger asked of a line, refused or not: the line, the thing, the side it came from
// and the activation kind (SPAC_*). The level start clears it.
struct LineActivation {
    Line *line;
    Actor *thing;
    int side, kind;
};
extern LineActivation LastActivation;

// The side (0 front, 1 back) of the line whose trigger ran the current special. Only
// P_TriggerLine sets it, so a special run by a script or a thing's death sees the side of the
// latest line trigger.
extern int ActivationSide;

// Runs the special of a line that thing activated from side with an activation kind (SPAC_*):
// true when the special ran (even if it did nothing), false when the trigger was refused.
bool P_TriggerLine(Line *line, Actor *thing, int side, int kind);

// Locks (arguments of locked doors and script starts): 1..6 red, blue, yellow card, red, blue,
// yellow skull; 100 any key; 101 all keys; +0x80 a card and a skull of one colour count as one
// key. True when the player may pass; otherwise the message and the sound, and false. remote is
// non-zero for a door worked from afar (tagged) and for scripts.
bool P_CheckLock(Player *player, int lock, int remote);

// The chains: the next sector with that tag (the next line with that identifier) after index
// after, -1 to start; -1 at the end. Tags and identifiers are 16-bit values.
int P_NextTaggedSector(int tag, int after);
int P_NextLineByIdent(int ident, int after);
void P_BuildTagChains();

// The exit check of the exit specials: false without an activator, and when exits are off in
// deathmatch (the activator is then hurt once by 10000).
bool P_ExitCheck(Actor *activator);

// What the specials need of the level flow, which sits above play. The level code sets the links
// once at start-up; until then no level ends and no level number names a map.
struct LevelFlowLinks {
    // Ends the level by the normal or the secret exit, to nextmap when it is given (a map's lump
    // name or "EndGameC"), the players arriving at start position.
    void (*leave)(const char *nextmap, int position, bool secret);
    // The lump name of the level with that number when the level and its map exist, else null.
    const char *(*levelmap)(int number);
};
void P_SetLevelFlowLinks(const LevelFlowLinks &links);
extern LevelFlowLinks LevelFlow;

void P_InitLevelSpecials();                  // once, at the end of map loading
void P_PlayerSectorEffects(Player *player);  // each tic, for a player whose sector has a special
void P_TickSpecials();                       // each tic, after the thinkers
void P_ResetSpecials();                      // no level, no trigger recorded, no links to the level flow
