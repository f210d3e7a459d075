// m_random: the seed, the random streams and their reset from it, the call counters and the packed state.
#include "m_random.h"

#include "i_system.h"

// Keeps a separate 32-bit linear congruential generator for each stream, so draws from one leave
// the others' sequences alone. M_ResetRandom derives the starting states from RandomSeed, which
// must be set first; packing and unpacking carry the states and call counters, but not the seed.
uint32_t RandomSeed;

static uint32_t streams[NUMRANDOMSTREAMS];
// Eight bits wide, so they wrap from 255 to 0.
static uint8_t zerocalls, othercalls;

static void M_CheckStream(const char *function, int index) {
    // The cast turns a negative index into a huge one, so a single test covers both ends.
    if ((unsigned)index >= NUMRANDOMSTREAMS) I_DieWithError("%s: stream %d out of range", function, index);
}

int M_RandomByte(int index) {
    M_CheckStream("M_RandomByte", index);
    if (index == 0) zerocalls++;
    else othercalls++;
    uint32_t s = streams[index];
    // The byte returned comes from bits 20 to 27 of the state before this step.
    streams[index] = s * 1664525u + 2u * (uint32_t)index + 221297u;
    return (int)((s >> 20) & 0xff);
}

void M_ResetRandom() {
    uint32_t a = (uint32_t)RandomSeed * 2u + 1u;
    for (int i = 0; i < NUMRANDOMSTREAMS; i++) {
        a *= 69069u;
        streams[i] = a;
    }
    zerocalls = othercalls = 0;
}

uint32_t M_RandomStreamState(int index) {
    M_CheckStream("M_RandomStreamState", index);
    return streams[index];
}

int M_RandomCallsStreamZero() { return zerocalls; }
int M_RandomCallsOtherStreams() { return othercalls; }

static void M_PutLE32(byte *out, uint32_t v) {
    for (int b = 0; b < 4; b++) out[b] = (byte)(v >> (8 * b));
}

static uint32_t M_GetLE32(const byte *in) {
    return (uint32_t)in[0] | (uint32_t)in[1] << 8 | (uint32_t)in[2] << 16 | (uint32_t)in[3] << 24;
}

void M_PackRandomState(byte out[RANDOMSTATESIZE]) {
    for (int i = 0; i < NUMRANDOMSTREAMS; i++) M_PutLE32(out + 4 * i, streams[i]);
    M_PutLE32(out + 4 * NUMRANDOMSTREAMS, zerocalls);
    M_PutLE32(out + 4 * NUMRANDOMSTREAMS + 4, othercalls);
}

bool M_UnpackRandomState(const byte in[RANDOMSTATESIZE]) {
    uint32_t zero = M_GetLE32(in + 4 * NUMRANDOMSTREAMS), other = M_GetLE32(in + 4 * NUMRANDOMSTREAMS + 4);
    // Checked before anything is written, so a refused state leaves the streams untouched.
    if (zero > 255 || other > 255) return false;
    for (int i = 0; i < NUMRANDOMSTREAMS; i++) streams[i] = M_GetLE32(in + 4 * i);
    zerocalls = (uint8_t)zero;
    othercalls = (uint8_t)other;
    return true;
}

void M_ClearRandom() {
    RandomSeed = 0;
    for (uint32_t &s : streams) s = 0;
    zerocalls = othercalls = 0;
}
