// g_digest: the per-tic digest of the game state ("-digest FILE"), one line per game tic.
#pragma once
#include <cstdint>

// The digest of the state as it is now: every map object's position, momentum,
// angle, health and state, every player's inventory, the sector heights, the
// level clock and the random streams. Equal states give equal digests on every machine.
uint64_t G_GameStateDigest();
// With "-digest FILE": opens FILE for writing (at start-up). "-seed N" sets the
// random seed in place of the calendar's, so that runs can be repeated exactly.
void G_OpenDigest();
// Writes "tic digest" for the tic that has just run; nothing without a digest file.
void G_WriteDigest();
void G_CloseDigest();
