// i_net: the UDP transport (the communication record, the node table, sending and receiving packets).
#pragma once
#include "m_types.h"

#define MAXNETNODES 8
#define MAXPACKET 1400
#define KRAGCOM_ID 0x12345678
#define DEFAULTPORT 5029

enum { CMD_SEND = 1, CMD_GET = 2 };

// The record the tic synchroniser and the transport share. Numbers in machine order.
struct KragCom {
    int32_t id;  // KRAGCOM_ID once the transport has filled it in
    int16_t unused1;
    int16_t command;     // CMD_SEND or CMD_GET
    int16_t remotenode;  // destination when sending; source after receiving, -1 for none
    int16_t datalength;  // bytes of data
    int16_t numnodes;
    int16_t ticdup;     // game tics per built command
    int16_t extratics;  // 0 or 1: already-sent tics repeated in every packet
    int16_t consoleplayer;
    int16_t numplayers;
    int16_t unused2;
    byte data[MAXPACKET];  // the packet buffer
};
static_assert(sizeof(KragCom) == 1424, "the communication record is 1424 bytes");

extern KragCom *Kragcom;

// Fills the record from the command line ("-dup", "-extratic", "-port", "-net");
// with "-net" opens the socket and returns true: the game is a network game.
bool I_OpenNetwork();
// Carries out Kragcom->command.
void I_NetTransfer();
// Waits up to ms milliseconds for a packet to arrive (or just sleeps without a socket).
void I_WaitForPacket(int ms);
// 32 random bits from the operating system, for the game's token.
uint32_t I_RandomToken();
// The name of the last socket or host-name error.
const char *I_SocketErrorName();
void I_ResetNetwork();  // the socket closed, no node addresses, the default port, no error
