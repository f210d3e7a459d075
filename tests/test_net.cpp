// test_net: tic synchronisation and the UDP transport: tic expansion, the run rule, malformed
// packets, and real instances of the program playing together, directly and through a faulty network.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "d_event.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "i_input.h"
#include "i_net.h"
#include "i_system.h"
#include "platform/i_platform.h"
#include "s_sound.h"
#include "test_support.h"
#include "z_zone.h"

//
// Helpers: loopback sockets, packets, instances of the program.
//
// A UDP socket bound to a free port of 127.0.0.1.
struct LocalSocket {
    int fd = -1;
    int port = 0;
    LocalSocket() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);  // not inherited by the instances
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, (sockaddr *)&a, sizeof(a));
        socklen_t len = sizeof(a);
        getsockname(fd, (sockaddr *)&a, &len);
        port = ntohs(a.sin_port);
    }
    ~LocalSocket() { Close(); }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    void SendTo(int to, const std::vector<byte> &data) const {
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons((uint16_t)to);
        sendto(fd, data.data(), data.size(), 0, (sockaddr *)&a, sizeof(a));
    }
};

// Free ports for instances: reserved while the sockets live, so that no two tests pick the same.
static std::vector<int> ReservePorts(std::vector<LocalSocket> &holders, int count) {
    holders.resize((size_t)count);
    std::vector<int> ports;
    for (LocalSocket &s : holders) ports.push_back(s.port);
    return ports;
}

// The game's token as the made-up peer learnt it from the game description; setup packets go without it.
static uint32_t peertoken;

// A packet with its checksum: flags, retransmit-from, start tic, player, tic count and tic bytes.
static std::vector<byte> Packet(uint32_t flags, int resend, int start, int player, int numtics,
                                const std::vector<byte> &tics, bool withtoken = true) {
    std::vector<byte> p = {0, 0, 0, 0, (byte)resend, (byte)start, (byte)player, (byte)numtics};
    p.insert(p.end(), tics.begin(), tics.end());
    uint32_t token = (flags & NCMD_SETUP) || !withtoken ? 0 : peertoken;
    uint32_t word = D_NetChecksum(p.data(), p.size(), token) | flags;
    for (int i = 0; i < 4; i++) p[i] = (byte)(word >> (8 * i));
    return p;
}

// One tic: consistency 0, no commands, a forward move of 0x1900.
static const std::vector<byte> forwardtic = {0, 0, NC_USERCMD, UCMDF_FORWARD, 0x19, 0x00};

static std::vector<byte> Repeat(const std::vector<byte> &tic, int count) {
    std::vector<byte> out;
    for (int i = 0; i < count; i++) out.insert(out.end(), tic.begin(), tic.end());
    return out;
}

