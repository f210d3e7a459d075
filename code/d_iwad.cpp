// d_iwad: the data-file queue and game identification from the base file (mode, mission, game-information record).
#include "d_iwad.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "i_system.h"
#include "m_argv.h"
#include "z_zone.h"

int DataEdition = ED_UNDETERMINED;
int DataSeries = SER_EPISODIC;

static const char *const episodicquitsounds[8] = {
    "player/male/death1", "demon/pain",   "grunt/pain",   "misc/gibbed",
    "misc/teleport",      "grunt/sight1", "grunt/sight3", "demon/melee",
};
static const char *const commercialquitsounds[8] = {
    "vile/active",    "misc/p_pkup",  "brain/cube",  "misc/gibbed",
    "skeleton/swing", "knight/death", "baby/active", "demon/melee",
};

static const ViewBorder kragborder = {8,        8,        "brdr_tl", "brdr_t", "brdr_tr",
                                      "brdr_l", "brdr_r", "brdr_bl", "brdr_b", "brdr_br"};
static const ViewBorder sisterborder = {4,       16,      "bordtl", "bordt", "bordtr",
                                        "bordl", "bordr", "bordbl", "bordb", "bordbr"};

// The records, by game. The sister games of the other maker share this family's
// pages, music and timing; they differ in their border and switch levels.
// clang-format off
enum {
    GAME_SHAREWARE,
    GAME_REGISTERED,
    GAME_RETAIL,
    GAME_COMMERCIAL,
    GAME_SISTER_SHAREWARE,
    GAME_SISTER_REGISTERED,
    GAME_SISTER_COMMERCIAL,
    NUMGAMES
};
// clang-format on

// clang-format off
static const GameInfoRecord gameinfos[NUMGAMES] = {
    {GI_KRAGEPISODIC | GI_SHAREWARE, "TITLEPIC", "CREDIT", "HELP2", "D_INTRO", 5, 0, 5, "misc/chat2", "HELP2",
     {"VICTORY2", "ENDPIC", "HELP1", "HELP2"}, episodicquitsounds, 1, "FLOOR7_2", &kragborder},
    {GI_KRAGEPISODIC, "TITLEPIC", "CREDIT", "HELP2", "D_INTRO", 5, 0, 5, "misc/chat2", "HELP2",
     {"VICTORY2", "ENDPIC", "HELP1", "HELP2"}, episodicquitsounds, 2, "FLOOR7_2", &kragborder},
    {GI_KRAGEPISODIC | GI_FOUREPISODES, "TITLEPIC", "CREDIT", "CREDIT", "D_INTRO", 5, 0, 5, "misc/chat2", "CREDIT",
     {"VICTORY2", "ENDPIC", "HELP1", "CREDIT"}, episodicquitsounds, 2, "FLOOR7_2", &kragborder},
    {GI_MAPXX | GI_FOUREPISODES | GI_NOEPISODES, "TITLEPIC", "CREDIT", "CREDIT", "D_DM2TTL", 11, 0, 5, "misc/chat",
     "CREDIT", {"CREDIT", "CREDIT", "HELP", "CREDIT"}, commercialquitsounds, 3, "GRNROCK", &kragborder},
    {GI_SHAREWARE, "TITLEPIC", "CREDIT", "HELP2", "D_INTRO", 5, 0, 5, "misc/chat2", "HELP2",
     {"VICTORY2", "ENDPIC", "HELP1", "HELP2"}, episodicquitsounds, 0x11, "FLOOR7_2", &sisterborder},
    {0, "TITLEPIC", "CREDIT", "HELP2", "D_INTRO", 5, 0, 5, "misc/chat2", "HELP2",
     {"VICTORY2", "ENDPIC", "HELP1", "HELP2"}, episodicquitsounds, 0x11, "FLOOR7_2", &sisterborder},
    {GI_MAPXX | GI_FOUREPISODES | GI_NOEPISODES, "TITLEPIC", "CREDIT", "CREDIT", "D_DM2TTL", 11, 0, 5, "misc/chat",
     "CREDIT", {"CREDIT", "CREDIT", "HELP", "CREDIT"}, commercialquitsounds, 0x21, "GRNROCK", &sisterborder},
};
// clang-format on

GameInfoRecord GameInfo = gameinfos[GAME_SHAREWARE];

