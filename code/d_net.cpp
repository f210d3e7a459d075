// d_net: lock-step tic synchronisation (packets, per-node bookkeeping, retransmission, pacing, the
// start-up handshake with the game's token, exit and drop notices, silent nodes, the single-player
// loop-back and the debug file).
#include "d_net.h"

#include <cstring>
#include <string>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_keys.h"
#include "d_event.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "d_title.h"
#include "g_digest.h"
#include "g_game.h"
#include "g_level.h"
#include "g_rules.h"
#include "i_input.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_bytes.h"
#include "m_menu.h"
#include "m_random.h"
#include "p_mobj.h"
#include "s_sound.h"

NetNode NetNodes[MAXNETNODES];
FILE *DebugFile;
bool OneTicPerFrame;
char FirstMapName[9] = "MAP01";
bool LaunchIntoGame;
uint32_t NetToken;

#define DESCRIPTIONTICS 105  // a node that knows every node waits this long for the game description
#define TICSPERSECOND 35

static int nodeforplayer[MAXPLAYERS];
static int clockbase;  // tic count / TicDup at the last D_NetUpdate
static int skiptics;   // tics not to build because this machine runs ahead
static bool frameskip[8];
static int oldnettics;
static int lastentry;
static int framecount;
static bool toolong[BACKUPTICS];  // that make-tic slot's commands cannot travel and are left out

// The loop-back buffer: the packet sent to node 0.
static byte loopback[MAXPACKET];
static size_t looplength;
static bool loopfull;

static byte *D_NetBuffer() { return Kragcom->data; }

