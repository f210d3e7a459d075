// p_switch: the switch list and the switch textures of used lines with their pressed buttons, and
// the animated textures and flats that rewrite the texture and flat translation tables.
#pragma once
#include <cstddef>

#include "m_types.h"

struct Line;

//
// Switches.
//
// Pairs (first texture, second texture) of every accepted switch, in lump order, then -1.
extern int32_t *SwitchTextures;
extern int SwitchCount;  // pairs

// Reads SWITCHES (start-up). When the lump the list comes from is the engine's own
// ("velka.wad", or there is none), every texture named "SW1..." is paired with the "SW2..." of the
// same rest as well, the rule by which the games' data files name their switches.
void P_LoadSwitchList();
// The list from one SWITCHES lump's bytes, for a game whose switch level is switchlevel.
void P_BuildSwitchList(const byte *data, size_t size, int switchlevel, bool pairbyname);

// A used or shot line's special succeeded: its switch texture changes; useagain: it flips back
// after a second.
void P_FlipSwitchTexture(Line *line, bool useagain);
// The latest switch change asked for (the line and whether it flips back), whatever the line's
// textures; the level start clears it.
struct SwitchFlip {
    const Line *line;
    bool useagain;
};
extern SwitchFlip LastSwitchFlip;

// A switch waiting to flip back (zone, level tag); the savegame code writes these records.
struct Button {
    Button *next;
    Line *line;
    int32_t position;  // the front side's texture: 0 upper, 1 middle, 2 lower
    int32_t texture;   // put back when the timer ends
    int32_t timer;     // tics left
    Fixed x, y;        // where the sound plays: the line's middle
};
enum { BUTTON_TOP, BUTTON_MIDDLE, BUTTON_BOTTOM };
extern Button *PendingButtons;  // newest first

void P_QueueButtonReset(Line *line, int position, int texture, int time, Fixed x, Fixed y);
void P_ClearButtons();  // a level starts: no button waits to flip back
void P_TickButtons();   // each tic, after the animations and the skies

//
// Animations.
//
#define MAXANIMFRAMES 32
struct AnimDef {
    int16_t base;   // first texture or flat number
    int16_t count;  // frames
    byte istexture;
    byte perframe;  // 1: frames with their own timing (ANIMDEFS); 0: a range of pictures (ANIMATED)
    byte countdown;
    byte current;
    byte mintics[MAXANIMFRAMES];
    byte maxtics[MAXANIMFRAMES];
    int16_t pictures[MAXANIMFRAMES];  // per-frame animations only
};
extern AnimDef *AnimDefs;
extern int NumAnimDefs;

// ANIMDEFS, then ANIMATED (start-up); a bad ANIMATED cycle ends the program.
void P_InitPicAnims();
void P_InitAnimDefs();
// The two readers over a lump's bytes; an ANIMATED cycle of fewer than two pictures stops the
// reading and gives the fatal message (null when all went well).
void P_ParseAnimDefs(const char *text);
const char *P_ParseAnimated(const byte *data, size_t size);
void P_StepAnimations();  // each tic, from the per-tic specials

// No switch list, button or animation (tests and fuzzing).
void P_ResetSwitches();
