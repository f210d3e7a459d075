// d_netcmd: the packed tic command, network commands (the make-tic buffers, measuring, reading,
// running), user and server information, chat and pings.
#include "d_netcmd.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c_cmds.h"
#include "c_console.h"
#include "c_cvars.h"
#include "d_iwad.h"
#include "d_player.h"
#include "g_game.h"
#include "g_level.h"
#include "i_system.h"
#include "m_alloc.h"
#include "p_mobj.h"
#include "r_skins.h"
#include "s_music.h"
#include "s_sound.h"
#include "v_palette.h"

// Carries each player's tic commands and side commands as bytes. The local side writes into a ring
// of buffers, one per tic to be built, from which NC_SlotCommands hands them out. On reading,
// NC_ReadTic splits a tic into its user command and the raw bytes of its other commands, which
// wait per player and slot until NC_RunTicCommands runs them through NC_Execute. Changes of shared
// cvars enter the same path through D_ShareCVar and take effect elsewhere when the command runs.
// NC_InitBuffers must come first, since writes are dropped before it.
unsigned PacketTime[MAXPLAYERS][2];

//
// The packed user command.
//
int NC_PackUserCmd(const TicCmd *cmd, ByteWriter *stream) {
    // Zero fields are left out and only their flag bits tell the reader so. With buttons 1, yaw
    // -256 and the rest zero, flags is 0x05 and the bytes are 05 01 FF 00, so 4 is returned; an
    // all-zero command is a single zero byte.
    size_t start = stream->size;
    int flags = 0, more = 0;
    if (cmd->buttons) flags |= UCMDF_BUTTONS;
    if (cmd->pitch) flags |= UCMDF_PITCH;
    if (cmd->yaw) flags |= UCMDF_YAW;
    if (cmd->forwardmove) flags |= UCMDF_FORWARD;
    if (cmd->sidemove) flags |= UCMDF_SIDE;
    if (cmd->upmove) flags |= UCMDF_UP;
    if (cmd->impulse) flags |= UCMDF_IMPULSE;
    if (cmd->roll) more |= UCMDF_ROLL;
    if (cmd->extra) more |= UCMDF_EXTRA;
    // The second flags byte is written only when roll or extra is set, so UCMDF_MORE has to be in
    // the first byte before that one goes out.
    if (more) flags |= UCMDF_MORE;
    M_WriteByte(stream, flags);
    if (more) M_WriteByte(stream, more);
    if (flags & UCMDF_BUTTONS) M_WriteByte(stream, cmd->buttons);
    if (flags & UCMDF_PITCH) M_WriteBE16(stream, cmd->pitch);
    if (flags & UCMDF_YAW) M_WriteBE16(stream, cmd->yaw);
    if (flags & UCMDF_FORWARD) M_WriteBE16(stream, cmd->forwardmove);
    if (flags & UCMDF_SIDE) M_WriteBE16(stream, cmd->sidemove);
    if (flags & UCMDF_UP) M_WriteBE16(stream, cmd->upmove);
    if (flags & UCMDF_IMPULSE) M_WriteByte(stream, cmd->impulse);
    if (more & UCMDF_ROLL) M_WriteBE16(stream, cmd->roll);
    if (more & UCMDF_EXTRA) M_WriteByte(stream, cmd->extra);
    return (int)(stream->size - start);
}

// Reads the fields in the order NC_PackUserCmd writes them; a change of order or width must be
// made in both and in NC_SkipUserCmd. The consistency word is left alone.
int NC_UnpackUserCmd(TicCmd *cmd, ByteReader *stream) {
    size_t start = stream->pos;
    int flags = M_ReadByte(stream);
    int more = flags & UCMDF_MORE ? M_ReadByte(stream) : 0;
    cmd->buttons = flags & UCMDF_BUTTONS ? M_ReadByte(stream) : 0;
    // The cast brings back the sign: FF 00 is read as 65280 and becomes -256.
    cmd->pitch = flags & UCMDF_PITCH ? (int16_t)M_ReadBE16(stream) : 0;
    cmd->yaw = flags & UCMDF_YAW ? (int16_t)M_ReadBE16(stream) : 0;
    cmd->forwardmove = flags & UCMDF_FORWARD ? (int16_t)M_ReadBE16(stream) : 0;
    cmd->sidemove = flags & UCMDF_SIDE ? (int16_t)M_ReadBE16(stream) : 0;
    cmd->upmove = flags & UCMDF_UP ? (int16_t)M_ReadBE16(stream) : 0;
    cmd->impulse = flags & UCMDF_IMPULSE ? M_ReadByte(stream) : 0;
    cmd->roll = more & UCMDF_ROLL ? (int16_t)M_ReadBE16(stream) : 0;
    cmd->extra = more & UCMDF_EXTRA ? M_ReadByte(stream) : 0;
    cmd->reserved = 0;
    return (int)(stream->pos - start);
}

