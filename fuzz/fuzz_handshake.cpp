// fuzz_handshake: the start-up handshake: player descriptions and the game description from peers,
// then the first tics and notices of the game they set up.
#include <cstdint>
#include <cstring>

#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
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

// Puts one packet into the record as coming from node; false when the data has no packet left.
// A packet is a node byte (bit 7: the first packet of the game), a flag byte (bit 0: make the
// checksum right, bit 1: with the token), the length (16 bits, big-endian) and that many bytes.
static bool FuzzNextPacket(const uint8_t **data, size_t *size, bool *ingame) {
    if (*size < 4) return false;
    int node = (*data)[0] % MAXNETNODES;
    *ingame = *ingame || ((*data)[0] & 0x80);
    int how = (*data)[1];
    size_t length = ((*data)[2] << 8 | (*data)[3]) % (MAXPACKET + 1);
    *data += 4;
    *size -= 4;
    if (length > *size) length = *size;
    memset(Kragcom->data, 0, MAXPACKET);
    memcpy(Kragcom->data, *data, length);
    *data += length;
    *size -= length;
    if ((how & 1) && length >= 4) {
        uint32_t word = (Kragcom->data[0] | Kragcom->data[1] << 8 | Kragcom->data[2] << 16 |
                         (uint32_t)Kragcom->data[3] << 24) &
                        ~NCMD_CHECKSUM;
        word |= D_NetChecksum(Kragcom->data, length, (how & 2) && !(word & NCMD_SETUP) ? NetToken : 0);
        for (int i = 0; i < 4; i++) Kragcom->data[i] = (byte)(word >> (8 * i));
    }
    Kragcom->remotenode = (int16_t)node;
    Kragcom->datalength = (int16_t)length;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready;
    if (!ready) {
        FuzzSetUp();
        ready = true;
    }
    if (size < 2) return 0;
    // Byte 0: the number of nodes (2..8); byte 1: this node's player.
    int nodecount = 2 + data[0] % (MAXNETNODES - 1);
    ConsolePlayer = data[1] % nodecount;
    data += 2;
    size -= 2;
    Kragcom->numnodes = (int16_t)nodecount;
    NetGame = true;
    NetToken = ConsolePlayer == 0 ? 0x5eed : 0;
    for (NetNode &n : NetNodes) n.ingame = false;
    NetNodes[0].player = ConsolePlayer;
    NetJoin join;
    D_StartJoin(&join, nodecount);
    char fault[160];
    bool joined = true, ingame = false, more = true;
    while (joined && (more = FuzzNextPacket(&data, &size, &ingame)) && !ingame)
        if (D_PacketIsWhole((size_t)Kragcom->datalength))
            joined = D_ReadJoinPacket(&join, fault, sizeof(fault));
    if (!joined || !more) return 0;
    // The game the handshake set up: the rest are its packets.
    for (int i = 0; i < nodecount; i++) {
        NetNodes[i].ingame = NetNodes[i].player >= 0;
        NetNodes[i].leavetic = -1;
        NetNodes[i].nettics = NetNodes[i].resendto = 0;
    }
    for (int i = 0; i < MAXPLAYERS; i++) PlayerInGame[i] = i < nodecount;
    GameTic = MakeTic = 0;
    ErrorJumpArmed = true;
    try {
        do
            if (D_PacketIsWhole((size_t)Kragcom->datalength)) D_ReadPacket();
        while (FuzzNextPacket(&data, &size, &ingame));
    } catch (const RecoverableUnwind &) {
        ErrorText[0] = 0;
    }
    ErrorJumpArmed = false;
    return 0;
}
