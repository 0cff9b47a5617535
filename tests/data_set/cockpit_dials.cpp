// The cockpit dials of the generated game folder read true: for each family
// and gauge the quantity is set to a few values, the family's needle
// animation turns the needle (read back from the GX model matrix), and the
// needle must point at the mark painted for that value on the gauge's face
// bitmap, within a few degrees. The face generator's scale says where it
// painted each value; the face bitmap must show a mark there.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"
#include "gx/GXImage.h"
#include "objects/cockpit/cockpit.h"
#include "objects/cockpit/gauges.h"
#include "tests/objects/model_fixture.h"
#include "tools/modelgen/dials.h"

namespace {

constexpr float Pi = 3.14159265f;
constexpr float Deg = 180.0f / Pi;

std::string GameFolderPattern(const char* pattern) {
  std::string s = std::string("C:") + VARNHOLD_GAME_DIR + "/" + pattern;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

const ModelNode* FindPart(const Shape* s, int32_t id) {
  for (int i = 0; i < s->nodeCount; ++i)
    if (s->nodes[i].partId == id) return &s->nodes[i];
  return nullptr;
}

// The bitmap of a node's first mesh.
std::string BitmapOf(const Shape* s, const ModelNode* n) {
  if (!n || !n->meshes || n->meshes->bitmapIndex >= s->bitmapCount) return "";
  return s->bitmapNames[n->meshes->bitmapIndex];
}

// A face bitmap read back from the archives, pixels top row first.
struct FaceImage {
  int n = 0;
  std::vector<uint32_t> rgb;
  bool Load(const std::string& name) {
    int32_t size = 0;
    void* data = LoadResource((name + ".bmp").c_str(), &size, nullptr, 0);
    if (!data) return false;
    GXImage image{};
    const bool ok = GXReadBMP(&image, data, size) == GXBMPOk && image.width == image.height;
    if (ok) {
      n = image.width;
      rgb.resize(size_t(n) * size_t(n));
      for (int y = 0; y < n; ++y) {
        const int row = image.bottomUp ? n - 1 - y : y;
        for (int x = 0; x < n; ++x)
          rgb[size_t(y) * size_t(n) + size_t(x)] = image.palette[image.pixels[size_t(row) * size_t(image.pitch) + size_t(x)]] & 0xFFFFFFu;
      }
    }
    FreeBlock(data);
    return ok;
  }
  // A white (or a limit's red) mark crosses the ring at `radius` (of the dial's) within
  // `tolerance` degrees of the clockwise angle.
  bool MarkNear(float angleDeg, float radius, float tolerance) const {
    const float c = float(n) * 0.5f;
    for (float a = angleDeg - tolerance; a <= angleDeg + tolerance; a += 0.25f) {
      const float r = a / Deg;
      const int x = int(c + std::sin(r) * radius * c), y = int(c - std::cos(r) * radius * c);
      if (x < 0 || y < 0 || x >= n || y >= n) continue;
      const uint32_t p = rgb[size_t(y) * size_t(n) + size_t(x)];
      if ((p >> 16 & 0xFF) > 0x90) return true;
    }
    return false;
  }
};

// Degrees between two clockwise angles, whole turns apart counting as none.
float AngleGap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

using Setter = std::function<void(AircraftEntity*, float)>;

struct Reading {
  float input;    // the quantity, in the setter's unit
  float painted;  // the value on the face the needle must point at
};

struct Case {
  int32_t family;
  const char* cockpit;
  const char* type;  // the family's type word of the cockpit files
  int32_t partId;
  const char* what;
  Setter set;
  std::vector<Reading> readings;
};

float MphToIas(float mph) { return mph / (3.275f * 0.6818f); }

const Setter kMph = [](AircraftEntity* a, float mph) { a->flightState->indicatedAirspeed = MphToIas(mph); };
const Setter kKmh = [](AircraftEntity* a, float kmh) { a->flightState->indicatedAirspeed = kmh / 3.6f; };
const Setter kFeet = [](AircraftEntity* a, float ft) { a->position[1] = ft / 3.275f; };
const Setter kMetres = [](AircraftEntity* a, float m) { a->position[1] = m; };
const Setter kHour = [](AircraftEntity*, float h) { MissionClock.hours = int32_t(h); };
const Setter kMinute = [](AircraftEntity*, float m) { MissionClock.minutes = int32_t(m); };
const Setter kSecond = [](AircraftEntity*, float s) { MissionClock.seconds = s; };
const Setter kFpmTable = [](AircraftEntity* a, float fpm) { a->velocity[1] = fpm / 196.8f; };
const Setter kFpmLinear = [](AircraftEntity* a, float fpm) { a->velocity[1] = fpm / 60 / 3.275f; };
const Setter kMs = [](AircraftEntity* a, float ms) { a->velocity[1] = ms; };
const Setter kRpm = [](AircraftEntity* a, float rpm) { a->engines[0].rpm = a->engines[1].rpm = rpm; };
const Setter kThrottle = [](AircraftEntity* a, float t) { a->throttle = t; };
const Setter kTemp = [](AircraftEntity* a, float t) { a->engines[0].temperature = a->engines[1].temperature = t; };
const Setter kOil = [](AircraftEntity* a, float p) { a->engines[0].oilPressure = a->engines[1].oilPressure = p; };
const Setter kRunning = [](AircraftEntity*, float) {};  // the engines run: pressures and suction settle
const Setter kBank = [](AircraftEntity* a, float deg) { a->roll = deg / Deg; };
const Setter kG = [](AircraftEntity* a, float g) { a->loadFactor = g; };
const Setter kAlpha = [](AircraftEntity* a, float alpha) { a->flightState->alpha = alpha; };
Setter Tanks(std::vector<int> tanks) {
  return [tanks](AircraftEntity* a, float v) {
    for (int t : tanks) a->fuelTank[t - 1] = v / float(tanks.size());
  };
}

using Maker = Case (*)(int32_t, const char*, Setter, std::vector<Reading>);

std::vector<Case> Cases() {
  const Maker P51 = [](int32_t id, const char* what, Setter s, std::vector<Reading> r) {
    return Case{CockpitP51, "P51cockpit.k7p", "P51", id, what, s, r};
  };
  const Maker P47 = [](int32_t id, const char* what, Setter s, std::vector<Reading> r) {
    return Case{CockpitP47, "P47cockpit.k7p", "P47", id, what, s, r};
  };
  const Maker P38 = [](int32_t id, const char* what, Setter s, std::vector<Reading> r) {
    return Case{CockpitP38, "P38cockpit.k7p", "P38", id, what, s, r};
  };
  const Maker M262 = [](int32_t id, const char* what, Setter s, std::vector<Reading> r) {
    return Case{CockpitME262, "me262cockpit.k7p", "ME262", id, what, s, r};
  };
  const Maker B109 = [](int32_t id, const char* what, Setter s, std::vector<Reading> r) {
    return Case{CockpitBF109, "me109cockpit.k7p", "BF109", id, what, s, r};
  };
  const Maker F190 = [](int32_t id, const char* what, Setter s, std::vector<Reading> r) {
    return Case{CockpitFW190, "FW190cockpit.k7p", "FW190", id, what, s, r};
  };
  const Maker Spit = [](int32_t id, const char* what, Setter s, std::vector<Reading> r) {
    return Case{CockpitSPITFIRE, "spitcockpit.k7p", "SPITFIRE", id, what, s, r};
  };
  // Hands that every family shares: the altimeter's three (a digit of the
  // face each), the clock's three (hours; minutes and seconds by fives).
  std::vector<Case> out;
  for (Maker make : {P51, P47, P38, B109, Spit}) {
    out.push_back(make(414, "altimeter 100,000 ft hand", kFeet, {{24000, 2.4f}, {50000, 5}}));
    out.push_back(make(415, "altimeter 1,000 ft hand", kFeet, {{2300, 3}, {7700, 7}}));
    out.push_back(make(416, "altimeter 10,000 ft hand", kFeet, {{24000, 4}, {9000, 9}}));
  }
  for (Maker make : {M262, F190}) {
    out.push_back(make(414, "altimeter 100 km hand", kMetres, {{24000, 2.4f}}));
    out.push_back(make(415, "altimeter 1,000 m hand", kMetres, {{2300, 3}, {7700, 7}}));
    out.push_back(make(416, "altimeter 10 km hand", kMetres, {{2400, 2.4f}, {9000, 9}}));
  }
  for (Maker make : {P51, P47, P38, M262, B109, F190, Spit}) {
    out.push_back(make(432, "hour hand", kHour, {{3, 3}, {13, 1}, {0, 12}}));
    out.push_back(make(433, "minute hand", kMinute, {{40, 8}, {15, 3}}));
    out.push_back(make(434, "second hand", kSecond, {{15.5f, 3}, {50, 10}}));
  }
  for (Maker make : {P51, P47, P38})
    out.push_back(make(413, "airspeed, mph", kMph, {{100, 100}, {250, 250}, {400, 400}, {600, 600}}));
  for (Maker make : {M262, B109, F190})
    out.push_back(make(413, "airspeed, km/h", kKmh, {{200, 200}, {460, 460}, {700, 700}}));
  out.push_back(Spit(413, "airspeed, mph over 1.7 turns", kMph, {{150, 150}, {250, 250}, {400, 400}}));
  for (Maker make : {P51, P47})
    out.push_back(make(480, "climb, ft/min", kFpmTable, {{0, 0}, {1000, 1000}, {-2000, -2000}, {4000, 4000}}));
  for (Maker make : {P38, B109, Spit})
    out.push_back(make(480, "climb, ft/min", kFpmLinear, {{5000, 5000}, {-10000, -10000}, {20000, 20000}}));
  out.push_back(M262(480, "climb, m/s", kMs, {{10, 10}, {-5, -5}, {20, 20}}));
  out.push_back(F190(480, "climb, m/s", kMs, {{10, 10}, {-20, -20}, {30, 30}}));
  for (Maker make : {P51, P47}) {
    out.push_back(make(471, "rpm", kRpm, {{1500, 1500}, {2400, 2400}, {3000, 3000}}));
    out.push_back(make(457, "manifold, in Hg", kThrottle, {{0.2f, 30}, {0.6f, 50}, {1, 70}}));
    out.push_back(make(475, "coolant", kTemp, {{100, 100}, {200, 200}}));
    out.push_back(make(459, "oil pressure", kOil, {{70, 70}, {100, 100}}));
    out.push_back(make(450, "fuel pressure", kRunning, {{0, 6.5f}}));
    out.push_back(make(469, "suction", kRunning, {{0, 7}}));
    out.push_back(make(477, "bank", kBank, {{20, 20}, {-30, -30}}));
  }
  out.push_back(P51(430, "carburettor air", kTemp, {{150, 150}}));
  out.push_back(P51(447, "fuel, tank 3", Tanks({3}), {{40, 40}}));
  out.push_back(P51(452, "fuel, tanks 1 and 2", Tanks({1, 2}), {{100, 100}}));
  out.push_back(P47(438, "cylinder head", kTemp, {{100 * 285.0f / 275, 100}, {300 * 285.0f / 275, 300}}));
  out.push_back(P47(423, "ammeter", kRunning, {{0, 55}}));
  out.push_back(P47(479, "turbo", kRpm, {{1000, 1000}, {2000, 2000}}));
  out.push_back(P38(470, "rpm, left", kRpm, {{2400, 2400}}));
  out.push_back(P38(472, "rpm, right", kRpm, {{3000, 3000}}));
  out.push_back(P38(456, "manifold, left", kThrottle, {{0.55f, 50}, {1, 72}}));
  out.push_back(P38(429, "carburettor air, left (turns back)", kTemp, {{150, 150}}));
  out.push_back(P38(437, "coolant, right", kTemp, {{150, 150}, {300, 300}}));
  out.push_back(P38(474, "engine temperature", kTemp, {{200, 200}}));
  out.push_back(P38(443, "fuel, rear left", Tanks({1}), {{50, 50}}));
  out.push_back(P38(444, "fuel, rear right (turns back)", Tanks({2}), {{50, 50}}));
  out.push_back(P38(460, "oil pressure, left", kOil, {{100, 100}}));
  out.push_back(P38(469, "suction", kRunning, {{0, 7}}));
  out.push_back(M262(441, "rpm, left", kRpm, {{6000, 6000}, {8000, 8000}}));
  out.push_back(M262(474, "engine temperature", kTemp, {{200, 200}}));
  out.push_back(M262(460, "oil pressure", kOil, {{100, 100}}));
  out.push_back(M262(447, "fuel, tanks 3 and 4", Tanks({3, 4}), {{100, 100}}));
  out.push_back(M262(449, "fuel pressure", kRunning, {{0, 6.5f}}));
  out.push_back(B109(471, "rpm", kRpm, {{2000, 2000}, {2500, 2500}}));
  out.push_back(B109(457, "boost, ata", kRpm, {{2400, 0.8f}, {2600, 1.4f}}));
  out.push_back(B109(436, "coolant", kTemp, {{100, 100}}));
  out.push_back(B109(459, "oil pressure (turns back)", kOil, {{100, 100}}));
  out.push_back(B109(448, "fuel", Tanks({1}), {{50, 50}}));
  out.push_back(B109(450, "fuel pressure", kRunning, {{0, 6.5f}}));
  out.push_back(F190(471, "rpm", kRpm, {{1500, 1500}, {2000, 2000}, {2500, 2500}}));
  out.push_back(F190(426, "boost, ata", kRpm, {{2400, 0.8f}, {2600, 1.4f}}));
  out.push_back(F190(464, "g-meter", kG, {{1, 1}, {3, 3}, {6, 6}}));
  out.push_back(F190(454, "angle of attack", kAlpha, {{10, 10}, {15, 15}}));
  out.push_back(F190(448, "fuel", Tanks({1, 2}), {{100, 100}}));
  out.push_back(Spit(471, "rpm from 1600", kRpm, {{2400, 2400}, {3200, 3200}}));
  out.push_back(Spit(457, "manifold, in Hg", kThrottle, {{0.5f, 50}, {0.1f, 30}}));
  out.push_back(Spit(426, "boost, ata", kRpm, {{2400, 0.8f}, {2600, 1.4f}}));
  out.push_back(Spit(436, "coolant", kTemp, {{100, 100}, {250, 250}}));
  out.push_back(Spit(462, "oil temperature", kTemp, {{150, 150}}));
  out.push_back(Spit(464, "oxygen by altitude", kFeet, {{20000, 20000}, {35000, 35000}}));
  out.push_back(Spit(448, "fuel (turns back)", Tanks({1, 2, 3}), {{50, 50}, {100, 100}}));
  out.push_back(Spit(450, "fuel pressure", kRunning, {{0, 6.5f}}));
  out.push_back(Spit(469, "suction", kRunning, {{0, 7}}));
  return out;
}

class CockpitDials : public ::testing::Test {
 protected:
  objtest::SceneContext gx;
  AircraftEntity* a = new AircraftEntity;
  FlightState fs{};

  void SetUp() override {
    InitMemoryPools();
    ResetShapeCache();
    ASSERT_GT(MountResources(GameFolderPattern("*.sqi").c_str()), 0);
    PlayerEntity = a;
    TimeFactor = 0;  // no vibration: the needle shows the value alone
    CockpitHooks = {};
  }
  void TearDown() override {
    PlayerEntity = nullptr;
    a->flightState = nullptr;  // not from the pool
    delete a;
    TimeFactor = 1;
    MissionClock = {};
    ResetShapeCache();
    UnmountAllResources();
  }
  // A steady aircraft: engines running, level, at rest in the air.
  void Reset() {
    a->flightState = nullptr;
    delete a;
    a = new AircraftEntity;
    PlayerEntity = a;
    fs = FlightState{};
    a->flightState = &fs;
    a->loadFactor = 1;
    for (AircraftEngine& e : a->engines) {
      e.running = 1;
      e.rpm = 2400;
      e.oilPressure = 75;
      e.temperature = 130;
    }
    MissionClock = {};
    ResetGaugeSmoothing();
  }
  // The needle's clockwise angle in degrees: the family's animation run on
  // the node often enough for any smoothing to settle.
  float NeedleAngle(int32_t family, const ModelNode* node) {
    GXSelectMatrixStack(GXStackModel);
    GXResetMatrixStack();
    GXRotateZ(0.5f);
    const double sense = GXCurrent->currentMatrix[0][1] / std::sin(0.5);
    ModelNode n = *node;
    for (int i = 0; i < 3000; ++i) {
      GXResetMatrixStack();
      AnimateCockpitNode(family, nullptr, &n);
    }
    const double plus = std::atan2(GXCurrent->currentMatrix[0][1] / sense, GXCurrent->currentMatrix[0][0]);
    return float(-plus) * Deg;
  }
};

TEST_F(CockpitDials, EveryNeedlePointsAtThePaintedValue) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.partId) + " " + c.what);
    Shape* s = LoadShape(c.cockpit, 1.0f);
    ASSERT_NE(s, nullptr);
    const ModelNode* needle = FindPart(s, c.partId);
    ASSERT_NE(needle, nullptr);
    // The face is the needle's parent plate; the generator's scale of that
    // face gives where each value is painted.
    const std::string face = BitmapOf(s, needle->parent);
    std::vector<modelgen::DialMark> marks;
    ASSERT_TRUE(modelgen::DialScaleOf(face, marks)) << face << " is no scale face";
    FaceImage image;
    ASSERT_TRUE(image.Load(face)) << face;
    for (const Reading& r : c.readings) {
      SCOPED_TRACE("at " + std::to_string(r.input));
      Reset();
      c.set(a, r.input);
      const float angle = NeedleAngle(c.family, needle);
      const modelgen::DialMark* mark = nullptr;
      for (const modelgen::DialMark& m : marks)
        if (std::fabs(m.value - r.painted) < 1e-3f * std::max(1.0f, std::fabs(r.painted))) mark = &m;
      ASSERT_NE(mark, nullptr) << "no mark for " << r.painted << " on " << face;
      EXPECT_LE(AngleGap(angle, mark->angle), 3.5f)
          << "needle at " << angle << " degrees, " << r.painted << " painted at " << mark->angle;
      // The face shows a mark there: on the outer ring, or on the inner
      // ring of a needle's second turn.
      EXPECT_TRUE(image.MarkNear(mark->angle, 0.85f, 1.5f) || image.MarkNear(mark->angle, 0.66f, 1.5f))
          << "nothing painted at " << mark->angle << " degrees on " << face;
    }
  }
}

