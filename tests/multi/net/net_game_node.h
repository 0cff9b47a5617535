// A machine of a network-game test, living in its network namespace (see
// net_namespaces.h): its network events are kept as words ("code:argument",
// with the callsign, address or time to live they carry), and command lines
// drive its session:
//   lan | quiet              start TCP/IP, browsing or not
//   host <callsign> <password|-> <join in progress 0/1>
//   join <host ip> <callsign> <password>
//   start                    the host's START
//   query <host ip>          a browser's query connection
//   events                   every event word so far
//   players                  "slot:callsign ... own=<own slot>"
//   tick <ms>                the clock (which otherwise stands still)
//   send | heard             a frame to every player; the slots heard from
// A test adds verbs of its own through the `extra` handler of GameNode.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/net_interface.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"
#include "platform/win/clock.h"
#include "tests/multi/net/net_namespaces.h"

namespace netgame {

inline std::vector<std::string> Log;

inline std::string IpText(const NetAddress& a) {
  uint32_t ip = NetAddressIpOf(a);
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  return text;
}

// "code:argument", with the callsign for events that carry a player, its
// address for player-list entries and the time to live for games found.
inline void Record(void*, const NetEvent* e) {
  std::string line = std::to_string(e->code) + ":" + std::to_string(e->argument);
  NetPlayerInfo info;
  std::memcpy(&info, e->data, sizeof info);
  info.callsign[sizeof info.callsign - 1] = 0;
  switch (e->code) {
    case NetEventJoined: case NetEventLost: case NetEventPlayerAddedRemoved: case NetEventInfoChanged:
      line += std::string(":") + info.callsign;
      break;
    case NetEventPlayerEntry: line += std::string(":") + info.callsign + "@" + IpText(info.address); break;
    case NetEventGameFound: line += std::string(":") + info.callsign + ":" + std::to_string(info.extra); break;
    default: break;
  }
  Log.push_back(line);
}

inline NetAddress ParseIp(const std::string& text) {
  uint32_t ip = 0;
  net_parse_ipv4(text.c_str(), &ip);
  return NetAddressFromIp(ip, 0);
}

// The slots whose game bytes have arrived so far.
inline std::set<int> Heard;

inline std::string SessionCommand(const std::string& text) {
  std::istringstream in(text);
  std::string verb;
  in >> verb;
  if (verb == "lan" || verb == "quiet") return NetStartInternet(verb == "quiet") ? "ok" : "fail";
  if (verb == "host") {
    std::string callsign, password;
    int joinLater = 0;
    in >> callsign >> password >> joinLater;
    std::snprintf(TheNetSettings.joinPassword, sizeof TheNetSettings.joinPassword, "%s", password == "-" ? "" : password.c_str());
    TheNetSettings.joinInProgress = joinLater;
    return host_open_game(callsign.c_str(), "VRN") >= 0 ? "ok" : "fail";
  }
  if (verb == "join") {
    std::string ip, callsign, password;
    in >> ip >> callsign >> password;
    NetSessionParams* params = NetCurrentSessionParams();
    std::snprintf(params->callsign, sizeof params->callsign, "%s", callsign.c_str());
    std::snprintf(TheNetSettings.joinPassword, sizeof TheNetSettings.joinPassword, "%s", password.c_str());
    NetAddress host = ParseIp(ip);
    return slave_connect_host(params, &host, "", 20) >= 0 ? "ok" : "fail";
  }
  if (verb == "events") {
    std::string line;
    for (const std::string& e : Log) line += (line.empty() ? "" : " ") + e;
    return line.empty() ? "-" : line;
  }
  if (verb == "start") return host_begin_start() ? "ok" : "fail";
  if (verb == "query") {
    std::string ip;
    in >> ip;
    NetAddress host = ParseIp(ip);
    return slave_query_open(&host) >= 0 ? "ok" : "fail";
  }
  if (verb == "players") {
    std::string line;
    for (int slot = 0; slot < NetMaxPlayers; ++slot)
      if (NetPlayer* p = net_player(slot)) line += (line.empty() ? "" : " ") + std::to_string(slot) + ":" + p->callsign;
    return line + " own=" + std::to_string(NetSession.ownSlot);
  }
  if (verb == "tick") {
    int ms = 0;
    in >> ms;
    AdvanceInjectedCounter(ms);
    return "ok";
  }
  if (verb == "send") {
    // One frame from this player to every other one.
    const uint8_t frame[12] = {12, 'f', 'r', 'o', 'm', ' ', static_cast<uint8_t>('0' + NetSession.ownSlot), 0, 0, 0, 0, 0};
    TheNetInterface.sendAll(frame, sizeof frame, 0);
    TheNetInterface.flushAll();
    return "ok";
  }
  if (verb == "heard") {
    for (int slot = 0; slot < NetMaxPlayers; ++slot) {
      if (slot == NetSession.ownSlot) continue;
      uint8_t buffer[64];
      while (TheNetInterface.peek(slot) >= 0)
        if (TheNetInterface.receive(slot, buffer, 12, 1) == 12 && buffer[6] == '0' + slot) Heard.insert(slot);
        else break;
    }
    std::string line;
    for (int slot : Heard) line += std::to_string(slot);
    return line.empty() ? "-" : line;
  }
  return "unknown";
}

// Off when the node's own screens take the network events (their timers
// drain them): the loop then leaves the queue to them.
inline bool LoopDrainsEvents = true;

// The node's life: it enters its namespace, takes a clock of the test's
// own and answers commands; `extra` answers the verbs the session does not
// know ("" for none), and `frame` runs on every pass when given.
[[noreturn]] inline void GameNode(const std::string& ns, int command, int answer,
                                  const std::function<std::string(const std::string&)>& extra,
                                  const std::function<void()>& frame = nullptr) {
  if (!netns::EnterNamespace(ns)) _exit(3);
  InjectClock(1000, 1000000);
  InitTimer();
  AdvanceInjectedCounter(1000);
  Settings.CallSign[0] = 0;
  std::snprintf(Settings.TCPBroadcastAddress, sizeof Settings.TCPBroadcastAddress, "default");
  std::snprintf(Settings.TCPPort, sizeof Settings.TCPPort, "default");
  netns::CommandReader commands(command);
  for (;;) {
    net_pump(1);
    if (frame) frame();
    if (LoopDrainsEvents) NetDrainEvents(nullptr, Record);
    std::string line;
    if (!commands.Next(&line)) continue;
    std::string reply = extra ? extra(line) : "";
    netns::Answer(answer, reply.empty() ? SessionCommand(line) : reply);
  }
}

inline bool Contains(const std::string& events, const std::string& word) {
  std::istringstream in(events);
  std::string e;
  while (in >> e)
    if (e == word) return true;
  return false;
}

}  // namespace netgame
