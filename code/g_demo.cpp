// g_demo: demos: recording every player's tic commands and network commands into a chunk file,
// playing them back in place of the players' input, timed playback, and the demo commands.
#include "g_demo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "d_title.h"
#include "g_level.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_bytes.h"
#include "m_random.h"
#include "w_wad.h"
#include "z_zone.h"

bool DemoNoDraw, DemoNoBlit;

const char *const ClassicDemoMessage = "Krag v1.9 demos are no longer supported.";
static const char *const MANGLED = "Demo is mangled!";

#define MAXDEMOKB (256 * 1024)  // -maxdemo asks for at most this many kilobytes at the start
#define MAXDEMOPATH 1024

static bool G_IdIs(const byte *p, const char *id) { return memcmp(p, id, 4) == 0; }

static uint32_t G_BE32(const byte *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

// The equality the run-length coding uses: the 16 bytes of the packed fields, not the consistency.
static bool G_SameCommand(const TicCmd *a, const TicCmd *b) {
    return a->reserved == b->reserved && a->buttons == b->buttons && a->pitch == b->pitch &&
           a->yaw == b->yaw && a->roll == b->roll && a->forwardmove == b->forwardmove &&
           a->sidemove == b->sidemove && a->upmove == b->upmove && a->impulse == b->impulse &&
           a->extra == b->extra;
}

//
// Recording.
//
static char recordname[MAXDEMOPATH];
static ByteWriter record;
int PlaybackDemoVersion = DEMOVERSION;
static bool headerwritten;
static bool stoprequested;                // "stop": the next recorded tic ends the recording
static size_t bodylength;                 // offset of the BODY chunk's length field
static TicCmd lastwritten;                // the last user command written
static bool haslastwritten;               // the first command of a recording is always written in full
static size_t repeatbyte;                 // offset of the current run's repeat byte, 0 when there is none
static int runcount;                      // tics of the current run; 0 when none runs, 256 when it is full
static bool recordedplayers[MAXPLAYERS];  // in the game at the last recorded tic
static int recordedtic;

static void G_WriteId(const char *id) { M_WriteBytes(&record, id, 4); }

static void G_PatchBE32(size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) record.data[at + i] = (byte)(value >> (24 - 8 * i));
}

// Writes a chunk's identifier and leaves room for its length; returns where the length goes.
static size_t G_OpenChunk(const char *id) {
    G_WriteId(id);
    size_t at = record.size;
    M_WriteBE32(&record, 0);
    return at;
}

// The length counts the data after the length field; an odd chunk gets one zero pad byte.
static void G_CloseChunk(size_t lengthat) {
    size_t length = record.size - lengthat - 4;
    G_PatchBE32(lengthat, (uint32_t)length);
    if (length & 1) M_WriteByte(&record, 0);
}

void G_PrepareDemoRecording(const char *name) {
    // A plain name goes with the user's other files.
    bool plain = !strchr(name, '/') && !strchr(name, '\\');
    snprintf(recordname, sizeof(recordname), "%s%s", plain ? I_UserFilesDirectory() : "", name);
    M_FixSlashes(recordname);
    M_AddExtensionIfNone(recordname, sizeof(recordname), ".lmp");
    size_t size = DEMOBUFFERSIZE;
    int p = M_FindArg("-maxdemo");
    if (p && p + 1 < ArgCount) {
        long kb = strtol(ArgList[p + 1], nullptr, 10);
        if (kb > MAXDEMOKB) kb = MAXDEMOKB;
        if (kb > 0 && (size_t)kb * 1024 > size) size = (size_t)kb * 1024;
    }
    if (DemoRecording) M_FreeWriter(&record);
    // The writer makes room before every write, however long one tic's network commands are.
    M_InitGrowingWriter(&record, size);
    DemoRecording = true;
    UserGame = false;
    headerwritten = stoprequested = false;
}

