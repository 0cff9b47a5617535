// The pilot test world with the sample airbase table loaded, the airfield
// traffic reset, and the tower's radio and message log recorded.
#pragma once

#include <string>
#include <vector>

#include "ai/airfield/airfield_states.h"
#include "ai/airfield/traffic.h"
#include "flight/ground/wheels.h"
#include "flight/model/airborne.h"
#include "tests/ai/pilot_fixture.h"

namespace airfield_test {

struct RadioCall {
  int kind, channel;
  std::vector<int32_t> args;
};
inline std::vector<RadioCall> Radio;
inline std::vector<std::string> TowerLines;

class AirfieldTest : public pilot_test::PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    world_test::AirbaseFile = "../../../data/airbases.dat";  // the game's own table
    ASSERT_EQ(LoadAirbases(), 5);
    florennes_ = FindAirbaseByName("Florennes");
    enna_ = FindAirbaseByName("Enna");
    Radio.clear();
    TowerLines.clear();
    AirfieldTrafficHooks = {};
    AirfieldTrafficHooks.radioSay = [](int kind, int channel, int, int count, const int32_t* args) {
      Radio.push_back({kind, channel, std::vector<int32_t>(args, args + count)});
      return 1;
    };
    AirfieldTrafficHooks.addMessage = [](const char* text, uint32_t colour) {
      EXPECT_EQ(colour, TowerMessageColour);
      TowerLines.emplace_back(text);
    };
    ResetAirfieldTraffic();
    ResetPlayerTraffic();
    InstallAirfieldTraffic();
  }
  void TearDown() override {
    AirfieldTrafficHooks = {};
    PilotTest::TearDown();
  }

  // A fighter of that type standing still on the ground near airbase a.
  AircraftEntity* Parked(int32_t subtype, int a, int side) {
    AircraftEntity* p = Plane(subtype, AirbaseTable[a].x, AirbaseTable[a].z, side, 0.0f, 0.0f);
    Brain(p)->state = 0;
    return p;
  }
  // Runs the traffic for `seconds` at the fixture's frame step.
  static void Service(float seconds) {
    for (float t = 0; t < seconds; t += FrameTime) UpdateAirfieldTraffic();
  }

  int florennes_ = -1, enna_ = -1;
};

}  // namespace airfield_test
