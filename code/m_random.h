// m_random: the seed, the 60 deterministic random streams every game draw names, and their call counters.
#pragma once
#include "m_types.h"

#define NUMRANDOMSTREAMS 60
#define RANDOMSTATESIZE 248  // the packed form: 60 stream states and the two counters, LE32 each

// The seed every stream restarts from: the calendar time at start-up, or the network's seed.
extern uint32_t RandomSeed;

// A number 0..255 from stream index (0..59); advances that stream and its call counter.
int M_RandomByte(int index);
// Resets every stream from RandomSeed and zeroes both call counters.
void M_ResetRandom();
void M_ClearRandom();  // the state at program start: seed 0, every stream 0, no calls counted

uint32_t M_RandomStreamState(int index);  // for the per-tic digest
int M_RandomCallsStreamZero();            // calls on stream 0, modulo 256
int M_RandomCallsOtherStreams();          // calls on streams 1..59 together, modulo 256

// The packed state as savegames store it. Unpacking refuses a counter above 255 and
// then leaves the streams as they were.
void M_PackRandomState(byte out[RANDOMSTATESIZE]);
bool M_UnpackRandomState(const byte in[RANDOMSTATESIZE]);