void NC_PutUserCmd(const TicCmd *cmd, ByteWriter *stream) {
    M_WriteByte(stream, NC_USERCMD);
    NC_PackUserCmd(cmd, stream);
}

// Adds up the sizes of the fields that the flags announce, without unpacking them. The widths must
// agree with NC_UnpackUserCmd, or each tic that follows in the stream is read from the wrong
// place.
static void NC_SkipUserCmd(ByteReader *stream) {
    int flags = M_ReadByte(stream);
    int more = flags & UCMDF_MORE ? M_ReadByte(stream) : 0;
    size_t length = 0;
    length += flags & UCMDF_BUTTONS ? 1 : 0;
    length += flags & UCMDF_PITCH ? 2 : 0;
    length += flags & UCMDF_YAW ? 2 : 0;
    length += flags & UCMDF_FORWARD ? 2 : 0;
    length += flags & UCMDF_SIDE ? 2 : 0;
    length += flags & UCMDF_UP ? 2 : 0;
    length += flags & UCMDF_IMPULSE ? 1 : 0;
    length += more & UCMDF_ROLL ? 2 : 0;
    length += more & UCMDF_EXTRA ? 1 : 0;
    M_SkipBytes(stream, length);
}

//
// The make-tic buffers: all 12 have the same size and grow together.
//
static byte *ncbuffers[BACKUPTICS];
// Bytes used in each slot; ncsize is the room that every slot has.
static size_t nclength[BACKUPTICS];
static size_t ncsize;
static int nccurrent = -1;  // the slot being written; -1 before NC_InitBuffers

static bool D_ShareCVar(uint32_t kind, const CVar *cvar, const char *text);

void NC_InitBuffers() {
    ncsize = NC_INITIALBUFFERSIZE;
    for (int i = 0; i < BACKUPTICS; i++) {
        // A repeated call starts afresh: old buffers are freed, and on the first call the pointers
        // are null, which free accepts.
        free(ncbuffers[i]);
        ncbuffers[i] = (byte *)M_Alloc(ncsize);
        nclength[i] = 0;
    }
    // Commands given before the first tic is built travel with it.
    nccurrent = MakeTic % BACKUPTICS;
    // From here a changed shared cvar reaches D_ShareCVar, so the buffers and nccurrent must be
    // ready before this line.
    C_SetShareSink(D_ShareCVar);
}

void NC_FreeBuffers() {
    for (int i = 0; i < BACKUPTICS; i++) {
        free(ncbuffers[i]);
        ncbuffers[i] = nullptr;
        nclength[i] = 0;
    }
    ncsize = 0;
    // The share sink stays set, but with -1 here D_ShareCVar sends nothing and returns false, so
    // cvars are then stored locally.
    nccurrent = -1;
}

// Appends to the slot being written. A slot number of 0 or more also means that ncsize is not
// zero, which the doubling loop needs to come to an end.
static void NC_Put(const void *data, size_t count) {
    if (nccurrent < 0) return;
    // Reaching the size exactly already counts as full. With 200 bytes used, 400 more and a size
    // of 256, the size doubles to 512 and then to 1024, since 600 does not fit in 512.
    if (nclength[nccurrent] + count >= ncsize) {
        size_t size = ncsize;
        while (nclength[nccurrent] + count >= size) size *= 2;
        // All slots are enlarged, not just the full one, because ncsize stands for every slot. The
        // buffers may move, so a pointer from NC_SlotCommands must not be kept across a write.
        for (int i = 0; i < BACKUPTICS; i++) ncbuffers[i] = (byte *)M_Realloc(ncbuffers[i], size);
        ncsize = size;
        C_DevPrint("Expanding special size to %d\n", (int)size);
    }
    memcpy(ncbuffers[nccurrent] + nclength[nccurrent], data, count);
    nclength[nccurrent] += count;
}

