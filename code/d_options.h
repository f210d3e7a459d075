// d_options: the game rules that start-up reads from the command line (-skill, -warp, +map, -turbo ...).
#pragma once
#include <cstdint>

struct StartOptions {
    uint32_t dmflags;  // the start value with -nomonsters, -respawn, -fast, -altdeath/-deathmatch applied
    bool deathmatch;   // -deathmatch or -altdeath
    bool devparm;
    int skill;  // 0..4, or -1 when not given
    char firstmap[9];
    bool launch;       // start a game at once
    double turbo;      // 100 unless -turbo
    double timelimit;  // minutes, or -1 when not given
};

// Reads the options; prints the messages that go with them. commercial selects
// MAP01-style names for the default map and -warp. Rewrites "+map" to "-map".
void D_ParseStartOptions(StartOptions *opts, bool commercial, uint32_t dmflags);
