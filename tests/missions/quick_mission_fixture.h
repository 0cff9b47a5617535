// Fixture of the quick mission tests: the headless flight's rooms, the
// computer pilots and the quick mission's slots as the program installs
// them, a quick mission game type, a folder of the case with a "missions"
// folder as the current folder, the choices at their defaults and a fixed
// seed of the run-time generator.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "ai/ground/ground_brain.h"
#include "ai/pilot/ground_attack.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "app/application.h"
#include "core/base/random.h"
#include "core/text/command_line.h"
#include "core/world/entity_registry.h"
#include "missions/files/mission_tables.h"
#include "missions/quick/quick_forces.h"
#include "missions/quick/quick_mission.h"
#include "missions/session/spawning.h"
#include "tests/missions/flight_fixture.h"

namespace quick_test {

using namespace mission_test;

inline std::vector<std::string> Boxes;

class QuickMissionTest : public flight_test::FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    InstallWorldEventServices();
    WingmanOrderHooks = {};
    InstallComputerPilots();
    InstallQuickMissionServices();
    QuickMissionSlots = {};
    QuickMissionSlots.messageBox = [](const char* title, const char* text) {
      Boxes.push_back(std::string(title) + ": " + text);
    };
    Boxes.clear();
    savedGameType_ = GameType;
    GameType = 0;
    QuickMissionChoices = DefaultQuickMissionChoices();
    folder_ = std::make_unique<flight_test::InMissionsFolder>();
    RuntimeSrand(1944);
  }
  void TearDown() override {
    PilotHooks = {};
    GroundBrainHooks = {};
    WingmanOrderHooks = {};
    FlightStartSlots = {};
    QuickMissionSlots = {};
    FlightFrameSlots = {};
    AutopilotOn = 0;
    GameType = savedGameType_;
    QuickMissionFolderResolver = ResolveDataPath;
    folder_.reset();
    FlightFrameTest::TearDown();
  }

  // The choices of a mission against `target`: two Spitfires against two
  // Fw190s, each flight of its side's default load-out.
  static void Choose(const char* target, const char* defense = "None") {
    QuickMissionChoicesRecord& c = QuickMissionChoices;
    SetFlight(0, 0, 2, "Spitfire", 75);
    SetFlight(1, 0, 2, "Fw190", 50);
    CopyField(c.target, sizeof c.target, target);
    CopyField(c.defense, sizeof c.defense, defense);
  }
  static void SetFlight(int side, int flight, int planes, const char* type, int32_t skill) {
    QuickFlightChoice& f = QuickMissionChoices.flights[side][flight];
    f.planes = planes;
    f.skill = skill;
    CopyField(f.typeName, sizeof f.typeName, type);
    const LoadOutRow* first = nullptr;
    f.loadOut = QuickLoadOutRows(type, &first, 1) ? first->number : -1;
  }
  std::string WrittenPath() const { return (folder_->Missions() / QuickMissionFileName).string(); }

  // The flights of the live world, in registry order.
  static std::vector<GroupEntity*> Groups(int32_t subtype) {
    std::vector<GroupEntity*> out;
    for (SimEntity* e = FirstGroup(); e; e = NextGroup())
      if (e->Subtype() == subtype) out.push_back(static_cast<GroupEntity*>(e));
    return out;
  }
  static std::vector<SimEntity*> Vehicles(const char* typeName) {
    std::vector<SimEntity*> out;
    for (SimEntity* e = FirstVehicle(); e; e = NextVehicle())
      if (e->type && EntityNameEqual(e->type->name, typeName)) out.push_back(e);
    return out;
  }
  // The objective triggers of the session.
  static std::vector<Trigger*> Objectives() {
    std::vector<Trigger*> out;
    for (TriggerNode* n = Triggers ? Triggers->triggers : nullptr; n; n = n->next)
      if (n->trigger->flags & TriggerObjective) out.push_back(n->trigger);
    return out;
  }

  int32_t savedGameType_ = 0;
  std::unique_ptr<flight_test::InMissionsFolder> folder_;
};

}  // namespace quick_test