static const char *const iwadcandidates[] = {
    "krag2f.wad", "krag2.wad", "quarnish.wad", "nux.wad", "kragu.wad", "krag.wad", "krag1.wad",
};

// The lumps whose presence tells the games apart.
enum { P_E1M1, P_E2M1, P_E4M1, P_MAP01, P_ANIMDEFS, P_FINAL2, P_REDNUX2, P_CAMO1, P_EXTENDED, NUMPROBES };
static const char *const probenames[NUMPROBES] = {
    "E1M1", "E2M1", "E4M1", "MAP01", "ANIMDEFS", "FINAL2", "REDNUX2", "CAMO1", "EXTENDED",
};

// The games, told apart by the probes their base file has (needs) and has not (lacks); the first row
// that fits decides. The sister games are the episodic ones with FINAL2, their edition by episodes.
#define PB(probe) (1u << (probe))
struct GameProbe {
    uint32_t needs, lacks;
    int edition, series, game;
    uint32_t moreflags;  // added to the game's record
    const char *title;
};
// clang-format off
static const GameProbe gameprobes[] = {
    {PB(P_MAP01) | PB(P_REDNUX2), 0, ED_COMMERCIAL, SER_MISSION2, GAME_COMMERCIAL, 0, "KRAG II: Nux"},
    {PB(P_MAP01) | PB(P_CAMO1), 0, ED_COMMERCIAL, SER_MISSION3, GAME_COMMERCIAL, 0, "KRAG II: Quarnish"},
    {PB(P_MAP01) | PB(P_ANIMDEFS), 0, ED_COMMERCIAL, SER_COMMERCIAL, GAME_SISTER_COMMERCIAL, 0,
     "Sister Game: Commercial"},
    {PB(P_MAP01), 0, ED_COMMERCIAL, SER_COMMERCIAL, GAME_COMMERCIAL, 0, "KRAG II"},
    {PB(P_E1M1) | PB(P_FINAL2), PB(P_E2M1), ED_SHAREWARE, SER_EPISODIC, GAME_SISTER_SHAREWARE, 0,
     "Sister Game: Shareware"},
    {PB(P_E1M1) | PB(P_E2M1) | PB(P_FINAL2) | PB(P_E4M1) | PB(P_EXTENDED), 0, ED_RETAIL, SER_EPISODIC,
     GAME_SISTER_REGISTERED, GI_NOEPISODES, "Sister Game: Extended"},
    {PB(P_E1M1) | PB(P_E2M1) | PB(P_FINAL2) | PB(P_E4M1), 0, ED_RETAIL, SER_EPISODIC, GAME_SISTER_REGISTERED, 0,
     "Sister Game: Registered"},
    {PB(P_E1M1) | PB(P_E2M1) | PB(P_FINAL2) | PB(P_EXTENDED), 0, ED_REGISTERED, SER_EPISODIC, GAME_SISTER_REGISTERED,
     GI_NOEPISODES, "Sister Game: Extended"},
    {PB(P_E1M1) | PB(P_E2M1) | PB(P_FINAL2), 0, ED_REGISTERED, SER_EPISODIC, GAME_SISTER_REGISTERED, 0,
     "Sister Game: Registered"},
    {PB(P_E1M1), PB(P_E2M1), ED_SHAREWARE, SER_EPISODIC, GAME_SHAREWARE, 0, "KRAG Shareware"},
    {PB(P_E1M1) | PB(P_E2M1) | PB(P_E4M1), 0, ED_RETAIL, SER_EPISODIC, GAME_RETAIL, 0, "KRAG Extended Edition"},
    {PB(P_E1M1) | PB(P_E2M1), 0, ED_REGISTERED, SER_EPISODIC, GAME_REGISTERED, 0, "KRAG Registered"},
    {0, 0, ED_UNDETERMINED, SER_EPISODIC, GAME_SHAREWARE, 0, "Public KRAG - "},
};
// clang-format on

static inline int32_t D_LE32(const byte *p) {
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                     ((uint32_t)p[3] << 24));
}

