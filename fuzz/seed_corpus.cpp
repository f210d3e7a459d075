// seed_corpus: the first inputs of every fuzz target, cut from data files in the form each target
// reads: seed_corpus OUTDIR FILE... writes OUTDIR/<target>/<n>. A FILE is a WAD (its lumps are
// used), a map source (".txt"), or any other file a target takes whole (named by its extension:
// ".cfg" a configuration, ".lmp" a demo, ".vsg" a savegame).
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "wad_reader.h"
#include "wad_writer.h"

// Turns each file into byte strings laid out as the fuzz targets cut their input, and writes them
// through one function that numbers the seeds of each target. Fixed seeds come first, then the
// files in command-line order. A WAD is parsed and its lumps are recombined: some seeds join
// several lumps with length prefixes, others are one lump unchanged. A layout here must match what
// its target reads, so a change in one needs the same change in the other.
typedef std::vector<uint8_t> Bytes;

static std::string outdir;
// The next seed number of each target, shared by all files of a run; a target not seen before
// starts at 0.
static std::map<std::string, int> counts;

static void Seed(const std::string &target, const Bytes &data) {
    std::string dir = outdir + "/" + target;
    // The result is ignored because the directory usually exists already. If it could not be made,
    // the open below fails and the seed is dropped.
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/seed-" + std::to_string(counts[target]++);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

static Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Words each ended by a zero byte.
static std::string Words(std::initializer_list<const char *> words) {
    std::string out;
    // The zero is added as a character, since appending it as a C string would add nothing.
    for (const char *w : words) out += std::string(w) + '\0';
    return out;
}

static void Append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

// A chunk as most targets cut their input: a 16-bit little-endian length and that many bytes.
static void Chunk16(Bytes &out, const Bytes &data) {
    // Longer data is cut so that the length always matches the bytes that follow: 70000 bytes
    // become 65535.
    size_t len = data.size() < 0xFFFF ? data.size() : 0xFFFF;
    PutLE16(out, (int)len);
    out.insert(out.end(), data.begin(), data.begin() + (long)len);
}

static void Chunk24(Bytes &out, const Bytes &data) {
    size_t len = data.size() < 0xFFFFFF ? data.size() : 0xFFFFFF;
    // Low byte first: a length of 64000 (0x00FA00) is written as 00 FA 00.
    for (int i = 0; i < 3; i++) out.push_back((uint8_t)(len >> (8 * i)));
    out.insert(out.end(), data.begin(), data.begin() + (long)len);
}

static bool Starts(const std::string &name, const char *prefix) {
    return !name.compare(0, strlen(prefix), prefix);
}

static bool HasMagic(const Bytes &data, const char *magic) {
    // The size is tested first, so a shorter file or lump is never read past its end.
    return data.size() >= 4 && !memcmp(data.data(), magic, 4);
}

static const char *const maplumps[] = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                       "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};

// A map's lumps after its marker, in the order of maplumps (and BEHAVIOR).
static void SeedMap(const WadContents &wad, size_t marker) {
    Bytes in;
    std::map<std::string, const Bytes *> found;
    // Eleven lumps at most belong to a map: the ten of maplumps and BEHAVIOR. They are found by
    // name, so their order in the WAD does not matter here.
    for (size_t i = marker + 1; i < wad.lumps.size() && i <= marker + 11; i++)
        found[wad.lumps[i].name] = &wad.lumps[i].data;
    bool extended = found.count("BEHAVIOR") != 0;
    in.push_back(extended ? 1 : 0);
    static const Bytes none;
    // A lump the map lacks becomes an empty chunk, which keeps the later ones in their places.
    for (const char *name : maplumps) Chunk16(in, found.count(name) ? *found[name] : none);
    if (extended) Chunk16(in, *found["BEHAVIOR"]);
    Seed("fuzz_mapload", in);
    // The map alone in a WAD of its own.
    WadWriter one;
    one.add(wad.lumps[marker].name);
    for (size_t i = marker + 1; i < wad.lumps.size() && i <= marker + 11; i++) {
        const std::string &name = wad.lumps[i].name;
        bool maplump = name == "BEHAVIOR";
        for (const char *m : maplumps) maplump |= name == m;
        // The first other name, such as the next map's marker, ends the map.
        if (!maplump) break;
        one.add(name, wad.lumps[i].data);
    }
    Seed("fuzz_maprender", one.bytes());
}

static void SeedWad(const std::string &path, const Bytes &file) {
    WadContents wad;
    std::string error;
    if (!WAD_Parse(file, wad, error)) {
        fprintf(stderr, "seed_corpus: %s: %s\n", path.c_str(), error.c_str());
        return;
    }
    // Only files under 1 MiB are seeds as a whole; the lumps of larger ones are still used below.
    if (file.size() < (1 << 20)) {
        Seed("fuzz_wad", file);
        Seed("fuzz_iwad", file);
    }
    const WadLump *switches = wad.find("SWITCHES"), *animated = wad.find("ANIMATED"),
                  *animdefs = wad.find("ANIMDEFS");
    if (switches || animated || animdefs) {
        Bytes in;
        Chunk16(in, switches ? switches->data : Bytes());
        Chunk16(in, animated ? animated->data : Bytes());
        // The last part has no length before it: it runs to the end of the input.
        if (animdefs) Append(in, animdefs->data);
        Seed("fuzz_animdefs", in);
    }
    const WadLump *sndinfo = wad.find("SNDINFO"), *sndseq = wad.find("SNDSEQ");
    if (sndinfo || sndseq) {
        Bytes in = sndinfo ? sndinfo->data : Bytes();
        // The zero is written even when one text is absent, because fuzz_sndinfo splits its input
        // at the first zero byte. Without SNDINFO the seed starts with the zero, and the first
        // text is empty.
        in.push_back(0);
        if (sndseq) Append(in, sndseq->data);
        Seed("fuzz_sndinfo", in);
    }
    // The font: a text, settings, CONCHARS, CRGOLD and the glyphs.
    const WadLump *conchars = wad.find("CONCHARS"), *glyph = wad.find("STCFN065");
    if (conchars || glyph) {
        Bytes in;
        // The literal is split because D is a hex digit and would otherwise be read as part of the
        // \x8a escape.
        Chunk16(in, Text("HELLO \x8a"
                         "Dworld\nA-B! \x8a+x"));
        Chunk16(in, Bytes{0, 247, 30, 20, 80, 0});
        Chunk16(in, conchars ? conchars->data : Bytes());
        const WadLump *gold = wad.find("CRGOLD");
        Chunk16(in, gold ? gold->data : Bytes());
        for (int c = 33; c <= 95; c++) {
            char name[16];
            snprintf(name, sizeof(name), "STCFN%03d", c);
            if (const WadLump *g = wad.find(name)) {
                // A glyph's chunk is preceded by its index from 33: STCFN065 gets 32. Glyphs the
                // WAD lacks are left out, so the index cannot be told from the position.
                Chunk16(in, Bytes{(uint8_t)(c - 33)});
                Chunk16(in, g->data);
            }
        }
        Seed("fuzz_font", in);
    }
    // Title pages: as column pictures, and the first as a raw page.
    const WadLump *title = wad.find("TITLEPIC");
    if (title) {
        // The bits fuzz_title reads: 2 is column pictures with an advisor page, 5 is raw pages on
        // the 800x600 screen.
        for (uint8_t settings : {2, 5}) {
            Bytes in{settings};
            for (const char *name : {"TITLEPIC", "CREDIT", "HELP2", "ADVISOR"}) {
                const WadLump *page = wad.find(name);
                Bytes data = page ? page->data : Bytes();
                // Cut or padded with colour 7 to exactly 64000 bytes; a page the WAD lacks becomes
                // a plain one.
                if (settings & 1) data.resize(320 * 200, 7);
                Chunk24(in, data);
            }
            Seed("fuzz_title", in);
        }
    }
    // A skin of the player's frames.
    if (wad.find("PLAYA1")) {
        Bytes in;
        // The record must be the first chunk; the pairs of name and data after it become the lumps
        // that follow the record.
        Chunk16(in, Text("name = \"fuzzy\"\nsprite = PLAY\nface = STF\ndsplpain = dsplpain\n"));
        for (const WadLump &l : wad.lumps)
            if (Starts(l.name, "PLAY") || Starts(l.name, "STFST") || l.name == "DSPLPAIN") {
                Chunk16(in, Text(l.name));
                Chunk16(in, l.data);
            }
        Seed("fuzz_skin", in);
    }
    const WadLump *pnames = wad.find("PNAMES"), *texture1 = wad.find("TEXTURE1");
    if (pnames && texture1) {
        Bytes in;
        Chunk16(in, pnames->data);
        Chunk16(in, texture1->data);
        // An empty TEXTURE2, which fuzz_textures leaves out of its WAD.
        Chunk16(in, Bytes());
        for (int p = 0; p < 4; p++) {
            char name[9] = {};
            // The names follow a 4-byte count, 8 bytes each, so name 1 is at offset 12. The ninth
            // byte of the buffer stays zero and ends a name that fills all eight.
            if (pnames->data.size() >= 4 + 8 * (size_t)(p + 1)) memcpy(name, &pnames->data[4 + 8 * p], 8);
            const WadLump *patch = wad.find(name);
            Chunk16(in, patch ? patch->data : Bytes());
        }
        const WadLump *colormap = wad.find("COLORMAP");
        Chunk16(in, colormap ? colormap->data : Bytes());
        // The second copy becomes the FOGMAP lump in fuzz_textures.
        Chunk16(in, colormap ? colormap->data : Bytes());
        Seed("fuzz_textures", in);
    }
    for (size_t i = 0; i < wad.lumps.size(); i++) {
        const std::string &name = wad.lumps[i].name;
        const Bytes &data = wad.lumps[i].data;
        // The length test tells MAP01 from MAPINFO; the other form is that of E1M1.
        if ((name.size() == 5 && Starts(name, "MAP")) ||
            (name.size() == 4 && name[0] == 'E' && name[2] == 'M'))
            SeedMap(wad, i);
        if (name == "BEHAVIOR") Seed("fuzz_acs", data);
        if (name == "MAPINFO") Seed("fuzz_mapinfo", data);
        if (name == "DEHACKED") Seed("fuzz_dehacked", data);
        // The colour name to look up, a zero byte, then the colour list.
        if (name == "X11R6RGB") {
            Bytes in = Text("dark slate gray");
            in.push_back(0);
            Append(in, data);
            Seed("fuzz_palette", in);
        }
        if (name == "MAPINFO" || name == "SNDINFO" || name == "SNDSEQ" || name == "ANIMDEFS" ||
            name == "DEHACKED")
            Seed("fuzz_lexer", data);
        if (Starts(name, "DEMO")) Seed("fuzz_demo", data);
        if (Starts(name, "DS") && data.size() < 65536) Seed("fuzz_soundlump", data);
        // These tests are independent, so one lump can seed several targets: a D_ lump with this
        // header goes to both fuzz_mus and fuzz_music.
        if (HasMagic(data, "MUS\x1a")) Seed("fuzz_mus", data);
        if (HasMagic(data, "MThd")) Seed("fuzz_midi", data);
        if (Starts(name, "D_") || Starts(name, "MUS_")) Seed("fuzz_music", data);
        if (name == "TITLEPIC" || name == "M_SKULL1" || name == "STBAR" || name == "CONCHARS" ||
            name == "TROOA1")
            Seed("fuzz_picture", data);
    }
}

// Seeds that come from no file: command lines with response files, console text, key names.
static void SeedFixed() {
    const std::string lines[] = {
        Words({"-iwad", "sample.wad", "@", "+map", "MAP01"}) +
            "-file a.wad b.wad\n-warp 1 1\n+set dimamount 0.3",
        Words({"extra.wad", "demo.lmp", "patch.deh", "-file", "c.wad", "+set", "v", "a;b"}),
        Words({"@x"}) + "@more -skill 3 +bind k \"echo hi\"",
    };
    for (const std::string &l : lines) Seed("fuzz_argv", Text(l));
    const std::string commands[] = {
        "alias a \"echo $skill; wait 2; a\"; set v \"q\\\"r\"; toggle v",
        "bind a +attack; doublebind mouse1 \"echo two\"; unbind a; bind \\\\ +showscores",
    };
    for (const std::string &c : commands) {
        // The same bytes serve both targets, each command text once with first byte 1 and once
        // with 2.
        for (uint8_t kind : {1, 2}) {
            Bytes in{kind};
            Append(in, Text(c));
            Seed("fuzz_dispatch", in);
            Seed("fuzz_bind", in);
        }
    }
    Seed("fuzz_config", Text(Words({"set dimamount 0.5\nbind k \"echo k\"\nalias go \"map MAP01\"\n"}) +
                             "set fromauto 1; wait 1; alias later echo\n"));
}

static bool ReadWhole(const std::string &path, Bytes &out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return true;
}

static bool EndsWith(const std::string &s, const char *suffix) {
    size_t n = strlen(suffix);
    // The length test keeps the pointer from starting before the string. Case is ignored, so
    // MAP.TXT matches too.
    return s.size() >= n && !strcasecmp(s.c_str() + s.size() - n, suffix);
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: seed_corpus OUTDIR FILE...\n");
        return 2;
    }
    outdir = argv[1];
    mkdir(outdir.c_str(), 0755);
    // Run before any file is read, so these seeds keep the lowest numbers whatever files are
    // given.
    SeedFixed();
    for (int i = 2; i < argc; i++) {
        Bytes file;
        std::string path = argv[i];
        if (!ReadWhole(path, file)) {
            fprintf(stderr, "seed_corpus: cannot read %s\n", path.c_str());
            // An unreadable file is reported and passed over; the exit status is still 0.
            continue;
        }
        // Content is tested before the extension, so a WAD is cut into lumps whatever its name. A
        // file that matches nothing here gives no seed.
        if (HasMagic(file, "IWAD") || HasMagic(file, "PWAD")) SeedWad(path, file);
        else if (EndsWith(path, ".txt")) Seed("fuzz_mapsource", file);
        else if (EndsWith(path, ".cfg")) Seed("fuzz_config", file);
        else if (EndsWith(path, ".lmp")) Seed("fuzz_demo", file);
        else if (EndsWith(path, ".vsg")) {
            // fuzz_savegame takes an even first byte to mean a savegame rather than a snapshot
            // stream.
            Bytes in{0};
            Append(in, file);
            Seed("fuzz_savegame", in);
        }
    }
    for (const auto &c : counts) printf("%-16s %d seeds\n", c.first.c_str(), c.second);
    return 0;
}
