// art_data: assembles the three generated data files from the art, sound and music generators.
#include "art_data.h"

#include <cstdio>
#include <cstring>

#include "art_font.h"
#include "art_image.h"
#include "art_music.h"
#include "art_palette.h"
#include "art_screens.h"
#include "art_sound.h"
#include "art_sprites.h"
#include "art_walls.h"
#include "sample_names.h"
#include "wad_reader.h"

namespace {

// Fills three WAD writers from the picture, sound and music generators, and renders pictures of
// the result for checking. ART_BuildAll runs the generators in a fixed order and puts some lumps
// into both the engine and the sample file. PreviewScreen looks lumps up by name in the finished
// data and pastes them onto a 320 x 200 page, from which ART_WriteIcon and ART_WritePreviews save
// PNG files in the colours of the PLAYPAL lump. Both writers of pictures therefore need an ArtData
// that ART_BuildAll has already filled.
void AddAll(WadWriter &wad, const std::vector<ArtLump> &lumps) {
    for (const ArtLump &l : lumps) wad.add(l.name, l.data);
}

// The map lumps of the sample maps, merged in front of the pictures.
void AddMaps(WadWriter &wad, const std::string &path) {
    if (path.empty()) return;
    // Opened just to see whether the file exists. An absent file is passed over silently, while
    // one that is present but unreadable gets a message; the build goes on without maps in both
    // cases.
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return;
    fclose(f);
    WadContents maps;
    std::string error;
    if (!WAD_ReadFile(path, maps, error)) {
        fprintf(stderr, "mkdata: %s\n", error.c_str());
        return;
    }
    // The order of the file is kept, because a map's data lumps are found by their place behind
    // its name lump.
    for (const WadLump &l : maps.lumps) wad.add(l.name, l.data);
}

}  // namespace

ArtData ART_BuildAll(const std::string &mapsPath) {
    ArtData d;
    d.sample.iwad = true;
    std::vector<uint8_t> base = ART_BasePalette();
    ART_SetPalette(base.data());

    // velka.wad: what the engine itself needs whatever the game.
    std::vector<ArtLump> engine;
    engine.push_back({"CONCHARS", ART_MakeConchars()});
    for (const ArtTextColor &tc : ArtTextColors) engine.push_back({tc.lump, ART_MakeTextColor(base, tc)});
    // Set again so that the menus and screens start from the base palette whatever the text
    // colours above left selected.
    ART_SetPalette(base.data());
    ART_BuildEngineMenus(engine);
    ART_BuildEngineScreens(engine);
    AddAll(d.engine, engine);
    d.engine.add("SNDCURVE", ART_MakeSndcurve());
    d.engine.add("DSEMPTY", ART_MakeEmptySound());
    d.engine.add("SNDINFO", ART_MakeSndinfo());
    d.engine.add("SNDSEQ", ART_MakeSndseq());
    d.engine.add("X11R6RGB", ART_MakeX11Colors());

    // sample.wad.
    WadWriter &s = d.sample;
    s.add("PLAYPAL", ART_MakePlaypal(base));
    s.add("COLORMAP", ART_MakeColormap(base));
    ART_SetPalette(base.data());
    AddMaps(s, mapsPath);
    // Built once and shared: TEXTURE1 names its patches by their position in PNAMES, so both lumps
    // and the patches added further down must come from the same result.
    ArtWalls walls = ART_BuildWalls();
    s.add("TEXTURE1", walls.texture1);
    s.add("PNAMES", walls.pnames);
    s.add("MAPINFO", ART_MakeMapinfo());
    s.add("SWITCHES", walls.switches);
    s.add("ANIMATED", walls.animated);
    d.engine.add("SWITCHES", walls.switches);
    d.engine.add("ANIMATED", walls.animated);
    std::vector<ArtLump> pics;
    ART_BuildStatusBar(pics);
    ART_BuildFonts(pics);
    ART_BuildMenus(pics);
    ART_BuildIntermission(pics);
    ART_BuildPages(pics);
    ART_BuildLevelTitles(pics);
    AddAll(s, pics);
    std::vector<ArtLump> audio;
    ART_BuildSounds(audio);
    ART_BuildMusic(audio);
    AddAll(s, audio);
    AddAll(s, walls.patches);
    std::vector<ArtLump> sprites;
    ART_BuildSprites(sprites);
    // A lump added by name alone is a bare marker. Sprites are recognised by lying between S_START
    // and S_END, and flats between F_START and F_END, so nothing else may be added inside.
    s.add("S_START");
    AddAll(s, sprites);
    s.add("S_END");
    s.add("F_START");
    AddAll(s, walls.flats);
    s.add("F_END");
    s.add("C_START");
    s.add("WATERMAP", ART_MakeTintedColormap(base, 80, 140, 255));
    s.add("C_END");

    // velka.wad also carries what the engine's own actor rows and sounds need that base data files
    // of the family may lack: the stand-in for things without frames, the gibs, the glow light and
    // the sparks, and the sounds SNDINFO names beyond theirs. Later files override them.
    static const char *const ownsprites[] = {"UNKN", "GIB", "TLGL", "NUX1"};
    d.engine.add("S_START");
    // Matches by the start of the name, so "GIB" takes every sprite beginning with it. No prefix
    // here begins another, so a lump is added once at most.
    for (const ArtLump &l : sprites)
        for (const char *prefix : ownsprites)
            if (!l.name.compare(0, strlen(prefix), prefix)) d.engine.add(l.name, l.data);
    d.engine.add("S_END");
    static const char *const ownsounds[] = {"DSJUMP",   "DSQUAKE",  "DSRAILGF", "DSSECRET",
                                            "DSSPARK1", "DSSPARK2", "DSSPARK3", "DSPLPAI2"};
    // Whole names this time. The loop runs over the generated sounds, so a listed name without a
    // sound is simply left out.
    for (const ArtLump &l : audio)
        for (const char *name : ownsounds)
            if (l.name == name) d.engine.add(l.name, l.data);

    // QUIL00.wad: the holiday edition's title page and winter sky.
    std::vector<ArtLump> holiday;
    ART_BuildHolidayScreens(holiday);
    ART_BuildHolidayWalls(holiday);
    AddAll(d.holiday, holiday);
    std::vector<ArtLump> holidaySprites;
    ART_BuildHolidaySprites(holidaySprites);
    d.holiday.add("S_START");
    AddAll(d.holiday, holidaySprites);
    d.holiday.add("S_END");
    return d;
}