// The probe names in a WAD's directory, as bits PB(probe). A file that is not a WAD, or whose
// directory does not lie in the file, has none; the WAD system reports it.
static uint32_t D_FindProbes(const char *path) {
    uint32_t found = 0;
    FILE *f = I_FileKind(path) == FK_REGULAR ? fopen(path, "rb") : nullptr;
    if (!f) return found;
    byte header[12];
    long length = M_FileLength(f);
    if (length >= 12 && fread(header, 1, 12, f) == 12 &&
        (!memcmp(header, "IWAD", 4) || !memcmp(header, "PWAD", 4))) {
        int32_t count = D_LE32(header + 4), dirofs = D_LE32(header + 8);
        if (count >= 0 && dirofs >= 0 && (int64_t)dirofs + (int64_t)count * 16 <= length &&
            fseek(f, dirofs, SEEK_SET) == 0) {
            byte chunk[256 * 16];
            for (int32_t done = 0; done < count;) {
                size_t want = (size_t)(count - done < 256 ? count - done : 256);
                if (fread(chunk, 16, want, f) != want) break;
                for (size_t i = 0; i < want; i++) {
                    const char *name = (const char *)chunk + i * 16 + 8;
                    // Only a name that starts with a probe's first letter is compared in full.
                    const int first = toupper((byte)name[0]);
                    for (int k = 0; k < NUMPROBES; k++)
                        if (first == probenames[k][0] && !strncasecmp(name, probenames[k], 8)) found |= PB(k);
                }
                done += (int32_t)want;
            }
        }
    }
    fclose(f);
    return found;
}

//
// The queue of data files, a chain of static zone blocks.
//
struct WadName {
    WadName *next;
    char name[1];
};
static WadName *wadfiles;

void D_QueueWadFile(const char *name) {
    // A plain name is one of the data directories' files, with ".wad" when it has no extension.
    char found[1200], withext[1200];
    snprintf(withext, sizeof withext, "%s", name);
    M_AddExtensionIfNone(withext, sizeof withext, ".wad");
    if (I_FindDataFile(name, found, sizeof found) || I_FindDataFile(withext, found, sizeof found))
        name = found;
    size_t len = strlen(name);
    WadName *w = (WadName *)Z_Malloc(sizeof(WadName) + len, PU_STATIC, nullptr);
    w->next = nullptr;
    memcpy(w->name, name, len + 1);
    WadName **link = &wadfiles;
    while (*link) link = &(*link)->next;
    *link = w;
}

const char *D_QueuedWadFile(int index) {
    WadName *w = wadfiles;
    while (w && index-- > 0) w = w->next;
    return w ? w->name : nullptr;
}

const char *D_IdentifyGame() {
    char path[1200] = "";
    for (const char *name : iwadcandidates) {
        if (I_FindDataFile(name, path, sizeof(path))) break;
        path[0] = 0;
    }
    int p = M_FindArg("-iwad");
    char given[1200], found[1200];
    if (p && p < ArgCount - 1 && strlen(ArgList[p + 1]) < sizeof(given) - 4) {  // room for ".wad"
        snprintf(given, sizeof(given), "%s", ArgList[p + 1]);
        M_FixSlashes(given);
        M_AddExtensionIfNone(given, sizeof(given), ".wad");
        if (I_FindDataFile(given, found, sizeof(found))) snprintf(path, sizeof(path), "%s", found);
    }
    // A bare start with none of the game's files installed plays the free sample game the build
    // puts beside the program; a named file that is missing is not silently replaced by it.
    if (!path[0] && !p && !I_FindDataFile("sample.wad", path, sizeof(path))) path[0] = 0;
    if (!path[0]) {
        I_Print("No base data file was found. The places searched:\n");
        for (int i = 0; const char *dir = I_DataDirectory(i); i++) I_Print("  %s\n", dir[0] ? dir : "./");
    }

    uint32_t probes = path[0] ? D_FindProbes(path) : 0;
    const GameProbe *g = gameprobes;
    while ((g->needs & ~probes) || (g->lacks & probes)) g++;
    DataEdition = g->edition;
    DataSeries = g->series;
    GameInfo = gameinfos[g->game];
    GameInfo.flags |= g->moreflags;
    if (DataEdition == ED_UNDETERMINED) I_Print("Game mode indeterminate.\n");
    if (path[0]) D_QueueWadFile(path);
    return g->title;
}

void D_ResetIdentity() {
    DataEdition = ED_UNDETERMINED;
    DataSeries = SER_EPISODIC;
    GameInfo = gameinfos[GAME_SHAREWARE];
    wadfiles = nullptr;  // the queue was in the zone, which is gone or going
}