void G_WriteDemoHeader() {
    if (!DemoRecording) return;
    record.size = 0;
    G_WriteId("FORM");
    M_WriteBE32(&record, 0);
    G_WriteId("VKEM");

    size_t at = G_OpenChunk("VKHD");
    M_WriteBE16(&record, DEMOVERSION);
    M_WriteBE16(&record, DEMOLOWESTVERSION);
    char map[8] = {};
    memcpy(map, CurrentLevel.mapname, strnlen(CurrentLevel.mapname, sizeof(map)));
    M_WriteBytes(&record, map, sizeof(map));
    M_WriteBE32(&record, RandomSeed);
    M_WriteByte(&record, ConsolePlayer);
    G_CloseChunk(at);

    for (int i = 0; i < MAXPLAYERS; i++) {
        if (!PlayerInGame[i]) continue;
        at = G_OpenChunk("UINF");
        M_WriteByte(&record, i);
        D_PutUserInfo(i, &record);
        G_CloseChunk(at);
    }

    at = G_OpenChunk("VARS");
    std::vector<byte> vars(C_PackedCVarsLength(CVAR_MASK_DEMO));
    byte *pos = vars.data();
    C_PackCVars(&pos, vars.data() + vars.size(), CVAR_MASK_DEMO);
    M_WriteBytes(&record, vars.data(), (size_t)(pos - vars.data()));
    G_CloseChunk(at);

    bodylength = G_OpenChunk("BODY");
    haslastwritten = false;
    repeatbyte = 0;
    runcount = 0;
    memcpy(recordedplayers, PlayerInGame, sizeof(recordedplayers));
    recordedtic = -1;
    headerwritten = true;
}

void G_RecordTic(const TicCmd *cmd, int player) {
    if (!DemoRecording) return;
    if (stoprequested) {
        G_EndDemo();
        PendingAction = GA_FULLCONSOLE;
        return;
    }
    if (!headerwritten) G_WriteDemoHeader();
    // The first player of a tic: the players who left since the last tic are written out first,
    // so that whoever comes first in playback takes them out before any command is read.
    if (GameTic != recordedtic) {
        recordedtic = GameTic;
        for (int i = 0; i < MAXPLAYERS; i++) {
            if (recordedplayers[i] && !PlayerInGame[i]) {
                M_WriteByte(&record, NC_DEMOLEAVE);
                M_WriteByte(&record, i);
            }
            recordedplayers[i] = PlayerInGame[i];
        }
    }
    size_t length;
    const byte *commands = NC_RanCommands(player, &length);
    if (length) M_WriteBytes(&record, commands, length);

    if (haslastwritten && G_SameCommand(cmd, &lastwritten)) {
        // A run goes on only while its repeat byte is the last thing written.
        if (repeatbyte && record.size == repeatbyte + 1 && runcount != 0 && runcount != 256) {
            record.data[repeatbyte] = (byte)runcount;
            runcount++;
        } else {
            M_WriteByte(&record, NC_DEMOREPEAT);
            repeatbyte = record.size;
            M_WriteByte(&record, 0);
            runcount = 1;
        }
        return;
    }
    NC_PutUserCmd(cmd, &record);
    lastwritten = *cmd;
    haslastwritten = true;
    runcount = 0;
}

static void G_EndRecording() {
    if (!headerwritten) G_WriteDemoHeader();
    M_WriteByte(&record, NC_DEMOEND);
    G_CloseChunk(bodylength);
    G_PatchBE32(4, (uint32_t)(record.size - 8));
    bool stored = M_StoreWholeFile(recordname, record.data, record.size);
    M_FreeWriter(&record);
    DemoRecording = false;
    headerwritten = stoprequested = false;
    if (stored) C_Print(PRINT_HIGH, "Demo %s recorded\n", recordname);
    else C_Print(PRINT_HIGH, "G_EndDemo: could not write %s\n", recordname);
}

//
// Reading a demo.
//
// Where the chunks of a demo put what playback needs; offsets count from the start of the data.
struct DemoHeader {
    char map[9];
    uint32_t seed;
    int consoleplayer;
    bool ingame[MAXPLAYERS];
    size_t userinfo[MAXPLAYERS];  // each player's zero-terminated text
    size_t vars, varsend;         // equal without a VARS chunk
    size_t body, bodyend;
    int numplayers;
};

// VKHD: version, lowest version, map (8 bytes), seed, console player.
static const char *G_ReadVKHD(const byte *data, size_t length, DemoHeader *h) {
    ByteReader r;
    M_InitReader(&r, data, length);
    int version = M_ReadBE16(&r);
    int lowest = M_ReadBE16(&r);
    M_ReadBytes(&r, h->map, 8);
    h->map[8] = 0;
    h->seed = M_ReadBE32(&r);
    h->consoleplayer = M_ReadByte(&r);
    if (r.failed || h->consoleplayer >= MAXPLAYERS) return MANGLED;
    if (lowest > DEMOVERSION) return "Demo requires a newer version of Velka!";
    PlaybackDemoVersion = version;
    return nullptr;
}

// UINF: the player number and the user information, zero-terminated inside the chunk.
static const char *G_ReadUINF(const byte *data, size_t start, size_t length, DemoHeader *h) {
    ByteReader r;
    M_InitReader(&r, data + start, length);
    int player = M_ReadByte(&r);
    if (r.failed || player >= MAXPLAYERS || !M_SkipString(&r)) return MANGLED;
    if (!h->ingame[player]) h->numplayers++;
    h->ingame[player] = true;
    h->userinfo[player] = start + 1;
    return nullptr;
}

