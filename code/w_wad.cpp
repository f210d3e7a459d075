// w_wad: the WAD file system (opening data files, the merged lump directory, namespaces, name hash, lump cache).
#include "w_wad.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "i_system.h"
#include "m_alloc.h"
#include "m_argv.h"
#include "v_palette.h"
#include "z_zone.h"

// Merges the lumps of several data files into one directory and serves their contents by name or
// number. W_InitMultipleFiles appends the files, gathers the marked sections into namespaces,
// builds the name hash and then allocates the per-lump tables, in that order, because buckets and
// table sizes depend on the final numlumps. A lookup turns a name into a lump number, and the
// lump's handle leads to the open file its bytes are read from. W_CacheLumpNum keeps contents in
// zone blocks, and W_CachePicture adds a one-time palette translation on top. The data files stay
// open until W_Shutdown.
LumpInfo *lumpinfo;
int numlumps;
void **lumpcache;

// The open files; a lump's handle indexes this table.
enum { COLOURS_UNKNOWN, COLOURS_GAME, COLOURS_OWN };
// One open data file. The table owns both the stream and the copied path until W_Shutdown releases
// them.
struct WadFile {
    FILE *file;
    char *path;
    int64_t length;
    // Stays COLOURS_UNKNOWN until W_FileMaps first needs an answer, and is not worked out again
    // after that.
    int colours;  // COLOURS_OWN: its pictures go through maps (V_MakePictureMaps)
    // Filled by V_MakePictureMaps; meaningful only while colours is COLOURS_OWN.
    byte maps[512];
};
// Grown with realloc, so a WadFile pointer or a maps pointer does not survive the adding of
// another file.
static WadFile *wadfiles;
static int numwadfiles;
static byte *lumptranslated;  // per lump: the cached contents are in the game palette's colours

// The most lumps the directory may hold, with room for the markers sorting adds.
#define MAXLUMPS (0x7fffffff / (int)sizeof(LumpInfo) - 8)

// Builds the value from single bytes, so neither host byte order nor alignment matters. The bytes
// 10 02 00 00 (hex) give 0x210, which is 528. The shifts are done unsigned because a top byte of
// 0x80 or more would overflow a signed int.
static inline int32_t W_LE32(const byte *p) {
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                     ((uint32_t)p[3] << 24));
}

static inline char W_Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// Reads at most 8 characters, so a full 8-character source needs no terminator: "texture12"
// becomes "TEXTURE1". The zero fill matters because names are compared and hashed as fixed 8-byte
// blocks.
void W_UpperName(char dest[8], const char *name) {
    int i = 0;
    for (; i < 8 && name[i]; i++) dest[i] = W_Upper(name[i]);
    for (; i < 8; i++) dest[i] = 0;
}

static inline bool W_SameName(const char *a, const char *b) { return memcmp(a, b, 8) == 0; }

//
// Adding files.
//

static void W_GrowLumps(int count) {
    // Makes room for count more entries but leaves numlumps alone; W_NewLump or the caller
    // advances it. The array may move, so pointers into it must be fetched again afterwards.
    lumpinfo = (LumpInfo *)M_Realloc(lumpinfo, (size_t)(numlumps + count) * sizeof(LumpInfo));
}

// The room must already have been made with W_GrowLumps. The hash links stay at -1 until
// W_BuildHash runs.
static LumpInfo *W_NewLump(int handle, int32_t position, int32_t size, const char *name) {
    LumpInfo *l = &lumpinfo[numlumps++];
    W_UpperName(l->name, name);
    l->handle = handle;
    l->position = position;
    l->size = size;
    l->next = -1;
    l->hashhead = -1;
    l->nspace = ns_global;
    return l;
}

static int W_AddOpenFile(FILE *file, const char *path, int64_t length) {
    wadfiles = (WadFile *)M_Realloc(wadfiles, (size_t)(numwadfiles + 1) * sizeof(WadFile));
    wadfiles[numwadfiles] = {file, M_CopyString(path), length, COLOURS_UNKNOWN, {}};
    // The old count is the new file's index, which becomes the handle of its lumps.
    return numwadfiles++;
}

// Closes the file as well as reporting it, so a caller must return without touching it again.
static void W_SkipFile(FILE *file, const char *path, const char *reason) {
    I_Print("\nW_AppendFile: %s %s; file skipped\n", path, reason);
    fclose(file);
}

