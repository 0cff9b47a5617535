// Discovery between four machines: network namespaces of the test's own,
// each with one end of a veth pair whose other end sits on a bridge in a
// fifth namespace. Two nodes host a game, two browse; over TCP/IP (UDP
// datagrams on the game port) and over IPX/SPX (carried in UDP datagrams).
// A packet capture in the test's own namespace shows that nothing of it
// leaves the namespaces. Needs root; every namespace is removed on every
// path.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "multi/net/net_core.h"
#include "platform/win/clock.h"

namespace {

int Shell(const std::string& command) {
  std::string quiet = command + " >/dev/null 2>&1";
  return std::system(quiet.c_str());
}

// The namespaces and links, removed again by the destructor.
struct Lan {
  std::string prefix;
  std::vector<std::string> names;
  bool ok = false;

  // Namespaces left by a run that was killed are removed first.
  static void SweepStale() {
    FILE* list = popen("ip netns list 2>/dev/null", "r");
    if (!list) return;
    char line[256];
    std::vector<std::string> stale;
    while (std::fgets(line, sizeof line, list)) {
      if (std::strncmp(line, "vhnet", 5) != 0) continue;
      int pid = std::atoi(line + 5);
      if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) stale.push_back(std::string(line, std::strcspn(line, " \n")));
    }
    pclose(list);
    for (const std::string& name : stale) Shell("ip netns del " + name);
  }

  explicit Lan(int nodes) {
    SweepStale();
    prefix = "vhnet" + std::to_string(getpid());
    std::string bridge = prefix + "b";
    if (Shell("ip netns add " + bridge) != 0) return;
    names.push_back(bridge);
    if (Shell("ip -n " + bridge + " link add br0 type bridge") || Shell("ip -n " + bridge + " link set br0 up")) return;
    for (int i = 0; i < nodes; ++i) {
      std::string ns = prefix + "n" + std::to_string(i);
      if (Shell("ip netns add " + ns) != 0) return;
      names.push_back(ns);
      std::string port = "p" + std::to_string(i);
      if (Shell("ip -n " + bridge + " link add " + port + " type veth peer name eth0 netns " + ns) ||
          Shell("ip -n " + bridge + " link set " + port + " master br0 up") ||
          Shell("ip -n " + ns + " addr add 192.168.77." + std::to_string(i + 1) + "/24 dev eth0") ||
          Shell("ip -n " + ns + " link set eth0 up") || Shell("ip -n " + ns + " link set lo up"))
        return;
    }
    ok = true;
  }
  ~Lan() {
    for (auto it = names.rbegin(); it != names.rend(); ++it) Shell("ip netns del " + *it);
  }
  std::string Node(int i) const { return prefix + "n" + std::to_string(i); }
};

// One machine: a child process in its namespace, driven by one-letter
// commands on a pipe and answering with one line.
struct Node {
  pid_t pid = -1;
  int command = -1;
  int answer = -1;
  std::string pending;

  ~Node() { Stop(true); }

  void Send(char c) {
    if (command >= 0 && write(command, &c, 1) != 1) {
    }
  }
  // The next line, or "" after the deadline.
  std::string Ask(char c, int seconds = 20) {
    Send(c);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      size_t nl = pending.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return line;
      }
      pollfd p{answer, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buffer[512];
        ssize_t n = read(answer, buffer, sizeof buffer);
        if (n <= 0) return "";
        pending.append(buffer, static_cast<size_t>(n));
      }
    }
    return "";
  }
  // Asks until the answer is `want`.
  bool AskUntil(char c, const std::string& want, std::string* last) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      *last = Ask(c);
      if (*last == want) return true;
      usleep(50000);
    }
    return false;
  }
  void Stop(bool kill) {
    if (pid <= 0) return;
    if (kill) ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    if (command >= 0) close(command);
    if (answer >= 0) close(answer);
    command = answer = -1;
  }
};

