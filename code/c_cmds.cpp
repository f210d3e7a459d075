// c_cmds: the networked cheats, which print a developer note and change nothing, and the typed
// cheat matcher.
#include "c_cmds.h"

#include "c_console.h"

void C_DoGenericCheat(Player *, int number) {
    C_DevPrint("C_DoGenericCheat: cheat %d has no effect\n", number);
}

void C_DoGiveCheat(Player *, const char *item) { C_DevPrint("C_DoGiveCheat: %s is not given\n", item); }

void C_KillSelf(Player *) { C_DevPrint("C_KillSelf: the player lives on\n"); }

bool C_MatchCheat(CheatSequence *cheat, int key) {
    byte *at = cheat->sequence + cheat->position;
    if (*at == CHEAT_SLOT) {
        *at = byte(key);
        cheat->position++;
    } else if (*at == C_ScrambleByte(byte(key))) {
        cheat->position++;
    } else {
        cheat->position = 0;
    }
    if (cheat->sequence[cheat->position] == CHEAT_PARAM) cheat->position++;
    if (cheat->sequence[cheat->position] == CHEAT_END) {
        cheat->position = 0;
        return true;
    }
    return false;
}

void C_CheatParameter(CheatSequence *cheat, char *out) {
    byte *p = cheat->sequence;
    while (*p != CHEAT_PARAM && *p != CHEAT_END) p++;
    if (*p == CHEAT_PARAM) p++;
    char c;
    do {
        c = char(*p);
        *out++ = c;
        *p++ = 0;
    } while (c && *p != CHEAT_END);
    if (c) *out = 0;
}