// The chunks up to BODY, checked without changing anything: every chunk lies inside the form,
// which ends where its length says or where the data ends, whichever comes first.
static const char *G_ParseDemo(const byte *data, size_t size, DemoHeader *h) {
    *h = DemoHeader{};
    if (size < 8) return MANGLED;
    uint32_t formlength = G_BE32(data + 4);
    uint64_t formend = 8 + (uint64_t)formlength + (formlength & 1);
    if (formend > size) formend = size;
    if (formend < 12 || !G_IdIs(data + 8, "VKEM")) return "Not a Velka demo file!";
    bool vkhd = false, body = false;
    size_t pos = 12;
    while (pos < formend && !body) {
        if (formend - pos < 8) return MANGLED;
        const byte *chunk = data + pos;
        uint32_t length = G_BE32(chunk + 4);
        uint64_t padded = (uint64_t)length + (length & 1);
        if (padded > formend - pos - 8) return MANGLED;
        size_t start = pos + 8;
        const char *why = nullptr;
        if (G_IdIs(chunk, "VKHD")) {
            why = G_ReadVKHD(data + start, length, h);
            vkhd = true;
        } else if (G_IdIs(chunk, "UINF")) {
            why = G_ReadUINF(data, start, length, h);
        } else if (G_IdIs(chunk, "VARS")) {
            if (!length || !memchr(data + start, 0, length)) return MANGLED;
            h->vars = start;
            h->varsend = start + length;
        } else if (G_IdIs(chunk, "BODY")) {
            h->body = start;
            h->bodyend = start + length;
            body = true;
        }
        if (why) return why;
        pos = start + (size_t)padded;
    }
    if (!h->numplayers) return "Demo has no players!";
    if (!body) return "Demo has no BODY chunk!";
    if (!vkhd) return "Demo has no VKHD chunk!";
    if (!h->ingame[h->consoleplayer]) return MANGLED;
    return nullptr;
}

//
// Playback.
//
static std::vector<byte> demodata;
static ByteReader demobody;
static bool playing;       // the demo data is in use, from its header to the demo's end
static bool startinggame;  // the demo's new game is being set up (playback is off meanwhile)
static TicCmd lastreplayed;
static int repeatsleft;
static bool singledemo;            // from the command line or the console: the console follows the end
static bool timed;                 // the end reports the timing and ends the program
static bool timedfromcommandline;  // a timed demo that cannot start ends the program too
static bool timingstarted;
static unsigned timingstartms;
static int timingstarttic;
static char queuedname[129];

// Timed playback is over: frames are drawn and shown again, one pass may run several tics.
static void G_EndTiming() {
    timed = timingstarted = false;
    DemoNoDraw = DemoNoBlit = false;
    OneTicPerFrame = false;
}

// Ends playback without a word: the settings back, the players out, the local player described again.
static void G_FinishPlayback() {
    C_PopDemoCVars();
    demodata.clear();
    demodata.shrink_to_fit();
    demobody = ByteReader{};
    playing = false;
    DemoPlayback = false;
    for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i == 0;
    NetGame = false;
    OneTicPerFrame = false;
    ConsolePlayer = DisplayPlayer = 0;
    // What the demo's players said of themselves gives way to the local settings.
    if (!DemoRecording) D_InitLocalUserInfo();
}

// A new game or a loaded one took over from the demo: only its settings and data are left to give back.
static void G_DropTakenOverDemo() {
    C_PopDemoCVars();
    demodata.clear();
    demobody = ByteReader{};
    playing = singledemo = false;
    G_EndTiming();
}

const char *G_BeginPlayback(const byte *data, size_t size, char map[9]) {
    if (size < 4 || !G_IdIs(data, "FORM")) return ClassicDemoMessage;
    DemoHeader h;
    if (const char *why = G_ParseDemo(data, size, &h)) return why;
    if (playing) G_FinishPlayback();
    demodata.assign(data, data + size);
    C_BackupDemoCVars();
    DemoPlayback = playing = true;
    const byte *d = demodata.data();
    for (int i = 0; i < MAXPLAYERS; i++) {
        PlayerInGame[i] = h.ingame[i];
        if (!h.ingame[i]) continue;
        memset(&players[i].userinfo, 0, sizeof(players[i].userinfo));
        ByteReader r;
        M_InitReader(&r, d + h.userinfo[i], size - h.userinfo[i]);
        D_ApplyUserInfo(i, &r, false);
    }
    if (h.varsend > h.vars) {
        const byte *pos = d + h.vars;
        C_UnpackCVars(&pos, d + h.varsend, CVAR_MASK_DEMO);
    }
    RandomSeed = h.seed;
    ConsolePlayer = DisplayPlayer = h.consoleplayer;
    NetGame = h.numplayers > 1;
    M_InitReader(&demobody, d + h.body, h.bodyend - h.body);
    lastreplayed = TicCmd{};
    repeatsleft = 0;
    memcpy(map, h.map, 9);
    return nullptr;
}

