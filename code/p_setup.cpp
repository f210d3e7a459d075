// p_setup: the in-memory level (vertices, sectors, sides, lines, segs, subsectors, nodes,
// blockmap, reject) built from the map lumps by P_OpenMap.
#include "p_setup.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "c_console.h"
#include "g_rules.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_fixed.h"
#include "m_argv.h"
#include "p_maputl.h"
#include "r_data.h"
#include "v_palette.h"
#include "g_state.h"
#include "p_acs.h"
#include "p_enemy.h"
#include "p_mobj.h"
#include "p_poly.h"
#include "p_spec.h"
#include "p_user.h"
#include "p_xlat.h"
#include "s_sound.h"
#include "c_cvars.h"
#include "m_random.h"
#include "w_wad.h"
#include "z_zone.h"

// The loaders fill these counts and arrays from the map lumps and check the indices they read
// against counts set earlier, so the load order in P_OpenMap matters. Later stages then follow
// plain pointers without checking again. The arrays are level memory: P_ForgetLevel clears the
// pointers and counts together, and P_BeginLevelLoad frees the memory right after.
int numvertexes, numsectors, numsides, numlines, numsegs, numsubsectors, numnodes;
Vertex *vertexes;
Sector *sectors;
Side *sides;
Line *lines;
Seg *segs;
Subsector *subsectors;
Node *nodes;

// Whole blockmap in 32-bit words: origin x and y in fixed point, width, height, one offset per
// block, then the lists. blockmap points four words in, at the offsets, but the offsets themselves
// count from blockmaplump.
int32_t *blockmaplump;
int32_t *blockmap;
int bmapwidth, bmapheight;
Fixed bmaporgx, bmaporgy;
// One actor list head per block, bmapwidth * bmapheight in all; a new level starts with them null.
Actor **blocklinks;

// Points straight at the cached lump, or is null when the lump is missing or empty. Readers must
// stay below rejectlength, which can be shorter than the sector count calls for.
const byte *rejectmatrix;
int rejectlength;
bool rejectempty;

// Indexed by player number from 0; an entry means something just where playerstartfound is set.
MapThing playerstarts[MAXPLAYERS];
bool playerstartfound[MAXPLAYERS];
// Heap memory rather than level memory, so the array outlives a level change and is reused;
// P_ResetLevel frees it.
MapThing *deathmatchstarts;
int numdeathmatchstarts, maxdeathmatchstarts;

// Linked list with the latest spot first. numpolyobjs counts the spots of types 9301 and 9302 and
// leaves out 9300.
PolySpot *polyspots;
int numpolyobjs;

MapLoadSettings MapSettings = {0, 0xff000000u, 0, 0, 0};
char SkyFlatName[9] = "F_SKY1";
int SkyFlatNum;

// Set by P_OpenMap when a BEHAVIOR lump follows the map's data. It picks the record layouts: lines
// of 16 bytes instead of 14, things of 20 instead of 10.
bool ExtendedMap;
bool NumberedMapInfo;
bool LoadingSavedGame;

// Distances of the data lumps from the map's marker lump.
enum {
    // The data lumps are found by their distance from the marker, not by name, so their order in
    // the file is part of the format. BEHAVIOR is the one whose name is checked.
    MAPLUMP_THINGS = 1,
    MAPLUMP_LINEDEFS,
    MAPLUMP_SIDEDEFS,
    MAPLUMP_VERTEXES,
    MAPLUMP_SEGS,
    MAPLUMP_SSECTORS,
    MAPLUMP_NODES,
    MAPLUMP_SECTORS,
    MAPLUMP_REJECT,
    MAPLUMP_BLOCKMAP,
    MAPLUMP_BEHAVIOR,
};

