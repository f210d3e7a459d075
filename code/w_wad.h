// w_wad: the WAD file system (opening data files, the merged lump directory, namespaces, name hash, lump cache).
#pragma once
#include <cstddef>
#include <cstdint>

// Namespaces of the lump directory.
enum {
    ns_global = 0,
    ns_sprites = 1,
    ns_flats = 2,
    ns_colormaps = 3,
};

// One entry of the merged directory (32 bytes).
struct LumpInfo {
    char name[8];      // upper case, zero-padded, not terminated when 8 characters long
    int32_t handle;    // index of the open file it came from; -1 for the markers made by sorting
    int32_t position;  // offset of the data in that file
    int32_t size;      // bytes
    int32_t next;      // next entry of the same hash chain, -1 at the end
    int32_t hashhead;  // first entry of the chain whose bucket is this entry's index, -1 when empty
    int32_t nspace;    // ns_global .. ns_colormaps (skins add their own)
};

extern LumpInfo *lumpinfo;
extern int numlumps;
extern void **lumpcache;  // cached contents of each lump, or null

// Opens the files of a null-terminated list in order, sorts the namespaces, builds
// the hash and the cache table. No lump at all is fatal. -noflathack turns off
// the tolerance for flats that have an end marker but no start marker.
void W_InitMultipleFiles(const char *const *files);
// Adds one file: a WAD adds its directory, any other file becomes one lump named
// after it. A name without an extension gets ".wad". A file that cannot be opened
// or is damaged is reported and skipped.
void W_AppendFile(const char *path);
// Closes every file and forgets the directory and the cache (tests and fuzzing).
void W_Shutdown();

// The hash of an upper-cased, zero-padded 8-byte name (lumps and textures use it).
unsigned W_NameHash(const char name[8]);
// Copies a name into 8 bytes: upper-cased (ASCII letters), cut at 8, zero-filled.
void W_UpperName(char dest[8], const char *name);
// Index of the last-added lump of that name in that namespace, or -1.
int W_LookupLump(const char *name, int nspace);
int W_CheckNumForName(const char *name);  // W_LookupLump in ns_global
int W_GetNumForName(const char *name);    // as above; not found is a recoverable error
// Next lump of that exact name (any namespace) at or after *lastlump; sets *lastlump
// behind it. At the end returns -1 with *lastlump = numlumps.
int W_NextLumpNamed(const char *name, int *lastlump);
bool W_LumpNameIs(int lump, const char *name);
void W_CopyLumpName(char dest[9], int lump);  // terminated; empty when lump is out of range
void W_SetLumpNamespace(int lump, int nspace);
// Renames a lump (upper-cased, 8 characters at most); W_RebuildHash makes lookups see it.
void W_RenameLump(int lump, const char *name);
void W_RebuildHash();
const char *W_LumpFileName(int lump);  // path of the file the lump came from, "" for markers

int W_LumpLength(int lump);
void W_ReadLump(int lump, void *dest);  // reads the whole lump
// The cached contents with a zero byte after them, read on first use; the block's
// owner is its cache slot, so purging clears the slot.
void *W_CacheLumpNum(int lump, int tag);
void *W_CacheNamedLump(const char *name, int tag);
// Reads size bytes of a lump from offset (out of the cache when the lump is there); false, with
// nothing read, when they do not lie inside the lump.
bool W_ReadLumpPart(int lump, int offset, int size, void *dest);

//
// Per-file lookup.
//
int W_LumpFile(int lump);  // index of the open file the lump came from, -1 for markers and bad numbers
// The last lump of that name (any namespace) that came from that file, or -1.
int W_FindLumpInFile(const char *name, int file);

//
// Pictures drawn in another palette. A data file that carries "FILEPAL" (768 bytes, the palette its
// pictures are drawn in) has its pictures translated, as they are read into the cache, to the
// nearest colours of the game palette (the last "PLAYPAL") when that differs from its own.
//
enum PictureForm {
    PIC_RAW,         // every byte is a pixel (flats, raw pages)
    PIC_PATCH,       // posts of columns (patches, sprites, fonts)
    PIC_COLORTABLE,  // 256-byte tables from colour to colour (text colours)
};
// W_CacheLumpNum for a picture of that form, in the game palette's colours. A lump is
// translated once per read into the cache, in the form it is first asked for.
void *W_CachePicture(int lump, int tag, PictureForm form);
