// i_net: the UDP transport over POSIX sockets (the record, the node table, host names, error names).
#include "i_net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "i_system.h"
#include "m_alloc.h"
#include "m_argv.h"

// Exchanges game packets as UDP datagrams between up to MAXNETNODES machines. I_OpenNetwork must
// run first: it allocates the shared record behind Kragcom, fills it from the command line and,
// with -net, opens the socket and resolves an address for each peer. After that a caller sets the
// command in the record and calls I_NetTransfer, which sends the record's data to a node or
// receives into it. Without -net the socket stays at -1, and sending, receiving and waiting each
// check for that. Failures are kept in lasterror and hosterror, from which I_SocketErrorName makes
// the text of the messages.
KragCom *Kragcom;

static int netsocket = -1;
static uint16_t port = DEFAULTPORT;
// Addresses and ports are kept in network byte order, so I_GetPacket can compare them with a
// sender's without converting.
static sockaddr_in nodeaddress[MAXNETNODES];  // node 0, this machine, has no entry

// The last error: an errno value, or a host-name lookup code when hosterror is set.
static int lasterror;
static bool hosterror;

struct ErrorName {
    int code;
    const char *name;
};

static const ErrorName socketerrors[] = {
    {EINTR, "EINTR"},
    {EACCES, "EACCES"},
    {EFAULT, "EFAULT"},
    {EINVAL, "EINVAL"},
    {EMFILE, "EMFILE"},
    {EWOULDBLOCK, "EWOULDBLOCK"},
    {EINPROGRESS, "EINPROGRESS"},
    {EALREADY, "EALREADY"},
    {ENOTSOCK, "ENOTSOCK"},
    {EDESTADDRREQ, "EDESTADDRREQ"},
    {EMSGSIZE, "EMSGSIZE"},
    {EPROTOTYPE, "EPROTOTYPE"},
    {ENOPROTOOPT, "ENOPROTOOPT"},
    {EPROTONOSUPPORT, "EPROTONOSUPPORT"},
    {ESOCKTNOSUPPORT, "ESOCKTNOSUPPORT"},
    {EOPNOTSUPP, "EOPNOTSUPP"},
    {EPFNOSUPPORT, "EPFNOSUPPORT"},
    {EAFNOSUPPORT, "EAFNOSUPPORT"},
    {EADDRINUSE, "EADDRINUSE"},
    {EADDRNOTAVAIL, "EADDRNOTAVAIL"},
    {ENETDOWN, "ENETDOWN"},
    {ENETUNREACH, "ENETUNREACH"},
    {ENETRESET, "ENETRESET"},
    {ECONNABORTED, "ECONNABORTED"},
    {ECONNRESET, "ECONNRESET"},
    {ENOBUFS, "ENOBUFS"},
    {EISCONN, "EISCONN"},
    {ENOTCONN, "ENOTCONN"},
    {ESHUTDOWN, "ESHUTDOWN"},
    {ETIMEDOUT, "ETIMEDOUT"},
    {ECONNREFUSED, "ECONNREFUSED"},
    {EHOSTDOWN, "EHOSTDOWN"},
    {EHOSTUNREACH, "EHOSTUNREACH"},
};

// Codes from getaddrinfo, shown under the older resolver names. EAI_NODATA is not defined by every
// C library, hence the guard.
static const ErrorName hosterrors[] = {
    {EAI_NONAME, "HOST_NOT_FOUND"},
    {EAI_AGAIN, "TRY_AGAIN"},
    {EAI_FAIL, "NO_RECOVERY"},
#ifdef EAI_NODATA
    {EAI_NODATA, "NO_DATA"},
#endif
};

// Searches the table that hosterror selects. A code without an entry comes back as a decimal
// number in a static buffer, which the next such call overwrites.
const char *I_SocketErrorName() {
    static char number[16];
    const ErrorName *table = hosterror ? hosterrors : socketerrors;
    size_t count =
        hosterror ? sizeof(hosterrors) / sizeof(*hosterrors) : sizeof(socketerrors) / sizeof(*socketerrors);
    for (size_t i = 0; i < count; i++)
        if (table[i].code == lasterror) return table[i].name;
    snprintf(number, sizeof(number), "%d", lasterror);
    return number;
}

// Must be called straight after the failing call, before anything else can change errno.
static void I_NoteSocketError() {
    lasterror = errno;
    hosterror = false;
}

// Runs both at exit and from I_ResetNetwork; storing -1 makes a repeated call do nothing.
static void I_CloseNetwork() {
    if (netsocket >= 0) close(netsocket);
    netsocket = -1;
}