// Reads and checks a WAD directory; false when the file is damaged (reported, closed).
static bool W_AddDirectory(FILE *file, const char *path, const char *found, int64_t length,
                           const byte *header) {
    int32_t count = W_LE32(header + 4);
    int32_t dirofs = W_LE32(header + 8);
    // Written as a subtraction because numlumps + count could overflow an int when the file claims
    // a huge count.
    if (count < 0 || count > MAXLUMPS - numlumps) {
        W_SkipFile(file, path, "has an impossible number of lumps");
        return false;
    }
    // Needs 64 bits: an accepted count can make the directory about a gigabyte long, and adding an
    // offset near 2 GB would exceed 32 bits.
    if (dirofs < 0 || (int64_t)dirofs + (int64_t)count * 16 > length) {
        W_SkipFile(file, path, "has its directory outside the file");
        return false;
    }
    // The runtime heap, not the zone: a damaged file may claim a directory larger than the zone.
    size_t dirsize = (size_t)count * 16;
    byte *dir = (byte *)M_Alloc(dirsize);
    if (fseek(file, dirofs, SEEK_SET) != 0 || fread(dir, 1, dirsize, file) != dirsize) {
        free(dir);
        W_SkipFile(file, path, "could not be read");
        return false;
    }
    // The whole directory is checked before anything is added, so a rejected file leaves no
    // entries and no handle behind.
    for (int32_t i = 0; i < count; i++) {
        const byte *e = dir + (size_t)i * 16;
        int32_t pos = W_LE32(e), size = W_LE32(e + 4);
        // Empty lumps (markers) may carry any offset; others must lie inside the file.
        if (size < 0 || (size > 0 && (pos < 0 || (int64_t)pos + size > length))) {
            free(dir);
            W_SkipFile(file, path, "has a lump outside the file");
            return false;
        }
    }
    I_Print(" (%d lumps)", (int)count);
    // From here the file belongs to the table and must no longer be closed on its own.
    int handle = W_AddOpenFile(file, found, length);
    W_GrowLumps(count);
    for (int32_t i = 0; i < count; i++) {
        const byte *e = dir + (size_t)i * 16;
        char name[9];
        memcpy(name, e + 8, 8);
        name[8] = 0;
        int32_t size = W_LE32(e + 4);
        // An empty lump gets position 0, since its stored offset was not checked.
        W_NewLump(handle, size ? W_LE32(e) : 0, size, name);
    }
    free(dir);
    return true;
}

void W_AppendFile(const char *given) {
    char path[1024], found[1024];
    FILE *file = nullptr;
    // The longest name let through has 1019 characters; with ".wad" and the terminator that fills
    // the 1024 bytes exactly.
    if (strlen(given) < sizeof(path) - 4) {  // room for ".wad"; a cut name could open another file
        snprintf(path, sizeof(path), "%s", given);
        M_FixSlashes(path);
        M_AddExtensionIfNone(path, sizeof(path), ".wad");
        // Only a regular file: opening a FIFO or a device would wait or read for ever.
        if (I_FindFile(path, found, sizeof(found)) && I_FileKind(found) == FK_REGULAR)
            file = fopen(found, "rb");
    }
    if (!file) {
        I_Print(" couldn't open %s\n", given);
        return;
    }
    I_Print(" adding %s", path);
    // Must come before the length query, because setvbuf is only allowed before other operations
    // on the stream.
    setvbuf(file, nullptr, _IONBF, 0);  // lumps are read whole; a buffer would only copy them twice

    int64_t length = M_FileLength(file);
    byte header[12];
    size_t got = length >= 0 && fseek(file, 0, SEEK_SET) == 0 ? fread(header, 1, sizeof(header), file) : 0;
    if (length < 0) {
        W_SkipFile(file, path, "could not be read");
        return;
    }
    // Testing got first keeps unread header bytes out of the comparison. A file of two or three
    // bytes cannot be a WAD and is added as a single lump.
    bool wad = got >= 4 && (!memcmp(header, "IWAD", 4) || !memcmp(header, "PWAD", 4));
    if (wad && got < sizeof(header)) {
        W_SkipFile(file, path, "is shorter than a WAD header");
        return;
    }
    if (wad) {
        if (!W_AddDirectory(file, path, found, length, header)) return;
    } else {
        // A lump's size is a signed 32-bit field, which sets the limit for a file taken whole.
        if (length > 0x7fffffff || numlumps >= MAXLUMPS) {
            W_SkipFile(file, path, "is too large for a lump");
            return;
        }
        char base[1024];
        M_BaseName(path, base, sizeof(base));
        int handle = W_AddOpenFile(file, found, length);
        W_GrowLumps(1);
        W_NewLump(handle, 0, (int32_t)length, base);
    }
    I_Print("\n");
}

