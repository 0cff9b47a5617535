// Machines of a test's own: network namespaces, each with one end of a veth
// pair whose other end sits on a bridge in one more namespace, on a LAN
// 192.168.<subnet>.0/24 of the test's own; child processes that live in
// them and answer commands on pipes; and a packet capture in the test's own
// namespace that shows nothing of that LAN leaves it. Needs root (and the
// ip tool); every namespace is removed on every path.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace netns {

inline int Shell(const std::string& command) {
  std::string quiet = command + " >/dev/null 2>&1";
  return std::system(quiet.c_str());
}

// Why this machine cannot make the test's namespaces, or empty when it can.
inline std::string Unavailable() {
  if (geteuid() != 0) return "network namespaces need root";
  if (Shell("ip -V") != 0) return "iproute2 (ip) is not installed";
  return "";
}

}  // namespace netns

// Skips a namespace test on a machine that cannot run it, naming what goes
// untested. Under CI (the variable CI set), which runs as root with every
// package installed, such a skip is a failure: nothing is left untested
// there without a word.
#define NETNS_REQUIRE(what)                                                  \
  do {                                                                      \
    const std::string netnsWhy = netns::Unavailable();                      \
    if (!netnsWhy.empty()) {                                                \
      if (std::getenv("CI")) FAIL() << (what) << " not tested: " << netnsWhy; \
      GTEST_SKIP() << (what) << " not tested: " << netnsWhy;                \
    }                                                                       \
  } while (0)

namespace netns {

// The namespaces and links, removed again by the destructor. Names are
// <tag>-<pid>b (the bridge) and <tag>-<pid>n<i>. The dash ends the tag, so a
// test whose tag starts with another's ("vhfly", "vhfly3") never takes the
// other's namespaces for its own stale ones and removes them mid-run.
struct Lan {
  std::string tag;
  std::string prefix;
  int subnet;
  std::vector<std::string> names;
  bool ok = false;

  // Namespaces left by a killed run of the same test are removed first.
  void SweepStale() {
    FILE* list = popen("ip netns list 2>/dev/null", "r");
    if (!list) return;
    char line[256];
    std::vector<std::string> stale;
    while (std::fgets(line, sizeof line, list)) {
      if (std::strncmp(line, tag.c_str(), tag.size()) != 0 || line[tag.size()] != '-') continue;
      int pid = std::atoi(line + tag.size() + 1);
      if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) stale.push_back(std::string(line, std::strcspn(line, " \n")));
    }
    pclose(list);
    for (const std::string& name : stale) Shell("ip netns del " + name);
  }

  Lan(int nodes, const std::string& tagName, int lanSubnet) : tag(tagName), subnet(lanSubnet) {
    SweepStale();
    prefix = tag + "-" + std::to_string(getpid());
    std::string bridge = prefix + "b";
    if (Shell("ip netns add " + bridge) != 0) return;
    names.push_back(bridge);
    if (Shell("ip -n " + bridge + " link add br0 type bridge") || Shell("ip -n " + bridge + " link set br0 up")) return;
    for (int i = 0; i < nodes; ++i) {
      std::string ns = Node(i);
      if (Shell("ip netns add " + ns) != 0) return;
      names.push_back(ns);
      std::string port = "p" + std::to_string(i);
      if (Shell("ip -n " + bridge + " link add " + port + " type veth peer name eth0 netns " + ns) ||
          Shell("ip -n " + bridge + " link set " + port + " master br0 up") ||
          Shell("ip -n " + ns + " addr add " + Address(i) + "/24 dev eth0") ||
          Shell("ip -n " + ns + " link set eth0 up") || Shell("ip -n " + ns + " link set lo up"))
        return;
    }
    ok = true;
  }
  ~Lan() {
    for (auto it = names.rbegin(); it != names.rend(); ++it) Shell("ip netns del " + *it);
  }
  std::string Node(int i) const { return prefix + "n" + std::to_string(i); }
  std::string Address(int i) const { return "192.168." + std::to_string(subnet) + "." + std::to_string(i + 1); }
};

// Moves the calling (child) process into a namespace: 1 on success.
inline bool EnterNamespace(const std::string& ns) {
  int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return ok;
}