void NC_PutByte(int code) {
    byte b = (byte)code;
    NC_Put(&b, 1);
}

// The ending zero is sent too, as the reader finds the end of the text by it.
void NC_PutString(const char *text) { NC_Put(text, strlen(text) + 1); }

void NC_StartMakeTic() {
    if (nccurrent < 0) return;
    nccurrent = MakeTic % BACKUPTICS;
    // The slot is reused every BACKUPTICS tics, so what it held from the earlier tic is discarded
    // here; those commands must have been sent for the last time by then.
    nclength[nccurrent] = 0;
}

const byte *NC_SlotCommands(int slot, size_t *length) {
    slot %= BACKUPTICS;
    // The remainder of a negative slot such as -1 stays negative, and gives null with length 0, as
    // does a slot without a buffer.
    if (slot < 0 || !ncbuffers[slot]) {
        *length = 0;
        return nullptr;
    }
    *length = nclength[slot];
    return ncbuffers[slot];
}

size_t NC_BufferSize() { return ncsize; }

//
// Measuring and reading tics.
//
// Steps over one command's arguments.
static void NC_SkipCommand(int code, ByteReader *stream) {
    // A new command needs its arguments listed here, an entry in NC_Runnable and a case in
    // NC_Execute. If the argument sizes here and in NC_Execute differ, the bytes after it are
    // taken for codes.
    switch (code) {
    case NC_MUSIC:
    case NC_PRINT:
    case NC_CENTERPRINT:
    case NC_USERINFO:
    case NC_SERVERINFO:
    case NC_GIVECHEAT:
    case NC_CHANGEMAP: M_SkipString(stream); break;
    case NC_GENERICCHEAT:
    case NC_DEMOLEAVE: M_SkipBytes(stream, 1); break;
    case NC_SAY:
        M_SkipBytes(stream, 1);
        M_SkipString(stream);
        break;
    default:  // 0, 2, 3, 7, 15 and unknown codes have no arguments here
        break;
    }
}

// Steps over the commands of one tic up to and including NC_USERCMD.
static void NC_SkipCommands(ByteReader *stream) {
    while (!stream->failed) {
        int code = M_ReadByte(stream);
        // The failure is tested before the code is used, so a stream that ends without NC_USERCMD
        // stops here instead of looping on.
        if (stream->failed || code == NC_USERCMD) return;
        NC_SkipCommand(code, stream);
    }
}

size_t NC_SkipTics(ByteReader *stream, int count) {
    size_t start = stream->pos;
    while (count-- > 0 && !stream->failed) {
        // The consistency word. A tic with no commands and an all-zero user command takes 4 bytes:
        // 2 for this word, 1 for NC_USERCMD and 1 for the flags.
        M_SkipBytes(stream, 2);
        NC_SkipCommands(stream);
        NC_SkipUserCmd(stream);
    }
    return stream->pos - start;
}

// The commands kept per player and slot until their tic runs, and the last ones that ran.
static std::vector<byte> keptcommands[MAXPLAYERS][BACKUPTICS];
// Swapped with the kept list when a tic runs, so it holds one tic per player, and is empty when
// that tic had no commands or they were dropped.
static std::vector<byte> rancommands[MAXPLAYERS];

bool NC_ReadTic(TicCmd *cmd, ByteReader *stream, int player, int slot) {
    // Works on a copy of the reader and on a local command, so that a tic cut short leaves cmd and
    // the kept commands as they were. The copy is stored back either way, which lets the caller
    // see the failure.
    ByteReader r = *stream;
    uint16_t consistency = M_ReadBE16(&r);
    size_t first = r.pos;
    NC_SkipCommands(&r);
    // The kept bytes stop one short of this. If the commands start at offset 2 and are the bytes
    // 15 and 1, end is 4 and only the byte at offset 2 is kept.
    size_t end = r.pos;  // just past the NC_USERCMD byte
    TicCmd unpacked = {};
    NC_UnpackUserCmd(&unpacked, &r);
    *stream = r;
    if (r.failed) return false;
    if (player >= 0 && player < MAXPLAYERS && slot >= 0)
        keptcommands[player][slot % BACKUPTICS].assign(r.data + first, r.data + end - 1);
    unpacked.consistency = consistency;
    *cmd = unpacked;
    return true;
}

