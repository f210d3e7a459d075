// mini_game: a small base data file and compiled maps, for tests and benchmarks that load levels.
#include "mini_game.h"

#include <cstdio>

#include "map_compile.h"
#include "map_source.h"

// A grey ramp palette repeated 14 times and a plain light-level colormap.
static void AddPalette(WadWriter &wad) {
    std::vector<uint8_t> pal;
    for (int p = 0; p < 14; p++)
        for (int i = 0; i < 256; i++) {
            // Red rises, blue falls and green wraps, so entries differ: entry 40 is (40, 24, 215),
            // as 280 & 255 is 24.
            pal.push_back((uint8_t)i);
            pal.push_back((uint8_t)(i * 7 & 255));
            pal.push_back((uint8_t)(255 - i));
        }
    wad.add("PLAYPAL", pal);
    std::vector<uint8_t> cmap;
    for (int level = 0; level < 34; level++)
        for (int i = 0; i < 256; i++) cmap.push_back((uint8_t)(level < 32 ? (i * (32 - level)) / 32 : 0));
    wad.add("COLORMAP", cmap);
}

// A solid picture in the column format: one post per column of at most 128 rows.
static std::vector<uint8_t> SolidPatch(int width, int height, uint8_t colour) {
    std::vector<uint8_t> p;
    PutLE16(p, width);
    PutLE16(p, height);
    PutLE16(p, 0);
    PutLE16(p, 0);
    size_t table = p.size();
    // Room for the column offsets, filled in below as each column's start becomes known. At width
    // 64 the first column starts at 8 + 256 = 264.
    p.resize(table + 4 * (size_t)width);
    for (int x = 0; x < width; x++) {
        uint32_t at = (uint32_t)p.size();
        for (int k = 0; k < 4; k++) p[table + 4 * (size_t)x + k] = (uint8_t)(at >> (8 * k));
        // A height of 256 gives two posts, at rows 0 and 128, so the top still fits in a byte.
        for (int top = 0; top < height; top += 128) {
            int len = height - top < 128 ? height - top : 128;
            p.push_back((uint8_t)top);
            p.push_back((uint8_t)len);
            // A padding byte on each side of the pixels, not drawn; a post takes its length plus 4
            // bytes.
            p.push_back(colour);
            for (int y = 0; y < len; y++) p.push_back((uint8_t)(colour + (x ^ y) % 8));
            p.push_back(colour);
        }
        // Ends the column's posts.
        p.push_back(0xff);
    }
    return p;
}

void AddMiniBaseLumps(WadWriter &wad) {
    AddPalette(wad);
    // One patch per texture; the tall one is a sky taller than the 128 rows a short sky has.
    const struct {
        const char *texture, *patch;
        int height;
        uint8_t colour;
    } walls[] = {{"WALL1", "WALLP", 128, 96}, {"DOOR1", "DOORP", 128, 160}, {"SKYTALL", "SKYTALLP", 256, 40}};
    const int count = (int)(sizeof(walls) / sizeof(walls[0]));
    std::vector<uint8_t> pnames;
    PutLE32(pnames, count);
    // The order here gives the patch numbers that the texture entries use below.
    for (const auto &w : walls) PutName8(pnames, w.patch);
    wad.add("PNAMES", pnames);

    std::vector<uint8_t> tex;
    PutLE32(tex, count);
    size_t offsets = tex.size();
    tex.resize(offsets + 4 * (size_t)count);
    for (int i = 0; i < count; i++) {
        // Offsets count from the start of the lump. An entry with one patch takes 32 bytes, so the
        // three start at 16, 48 and 80.
        uint32_t at = (uint32_t)tex.size();
        for (int k = 0; k < 4; k++) tex[offsets + 4 * i + k] = (uint8_t)(at >> (8 * k));
        PutName8(tex, walls[i].texture);
        PutLE32(tex, 0);
        PutLE16(tex, 64);
        PutLE16(tex, walls[i].height);
        PutLE32(tex, 0);
        PutLE16(tex, 1);
        PutLE16(tex, 0);
        PutLE16(tex, 0);
        // Texture i uses patch i, since both lists are made from walls.
        PutLE16(tex, i);
        PutLE16(tex, 1);
        PutLE16(tex, 0);
    }
    wad.add("TEXTURE1", tex);
    for (const auto &w : walls) wad.add(w.patch, SolidPatch(64, w.height, w.colour));

    wad.add("F_START");
    for (const char *f : {"FLOOR1", "CEIL1", "F_SKY1", "-NOFLAT-"}) {
        std::vector<uint8_t> flat(4096);
        // Stripes 8 pixels wide, starting from the code of the name's first letter: FLOOR1 uses
        // colours 70 to 77.
        for (size_t i = 0; i < flat.size(); i++) flat[i] = (uint8_t)(f[0] + (i % 64) / 8);
        wad.add(f, flat);
    }
    wad.add("F_END");

    // One picture for all angles of the sprites tests place.
    wad.add("S_START");
    for (const char *sp : {"PLAYA0", "TROOA0", "SHOTA0", "NUX1A0", "BON1A0"})
        wad.add(sp, SolidPatch(16, 32, 200));
    wad.add("S_END");
}

bool AddCompiledMap(WadWriter &wad, const std::string &source, std::string *error) {
    MapData map;
    std::string message;
    // Lumps are added only once the source has parsed; either step leaves its reason in message.
    if (MS_ParseMap(source, "test map", map, message) && MC_AddMapLumps(map, wad, message)) return true;
    fprintf(stderr, "AddCompiledMap: %s\n", message.c_str());
    if (error) *error = message;
    return false;
}

// Returns the path, or an empty string if a map or the write fails. The directory and name are
// joined as they are, so dir must end in a slash.
std::string WriteMiniGame(const std::string &dir, const std::vector<std::string> &mapsources,
                          const std::string &name, const std::function<void(WadWriter &)> &edit) {
    WadWriter wad;
    wad.iwad = true;
    AddMiniBaseLumps(wad);
    for (const std::string &src : mapsources)
        if (!AddCompiledMap(wad, src)) return "";
    // Runs after the maps are in, so lumps it adds come last.
    if (edit) edit(wad);
    std::string path = dir + name;
    return wad.write(path) ? path : "";
}