//
// Namespaces.
//

// A lump matches a marker when it is still global and carries the marker's name,
// or the marker's name behind a doubled first letter (SS_START, FF_END).
static bool W_MatchesMarker(const LumpInfo *l, const char *marker) {
    // Lumps already gathered by an earlier W_SortNamespace pass no longer count, so a name inside
    // the sprite section cannot open or close a flat section.
    if (l->nspace != ns_global) return false;
    // For "SS_START" the first letters agree and the seven bytes from the second letter on equal
    // "S_START".
    return W_SameName(l->name, marker) || (l->name[0] == marker[0] && !memcmp(l->name + 1, marker, 7));
}

// With handle -1 and size 0 the marker belongs to no file, and the reading code treats it as
// empty.
static LumpInfo W_MarkerLump(const char *name) {
    LumpInfo l;
    W_UpperName(l.name, name);
    l.handle = -1;
    l.position = 0;
    l.size = 0;
    l.next = -1;
    l.hashhead = -1;
    l.nspace = ns_global;
    return l;
}

// Gathers every section between start and end markers into one run at the end
// of the directory, between one pair of markers, in namespace nspace.
static void W_SortNamespace(const char *startname, const char *endname, int nspace) {
    char start[8], end[8];
    W_UpperName(start, startname);
    W_UpperName(end, endname);

    // Flats with more end markers than start markers: every flat-sized lump up
    // to the last end marker belongs to the section.
    bool tolerant = false;
    int tolerantend = -1;
    if (nspace == ns_flats && !M_FindArg("-noflathack")) {
        int starts = 0, ends = 0, laststart = -1, lastend = -1;
        for (int i = 0; i < numlumps; i++) {
            if (W_MatchesMarker(&lumpinfo[i], start)) starts++, laststart = i;
            if (W_MatchesMarker(&lumpinfo[i], end)) ends++, lastend = i;
        }
        // A start marker behind the last end marker has no partner, so it is left out of the
        // balance. With F_START, F_END and then a lone FF_END, d is 1 - 2 - 0 = -1, and tolerance
        // is switched on.
        int d = starts - ends - (laststart > lastend ? 1 : 0);
        if (d < 0) tolerant = true, tolerantend = lastend;
    }

    std::vector<LumpInfo> kept, section;
    kept.reserve((size_t)numlumps);
    bool inside = false;
    for (int i = 0; i < numlumps; i++) {
        LumpInfo l = lumpinfo[i];
        // In this mode the size alone decides: 4096 bytes is one 64x64 flat. Other lumps, inner
        // markers included, stay outside the section, and a change of file does not end it.
        if (inside && tolerant) {
            if (i == tolerantend) {
                inside = tolerant = false;
            } else if (l.size == 4096) {
                l.nspace = nspace;
                section.push_back(l);
            } else {
                kept.push_back(l);
            }
            continue;
        }
        if (inside) {
            // A section never spans files: a new file ends it, and its lump is
            // then taken as any lump outside a section.
            if (i == 0 || l.handle == lumpinfo[i - 1].handle) {
                // Neither kind of marker is copied here, since the merged section gets a single
                // new pair.
                if (W_MatchesMarker(&l, end)) {
                    inside = false;
                } else if (!W_MatchesMarker(&l, start)) {
                    l.nspace = nspace;
                    section.push_back(l);
                }
                continue;
            }
            // Control falls through to the start test, so a start marker at the head of the new
            // file opens a section at once.
            inside = false;
        }
        if (W_MatchesMarker(&l, start)) {
            inside = true;
            // The new start marker is added only once, so an empty section vector later means that
            // no start marker was found. Further sections are appended in directory order, which
            // keeps later files' lumps behind earlier ones.
            if (section.empty()) section.push_back(W_MarkerLump(startname));
        } else {
            kept.push_back(l);
        }
    }
    if (section.empty()) return;

    int total = (int)(kept.size() + section.size() + 1);
    // The directory can grow: S_START and one lump without an end marker are two entries before
    // and three after. The array is fetched only after this call because it may have moved.
    if (total > numlumps) W_GrowLumps(total - numlumps);
    LumpInfo *out = lumpinfo;
    memcpy(out, kept.data(), kept.size() * sizeof(LumpInfo));
    memcpy(out + kept.size(), section.data(), section.size() * sizeof(LumpInfo));
    out[total - 1] = W_MarkerLump(endname);
    numlumps = total;
}