// A demo that cannot start: a timed demo of the command line ends the program, so that a script
// never waits at the console; otherwise an error back to the console.
static void G_DemoCannotStart(const char *text) {
    if (timedfromcommandline) I_DieWithError("%s", text);
    G_EndTiming();
    I_RecoverableError("%s", text);
}

static bool G_IsLumpName(const char *name) {
    size_t n = strlen(name);
    return n > 0 && n <= 8 && !strpbrk(name, "./\\");
}

// The demo's bytes: a lump of that name, else the file (".lmp" added when there is no extension).
static void G_LoadDemoData(const char *name, std::vector<byte> *out) {
    int lump = G_IsLumpName(name) ? W_CheckNumForName(name) : -1;
    if (lump >= 0) {
        out->resize((size_t)W_LumpLength(lump));
        if (!out->empty()) W_ReadLump(lump, out->data());
        return;
    }
    char path[MAXDEMOPATH], found[MAXDEMOPATH + 64];
    snprintf(path, sizeof(path), "%s", name);
    M_FixSlashes(path);
    M_AddExtensionIfNone(path, sizeof(path), ".lmp");
    if (!I_FindFile(path, found, sizeof(found))) {
        char text[MAXDEMOPATH + 32];
        snprintf(text, sizeof(text), "Couldn't read file %s", path);
        G_DemoCannotStart(text);
    }
    byte *buffer;
    long length = M_LoadWholeFile(found, &buffer);
    out->assign(buffer, buffer + length);
    Z_Free(buffer);
}

void G_StartDemoPlayback() {
    PendingAction = GA_NOTHING;
    std::vector<byte> data;
    G_LoadDemoData(queuedname, &data);
    C_Print(PRINT_HIGH, "Playing demo %s\n", queuedname);
    char map[9];
    const char *why = G_BeginPlayback(data.data(), data.size(), map);
    if (why) {
        if (timedfromcommandline || (singledemo && why == ClassicDemoMessage)) G_DemoCannotStart(why);
        C_Print(PRINT_HIGH, "%s\n", why);
        G_EndTiming();
        // A single demo drops back to the console; the title cycle goes on by itself.
        if (singledemo) PendingAction = GA_FULLCONSOLE;
        return;
    }
    startinggame = true;
    G_StartNewGame(map);
    startinggame = false;
    C_CloseConsole();
    UserGame = false;
    DemoPlayback = true;
}

void G_ReplayTic(TicCmd *cmd, int player) {
    if (!playing || !DemoPlayback) return;
    if (repeatsleft > 0) {
        repeatsleft--;
        *cmd = lastreplayed;
        return;
    }
    // Network commands run until the player's user command; a stream cut short ends the demo.
    for (;;) {
        if (!M_ReaderLeft(&demobody)) {
            G_EndDemo();
            return;
        }
        int code = M_ReadByte(&demobody);
        switch (code) {
        case NC_USERCMD: {
            TicCmd unpacked = {};
            NC_UnpackUserCmd(&unpacked, &demobody);
            if (demobody.failed) break;
            lastreplayed = unpacked;
            *cmd = unpacked;
            return;
        }
        case NC_DEMOREPEAT:
            repeatsleft = M_ReadByte(&demobody);  // this tic is the first of byte + 1
            if (demobody.failed) break;
            *cmd = lastreplayed;
            return;
        case NC_DEMOEND: G_EndDemo(); return;
        case NC_DEMOLEAVE: {
            int leaving = M_ReadByte(&demobody);
            if (demobody.failed) break;
            if (leaving < MAXPLAYERS) D_RemovePlayer(leaving);
            if (leaving == player) return;
            continue;
        }
        default: NC_Execute(code, &demobody, player); break;
        }
        if (demobody.failed) {
            G_EndDemo();
            return;
        }
    }
}

static void G_Queue(const char *name, size_t limit, bool single) {
    snprintf(queuedname, limit + 1, "%s", name);
    singledemo = single;
    PendingAction = GA_PLAYDEMO;
}

