// p_xlat: translation of classic line types and tags into specials with five arguments.
#pragma once
#include "p_setup.h"

// The fields of a classic LINEDEFS record that the translation reads.
struct ClassicLine {
    uint16_t flags;
    int16_t type;
    int16_t tag;
};

// Sets the line's flags (activation included), special, arguments and identifier.
void P_TranslateClassicLine(Line *line, const ClassicLine *classic);