//
// The name hash.
//

unsigned W_NameHash(const char name[8]) {
    // Signed characters are forced so that bytes above 127 hash alike on every platform. "MAP01"
    // goes 77, 77*3+65 = 296, 672, 1392, 2833, and stops at the zero.
    const signed char *n = (const signed char *)name;
    int h = n[0];
    for (int i = 1; i < 7 && n[i]; i++) {
        h = h * (i == 1 ? 3 : 2) + n[i];
        // The eighth byte is mixed in only when the first seven are all non-zero.
        if (i == 6) h = h * 2 + n[7];
    }
    return (unsigned)h;
}

// Must not be called with an empty directory. The bucket depends on numlumps, so chains are only
// good for the count they were built with.
static unsigned W_HashBucket(const char *name) { return W_NameHash(name) % (unsigned)numlumps; }

// Each lump is put at the head of its chain, so of two equal names at 5 and 900 the search meets
// 900 first. This is what lets later files override earlier ones.
static void W_BuildHash() {
    for (int i = 0; i < numlumps; i++) lumpinfo[i].hashhead = -1;
    for (int j = 0; j < numlumps; j++) {
        unsigned b = W_HashBucket(lumpinfo[j].name);
        lumpinfo[j].next = lumpinfo[b].hashhead;
        lumpinfo[b].hashhead = j;
    }
}

void W_InitMultipleFiles(const char *const *files) {
    for (; *files; files++) W_AppendFile(*files);
    if (!numlumps) I_DieWithError("W_InitMultipleFiles: no files found");
    for (int i = 0; i < numlumps; i++) lumpinfo[i].nspace = ns_global;
    W_SortNamespace("S_START", "S_END", ns_sprites);
    W_SortNamespace("F_START", "F_END", ns_flats);
    W_SortNamespace("C_START", "C_END", ns_colormaps);
    W_BuildHash();
    size_t bytes = (size_t)numlumps * sizeof(void *);
    lumpcache = (void **)Z_Malloc(bytes, PU_STATIC, nullptr);
    // A null slot means "not cached", so the table must start out zeroed.
    memset(lumpcache, 0, bytes);
    lumptranslated = (byte *)M_Calloc((size_t)numlumps, 1);
}

void W_Shutdown() {
    if (lumpcache) {
        // The blocks go before the table, because each block's owner is a slot inside it.
        for (int i = 0; i < numlumps; i++)
            if (lumpcache[i]) Z_Free(lumpcache[i]);
        Z_Free(lumpcache);
    }
    for (int i = 0; i < numwadfiles; i++) {
        fclose(wadfiles[i].file);
        free(wadfiles[i].path);
    }
    free(wadfiles);
    free(lumpinfo);
    free(lumptranslated);
    lumptranslated = nullptr;
    wadfiles = nullptr;
    numwadfiles = 0;
    lumpinfo = nullptr;
    lumpcache = nullptr;
    numlumps = 0;
}

//
// Lookup.
//

int W_LookupLump(const char *name, int nspace) {
    // An empty directory has no buckets, and the modulo in W_HashBucket would divide by zero.
    if (!numlumps) return -1;
    char upper[8];
    W_UpperName(upper, name);
    for (int i = lumpinfo[W_HashBucket(upper)].hashhead; i != -1; i = lumpinfo[i].next)
        if (lumpinfo[i].nspace == nspace && W_SameName(lumpinfo[i].name, upper)) return i;
    return -1;
}

int W_CheckNumForName(const char *name) { return W_LookupLump(name, ns_global); }

int W_GetNumForName(const char *name) {
    int i = W_LookupLump(name, ns_global);
    if (i == -1) I_RecoverableError("W_GetNumForName: %.8s not found!", name);
    return i;
}