void G_QueueDemo(const char *name) { G_Queue(name, 127, false); }

void G_StartTimedDemo(const char *name) {
    DemoNoDraw = M_FindArg("-nodraw") != 0;
    DemoNoBlit = M_FindArg("-noblit") != 0;
    timed = true;
    timingstarted = false;
    OneTicPerFrame = true;
    G_Queue(name, 128, true);
}

void G_StartDemoTiming() {
    if (playing && !DemoPlayback && !startinggame) G_DropTakenOverDemo();
    if (!playing || !timed || timingstarted) return;
    timingstarted = true;
    timingstartms = I_Milliseconds();
    timingstarttic = GameTic;
}

// The timing report: game tics against the tics of the millisecond clock. The rate is taken from the
// milliseconds themselves, so that a short run still gives a true figure and none divides by zero.
NORETURN static void G_ReportTiming() {
    unsigned ms = timingstarted ? I_Milliseconds() - timingstartms : 0;
    int realtics = (int)((uint64_t)ms * 35 / 1000);
    int gametics = timingstarted ? GameTic - timingstarttic : 0;
    G_FinishPlayback();
    char text[128];
    snprintf(text, sizeof(text), "timed %i gametics in %i realtics (%.1f fps)", gametics, realtics,
             gametics * 1000.0 / (ms > 0 ? ms : 1));
    // Scripts read standard output; the fatal path writes standard error and exits with a failure.
    C_Print(PRINT_HIGH, "%s\n", text);
    I_DieWithError("%s", text);
}

void G_EndDemo() {
    if (DemoRecording) G_EndRecording();
    if (!playing) return;
    if (!DemoPlayback && !startinggame) {
        G_DropTakenOverDemo();
        return;
    }
    startinggame = false;
    if (timed) G_ReportTiming();
    G_FinishPlayback();
    if (singledemo) {
        C_Print(PRINT_HIGH, "Demo ended.\n");
        singledemo = false;
        PendingAction = GA_FULLCONSOLE;
        return;
    }
    TitleStepPending = true;
}

//
// Start-up and commands.
//
// The name after an option, when one follows it.
static const char *G_OptionName(const char *option) {
    int p = M_FindArg(option);
    if (!p || p + 1 >= ArgCount || ArgList[p + 1][0] == '-' || ArgList[p + 1][0] == '+') return nullptr;
    return ArgList[p + 1];
}

bool G_QueueCommandLineDemo() {
    if (const char *name = G_OptionName("-playdemo")) {
        G_Queue(name, 127, true);
        M_FixSlashes(queuedname);
        return true;
    }
    if (const char *name = G_OptionName("-fastdemo")) {
        G_Queue(name, 127, true);
        timed = timedfromcommandline = true;
        timingstarted = false;
        return true;
    }
    if (const char *name = G_OptionName("-timedemo")) {
        G_StartTimedDemo(name);
        timedfromcommandline = true;
        return true;
    }
    return false;
}

static void Cmd_PlayDemo(Player *, int argc, char **argv) {
    if (argc < 2) {
        C_Print(PRINT_HIGH, "Usage: playdemo <demo>\n");
        return;
    }
    G_Queue(argv[1], 127, true);
}

static void Cmd_TimeDemo(Player *, int argc, char **argv) {
    if (argc < 2) {
        C_Print(PRINT_HIGH, "Usage: timedemo <demo>\n");
        return;
    }
    G_StartTimedDemo(argv[1]);
}

static void Cmd_Stop(Player *, int, char **) {
    if (DemoRecording) stoprequested = true;
}

const CommandDef DemoCommands[] = {
    {"playdemo", Cmd_PlayDemo},
    {"timedemo", Cmd_TimeDemo},
    {"stop", Cmd_Stop},
    {nullptr, nullptr},
};

void G_ResetDemo() {
    if (record.data) M_FreeWriter(&record);
    record = ByteWriter{};
    recordname[0] = 0;
    PlaybackDemoVersion = DEMOVERSION;
    headerwritten = stoprequested = haslastwritten = false;
    bodylength = repeatbyte = 0;
    runcount = 0;
    lastwritten = TicCmd{};
    memset(recordedplayers, 0, sizeof(recordedplayers));
    recordedtic = -1;
    demodata.clear();
    demobody = ByteReader{};
    playing = startinggame = singledemo = timed = timedfromcommandline = timingstarted = false;
    lastreplayed = TicCmd{};
    repeatsleft = 0;
    timingstartms = 0;
    timingstarttic = 0;
    queuedname[0] = 0;
    DemoNoDraw = DemoNoBlit = false;
}
