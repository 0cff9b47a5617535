// Every aircraft type of the generated game folder sets up a whole flight
// model, and every lookup gives finite values across its envelope.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/resources/resource_manager.h"
#include "flight/model/extra_terms.h"
#include "flight/model/lookups.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::FlightTest;
using flight_test::Reports;

class SampleDataTest : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    SetEntityDataOpener(nullptr);  // the tables come from the archives
    std::string root = "C:" + std::string(VARNHOLD_GAME_DIR) + "\\*.sqi";
    for (char& c : root)
      if (c == '/') c = '\\';
    ASSERT_EQ(MountResources(root.c_str()), 1);
  }
  void TearDown() override {
    UnmountAllResources();
    FlightTest::TearDown();
  }
  // Names of the aircraft rows of VRNEntData.csv.
  std::vector<std::string> AircraftRows() {
    int32_t size = 0;
    void* data = LoadResource("VRNEntData.csv", &size, nullptr, 0);
    EXPECT_NE(data, nullptr);
    if (!data) return {};
    std::istringstream in(std::string(static_cast<char*>(data), static_cast<size_t>(size)));
    FreeBlock(data);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("Type,", 0) != 0) continue;
      std::string name = line.substr(5, line.find(',', 5) - 5);
      int32_t category = 0, subtype = 0;
      if (LookupTypeCode(name.c_str(), &category, &subtype) && category == CategoryAircraft) names.push_back(name);
    }
    return names;
  }
};

TEST_F(SampleDataTest, EveryAircraftTypeInitialisesWithoutAMissingKey) {
  std::vector<std::string> names = AircraftRows();
  ASSERT_GE(names.size(), 9u);
  Settings.FlightModelLevel = 5;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    AircraftEntity* a = Make(name.c_str(), EntityFlagPlayer);
    ASSERT_NE(a->type, nullptr);
    ASSERT_NE(a->aeroModel, nullptr);
    EXPECT_TRUE(Reports.empty()) << Reports.front();
    // Every lookup stays finite over the envelope the tables cover and
    // beyond it.
    FlightState* f = a->flightState;
    f->indicatedAirspeed = 150;
    a->elevator = -20;
    for (float alpha = -30; alpha <= 95; alpha += 2.5f)
      for (float beta = -70; beta <= 70; beta += 17.5f) {
        f->alpha = alpha;
        f->beta = beta;
        FlightScratch.tailAlpha = alpha;
        FlightScratch.tailBeta = beta;
        float values[] = {LookupLiftWithElevator(a), LookupPitchMomentWithElevator(a), LookupFlapDrag(a, 40),
                          LookupFlapLift(a, 20),     LookupRollFromSideslip(a),        LookupRollFromAileron(a),
                          LookupRollFromRudder(a),   LookupYawFromSideslip(a),         LookupYawFromAileron(a),
                          LookupYawFromRudder(a),    LookupDragCoefficient(a),         LookupPitchMomentNeutral(a)};
        for (float v : values) ASSERT_TRUE(std::isfinite(v)) << alpha << " " << beta;
        RateDerivatives d{};
        LookupRateDerivatives(a, &d);
        ASSERT_TRUE(std::isfinite(d.clp) && std::isfinite(d.cmq)) << alpha;
        float roll = 0, yaw = 0;
        ApplyStallWingDrop(a, &roll, &yaw);
        ASSERT_TRUE(std::isfinite(roll) && std::isfinite(yaw)) << alpha;
      }
    // The engine curves come from the type.
    EXPECT_GT(LookupCurve(a, 1.5f, 1), 0.0f);
    EXPECT_GT(LookupCurve(a, 5000, 2), 0.0f);
  }
}

}  // namespace