// Scans in directory order, so it finds the earliest lump first, unlike W_LookupLump. Start with
// *lastlump at 0 or negative and repeat the call until it returns -1 to visit every lump of that
// name.
int W_NextLumpNamed(const char *name, int *lastlump) {
    char upper[8];
    W_UpperName(upper, name);
    for (int i = *lastlump < 0 ? 0 : *lastlump; i < numlumps; i++) {
        if (W_SameName(lumpinfo[i].name, upper)) {
            *lastlump = i + 1;
            return i;
        }
    }
    *lastlump = numlumps;
    return -1;
}

// The cast turns a negative number into a huge one, so a single comparison rejects both ends of
// the range.
static inline bool W_ValidLump(int lump) { return (unsigned)lump < (unsigned)numlumps; }

bool W_LumpNameIs(int lump, const char *name) {
    if (!W_ValidLump(lump)) return false;
    char upper[8];
    W_UpperName(upper, name);
    return W_SameName(lumpinfo[lump].name, upper);
}

void W_CopyLumpName(char dest[9], int lump) {
    if (!W_ValidLump(lump)) {
        dest[0] = 0;
        return;
    }
    memcpy(dest, lumpinfo[lump].name, 8);
    dest[8] = 0;
}

void W_SetLumpNamespace(int lump, int nspace) {
    // The namespace takes no part in the hash, so lookups follow the change without W_RebuildHash.
    if (W_ValidLump(lump)) lumpinfo[lump].nspace = nspace;
}

void W_RenameLump(int lump, const char *name) {
    if (W_ValidLump(lump)) W_UpperName(lumpinfo[lump].name, name);
}

void W_RebuildHash() {
    if (numlumps) W_BuildHash();
}

const char *W_LumpFileName(int lump) {
    if (!W_ValidLump(lump) || lumpinfo[lump].handle < 0) return "";
    return wadfiles[lumpinfo[lump].handle].path;
}

//
// Reading and caching.
//

int W_LumpLength(int lump) {
    // The array access below counts on I_RecoverableError not returning.
    if (!W_ValidLump(lump)) I_RecoverableError("W_LumpLength: %i >= numlumps", lump);
    return lumpinfo[lump].size;
}

// Reads a lump's data; returns the bytes read.
static int W_ReadLumpData(int lump, void *dest) {
    const LumpInfo *l = &lumpinfo[lump];
    // For an empty lump the 0 equals its size, so callers that compare the two do not see an
    // error.
    if (l->size <= 0 || l->handle < 0) return 0;
    FILE *f = wadfiles[l->handle].file;
    if (fseek(f, l->position, SEEK_SET) != 0) return 0;
    return (int)fread(dest, 1, (size_t)l->size, f);
}

// dest must hold W_LumpLength bytes. This goes past the cache, so it delivers the bytes as stored
// in the file, without any picture translation.
void W_ReadLump(int lump, void *dest) {
    if (!W_ValidLump(lump)) I_RecoverableError("W_ReadLump: %i >= numlumps", lump);
    int got = W_ReadLumpData(lump, dest);
    if (got < lumpinfo[lump].size)
        I_RecoverableError("W_ReadLump: only read %i of %i on lump %i", got, lumpinfo[lump].size, lump);
}

void *W_CacheLumpNum(int lump, int tag) {
    if (!W_ValidLump(lump)) I_RecoverableError("W_CacheLumpNum: %u >= numlumps", (unsigned)lump);
    if (lumpcache[lump]) {
        // The zone header lies directly before the contents; its id is checked before the tag is
        // changed, to catch a damaged block or a stray pointer.
        const MemBlock *block = (const MemBlock *)((const byte *)lumpcache[lump] - ZONE_HEADER);
        if (block->id != ZONEID) I_DieWithError("Z_CT at %s:%i", __FILE__, __LINE__);
        // A cache hit takes the new caller's tag, so the latest request decides how long the block
        // is kept.
        Z_ChangeTag(lumpcache[lump], tag);
        return lumpcache[lump];
    }
    int size = lumpinfo[lump].size;
    // The extra byte holds the closing zero. The cache slot is passed as the block's owner, and
    // that is how it comes to point at the data; nothing else here sets it.
    byte *data = (byte *)Z_Malloc((size_t)size + 1, tag, &lumpcache[lump]);
    int got = W_ReadLumpData(lump, data);
    if (got < size) {
        // Leave no half-read block in the cache.
        Z_Free(data);
        I_RecoverableError("W_ReadLump: only read %i of %i on lump %i", got, size, lump);
    }
    data[size] = 0;
    // Freshly read contents are in the file's own colours again. Without this reset a picture
    // purged and read anew would never be translated.
    if (lumptranslated) lumptranslated[lump] = 0;
    return data;
}

