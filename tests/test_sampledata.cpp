// The generated data files: every lump the engine looks for, complete textures and sprites, sounds and music.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "art_image.h"
#include "art_palette.h"
#include "art_walls.h"
#include "p_info.h"
#include "sample_names.h"
#include "test_support.h"
#include "wad_reader.h"

namespace {

// The check here is non-fatal, because the ASSERT_ macros need a function that returns void. After
// a failed read the caller therefore still receives whatever w holds, and the reader's own message
// is in the test log.
WadContents Load(const char *name) {
    WadContents w;
    std::string error;
    EXPECT_TRUE(WAD_ReadFile(DataPath(name), w, error)) << error;
    return w;
}

// Nothing here checks bounds, so callers must know that o + 3 lies inside d. The top byte is
// widened to uint32_t before the shift, so a set high bit does not overflow an int; the final cast
// then gives a negative result. The bytes 00 01 00 00 read as 256.
int32_t Le32(const std::vector<uint8_t> &d, size_t o) {
    return (int32_t)(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | (uint32_t)d[o + 3] << 24);
}
// The cast to int16_t sign-extends, which matters for patch offsets inside a texture: the bytes F8
// FF read as -8, not 65528.
int Le16(const std::vector<uint8_t> &d, size_t o) { return (int16_t)(d[o] | d[o + 1] << 8); }

// A name fills up to eight bytes and has no terminator when it uses all of them. The n < 8 test
// comes first, so the ninth byte is never looked at.
std::string Name8(const std::vector<uint8_t> &d, size_t o) {
    size_t n = 0;
    while (n < 8 && d[o + n]) n++;
    return std::string((const char *)&d[o], n);
}

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and plain char may be signed.
    for (char &c : s) c = (char)toupper((unsigned char)c);
    return s;
}

// Lump names between two markers.
std::set<std::string> Namespace(const WadContents &w, const char *start, const char *end) {
    // Names are stored in upper case while the markers are compared exactly as the lump spells
    // them. The set drops duplicates and lump order, so tests that need the data or the order walk
    // w.lumps themselves.
    std::set<std::string> names;
    bool in = false;
    for (const WadLump &l : w.lumps) {
        if (l.name == start) in = true;
        else if (l.name == end) in = false;
        else if (in) names.insert(Upper(l.name));
    }
    return names;
}

// A failed ASSERT_ leaves only this helper, not the test that called it. A loop over many names
// therefore goes on and reports each missing picture in one run.
void ExpectPicture(const WadContents &w, const std::string &name) {
    const WadLump *l = w.find(name);
    ASSERT_NE(l, nullptr) << name;
    ArtIndexed pic;
    EXPECT_TRUE(ART_DecodePatch(l->data, pic)) << name;
}

}  // namespace