std::string ListLine(const NetList& list, int extra) {
  std::vector<std::string> names;
  for (int i = 0; i < list.count; ++i)
    names.push_back(std::string(list.lines[i].text) + (extra ? ":" + std::to_string(list.lines[i].info.extra) : ""));
  std::sort(names.begin(), names.end());
  std::string line;
  for (const std::string& n : names) line += (line.empty() ? "" : " ") + n;
  return line.empty() ? "-" : line;
}

// The child's life: join the namespace, start the transport, host or
// browse, and answer commands:
//   q  the list of games found ("Ace:18 Bob:18", or "-")
//   e  the clock moves on 19 s (75 s + 1 for IPX/SPX); expired lines go
//   a  the host announces its game at the next tick
//   w  the host closes its game (withdrawal) and the child ends
[[noreturn]] void NodeMain(const std::string& ns, int transport, const char* hostCallsign, int command, int answer) {
  int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY);
  if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) _exit(3);
  close(fd);
  // A clock of the test's own, one second after the start.
  InjectClock(1000, 1000000);
  InitTimer();
  AdvanceInjectedCounter(1000);
  Settings.CallSign[0] = 0;
  std::snprintf(Settings.TCPBroadcastAddress, sizeof Settings.TCPBroadcastAddress, "default");
  std::snprintf(Settings.TCPPort, sizeof Settings.TCPPort, "default");
  bool host = hostCallsign != nullptr;
  int started = transport == NetTransportIpx ? NetStartLan(host) : NetStartInternet(host);
  if (!started) _exit(4);
  if (host && host_open_advert(hostCallsign, "VRN") < 0) _exit(5);
  fcntl(command, F_SETFL, O_NONBLOCK);
  NetList list{};
  int ownSeen = 0;
  for (;;) {
    net_pump(10);
    NetDrainEvents(&list, [](void* context, const NetEvent* e) {
      if (e->code == NetEventGameFound) NetUpdatePlayerList(static_cast<NetList*>(context), e);
    });
    for (int i = 0; i < list.count; ++i)
      if (host && std::strcmp(list.lines[i].info.callsign, hostCallsign) == 0) ownSeen = 1;
    char c;
    if (read(command, &c, 1) != 1) continue;
    std::string line;
    if (c == 'q') {
      line = ListLine(list, 1) + (ownSeen ? " OWN" : "");
    } else if (c == 'e') {
      AdvanceInjectedCounter(transport == NetTransportIpx ? 76000 : 19000);
      NetListDropExpired(&list, NetNow());
      line = ListLine(list, 0);
    } else if (c == 'a') {
      host_advert_now();
      line = "ok";
    } else if (c == 'w') {
      NetCloseInterface();
      NetStopConnection();
      _exit(0);
    }
    line += "\n";
    if (write(answer, line.data(), line.size()) < 0) _exit(6);
  }
}

bool StartNode(Node* node, const std::string& ns, int transport, const char* hostCallsign) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) || pipe(fromChild)) return false;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    NodeMain(ns, transport, hostCallsign, toChild[0], fromChild[1]);
  }
  close(toChild[0]);
  close(fromChild[1]);
  node->pid = pid;
  node->command = toChild[1];
  node->answer = fromChild[0];
  return true;
}

