// Pause and time compression, leaving the flight and the difficulty level.
// The time factor is 0 while paused; the saved factor keeps the running
// value, and every way out of the pause restores it.
#include <cstdio>
#include <cstring>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/world_events.h"
#include "flight/model/flight_model.h"
#include "scene/commands/command_helpers.h"
#include "scene/commands/flight_commands.h"

using namespace commands;

namespace {

constexpr int32_t FlightGroupSubtype = 0x6000, DivisionSubtype = 0x6002;

void Resume() {
  TimeFactor = FlightCommands.savedTimeFactor;
  StatusLine(" ", 1);
  Call(FlightCommandHooks.audioResume);
  Play(SoundCtrlSwitch);
}

struct CompressionStep {
  float before, after;
  const char* text;
};

// One step of the compression tables; any factor not in the table goes
// back to 1X with the knob sound. Each line shows for 3 s times the new
// factor.
void StepCompression(const CompressionStep* table, int count) {
  if (InNetworkPlay()) {
    TimeFactor = 1.0f;
    return;
  }
  if (TimeFactor == 0.0f) {
    Resume();
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (TimeFactor != table[i].before) continue;
    TimeFactor = table[i].after;
    StatusLine(table[i].text, 3.0f * table[i].after);
    Play(SoundCtrlSwitch);
    return;
  }
  TimeFactor = 1.0f;
  StatusLine("Time Compression: 1X", 3);
  Play(SoundCtrlKnob);
}

void PostDeactivate(const SimEntity* e) {
  uint8_t payload[4];
  SetEventWord(payload, 0, static_cast<int32_t>(e->id));
  PostWorldEvent(4, EventDeactivateEntity, payload, WorldEventAll);
}

}  // namespace

void TogglePause() {
  if (InNetworkPlay()) return;
  if (TimeFactor != 0.0f) {
    FlightCommands.savedTimeFactor = TimeFactor;
    TimeFactor = 0.0f;
    StatusLine("Simulation Paused", 1);
    Play(SoundCtrlSwitch);
    Call(FlightCommandHooks.audioPause);
  } else {
    Resume();
  }
}

void TimeCompressionFaster() {
  static const CompressionStep table[] = {
      {1, 2, "Time Compression: 2X"}, {2, 4, "Time Compression: 4X"}, {4, 8, "Time Compression: 8X"}};
  StepCompression(table, 3);
}

void TimeCompressionSlower() {
  static const CompressionStep table[] = {{1, 0.5f, "Time Compression: 1/2 X"},
                                          {0.5f, 0.25f, "Time Compression: 1/4 X"},
                                          {0.25f, 0.1f, "Time Compression: 1/10 X"}};
  StepCompression(table, 3);
}

void QuitCurrentFlight() {
  Call(FlightCommandHooks.musicStop);
  if (InNetworkPlay()) {
    uint8_t chat[132] = {};
    SetEventWord(chat, 0, PlayerEntity ? static_cast<int32_t>(PlayerEntity->id) : -1);
    std::memcpy(chat + 4, "Player has quit.\n", sizeof "Player has quit.\n");
    PostWorldEvent(sizeof chat, EventChatLine, chat, WorldEventAll);
    for (SimEntity* g = FirstLocalGroup(); g; g = NextLocalGroup()) {
      if (g->Subtype() != FlightGroupSubtype && g->Subtype() != DivisionSubtype) continue;
      auto* group = static_cast<GroupEntity*>(g);
      for (int i = 0; i < group->memberCount && group->members; ++i)
        if (group->members[i]) PostDeactivate(group->members[i]);
      PostDeactivate(g);
    }
    Call(FlightCommandHooks.netFlushAll);
  }
  Call(FlightCommandHooks.leaveFlight);
}

void AnswerExitConfirm(int yes) {
  if (!FlightCommands.exitDialogOpen) return;
  FlightCommands.exitDialogOpen = 0;
  if (yes)
    QuitCurrentFlight();
  else
    TogglePause();
}

void CycleDifficulty() {
  static const char* const names[5] = {"Difficulty: Rookie", "Difficulty: Cadet", "Difficulty: Average",
                                       "Difficulty: Veteran", "Difficulty: Wicked"};
  if (InNetworkPlay()) return;
  int32_t level = Settings.FlightModelLevel;
  // A level outside 1..5 (a hand-edited settings file) starts again at 1.
  Settings.FlightModelLevel = level >= 1 && level < 5 ? level + 1 : 1;
  Play(SoundCtrlSwitch);
  StatusLine(names[Settings.FlightModelLevel - 1], 3);
  ApplyFlightModelLevel();
}
