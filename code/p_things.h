// p_things: the spawn-number table that names an actor row for the numbers specials and scripts use.
#pragma once
#include <cstdint>

#define NUMSPAWNNUMBERS 151
// The actor row of each spawn number 0..150, 0 for nothing.
extern const int16_t SpawnNumbers[NUMSPAWNNUMBERS];