namespace {

// A 320 x 200 screen for previews of composed screens.
struct PreviewScreen {
    // Palette indexes row by row; index 0 and opaque until something is drawn.
    ArtIndexed pic;
    // Borrowed, so the ArtData must outlive the screen.
    const ArtData *data;
    PreviewScreen(const ArtData *d) : data(d) {
        pic.width = 320;
        pic.height = 200;
        pic.index.assign(320 * 200, 0);
        pic.opaque.assign(320 * 200, 1);
    }
    // Draws a picture lump with its offsets, as the engine's unscaled drawer does.
    void draw(const std::string &name, int x, int y) {
        // The search has no early exit, so the last match wins: a holiday lump beats a sample
        // lump, which beats an engine lump of the same name.
        const WadLump *found = nullptr;
        for (const WadWriter *w : {&data->engine, &data->sample, &data->holiday})
            for (const WadLump &l : w->lumps)
                if (l.name == name) found = &l;
        ArtIndexed p;
        // A missing or undecodable lump draws nothing, so the preview is still made, with a gap in
        // it.
        if (!found || !ART_DecodePatch(found->data, p)) return;
        // The offsets move the picture up and left: with left at 2, a draw at x = 10 starts in
        // column 8.
        x -= p.left;
        y -= p.top;
        for (int r = 0; r < p.height; r++)
            for (int c = 0; c < p.width; c++)
                if (p.opaque[(size_t)r * p.width + c] && x + c >= 0 && x + c < 320 && y + r >= 0 &&
                    y + r < 200)
                    pic.index[(size_t)(y + r) * 320 + x + c] = p.index[(size_t)r * p.width + c];
    }
    // Draws digits from the last to the first, leftwards from right, each w wide: 50 with right =
    // 44 and w = 14 puts the 0 at x = 30 and the 5 at x = 16. Zero still draws one digit. n must
    // not be negative, as the digit becomes part of the lump name.
    void number(const char *font, int n, int right, int y, int w) {
        do {
            right -= w;
            draw(font + std::to_string(n % 10), right, y);
            n /= 10;
        } while (n);
    }
};

}  // namespace

bool ART_WriteIcon(const ArtData &data, const std::string &path) {
    const WadLump *pal = nullptr;
    for (const WadLump &l : data.sample.lumps)
        if (l.name == "PLAYPAL") pal = &l;
    if (!pal) return false;
    // The player's face on the status bar's face background, cut square and doubled: 64x64.
    PreviewScreen screen(&data);
    // The background goes first so that it shows through the face's transparent pixels.
    screen.draw("STFBANY", 4, 2);
    screen.draw("STFST01", 4, 2);
    ArtIndexed icon;
    icon.width = icon.height = 32;
    // Copies the top left 32 x 32 corner of the page, whose rows are 320 apart; ART_WritePng then
    // doubles it.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) icon.index.push_back(screen.pic.index[size_t(y) * 320 + x]);
    icon.opaque.assign(icon.index.size(), 1);
    return ART_WritePng(path, icon, pal->data.data(), 2);
}