static void I_OpenSocket() {
    // Registered before the socket exists, so the fatal exits below also close it.
    I_AtExit(I_CloseNetwork);
    netsocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (netsocket < 0) {
        I_NoteSocketError();
        I_DieWithError("can't create socket: %s", I_SocketErrorName());
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (bind(netsocket, (sockaddr *)&address, sizeof(address)) < 0) {
        I_NoteSocketError();
        I_DieWithError("BindToPort: %s", I_SocketErrorName());
    }
    int nonblocking = 1;
    // I_GetPacket reads until nothing is waiting; on a blocking socket that last read would stall
    // the game loop.
    if (ioctl(netsocket, FIONBIO, &nonblocking) < 0) {
        I_NoteSocketError();
        I_DieWithError("I_OpenNetwork: cannot make the socket non-blocking: %s", I_SocketErrorName());
    }
}

// Fills in the address of node from "host" or "host:port".
static void I_NameNode(int node, const char *arg) {
    // Works on a copy because the colon is overwritten to split the host from the port.
    char host[256];
    snprintf(host, sizeof(host), "%s", arg);
    uint16_t nodeport = port;
    if (char *colon = strchr(host, ':')) {
        *colon = 0;
        // atoi gives 0 for text without leading digits, so "host:" and "host:abc" both fall back
        // to the default port.
        nodeport = (uint16_t)atoi(colon + 1);
        if (nodeport == 0) {
            I_Print("Weird port: %s (using %d)\n", colon + 1, port);
            nodeport = port;
        }
    }
    sockaddr_in *address = &nodeaddress[node];
    memset(address, 0, sizeof(*address));
    address->sin_family = AF_INET;
    address->sin_port = htons(nodeport);
    // A name made only of digits and dots is taken as a numeric address and is not looked up, so
    // an incomplete one such as "10.0.0" is fatal here.
    if (host[0] && strspn(host, "0123456789.") == strlen(host)) {
        if (inet_pton(AF_INET, host, &address->sin_addr) != 1)
            I_DieWithError("I_OpenNetwork: bad address %s", host);
        I_Print("Node number %d address %s\n", node, host);
        return;
    }
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *found = nullptr;
    // An empty host, as in ":5000", skips the resolver and is reported as a name not found.
    int code = host[0] ? getaddrinfo(host, nullptr, &hints, &found) : EAI_NONAME;
    if (code != 0 || !found) {
        lasterror = code;
        hosterror = true;
        I_DieWithError("gethostbyname: couldn't find %s\n%s", host, I_SocketErrorName());
    }
    // Takes the first result. The cast holds because the hints limit the lookup to AF_INET.
    address->sin_addr = ((sockaddr_in *)found->ai_addr)->sin_addr;
    I_Print("Node number %d hostname %s\n", node, found->ai_canonname ? found->ai_canonname : host);
    freeaddrinfo(found);
}

// Returns true for a network game and false for a local one; the record is filled in either way. A
// second call reuses the record and clears it.
bool I_OpenNetwork() {
    if (!Kragcom) Kragcom = (KragCom *)M_Alloc(sizeof(KragCom));
    memset(Kragcom, 0, sizeof(KragCom));

    Kragcom->ticdup = 1;
    int p = M_FindArg("-dup");
    if (p && p < ArgCount - 1) {
        // Only the first character counts, and the result is held to 1..9: "3" gives 3, "12" gives
        // 1, "0" gives 1 and "x" gives 9.
        int dup = ArgList[p + 1][0] - '0';
        Kragcom->ticdup = (int16_t)(dup < 1 ? 1 : dup > 9 ? 9 : dup);
    }
    Kragcom->extratics = M_FindArg("-extratic") ? 1 : 0;
    p = M_FindArg("-port");
    if (p && p < ArgCount - 1) {
        // Has to be read before the nodes are named, because I_NameNode gives this port to a node
        // that names none.
        port = (uint16_t)atoi(ArgList[p + 1]);
        I_Print("using alternate port %i\n", port);
    }

    Kragcom->id = KRAGCOM_ID;
    p = M_FindArg("-net");
    if (!p) {
        Kragcom->numnodes = 1;
        Kragcom->numplayers = 1;
        Kragcom->consoleplayer = 0;
        return false;
    }
    if (p >= ArgCount - 1) I_DieWithError("Not enough parameters after -net");
    I_OpenSocket();
    // Players count from 1 on the command line and from 0 in the record, so "2" becomes 1. The
    // range can be checked only after the nodes are counted.
    int player = ArgList[p + 1][0] - '1';
    I_Print("Console player number: %d\n", player);
    int nodes = 1;
    // Names run up to the next argument that starts with - or +. Counting starts at 1 for this
    // machine, so "-net 1 a b" makes three nodes.
    for (int i = p + 2; i < ArgCount && ArgList[i][0] != '-' && ArgList[i][0] != '+'; i++) {
        if (nodes == MAXNETNODES) I_DieWithError("I_OpenNetwork: more than %d nodes", MAXNETNODES);
        I_NameNode(nodes++, ArgList[i]);
    }
    I_Print("Total players: %d\n", nodes);
    if (player < 0 || player >= nodes)
        I_DieWithError("I_OpenNetwork: player number %d is not one of the %d players", player + 1, nodes);
    Kragcom->consoleplayer = (int16_t)player;
    Kragcom->numnodes = (int16_t)nodes;
    Kragcom->numplayers = (int16_t)nodes;
    return true;
}

static void I_SendPacket() {
    int node = Kragcom->remotenode;
    // Node 0 is this machine and has no address, so only 1..numnodes-1 can be sent to.
    if (netsocket < 0 || node < 1 || node >= Kragcom->numnodes) return;
    // Held to 0..MAXPACKET, so that a wrong length cannot make sendto read beyond the packet.
    size_t length = Kragcom->datalength < 0           ? 0
                    : Kragcom->datalength > MAXPACKET ? MAXPACKET
                                                      : Kragcom->datalength;
    sendto(netsocket, Kragcom->data, length, 0, (const sockaddr *)&nodeaddress[node],
           sizeof(nodeaddress[node]));
}

#define MAXSTRANGERS 64  // packets from unknown senders stepped over in one receive

// The next packet from a node; packets from unknown senders are dropped on the way, a bounded
// number of them, so that a flood of them neither hides the nodes' packets nor holds the loop.
static void I_GetPacket() {
    // Stays -1 unless a known node's packet is found, which is how the caller learns that nothing
    // came.
    Kragcom->remotenode = -1;
    if (netsocket < 0) return;
    for (int stranger = 0; stranger < MAXSTRANGERS; stranger++) {
        sockaddr_in from = {};
        socklen_t fromlength = sizeof(from);
        // Reads straight into the shared record, so data may hold a stranger's bytes while
        // remotenode is -1. datalength is set only on a match.
        ssize_t got = recvfrom(netsocket, Kragcom->data, MAXPACKET, 0, (sockaddr *)&from, &fromlength);
        if (got < 0) {
            if (errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR) return;
            I_NoteSocketError();
            // Does not return: it throws or ends the program, so got is not negative below.
            I_RecoverableError("GetPacket: %s", I_SocketErrorName());
        }
        for (int node = 1; node < Kragcom->numnodes; node++) {
            // The port must match as well as the address, which tells apart two nodes on one
            // machine.
            if (from.sin_addr.s_addr == nodeaddress[node].sin_addr.s_addr &&
                from.sin_port == nodeaddress[node].sin_port) {
                Kragcom->remotenode = (int16_t)node;
                Kragcom->datalength = (int16_t)got;
                return;
            }
        }
    }
}

void I_NetTransfer() {
    switch (Kragcom->command) {
    case CMD_SEND: I_SendPacket(); break;
    case CMD_GET: I_GetPacket(); break;
    default: I_RecoverableError("Bad net cmd: %i\n", Kragcom->command);
    }
}

uint32_t I_RandomToken() {
    uint32_t token = 0;
    if (getrandom(&token, sizeof(token), 0) == (ssize_t)sizeof(token)) return token;
    // No random device: the clock and the process, which still differ from game to game.
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Both * and << bind tighter than ^, so this combines three terms: the multiplied nanoseconds,
    // the seconds, and the process number moved up 16 bits.
    return (uint32_t)ts.tv_nsec * 2654435761u ^ (uint32_t)ts.tv_sec ^ (uint32_t)getpid() << 16;
}

// Returns as soon as a datagram is ready, or after ms milliseconds. The datagram stays queued for
// I_GetPacket.
void I_WaitForPacket(int ms) {
    if (ms <= 0) return;
    if (netsocket < 0) {
        // tv_nsec must stay below one second, so 1500 ms becomes 1 s and 500000000 ns.
        timespec ts{(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
        return;
    }
    pollfd p = {netsocket, POLLIN, 0};
    poll(&p, 1, ms);
}

// Kragcom stays allocated; I_OpenNetwork clears it and uses it again.
void I_ResetNetwork() {
    I_CloseNetwork();
    port = DEFAULTPORT;
    memset(nodeaddress, 0, sizeof(nodeaddress));
    lasterror = 0;
    hosterror = false;
}