TEST(SampleData, BaseFileHasEveryLumpOfStartUpMenusStatusBarIntermissionAndFinale) {
    WadContents s = Load("sample.wad");
    EXPECT_TRUE(s.iwad);
    // Identified as the commercial game with the first mission.
    for (const char *probe : {"E1M1", "E2M1", "E4M1", "ANIMDEFS", "FINAL2", "REDNUX2", "CAMO1", "EXTENDED"})
        EXPECT_EQ(s.find(probe), nullptr) << probe;
    ASSERT_NE(s.find("PLAYPAL"), nullptr);
    // Fourteen palettes of 256 colours at three bytes each: 14 * 768 = 10752 bytes.
    EXPECT_EQ(s.find("PLAYPAL")->data.size(), 14u * 768);
    ASSERT_NE(s.find("COLORMAP"), nullptr);
    // Thirty-four tables with one byte for each of the 256 palette indices, 8704 bytes in all.
    EXPECT_EQ(s.find("COLORMAP")->data.size(), 34u * 256);
    for (const char *n : {"TEXTURE1", "PNAMES", "SWITCHES", "ANIMATED", "WATERMAP", "MAPINFO"})
        EXPECT_NE(s.find(n), nullptr) << n;
    // Every music lump MAPINFO names exists.
    const WadLump *info = s.find("MAPINFO");
    ASSERT_NE(info, nullptr);
    std::string text(info->data.begin(), info->data.end());
    for (size_t at = text.find("music "); at != std::string::npos; at = text.find("music ", at + 1)) {
        // The name runs from just after "music " to the end of the line. With "music D_RUNNIN" at
        // offset 10 the newline is at 24, and 24 - 10 - 6 = 8 characters are taken. On a last line
        // without a newline, find gives npos and substr stops at the end of the text. Trailing
        // blanks would count as part of the name.
        std::string song = text.substr(at + 6, text.find('\n', at) - at - 6);
        EXPECT_NE(s.find(song), nullptr) << song;
    }
    std::vector<std::string> pictures = {
        "TITLEPIC", "CREDIT",   "HELP",     "INTERPIC", "BOSSBACK", "PFUB1",    "PFUB2",    "STBAR",
        "STARMS",   "STTPRCNT", "STTMINUS", "STFBANY",  "STPBANY",  "STFGOD0",  "STFDEAD0", "M_KRAG",
        "M_NGAME",  "M_LOADG",  "M_SAVEG",  "M_OPTION", "M_PSETUP", "M_RDTHIS", "M_QUITG",  "M_EPISOD",
        "M_EPI1",   "M_EPI2",   "M_EPI3",   "M_NEWG",   "M_SKILL",  "M_JKILL",  "M_ROUGH",  "M_HURT",
        "M_ULTRA",  "M_NMARE",  "M_SKULL1", "M_SKULL2", "M_PAUSE",  "WIURH0",   "WIURH1",   "WISPLAT",
        "WIMINUS",  "WIPCNT",   "WIF",      "WIENTER",  "WIOSTK",   "WIOSTS",   "WISCRT2",  "WIOSTI",
        "WIFRGS",   "WICOLON",  "WITIME",   "WISUCKS",  "WIPAR",    "WIKILRS",  "WIVCTMS",  "WIMSTT",
        "STFST01",  "brdr_tl",  "brdr_t",   "brdr_tr",  "brdr_l",   "brdr_r",   "brdr_bl",  "brdr_b",
        "brdr_br",  "ADVISOR",  "CWILV00",  "CWILV01",  "CWILV02",
    };
    char buf[16];
    for (int i = 0; i < 10; i++) {
        for (const char *fmt : {"STTNUM%d", "STYSNUM%d", "WINUM%d", "AMMNUM%d"}) {
            snprintf(buf, sizeof buf, fmt, i);
            pictures.push_back(buf);
        }
    }
    for (int i = 2; i <= 7; i++) pictures.push_back("STGNUM" + std::to_string(i));
    for (int i = 0; i < 6; i++) pictures.push_back("STKEYS" + std::to_string(i));
    for (int i = 0; i <= 6; i++) pictures.push_back("END" + std::to_string(i));
    // The two fonts number the same characters differently: STCFN uses the character code padded
    // to three digits, FONTB counts from 1. 'A' is 65, so it needs STCFN065 and FONTB33.
    for (int c = 33; c <= 95; c++) {
        snprintf(buf, sizeof buf, "STCFN%.3d", c);
        pictures.push_back(buf);
        snprintf(buf, sizeof buf, "FONTB%02d", c - 32);
        pictures.push_back(buf);
    }
    // The 42 faces of the status bar.
    for (int j = 0; j < 5; j++) {
        // Each of the five rounds adds three STFST faces and five others, 40 in all; STFGOD0 and
        // STFDEAD0 from the fixed list above make up the 42.
        for (int k = 0; k < 3; k++) pictures.push_back("STFST" + std::to_string(j) + std::to_string(k));
        for (const char *fmt : {"STFTR%d0", "STFTL%d0", "STFOUCH%d", "STFEVL%d", "STFKILL%d"}) {
            snprintf(buf, sizeof buf, fmt, j);
            pictures.push_back(buf);
        }
    }
    for (const std::string &p : pictures) ExpectPicture(s, p);
    // The full-screen HUD's icons come from the sprites.
    std::set<std::string> sprites = Namespace(s, "S_START", "S_END");
    // The names are looked up in the set taken from between the markers, not with find(), so a
    // lump of the same name elsewhere in the file would not satisfy this.
    for (const char *icon : {"ARM1A0", "ARM2A0", "CLIPA0", "SHELA0", "CELLA0", "ROCKA0", "MEDIA0"})
        EXPECT_TRUE(sprites.count(icon)) << icon;
}