// Whether a code has an action in a tic from the network (the demo-only codes have none there).
static bool NC_Runnable(int code) {
    switch (code) {
    case NC_MUSIC:
    case NC_PRINT:
    case NC_CENTERPRINT:
    case NC_USERINFO:
    case NC_SERVERINFO:
    case NC_GENERICCHEAT:
    case NC_GIVECHEAT:
    case NC_SAY:
    case NC_CHANGEMAP:
    case NC_SUICIDE: return true;
    default: return false;
    }
}

// The first code of the commands that has no action, or -1 when every one has.
static int NC_FirstUnknownCode(const std::vector<byte> &commands) {
    // Walks the whole list before anything runs, so a tic's commands either all start or none do;
    // a bad code at the end would otherwise be found after the earlier ones had acted.
    ByteReader r;
    M_InitReader(&r, commands.data(), commands.size());
    while (!r.failed && M_ReaderLeft(&r)) {
        int code = M_ReadByte(&r);
        if (!NC_Runnable(code)) return code;
        NC_SkipCommand(code, &r);
    }
    return -1;
}

void NC_RunTicCommands(int player, int slot) {
    if (player < 0 || player >= MAXPLAYERS || slot < 0) return;
    std::vector<byte> &ran = rancommands[player];
    // The swap empties the slot for its next use and makes a second call for the same tic run
    // nothing. It also keeps the bytes in place while NC_Execute reads from them.
    ran.swap(keptcommands[player][slot % BACKUPTICS]);
    keptcommands[player][slot % BACKUPTICS].clear();
    // A peer that sends a code without an action loses that tic's commands, on every node alike,
    // and the game goes on.
    int unknown = NC_FirstUnknownCode(ran);
    if (unknown >= 0) {
        C_Print(PRINT_HIGH, "Unknown net command: %d from %s; the commands of that tic are dropped\n",
                unknown, players[player].userinfo.name);
        ran.clear();
        return;
    }
    ByteReader r;
    M_InitReader(&r, ran.data(), ran.size());
    while (!r.failed && M_ReaderLeft(&r)) {
        int code = M_ReadByte(&r);
        NC_Execute(code, &r, player);
    }
}

const byte *NC_RanCommands(int player, size_t *length) {
    *length = rancommands[player].size();
    return rancommands[player].data();
}

//
// Running commands.
//
#define MAXCOMMANDTEXT 1024  // longer texts are cut here; every node cuts them alike

static bool NC_ReadText(ByteReader *stream, char *out) { return M_ReadString(stream, out, MAXCOMMANDTEXT); }

// Cheats and the first player's settings are checked again here, on state that every node
// shares, so that a peer cannot do what its own machine should have refused.
static bool NC_FirstPlayerOnly(int player, const char *what) {
    // Outside a network game every player may change these things.
    if (!NetGame || player == 0) return true;
    C_Print(PRINT_HIGH, "Only player 1 can change %s\n", what);
    return false;
}

// "\name\value" pairs of server-info cvars, stored at once (latching bypassed).
static void NC_ApplyServerInfo(int player, const char *text) {
    for (InfoPair pair; C_NextInfoPair(&text, &pair);) {
        CVar *v = C_LookupCVar(pair.key.c_str());
        if (!v) continue;
        // A cvar that is not marked as a network one is refused, whoever sent it, and the
        // remaining pairs are still handled.
        if (!(v->flags & CVAR_MASK_NETWORK)) {
            C_Print(PRINT_HIGH, "%s cannot be set from the network\n", v->name);
            continue;
        }
        if (!NC_FirstPlayerOnly(player, v->name)) continue;
        uint32_t flags = v->flags;
        // With these two flags off, the store neither waits for a later moment nor sends the
        // change out again as a new command. The saved flags must be put back afterwards, or the
        // cvar would no longer be shared.
        v->flags &= ~(CVAR_LATCH | CVAR_SERVERINFO);
        C_StoreCVar(v, pair.value.c_str());
        v->flags = flags;
        if (NetGame) C_Print(PRINT_HIGH, "%s changed to %s\n", v->name, v->text);
    }
}

