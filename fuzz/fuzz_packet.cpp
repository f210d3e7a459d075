// fuzz_packet: packets from a peer: the length and checksum checks, then reading their tics, retransmit requests and exits.
#include <cstdint>
#include <cstring>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "i_net.h"
#include "i_system.h"
#include "test_support.h"
#include "z_zone.h"

static void FuzzSetUp() {
    StartEngine({.zone = 1 << 20, .cvars = true});
    PrintSuppressed = true;
    C_RegisterCommandTable(CVarCommands);
    G_Init();
    D_CheckNetGame();  // alone; the peers below are made up
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready;
    if (!ready) {
        FuzzSetUp();
        ready = true;
    }
    if (size < 2 || size - 2 > MAXPACKET) return 0;
    // Byte 0 picks the sender (nodes 1..7 carry players 1..7) and whether the checksum is
    // made right, so that the reading behind it is reached; byte 1 the game tic.
    int node = 1 + data[0] % (MAXNETNODES - 1);
    Kragcom->numnodes = MAXNETNODES;
    NetGame = true;
    for (int i = 0; i < MAXNETNODES; i++) {
        NetNodes[i].ingame = true;
        NetNodes[i].player = i;
    }
    GameTic = NetNodes[node].nettics - data[1] % 16;
    if (GameTic < 0) GameTic = 0;
    MakeTic = GameTic + data[1] % 6;
    memset(Kragcom->data, 0, MAXPACKET);
    memcpy(Kragcom->data, data + 2, size - 2);
    size_t length = size - 2;
    if ((data[0] & 0x80) && length >= 4) {
        uint32_t word = (Kragcom->data[0] | Kragcom->data[1] << 8 | Kragcom->data[2] << 16 |
                         (uint32_t)Kragcom->data[3] << 24) &
                        ~NCMD_CHECKSUM;
        word |= D_NetChecksum(Kragcom->data, length);
        for (int i = 0; i < 4; i++) Kragcom->data[i] = (byte)(word >> (8 * i));
    }
    Kragcom->remotenode = (int16_t)node;
    Kragcom->datalength = (int16_t)length;
    ErrorJumpArmed = true;
    try {
        if (D_PacketIsWhole(length)) D_ReadPacket();
    } catch (const RecoverableUnwind &) {
        ErrorText[0] = 0;
    }
    ErrorJumpArmed = false;
    return 0;
}
