// p_lnspec: the table of the 256 line specials, what each does with its five arguments.
#pragma once
#include <array>

struct Actor;
struct Line;

// A special action: the line may be null (a script, a thing's pickup or death), and so may the
// activator (a script without one). Non-zero when something was started or done.
typedef int (*LineSpecial)(Line *line, Actor *activator, int a0, int a1, int a2, int a3, int a4);
extern const std::array<LineSpecial, 256> LineSpecialTable;

// Runs a special by number for a script or a thing: numbers outside 0..255 do nothing (0).
int P_RunSpecial(int special, Line *line, Actor *activator, int a0, int a1, int a2, int a3, int a4);
