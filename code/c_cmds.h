// c_cmds: the cheats every machine applies from network commands; each only prints a developer note.
#pragma once

struct Player;

void C_DoGenericCheat(Player *player, int number);     // network command 10
void C_DoGiveCheat(Player *player, const char *item);  // network command 11
void C_KillSelf(Player *player);                       // network command 15