// Every frame seen in the test's own namespace that belongs to this test:
// IPv4 to or from the test's LAN (192.168.77.0/24, which only its own
// namespaces use), or the probe datagram of this process. Other tests may
// use the game port on this machine's loopback at the same time, so the
// port alone does not tell.
struct Capture {
  int fd = -1;
  std::string probe = "vh-ns-probe-" + std::to_string(getpid());
  Capture() { fd = socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK, htons(ETH_P_ALL)); }
  ~Capture() {
    if (fd >= 0) close(fd);
  }
  int CountOurs() {
    int ours = 0;
    uint8_t frame[65536];
    for (;;) {
      ssize_t n = recv(fd, frame, sizeof frame, 0);
      if (n <= 0) break;
      std::string bytes(reinterpret_cast<char*>(frame), static_cast<size_t>(n));
      if (bytes.find(probe) != std::string::npos) ++ours;
      // IPv4 over Ethernet (or loopback's Ethernet header).
      if (n >= 14 + 20 && frame[12] == 0x08 && frame[13] == 0x00) {
        const uint8_t* source = frame + 14 + 12;
        const uint8_t* destination = frame + 14 + 16;
        for (const uint8_t* a : {source, destination})
          if (a[0] == 192 && a[1] == 168 && a[2] == 77) ++ours;
      }
    }
    return ours;
  }
};

class DiscoveryInNamespaces : public ::testing::TestWithParam<int> {};

TEST_P(DiscoveryInNamespaces, FourNodesFindTheGamesAndForgetThem) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  if (Shell("ip -V") != 0) GTEST_SKIP() << "iproute2 (ip) is not installed";
  int transport = GetParam();
  std::string ttl = transport == NetTransportIpx ? "75" : "18";

  Capture capture;
  ASSERT_GE(capture.fd, 0);
  // The capture is live: a datagram of our own on loopback is seen.
  {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(s, capture.probe.data(), capture.probe.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    close(s);
    int seen = 0;
    for (int i = 0; i < 50 && !seen; ++i) {
      seen = capture.CountOurs();
      if (!seen) usleep(20000);
    }
    ASSERT_GT(seen, 0) << "the capture sees nothing";
  }

  Lan lan(4);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";
  Node nodes[4];
  ASSERT_TRUE(StartNode(&nodes[0], lan.Node(0), transport, "Ace"));
  ASSERT_TRUE(StartNode(&nodes[1], lan.Node(1), transport, "Bob"));
  // Each host hears the other's announcement, never its own (the clocks
  // stand still, so the test asks for each announcement).
  std::string last;
  auto hears = [&](int listener, int speaker, const std::string& want) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      nodes[speaker].Ask('a');
      last = nodes[listener].Ask('q');
      if (last == want) return true;
      usleep(50000);
    }
    return false;
  };
  EXPECT_TRUE(hears(0, 1, "Bob:" + ttl)) << last;
  EXPECT_TRUE(hears(1, 0, "Ace:" + ttl)) << last;
  // The browsers start later: their queries are answered directly.
  ASSERT_TRUE(StartNode(&nodes[2], lan.Node(2), transport, nullptr));
  ASSERT_TRUE(StartNode(&nodes[3], lan.Node(3), transport, nullptr));
  for (int b = 2; b < 4; ++b) EXPECT_TRUE(nodes[b].AskUntil('q', "Ace:" + ttl + " Bob:" + ttl, &last)) << last;

  // Ace closes its game: the withdrawal removes it at once.
  nodes[0].Send('w');
  nodes[0].Stop(false);
  for (int b = 2; b < 4; ++b) EXPECT_TRUE(nodes[b].AskUntil('q', "Bob:" + ttl, &last)) << last;
  // Bob's machine vanishes without a word: its line expires after its time
  // to live (the browsers' clocks are moved on past it).
  nodes[1].Stop(true);
  for (int b = 2; b < 4; ++b) EXPECT_EQ(nodes[b].Ask('e'), "-");

  for (int b = 2; b < 4; ++b) {
    nodes[b].Send('w');
    nodes[b].Stop(false);
  }
  EXPECT_EQ(capture.CountOurs(), 0) << "discovery traffic reached the test's own namespace";
}

INSTANTIATE_TEST_SUITE_P(Transports, DiscoveryInNamespaces, ::testing::Values(NetTransportTcp, NetTransportIpx),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == NetTransportIpx ? std::string("IpxOverUdp") : std::string("TcpUdp");
                         });

}  // namespace