// Little-endian fields of a lump record.
static inline int16_t P_Short(const byte *p) { return (int16_t)(p[0] | (p[1] << 8)); }
// For indices, angles and flag words: 40000 stays 40000 here, where P_Short would give -25536.
static inline uint16_t P_Word(const byte *p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// The marker lump of the map being loaded and the map's name for messages.
static int maplump;
static char mapname[9];

const char *P_MapName() { return mapname; }

// One of the map's data lumps: its bytes and the number of whole records in it.
// A lump past the end of the directory counts as empty.
struct MapLumpData {
    const byte *data;
    int count;
};

// The division drops an incomplete record at the end: 30 bytes of 4-byte records count as 7. With
// a count of 0 nothing is cached and data stays null, so callers must not read it outside a loop
// over count. The cached lump is held as PU_STATIC until P_ReleaseLump.
static MapLumpData P_MapLump(int offset, int recordsize) {
    MapLumpData m{nullptr, 0};
    int lump = maplump + offset;
    if (lump >= numlumps) return m;
    int len = W_LumpLength(lump);
    m.count = len / recordsize;
    if (m.count) m.data = (const byte *)W_CacheLumpNum(lump, PU_STATIC);
    return m;
}

// The converted lump goes back to the purgeable cache.
static void P_ReleaseLump(const MapLumpData &m) {
    if (m.data) Z_ChangeTag(m.data, PU_CACHE);
}

// Does not return, so the loaders carry on after a failed check without an else branch. The
// message is cut at 511 characters and gets the map's name in front.
NORETURN static void P_BadMap(const char *format, ...) PRINTF_LIKE(1, 2);
static void P_BadMap(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    I_RecoverableError("P_OpenMap: %s: %s", mapname, text);
}

// Zeroed level memory for count records. A count of 0 still allocates one element, so the pointer
// is valid for an empty lump. Fields that a loader leaves alone start as 0 or null, and T must be
// a type for which that is a proper initial state.
template <typename T>
static T *P_LevelArray(int count) {
    return (T *)memset(Z_Malloc((size_t)(count ? count : 1) * sizeof(T), PU_LEVEL, nullptr), 0,
                       (size_t)(count ? count : 1) * sizeof(T));
}

static void P_LoadVertexes() {
    MapLumpData m = P_MapLump(MAPLUMP_VERTEXES, 4);
    numvertexes = m.count;
    vertexes = P_LevelArray<Vertex>(numvertexes);
    for (int i = 0; i < numvertexes; i++) {
        const byte *r = m.data + i * 4;
        // A 16-bit coordinate times FRACUNIT just fits 32 bits, down to -32768.
        vertexes[i].x = P_Short(r) * FRACUNIT;
        vertexes[i].y = P_Short(r + 2) * FRACUNIT;
    }
    P_ReleaseLump(m);
}

// Copies an 8-character name field into a terminated string.
static void P_NameField(char out[9], const byte *field) {
    memcpy(out, field, 8);
    // A name of eight characters fills the field with no terminator of its own.
    out[8] = 0;
}

// Needs MapSettings and SkyFlatName to be set already, since the colormaps and the sky flat's
// number are taken from them here. P_LoadSides can replace the colormaps later, and map things can
// change seqtype.
static void P_LoadSectors() {
    MapLumpData m = P_MapLump(MAPLUMP_SECTORS, 26);
    numsectors = m.count;
    if (!numsectors) P_BadMap("the map has no sectors");
    sectors = P_LevelArray<Sector>(numsectors);
    uint32_t fade = MapSettings.fadecolor, fog = MapSettings.outsidefog;
    SectorColormap *plain =
        V_GetSectorColormap(255, 255, 255, (fade >> 16) & 0xff, (fade >> 8) & 0xff, fade & 0xff);
    // 0xff000000 stands for no outside fog; sectors under the sky then get the plain colormap like
    // the rest.
    SectorColormap *outside = fog == 0xff000000u ? nullptr
                                                 : V_GetSectorColormap(255, 255, 255, (fog >> 16) & 0xff,
                                                                       (fog >> 8) & 0xff, fog & 0xff);
    SkyFlatNum = R_FlatNumForName(SkyFlatName);
    for (int i = 0; i < numsectors; i++) {
        const byte *r = m.data + i * 26;
        Sector *s = &sectors[i];
        char name[9];
        s->floorheight = P_Short(r) * FRACUNIT;
        s->ceilingheight = P_Short(r + 2) * FRACUNIT;
        P_NameField(name, r + 4);
        s->floorpic = (int16_t)R_FlatNumForName(name);
        P_NameField(name, r + 12);
        s->ceilingpic = (int16_t)R_FlatNumForName(name);
        s->lightlevel = P_Short(r + 20);
        int special = P_Short(r + 22);
        if (!ExtendedMap) {
            // Taken out before the general rule, which would turn 9 into 73.
            if (special == 9) {
                special = 1024;
            } else {
                // The low five bits are the type: 0 to 20 move up by 64, while 21 to 31 become 1
                // to 11. The seven bits above them move up three places. So 24 becomes 4, and 37
                // (32 + 5) becomes 69 | 256 = 325.
                int t = special & 31;
                special = (t <= 20 ? t + 64 : t - 20) | ((special & 0xfe0) << 3);
            }
        }
        s->special = (int16_t)special;
        s->tag = P_Short(r + 24);
        s->seqtype = (MapSettings.flags & 0x1000) ? 0 : -1;
        // 0 is a real sector index, so the zeroed memory would link these fields to sector 0; -1
        // means none.
        s->heightsec = s->floorlightsec = s->ceilinglightsec = -1;
        s->stairnext = s->stairprev = -1;
        s->gravity = 1.0f;
        // Outside fog goes to sectors whose ceiling is the sky flat; both planes take it.
        s->floorcolormap = s->ceilingcolormap = (outside && s->ceilingpic == SkyFlatNum) ? outside : plain;
    }
    P_ReleaseLump(m);
}

// Runs after P_LoadVertexes and P_AllocSides, whose counts bound the indices. The sides exist but
// are still blank at this point: this function leaves a special and a tag in each front side,
// which P_LoadSides needs to tell how to read the side's texture names.
static void P_LoadLines() {
    MapLumpData m = P_MapLump(MAPLUMP_LINEDEFS, ExtendedMap ? 16 : 14);
    numlines = m.count;
    lines = P_LevelArray<Line>(numlines);
    for (int i = 0; i < numlines; i++) {
        Line *ld = &lines[i];
        int v1, v2;
        if (ExtendedMap) {
            const byte *r = m.data + i * 16;
            v1 = P_Word(r);
            v2 = P_Word(r + 2);
            ld->flags = P_Word(r + 4);
            ld->special = r[6];
            for (int a = 0; a < 5; a++) ld->args[a] = r[7 + a];
            ld->sidenum[0] = P_Short(r + 12);
            ld->sidenum[1] = P_Short(r + 14);
        } else {
            const byte *r = m.data + i * 14;
            // A classic record has a 16-bit special and a tag in place of the special byte and
            // five arguments. P_TranslateClassicLine gets flags, special and tag together, and the
            // code below works on the translated line.
            ClassicLine classic{P_Word(r + 4), P_Short(r + 6), P_Short(r + 8)};
            P_TranslateClassicLine(ld, &classic);
            v1 = P_Word(r);
            v2 = P_Word(r + 2);
            ld->sidenum[0] = P_Short(r + 10);
            ld->sidenum[1] = P_Short(r + 12);
        }
        // Vertex numbers are read unsigned, so just the upper bound can fail.
        if (v1 >= numvertexes || v2 >= numvertexes)
            P_BadMap("line %d uses vertex %d of %d", i, v1 >= numvertexes ? v1 : v2, numvertexes);
        for (int s = 0; s < 2; s++) {
            // -1 means no side, stored as 0xffff. The field is read signed, so side numbers above
            // 32767 come out below -1 and are refused.
            if (ld->sidenum[s] < -1 || ld->sidenum[s] >= numsides)
                P_BadMap("line %d uses side %d of %d", i, ld->sidenum[s], numsides);
        }
        // From here on sidenum[0] is a valid index, and P_SetupLines and P_LoadSegs use it
        // untested.
        if (ld->sidenum[0] < 0) P_BadMap("line %d has no front side", i);
        ld->v1 = &vertexes[v1];
        ld->v2 = &vertexes[v2];
        // The default; P_SetupLines replaces it for lines that a special 208 names.
        ld->alpha = 255;
        // Lines longer than 32767 units wrap, as everywhere the fixed-point maths meets them.
        ld->dx = (Fixed)((uint32_t)ld->v2->x - (uint32_t)ld->v1->x);
        ld->dy = (Fixed)((uint32_t)ld->v2->y - (uint32_t)ld->v1->y);
        // Testing dx first keeps DivFixed from dividing by zero. The sign of the quotient tells
        // rising lines from falling ones.
        if (!ld->dx) ld->slopetype = ST_VERTICAL;
        else if (!ld->dy) ld->slopetype = ST_HORIZONTAL;
        else ld->slopetype = DivFixed(ld->dy, ld->dx) > 0 ? ST_POSITIVE : ST_NEGATIVE;
        ld->bbox[BOXLEFT] = ld->v1->x < ld->v2->x ? ld->v1->x : ld->v2->x;
        ld->bbox[BOXRIGHT] = ld->v1->x < ld->v2->x ? ld->v2->x : ld->v1->x;
        ld->bbox[BOXBOTTOM] = ld->v1->y < ld->v2->y ? ld->v1->y : ld->v2->y;
        ld->bbox[BOXTOP] = ld->v1->y < ld->v2->y ? ld->v2->y : ld->v1->y;
        // With these specials argument 0 is the line's own id, which P_SetupLines compares when a
        // special 208 names lines by id.
        if (ld->special == 121 || ld->special == 208 || ld->special == 215 || ld->special == 222)
            ld->id = ld->args[0];
        Side *front = &sides[ld->sidenum[0]];
        // Special 190 makes P_LoadSides read the upper and lower names as possible colours. That
        // is wanted just for argument 1 equal to 1; otherwise the names are ordinary textures, so
        // the side gets 0.
        if (ld->special == 190 && ld->args[1] != 1) {
            front->special = 0;
        } else {
            front->special = ld->special;
        }
        front->tag = ld->args[0];
    }
    P_ReleaseLump(m);
}

// A texture by name, or the colour its first eight characters spell in hexadecimal.
static int P_TextureOrColor(const char *name, uint32_t *color) {
    // A texture wins over a colour of the same spelling. *color is written only when no texture is
    // found, so the caller presets it with the value that means no colour. For example FF8000, if
    // no such texture exists, returns 0 and sets the colour to 0xff8000.
    int tex = R_FindTexture(name);
    if (tex >= 0) return tex;
    *color = (uint32_t)M_HexValue(name);
    return 0;
}

// Names that the colormap lookup knows as colormaps rather than colours.
static bool P_IsColormapName(const char *name) {
    // These two names count as colormaps even without a lump in the colormap namespace.
    return !strcasecmp(name, "COLORMAP") || !strcasecmp(name, "WATERMAP") ||
           W_LookupLump(name, ns_colormaps) >= 0;
}

// Split from P_LoadSides because lines and sides need each other: P_LoadLines needs the side count
// and somewhere to leave specials and tags, while the sides cannot be read until those are there.
static void P_AllocSides() {
    int lump = maplump + MAPLUMP_SIDEDEFS;
    numsides = lump < numlumps ? W_LumpLength(lump) / 30 : 0;
    sides = P_LevelArray<Side>(numsides);
}

// Must follow P_LoadLines, since a side's special decides whether its three names are textures,
// colours or colormaps. It must also follow P_LoadSectors, because specials 190 and 209 write into
// sectors.
static void P_LoadSides() {
    MapLumpData m = P_MapLump(MAPLUMP_SIDEDEFS, 30);
    for (int i = 0; i < numsides; i++) {
        const byte *r = m.data + i * 30;
        Side *sd = &sides[i];
        sd->textureoffset = P_Short(r) * FRACUNIT;
        sd->rowoffset = P_Short(r + 2) * FRACUNIT;
        int sec = P_Word(r + 28);
        if (sec >= numsectors) P_BadMap("side %d uses sector %d of %d", i, sec, numsectors);
        sd->sector = &sectors[sec];
        char upper[9], lower[9], middle[9];
        P_NameField(upper, r + 4);
        P_NameField(lower, r + 12);
        P_NameField(middle, r + 20);
        if (sd->special == 190) {
            // No fade and white light. If both names turn out to be textures, these values survive
            // and no colormap is made.
            uint32_t fade = 0, light = 0xffffff;
            sd->bottomtexture = (int16_t)P_TextureOrColor(lower, &fade);
            sd->toptexture = (int16_t)P_TextureOrColor(upper, &light);
            sd->midtexture = (int16_t)R_TextureOrDefault(middle);
            if (fade != 0 || light != 0xffffff) {
                SectorColormap *cm =
                    V_GetSectorColormap((light >> 16) & 0xff, (light >> 8) & 0xff, light & 0xff,
                                        (fade >> 16) & 0xff, (fade >> 8) & 0xff, fade & 0xff);
                // The new colormap goes to every sector with the side's tag, which is the line's
                // argument 0, not to the side's own sector unless that shares the tag. When
                // several sides name one tag, the last side wins.
                for (int s = 0; s < numsectors; s++)
                    if (sectors[s].tag == sd->tag) sectors[s].floorcolormap = sectors[s].ceilingcolormap = cm;
            }
        } else if (sd->special == 209) {
            // The three arrays run in parallel: name k sets texture k of the side and selector k
            // of the side's own sector. A colormap name gives texture 0 and the colormap's number,
            // a texture name gives the texture and selector 0, and other text gives texture 0 and
            // its value as a hexadecimal colour.
            const char *names[3] = {lower, middle, upper};
            int16_t *tex[3] = {&sd->bottomtexture, &sd->midtexture, &sd->toptexture};
            int *sel[3] = {&sd->sector->bottommap, &sd->sector->midmap, &sd->sector->topmap};
            for (int k = 0; k < 3; k++) {
                int t;
                if (P_IsColormapName(names[k])) {
                    *tex[k] = 0;
                    *sel[k] = (int)R_FindColormap(names[k]);
                } else if ((t = R_FindTexture(names[k])) >= 0) {
                    *tex[k] = (int16_t)t;
                    *sel[k] = 0;
                } else {
                    *tex[k] = 0;
                    *sel[k] = M_HexValue(names[k]);
                }
            }
        } else {
            sd->toptexture = (int16_t)R_TextureOrDefault(upper);
            sd->bottomtexture = (int16_t)R_TextureOrDefault(lower);
            sd->midtexture = (int16_t)R_TextureOrDefault(middle);
        }
    }
    P_ReleaseLump(m);
}

// Waits for P_LoadSides, because the sides' sector pointers are set there. A line without a back
// side gets a null backsector.
static void P_SetupLines() {
    for (int i = 0; i < numlines; i++) {
        Line *ld = &lines[i];
        ld->frontsector = sides[ld->sidenum[0]].sector;
        ld->backsector = ld->sidenum[1] >= 0 ? sides[ld->sidenum[1]].sector : nullptr;
        if (ld->special == 208) {
            // Argument 0 of 0 means the line itself; otherwise argument 1 becomes the alpha of all
            // lines with that id, the line itself included, as its id is the same argument.
            if (!ld->args[0]) {
                ld->alpha = (byte)ld->args[1];
            } else {
                for (int j = 0; j < numlines; j++)
                    if (lines[j].id == ld->args[0]) lines[j].alpha = (byte)ld->args[1];
            }
        }
    }
}

//
// Blockmap.
//
void P_MakeBlockGrid() {
    // Builds a blockmap from vertices and lines in whole map units. Each line is put in the blocks
    // of its two ends and then in those it enters across grid lines; the per-block lists are
    // finally flattened into one level allocation with the same layout that P_LoadBlockmap
    // produces.
    int minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
    for (int i = 0; i < numvertexes; i++) {
        int x = vertexes[i].x >> FRACBITS, y = vertexes[i].y >> FRACBITS;
        if (x < minx) minx = x;
        if (x > maxx) maxx = x;
        if (y < miny) miny = y;
        if (y > maxy) maxy = y;
    }
    // Without vertices the limits would still be the extreme integers and the width would
    // overflow; this gives a grid of one block.
    if (!numvertexes) minx = miny = maxx = maxy = 0;
    // Blocks are 128 units wide and a vertex on the far edge needs a block of its own: a span of
    // 127 gives 1 block, a span of 128 gives 2.
    int width = (maxx - minx + 128) >> 7, height = (maxy - miny + 128) >> 7;
    std::vector<std::vector<int>> blocks((size_t)width * height);
    // Number of the last line put in each block. Lines are handled one after another, so this one
    // number is enough to keep a line from entering a block twice.
    std::vector<int> marked((size_t)width * height, -1);

    auto add = [&](int row, int col, int line) {
        // Places outside the grid are dropped, so callers need not test the neighbours they pass.
        if (row < 0 || row >= height || col < 0 || col >= width) return;
        size_t b = (size_t)row * width + col;
        if (marked[b] == line) return;
        marked[b] = line;
        blocks[b].push_back(line);
    };

    // One pass for each axis: a is the axis whose grid lines the line crosses (x for the vertical grid
    // lines, y for the horizontal ones), b the other. Where the line meets a grid line the block
    // past it is marked, and the blocks before it that the line touches there.
    auto cross = [&](int line, bool acrossx, int64_t a1, int64_t b1, int64_t a2, int64_t b2) {
        int64_t da = a2 - a1, db = b2 - b1;
        if (!da) return;
        int64_t s = da ^ db;  // negative when a and b change in opposite senses, 0 when da == db
        int64_t al = a1 < a2 ? a1 : a2, ah = a1 < a2 ? a2 : a1, bl = b1 < b2 ? b1 : b2;
        int64_t mina = acrossx ? minx : miny, minb = acrossx ? miny : minx;
        int na = acrossx ? width : height, nb = acrossx ? height : width;
        // Swaps the axes back to row and column, so that one body serves both passes.
        auto mark = [&](int ai, int bi) { acrossx ? add(bi, ai, line) : add(ai, bi, line); };
        for (int ai = 0; ai < na; ai++) {
            int64_t A = mina + 128 * (int64_t)ai;
            // The line's b where a equals the grid line A. From (0, 0) to (256, 64), at A = 128,
            // that is 64 * 128 / 256 = 32. The products can pass 32 bits on large maps, hence the
            // 64-bit values.
            int64_t b = (db * A - db * a1) / da + b1;
            int bi = (int)((b - minb) >> 7);
            if (bi < 0 || bi > nb - 1 || A < al || A > ah) continue;
            mark(ai, bi);
            bool before = ai > 0 && al < A;  // the line reaches the block before the grid line
            if (((b - minb) & 127) == 0) {   // through a corner of the grid
                // With s > 0 the line climbs through the corner, so the block it leaves is
                // diagonally below. With s < 0 it passes between the other two blocks, and both
                // are marked. At s == 0, an exact diagonal, the block before was already marked at
                // its own corner or as the block of an end point.
                if (s > 0) {
                    if (bi > 0 && before) mark(ai - 1, bi - 1);
                } else if (s < 0) {
                    if (bi > 0 && b > bl) mark(ai, bi - 1);
                    if (before) mark(ai - 1, bi);
                }
            } else if (before) {
                mark(ai - 1, bi);
            }
        }
    };

    for (int i = 0; i < numlines; i++) {
        int64_t x1 = lines[i].v1->x >> FRACBITS, y1 = lines[i].v1->y >> FRACBITS;
        int64_t x2 = lines[i].v2->x >> FRACBITS, y2 = lines[i].v2->y >> FRACBITS;
        // The ends go in first: a line lying inside one block may meet no grid line, and cross
        // would then add nothing.
        add((int)((y1 - miny) >> 7), (int)((x1 - minx) >> 7), i);
        add((int)((y2 - miny) >> 7), (int)((x2 - minx) >> 7), i);
        cross(i, true, x1, y1, x2, y2);
        cross(i, false, y1, x1, y2, x2);
    }

    // Lay it out as the loaded form: header, offsets, then each list as
    // 0, the lines in descending order of addition, -1.
    size_t total = 4 + (size_t)width * height;
    // Each list takes two words more than its lines, for the leading 0 and the closing -1. Three
    // blocks holding 2, 0 and 1 lines need 4 + 3 + 4 + 2 + 3 = 16 words.
    for (const auto &b : blocks) total += b.size() + 2;
    blockmaplump = (int32_t *)Z_Malloc(total * sizeof(int32_t), PU_LEVEL, nullptr);
    blockmaplump[0] = minx * FRACUNIT;
    blockmaplump[1] = miny * FRACUNIT;
    blockmaplump[2] = width;
    blockmaplump[3] = height;
    size_t pos = 4 + (size_t)width * height;
    for (size_t b = 0; b < blocks.size(); b++) {
        blockmaplump[4 + b] = (int32_t)pos;
        blockmaplump[pos++] = 0;
        // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
        // and an empty list is skipped.
        for (size_t k = blocks[b].size(); k-- > 0;) blockmaplump[pos++] = blocks[b][k];
        blockmaplump[pos++] = -1;
    }
}

// Loads BLOCKMAP into its 32-bit form; false when it is missing, too large or
// inconsistent with the map, so that a new one must be built.
static bool P_LoadBlockmap() {
    // Leaves blockmaplump allocated just when it returns true. It needs numlines, so the lines
    // must be loaded first.
    int lump = maplump + MAPLUMP_BLOCKMAP;
    if (lump >= numlumps) return false;
    int words = W_LumpLength(lump) / 2;
    // Fewer than four words hold no header, and the 16-bit offsets cannot address lists beyond
    // 65535 words.
    if (words < 4 || words > 65535) return false;
    const byte *data = (const byte *)W_CacheLumpNum(lump, PU_STATIC);
    int width = P_Word(data + 4), height = P_Word(data + 6);
    // Width and height can each reach 65535, whose product overflows an int; once this test
    // passes, the product is below 65536 and the plain int products below are fine.
    bool ok = width > 0 && height > 0 && 4 + (int64_t)width * height <= words;
    if (ok) {
        blockmaplump = (int32_t *)Z_Malloc((size_t)words * sizeof(int32_t), PU_LEVEL, nullptr);
        blockmaplump[0] = P_Short(data) * FRACUNIT;
        blockmaplump[1] = P_Short(data + 2) * FRACUNIT;
        for (int i = 2; i < words; i++) {
            uint16_t w = P_Word(data + 2 * i);
            // Just the end mark becomes -1. Other words stay unsigned, so offsets and line numbers
            // above 32767 keep their value.
            blockmaplump[i] = w == 0xffff ? -1 : w;
        }
        // Every list must start inside the lump, end with -1 there and name real lines.
        for (int b = 0; ok && b < width * height; b++) {
            int32_t at = blockmaplump[4 + b];
            // An offset below 4 + width * height would point into the header or the offset table,
            // not at a list.
            if (at < 4 + width * height || at >= words) {
                ok = false;
                break;
            }
            while (at < words && blockmaplump[at] != -1) {
                if (blockmaplump[at] >= numlines) ok = false;
                at++;
            }
            if (at >= words) ok = false;
        }
        // P_SetupBlockmap reacts to false by building a new grid, which sets blockmaplump afresh;
        // without this the rejected copy would stay allocated until the level ends.
        if (!ok) Z_Free(blockmaplump);
    }
    Z_ChangeTag(data, PU_CACHE);
    if (!ok)
        C_Print(PRINT_HIGH, "P_OpenMap: %s: the BLOCKMAP does not fit the map; building a new one\n",
                mapname);
    return ok;
}

static void P_SetupBlockmap() {
    // The -blockmap argument skips the lump altogether. Whichever way is taken, the header is laid
    // out alike, so the lines below need not know which it was.
    if (M_FindArg("-blockmap") || !P_LoadBlockmap()) P_MakeBlockGrid();
    blockmap = blockmaplump + 4;
    bmaporgx = blockmaplump[0];
    bmaporgy = blockmaplump[1];
    bmapwidth = blockmaplump[2];
    bmapheight = blockmaplump[3];
    blocklinks = P_LevelArray<Actor *>(bmapwidth * bmapheight);
}

// Runs after P_LoadSegs, whose count bounds the ranges. An empty subsector is refused because
// P_GroupLines finds a subsector's sector through its first seg.
static void P_LoadSubsectors() {
    MapLumpData m = P_MapLump(MAPLUMP_SSECTORS, 4);
    numsubsectors = m.count;
    if (!numsubsectors) P_BadMap("the map has no subsectors");
    subsectors = P_LevelArray<Subsector>(numsubsectors);
    for (int i = 0; i < numsubsectors; i++) {
        const byte *r = m.data + i * 4;
        int count = P_Word(r), first = P_Word(r + 2);
        if (count == 0 || first + count > numsegs)
            P_BadMap("subsector %d uses segs %d to %d of %d", i, first, first + count - 1, numsegs);
        subsectors[i].numlines = count;
        subsectors[i].firstline = first;
    }
    P_ReleaseLump(m);
}

// Runs after P_LoadSubsectors, since leaf children are checked against numsubsectors. Accepted
// trees have children in range and no node with two parents, so a walk down from the root ends.
static void P_LoadNodes() {
    MapLumpData m = P_MapLump(MAPLUMP_NODES, 28);
    numnodes = m.count;
    nodes = P_LevelArray<Node>(numnodes);
    for (int i = 0; i < numnodes; i++) {
        const byte *r = m.data + i * 28;
        Node *no = &nodes[i];
        no->x = P_Short(r) * FRACUNIT;
        no->y = P_Short(r + 2) * FRACUNIT;
        no->dx = P_Short(r + 4) * FRACUNIT;
        no->dy = P_Short(r + 6) * FRACUNIT;
        for (int side = 0; side < 2; side++) {
            for (int k = 0; k < 4; k++) no->bbox[side][k] = P_Short(r + 8 + side * 8 + k * 2) * FRACUNIT;
            uint16_t child = P_Word(r + 24 + side * 2);
            // With the NF_SUBSECTOR bit set, the remaining bits are a subsector number; without it
            // the value is a node number. The two have different limits.
            if (child & NF_SUBSECTOR ? (child & ~NF_SUBSECTOR) >= numsubsectors : child >= numnodes)
                P_BadMap("node %d has child %s %d out of range", i,
                         child & NF_SUBSECTOR ? "subsector" : "node", child & ~NF_SUBSECTOR);
            no->children[side] = child;
        }
    }
    P_ReleaseLump(m);

    // The tree from the root must reach every node at most once.
    if (numnodes) {
        std::vector<char> seen((size_t)numnodes, 0);
        // The root is the last node. An explicit stack is used, so a very deep tree does not use
        // up the call stack.
        std::vector<int> stack{numnodes - 1};
        while (!stack.empty()) {
            int n = stack.back();
            stack.pop_back();
            if (seen[(size_t)n]) P_BadMap("node %d is reached twice (the tree has a cycle)", n);
            seen[(size_t)n] = 1;
            for (int side = 0; side < 2; side++)
                if (!(nodes[n].children[side] & NF_SUBSECTOR)) stack.push_back(nodes[n].children[side]);
        }
    }
}

// Moves a vertex, unless the place lies beyond the fixed-point range.
static void P_MoveVertex(Vertex *v, int64_t x, int64_t y) {
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return;
    v->x = (Fixed)x;
    v->y = (Fixed)y;
}

// Needs lines and sides complete, sectors included. Besides filling the segs it changes shared
// data: it clears ML_TWOSIDED on lines that turn out to have no second side, and it shifts
// vertices that belong to segs alone.
static void P_LoadSegs() {
    MapLumpData m = P_MapLump(MAPLUMP_SEGS, 12);
    numsegs = m.count;
    segs = P_LevelArray<Seg>(numsegs);

    // Vertices used by lines may not be moved.
    std::vector<char> marked((size_t)numvertexes + 1, 0);
    for (int i = 0; i < numlines; i++) {
        marked[(size_t)(lines[i].v1 - vertexes)] = 1;
        marked[(size_t)(lines[i].v2 - vertexes)] = 1;
    }
    for (int i = 0; i < numsegs; i++) {
        const byte *r = m.data + i * 12;
        Seg *seg = &segs[i];
        int v1 = P_Word(r), v2 = P_Word(r + 2), linenum = P_Word(r + 6), side = P_Short(r + 8);
        if (v1 >= numvertexes || v2 >= numvertexes) P_BadMap("seg %d uses a vertex out of range", i);
        if (linenum >= numlines) P_BadMap("seg %d uses line %d of %d", i, linenum, numlines);
        if (side != 0 && side != 1) P_BadMap("seg %d has side %d", i, side);
        Line *ld = &lines[linenum];
        // Can fail just for side 1, as P_LoadLines has made sure of a front side.
        if (ld->sidenum[side] < 0) P_BadMap("seg %d lies on the missing side of line %d", i, linenum);
        seg->v1 = &vertexes[v1];
        seg->v2 = &vertexes[v2];
        // The stored angle is the upper half of a full one: 0x4000, a quarter turn, becomes
        // 0x40000000.
        seg->angle = (Angle)(uint16_t)P_Word(r + 4) << 16;
        seg->offset = P_Short(r + 10) * FRACUNIT;
        seg->linedef = ld;
        seg->sidedef = &sides[ld->sidenum[side]];
        seg->frontsector = seg->sidedef->sector;
        if ((ld->flags & ML_TWOSIDED) && ld->sidenum[side ^ 1] >= 0) {
            seg->backsector = sides[ld->sidenum[side ^ 1]].sector;
        } else {
            seg->backsector = nullptr;
            // The flag goes too, so that code testing the flag alone does not expect a back sector
            // that is null.
            ld->flags &= ~ML_TWOSIDED;
        }

        // Move a stray vertex back onto the seg's stored angle.
        Angle actual = M_AngleBetween(seg->v1->x, seg->v1->y, seg->v2->x, seg->v2->y);
        uint32_t d = actual - seg->angle;
        // The unsigned difference wraps, and this folds it to the smaller way round: 0xfff00000
        // becomes 0x00100000.
        if ((int32_t)d < 0) d = 0u - d;
        // d >> 19 counts 8192nds of a turn, and the rest turns that into whole degrees, so
        // deviations under one degree are left alone: 22 gives 0, 23 gives 1.
        if ((d >> 19) * 360 / 8192 != 0) {
            int64_t dx = (seg->v2->x >> FRACBITS) - (seg->v1->x >> FRACBITS);
            int64_t dy = (seg->v2->y >> FRACBITS) - (seg->v1->y >> FRACBITS);
            int64_t len = (int64_t)std::sqrt((double)(dx * dx + dy * dy));
            int fine = seg->angle >> ANGLETOFINESHIFT;
            // Whole units times a fixed-point sine or cosine give a fixed-point offset. 64 bits
            // keep the product intact, so that P_MoveVertex can judge the range.
            int64_t ox = len * CosineTable[fine], oy = len * SineTable[fine];
            // Moves the second vertex if it has the higher number and is still free, otherwise the
            // first if that is free, otherwise neither. Marking the vertex afterwards lets it be
            // moved at most once, so a later seg sharing it does not undo the correction.
            if (v2 > v1 && !marked[(size_t)v2]) {
                P_MoveVertex(seg->v2, seg->v1->x + ox, seg->v1->y + oy);
                marked[(size_t)v2] = 1;
            } else if (!marked[(size_t)v1]) {
                P_MoveVertex(seg->v1, seg->v2->x - ox, seg->v2->y - oy);
                marked[(size_t)v1] = 1;
            }
        }
    }
    P_ReleaseLump(m);
}

// The reject matrix is the lump as it is: pairs past a short or missing lump are visible (the sight
// test and the effects treat them so), and no padded copy sized by the sector count is made.
static void P_LoadReject() {
    // One bit for each ordered pair of sectors, rounded up to bytes: 10 sectors need 100 bits, so
    // 13 bytes.
    int64_t needed = ((int64_t)numsectors * numsectors + 7) / 8;
    int lump = maplump + MAPLUMP_REJECT;
    int len = lump < numlumps ? W_LumpLength(lump) : 0;
    // Used in place for the whole level, so it is tagged PU_LEVEL and is not handed back to the
    // cache as the converted lumps are.
    rejectmatrix = len > 0 ? (const byte *)W_CacheLumpNum(lump, PU_LEVEL) : nullptr;
    rejectlength = len < needed ? len : (int)needed;
    rejectempty = true;
    // Stops at the first byte that is not zero. A length of 0 also leaves rejectempty true.
    for (int i = 0; i < rejectlength && rejectempty; i++)
        if (rejectmatrix[i]) rejectempty = false;
    if (rejectempty) C_Print(PRINT_HIGH, "Reject matrix is empty\n");
}

// Gives subsectors their sector, and sectors their line list, bounding box, sound origin and block
// range. It counts first, then cuts one buffer into slices and fills them. The counts build on the
// zeroed sectors, so it must run once per load, after the blockmap, segs and subsectors are in
// place.
void P_GroupLines() {
    for (int i = 0; i < numsubsectors; i++)
        subsectors[i].sector = segs[subsectors[i].firstline].sidedef->sector;

    int total = 0;
    for (int i = 0; i < numlines; i++) {
        Line *ld = &lines[i];
        ld->frontsector->linecount++;
        total++;
        // A line with the same sector on both sides is counted once. The filling pass below
        // applies the same rule, and the two must agree or the slices come out wrong.
        if (ld->backsector && ld->backsector != ld->frontsector) {
            ld->backsector->linecount++;
            total++;
        }
    }
    // Each sector's slice lists its lines in line order; one pass over the lines
    // fills every slice.
    Line **linebuffer = P_LevelArray<Line *>(total);
    std::vector<int> filled((size_t)numsectors, 0);
    Line **slice = linebuffer;
    for (int s = 0; s < numsectors; s++) {
        sectors[s].lines = slice;
        slice += sectors[s].linecount;
        Fixed *box = sectors[s].bbox;
        // An inside-out box, so the first vertex replaces all four limits.
        box[BOXTOP] = box[BOXRIGHT] = INT32_MIN;
        box[BOXBOTTOM] = box[BOXLEFT] = INT32_MAX;
    }
    for (int i = 0; i < numlines; i++) {
        Line *ld = &lines[i];
        Sector *pair[2] = {ld->frontsector, ld->backsector != ld->frontsector ? ld->backsector : nullptr};
        for (Sector *sec : pair) {
            if (!sec) continue;
            int s = (int)(sec - sectors);
            // A slice that is already full would spill into the next sector's lines.
            if (filled[(size_t)s] == sec->linecount) I_RecoverableError("P_GroupLines: miscounted");
            sec->lines[filled[(size_t)s]++] = ld;
            Fixed *box = sec->bbox;
            for (const Vertex *v : {ld->v1, ld->v2}) {
                if (v->x < box[BOXLEFT]) box[BOXLEFT] = v->x;
                if (v->x > box[BOXRIGHT]) box[BOXRIGHT] = v->x;
                if (v->y < box[BOXBOTTOM]) box[BOXBOTTOM] = v->y;
                if (v->y > box[BOXTOP]) box[BOXTOP] = v->y;
            }
        }
    }
    for (int s = 0; s < numsectors; s++) {
        Sector *sec = &sectors[s];
        Fixed *box = sec->bbox;
        if (filled[(size_t)s] != sec->linecount) I_RecoverableError("P_GroupLines: miscounted");
        // A sector without lines still has the inside-out box, whose limits are no real place; it
        // is set to the map's origin instead.
        if (!filled[(size_t)s]) box[BOXTOP] = box[BOXBOTTOM] = box[BOXLEFT] = box[BOXRIGHT] = 0;
        // The sum of two far-apart or large coordinates can pass 32 bits, so it is formed in 64.
        sec->soundorg.x = (Fixed)(((int64_t)box[BOXLEFT] + box[BOXRIGHT]) / 2);
        sec->soundorg.y = (Fixed)(((int64_t)box[BOXTOP] + box[BOXBOTTOM]) / 2);

        // The block range reaches 32 units past the sector's box and is cut off at the grid's
        // edges. With blocks of 128 units and an origin of 0, a top edge at 100 gives row 1
        // instead of 0, since 132 lies in the second row.
        const int64_t margin = 32 * FRACUNIT;
        int64_t b;
        b = ((int64_t)box[BOXTOP] - bmaporgy + margin) >> MAPBLOCKSHIFT;
        sec->blockbox[BOXTOP] = (int)(b >= bmapheight ? bmapheight - 1 : b);
        b = ((int64_t)box[BOXBOTTOM] - bmaporgy - margin) >> MAPBLOCKSHIFT;
        sec->blockbox[BOXBOTTOM] = (int)(b < 0 ? 0 : b);
        b = ((int64_t)box[BOXRIGHT] - bmaporgx + margin) >> MAPBLOCKSHIFT;
        sec->blockbox[BOXRIGHT] = (int)(b >= bmapwidth ? bmapwidth - 1 : b);
        b = ((int64_t)box[BOXLEFT] - bmaporgx - margin) >> MAPBLOCKSHIFT;
        sec->blockbox[BOXLEFT] = (int)(b < 0 ? 0 : b);
    }
}

//
// Things.
//
static CVar *cv_skill, *cv_alwaysapply;

// The range is tested before the table is indexed, so an odd sprite number counts as having no
// frames.
static bool P_SpriteHasFrames(int sprite) {
    return sprite >= 0 && sprite < NumSprites && Sprites[sprite].numframes > 0;
}

// Sprites that the deathmatch item rules take away.
static bool P_SpriteIn(int sprite, std::initializer_list<int> list) {
    for (int s : list)
        if (s == sprite) return true;
    return false;
}

// Map things that stand for no actor: player and deathmatch starts, sound sequences and polyobject
// spots are recorded; true when mt was one of them.
static bool P_TakeMapMarker(MapThing *mt, int position, bool deathmatch) {
    int type = mt->type;
    if (type == 11) {
        if (numdeathmatchstarts == maxdeathmatchstarts) {
            // Doubling relies on a capacity above 0, which P_OpenMap provides by allocating 10
            // entries before the things are read.
            maxdeathmatchstarts *= 2;
            deathmatchstarts =
                (MapThing *)M_Realloc(deathmatchstarts, (size_t)maxdeathmatchstarts * sizeof(MapThing));
        }
        deathmatchstarts[numdeathmatchstarts++] = *mt;
        return true;
    }
    if ((type >= 1 && type <= 4) || (type >= 4001 && type <= 4004)) {
        // Types 1 to 4 are players 0 to 3, and types 4001 to 4004 are players 4 to 7.
        int player = type <= 4 ? type - 1 : type - 3997;
        // A start for another arrival position is used up without being recorded. Classic things
        // have argument 0 at 0 and are passed position 0, so they match.
        if (mt->args[0] != position) return true;
        playerstarts[player] = *mt;
        playerstartfound[player] = true;
        // Outside deathmatch the player is placed at once, while the things are still being read.
        // When a player has several matching starts, the last one stays recorded.
        if (!deathmatch) P_PlacePlayer(mt);
        return true;
    }
    if ((type >= 1400 && type <= 1409) || type == 1411) {
        // Looks the place up in the finished node tree. Types 1400 to 1409 set sequences 0 to 9;
        // type 1411 takes the number from argument 0, with 255 meaning -1 and 64 to 254 refused
        // with a message.
        Sector *sec = P_SubsectorAt(mt->x * FRACUNIT, mt->y * FRACUNIT)->sector;
        if (type != 1411) {
            sec->seqtype = type - 1400;
        } else {
            int seq = mt->args[0] == 255 ? -1 : mt->args[0];
            if (seq <= 63) sec->seqtype = seq;
            else C_Print(PRINT_HIGH, "Sound sequence %d out of range\n", seq);
        }
        return true;
    }
    if (type >= 9300 && type <= 9302) {
        PolySpot *spot = (PolySpot *)Z_Malloc(sizeof(PolySpot), PU_LEVEL, nullptr);
        spot->x = mt->x * FRACUNIT;
        spot->y = mt->y * FRACUNIT;
        spot->angle = mt->angle;
        spot->type = type;
        spot->next = polyspots;
        polyspots = spot;
        if (type != 9300) numpolyobjs++;
        return true;
    }
    return false;
}

// The actor row a map thing type spawns, -1 when none; the numbered kinds put their number in
// argument 0 of spawn.
static int P_MapThingRow(int type, MapThing *spawn) {
    // Types 14001 to 14064 give numbers 1 to 64, and 9027 to 9033 give 1 to 7. The number goes
    // into the caller's copy, so the record as read keeps its own arguments.
    if (type >= 14001 && type <= 14064) {
        spawn->args[0] = (byte)(type - 14000);
        return MT_AMBIENTSOUND;
    }
    if (type >= 9027 && type <= 9033) {
        spawn->args[0] = (byte)(type - 9026);
        return MT_FOUNTAIN;
    }
    return P_FindActorRow(type);
}

// The rules that decide whether a map thing appears at all in this game: the game modes and skills
// its flags name, then the rules by kind of actor (row, before any replacement; -1 for an unknown
// type): none in deathmatch, the deathmatch-only weapons in a cooperative game, no monsters, and the
// item rules of deathmatch.
static bool P_MapThingWanted(const MapThing *mt, int row, bool deathmatch) {
    if (NetGame) {
        if (!(mt->flags & (deathmatch ? MTF_DEATHMATCH : MTF_COOPERATIVE))) return false;
    } else if (!(mt->flags & MTF_SINGLE)) {
        return false;
    }
    int skill = (int)C_CachedValue(&cv_skill, "skill");
    // Skills 0 and 1 share the easy flag, and skills from 3 up share the hard one.
    int skillbit = skill <= 1 ? MTF_EASY : skill == 2 ? MTF_NORMAL : MTF_HARD;
    if (!(mt->flags & skillbit)) return false;
    // Unknown types pass once mode and skill fit, so that P_SpawnThingFromMap can report them. The
    // rules below index ActorDefs by row and could not take -1.
    if (row < 0) return true;

    const ActorDef *info = &ActorDefs[row];
    uint32_t dmflags = G_DMFlags();
    if ((info->flags & MF_NOTDMATCH) && deathmatch) return false;
    // Relies on the actor rows from MT_BFG9000 to MT_SUPERSHOTGUN being the weapons in one run; a
    // row inserted between them falls under this rule too.
    if (NetGame && !deathmatch && row >= MT_BFG9000 && row <= MT_SUPERSHOTGUN &&
        (mt->flags & MTF_DEATHMATCH) && !(mt->flags & MTF_SINGLE))
        return false;
    // MT_SKULL is named separately, so it is dropped whether or not its row has MF_COUNTKILL.
    if ((dmflags & DF_NO_MONSTERS) && (row == MT_SKULL || (info->flags & MF_COUNTKILL))) return false;
    if (deathmatch || C_CachedValue(&cv_alwaysapply, "alwaysapplydmflags")) {
        // Items are judged by the sprite of their spawn state, so actors sharing a sprite share
        // its fate. SPR_PSTR and SPR_MEGA stand in two lists each, and either flag removes them.
        int sprite = States[info->spawnstate].sprite;
        if ((dmflags & DF_NO_HEALTH) &&
            P_SpriteIn(sprite, {SPR_BON1, SPR_STIM, SPR_MEDI, SPR_SOUL, SPR_PSTR, SPR_MEGA}))
            return false;
        if ((dmflags & DF_NO_POWERUPS) &&
            P_SpriteIn(sprite, {SPR_PINV, SPR_PSTR, SPR_PINS, SPR_SUIT, SPR_PMAP, SPR_PVIS}))
            return false;
        if ((dmflags & DF_NO_ARMOR) && P_SpriteIn(sprite, {SPR_ARM1, SPR_ARM2, SPR_BON2, SPR_MEGA}))
            return false;
    }
    return true;
}

// The spawned actor takes the map thing's special, arguments, identifier and flags, and counts
// towards the level's kills and items.
static void P_SetUpMapActor(Actor *a, int row, const MapThing *mt, const MapThing &spawn) {
    a->special = spawn.special;
    memcpy(a->args, spawn.args, sizeof(a->args));
    if (row == MT_AMBIENTSOUND) S_AmbientSpawn(a, spawn.args[0]);
    // The fountain's number sits above the low 16 bits of effects: 3 becomes 0x30000. A dormant
    // fountain starts with nothing set here.
    if (row == MT_FOUNTAIN && !(mt->flags & MTF_DORMANT)) a->effects = (uint32_t)spawn.args[0] << 16;
    // Starts the first state at a random point from 1 to its full length, so that like actors do
    // not animate in step: with 10 tics, a random 37 gives 8. Counts of 0 or less are left alone,
    // which also avoids a division by zero.
    if (a->tics > 0) a->tics = M_RandomByte(31) % a->tics + 1;
    if (a->flags & MF_COUNTKILL) TotalKills++;
    if (a->flags & MF_COUNTITEM) TotalItems++;
    if (mt->flags & MTF_AMBUSH) a->flags |= MF_AMBUSH;
    a->thingid = spawn.thingid;
    // Comes after the identifier is set, as the actor is entered under it.
    P_AddToTIDHash(a);
    if (mt->flags & MTF_DORMANT) {
        a->moreflags |= MF2_DORMANT;
        // A dormant monster that counts as a kill also cannot be hurt while it sleeps.
        if (a->flags & MF_COUNTKILL) a->moreflags |= MF2_INVULNERABLE;
    }
}

void P_SpawnThingFromMap(MapThing *mt, int position) {
    bool deathmatch = G_Deathmatch();
    // Turns 3000 to 3002 into 9300 to 9302, and has to come before P_TakeMapMarker, which knows
    // the polyobject spots by the higher numbers.
    if (NumberedMapInfo && mt->type >= 3000 && mt->type <= 3002) mt->type = (int16_t)(mt->type + 6300);
    if (P_TakeMapMarker(mt, position, deathmatch)) return;

    // The copy takes the number P_MapThingRow derives from the type. The wanted test comes before
    // the checks below, so things this game leaves out cause no messages, and it sees the row
    // before MT_UNKNOWNTHING replaces it.
    MapThing spawn = *mt;
    int row = P_MapThingRow(mt->type, &spawn);
    if (!P_MapThingWanted(mt, row, deathmatch)) return;
    if (row < 0) {
        C_Print(PRINT_HIGH, "Unknown type %i at (%i, %i)\n", mt->type, mt->x, mt->y);
        row = MT_UNKNOWNTHING;
    } else if (!P_SpriteHasFrames(States[ActorDefs[row].spawnstate].sprite)) {
        C_Print(PRINT_HIGH, "Type %i at (%i, %i) has no frames\n", mt->type, mt->x, mt->y);
        row = MT_UNKNOWNTHING;
    }
    P_SetUpMapActor(P_SpawnFromRecord(row, &spawn), row, mt, spawn);
}

// Widens both record layouts to one MapThing. It runs after P_GroupLines, because spawning looks
// up sectors and positions in the finished level.
static void P_SpawnMapThings(int position) {
    MapLumpData m = P_MapLump(MAPLUMP_THINGS, ExtendedMap ? 20 : 10);
    for (int i = 0; i < m.count; i++) {
        MapThing mt{};
        if (ExtendedMap) {
            const byte *r = m.data + i * 20;
            mt.thingid = P_Short(r);
            mt.x = P_Short(r + 2);
            mt.y = P_Short(r + 4);
            mt.height = P_Short(r + 6);
            mt.angle = P_Short(r + 8);
            mt.type = P_Short(r + 10);
            mt.flags = P_Short(r + 12);
            mt.special = r[14];
            memcpy(mt.args, r + 15, 5);
            P_SpawnThingFromMap(&mt, position);
        } else {
            const byte *r = m.data + i * 10;
            mt.x = P_Short(r);
            mt.y = P_Short(r + 2);
            mt.angle = P_Short(r + 4);
            mt.type = P_Short(r + 6);
            int f = P_Word(r + 8);
            // The low four bits carry over, and 0x7e0 switches on flags that classic records do
            // not have. Bits 16, 32 and 64 then each take a game mode away: 23 (16 + 7) gives
            // 0x7e7 without MTF_SINGLE, so P_MapThingWanted refuses the thing outside net games.
            int flags = (f & 15) | 0x7e0;
            if (f & 16) flags &= ~MTF_SINGLE;
            if (f & 32) flags &= ~MTF_DEATHMATCH;
            if (f & 64) flags &= ~MTF_COOPERATIVE;
            mt.flags = (int16_t)flags;
            P_SpawnThingFromMap(&mt, 0);
        }
    }
    P_ReleaseLump(m);
}

// Classic maps: the teleport lines' destinations get the lines' tag as their
// identifier, entered in the hash once however many lines name them.
static void P_TagTeleportDestinations() {
    // For each teleport line, sectors with its tag are searched in order, and the first
    // destination found in one of them ends the search. The things must have been spawned already,
    // as the destinations are found among the thinkers.
    for (int i = 0; i < numlines; i++) {
        Line *ld = &lines[i];
        if (ld->special != 70 && ld->special != 71) continue;
        int tag = ld->args[0];
        bool done = false;
        for (int s = 0; s < numsectors && !done; s++) {
            if (sectors[s].tag != tag) continue;
            for (Thinker *t = thinkercap.next; t != &thinkercap && !done; t = t->next) {
                if (P_ThinkerIsRetired(t) || !t->function) continue;
                Actor *a = (Actor *)t;
                if (!P_ThinkerIsActor(t) || (a->type != MT_TELEPORTMAN && a->type != MT_TELEPORTDEST2))
                    continue;
                if (a->subsector->sector != &sectors[s]) continue;
                // A destination already tagged by an earlier line is left as it is. Otherwise it
                // leaves the hash before its identifier changes and enters again under the new
                // one.
                if (a->thingid != tag) {
                    P_RemoveFromTIDHash(a);
                    a->thingid = (int16_t)tag;
                    P_AddToTIDHash(a);
                }
                done = true;
            }
        }
    }
}

static std::vector<void (*)()> sweephooks;

// Registers a function for P_ForgetLevel to call. Registering the same one again does nothing, so
// callers need not remember whether they have done it.
void P_AddLevelSweepHook(void (*reset)()) {
    for (auto h : sweephooks)
        if (h == reset) return;
    sweephooks.push_back(reset);
}

// Level totals and each player's counts start again (not when a saved game restores them).
static void P_ResetLevelCounts(bool savedgame) {
    // The totals start from 0 even for a saved game, since P_SetUpMapActor counts up again as the
    // map's things are spawned.
    TotalKills = TotalItems = TotalSecrets = 0;
    FoundKills = FoundItems = FoundSecrets = 0;
    if (savedgame) return;
    for (Player &p : players) p.killtally = p.itemtally = p.secrettally = 0;
}

// Forgets the level's objects and map and everything that points into their memory, which the
// caller frees.
static void P_ForgetLevel() {
    P_ClearTIDHash();
    // P_ResetLevel can get here when the zone is already gone, so a hook should drop its
    // references without following them.
    for (auto h : sweephooks) h();
    P_ClearThinkerList();
    vertexes = nullptr;
    sectors = nullptr;
    sides = nullptr;
    lines = nullptr;
    segs = nullptr;
    subsectors = nullptr;
    nodes = nullptr;
    blockmaplump = blockmap = nullptr;
    blocklinks = nullptr;
    rejectmatrix = nullptr;
    // Zero counts go with the null pointers, so loops over the old level's arrays do nothing.
    numvertexes = numsectors = numsides = numlines = numsegs = numsubsectors = numnodes = 0;
    memset(playerstarts, 0, sizeof(playerstarts));
    memset(playerstartfound, 0, sizeof(playerstartfound));
}

// Steps before the new level is read: forget the old one, then free its memory, so that no
// reference outlives what it points at.
static void P_BeginLevelLoad() {
    // LoadingSavedGame must be set before P_OpenMap is called, because it decides here whether the
    // players' tallies survive.
    P_ResetLevelCounts(LoadingSavedGame);
    S_SilenceAll();  // the sounds of the previous level, before their origins are freed
    P_ForgetLevel();
    // Frees the level's tags up to just below PU_PURGELEVEL; lumps in the purgeable cache can stay
    // for the next map.
    Z_FreeTagRange(PU_LEVEL, PU_PURGELEVEL - 1);
}

// Replaces the current level with the named map. Geometry comes first, then the things, then what
// depends on both, such as teleport tags, polyobjects, scripts and level specials. position
// selects which player starts count on an extended map.
void P_OpenMap(const char *name, int position) {
    snprintf(mapname, sizeof(mapname), "%s", name);
    P_BeginLevelLoad();

    maplump = W_GetNumForName(name);
    // Has to be known before the lines and things are read, as it sets their record size.
    ExtendedMap =
        maplump + MAPLUMP_BEHAVIOR < numlumps && W_LumpNameIs(maplump + MAPLUMP_BEHAVIOR, "BEHAVIOR");

    // Each step uses the one before: lines need vertices and the side count, sides need the lines'
    // specials, segs need lines with their sides, subsectors need segs, and nodes need subsectors.
    // P_GroupLines comes last because it also uses the blockmap's origin and size.
    P_LoadVertexes();
    P_LoadSectors();
    P_AllocSides();
    P_LoadLines();
    P_LoadSides();
    P_SetupLines();
    P_SetupBlockmap();
    P_LoadSegs();
    P_LoadSubsectors();
    P_LoadNodes();
    P_LoadReject();
    P_GroupLines();

    // Cleared before the things are read, since those add the spots; the old list was level memory
    // and has been freed.
    numpolyobjs = 0;
    polyspots = nullptr;
    if (!deathmatchstarts) {
        maxdeathmatchstarts = 10;
        deathmatchstarts = (MapThing *)M_Calloc((size_t)maxdeathmatchstarts, sizeof(MapThing));
    }
    numdeathmatchstarts = 0;
    P_SpawnMapThings(position);
    if (!ExtendedMap) P_TagTeleportDestinations();
    // Takes the spots that P_SpawnMapThings has just collected.
    PO_Init(polyspots);
    P_ClearScripts();
    if (ExtendedMap) P_ReadBehaviorLump(maplump + MAPLUMP_BEHAVIOR);
    P_CollectBrainTargets();
    P_ClearItemRespawnQueue();
    P_InitLevelSpecials();
    R_PrecacheMap();
    P_MarkNewLevelViews();
}

// Puts the module back to its state at program start. Unlike P_BeginLevelLoad it does not free the
// level's memory, but drops the pointers into it.
void P_ResetLevel() {
    P_ResetLevelCounts(false);
    P_ForgetLevel();  // the level's memory was in the zone, which is gone or going
    P_ClearItemRespawnQueue();
    LevelTime = 0;
    bmapwidth = bmapheight = 0;
    bmaporgx = bmaporgy = 0;
    rejectlength = 0;
    rejectempty = false;
    free(deathmatchstarts);
    deathmatchstarts = nullptr;
    // The capacity goes to 0 together with the pointer; P_OpenMap sees the null pointer and
    // allocates afresh.
    numdeathmatchstarts = maxdeathmatchstarts = 0;
    polyspots = nullptr;
    numpolyobjs = 0;
    // Repeats the initial value from the definition at the top, so the two must be changed
    // together; the same goes for the sky flat's name below.
    MapSettings = {0, 0xff000000u, 0, 0, 0};
    strcpy(SkyFlatName, "F_SKY1");
    SkyFlatNum = 0;
    ExtendedMap = NumberedMapInfo = LoadingSavedGame = false;
    maplump = 0;
    mapname[0] = 0;
}
