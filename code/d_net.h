// d_net: lock-step tic synchronisation (packets, per-node bookkeeping, retransmission, pacing, the
// start-up handshake with the game's token, exit and drop notices, silent nodes, the single-player
// loop-back and the debug file).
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
#define SILENTTICS 35   // a node not heard for longer is silent: the others show that they wait for it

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
    int lastheard;      // the tic count of its last good packet
    bool silent;        // "Waiting for" was shown for it and it has not been heard since
    bool dropped;       // this node gave it up ("net_timeout") and tells the others so
};
extern NetNode NetNodes[MAXNETNODES];
extern FILE *DebugFile;      // "-debugfile"
extern bool OneTicPerFrame;  // single-tic mode: one tic per frame, no packets
// The map the game starts on and whether start-up goes straight into it; the command line sets both,
// and on the other nodes the first player's game description does.
extern char FirstMapName[9];
extern bool LaunchIntoGame;

// The game's token: drawn by player 1's node, sent in the game description, and covered by the
// checksum of every packet but the setup packets, so that only nodes that took part in the
// handshake are believed. 0 outside a network game.
extern uint32_t NetToken;

// The checksum of the words from offset 4 up to the last whole word of length bytes, with the
// token added to its start value.
uint32_t D_NetChecksum(const byte *packet, size_t length, uint32_t token = 0);
// A tic from its low 8 bits, taken as the one nearest to MakeTic.
int D_ExpandTics(int low);
// How many tics a pass runs: real tics went by, available can run.
int D_TicsToRun(int real, int available);

void D_CheckNetGame();  // start-up: the transport, the handshake, the players in the game
// The handshake; it gives up, ending the program, when nothing new is heard for "net_timeout"
// seconds.
void D_JoinNetGame();

// What the handshake knows of the other nodes.
struct NetJoin {
    int nodecount;
    int heard[MAXNETNODES];  // how many nodes each node has heard; heard[0]: this node
    bool described;          // the game description of player 1 was read
    int news;                // the tic count when something was last learnt
};
// Starts a handshake among nodecount nodes: no node but this one is known.
void D_StartJoin(NetJoin *join, int nodecount);
// Reads the packet in Kragcom from Kragcom->remotenode during the handshake. A fault that keeps
// the game from starting (a player number out of range, a player claimed twice, another
// version, a game description that cannot be read) is written to fault and gives false.
bool D_ReadJoinPacket(NetJoin *join, char *fault, size_t size);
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
// Acts on the whole packet in Kragcom from Kragcom->remotenode (tics, retransmit, exit and drop
// notices).
void D_ReadPacket();
// Watches for silent nodes: "Waiting for <player>" on the console and the screen while one is,
// and, on the node of the lowest player still answering, the drop of every node silent for
// "net_timeout" seconds, announced to the others with the tic at which its player leaves.
void D_WatchNodes();
// Back to the state before D_CheckNetGame: no nodes, no tics sent or skipped, no debug file, no focus
// seen, no single-tic mode, no token, the first map MAP01.
void D_ResetNet();