static void NC_Chat(int player, int team, const char *message) {
    const UserInfo *sender = &players[player].userinfo;
    // A team message from a sender without a team goes to everybody as ordinary chat. Otherwise,
    // nodes whose console player is on another team return before the print and the sound; team
    // names are compared without case.
    if (team && sender->team[0]) {
        if (strcasecmp(sender->team, players[ConsolePlayer].userinfo.team)) return;
        C_Print(PRINT_TEAMCHAT, "(%s): %s\n", sender->name, message);
    } else {
        C_Print(PRINT_CHAT, "%s: %s\n", sender->name, message);
    }
    S_PlayLocalSound(GameInfo.chatsound);
}

void NC_Execute(int code, ByteReader *stream, int player) {
    static char text[MAXCOMMANDTEXT];
    if (player < 0 || player >= MAXPLAYERS) I_RecoverableError("NC_Execute: bad player %d", player);
    Player *p = &players[player];
    switch (code) {
    case NC_MUSIC:
        if (!NC_ReadText(stream, text)) return;
        S_PlayMusic(text, true);
        return;
    case NC_PRINT:
        if (NC_ReadText(stream, text)) C_Print(PRINT_HIGH, "%s", text);
        return;
    case NC_CENTERPRINT:
        if (NC_ReadText(stream, text)) C_CentrePrint(text);
        return;
    case NC_USERINFO: D_ApplyUserInfo(player, stream, true); return;
    case NC_SERVERINFO:
        if (NC_ReadText(stream, text)) NC_ApplyServerInfo(player, text);
        return;
    case NC_GENERICCHEAT: {
        int number = M_ReadByte(stream);
        // The number is read before the check, so the reader stands past the argument even when
        // the cheat is refused.
        if (stream->failed || !C_CheatAllowed(number)) return;
        C_DoGenericCheat(p, number);
        return;
    }
    case NC_GIVECHEAT:
        if (!NC_ReadText(stream, text) || !C_CheatAllowed(-1)) return;
        C_DoGiveCheat(p, text);
        return;
    case NC_SAY: {
        int team = M_ReadByte(stream);
        if (NC_ReadText(stream, text)) NC_Chat(player, team, text);
        return;
    }
    case NC_CHANGEMAP:
        if (!NC_ReadText(stream, text) || !NC_FirstPlayerOnly(player, "the map")) return;
        // Map names are cut to 8 characters on each node before use.
        text[8] = 0;
        G_ChangeMap(text);
        return;
    case NC_SUICIDE: C_KillSelf(p); return;
    // Not reached from NC_RunTicCommands, which has already dropped lists with a code that has no
    // case here.
    default: I_RecoverableError("Unknown net command: %d", code);
    }
}

//
// User information.
//
static const char *const gendernames[NUMGENDERS] = {"male", "female", "cyborg"};

static int D_GenderNumber(const char *text) {
    if (!strcasecmp(text, "female")) return GENDER_FEMALE;
    if (!strcasecmp(text, "cyborg")) return GENDER_CYBORG;
    // Any other text counts as male, so the result is a valid index into gendernames.
    return GENDER_MALE;
}

#define MAXAUTOAIM 5000

// "autoaim" x 16384, the value held to 0 .. 5000 so that no text overflows it.
static int32_t D_AimDistance(double value) {
    // Written as a negated test so that a NaN also gives 0. A value of 35 gives 573440, and the
    // largest, 5000, gives 81920000, which fits in 32 bits.
    if (!(value > 0)) return 0;
    if (value > MAXAUTOAIM) value = MAXAUTOAIM;
    return (int32_t)(value * 16384);
}