// The artificial horizon: its needle node is the card of sky and ground,
// the face behind it holds no horizon of its own; the card banks against
// the roll and drops as the nose rises.
TEST_F(CockpitDials, HorizonCardBanksAndPitches) {
  struct Family {
    int32_t family;
    const char* cockpit;
  };
  for (const Family& f : {Family{CockpitP51, "P51cockpit.k7p"}, Family{CockpitP38, "P38cockpit.k7p"},
                          Family{CockpitP47, "P47cockpit.k7p"}, Family{CockpitME262, "me262cockpit.k7p"},
                          Family{CockpitBF109, "me109cockpit.k7p"}, Family{CockpitFW190, "FW190cockpit.k7p"},
                          Family{CockpitSPITFIRE, "spitcockpit.k7p"}}) {
    SCOPED_TRACE(f.cockpit);
    Shape* s = LoadShape(f.cockpit, 1.0f);
    ASSERT_NE(s, nullptr);
    const ModelNode* card = FindPart(s, 425);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(BitmapOf(s, card), modelgen::kHorizonCard);
    EXPECT_EQ(BitmapOf(s, card->parent), modelgen::kHorizonFace);
    // The card is a plate across most of the dial, not a pointer: wider
    // than half the face (a pointer is a tenth of it).
    const auto width = [](const ModelNode* n) {
      float low = 1e9f, high = -1e9f;
      for (const TerrainMesh* m = n->meshes; m; m = m->next)
        for (int i = 0; i < m->vertexCount; ++i) {
          low = std::min(low, m->vertices[i].x);
          high = std::max(high, m->vertices[i].x);
        }
      return high - low;
    };
    EXPECT_GT(width(card), 0.5f * width(card->parent));
    // A right bank of 30 degrees turns the horizon 30 degrees the other way
    // (the card's line to the left, counter-clockwise); 6 degrees nose up
    // drops the card by the pitch over 60.
    Reset();
    a->roll = 30 / Deg;
    a->pitch = 6 / Deg;
    const float angle = NeedleAngle(f.family, card);
    EXPECT_NEAR(angle, -30, 0.5f);
    GXResetMatrixStack();
    ModelNode n = *card;
    AnimateCockpitNode(f.family, nullptr, &n);
    const double x = GXCurrent->currentMatrix[3][0], y = GXCurrent->currentMatrix[3][1];
    EXPECT_LT(std::hypot(x, y), 0.02461 + 1e-5);
    EXPECT_NEAR(std::hypot(x, y), 6 / Deg / 60, 1e-5);
  }
}

}  // namespace
