// p_lnspec: the table of the 256 line specials; inert: every special does nothing.
#include "p_lnspec.h"

static int LS_Nothing(Line *, Actor *, int, int, int, int, int) { return 0; }

static std::array<LineSpecial, 256> LS_BuildTable() {
    std::array<LineSpecial, 256> t;
    t.fill(LS_Nothing);
    return t;
}

const std::array<LineSpecial, 256> LineSpecialTable = LS_BuildTable();

int P_RunSpecial(int special, Line *line, Actor *activator, int a0, int a1, int a2, int a3, int a4) {
    if (special < 0 || special > 255) return 0;
    return LineSpecialTable[special](line, activator, a0, a1, a2, a3, a4);
}
