// d_iwad: the data-file queue and game identification from the base file (mode, mission, game-information record).
#pragma once
#include "m_types.h"

// Game mode (DataEdition).
enum {
    ED_SHAREWARE = 0,
    ED_REGISTERED = 1,
    ED_COMMERCIAL = 2,
    ED_RETAIL = 3,  // the extended four-episode edition
    ED_UNDETERMINED = 4,
};

// Mission (DataSeries): which level names and texts the game uses.
enum {
    SER_EPISODIC = 0,
    SER_COMMERCIAL = 1,
    SER_MISSION2 = 2,
    SER_MISSION3 = 3,
};

// Flags of the game-information record.
enum {
    GI_MAPXX = 0x1,     // levels are named MAPxx
    GI_RAWPAGES = 0x2,  // title pages are 320 x 200 raw pictures, drawn scaled
    GI_SHAREWARE = 0x4,
    GI_FOUREPISODES = 0x20,  // four-episode menu
    GI_NOEPISODES = 0x40,    // with GI_FOUREPISODES: no episode menu
    GI_KRAGEPISODIC = 0x80,  // an episodic game of this family
};

// The frame drawn around a reduced view.
struct ViewBorder {
    int offset;
    int size;
    const char *tl, *t, *tr, *l, *r, *bl, *b, *br;  // patch names
};

struct GameInfoRecord {
    uint32_t flags;
    const char *titlepage;
    const char *creditpage1;
    const char *creditpage2;
    const char *titlemusic;
    float titletime;    // seconds
    float advisortime;  // seconds; 0 shows no advisor page
    float pagetime;     // seconds
    const char *chatsound;
    const char *helppage;  // shown by the menu's help command
    const char *finalepages[4];
    const char *const *quitsounds;  // 8 sound names, one played when quitting
    int32_t switchlevel;            // which entries of the switch list are active
    const char *borderflat;         // tiled around a reduced view
    const ViewBorder *border;
};

extern int DataEdition;
extern int DataSeries;
extern GameInfoRecord GameInfo;  // the record of the identified game

// The queue of data files: the engine's own, the base file, the skins and the add-ons, in the
// order the WAD system opens them.
void D_QueueWadFile(const char *name);
const char *D_QueuedWadFile(int index);  // null past the last

// Finds the base data file (beside the program, or -iwad), decides the game from
// its directory, sets DataEdition, DataSeries and GameInfo, queues the file and
// returns the game's title.
const char *D_IdentifyGame();
void D_ResetIdentity();  // no game identified (the shareware record), no data file queued