// Returns false without PLAYPAL or at the first picture that cannot be written; pictures written
// before that stay.
bool ART_WritePreviews(const ArtData &data, const std::string &dir) {
    const WadLump *pal = nullptr;
    for (const WadLump &l : data.sample.lumps)
        if (l.name == "PLAYPAL") pal = &l;
    if (!pal) return false;
    // Composed screens: the main menu over the title page, and the status bar in play.
    PreviewScreen menu(&data);
    menu.draw("TITLEPIC", 0, 0);
    menu.draw("M_KRAG", 94, 2);
    const char *items[] = {"M_NGAME", "M_LOADG", "M_SAVEG", "M_OPTION", "M_PSETUP", "M_RDTHIS", "M_QUITG"};
    for (int i = 0; i < 7; i++) menu.draw(items[i], 97, 64 + 16 * i);
    menu.draw("M_SKULL1", 65, 64 - 5);
    if (!ART_WritePng(dir + "/screen_menu.png", menu.pic, pal->data.data(), 2)) return false;
    PreviewScreen bar(&data);
    bar.draw("TITLEPIC", 0, 0);
    bar.draw("STBAR", 0, 168);
    bar.draw("STARMS", 104, 168);
    // Digits 2 to 7 in two rows of three: n = 4 draws a 6 at x = 123, y = 182.
    for (int n = 0; n < 6; n++)
        bar.draw((n < 2 ? "STYSNUM" : "STGNUM") + std::to_string(n + 2), 111 + (n % 3) * 12,
                 168 + 4 + (n / 3) * 10);
    bar.draw("STFST01", 143, 168);
    bar.number("STTNUM", 50, 44, 171, 14);
    bar.draw("STTPRCNT", 90, 171);
    bar.number("STTNUM", 100, 90, 171, 14);
    bar.draw("STTPRCNT", 221, 171);
    bar.number("STTNUM", 37, 221, 171, 14);
    bar.draw("STKEYS0", 239, 171);
    bar.draw("STKEYS5", 239, 191);
    // Listed in the order of the values, not from top to bottom: the third pair, 120 of 300, lies
    // at y = 191, below the fourth at 185.
    const int rows[] = {5, 11, 23, 17}, have[] = {50, 8, 120, 2}, most[] = {200, 50, 300, 50};
    for (int i = 0; i < 4; i++) {
        bar.number("STYSNUM", have[i], 288, 168 + rows[i], 4);
        bar.number("STYSNUM", most[i], 314, 168 + rows[i], 4);
    }
    if (!ART_WritePng(dir + "/screen_statusbar.png", bar.pic, pal->data.data(), 2)) return false;
    // Every wall texture composed from its patches.
    ArtWalls walls;
    // Rebuilt from the finished lumps, so the pictures show what the data file really holds.
    for (const WadLump &l : data.sample.lumps) {
        if (l.name == "TEXTURE1") walls.texture1 = l.data;
        if (l.name == "PNAMES") walls.pnames = l.data;
    }
    // Names start at byte 4, eight bytes each, and the lump's size sets the limit, not its count
    // field. A lump of 20 bytes gives names 0 and 1, since a third would end at byte 28.
    for (size_t i = 0; i + 4 < walls.pnames.size() && (i * 8 + 12) <= walls.pnames.size(); i++) {
        // strnlen stops at eight because a name of full length has no closing zero.
        std::string n((const char *)&walls.pnames[4 + 8 * i],
                      strnlen((const char *)&walls.pnames[4 + 8 * i], 8));
        const WadLump *found = nullptr;
        for (const WadLump &l : data.sample.lumps)
            if (l.name == n) found = &l;
        // A missing patch still takes a place, with no data; otherwise each later patch would move
        // away from its PNAMES position.
        walls.patches.push_back({n, found ? found->data : std::vector<uint8_t>()});
    }
    for (const SampleTexture &t : SampleTextures) {
        ArtIndexed pic;
        if (ART_ComposeTexture(walls, t.name, pic) &&
            !ART_WritePng(dir + "/tex_" + t.name + ".png", pic, pal->data.data(), 2))
            return false;
    }
    // Flats are bare 64 x 64 pixels without a header, so only their place between the markers and
    // their size of 4096 bytes tell them apart.
    bool inFlats = false;
    for (const WadWriter *w : {&data.engine, &data.holiday, &data.sample}) {
        // Some sprites are in both the engine and the sample file; the prefix keeps their PNG
        // files from overwriting each other.
        std::string prefix = w == &data.engine ? "velka_" : w == &data.holiday ? "quil_" : "";
        for (const WadLump &l : w->lumps) {
            if (l.name == "F_START") inFlats = true;
            if (l.name == "F_END") inFlats = false;
            ArtIndexed pic;
            if (inFlats && l.data.size() == 4096) {
                pic.width = pic.height = 64;
                pic.index = l.data;
                pic.opaque.assign(4096, 1);
            } else if (!ART_DecodePatch(l.data, pic) || l.name == "PLAYPAL" || l.name == "COLORMAP") {
                // Drops sounds, maps and other lumps that do not decode, and the two colour tables
                // by name even if their bytes should pass for a picture.
                continue;
            }
            // Pictures up to 64 x 64 are enlarged four times, larger ones twice, so 320 x 200
            // becomes 640 x 400.
            int scale = pic.width <= 64 && pic.height <= 64 ? 4 : 2;
            if (!ART_WritePng(dir + "/" + prefix + l.name + ".png", pic, pal->data.data(), scale))
                return false;
        }
    }
    return true;
}
