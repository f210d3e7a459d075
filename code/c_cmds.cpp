// c_cmds: the networked cheats; each prints a developer note and changes nothing.
#include "c_cmds.h"

#include "c_console.h"

void C_DoGenericCheat(Player *, int number) {
    C_DevPrint("C_DoGenericCheat: cheat %d has no effect\n", number);
}

void C_DoGiveCheat(Player *, const char *item) { C_DevPrint("C_DoGiveCheat: %s is not given\n", item); }

void C_KillSelf(Player *) { C_DevPrint("C_KillSelf: the player lives on\n"); }
