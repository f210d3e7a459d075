// c_cmds: the networked cheats and the matcher of typed cheat sequences.
#pragma once
#include "m_types.h"

struct Player;

void C_DoGenericCheat(Player *player, int number);     // network command 10
void C_DoGiveCheat(Player *player, const char *item);  // network command 11
void C_KillSelf(Player *player);                       // network command 15

// Typed cheats are stored scrambled: every byte passes through one fixed permutation of its bit
// positions (bit i moves to position CHEAT_BITS[i]); patches rewrite sequences through it too.
constexpr byte C_ScrambleByte(byte c) {
    constexpr int CHEAT_BITS[8] = {5, 2, 7, 0, 6, 3, 1, 4};
    byte out = 0;
    for (int i = 0; i < 8; i++)
        if (c & (1 << i)) out |= byte(1 << CHEAT_BITS[i]);
    return out;
}
// In a sequence, CHEAT_PARAM marks where parameter characters follow, each parameter slot
// holds 0 until typed, and CHEAT_END ends it. CHEAT_END and CHEAT_PARAM are not scrambled.
enum { CHEAT_SLOT = 0, CHEAT_PARAM = 1, CHEAT_END = 255 };
struct CheatSequence {
    byte *sequence;
    int position;
};
// Feeds one typed character; true when it completes the sequence.
bool C_MatchCheat(CheatSequence *cheat, int key);
// Copies the typed parameter characters to out (terminated) and clears the slots.
void C_CheatParameter(CheatSequence *cheat, char *out);
