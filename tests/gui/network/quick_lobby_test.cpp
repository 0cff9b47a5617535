// The quick lobby on the host: START waits for every player still not
// ready (a player who cancelled counts as gone), and needs a plane in the
// host's own flight.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/network/lobby_session.h"

namespace {

std::vector<std::string> Lines;

QuickLobbyPlayers Three() {
  QuickLobbyPlayers r{};
  r.count = 3;
  r.ownIndex = 0;
  r.hostFlag = 1;
  const char* names[3] = {"Hank", "Jill", "Kurt"};
  for (int i = 0; i < 3; ++i) {
    std::strncpy(r.callsign[i], names[i], 30);
    r.state[i] = QuickNotReady;
  }
  return r;
}

TEST(QuickLobby, StartWaitsForPlayersStillNotReady) {
  MpScreenHooks = {};
  MpScreenHooks.chatLine = [](const char* t, int) { Lines.emplace_back(t); };
  QuickLobbyPlayers r = Three();
  r.state[1] = QuickReady;
  QuickLobbyKeepPlayers(&r);
  EXPECT_EQ(QuickLobbyHostStart(0), 0);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "HOST INFO: You must have at least 1 plane in your flight.");
  Lines.clear();
  EXPECT_EQ(QuickLobbyHostStart(2), 0);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "HOST INFO: Player Not Ready => Kurt");
  // Kurt pressed READY and then cancelled: he no longer holds the start.
  r.state[2] = QuickLeft;
  QuickLobbyKeepPlayers(&r);
  EXPECT_EQ(QuickLobbyAllReady(), 1);
  Lines.clear();
  EXPECT_EQ(QuickLobbyHostStart(2), 1);
  EXPECT_TRUE(Lines.empty());
  QuickLobbyReset();
  MpScreenHooks = {};
}

}  // namespace
