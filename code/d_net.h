// d_net: lock-step tic synchronisation (packets, per-node bookkeeping, retransmission, pacing, the
// start-up handshake, the exit notice, the single-player loop-back and the debug file).
#pragma once
#include <cstddef>
#include <cstdio>

#include "i_net.h"
#include "m_types.h"

// Word 0 of a packet: bits 0..27 are the checksum, the rest are flags.
enum : uint32_t {
    NCMD_CHECKSUM = 0x0fffffff,
    NCMD_KILL =
        0x10000000,  // a normal packet: the driver ends the game; a setup packet: a player description
    NCMD_SETUP = 0x20000000,
    NCMD_RETRANSMIT = 0x40000000,
    NCMD_EXIT = 0x80000000,
};
#define NETVERSION 117  // byte 6 of the game description
#define MAXAHEADTICS 5  // tics built ahead of the game tic
#define RESENDLIMIT 10  // packets between two honoured retransmit requests
#define STALLTICS 20    // a stalled pass returns to draw after this many tics

// What this node knows of each node (node 0 is this machine).
struct NetNode {
    bool ingame;
    int resendto;       // the first tic to send it next time
    bool remoteresend;  // a gap was seen: ask it to retransmit
    int nettics;        // the first tic not yet received from it
    int resendcount;    // counts down; a retransmit request is honoured only at 0 or below
    int player;         // the player it carries; -1 until it has described itself
    int leavetic;       // its exit notice came: its player leaves when this tic is due; -1 while it plays
    int leavetime;      // the tic count when the exit notice came
};
extern NetNode NetNodes[MAXNETNODES];
extern FILE *DebugFile;      // "-debugfile"
extern bool OneTicPerFrame;  // single-tic mode: one tic per frame, no packets
// The map the game starts on and whether start-up goes straight into it; the command line sets both,
// and on the other nodes the first player's game description does.
extern char FirstMapName[9];
extern bool LaunchIntoGame;

// The checksum of the words from offset 4 up to the last whole word of length bytes.
uint32_t D_NetChecksum(const byte *packet, size_t length);
// A tic from its low 8 bits, taken as the one nearest to MakeTic.
int D_ExpandTics(int low);
// How many tics a pass runs: real tics went by, available can run.
int D_TicsToRun(int real, int available);

void D_CheckNetGame();  // start-up: the transport, the handshake, the players in the game
void D_JoinNetGame();
// The player leaves the game (its node left, or a demo says so): its body goes and everybody is told.
void D_RemovePlayer(int player);
void D_LeaveNetGame();  // exit routine and the recoverable error: the exit notice, alone from now on
void D_OpenDebugFile();

void D_NetUpdate();  // builds the local tic commands that are due and sends them; then D_ReceiveTics
void D_ReceiveTics();
void D_TryRunTics();    // one pass of the main loop: waits, exchanges and runs the tics that are ready
void D_RunSingleTic();  // one pass in single-tic mode: one tic, no packets

void D_SendPacket(int node, uint32_t flags, size_t length);
bool D_ReceivePacket();
// The checks of D_ReceivePacket on Kragcom's packet of length bytes: length and checksum.
bool D_PacketIsWhole(size_t length);
// Acts on the whole packet in Kragcom from Kragcom->remotenode (tics, retransmit, exit).
void D_ReadPacket();
// Back to the state before D_CheckNetGame: no nodes, no tics sent or skipped, no debug file, no focus
// seen, no single-tic mode, the first map MAP01.
void D_ResetNet();