static uint32_t D_ReadLE32(const byte *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint32_t D_NetChecksum(const byte *packet, size_t length, uint32_t token) {
    uint32_t c = 0x1234567 + token;
    for (size_t i = 0; 4 + 4 * (i + 1) <= length; i++)
        c += D_ReadLE32(packet + 4 + 4 * i) * (uint32_t)(i + 1);
    return c & NCMD_CHECKSUM;
}

int D_ExpandTics(int low) {
    int delta = low - (MakeTic & 0xff);
    if (delta >= -64 && delta <= 64) return (MakeTic & ~0xff) + low;
    if (delta > 64) return (MakeTic & ~0xff) - 256 + low;
    return (MakeTic & ~0xff) + 256 + low;
}

int D_TicsToRun(int real, int available) {
    int count;
    if (real < available - 1) count = real + 1;
    else if (real < available) count = real;
    else count = available;
    return count < 1 ? 1 : count;
}

static void D_DebugBytes(size_t length) {
    for (size_t i = 0; i < length; i++) fprintf(DebugFile, "%i ", D_NetBuffer()[i]);
    fprintf(DebugFile, "\n");
}

//
// The packet layer.
//
// Setup packets travel before every node knows the token; every other packet carries it.
static uint32_t D_PacketToken(uint32_t flags) { return flags & NCMD_SETUP ? 0 : NetToken; }

void D_SendPacket(int node, uint32_t flags, size_t length) {
    byte *buf = D_NetBuffer();
    uint32_t word = D_NetChecksum(buf, length, D_PacketToken(flags)) | flags;
    for (int i = 0; i < 4; i++) buf[i] = (byte)(word >> (8 * i));
    if (DebugFile) {
        fprintf(DebugFile, "send (%i + %i, R %i) [%i] ", D_ExpandTics(buf[5]), buf[7],
                flags & NCMD_RETRANSMIT ? D_ExpandTics(buf[4]) : -1, (int)length);
        D_DebugBytes(length);
    }
    if (node == 0) {
        memcpy(loopback, buf, MAXPACKET);
        looplength = length;
        loopfull = true;
        return;
    }
    if (DemoPlayback) return;
    if (!NetGame) I_RecoverableError("Tried to transmit to another node");
    Kragcom->command = CMD_SEND;
    Kragcom->remotenode = (int16_t)node;
    Kragcom->datalength = (int16_t)length;
    I_NetTransfer();
}

// Bad packets go into the debug file by the second: the first of each second as it comes, and the
// count of the others when the second is over, so that a flood of them cannot fill the disk.
enum { BAD_LENGTH, BAD_CHECKSUM, NUMBADKINDS };
static int badcount[NUMBADKINDS];
static int badsecond;  // the tic count when the second of the counts began

static void D_SummariseBadPackets(bool now) {
    int total = badcount[BAD_LENGTH] + badcount[BAD_CHECKSUM];
    if (!total || (!now && I_TicCount() - badsecond < TICSPERSECOND)) return;
    if (DebugFile && total > 1)
        fprintf(DebugFile, "%i bad packets in a second (%i of a bad length, %i with a bad checksum)\n", total,
                badcount[BAD_LENGTH], badcount[BAD_CHECKSUM]);
    badcount[BAD_LENGTH] = badcount[BAD_CHECKSUM] = 0;
}

static void D_NoteBadPacket(int kind, size_t length) {
    D_SummariseBadPackets(false);
    if (!badcount[BAD_LENGTH] && !badcount[BAD_CHECKSUM]) {
        badsecond = I_TicCount();
        if (DebugFile && kind == BAD_LENGTH) fprintf(DebugFile, "bad packet length %i\n", (int)length);
        if (DebugFile && kind == BAD_CHECKSUM) fprintf(DebugFile, "bad packet checksum\n");
    }
    badcount[kind]++;
}

bool D_PacketIsWhole(size_t length) {
    const byte *buf = D_NetBuffer();
    bool whole = length >= 8 && length <= MAXPACKET;
    if (whole && !(D_ReadLE32(buf) & NCMD_SETUP)) {
        // A normal packet is exactly as long as its tics.
        ByteReader r;
        M_InitReader(&r, buf + 8, length - 8);
        int numtics = buf[7];
        if (numtics > BACKUPTICS) whole = false;
        else NC_SkipTics(&r, numtics);
        whole = whole && !r.failed && r.pos == length - 8;
    }
    if (!whole) {
        D_NoteBadPacket(BAD_LENGTH, length);
        return false;
    }
    uint32_t word = D_ReadLE32(buf);
    if ((word & NCMD_CHECKSUM) != D_NetChecksum(buf, length, D_PacketToken(word))) {
        D_NoteBadPacket(BAD_CHECKSUM, length);
        return false;
    }
    return true;
}

// Takes the next packet into Kragcom; false when none is there. Bad packets are
// dropped (a few per call, so that a flood cannot hold the loop).
bool D_ReceivePacket() {
    D_SummariseBadPackets(false);
    for (int tries = 0; tries < 16; tries++) {
        if (loopfull) {
            memcpy(D_NetBuffer(), loopback, MAXPACKET);
            Kragcom->remotenode = 0;
            Kragcom->datalength = (int16_t)looplength;
            loopfull = false;
        } else {
            if (!NetGame || DemoPlayback) return false;
            Kragcom->command = CMD_GET;
            I_NetTransfer();
            if (Kragcom->remotenode == -1) return false;
        }
        size_t length = (size_t)Kragcom->datalength;
        if (!D_PacketIsWhole(length)) continue;
        if (DebugFile) {
            const byte *buf = D_NetBuffer();
            uint32_t word = D_ReadLE32(buf);
            if (word & NCMD_SETUP) {
                fprintf(DebugFile, "setup packet\n");
            } else {
                fprintf(DebugFile, "get %i = (%i + %i, R %i)[%i] ", Kragcom->remotenode, D_ExpandTics(buf[5]),
                        buf[7], word & NCMD_RETRANSMIT ? D_ExpandTics(buf[4]) : -1, (int)length);
                D_DebugBytes(length);
            }
        }
        return true;
    }
    return false;
}

//
// Sending tics.

// Polls the input devices with the engine's state as they need it; sound pauses while the
// window has no focus, unless the game is paused anyway.
static bool focus;  // the window's focus at the last poll

static void D_PollInput() {
    InputState = {C_ConsoleDown(), MenuActive, Paused};
    I_PollInput();
    if (I_HasFocus() != focus) {
        focus = I_HasFocus();
        if (!Paused) S_PauseSound(!focus);
    }
}

//
// Writes tic t of the local rings: consistency, network commands, the packed command.
static void D_PutTic(ByteWriter *w, int t) {
    int slot = t % BACKUPTICS;
    M_WriteBE16(w, LocalCmds[slot].consistency);
    size_t length;
    const byte *commands = NC_SlotCommands(slot, &length);
    if (!toolong[slot] && commands) M_WriteBytes(w, commands, length);
    NC_PutUserCmd(&LocalCmds[slot], w);
}

// Fills the packet with the tics from start up to end that fit; returns how many did.
static int D_PackTics(int start, int end, size_t *length) {
    ByteWriter w;
    M_InitWriter(&w, D_NetBuffer() + 8, MAXPACKET - 8);
    int count = 0;
    for (int t = start; t < end; t++) {
        size_t before = w.size;
        D_PutTic(&w, t);
        if (w.failed) {  // the rest waits for the next packet
            w.size = before;
            break;
        }
        count++;
    }
    D_NetBuffer()[5] = (byte)start;
    D_NetBuffer()[7] = (byte)count;
    *length = 8 + w.size;
    return count;
}

static void D_SendTicsTo(int node) {
    NetNode *n = &NetNodes[node];
    int start = n->resendto;
    int total = MakeTic - start;
    if (total > BACKUPTICS) I_RecoverableError("NetUpdate: netbuffer->numtics > BACKUPTICS");
    D_NetBuffer()[6] = (byte)ConsolePlayer;
    size_t length;
    int count = D_PackTics(start, MakeTic, &length);
    n->resendto = count == total ? MakeTic - Kragcom->extratics : start + count;
    if (n->resendto < 0) n->resendto = 0;
    if (n->remoteresend) {
        D_NetBuffer()[4] = (byte)NetNodes[node].nettics;
        D_SendPacket(node, NCMD_RETRANSMIT, length);
    } else {
        D_NetBuffer()[4] = 0;
        D_SendPacket(node, 0, length);
    }
}

// After a tic is built: commands that could never travel in one packet are left out,
// alike for every node.
static void D_CheckTicLength(int t) {
    int slot = t % BACKUPTICS;
    size_t length;
    NC_SlotCommands(slot, &length);
    toolong[slot] = 2 + length + 1 + MAXPACKEDUSERCMD > MAXPACKET - 8;
    if (toolong[slot]) C_Print(PRINT_HIGH, "NetUpdate: the commands of tic %d are too long to send\n", t);
}

static void D_SendDropNotices(int node);

void D_NetUpdate() {
    if (OneTicPerFrame) return;
    int now = I_TicCount() / TicDup;
    int newtics = now - clockbase;
    clockbase = now;
    if (newtics > 0) {
        if (skiptics <= newtics) {
            newtics -= skiptics;
            skiptics = 0;
        } else {
            skiptics -= newtics;
            newtics = 0;
        }
        for (int i = 0; i < newtics; i++) {
            D_PollInput();
            D_DispatchEvents();
            if (MakeTic - GameTic / TicDup >= MAXAHEADTICS) break;
            G_MakeTicCmd(&LocalCmds[MakeTic % BACKUPTICS]);
            MakeTic++;
            NC_StartMakeTic();
            D_CheckTicLength(MakeTic - 1);
        }
        for (int i = 0; i < Kragcom->numnodes; i++) {
            if (!NetNodes[i].ingame) continue;
            D_SendTicsTo(i);
            if (i > 0) D_SendDropNotices(i);
        }
    }
    D_ReceiveTics();
}

//
// Receiving tics.
//
static int D_NodePlayer(int node) { return node == 0 ? ConsolePlayer : NetNodes[node].player; }

// An exit notice: the player leaves once the game has run every tic the node sent
// (declared: the tic it would have built next), alike on every node.
static void D_NoteExit(int node, int declared) {
    NetNode *n = &NetNodes[node];
    if (n->leavetic >= 0) return;
    n->leavetic = declared < n->nettics ? n->nettics : declared;
    n->leavetime = I_TicCount();
    if (DebugFile)
        fprintf(DebugFile, "node %i leaves at tic %i (received up to %i)\n", node, n->leavetic, n->nettics);
}

// A drop notice: the node of the lowest player still answering gave up the node of player, whose
// player leaves when tic declared is due, alike on every node. It is believed from a node that
// plays on; naming this machine, it means that the others no longer hear it.
static void D_NoteDrop(int node, int player, int declared) {
    if (NetNodes[node].leavetic >= 0) return;
    if (player == ConsolePlayer)
        I_RecoverableError("%s no longer hears this machine: dropped from the network game",
                           players[NetNodes[node].player].userinfo.name);
    int dropped = 1;
    while (dropped < Kragcom->numnodes && NetNodes[dropped].player != player) dropped++;
    if (dropped == Kragcom->numnodes || !NetNodes[dropped].ingame) {
        if (DebugFile)
            fprintf(DebugFile, "node %i dropped player %i, who is not in the game\n", node, player);
        return;
    }
    NetNode *n = &NetNodes[dropped];
    if (n->leavetic >= 0) return;
    C_Print(PRINT_HIGH, "%s does not answer: dropped by %s\n", players[player].userinfo.name,
            players[NetNodes[node].player].userinfo.name);
    n->leavetic = declared;
    n->leavetime = I_TicCount();
    if (DebugFile)
        fprintf(DebugFile, "node %i dropped by node %i at tic %i (received up to %i)\n", dropped, node,
                declared, n->nettics);
}

void D_ReadPacket() {
    const byte *buf = D_NetBuffer();
    int node = Kragcom->remotenode;
    uint32_t word = D_ReadLE32(buf);
    if (word & NCMD_SETUP) return;
    if (node < 0 || node >= Kragcom->numnodes || !NetNodes[node].ingame) return;
    NetNode *n = &NetNodes[node];
    n->lastheard = I_TicCount();
    int player = buf[6] & 127;
    int start = D_ExpandTics(buf[5]);
    int end = start + buf[7];
    if ((word & NCMD_EXIT) && node != 0 && player != D_NodePlayer(node)) {
        D_NoteDrop(node, player, start);
        return;
    }
    if (player != D_NodePlayer(node)) {
        if (DebugFile) fprintf(DebugFile, "node %i sent tics of player %i\n", node, player);
        return;
    }
    PacketTime[player][1] = PacketTime[player][0];
    PacketTime[player][0] = I_Milliseconds();

    if (word & NCMD_EXIT) {
        D_NoteExit(node, start);
        return;
    }
    if (word & NCMD_KILL) I_RecoverableError("Killed by network driver");
    nodeforplayer[player] = node;

    if (n->resendcount <= 0 && (word & NCMD_RETRANSMIT)) {
        int from = D_ExpandTics(buf[4]);
        // Only tics still in the local rings can be sent again.
        if (from >= 0 && from <= MakeTic && from > MakeTic - BACKUPTICS) {
            n->resendto = from;
            if (DebugFile) fprintf(DebugFile, "retransmit from %i\n", from);
            n->resendcount = RESENDLIMIT;
        } else if (DebugFile) {
            fprintf(DebugFile, "cannot retransmit from %i\n", from);
        }
    } else {
        n->resendcount--;
    }

    if (end == n->nettics) return;
    if (end < n->nettics) {
        if (DebugFile) fprintf(DebugFile, "out of order packet (%i + %i)\n", start, buf[7]);
        return;
    }
    if (start > n->nettics) {
        if (DebugFile) fprintf(DebugFile, "missed tics from %i (%i - %i)\n", node, start, n->nettics);
        n->remoteresend = true;
        return;
    }
    n->remoteresend = false;
    ByteReader r;
    M_InitReader(&r, buf + 8, (size_t)Kragcom->datalength - 8);
    NC_SkipTics(&r, n->nettics - start);
    while (n->nettics < end) {
        // A slot is written again only once its tic has run; a leaving node sends nothing past its end.
        if (n->nettics >= GameTic / TicDup + BACKUPTICS) break;
        if (n->leavetic >= 0 && n->nettics >= n->leavetic) break;
        int slot = n->nettics % BACKUPTICS;
        if (!NC_ReadTic(&TicCmds[player][slot], &r, player, slot)) break;
        n->nettics++;
    }
}

void D_ReceiveTics() {
    while (D_ReceivePacket()) D_ReadPacket();
}

//
// Leaving players.
//
void D_RemovePlayer(int player) {
    if (player < 0 || player >= MAXPLAYERS || !PlayerInGame[player]) return;
    PlayerInGame[player] = false;
    Player *p = &players[player];
    if (G_Deathmatch())
        C_Print(PRINT_HIGH, "%s left the game with %d frags\n", p->userinfo.name, p->fragtotal);
    else C_Print(PRINT_HIGH, "%s left the game\n", p->userinfo.name);
    if (Actor *body = p->body) {
        p->body = nullptr;
        body->player = nullptr;
        P_RemoveActor(body);
    }
    if (DisplayPlayer == player) DisplayPlayer = ConsolePlayer;
}

static void D_RemoveNode(int node) {
    NetNodes[node].ingame = false;
    NetNodes[node].silent = false;
    D_RemovePlayer(NetNodes[node].player);
}

// Players whose node has left go out of the game when their last tic is due. A node
// whose last tics never came is given up a second after its notice.
static void D_RunLeaves() {
    for (int i = 1; i < Kragcom->numnodes; i++) {
        NetNode *n = &NetNodes[i];
        if (!n->ingame || n->leavetic < 0) continue;
        if (n->nettics < n->leavetic && I_TicCount() - n->leavetime > 35) {
            if (DebugFile)
                fprintf(DebugFile, "node %i: tics %i .. %i never came\n", i, n->nettics, n->leavetic - 1);
            n->leavetic = n->nettics;
        }
        if (GameTic / TicDup >= n->leavetic) D_RemoveNode(i);
    }
}

//
// Silent nodes.
//
static CVar *cv_timeout;
static int lastwatch;        // the tic count of the last watch
static std::string waiting;  // the mid-screen message shown for the silent nodes, or ""
static int waitingshown;     // the tic count when it was last put on the screen

// "net_timeout" seconds in tics, at least one second.
static int D_NetTimeoutTics() {
    float seconds = C_CachedValue(&cv_timeout, "net_timeout", 20);
    if (!(seconds >= 1)) seconds = 1;
    if (seconds > 86400) seconds = 86400;
    return (int)(seconds * TICSPERSECOND);
}

// Whether every lower player in the game is on a node that left or has been silent too long:
// then this node decides who is dropped.
static bool D_DecidesDrops(int now, int timeout) {
    for (int i = 1; i < Kragcom->numnodes; i++) {
        const NetNode *n = &NetNodes[i];
        if (n->ingame && n->leavetic < 0 && n->player < ConsolePlayer && now - n->lastheard <= timeout)
            return false;
    }
    return true;
}

// The silent node is given up: its player leaves after the last tic received from it, and the
// others are told so with every packet until they have gone past that tic.
static void D_DropNode(int node, int timeout) {
    NetNode *n = &NetNodes[node];
    C_Print(PRINT_HIGH, "%s does not answer: dropped after %d seconds\n", players[n->player].userinfo.name,
            timeout / TICSPERSECOND);
    n->dropped = true;
    n->leavetic = n->nettics;
    n->leavetime = I_TicCount();
    if (DebugFile) fprintf(DebugFile, "node %i dropped at tic %i\n", node, n->leavetic);
}

static void D_SendDropNotices(int node) {
    for (int i = 1; i < Kragcom->numnodes; i++) {
        const NetNode *d = &NetNodes[i];
        if (i == node || !d->dropped || NetNodes[node].nettics > d->leavetic + MAXAHEADTICS) continue;
        byte *buf = D_NetBuffer();
        buf[4] = 0;
        buf[5] = (byte)d->leavetic;
        buf[6] = (byte)d->player;
        buf[7] = 0;
        D_SendPacket(node, NCMD_EXIT, 8);
    }
}

// The mid-screen message names the silent players; it is put up again before it would fade, and
// taken down (when it is still the one shown) once nobody is silent.
static void D_ShowWaiting(const std::string &text, int now) {
    if (text == waiting && (text.empty() || now - waitingshown < TICSPERSECOND)) return;
    if (text.empty()) {
        const char *line = C_CentreLine(0);
        if (line && waiting.compare(0, waiting.find('\n'), line) == 0) C_CentrePrint(nullptr);
    } else {
        C_CentrePrint(text.c_str());
    }
    waiting = text;
    waitingshown = now;
}

void D_WatchNodes() {
    if (!NetGame || DemoPlayback) return;
    int now = I_TicCount();
    // A long pause of this machine's own (a level loading, the process stopped) is nobody's silence.
    if (now - lastwatch > SILENTTICS)
        for (int i = 1; i < Kragcom->numnodes; i++)
            if (NetNodes[i].lastheard < now) NetNodes[i].lastheard = now;
    lastwatch = now;
    int timeout = D_NetTimeoutTics();
    bool decides = D_DecidesDrops(now, timeout);
    std::string text;
    for (int i = 1; i < Kragcom->numnodes; i++) {
        NetNode *n = &NetNodes[i];
        bool silent = n->ingame && n->leavetic < 0 && now - n->lastheard > SILENTTICS;
        const char *name = n->player >= 0 ? players[n->player].userinfo.name : "";
        if (silent && !n->silent) C_Print(PRINT_HIGH, "Waiting for %s\n", name);
        n->silent = silent;
        if (!silent) continue;
        if (decides && now - n->lastheard > timeout) {
            D_DropNode(i, timeout);
            continue;
        }
        text += (text.empty() ? "Waiting for " : "\nWaiting for ") + std::string(name);
    }
    D_ShowWaiting(text, now);
}

static int D_LowTic() {
    D_RunLeaves();
    int low = INT32_MAX;
    for (int i = 0; i < Kragcom->numnodes; i++)
        if (NetNodes[i].ingame && NetNodes[i].nettics < low) low = NetNodes[i].nettics;
    return low;
}

//
// Running tics.
//
// The game ticker marks a player whose consistency value differs; each newly marked player is
// reported once on the console.
static bool reportedinconsistent[MAXPLAYERS];

static void D_ReportInconsistency() {
    for (int i = 0; i < MAXPLAYERS; i++) {
        if (!PlayerInconsistent[i] || reportedinconsistent[i]) continue;
        reportedinconsistent[i] = true;
        C_Print(PRINT_HIGH, "Consistency failure: player %d\n", i + 1);
    }
}

static void D_RunOneTic() {
    if (TitleStepPending) D_StepTitleCycle();
    C_Tick();
    M_Tick();
    C_TickCommandBuffer();
    G_RunTic();
    D_ReportInconsistency();
    if (DebugFile) {  // flushed, so that the trace of a node that dies is complete
        fprintf(DebugFile, "tic %i digest %016llx\n", GameTic, (unsigned long long)G_GameStateDigest());
        fflush(DebugFile);
    }
    GameTic++;
}

// Pacing: every machine but the lowest player's keeps level with that one.
static void D_Pace() {
    int lowest = 0;
    while (lowest < MAXPLAYERS && !PlayerInGame[lowest]) lowest++;
    if (lowest == MAXPLAYERS || lowest == ConsolePlayer) return;
    int k = nodeforplayer[lowest];
    if (k < 0 || k >= MAXNETNODES) return;
    if (NetNodes[0].nettics <= NetNodes[k].nettics) clockbase--;
    frameskip[framecount & 7] = oldnettics > NetNodes[k].nettics;
    oldnettics = NetNodes[0].nettics;
    bool all = true;
    for (bool f : frameskip) all = all && f;
    skiptics = all ? 1 : 0;
}

void D_TryRunTics() {
    I_WaitTicPast(lastentry * TicDup);
    int entry = I_TicCount() / TicDup;
    int real = entry - lastentry;
    lastentry = entry;

    D_NetUpdate();
    D_WatchNodes();
    int lowtic = D_LowTic();
    int count = D_TicsToRun(real, lowtic - GameTic / TicDup);
    if (DebugFile)
        fprintf(DebugFile, "=======real: %i  avail: %i  game: %i\n", real, lowtic - GameTic / TicDup, count);
    framecount++;
    if (!DemoPlayback) D_Pace();

    while (lowtic < GameTic / TicDup + count) {
        D_NetUpdate();
        D_WatchNodes();
        lowtic = D_LowTic();
        if (lowtic < GameTic / TicDup) I_RecoverableError("TryRunTics: lowtic < gametic");
        if (I_TicCount() / TicDup - entry >= STALLTICS) {
            C_Tick();
            return;
        }
        // Sleep until a packet comes or a quarter of a tic has gone, so that waiting costs no processor time.
        if (lowtic < GameTic / TicDup + count) I_WaitForPacket(7);
    }

    for (int i = 0; i < count; i++) {
        D_RunLeaves();
        for (int j = 0; j < TicDup; j++) {
            if (GameTic / TicDup > lowtic) I_RecoverableError("gametic>lowtic");
            D_RunOneTic();
            if (j != TicDup - 1) {
                // A pause or save in a duplicated command happens once.
                int slot = (GameTic / TicDup) % BACKUPTICS;
                for (int p = 0; p < MAXPLAYERS; p++)
                    if (TicCmds[p][slot].buttons & TCB_SPECIAL) TicCmds[p][slot].buttons = 0;
            }
        }
        D_NetUpdate();
    }
}

// Single-tic mode: the console player's command goes straight into its ring through
// the stream a packet carries, and the local node keeps count.
void D_RunSingleTic() {
    D_PollInput();
    D_DispatchEvents();
    int slot = MakeTic % BACKUPTICS;
    TicCmd *cmd = &LocalCmds[slot];
    G_MakeTicCmd(cmd);
    size_t length;
    const byte *commands = NC_SlotCommands(slot, &length);
    ByteWriter w;
    M_InitGrowingWriter(&w, length + 3 + MAXPACKEDUSERCMD);
    M_WriteBE16(&w, cmd->consistency);
    M_WriteBytes(&w, commands, length);
    NC_PutUserCmd(cmd, &w);
    ByteReader r;
    M_InitReader(&r, w.data, w.size);
    NC_ReadTic(&TicCmds[ConsolePlayer][slot], &r, ConsolePlayer, slot);
    M_FreeWriter(&w);
    MakeTic++;
    NC_StartMakeTic();
    NetNodes[0].nettics = NetNodes[0].resendto = MakeTic;
    D_RunOneTic();
    clockbase = I_TicCount() / TicDup;
    lastentry = clockbase;
}

//
// Start-up and exit.
//
static const NetNode NOBODY = {false, 0, false, 0, 0, -1, -1, 0, 0, false, false};

void D_CheckNetGame() {
    for (NetNode &n : NetNodes) n = NOBODY;
    for (int &n : nodeforplayer) n = 0;
    C_CreateCVar("net_timeout", "20", CVAR_ARCHIVE);
    NC_InitBuffers();
    if (I_OpenNetwork()) NetGame = true;
    if (Kragcom->id != KRAGCOM_ID) I_DieWithError("Kragcom buffer invalid!");
    ConsolePlayer = DisplayPlayer = Kragcom->consoleplayer;
    D_InitLocalUserInfo();
    NetNodes[0].player = ConsolePlayer;
    if (NetGame) D_JoinNetGame();
    TicDup = Kragcom->ticdup;
    for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i < Kragcom->numplayers;
    lastwatch = I_TicCount();
    for (int i = 0; i < Kragcom->numnodes; i++) {
        NetNodes[i].ingame = true;
        NetNodes[i].lastheard = lastwatch;
    }
    C_Print(PRINT_HIGH, "player %i of %i (%i nodes)\n", ConsolePlayer + 1, Kragcom->numplayers,
            Kragcom->numnodes);
}

// The player description: byte 5 how many nodes this one has heard, byte 6 its player, then its user information.
static void D_SendPlayerDescription(int node, int heard) {
    byte *buf = D_NetBuffer();
    buf[4] = 0;
    buf[5] = (byte)heard;
    buf[6] = (byte)ConsolePlayer;
    buf[7] = 0;
    ByteWriter w;
    M_InitWriter(&w, buf + 8, MAXPACKET - 8);
    D_PutUserInfo(ConsolePlayer, &w);
    D_SendPacket(node, NCMD_SETUP | NCMD_KILL, 8 + w.size);
}

// The game description of the first player: the start map, the random seed, the server
// information, then the game's token (32 bits, big-endian).
static void D_SendGameDescription(int node) {
    byte *buf = D_NetBuffer();
    buf[4] = 0;
    buf[5] = 0;
    buf[6] = NETVERSION;
    buf[7] = 0;
    ByteWriter w;
    M_InitWriter(&w, buf + 8, MAXPACKET - 8);
    M_WriteString(&w, FirstMapName);
    M_WriteBE32(&w, RandomSeed);
    byte *pos = buf + 8 + w.size;
    C_PackCVars(&pos, buf + MAXPACKET - 4, CVAR_SERVERINFO);
    M_InitWriter(&w, pos, 4);
    M_WriteBE32(&w, NetToken);
    D_SendPacket(node, NCMD_SETUP, (size_t)(pos + 4 - buf));
}

// Reads the game description of player 1 in Kragcom (length bytes): the start map, the random
// seed, the server settings and the token. False, with a message in fault, when it cannot be read.
static bool D_ReadGameDescription(size_t length, char *fault, size_t size) {
    const byte *buf = D_NetBuffer();
    if (buf[6] != NETVERSION) {
        snprintf(fault, size, "Different KRAG versions cannot play a net game! (player 1 has %d, this is %d)",
                 buf[6], NETVERSION);
        return false;
    }
    ByteReader r;
    M_InitReader(&r, buf + 8, length - 8);
    char map[9];
    M_ReadString(&r, map, sizeof(map));
    uint32_t seed = M_ReadBE32(&r);
    // The settings are a text that ends in a zero; the token follows it.
    const byte *settings = r.data + r.pos;
    const byte *end = buf + length;
    const byte *zero = r.failed ? nullptr : (const byte *)memchr(settings, 0, (size_t)(end - settings));
    if (!zero || end - (zero + 1) != 4 || !map[0]) {
        snprintf(fault, size, "D_JoinNetGame: the game description from player 1 cannot be read");
        return false;
    }
    ByteReader tail;
    M_InitReader(&tail, zero + 1, 4);
    uint32_t token = M_ReadBE32(&tail);
    if (!(token & NCMD_CHECKSUM)) {
        snprintf(fault, size, "D_JoinNetGame: the game description from player 1 has no token");
        return false;
    }
    C_UnpackCVars(&settings, zero + 1, CVAR_MASK_NETWORK);
    memcpy(FirstMapName, map, sizeof(map));
    RandomSeed = seed;
    NetToken = token;
    return true;
}

void D_StartJoin(NetJoin *join, int nodecount) {
    *join = NetJoin{nodecount, {1}, ConsolePlayer == 0, I_TicCount()};
    for (int i = 1; i < MAXNETNODES; i++) NetNodes[i].player = -1;
    for (int &n : nodeforplayer) n = 0;
}

// How many nodes this node says it has heard: only a node that has the game description counts
// itself ready; until then it says one fewer, so that the first player keeps sending.
static int D_JoinReport(const NetJoin *join) {
    return join->described || join->heard[0] < join->nodecount ? join->heard[0] : join->nodecount - 1;
}

bool D_ReadJoinPacket(NetJoin *join, char *fault, size_t size) {
    int nodecount = join->nodecount;
    int node = Kragcom->remotenode;
    if (node <= 0 || node >= nodecount) return true;
    NetNode *n = &NetNodes[node];
    const byte *buf = D_NetBuffer();
    uint32_t word = D_ReadLE32(buf);
    size_t length = (size_t)Kragcom->datalength;
    if (!(word & NCMD_SETUP)) {
        // Tics from a node mean that it has finished its handshake.
        if (n->player >= 0 && join->heard[node] < nodecount) {
            join->heard[node] = nodecount;
            join->news = I_TicCount();
        }
        return true;
    }
    if (!(word & NCMD_KILL)) {
        if (join->described || n->player != 0) return true;
        if (!D_ReadGameDescription(length, fault, size)) return false;
        join->described = true;
        join->news = I_TicCount();
        return true;
    }
    int heard = buf[5] > nodecount ? nodecount : buf[5];
    if (heard != join->heard[node]) join->news = I_TicCount();
    join->heard[node] = heard;
    int player = buf[6];
    if (n->player >= 0) return true;
    if (player >= nodecount) {
        snprintf(fault, size, "D_JoinNetGame: node %d is player %d of only %d", node, player + 1, nodecount);
        return false;
    }
    for (int i = 0; i < nodecount; i++) {
        if (i != node && D_NodePlayer(i) == player) {
            snprintf(fault, size, "D_JoinNetGame: nodes %d and %d are both player %d", i, node, player + 1);
            return false;
        }
    }
    n->player = player;
    nodeforplayer[player] = node;
    join->heard[0]++;
    join->news = I_TicCount();
    ByteReader r;
    M_InitReader(&r, buf + 8, length - 8);
    D_ApplyUserInfo(player, &r, false);
    C_Print(PRINT_HIGH, "%s joined the game (node %d, player %d)\n", players[player].userinfo.name, node,
            player + 1);
    return true;
}

// Nothing new for "net_timeout" seconds: the message names the first node the wait is for.
static void D_GiveUpJoin(const NetJoin *join, int timeout) {
    int seconds = timeout / TICSPERSECOND;
    for (int i = 1; i < join->nodecount; i++)
        if (NetNodes[i].player < 0)
            I_DieWithError("D_JoinNetGame: no answer from node %d in %d seconds", i, seconds);
    for (int i = 1; i < join->nodecount; i++)
        if (join->heard[i] < join->nodecount)
            I_DieWithError("D_JoinNetGame: node %d (player %d) did not get ready in %d seconds", i,
                           NetNodes[i].player + 1, seconds);
    I_DieWithError("D_JoinNetGame: the game did not start in %d seconds", seconds);
}

void D_JoinNetGame() {
    int nodecount = Kragcom->numnodes;
    if (nodecount < 2) return;
    LaunchIntoGame = true;
    if (ConsolePlayer == 0) do
            NetToken = I_RandomToken();
        while (!(NetToken & NCMD_CHECKSUM));
    NetJoin join;
    D_StartJoin(&join, nodecount);
    int heardall = I_TicCount();
    C_Print(PRINT_HIGH, "Waiting for %d more player%s...\n", nodecount - 1, nodecount == 2 ? "" : "s");
    for (;;) {
        int report = D_JoinReport(&join);
        bool done = report >= nodecount;
        for (int i = 1; i < nodecount; i++) done = done && join.heard[i] >= nodecount;
        if (done) break;
        // Every node is known, so the first player's node is sending its description.
        if (join.heard[0] < nodecount || join.described) heardall = I_TicCount();
        else if (I_TicCount() - heardall > DESCRIPTIONTICS)
            I_DieWithError("D_JoinNetGame: no game description came from player 1");
        int timeout = D_NetTimeoutTics();
        if (I_TicCount() - join.news > timeout) D_GiveUpJoin(&join, timeout);

        C_Print(PRINT_HIGH, "%s", "");
        I_WaitTicPast(I_TicCount() + 2);
        D_PollInput();
        Event ev;
        while (D_NextEvent(&ev))
            if (ev.type == EV_KEYDOWN && ev.data1 == KEY_ESCAPE)
                I_DieWithError("Network game synchronization aborted.");

        char fault[160];
        for (int k = 0; k < 10 && D_ReceivePacket(); k++)
            if (!D_ReadJoinPacket(&join, fault, sizeof(fault))) I_DieWithError("%s", fault);

        report = D_JoinReport(&join);
        for (int i = 1; i < nodecount; i++) D_SendPlayerDescription(i, report);
        if (ConsolePlayer == 0)
            for (int i = 1; i < nodecount; i++) D_SendGameDescription(i);
    }
    nodeforplayer[ConsolePlayer] = 0;
}

void D_LeaveNetGame() {
    D_SummariseBadPackets(true);
    if (DebugFile) {
        fclose(DebugFile);
        DebugFile = nullptr;
    }
    if (!Kragcom) return;
    if (NetGame && UserGame && !DemoPlayback) {
        int first = MakeTic - (BACKUPTICS - 1);
        if (first < 0) first = 0;
        for (int round = 0; round < 4; round++) {
            for (int i = 1; i < Kragcom->numnodes; i++) {
                if (!NetNodes[i].ingame) continue;
                // The last tics once more, in case the ones that carried them were lost.
                D_NetBuffer()[4] = 0;
                D_NetBuffer()[6] = (byte)ConsolePlayer;
                size_t length;
                D_PackTics(first, MakeTic, &length);
                D_SendPacket(i, 0, length);
                D_NetBuffer()[5] = (byte)MakeTic;
                D_NetBuffer()[7] = 0;
                D_SendPacket(i, NCMD_EXIT, 8);
            }
            I_SleepTics(1);
        }
    }
    // Alone from now on.
    for (int i = 1; i < MAXNETNODES; i++) NetNodes[i].ingame = false;
    Kragcom->numnodes = 1;
    Kragcom->numplayers = 1;
}

void D_OpenDebugFile() {
    if (!M_FindArg("-debugfile")) return;
    char name[32];
    snprintf(name, sizeof(name), "debug%i.txt", ConsolePlayer);
    DebugFile = fopen(name, "w");
    if (DebugFile) C_Print(PRINT_HIGH, "debug output to: %s\n", name);
    else C_Print(PRINT_HIGH, "D_OpenDebugFile: cannot write %s\n", name);
}

void D_ResetNet() {
    for (NetNode &n : NetNodes) n = NOBODY;
    if (DebugFile) fclose(DebugFile);
    DebugFile = nullptr;
    memset(nodeforplayer, 0, sizeof(nodeforplayer));
    clockbase = skiptics = oldnettics = lastentry = framecount = 0;
    memset(frameskip, 0, sizeof(frameskip));
    memset(toolong, 0, sizeof(toolong));
    memset(reportedinconsistent, 0, sizeof(reportedinconsistent));
    looplength = 0;
    loopfull = false;
    focus = false;
    OneTicPerFrame = LaunchIntoGame = false;
    strcpy(FirstMapName, "MAP01");
    NetToken = 0;
    memset(badcount, 0, sizeof(badcount));
    badsecond = lastwatch = waitingshown = 0;
    waiting.clear();
}
