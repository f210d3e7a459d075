// p_setup: the in-memory level (vertices, sectors, sides, lines, segs, subsectors, nodes,
// blockmap, reject) built from the map lumps by P_OpenMap.
#pragma once
#include "m_types.h"

struct Actor;
struct Line;
struct Sector;
struct SectorNode;
struct SectorColormap;
struct Polyobj;

// Bounding boxes: top, bottom, left, right.
enum { BOXTOP, BOXBOTTOM, BOXLEFT, BOXRIGHT };

struct Vertex {
    Fixed x, y;
};

// A degenerate origin that sounds can be started on.
struct SoundOrigin {
    Fixed x, y, z;
};

struct Sector {
    Fixed floorheight, ceilingheight;
    int16_t floorpic, ceilingpic;  // flat numbers
    int16_t lightlevel, special, tag;
    Fixed bbox[4];
    int blockbox[4];
    SoundOrigin soundorg;  // centre of the bounding box
    Actor *thinglist;      // things whose centre is in the sector
    int seqtype;           // sound sequence, -1 none
    int linecount;
    Line **lines;
    int bottommap, midmap, topmap;       // colormap selections of transferred heights
    int heightsec;                       // sector whose heights are transferred here, -1 none
    int floorlightsec, ceilinglightsec;  // further sector links, -1 none
    float gravity;
    SectorColormap *floorcolormap, *ceilingcolormap;
    SectorNode *touching_thinglist;  // things that overlap the sector

    // Owned by the moving-sector, lighting and friction code; zero at load.
    void *floordata, *ceilingdata, *lightingdata;
    int friction, movefactor;
    Fixed floor_xoffs, floor_yoffs, ceiling_xoffs, ceiling_yoffs;
    Angle floor_angle, ceiling_angle;
    Fixed floor_xscale, floor_yscale, ceiling_xscale, ceiling_yscale;
    int soundtraversed;  // monster sound propagation
    Actor *soundtarget;
    int visitstamp;
    int sky;  // sky selection for two-sky levels

    // Line and sector specials: the tag chains (P_BuildTagChains) and the damage the floor deals.
    int firsttag, nexttag;       // sector indices, -1 ends
    int16_t damage, damagekind;  // amount per hurt and means of death

    // Stairs: the next and previous step (sector indices, -1 none) and the lock (0 free, -2 a
    // step moving, -1 a step done while others move).
    int stairnext, stairprev, stairlock;
};

struct Side {
    Fixed textureoffset, rowoffset;
    int16_t toptexture, bottomtexture, midtexture;
    Sector *sector;
    int16_t special;  // of the line that has this side in front
    int16_t tag;      // that line's first argument
};

enum { ST_HORIZONTAL, ST_VERTICAL, ST_POSITIVE, ST_NEGATIVE };

// Line flags.
enum {
    ML_BLOCKING = 0x1,
    ML_BLOCKMONSTERS = 0x2,
    ML_TWOSIDED = 0x4,
    ML_DONTPEGTOP = 0x8,
    ML_DONTPEGBOTTOM = 0x10,
    ML_SECRET = 0x20,
    ML_SOUNDBLOCK = 0x40,
    ML_DONTDRAW = 0x80,
    ML_MAPPED = 0x100,
    ML_REPEAT_SPECIAL = 0x200,
    ML_SPAC_SHIFT = 10,
    ML_SPAC_MASK = 0x1c00,
    ML_MONSTERSCANACTIVATE = 0x2000,
};
// Activation kinds (line flags bits 10..12).
enum { SPAC_CROSS, SPAC_USE, SPAC_MCROSS, SPAC_IMPACT, SPAC_PUSH, SPAC_PCROSS, SPAC_USETHROUGH };

struct Line {
    Vertex *v1, *v2;
    Fixed dx, dy;
    uint16_t flags;
    byte special;
    byte alpha;  // 255 opaque
    int16_t id;  // line identifier
    int16_t args[5];
    int16_t sidenum[2];  // -1 none
    Fixed bbox[4];
    int slopetype;
    Sector *frontsector, *backsector;
    int visitstamp;             // traversal stamp
    int firstident, nextident;  // line-identifier chains (P_BuildTagChains), -1 ends
};

