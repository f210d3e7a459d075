// p_spec: line and sector specials; inert: a trigger is recorded and refused, and no special sector acts.
#pragma once

struct Actor;
struct Line;
struct Player;

// The latest trigger asked of a line: the line, the thing, the side it came from (the activation
// side the specials read) and the activation kind (SPAC_*). Map loading clears it.
struct LineActivation {
    Line *line;
    Actor *thing;
    int side, kind;
};
extern LineActivation LastActivation;

// Runs the special of a line that thing activated from side with an activation kind (SPAC_*);
// true when the special ran, false when the trigger was refused.
bool P_TriggerLine(Line *line, Actor *thing, int side, int kind);
void P_InitLevelSpecials();                  // once, at the end of map loading
void P_PlayerSectorEffects(Player *player);  // each tic, for a player whose sector has a special
void P_TickSpecials();                       // each tic, after the thinkers
// True when the player may pass a lock (0 none); remote is the door's tag (2 for scripts).
bool P_CheckLock(Player *player, int lock, int remote);
// The next sector with the tag after sector index after (-1 to begin), in ascending order; -1 at the end.
int P_NextTaggedSector(int tag, int after);
// The next line with that identifier after line index after (-1 to begin); -1 at the end.
int P_NextLineByIdent(int ident, int after);