TEST(SampleData, EngineFileHasConsoleFontTextColoursSoundCurveAndCrosshairs) {
    WadContents v = Load("velka.wad");
    EXPECT_FALSE(v.iwad);
    ArtIndexed conchars;
    ASSERT_NE(v.find("CONCHARS"), nullptr);
    // Decoding must succeed before any pixel is read, hence the fatal check.
    ASSERT_TRUE(ART_DecodePatch(v.find("CONCHARS")->data, conchars));
    EXPECT_EQ(conchars.width, 128);
    EXPECT_EQ(conchars.height, 128);
    // The key colour fills every cell's background; the space (cell 32) is all key colour.
    for (int y = 16; y < 24; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(conchars.index[y * 128 + x], 247);
    // Cells are 8 by 8 and 16 to a row of 128 pixels. 'A' is cell 65 = 4 * 16 + 1, so it starts at
    // y = 32, x = 8. Counting the pixels that differ from the key colour shows that something is
    // drawn there without fixing the letter's shape.
    int letter = 0;
    for (int y = 32; y < 40; y++)
        for (int x = 8; x < 16; x++) letter += conchars.index[y * 128 + x] != 247;  // 'A'
    EXPECT_GT(letter, 8);
    for (const ArtTextColor &tc : ArtTextColors) {
        ASSERT_NE(v.find(tc.lump), nullptr) << tc.lump;
        EXPECT_EQ(v.find(tc.lump)->data.size(), 256u) << tc.lump;
    }
    ASSERT_NE(v.find("SNDCURVE"), nullptr);
    const std::vector<uint8_t> &curve = v.find("SNDCURVE")->data;
    // The loop below reads up to index 2025, so a shorter lump has to stop the test here.
    ASSERT_GE(curve.size(), 2026u);
    EXPECT_EQ(curve[0], 127);
    // The curve may stay level but not rise with distance. As it starts at 127, no entry can
    // exceed that.
    for (size_t d = 1; d < 2026; d++) EXPECT_LE(curve[d], curve[d - 1]);
    const WadLump *empty = v.find("DSEMPTY");
    ASSERT_NE(empty, nullptr);
    // Le32 below reads bytes 4 to 7, so the header must be present; asking for more than 8 bytes
    // also demands at least one byte of sound after it.
    ASSERT_GT(empty->data.size(), 8u);
    // The length field counts what follows the eight-byte header: a lump of 1008 bytes must store
    // 1000.
    EXPECT_EQ((size_t)Le32(empty->data, 4), empty->data.size() - 8);
    for (int n = 1; n <= 8; n++) ExpectPicture(v, "XHAIR" + std::to_string(n));
    for (const char *p :
         {"M_OPTTTL", "M_CONTRO", "M_GMPLAY", "M_VIDEO", "M_VIDMOD", "M_MESS", "M_PSTTL", "M_PBOX", "LSLIDE",
          "MSLIDE", "RSLIDE", "CSLIDE", "LITLCURS", "CONBACK", "TELEICON"})
        ExpectPicture(v, p);
    for (const char *n : {"SNDINFO", "SNDSEQ", "X11R6RGB", "SWITCHES"}) EXPECT_NE(v.find(n), nullptr) << n;
    // What base data files of the family may lack: the stand-in, gibs, glow and spark sprites
    // between sprite markers, and the sounds SNDINFO names beyond theirs.
    for (const char *p : {"UNKNA0", "GIB0A0", "GIB7A0", "TLGLA0", "NUX1A0"}) ExpectPicture(v, p);
    EXPECT_NE(v.find("S_START"), nullptr);
    EXPECT_NE(v.find("S_END"), nullptr);
    for (const char *n :
         {"DSJUMP", "DSQUAKE", "DSRAILGF", "DSSECRET", "DSSPARK1", "DSSPARK2", "DSSPARK3", "DSPLPAI2"})
        EXPECT_NE(v.find(n), nullptr) << n;
}

TEST(SampleData, TexturesAreCompleteAndTheListsNameThem) {
    WadContents s = Load("sample.wad");
    const std::vector<uint8_t> &pn = s.find("PNAMES")->data;
    const std::vector<uint8_t> &tx = s.find("TEXTURE1")->data;
    int patches = Le32(pn, 0);
    // PNAMES is a four-byte count followed by eight-byte names, so ten patches take 84 bytes.
    // Matching the exact size also keeps the name reads in the next loop inside the lump.
    ASSERT_EQ(pn.size(), 4 + 8 * (size_t)patches);
    // Kept in PNAMES order, so the patch index in a texture record can subscript this vector
    // directly.
    std::vector<ArtIndexed> pics(patches);
    for (int i = 0; i < patches; i++) {
        std::string n = Name8(pn, 4 + 8 * i);
        const WadLump *l = s.find(n);
        ASSERT_NE(l, nullptr) << n;
        ASSERT_TRUE(ART_DecodePatch(l->data, pics[i])) << n;
    }
    std::set<std::string> textures;
    int count = Le32(tx, 0);
    for (int t = 0; t < count; t++) {
        // After the count, TEXTURE1 holds one four-byte offset per texture, measured from the
        // start of the lump. The fixed part of each record is 22 bytes, and the ten-byte patch
        // entries follow it.
        size_t r = Le32(tx, 4 + 4 * t);
        ASSERT_LT(r + 22, tx.size());
        std::string name = Name8(tx, r);
        textures.insert(name);
        int w = Le16(tx, r + 12), h = Le16(tx, r + 14), parts = Le16(tx, r + 20);
        // One flag per column. A column counts as covered when a patch spans it, whatever the
        // patch's height or vertical position.
        std::vector<bool> covered(w, false);
        for (int p = 0; p < parts; p++) {
            size_t q = r + 22 + 10 * p;
            int x = Le16(tx, q), idx = Le16(tx, q + 4);
            // Both bounds are fatal because idx subscripts pics on the next lines.
            ASSERT_GE(idx, 0);
            ASSERT_LT(idx, patches) << name;
            // Patches may hang over either edge, so columns outside the texture are skipped. In a
            // texture 64 wide, a patch 32 wide at x = -8 covers columns 0 to 23.
            for (int c = 0; c < pics[idx].width; c++)
                if (x + c >= 0 && x + c < w) covered[x + c] = true;
        }
        for (int c = 0; c < w; c++) EXPECT_TRUE(covered[c]) << name << " column " << c;
        EXPECT_GT(h, 0);
        // A power of two has a single bit set, so clearing its lowest one leaves zero: 64 & 63 is
        // 0, while 96 & 95 is 64.
        EXPECT_EQ(w & (w - 1), 0) << name << " width is not a power of two";
    }
    // This works one way only: each texture in the table must be in the lump, but extra ones in
    // the lump do not fail the test. The flats below are treated alike.
    for (const SampleTexture &t : SampleTextures) EXPECT_TRUE(textures.count(t.name)) << t.name;
    std::set<std::string> flats = Namespace(s, "F_START", "F_END");
    for (const SampleFlat &f : SampleFlats) EXPECT_TRUE(flats.count(f.name)) << f.name;
    bool inFlats = false;
    // Namespace() returns names without data, so the lumps are walked again here for their sizes.
    // A flat is 64 by 64 pixels of one byte each, 4096 bytes.
    for (const WadLump &l : s.lumps) {
        if (l.name == "F_START" || l.name == "F_END") {
            inFlats = l.name == "F_START";
        } else if (inFlats) {
            EXPECT_EQ(l.data.size(), 4096u) << l.name;
        }
    }
    // SWITCHES pairs and ANIMATED ranges name existing pictures, available to the commercial game.
    const std::vector<uint8_t> &sw = s.find("SWITCHES")->data;
    int pairs = 0;
    // A record is 20 bytes: two nine-byte names and a two-byte number, where zero ends the list.
    // The size test comes first so that bytes 18 and 19 are not read past the end.
    for (size_t o = 0; o + 20 <= sw.size() && (sw[o + 18] || sw[o + 19]); o += 20, pairs++) {
        EXPECT_TRUE(textures.count(Name8(sw, o))) << Name8(sw, o);
        EXPECT_TRUE(textures.count(Name8(sw, o + 9))) << Name8(sw, o + 9);
        EXPECT_LE(sw[o + 18] & 15, 3);
        EXPECT_EQ(sw[o + 18] >> 4, 0);
    }
    EXPECT_GE(pairs, 5);
    const std::vector<uint8_t> &an = s.find("ANIMATED")->data;
    // Textures first, then flats, each in table order. This stands in for the order of the
    // animation frames, so reordering either table can break the range check below.
    std::vector<std::string> order;
    for (const SampleTexture &t : SampleTextures) order.push_back(t.name);
    for (const SampleFlat &f : SampleFlats) order.push_back(f.name);
    int anims = 0;
    // Each 23-byte record holds a type byte, the last name at 1, the first name at 10 and a
    // four-byte speed at 19. A type of 255 ends the list.
    for (size_t o = 0; o < an.size() && an[o] != 255; o += 23, anims++) {
        ASSERT_LE(o + 23, an.size());
        std::string last = Name8(an, o + 1), first = Name8(an, o + 10);
        auto a = std::find(order.begin(), order.end(), first),
             b = std::find(order.begin(), order.end(), last);
        ASSERT_NE(a, order.end()) << first;
        ASSERT_NE(b, order.end()) << last;
        // The last picture must come after the first, so a range has at least two frames. A range
        // listed backwards gives a negative distance and fails.
        EXPECT_GE(b - a, 1) << first << " .. " << last;
        EXPECT_GT(Le32(an, o + 19), 0);
    }
    EXPECT_EQ(anims, 6);
}

TEST(SampleData, EveryStateFrameHasItsRotations) {
    WadContents s = Load("sample.wad");
    // Frame and rotation of every sprite lump, the mirrored second name included.
    std::map<std::string, std::map<int, std::set<int>>> have;
    bool in = false;
    for (const WadLump &l : s.lumps) {
        if (l.name == "S_START" || l.name == "S_END") {
            in = l.name == "S_START";
            continue;
        }
        if (!in) continue;
        ASSERT_GE(l.name.size(), 6u) << l.name;
        ArtIndexed pic;
        EXPECT_TRUE(ART_DecodePatch(l.data, pic)) << l.name;
        // A name holds four letters of sprite, then frame and rotation. PLAYA2A8 would enter
        // rotation 2 of frame 0 here and, through its mirrored half, rotation 8 of the same frame
        // on the next line.
        have[l.name.substr(0, 4)][l.name[4] - 'A'].insert(l.name[5] - '0');
        if (l.name.size() == 8) have[l.name.substr(0, 4)][l.name[6] - 'A'].insert(l.name[7] - '0');
    }
    std::map<std::string, int> highest;
    for (int st = 0; st < NUMSTATES; st++) {
        std::string sprite = SpriteNames[States[st].sprite];
        // The frame field carries flag bits as well; without the mask they would turn into a huge
        // frame number and the loop below would ask for frames that do not exist.
        int f = States[st].frame & FF_FRAMEMASK;
        highest[sprite] = std::max(highest[sprite], f);
    }
    // Every frame up to the highest one a state uses: one picture for all angles, or all eight.
    for (const auto &[sprite, top] : highest)
        for (int f = 0; f <= top; f++) {
            // The subscripts create an empty set for a sprite or frame that has no lump, so a gap
            // shows up as "has 0 rotations" instead of ending the test.
            const std::set<int> &rots = have[sprite][f];
            // Rotation 0 is the one picture for all angles. Eight entries that include 0 would
            // pass here, but the check below then insists that 0 stands alone.
            bool whole = rots.count(0) || rots.size() == 8;
            EXPECT_TRUE(whole) << sprite << (char)('A' + f) << " has " << rots.size() << " rotations";
            if (rots.count(0)) {
                EXPECT_EQ(rots.size(), 1u) << sprite << (char)('A' + f);
            }
        }
    // The player is seen from every side while walking.
    EXPECT_EQ(have["PLAY"][0].size(), 8u);
}

TEST(SampleData, EveryLogicalSoundResolvesToASoundLump) {
    WadContents s = Load("sample.wad"), v = Load("velka.wad");
    std::map<std::string, std::string> info;  // logical -> lump, lower case
    for (const WadContents *w : {&v, &s})
        for (const WadLump &l : w->lumps) {
            if (l.name != "SNDINFO") continue;
            std::string text(l.data.begin(), l.data.end());
            size_t pos = 0;
            while (pos < text.size()) {
                size_t end = text.find('\n', pos);
                // A last line without a newline ends at the end of the text; pos then moves past
                // it and the loop stops.
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(pos, end - pos);
                pos = end + 1;
                if (line.empty() || line[0] == ';' || line[0] == '$') continue;
                size_t sp = line.find(' ');
                ASSERT_NE(sp, std::string::npos) << line;
                std::string logical = line.substr(0, sp), lump = line.substr(sp + 1);
                for (char &c : logical) c = (char)tolower((unsigned char)c);
                // velka.wad is read first and sample.wad second, so where both define a logical
                // name the entry from sample.wad replaces the other.
                info[logical] = lump;
            }
        }
    std::set<std::string> names;
    // Index 0 is left out and null entries are skipped. The set merges names that several actors
    // share, so each is checked once.
    for (int i = 1; i < NUMPATCHSOUNDS; i++)
        if (PatchSoundNames[i]) names.insert(PatchSoundNames[i]);
    for (int t = 0; t < NUMACTORTYPES; t++) {
        const ActorDef &a = ActorDefs[t];
        for (const char *n : {a.seesound, a.attacksound, a.painsound, a.deathsound, a.activesound})
            if (n) names.insert(n);
    }
    // Sounds the game starts by name.
    for (const char *n : {"misc/secret",
                          "misc/keytry",
                          "misc/chat",
                          "misc/spawn",
                          "vile/raise",
                          "world/quake",
                          "world/spark1",
                          "world/spark2",
                          "world/spark3",
                          "weapons/railgf",
                          "players/male/gibbed",
                          "*gibbed",
                          "*jump1",
                          "*land1",
                          "*grunt1",
                          "*pain25_1",
                          "*pain50_2",
                          "*pain75_1",
                          "*death2",
                          "*death3",
                          "*death4",
                          "*xdeath1"})
        names.insert(n);
    // Taken by copy, since the name is rewritten below and the elements of a set are const.
    for (std::string n : names) {
        for (char &c : n) c = (char)tolower((unsigned char)c);
        // A leading '*' marks a player sound; "*jump1" is looked up as "player/male/jump1". This
        // runs after lower-casing because the keys of info are lower case.
        if (n[0] == '*') n = "player/male/" + n.substr(1);
        auto it = info.find(n);
        ASSERT_NE(it, info.end()) << n;
        // The game data is searched first and the engine file only serves as a fallback, so a
        // sound may live in either.
        const WadLump *l = s.find(it->second);
        if (!l) l = v.find(it->second);
        ASSERT_NE(l, nullptr) << n << " -> " << it->second;
        ASSERT_GE(l->data.size(), 8u);
        // Bytes 2 and 3 hold the sample rate. Le16 is signed, so a rate above 32767, such as
        // 44100, would read as negative and fail.
        EXPECT_GT(Le16(l->data, 2), 0) << it->second;
        EXPECT_EQ((size_t)Le32(l->data, 4) + 8, l->data.size()) << it->second;
    }
}

TEST(SampleData, EveryMusicLumpIsAWellFormedScore) {
    WadContents s = Load("sample.wad");
    std::vector<std::string> songs = {"D_DM2TTL", "D_DM2INT", "D_READ_M", "D_EVIL",   "D_VICTOR", "D_INTER",
                                      "D_BUNNY",  "D_RUNNIN", "D_STALKS", "D_COUNTD", "D_ULTIMA"};
    for (const std::string &name : songs) {
        SCOPED_TRACE(name);
        const WadLump *l = s.find(name);
        ASSERT_NE(l, nullptr);
        const std::vector<uint8_t> &d = l->data;
        ASSERT_GE(d.size(), 16u);
        ASSERT_EQ(memcmp(d.data(), "MUS\x1a", 4), 0);
        // Offset 6 holds where the score starts. A value with the high bit set turns negative in
        // Le16 and then huge as size_t, so the range check below rejects it.
        size_t start = Le16(d, 6);
        int channels = Le16(d, 8);
        EXPECT_LE(channels, 15);
        ASSERT_LT(start, d.size());
        // Walk the events to the score end: only known types, every read inside the lump.
        size_t p = start;
        long time = 0;
        int notes = 0;
        bool ended = false;
        std::set<int> used;
        while (p < d.size()) {
            // The low four bits are the channel, the next three the type, and the top bit says
            // that a delay follows. 0x9F is type 1 on channel 15 with a delay after its data.
            int head = d[p++], type = (head >> 4) & 7, ch = head & 15;
            used.insert(ch);
            ASSERT_NE(type, 5);
            ASSERT_NE(type, 7);
            if (type == 6) {
                ended = true;
                break;
            }
            // Data bytes by type: two for 4, one for 0, 2 and 3. Type 1 is a note, whose length
            // depends on its first byte: with the high bit set, a volume byte follows.
            int bytes = type == 4 ? 2 : (type == 0 || type == 2 || type == 3) ? 1 : 0;
            if (type == 1) {
                ASSERT_LT(p, d.size());
                bytes = (d[p] & 0x80) ? 2 : 1;
                notes++;
            }
            p += bytes;
            // Equality is allowed, since an event may finish exactly at the end of the lump. The
            // loop then stops with ended still false, which fails below.
            ASSERT_LE(p, d.size());
            if (head & 0x80) {
                long delay = 0;
                do {
                    ASSERT_LT(p, d.size());
                    // Delays come seven bits at a time, highest first, and the top bit means that
                    // another byte follows. 0x81 0x10 gives 1 * 128 + 16 = 144 ticks, a little
                    // over a second at 140 ticks per second.
                    delay = (delay << 7) | (d[p] & 0x7F);
                } while (d[p++] & 0x80);
                time += delay;
            }
        }
        EXPECT_TRUE(ended);
        EXPECT_GT(notes, 100);
        EXPECT_GT(time, 140 * 20);    // at least twenty seconds
        EXPECT_TRUE(used.count(15));  // the drum kit is always set up
        // The header's count leaves out the drum channel, 15, which the line above expects in the
        // set; one is therefore taken off before comparing.
        EXPECT_LE((int)used.size() - 1, channels);
    }
}

TEST(SampleData, PicturesComeOutTheSameEveryTime) {
    std::vector<uint8_t> base = ART_BasePalette();
    ART_SetPalette(base.data());
    ArtWalls a = ART_BuildWalls();
    // Built a second time in the same process under the same palette, so state left over from the
    // first build that alters the output would show as a difference.
    ArtWalls b = ART_BuildWalls();
    EXPECT_EQ(a.texture1, b.texture1);
    // The loop indexes both vectors by i, so unequal sizes must stop the test first; the flats
    // follow the same pattern.
    ASSERT_EQ(a.patches.size(), b.patches.size());
    for (size_t i = 0; i < a.patches.size(); i++)
        EXPECT_EQ(a.patches[i].data, b.patches[i].data) << a.patches[i].name;
    ASSERT_EQ(a.flats.size(), b.flats.size());
    for (size_t i = 0; i < a.flats.size(); i++)
        EXPECT_EQ(a.flats[i].data, b.flats[i].data) << a.flats[i].name;
}

TEST(SampleData, StartsHeadlessOnTheSampleGameWithoutMissingLumps) {
    std::string dir = MakeTempDir();
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "+quit"}, 30, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("sample.wad"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Game mode indeterminate"), std::string::npos) << r.output;
    // The search is case-sensitive, which is why some words appear in two spellings. It also
    // matches inside longer words, so a harmless new message containing "error" or "missing" would
    // fail this test.
    for (const char *bad : {"not found", "FATAL", "Missing", "missing", "Could not", "error", "Error"})
        EXPECT_EQ(r.output.find(bad), std::string::npos) << bad << "\n" << r.output;
}