// One machine: a child process in its namespace, driven by command lines
// on a pipe and answering each with one line.
struct Node {
  pid_t pid = -1;
  int command = -1;
  int answer = -1;
  std::string pending;

  ~Node() { Stop(true); }

  void Send(const std::string& line) {
    std::string text = line + "\n";
    if (command >= 0 && write(command, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    }
  }
  void Send(char c) { Send(std::string(1, c)); }
  // The next line, or "" after the deadline.
  std::string Ask(const std::string& line, int seconds = 30) {
    Send(line);
    return Read(seconds);
  }
  // The next answer line, or "" after the deadline.
  std::string Read(int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      size_t nl = pending.find('\n');
      if (nl != std::string::npos) {
        std::string got = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return got;
      }
      pollfd p{answer, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buffer[4096];
        ssize_t n = read(answer, buffer, sizeof buffer);
        if (n <= 0) return "";
        pending.append(buffer, static_cast<size_t>(n));
      }
    }
    return "";
  }
  std::string Ask(char c, int seconds = 30) { return Ask(std::string(1, c), seconds); }
  // Asks until the answer satisfies `done` (a generous deadline for a loaded
  // machine); the last answer in `last`.
  bool AskUntil(const std::string& line, const std::function<bool(const std::string&)>& done, std::string* last) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      *last = Ask(line);
      if (done(*last)) return true;
      usleep(50000);
    }
    return false;
  }
  bool AskUntil(const std::string& line, const std::string& want, std::string* last) {
    return AskUntil(line, [&](const std::string& got) { return got == want; }, last);
  }
  bool AskUntil(char c, const std::string& want, std::string* last) { return AskUntil(std::string(1, c), want, last); }
  void Stop(bool hard) {
    if (pid <= 0) return;
    if (hard) ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    if (command >= 0) close(command);
    if (answer >= 0) close(answer);
    command = answer = -1;
  }
};

// Forks a child that runs `body`(command fd, answer fd) and never returns.
inline bool StartNode(Node* node, const std::function<void(int, int)>& body) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) || pipe(fromChild)) return false;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    body(toChild[0], fromChild[1]);
    _exit(0);
  }
  close(toChild[0]);
  close(fromChild[1]);
  node->pid = pid;
  node->command = toChild[1];
  node->answer = fromChild[0];
  return true;
}

// Reads whole command lines from a non-blocking pipe.
struct CommandReader {
  int fd;
  std::string buffer;
  explicit CommandReader(int f) : fd(f) { fcntl(fd, F_SETFL, O_NONBLOCK); }
  // The next complete line, or false (and the child ends when the pipe
  // closed).
  bool Next(std::string* line) {
    char chunk[512];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) _exit(0);
    if (n > 0) buffer.append(chunk, static_cast<size_t>(n));
    size_t nl = buffer.find('\n');
    if (nl == std::string::npos) return false;
    *line = buffer.substr(0, nl);
    buffer.erase(0, nl + 1);
    return true;
  }
};

inline void Answer(int fd, const std::string& line) {
  std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) < 0) _exit(6);
}

// Every frame seen in the test's own namespace that belongs to this test:
// IPv4 to or from the test's LAN (which only its own namespaces use), or the
// probe datagram of this process. Other tests may use the game port on this
// machine's loopback at the same time, so the port alone does not tell.
struct Capture {
  int fd = -1;
  int subnet;
  std::string probe = "vh-ns-probe-" + std::to_string(getpid());
  explicit Capture(int lanSubnet) : subnet(lanSubnet) { fd = socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK, htons(ETH_P_ALL)); }
  ~Capture() {
    if (fd >= 0) close(fd);
  }
  int CountOurs() {
    int ours = 0;
    static uint8_t frame[65536];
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
          if (a[0] == 192 && a[1] == 168 && a[2] == subnet) ++ours;
      }
    }
    return ours;
  }
  // Sends a probe datagram on loopback and waits until the capture sees it.
  bool Live() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(s, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    close(s);
    for (int i = 0; i < 50; ++i) {
      if (CountOurs()) return true;
      usleep(20000);
    }
    return false;
  }
};

}  // namespace netns