void *W_CacheNamedLump(const char *name, int tag) { return W_CacheLumpNum(W_GetNumForName(name), tag); }

bool W_ReadLumpPart(int lump, int offset, int size, void *dest) {
    if (!W_ValidLump(lump)) I_RecoverableError("W_ReadLumpPart: %i >= numlumps", lump);
    const LumpInfo *l = &lumpinfo[lump];
    // Comparing with the remainder avoids overflow in offset + size. In a lump of 100 bytes,
    // offset 90 leaves 10, so a size of 20 is refused; an offset beyond the end leaves a negative
    // remainder and is refused too.
    if (offset < 0 || size < 0 || size > l->size - offset) return false;
    if (!size) return true;
    // A cached picture may already be translated, so these bytes can differ from those in the
    // file.
    if (lumpcache[lump]) {
        memcpy(dest, (const byte *)lumpcache[lump] + offset, (size_t)size);
        return true;
    }
    if (l->handle < 0) return false;
    FILE *f = wadfiles[l->handle].file;
    if (fseek(f, (long)l->position + offset, SEEK_SET) != 0 ||
        fread(dest, 1, (size_t)size, f) != (size_t)size)
        I_RecoverableError("W_ReadLumpPart: could not read %i bytes of lump %i", size, lump);
    return true;
}

//
// Per-file lookup.
//

int W_LumpFile(int lump) { return W_ValidLump(lump) ? lumpinfo[lump].handle : -1; }

int W_FindLumpInFile(const char *name, int file) {
    if (file < 0) return -1;
    char upper[8];
    W_UpperName(upper, name);
    // Runs backwards so that the last lump of the name wins, as in W_LookupLump.
    for (int i = numlumps - 1; i >= 0; i--)
        if (lumpinfo[i].handle == file && W_SameName(lumpinfo[i].name, upper)) return i;
    return -1;
}

//
// Pictures drawn in another palette.
//

// The maps of a file's pictures, made when the file's first picture is read; null when its
// pictures are already in the game palette's colours.
static const byte *W_FileMaps(int file) {
    if (file < 0) return nullptr;
    WadFile &w = wadfiles[file];
    if (w.colours == COLOURS_UNKNOWN) {
        // Settled before the attempt, so a file without its own palette, or one whose maps are not
        // made, is not examined again for each picture.
        w.colours = COLOURS_GAME;
        int own = W_FindLumpInFile("FILEPAL", file), game = W_CheckNumForName("PLAYPAL");
        if (own >= 0 && game >= 0) {
            std::vector<byte> owncolours((size_t)W_LumpLength(own)), gamecolours((size_t)W_LumpLength(game));
            // Read straight into local buffers, so the palettes take no cache slots or zone
            // memory.
            W_ReadLumpPart(own, 0, (int)owncolours.size(), owncolours.data());
            W_ReadLumpPart(game, 0, (int)gamecolours.size(), gamecolours.data());
            if (V_MakePictureMaps(owncolours.data(), (int)owncolours.size(), gamecolours.data(),
                                  (int)gamecolours.size(), w.maps))
                w.colours = COLOURS_OWN;
        }
    }
    return w.colours == COLOURS_OWN ? w.maps : nullptr;
}

// Works in place on the cached block, so later W_CacheLumpNum callers see the translated colours
// as well. W_InitMultipleFiles must have run, since lumptranslated is used without a null check.
void *W_CachePicture(int lump, int tag, PictureForm form) {
    byte *data = (byte *)W_CacheLumpNum(lump, tag);
    if (!lumptranslated[lump]) {
        // Set even when the file has no maps, which spares later calls the question until the lump
        // is read again.
        lumptranslated[lump] = 1;
        if (const byte *maps = W_FileMaps(lumpinfo[lump].handle))
            V_TranslatePicture(data, (size_t)lumpinfo[lump].size, form, maps);
    }
    return data;
}
