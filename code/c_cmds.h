// c_cmds: the built-in console commands of the game (cheats, give, kill, level and music
// changes, limits, logfile, dir, error, endgame), the cheats every machine applies from network
// commands, and the typed cheat sequences with their matcher.
#pragma once
#include "m_types.h"

struct Player;

// True, after printing why, when cheats may not be used: at skill 4 or in a network game,
// unless "cheats" is on.
bool C_CheatsForbidden();
// The same rule for a cheat that arrived as a network command, on state every node shares and
// without a message; cheat 3 (the chainsaw) is always allowed.
bool C_CheatAllowed(int number);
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

// The typed sequences by the names patches give them ("God mode", "Map cheat", ...); null when
// no sequence has that name (ignoring case).
CheatSequence *C_FindCheat(const char *name);
extern CheatSequence AutomapCheat;  // the automap's, matched by the automap itself
// A typed character for the cheats of the status bar; true when one was completed.
bool C_TypedCheatKey(int key);

void C_InitCommands();   // registers the commands
void C_ResetCommands();  // every sequence at its start, no log open