static int32_t D_ClampedInteger(const char *text) {
    long v = strtol(text, nullptr, 10);
    // Needed where long is wider than 32 bits; a text that does not start with a number gives 0.
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

static uint32_t D_ColorOf(const char *text) { return V_ParseColorOrName(text) & 0xffffff; }

static void D_CopyName(char *out, const char *text) { snprintf(out, MAXPLAYERNAME, "%s", text); }

// The texts of the user-info cvars as last sent.
static std::vector<std::pair<std::string, std::string>> sentuserinfo;

static CVar *cv_name, *cv_team, *cv_autoaim, *cv_color, *cv_skin, *cv_gender, *cv_neverswitch;

void D_InitLocalUserInfo() {
    for (Player &p : players) memset(&p.userinfo, 0, sizeof(p.userinfo));
    UserInfo *u = &players[ConsolePlayer].userinfo;
    D_CopyName(u->name, C_CachedText(&cv_name, "name"));
    D_CopyName(u->team, C_CachedText(&cv_team, "team"));
    u->aimdist = D_AimDistance(C_ReadCVarValue(C_CachedText(&cv_autoaim, "autoaim")));
    u->color = D_ColorOf(C_CachedText(&cv_color, "color"));
    u->skin = R_SkinNumber(C_CachedText(&cv_skin, "skin"));
    u->gender = D_GenderNumber(C_CachedText(&cv_gender, "gender"));
    u->neverswitch = (int32_t)C_ReadCVarValue(C_CachedText(&cv_neverswitch, "neverswitchonpickup"));
    V_MakePlayerColors(ConsolePlayer, u->color);
    // Records the present texts as already sent, so that D_SendUserInfoChanges sends only what
    // changes from now on.
    sentuserinfo.clear();
    for (CVar *v = CVarList; v; v = v->next)
        if (v->flags & CVAR_USERINFO) sentuserinfo.push_back({v->name, v->text});
}

void D_PutUserInfo(int player, ByteWriter *stream) {
    if (player < 0 || player >= MAXPLAYERS) {
        // A lone zero is an empty text, so the reader still finds a complete string and applies no
        // pairs.
        M_WriteByte(stream, 0);
        return;
    }
    const UserInfo *u = &players[player].userinfo;
    const char *skin = R_SkinName(u->skin);
    int gender = u->gender >= 0 && u->gender < NUMGENDERS ? u->gender : GENDER_MALE;
    char text[MAXINFODESCRIPTOR * 2];
    // Writes the form that D_ApplyUserKey reads back: aim distance 573440 becomes 35, colour
    // 0xff8000 becomes "ff 80 0", and skin and gender go by name.
    snprintf(
        text, sizeof(text),
        "\\name\\%s\\autoaim\\%g\\color\\%x %x %x\\skin\\%s\\team\\%s\\gender\\%s\\neverswitchonpickup\\%d",
        u->name, u->aimdist / 16384.0, (unsigned)(u->color >> 16 & 0xff), (unsigned)(u->color >> 8 & 0xff),
        (unsigned)(u->color & 0xff), skin, u->team, gendernames[gender], (int)u->neverswitch);
    M_WriteString(stream, text);
}

static void D_ApplyUserKey(int player, const char *key, const char *value, bool announce) {
    UserInfo *u = &players[player].userinfo;
    if (!strcasecmp(key, "autoaim")) {
        u->aimdist = D_AimDistance(strtod(value, nullptr));
    } else if (!strcasecmp(key, "name")) {
        char old[MAXPLAYERNAME];
        // The old name is saved first, because the copy below overwrites it and the message shows
        // both.
        memcpy(old, u->name, sizeof(old));
        D_CopyName(u->name, value);
        if (announce) C_Print(PRINT_HIGH, "%s is now known as %s\n", old, u->name);
    } else if (!strcasecmp(key, "team")) {
        D_CopyName(u->team, value);
        if (!announce) return;
        if (u->team[0]) C_Print(PRINT_HIGH, "%s joined the %s team\n", u->name, u->team);
        else C_Print(PRINT_HIGH, "%s is not on a team\n", u->name);
    } else if (!strcasecmp(key, "color")) {
        u->color = D_ColorOf(value);
        V_MakePlayerColors(player, u->color);
    } else if (!strcasecmp(key, "skin")) {
        u->skin = R_SkinNumber(value);
        // A player without a body gets only the new skin number here.
        if (players[player].body) players[player].body->sprite = R_SkinSprite(u->skin);
    } else if (!strcasecmp(key, "gender")) {
        u->gender = D_GenderNumber(value);
    } else if (!strcasecmp(key, "neverswitchonpickup")) {
        u->neverswitch = D_ClampedInteger(value);
    }
}

void D_ApplyUserInfo(int player, ByteReader *stream, bool announce) {
    char text[MAXCOMMANDTEXT];
    // The text is read before the player is checked, so the stream moves past it even for a bad
    // player number.
    if (!M_ReadString(stream, text, sizeof(text))) return;
    if (player < 0 || player >= MAXPLAYERS) return;
    const char *p = text;
    for (InfoPair pair; C_NextInfoPair(&p, &pair);)
        D_ApplyUserKey(player, pair.key.c_str(), pair.value.c_str(), announce);
}

// A change travels as "\name\value" in one command, which must fit the descriptor with 4 to spare.
static bool D_InfoPairFits(const char *name, const char *text) {
    // The 2 stands for the two backslashes. With 256 as the limit, "name" leaves room for a text
    // of 246 characters: 4 + 246 + 2 = 252.
    return strlen(name) + strlen(text) + 2 <= MAXINFODESCRIPTOR - 4;
}

static void D_SendInfoPair(int code, const char *name, const char *text, const char *toobig) {
    // Checked before the first byte is written, so an error cannot leave a code without its text
    // in the buffer.
    if (!D_InfoPairFits(name, text)) I_RecoverableError("%s", toobig);
    std::string pair = std::string("\\") + name + "\\" + text;
    NC_PutByte(code);
    NC_PutString(pair.c_str());
}

// A user-info cvar of the console player changed: the changed pairs are sent.
static void D_SendUserInfoChanges() {
    if (nccurrent < 0) return;
    for (CVar *v = CVarList; v; v = v->next) {
        if (!(v->flags & CVAR_USERINFO)) continue;
        if (!strcasecmp(v->name, "autoaim") && (v->value < 0 || v->value > MAXAUTOAIM)) {
            C_AssignCVarNumber(v, v->value < 0 ? 0 : MAXAUTOAIM);  // the clamped store sends it
            return;
        }
        auto sent = sentuserinfo.begin();
        while (sent != sentuserinfo.end() && strcasecmp(sent->first.c_str(), v->name)) ++sent;
        // A cvar not seen before starts with an empty sent text and is sent even if its own text
        // is empty. The iterator is taken again because the insertion may move the vector.
        if (sent == sentuserinfo.end()) sent = sentuserinfo.insert(sent, {v->name, ""});
        else if (sent->second == v->text) continue;
        if (!D_InfoPairFits(v->name, v->text)) {
            // Refused: the cvar goes back to what was sent, so that the value is neither kept nor
            // saved, then the error is raised.
            std::string last = sent->second;
            C_StoreCVar(v, last.c_str());
            I_RecoverableError("User info descriptor too big");
        }
        sent->second = v->text;
        D_SendInfoPair(NC_USERINFO, v->name, v->text, "User info descriptor too big");
    }
}

// A server-info cvar is to change: sent as a command; false, with nothing sent, while there are no
// make-tic buffers (the cvar store then stores it at once).
static bool D_SendServerInfo(const CVar *cvar, const char *text) {
    if (nccurrent < 0) return false;
    // True means the change is now a command; this node's cvar changes only when that command runs
    // in NC_ApplyServerInfo.
    D_SendInfoPair(NC_SERVERINFO, cvar->name, text, "Server info descriptor too big");
    return true;
}

static bool D_ShareCVar(uint32_t kind, const CVar *cvar, const char *text) {
    if (kind == CVAR_SERVERINFO) return D_SendServerInfo(cvar, text);
    // User information is compared with what was last sent instead of using the given cvar, so one
    // call sends every pending change.
    D_SendUserInfoChanges();
    return false;
}

//
// Commands.
//
static void Cmd_Pings(Player *, int, char **) {
    // Shows the milliseconds between a player's last two packets; the unsigned difference stays
    // right when the clock wraps round to 0.
    for (int i = 0; i < MAXPLAYERS; i++)
        if (PlayerInGame[i])
            C_Print(PRINT_HIGH, "%4u %s\n", PacketTime[i][0] - PacketTime[i][1], players[i].userinfo.name);
}

const CommandDef NetCommands[] = {
    {"pings", Cmd_Pings},
    {nullptr, nullptr},
};

void NC_ResetCommands() {
    NC_FreeBuffers();
    for (auto &player : keptcommands)
        for (std::vector<byte> &slot : player) slot.clear();
    for (std::vector<byte> &ran : rancommands) ran.clear();
    sentuserinfo.clear();
}
