// The program started as a network host from the command line announces its
// game: a discovery query sent to it on loopback is answered with the
// game's tag. Started as a joiner of a host that is not there, it is told
// the connection was lost and goes on in the lobby. Runs the built program,
// with the game port and the broadcast address of its settings file kept on
// this machine's loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "platform/net/net_system.h"
#include "tests/app/program_session.h"
#include "tests/support/free_port.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

using nettest::FreeUdpPort;

TEST(NetworkStart, CommandLineHostAnswersQueries) {
  // A query from loopback counts as the machine's own when loopback is all
  // the machine has: then nothing would answer it.
  uint32_t own[3];
  if (NetSysLocalAddresses(own, 3) < 1 || (own[0] >> 24) == 127) GTEST_SKIP() << "this machine has only loopback";
  fs::path dir = fs::temp_directory_path() /
                 ("vh_nethost_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir / "start");
  fs::copy_file(VARNHOLD_PROGRAM, dir / "varnhold");
  uint16_t port = FreeUdpPort();
  {
    std::ofstream ini(dir / "vrn.ini");
    ini << "[MultiPlayer]\n\n.CallSign                \"Wiring\"\n.TCPBroadcastAddress     \"127.255.255.255\"\n"
        << ".TCPPort                 \"" << port << "\"\n";
  }
  auto run = std::async(std::launch::async, [&] {
    return RunCommand("cd '" + (dir / "start").string() + "' && env VARNHOLD_EXIT_AFTER_SECONDS=6 timeout 60 '" +
                      (dir / "varnhold").string() + "' -H TCP");
  });

  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  uint8_t query[66] = {2, 0, 66, 0};
  std::string answer;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answer.empty() && std::chrono::steady_clock::now() < end &&
         run.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    sendto(s, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    uint8_t datagram[128];
    ssize_t n = recv(s, datagram, sizeof datagram, 0);
    if (n == 66 && datagram[0] == 20) answer.assign(reinterpret_cast<char*>(datagram + 4));
  }
  close(s);
  RunResult result = run.get();
  EXPECT_EQ(answer, "KELVOGAME.VRN.Wiring.") << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(NetworkStart, CommandLineJoinerWithNoHostLosesItAndGoesOnInTheLobby) {
  const fs::path root = UniqueTempPath("vh_nohost");
  sessiontest::InstallGame(root);
  std::ofstream(root / "bin" / "vrn.ini", std::ios::app) << ".TCPPort \"" << FreeUdpPort() << "\"\n";
  BackgroundRun run("cd '" + (root / "bin").string() +
                        "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VARNHOLD_TRACE=1 exec ./varnhold -J TCP 127.0.0.1",
                    (root / "output.txt").string());
  const auto deadline = std::chrono::seconds(180);
  ASSERT_TRUE(run.WaitForOutput("varnhold: Screen WarRoom Join\n", deadline)) << run.Output();
  ASSERT_TRUE(run.WaitForOutput("Lost Connection to host.", deadline)) << run.Output();
  ASSERT_TRUE(run.WaitForOutput("varnhold: Screen WarRoom Lobby\n", deadline)) << run.Output();
  // The lobby's frames go on: the program closes through its shut-down.
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(deadline), 0) << run.Output();
  EXPECT_NE(run.Output().find("varnhold: End\n"), std::string::npos) << run.Output();
  std::error_code ec;
  if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

}  // namespace