// A running instance of the program with its output in a file.
struct Instance {
    pid_t pid = -1;
    std::string dir, output;
    int status = -1;  // exit status once ended, -1 after a signal
    void Start(const std::string &d, const std::string &name, const std::vector<std::string> &args) {
        dir = d;
        output = d + name + ".out";
        pid = fork();
        if (pid == 0) {
            if (chdir(d.c_str()) != 0) _exit(126);
            int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            std::vector<std::string> all = {VELKA_BINARY,      "-headless", "-config",
                                            d + name + ".cfg", "-iwad",     DataPath("sample.wad")};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char *> argv;
            for (std::string &a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    // Waits up to seconds for the end; false when it still runs.
    bool Wait(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int st;
            pid_t got = waitpid(pid, &st, WNOHANG);
            if (got == pid) {
                status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                pid = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        Wait(10);
    }
    ~Instance() { Kill(); }
    std::string Output() const { return ReadFile(output); }
};

static std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

// The movement each player scripts, then a quit after quittics tics.
static std::vector<std::string> Script(int player, int quittics) {
    static const char *const moves[][2] = {
        {"+forward", "+right"}, {"+right", "+back"}, {"+moveleft", "+forward"}, {"+back", "+left"}};
    const char *const *m = moves[player % 4];
    int half = quittics / 2;
    return {"+wait",
            "3",
            std::string("+") + m[0],
            "+wait",
            std::to_string(half),
            std::string("+-") + (m[0] + 1),
            std::string("+") + m[1],
            "+wait",
            std::to_string(quittics - 3 - half),
            "+quit"};
}

// The -net arguments of instance i among ports: itself first, then every other one's address.
static std::vector<std::string> NetArgs(int i, int port, const std::vector<int> &peers) {
    std::vector<std::string> args = {"-net", std::to_string(i + 1)};
    for (int p : peers) args.push_back("127.0.0.1:" + std::to_string(p));
    args.push_back("-port");
    args.push_back(std::to_string(port));
    return args;
}

// Node i of a game in which every node knows every other of the ports.
static std::vector<std::string> MeshArgs(int i, const std::vector<int> &ports) {
    std::vector<int> peers;
    for (size_t j = 0; j < ports.size(); j++)
        if ((int)j != i) peers.push_back(ports[j]);
    return NetArgs(i, ports[(size_t)i], peers);
}

static void ExpectSameDigests(const std::vector<std::string> &digests, size_t minimum) {
    std::vector<std::string> first = Lines(digests[0]);
    EXPECT_GE(first.size(), minimum);
    std::vector<std::string> values;
    for (const std::string &l : first) values.push_back(l.substr(l.find(' ') + 1));
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_GT(values.size(), 10u) << "the players did not move";
    for (size_t i = 1; i < digests.size(); i++) EXPECT_EQ(digests[i], digests[0]) << "node " << i;
}

//
// The fault proxy: every packet from instance i to instance j goes through a socket of its
// own, which drops, duplicates, holds back (reorders) and corrupts packets by their count.
//
struct FaultProxy {
    int count;
    std::vector<std::vector<LocalSocket>> link;  // link[i][j]: where i sends what is meant for j
    std::vector<int> ports;                      // the instances' own ports
    std::atomic<bool> stop{false};
    std::thread thread;
    int dropped = 0, duplicated = 0, reordered = 0, corrupted = 0;
    bool faults = true;              // false: every packet goes on as it came
    std::atomic<uint32_t> token{0};  // the game's token, read from a game description on its way

    FaultProxy(int n, const std::vector<int> &instanceports)
        : count(n), link((size_t)n), ports(instanceports) {
        for (auto &row : link) row.resize((size_t)n);
    }
    // Instance i's view of instance j.
    int PortFor(int i, int j) const { return link[(size_t)i][(size_t)j].port; }

    void Run() {
        std::vector<pollfd> fds;
        std::vector<std::pair<int, int>> pairs;
        for (int i = 0; i < count; i++)
            for (int j = 0; j < count; j++)
                if (i != j) {
                    fds.push_back({link[(size_t)i][(size_t)j].fd, POLLIN, 0});
                    pairs.push_back({i, j});
                }
        std::vector<unsigned> seen(fds.size(), 0);
        std::vector<std::vector<byte>> held(fds.size());
        while (!stop) {
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (size_t k = 0; k < fds.size(); k++) {
                if (!(fds[k].revents & POLLIN)) continue;
                std::vector<byte> data(2048);
                ssize_t got = recv(fds[k].fd, data.data(), data.size(), 0);
                if (got <= 0) continue;
                data.resize((size_t)got);
                auto [i, j] = pairs[k];
                // Delivered from the socket that j knows as i.
                const LocalSocket &out = link[(size_t)j][(size_t)i];
                uint32_t word = data[0] | data[1] << 8 | data[2] << 16 | (uint32_t)data[3] << 24;
                if ((word & (NCMD_SETUP | NCMD_KILL)) == NCMD_SETUP && got >= 12)
                    token = (uint32_t)data[(size_t)got - 4] << 24 | data[(size_t)got - 3] << 16 |
                            data[(size_t)got - 2] << 8 | data[(size_t)got - 1];
                if (!faults) {
                    out.SendTo(ports[(size_t)j], data);
                    continue;
                }
                unsigned c = seen[k]++;
                if (c % 10 == 3) {
                    dropped++;
                    continue;
                }
                if (c % 13 == 5 && data.size() >= 8) {
                    // A byte of the first words the checksum covers, where every change shows.
                    size_t covered = std::min<size_t>((data.size() - 4) / 4 * 4, 12);
                    data[4 + c % covered] ^= 0x5a;
                    corrupted++;
                }
                if (c % 10 == 7 && held[k].empty()) {
                    held[k] = data;
                    reordered++;
                    continue;
                }
                out.SendTo(ports[(size_t)j], data);
                if (c % 10 == 5) {
                    out.SendTo(ports[(size_t)j], data);
                    duplicated++;
                }
                if (!held[k].empty()) {
                    out.SendTo(ports[(size_t)j], held[k]);
                    held[k].clear();
                }
            }
        }
    }
    void Start() {
        thread = std::thread([this] { Run(); });
    }
    // A packet to instance j from the socket that j knows as instance i.
    void Inject(int i, int j, const std::vector<byte> &data) {
        link[(size_t)j][(size_t)i].SendTo(ports[(size_t)j], data);
    }
    ~FaultProxy() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// Plays count instances for quittics tics, directly or through the fault proxy, and
// returns their digests and outputs.
static void PlayTogether(int count, bool faulty, int quittics, const std::vector<std::string> &extra,
                         std::vector<std::string> *digests, std::vector<std::string> *outputs) {
    std::string dir = MakeTempDir();
    std::vector<LocalSocket> holders;
    std::vector<int> ports = ReservePorts(holders, count);
    FaultProxy proxy(count, ports);
    std::vector<Instance> instances((size_t)count);
    for (int i = 0; i < count; i++) {
        std::vector<int> peers;
        for (int j = 0; j < count; j++)
            if (j != i) peers.push_back(faulty ? proxy.PortFor(i, j) : ports[(size_t)j]);
        std::vector<std::string> args = NetArgs(i, ports[(size_t)i], peers);
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("-digest");
        args.push_back("digest" + std::to_string(i) + ".txt");
        std::vector<std::string> script = Script(i, quittics);
        args.insert(args.end(), script.begin(), script.end());
        holders[(size_t)i].Close();
        instances[(size_t)i].Start(dir, "node" + std::to_string(i), args);
    }
    if (faulty) proxy.Start();
    for (int i = 0; i < count; i++) {
        Instance &in = instances[(size_t)i];
        bool ended = in.Wait(45);
        EXPECT_TRUE(ended) << "node " << i << " still runs\n" << in.Output();
        EXPECT_EQ(in.status, 0) << in.Output();
        digests->push_back(ReadFile(dir + "digest" + std::to_string(i) + ".txt"));
        outputs->push_back(in.Output());
    }
    if (faulty) {
        EXPECT_GT(proxy.dropped, 0);
        EXPECT_GT(proxy.duplicated, 0);
        EXPECT_GT(proxy.reordered, 0);
        EXPECT_GT(proxy.corrupted, 0);
    }
}

//
// Tables.
//
TEST(NetTics, ExpandTicsTakesTheNearestTic) {
    struct Case {
        int maketic, low, expanded;
    } cases[] = {
        {260, 250, 250}, {250, 5, 261},   {0, 0, 0},       {0, 64, 64},    {0, 65, -191},   {100, 36, 36},
        {100, 35, 291},  {256, 200, 200}, {256, 192, 192}, {255, 63, 319}, {512, 255, 511}, {300, 44, 300},
    };
    for (const Case &c : cases) {
        MakeTic = c.maketic;
        EXPECT_EQ(D_ExpandTics(c.low), c.expanded) << "make-tic " << c.maketic << " low " << c.low;
    }
}

TEST(NetTics, APassRunsOneMoreTicWhenBehindAndAtLeastOne) {
    struct Case {
        int real, available, count;
    } cases[] = {
        {1, 5, 2}, {1, 3, 2}, {1, 2, 1}, {1, 1, 1}, {1, 0, 1},  {0, 0, 1}, {0, 3, 1},
        {3, 5, 4}, {4, 5, 4}, {5, 5, 5}, {8, 5, 5}, {2, -1, 1}, {0, 1, 1}, {0, 2, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(D_TicsToRun(c.real, c.available), c.count)
            << "real " << c.real << " available " << c.available;
}

TEST(NetTics, TheChecksumCoversWholeWordsFromOffsetFour) {
    std::vector<byte> p = {0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 2, 0, 0, 0, 9, 9};
    // 0x1234567 + 1 x 1 + 2 x 2; the flag word and the two trailing bytes are not covered.
    EXPECT_EQ(D_NetChecksum(p.data(), p.size()), 0x1234567u + 1 + 4);
    p[0] = 0;
    p[12] = 0;
    EXPECT_EQ(D_NetChecksum(p.data(), p.size()), 0x1234567u + 1 + 4);
    p[9] = 1;  // 2 + 256 in the second word
    EXPECT_EQ(D_NetChecksum(p.data(), p.size()), (0x1234567u + 1 + 2 * 258) & NCMD_CHECKSUM);
}

TEST(NetTransport, TheCommandLineFillsTheRecord) {
    struct Case {
        std::vector<std::string> args;
        int ticdup, extratics;
    } cases[] = {
        {{}, 1, 0},
        {{"-dup", "0"}, 1, 0},
        {{"-dup", "12"}, 1, 0},
        {{"-dup", "3", "-extratic"}, 3, 1},
        {{"-dup", "9"}, 9, 0},
        {{"-dup"}, 1, 0},
    };
    StartEngine({.zone = 1 << 20});
    for (const Case &c : cases) {
        SetArgs(c.args);
        bool net = I_OpenNetwork();
        EXPECT_EQ(Kragcom->id, KRAGCOM_ID);
        EXPECT_EQ(Kragcom->ticdup, c.ticdup) << c.args.size();
        EXPECT_EQ(Kragcom->extratics, c.extratics);
        EXPECT_EQ(Kragcom->numnodes, 1);
        EXPECT_EQ(Kragcom->consoleplayer, 0);
        EXPECT_FALSE(net);
    }
}

TEST(NetTransport, NodesComeFromTheCommandLineInOrder) {
    StartEngine({.zone = 1 << 20});
    LocalSocket own;
    std::string port = std::to_string(own.port);
    own.Close();
    SetArgs({"-net", "2", "127.0.0.1:6001", "localhost:0", "127.0.0.1", "-port", port});
    CaptureOutput();
    bool net = I_OpenNetwork();
    std::string out = CapturedOutput();
    EXPECT_TRUE(net);
    EXPECT_EQ(Kragcom->consoleplayer, 1);
    EXPECT_EQ(Kragcom->numnodes, 4);
    EXPECT_EQ(Kragcom->numplayers, 4);
    EXPECT_NE(out.find("using alternate port " + port + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Console player number: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Node number 1 address 127.0.0.1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Weird port: 0 (using " + port + ")\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Node number 2 hostname "), std::string::npos) << out;
    EXPECT_NE(out.find("Node number 3 address 127.0.0.1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Total players: 4\n"), std::string::npos) << out;
}

TEST(NetTransport, BadNetworkSetUpsEndTheProgramWithAMessage) {
    std::vector<LocalSocket> holders;
    std::vector<int> ports = ReservePorts(holders, 1);
    std::string port = std::to_string(ports[0]);
    holders[0].Close();
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"-net"}, "Not enough parameters after -net"},
        {{"-net", "1", "127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:3", "127.0.0.1:4", "127.0.0.1:5",
          "127.0.0.1:6", "127.0.0.1:7", "127.0.0.1:8", "-port", port},
         "more than 8 nodes"},
        {{"-net", "1", "300.1.2.3", "-port", port}, "bad address 300.1.2.3"},
        {{"-net", "3", "127.0.0.1:9", "-port", port}, "player number 3 is not one of the 2 players"},
        {{"-net", "x", "127.0.0.1:9", "-port", port}, "is not one of the 2 players"},
    };
    std::string dir = MakeTempDir();
    for (Case &c : cases) {
        c.args.insert(c.args.begin(), {"-config", dir + "velka.cfg", "-iwad", "sample.wad"});
        RunResult r = RunVelka(c.args, 20);
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.message << "\n" << r.output;
    }
}

// Two nodes that claim the same player, and a first player that never describes the game.
TEST(NetJoin, AHandshakeThatCannotSucceedEndsWithAClearError) {
    std::string dir = MakeTempDir();
    std::vector<LocalSocket> holders;
    std::vector<int> ports = ReservePorts(holders, 2);
    holders[0].Close();
    holders[1].Close();
    Instance a, b;
    a.Start(dir, "a", NetArgs(1, ports[0], {ports[1]}));
    b.Start(dir, "b", NetArgs(1, ports[1], {ports[0]}));
    // The first to hear the other ends; the other may never hear anything.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!a.Wait(0.02) && !b.Wait(0.02) && std::chrono::steady_clock::now() < until) {}
    Instance &ended = a.pid < 0 ? a : b;
    ASSERT_LT(ended.pid, 0) << a.Output() << b.Output();
    EXPECT_NE(ended.status, 0);
    EXPECT_NE(ended.Output().find("are both player 2"), std::string::npos) << ended.Output();

    // A peer that says it is player 1 and has heard both nodes, but sends no game description.
    LocalSocket fake;
    std::vector<LocalSocket> more;
    int port = ReservePorts(more, 1)[0];
    more[0].Close();
    Instance c;
    c.Start(dir, "c", NetArgs(1, port, {fake.port}));
    std::string info = "\\name\\fake";
    std::vector<byte> userinfo(info.begin(), info.end());
    userinfo.push_back(0);
    std::vector<byte> description = Packet(NCMD_SETUP | NCMD_KILL, 0, 2, 0, 0, userinfo);
    while (!c.Wait(0.05)) fake.SendTo(port, description);
    EXPECT_NE(c.status, 0);
    EXPECT_NE(c.Output().find("no game description came from player 1"), std::string::npos) << c.Output();
    EXPECT_NE(c.Output().find("fake joined the game (node 1, player 1)"), std::string::npos) << c.Output();
}

//
// A single player's tics loop back through node 0.
//
TEST(NetLoopBack, ADuplicatedPauseHappensOnceAndEveryTicComesBack) {
    StartEngine({.zone = 1 << 20, .args = {"-dup", "2"}, .cvars = true});
    G_Init();
    C_StartConsole(640, 400, false);
    D_CheckNetGame();
    ASSERT_EQ(TicDup, 2);
    ASSERT_FALSE(NetGame);
    ErrorJumpArmed = true;
    for (int pass = 0; pass < 6; pass++) {
        if (pass == 2) PauseRequest = true;
        D_TryRunTics();
        // Every tic built has come back to the console player's ring and no further.
        EXPECT_EQ(NetNodes[0].nettics, MakeTic);
        EXPECT_EQ(GameTic % 2, 0);
        EXPECT_LE(GameTic / 2, MakeTic);
    }
    ErrorJumpArmed = false;
    EXPECT_GT(GameTic, 6);
    EXPECT_TRUE(Paused) << "the pause of one command ran on both of its tics";
}

// The input poll of the tic builder pauses the sound while the window has no focus; while the game is
// paused the sound stays paused, whatever the focus does.
TEST(NetLoopBack, SoundStaysPausedWhileTheGameIsPausedWhateverTheFocus) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    StartEngine({.zone = 1 << 20, .cvars = true});
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    G_Init();
    C_StartConsole(640, 400, false);
    I_StartInput(false, D_QueueEvent);
    D_CheckNetGame();
    enum Change { GAIN, LOSE, PAUSE };  // PAUSE toggles the game's pause through its tic command
    struct Step {
        Change change;
        bool paused, soundpaused;
    };
    const Step steps[] = {
        {GAIN, false, false},  {LOSE, false, true},   {GAIN, false, false}, {PAUSE, true, true},
        {LOSE, true, true},    {GAIN, true, true},    {LOSE, true, true},   {GAIN, true, true},
        {PAUSE, false, false}, {LOSE, false, true},   {PAUSE, true, true},  {GAIN, true, true},
        {LOSE, true, true},    {PAUSE, false, false}, {GAIN, false, false},
    };
    ErrorJumpArmed = true;
    int n = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(n++);
        bool paused = Paused;
        if (s.change == PAUSE) {
            PauseRequest = true;
        } else {
            SDL_Event ev = {};
            ev.type = SDL_WINDOWEVENT;
            ev.window.event = s.change == GAIN ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
            ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
        }
        // The poll runs before each tic command is built, the pause when its tic runs.
        auto done = [&] { return s.change == PAUSE ? Paused != paused : I_HasFocus() == (s.change == GAIN); };
        for (int pass = 0; pass < 20 && !done(); pass++) D_TryRunTics();
        ASSERT_TRUE(done());
        EXPECT_EQ(Paused, s.paused);
        EXPECT_EQ(S_SoundPaused(), s.soundpaused);
    }
    ErrorJumpArmed = false;
}

//
// Malformed packets, sent by a peer over a real socket into this process.
//
struct MalformedPackets : testing::Test {
    LocalSocket peer;
    int port = 0;
    void SetUp() override {
        StartEngine({.zone = 1 << 20, .cvars = true});
        G_Init();
        C_StartConsole(640, 400, false);
        LocalSocket own;
        port = own.port;
        own.Close();
        SetArgs({"-net", "1", "127.0.0.1:" + std::to_string(peer.port), "-port", std::to_string(port)});
        // The peer describes itself as player 2 until the handshake is over.
        std::atomic<bool> joined{false};
        std::string info = "\\name\\peer";
        std::vector<byte> userinfo(info.begin(), info.end());
        userinfo.push_back(0);
        std::vector<byte> description = Packet(NCMD_SETUP | NCMD_KILL, 0, 2, 1, 0, userinfo);
        std::thread describer([&] {
            while (!joined) {
                peer.SendTo(port, description);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        D_CheckNetGame();
        joined = true;
        describer.join();
        // The token ends the game description that the handshake sent this way.
        peertoken = 0;
        std::vector<byte> got(2048);
        for (ssize_t n; (n = recv(peer.fd, got.data(), got.size(), MSG_DONTWAIT)) > 0;) {
            uint32_t word = got[0] | got[1] << 8 | got[2] << 16 | (uint32_t)got[3] << 24;
            if ((word & (NCMD_SETUP | NCMD_KILL)) == NCMD_SETUP && n >= 12)
                peertoken = (uint32_t)got[n - 4] << 24 | got[n - 3] << 16 | got[n - 2] << 8 | got[n - 1];
        }
        while (D_ReceivePacket()) {}
    }
    // Delivers data and lets D_ReceiveTics read it.
    void Deliver(const LocalSocket &from, const std::vector<byte> &data) {
        from.SendTo(port, data);
        I_WaitForPacket(500);
        D_ReceiveTics();
    }
};

TEST_F(MalformedPackets, OnlyWholePacketsOfTheNodesOwnPlayerAreRead) {
    ASSERT_TRUE(NetGame);
    ASSERT_TRUE(PlayerInGame[1]);
    EXPECT_STREQ(players[1].userinfo.name, "peer");
    LocalSocket stranger;
    struct Case {
        const char *what;
        bool accepted;
        std::vector<byte> (*make)(int start);
        bool fromstranger;
    } cases[] = {
        {"a whole packet", true, [](int s) { return Packet(0, 0, s, 1, 1, forwardtic); }, false},
        {"a packet without the game's token", false,
         [](int s) { return Packet(0, 0, s, 1, 1, forwardtic, false); }, false},
        {"a bad checksum", false,
         [](int s) {
             std::vector<byte> p = Packet(0, 0, s, 1, 1, forwardtic);
             p[0] ^= 1;
             return p;
         },
         false},
        {"one byte too many", false,
         [](int s) {
             std::vector<byte> t = forwardtic;
             t.push_back(0);
             return Packet(0, 0, s, 1, 1, t);
         },
         false},
        {"a user command cut short", false,
         [](int s) {
             return Packet(0, 0, s, 1, 1, std::vector<byte>(forwardtic.begin(), forwardtic.end() - 1));
         },
         false},
        {"a string without its zero", false,
         [](int s) {
             return Packet(0, 0, s, 1, 1, {0, 0, NC_PRINT, 'h', 'i', NC_USERCMD, 0});
         },
         false},
        {"thirteen tics", false, [](int s) { return Packet(0, 0, s, 1, 13, Repeat(forwardtic, 13)); }, false},
        {"more tics than it says", false, [](int s) { return Packet(0, 0, s, 1, 1, Repeat(forwardtic, 2)); },
         false},
        {"a header cut short", false,
         [](int) {
             return std::vector<byte>{1, 2, 3};
         },
         false},
        {"another node's player", false, [](int s) { return Packet(0, 0, s, 2, 1, forwardtic); }, false},
        {"player 0, this node's", false, [](int s) { return Packet(0, 0, s, 0, 1, forwardtic); }, false},
        {"the high bit of the player byte", true, [](int s) { return Packet(0, 0, s, 0x81, 1, forwardtic); },
         false},
        {"a setup packet during the game", false,
         [](int s) { return Packet(NCMD_SETUP, 0, s, 1, 1, forwardtic); }, false},
        {"the node's address from another port", false,
         [](int s) { return Packet(0, 0, s, 1, 1, forwardtic); }, true},
        {"tics after a gap", false, [](int s) { return Packet(0, 0, s + 1, 1, 1, forwardtic); }, false},
        {"a tic again", false, [](int s) { return Packet(0, 0, s - 1, 1, 1, forwardtic); }, false},
        {"two tics, one of them new", true,
         [](int s) { return Packet(0, 0, s - 1, 1, 2, Repeat(forwardtic, 2)); }, false},
        {"a retransmit request for a tic never built", true,
         [](int s) { return Packet(NCMD_RETRANSMIT, 100, s, 1, 1, forwardtic); }, false},
    };
    for (const Case &c : cases) {
        GameTic = NetNodes[1].nettics;  // the ring has room
        int before = NetNodes[1].nettics;
        int resendto = NetNodes[1].resendto;
        TicCmds[1][before % BACKUPTICS] = TicCmd{};
        Deliver(c.fromstranger ? stranger : peer, c.make(before));
        EXPECT_EQ(NetNodes[1].nettics, before + (c.accepted ? 1 : 0)) << c.what;
        EXPECT_EQ(TicCmds[1][before % BACKUPTICS].forwardmove, c.accepted ? 0x1900 : 0) << c.what;
        EXPECT_EQ(NetNodes[1].resendto, resendto) << c.what;
        EXPECT_TRUE(PlayerInGame[1]) << c.what;
    }
    EXPECT_TRUE(NetNodes[1].remoteresend == false);
}

TEST_F(MalformedPackets, ALostTicIsAskedForAgainAndALeavingPlayerGoesOnce) {
    int start = NetNodes[1].nettics;
    Deliver(peer, Packet(0, 0, start + 2, 1, 1, forwardtic));
    EXPECT_TRUE(NetNodes[1].remoteresend);
    // This node's next packet asks for the first missing tic.
    D_NetUpdate();
    bool asked = false;
    std::vector<byte> got(2048);
    for (ssize_t n; (n = recv(peer.fd, got.data(), got.size(), MSG_DONTWAIT)) > 0;) {
        uint32_t word = got[0] | got[1] << 8 | got[2] << 16 | (uint32_t)got[3] << 24;
        if ((word & NCMD_RETRANSMIT) && got[4] == (byte)start) asked = true;
    }
    // D_NetUpdate sends only when a tic has gone by; then again.
    I_WaitTicPast(I_TicCount());
    D_NetUpdate();
    for (ssize_t n; (n = recv(peer.fd, got.data(), got.size(), MSG_DONTWAIT)) > 0;) {
        uint32_t word = got[0] | got[1] << 8 | got[2] << 16 | (uint32_t)got[3] << 24;
        if ((word & NCMD_RETRANSMIT) && got[4] == (byte)start) asked = true;
    }
    EXPECT_TRUE(asked);
    Deliver(peer, Packet(0, 0, start, 1, 3, Repeat(forwardtic, 3)));
    EXPECT_EQ(NetNodes[1].nettics, start + 3);
    EXPECT_FALSE(NetNodes[1].remoteresend);

    // The exit notice: the player stays until the tics it sent have run, and goes once.
    for (int i = 0; i < 4; i++) Deliver(peer, Packet(NCMD_EXIT, 0, start + 3, 1, 0, {}));
    EXPECT_EQ(NetNodes[1].leavetic, start + 3);
    EXPECT_TRUE(PlayerInGame[1]);
    CaptureOutput();
    GameTic = start + 3;
    ErrorJumpArmed = true;
    D_TryRunTics();
    ErrorJumpArmed = false;
    std::string out = CapturedOutput();
    EXPECT_FALSE(PlayerInGame[1]);
    EXPECT_FALSE(NetNodes[1].ingame);
    size_t first = out.find("peer left the game\n");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("peer left the game\n", first + 1), std::string::npos) << out;
}

// Exit and drop notices count only with the game's token; a drop notice that names this machine
// (the others no longer hear it) ends its network game.
TEST_F(MalformedPackets, NoticesCountOnlyWithTheTokenAndADropOfThisMachineEndsItsGame) {
    EXPECT_NE(peertoken, 0u);
    EXPECT_EQ(peertoken, NetToken);
    int start = NetNodes[1].nettics;
    Deliver(peer, Packet(NCMD_EXIT, 0, start, 1, 0, {}, false));
    Deliver(peer, Packet(NCMD_KILL, 0, start, 1, 1, forwardtic, false));
    EXPECT_EQ(NetNodes[1].leavetic, -1);
    EXPECT_TRUE(NetNodes[1].ingame);
    // A drop notice of a player that no node carries is nobody's.
    Deliver(peer, Packet(NCMD_EXIT, 0, start, 5, 0, {}));
    EXPECT_EQ(NetNodes[1].leavetic, -1);
    ErrorJumpArmed = true;
    peer.SendTo(port, Packet(NCMD_EXIT, 0, start, 0, 0, {}, false));
    I_WaitForPacket(500);
    EXPECT_NO_THROW(D_ReceiveTics());
    peer.SendTo(port, Packet(NCMD_EXIT, 0, start, 0, 0, {}));
    I_WaitForPacket(500);
    EXPECT_THROW(D_ReceiveTics(), RecoverableUnwind);
    EXPECT_NE(strstr(ErrorText, "peer no longer hears this machine"), nullptr) << ErrorText;
    ErrorJumpArmed = false;
}

// A peer not heard for a second is waited for on the console (once) and on the screen; heard
// again, the screen message goes. Silent for "net_timeout" seconds, it is dropped by player 1's
// node, which then tells nobody else: there is nobody else.
TEST_F(MalformedPackets, ASilentPeerIsShownThenDroppedAfterTheTimeout) {
    C_AssignCVar("net_timeout", "3");
    D_WatchNodes();
    CaptureOutput();
    NetNodes[1].lastheard = I_TicCount() - SILENTTICS - 1;
    D_WatchNodes();
    D_WatchNodes();
    EXPECT_EQ(CapturedOutput(), "Waiting for peer\n");
    ASSERT_NE(C_CentreLine(0), nullptr);
    EXPECT_STREQ(C_CentreLine(0), "Waiting for peer");
    EXPECT_EQ(NetNodes[1].leavetic, -1);
    Deliver(peer, Packet(0, 0, NetNodes[1].nettics, 1, 0, {}));
    D_WatchNodes();
    EXPECT_EQ(C_CentreLine(0), nullptr);
    EXPECT_FALSE(NetNodes[1].silent);

    int received = NetNodes[1].nettics;
    CaptureOutput();
    NetNodes[1].lastheard = I_TicCount() - 3 * 35 - 1;
    D_WatchNodes();
    std::string out = CapturedOutput();
    EXPECT_EQ(out, "Waiting for peer\npeer does not answer: dropped after 3 seconds\n");
    EXPECT_TRUE(NetNodes[1].dropped);
    EXPECT_EQ(NetNodes[1].leavetic, received);
    EXPECT_EQ(C_CentreLine(0), nullptr) << "a node that leaves is no longer waited for";
    // Its player leaves when the tics received from it have run.
    GameTic = received;
    ErrorJumpArmed = true;
    CaptureOutput();
    D_TryRunTics();
    ErrorJumpArmed = false;
    EXPECT_NE(CapturedOutput().find("peer left the game\n"), std::string::npos);
    EXPECT_FALSE(PlayerInGame[1]);
}

TEST_F(MalformedPackets, TheKillFlagEndsTheNetworkGame) {
    ErrorJumpArmed = true;
    peer.SendTo(port, Packet(NCMD_KILL, 0, NetNodes[1].nettics, 1, 1, forwardtic));
    I_WaitForPacket(500);
    EXPECT_ANY_THROW(D_ReceiveTics());
    EXPECT_NE(strstr(ErrorText, "Killed by network driver"), nullptr);
    ErrorJumpArmed = false;
}

//
// Real instances playing together.
//
// Games of several instances, on a clean or a faulty network, with and without
// duplicated and extra tics: every instance runs the same tics and says which player it is.
struct PlayCase {
    const char *name;
    int players;
    bool faulty;
    int tics, mindigests;
    std::vector<std::string> args;
};

// clang-format off
static const PlayCase PlayCases[] = {
    {"TwoInstancesPlayInLockStep",                                 2, false, 60, 55, {}},
    {"ThreeInstancesPlayInLockStep",                               3, false, 50, 45, {}},
    {"FourInstancesPlayInLockStep",                                4, false, 50, 45, {}},
    {"ThreeInstancesStayInStepThroughAFaultyNetwork",              3, true,  50, 45, {}},
    {"DuplicatedTicsAndExtraTicsStayInStepThroughAFaultyNetwork",  2, true,  50, 45, {"-dup", "2", "-extratic"}},
};
// clang-format on

class NetGames : public testing::TestWithParam<PlayCase> {};

TEST_P(NetGames, InstancesPlayInLockStep) {
    const PlayCase &c = GetParam();
    std::vector<std::string> digests, outputs;
    PlayTogether(c.players, c.faulty, c.tics, c.args, &digests, &outputs);
    ExpectSameDigests(digests, (size_t)c.mindigests);
    for (int i = 0; i < c.players; i++) {
        std::string role = "player " + std::to_string(i + 1) + " of " + std::to_string(c.players) + " (" +
                           std::to_string(c.players) + " nodes)";
        EXPECT_NE(outputs[(size_t)i].find(role), std::string::npos) << outputs[(size_t)i];
    }
}

INSTANTIATE_TEST_SUITE_P(NetPlay, NetGames, testing::ValuesIn(PlayCases),
                         [](const testing::TestParamInfo<PlayCase> &row) { return row.param.name; });

// A player who quits leaves the others playing on in step; one who is killed leaves them stalled
// until "net_timeout" (20 seconds by default) is over.
TEST(NetPlay, APlayerWhoQuitsLeavesTheOthersInStep) {
    std::string dir = MakeTempDir();
    std::vector<LocalSocket> holders;
    std::vector<int> ports = ReservePorts(holders, 3);
    std::vector<Instance> in(3);
    for (int i = 0; i < 3; i++) {
        std::vector<std::string> args = MeshArgs(i, ports);
        args.push_back("-digest");
        args.push_back("digest" + std::to_string(i) + ".txt");
        std::vector<std::string> script = Script(i, i == 2 ? 25 : 60);
        args.insert(args.end(), script.begin(), script.end());
        holders[(size_t)i].Close();
        in[(size_t)i].Start(dir, "node" + std::to_string(i), args);
    }
    std::string d[3];
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(in[(size_t)i].Wait(90)) << in[(size_t)i].Output();
        EXPECT_EQ(in[(size_t)i].status, 0) << in[(size_t)i].Output();
        d[i] = ReadFile(dir + "digest" + std::to_string(i) + ".txt");
    }
    EXPECT_EQ(d[0], d[1]);
    EXPECT_GE(Lines(d[0]).size(), 55u);
    EXPECT_GE(Lines(d[2]).size(), 20u);
    EXPECT_EQ(d[0].compare(0, d[2].size(), d[2]), 0) << "the leaver's tics are the others' first tics";
    for (int i = 0; i < 2; i++) {
        std::string out = in[(size_t)i].Output();
        size_t at = out.find(" left the game\n");
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find(" left the game\n", at + 1), std::string::npos) << out;
    }
}

TEST(NetPlay, KillingAnInstanceLeavesTheOthersStalledNotCrashed) {
    std::string dir = MakeTempDir();
    std::vector<LocalSocket> holders;
    std::vector<int> ports = ReservePorts(holders, 3);
    std::vector<Instance> in(3);
    for (int i = 0; i < 3; i++) {
        std::vector<std::string> args = MeshArgs(i, ports);
        args.push_back("-debugfile");
        std::vector<std::string> script = Script(i, 100000);
        args.insert(args.end(), script.begin(), script.end());
        holders[(size_t)i].Close();
        in[(size_t)i].Start(dir, "node" + std::to_string(i), args);
    }
    // The digests of the tics run so far, from the debug file (written tic by tic).
    auto digestsof = [&](int i) {
        std::string d;
        for (const std::string &l : Lines(ReadFile(dir + "debug" + std::to_string(i) + ".txt")))
            if (l.compare(0, 4, "tic ") == 0) d += l + "\n";
        return d;
    };
    auto ticsof = [&](int i) { return Lines(digestsof(i)).size(); };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((ticsof(0) < 30 || ticsof(1) < 30 || ticsof(2) < 30) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(ticsof(0), 30u) << in[0].Output();
    in[0].Kill();
    // The survivors run the killed node's last tics, then stall.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    size_t stalled[2] = {ticsof(1), ticsof(2)};
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    for (int i = 1; i < 3; i++) {
        EXPECT_FALSE(in[(size_t)i].Wait(0)) << "node " << i << " ended\n" << in[(size_t)i].Output();
        EXPECT_EQ(ticsof(i), stalled[i - 1]) << "node " << i << " went on without the killed one";
    }
    std::string d1 = digestsof(1), d2 = digestsof(2);
    size_t common = std::min(d1.size(), d2.size());
    EXPECT_GE(common, 30u * 20);
    EXPECT_EQ(d1.compare(0, common, d2, 0, common), 0);
    for (int i = 1; i < 3; i++) {
        in[(size_t)i].Kill();
        std::string out = in[(size_t)i].Output();
        EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
        EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    }
}

// A network game recorded on one node plays back there as a network demo, tic for tic, with the
// player who quit taken out where he left.
TEST(NetPlay, ARecordedNetworkGamePlaysBackTheSame) {
    std::string dir = MakeTempDir();
    std::vector<LocalSocket> holders;
    std::vector<int> ports = ReservePorts(holders, 3);
    std::vector<Instance> in(3);
    for (int i = 0; i < 3; i++) {
        std::vector<std::string> args = MeshArgs(i, ports);
        args.push_back("-digest");
        args.push_back("digest" + std::to_string(i) + ".txt");
        if (i == 1) {
            args.push_back("-record");
            args.push_back(dir + "net.lmp");
        }
        std::vector<std::string> script = Script(i, i == 2 ? 25 : 60);
        args.insert(args.end(), script.begin(), script.end());
        holders[(size_t)i].Close();
        in[(size_t)i].Start(dir, "node" + std::to_string(i), args);
    }
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(in[(size_t)i].Wait(90)) << in[(size_t)i].Output();
        EXPECT_EQ(in[(size_t)i].status, 0) << in[(size_t)i].Output();
    }
    std::vector<std::string> recorded = Lines(ReadFile(dir + "digest1.txt"));
    RunResult r = RunVelka({"-iwad", DataPath("sample.wad"), "-timedemo", dir + "net.lmp", "-nodraw",
                            "-digest", dir + "play.txt"},
                           60);
    EXPECT_NE(r.output.find("Player left the game"), std::string::npos) << r.output;
    std::vector<std::string> played = Lines(ReadFile(dir + "play.txt"));
    ASSERT_GE(played.size(), 50u) << r.output;
    ASSERT_GE(recorded.size(), played.size());
    for (size_t t = 0; t + 1 < played.size(); t++) ASSERT_EQ(played[t], recorded[t]) << "tic " << t;
}

//
// Silent, dead and missing peers, handshake faults and forged packets.
//
// The digest lines of the tics a node has run so far, from its debug file (written tic by tic).
static std::string DebugDigests(const std::string &dir, int player) {
    std::string d;
    for (const std::string &l : Lines(ReadFile(dir + "debug" + std::to_string(player) + ".txt")))
        if (l.compare(0, 4, "tic ") == 0) d += l + "\n";
    return d;
}

static size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Waits until every instance in the list has run at least tics tics (by its debug file).
static bool WaitForTics(const std::string &dir, const std::vector<int> &who, size_t tics) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        bool all = true;
        for (int p : who) all = all && Lines(DebugDigests(dir, p)).size() >= tics;
        if (all) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// One of three nodes is killed: the others say that they wait for it, the node of the lowest
// player still answering drops it after "net_timeout" and tells the other, and both play on in
// step to the end of their scripts (their "wait"s end).
class DeadPeers : public testing::TestWithParam<int> {};

TEST_P(DeadPeers, AKilledNodeIsDroppedAndTheOthersGoOn) {
    const int killed = GetParam(), quittics = 150;
    std::string dir = MakeTempDir();
    std::vector<LocalSocket> holders;
    std::vector<int> ports = ReservePorts(holders, 3);
    std::vector<Instance> in(3);
    for (int i = 0; i < 3; i++) {
        std::vector<std::string> args = MeshArgs(i, ports);
        // Silent after a second, dropped after two.
        std::vector<std::string> more = {
            "-debugfile", "+set", "net_timeout", "2", "+set", "name", "P" + std::to_string(i + 1)};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<std::string> script = Script(i, i == killed ? 100000 : quittics);
        args.insert(args.end(), script.begin(), script.end());
        holders[(size_t)i].Close();
        in[(size_t)i].Start(dir, "node" + std::to_string(i), args);
    }
    ASSERT_TRUE(WaitForTics(dir, {0, 1, 2}, 30)) << in[0].Output() << in[1].Output() << in[2].Output();
    in[(size_t)killed].Kill();
    std::vector<int> survivors;
    for (int i = 0; i < 3; i++)
        if (i != killed) survivors.push_back(i);
    const int decider = survivors[0];  // the lowest player still answering
    std::string name = "P" + std::to_string(killed + 1);
    for (int i : survivors) {
        Instance &s = in[(size_t)i];
        ASSERT_TRUE(s.Wait(60)) << "node " << i << " still runs\n" << s.Output();
        EXPECT_EQ(s.status, 0) << s.Output();
        std::string out = s.Output();
        EXPECT_EQ(Count(out, "Waiting for " + name + "\n"), 1u) << out;
        if (i == decider)
            EXPECT_EQ(Count(out, name + " does not answer: dropped after 2 seconds\n"), 1u) << out;
        else
            EXPECT_EQ(
                Count(out, name + " does not answer: dropped by P" + std::to_string(decider + 1) + "\n"), 1u)
                << out;
        EXPECT_EQ(Count(out, name + " left the game\n"), 1u) << out;
        EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    }
    // Both ran their whole scripts (the quit runs in the last tic), the same tics.
    std::string d1 = DebugDigests(dir, survivors[0]), d2 = DebugDigests(dir, survivors[1]);
    EXPECT_EQ(Lines(d1).size(), (size_t)quittics - 1);
    EXPECT_EQ(d1, d2);
}

INSTANTIATE_TEST_SUITE_P(NetPlay, DeadPeers, testing::Values(0, 2),
                         [](const testing::TestParamInfo<int> &row) {
                             return row.param == 0 ? std::string("ThePlayerOneNode")
                                                   : std::string("ThePlayerThreeNode");
                         });

// A node that never comes: every node that waits for it gives up after "net_timeout" seconds.
TEST(NetJoin, TheStartUpWaitForAMissingNodeGivesUpAfterTheTimeout) {
    struct Case {
        int nodes, running;
    } cases[] = {{2, 1}, {3, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nodes);
        std::string dir = MakeTempDir();
        std::vector<LocalSocket> holders;
        std::vector<int> ports = ReservePorts(holders, c.nodes);
        std::vector<Instance> in((size_t)c.running);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < c.running; i++) {
            std::vector<std::string> args = MeshArgs(i, ports);
            args.insert(args.end(), {"+set", "net_timeout", "1", "+wait", "10", "+quit"});
            holders[(size_t)i].Close();
            in[(size_t)i].Start(dir, "node" + std::to_string(i), args);
        }
        for (int i = 0; i < c.running; i++) {
            Instance &n = in[(size_t)i];
            ASSERT_TRUE(n.Wait(30)) << n.Output();
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_NE(n.status, 0) << n.Output();
            // The missing node is the last of each one's list.
            std::string message =
                "D_JoinNetGame: no answer from node " + std::to_string(c.nodes - 1) + " in 1 seconds";
            EXPECT_NE(n.Output().find(message), std::string::npos) << n.Output();
        }
    }
}

// A made-up peer that breaks the handshake: the program ends at start-up with a clear message.
TEST(NetJoin, HandshakeFaultsEndTheStartUpWithAClearMessage) {
    auto text = [](const std::string &t) {
        std::vector<byte> b(t.begin(), t.end());
        b.push_back(0);
        return b;
    };
    auto join = [](std::vector<byte> a, const std::vector<byte> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<byte> seed = {0, 0, 0, 7}, token = {0x12, 0x34, 0x56, 0x78}, notoken = {0, 0, 0, 0};
    struct Case {
        const char *message;
        int player;                   // the player the peer says it is
        int version;                  // byte 6 of its game description, none when 0
        std::vector<byte> described;  // the body of its game description
    } cases[] = {
        {"D_JoinNetGame: node 1 is player 6 of only 2", 5, 0, {}},
        {"Different KRAG versions cannot play a net game!", 0, NETVERSION - 1,
         join(join(text("MAP01"), seed), join(text(""), token))},
        {"the game description from player 1 cannot be read", 0, NETVERSION, join(text("MAP01"), seed)},
        {"the game description from player 1 cannot be read", 0, NETVERSION,
         join(join(text("MAP01"), seed), text("\\skill\\3"))},
        {"the game description from player 1 cannot be read", 0, NETVERSION, {'M', 'A', 'P'}},
        {"the game description from player 1 has no token", 0, NETVERSION,
         join(join(text("MAP01"), seed), join(text(""), notoken))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        std::string dir = MakeTempDir();
        LocalSocket fake;
        std::vector<LocalSocket> holders;
        int port = ReservePorts(holders, 1)[0];
        holders[0].Close();
        Instance n;
        n.Start(dir, "n", NetArgs(1, port, {fake.port}));
        std::vector<byte> description =
            Packet(NCMD_SETUP | NCMD_KILL, 0, 2, c.player, 0, text("\\name\\fake"));
        std::vector<byte> game = Packet(NCMD_SETUP, 0, 0, c.version, 0, c.described);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!n.Wait(0.05) && std::chrono::steady_clock::now() < until) {
            fake.SendTo(port, description);
            if (c.version) fake.SendTo(port, game);
        }
        ASSERT_LT(n.pid, 0) << n.Output();
        EXPECT_NE(n.status, 0);
        EXPECT_NE(n.Output().find(c.message), std::string::npos) << n.Output();
    }
}

// Packets forged by someone who knows the public checksum but took no part in the handshake:
// an exit notice and a kill from the address of a node, and one from another port, are ignored,
// and the debug file counts them instead of listing each. The same exit notice with the
// token (which the relay between the two saw go by) is believed.
TEST(NetPlay, ForgedPacketsAreIgnoredAndCountedInTheDebugFile) {
    std::string dir = MakeTempDir();
    std::vector<LocalSocket> holders;
    std::vector<int> ports = ReservePorts(holders, 2);
    FaultProxy relay(2, ports);
    relay.faults = false;
    std::vector<Instance> in(2);
    const char *const names[] = {"A", "B"};
    for (int i = 0; i < 2; i++) {
        std::vector<std::string> args = NetArgs(i, ports[(size_t)i], {relay.PortFor(i, 1 - i)});
        std::vector<std::string> more = {"-debugfile", "+set", "net_timeout", "2", "+set", "name", names[i]};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<std::string> script = Script(i, 150);
        args.insert(args.end(), script.begin(), script.end());
        holders[(size_t)i].Close();
        in[(size_t)i].Start(dir, "node" + std::to_string(i), args);
    }
    relay.Start();
    ASSERT_TRUE(WaitForTics(dir, {0, 1}, 20)) << in[0].Output() << in[1].Output();
    // A's exit notice and a kill, as B would get them from A, with the checksum but no token.
    LocalSocket stranger;
    int tic = (int)Lines(DebugDigests(dir, 1)).size();
    for (int k = 0; k < 100; k++) {
        relay.Inject(0, 1, Packet(NCMD_EXIT, 0, tic, 0, 0, {}, false));
        relay.Inject(0, 1, Packet(NCMD_KILL, 0, tic, 0, 0, {}, false));
    }
    peertoken = relay.token;
    ASSERT_NE(peertoken, 0u) << "the relay saw no game description";
    for (int k = 0; k < 20; k++) stranger.SendTo(ports[1], Packet(NCMD_EXIT, 0, tic, 0, 0, {}));
    ASSERT_TRUE(WaitForTics(dir, {0, 1}, 80)) << in[0].Output() << in[1].Output();
    std::string b = in[1].Output();
    EXPECT_EQ(b.find("left the game"), std::string::npos) << b;
    EXPECT_EQ(b.find("Killed by network driver"), std::string::npos) << b;
    // With the token, the same notice is believed: B goes on alone, and A, no longer answered,
    // drops B.
    tic = (int)Lines(DebugDigests(dir, 1)).size();
    relay.Inject(0, 1, Packet(NCMD_EXIT, 0, tic, 0, 0, {}));
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(in[(size_t)i].Wait(60)) << in[(size_t)i].Output();
        EXPECT_EQ(in[(size_t)i].status, 0) << in[(size_t)i].Output();
    }
    b = in[1].Output();
    EXPECT_EQ(Count(b, "A left the game\n"), 1u) << b;
    EXPECT_EQ(Count(in[0].Output(), "B does not answer: dropped after 2 seconds\n"), 1u) << in[0].Output();
    std::vector<std::string> da = Lines(DebugDigests(dir, 0)), db = Lines(DebugDigests(dir, 1));
    ASSERT_GE(da.size(), 80u);
    ASSERT_GE(db.size(), 80u);
    for (size_t t = 0; t < 80; t++) ASSERT_EQ(da[t], db[t]) << "tic " << t;
    // 200 bad packets within a second or two: a line for the first of each second, then a count.
    std::string debug = ReadFile(dir + "debug1.txt");
    EXPECT_GE(Count(debug, "bad packet checksum\n"), 1u);
    EXPECT_LE(Count(debug, "bad packet checksum\n"), 3u) << debug;
    EXPECT_NE(debug.find(" bad packets in a second ("), std::string::npos);
}