struct Seg {
    Vertex *v1, *v2;
    Fixed offset;
    Angle angle;
    Side *sidedef;
    Line *linedef;
    Sector *frontsector;
    Sector *backsector;  // null on one-sided lines
};

struct Subsector {
    Sector *sector;
    int32_t numlines, firstline;  // seg count and first seg: unsigned 16-bit in the lump
    Polyobj *poly;
};

#define NF_SUBSECTOR 0x8000

struct Node {
    Fixed x, y, dx, dy;  // partition line
    Fixed bbox[2][4];    // right, left
    uint16_t children[2];
};

// The 20-byte map thing record; classic things are converted into it.
struct MapThing {
    int16_t thingid;
    int16_t x, y;
    int16_t height;
    int16_t angle;
    int16_t type;
    int16_t flags;
    byte special;
    byte args[5];
};

// Map thing flags.
enum {
    MTF_EASY = 1,
    MTF_NORMAL = 2,
    MTF_HARD = 4,
    MTF_AMBUSH = 8,
    MTF_DORMANT = 16,
    MTF_FIGHTER = 32,
    MTF_CLERIC = 64,
    MTF_MAGE = 128,
    MTF_SINGLE = 256,
    MTF_COOPERATIVE = 512,
    MTF_DEATHMATCH = 1024,
};

struct PolySpot {
    PolySpot *next;
    Fixed x, y;
    int angle;
    int type;
};

// The level. Counts and arrays live in zone memory with the level tag.
extern int numvertexes, numsectors, numsides, numlines, numsegs, numsubsectors, numnodes;
extern Vertex *vertexes;
extern Sector *sectors;
extern Side *sides;
extern Line *lines;
extern Seg *segs;
extern Subsector *subsectors;
extern Node *nodes;

extern int32_t *blockmaplump;  // header (origin x, origin y, width, height), offsets, lists
extern int32_t *blockmap;      // the offset table: blockmaplump + 4
extern int bmapwidth, bmapheight;
extern Fixed bmaporgx, bmaporgy;
extern Actor **blocklinks;  // thing chain heads, bmapwidth * bmapheight

extern const byte *rejectmatrix;
extern int rejectlength;  // bytes of rejectmatrix
extern bool rejectempty;

extern MapThing playerstarts[MAXPLAYERS];
extern bool playerstartfound[MAXPLAYERS];
extern MapThing *deathmatchstarts;
extern int numdeathmatchstarts, maxdeathmatchstarts;

extern PolySpot *polyspots;
extern int numpolyobjs;

// Settings of the level being entered that loading uses; the level code fills them.
struct MapLoadSettings {
    uint32_t fadecolor;          // 0x00RRGGBB the light fades to
    uint32_t outsidefog;         // fade colour of sectors under the sky; 0xff000000 when unset
    uint32_t flags;              // level flags
    Fixed skyspeed1, skyspeed2;  // per tic, of the two sky textures
};
extern MapLoadSettings MapSettings;
extern char SkyFlatName[9];  // "F_SKY1", or "F_SKY" for numbered level information
extern int SkyFlatNum;       // its flat number, found at each load

extern bool ExtendedMap;       // the level is in the extended format
extern bool NumberedMapInfo;   // set by the level code when MAPINFO used the numbered style
extern bool LoadingSavedGame;  // set by the savegame code while it restores a level

#define MAPBLOCKSHIFT (FRACBITS + 7)
#define MAPBLOCKUNITS 128

void P_OpenMap(const char *mapname, int position);
const char *P_MapName();  // the lump name of the map opened last
// Modules that keep pointers into level memory register a reset that runs when the level
// is swept, just before its memory is freed and the next level is built.
void P_AddLevelSweepHook(void (*reset)());
// Back to the state before the first level: no map, no objects, the default load settings.
void P_ResetLevel();
void P_GroupLines();
void P_MakeBlockGrid();
void P_SpawnThingFromMap(MapThing *mt, int position);
