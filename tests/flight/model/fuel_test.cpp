#include <algorithm>
#include <cmath>
#include <vector>

#include "flight/model/fuel.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::FlightTest;

// An aircraft of a catalog subtype without going through the type loader.
struct Bare {
  EntityType type{};
  AircraftEntity a;
  explicit Bare(int32_t subtype, float factor = 1.0f) {
    type.category = CategoryAircraft;
    type.subtype = subtype;
    a.type = &type;
    a.fuelFactor = factor;
  }
  ~Bare() { a.type = nullptr; }
};

TEST_F(FlightTest, InternalTanksByType) {
  struct Case {
    int32_t subtype;
    float tank[6];
    int32_t feed[6];
  } cases[] = {
      {SubtypeP51, {92, 92, 65}, {0, 0, 1}},
      {SubtypeP38, {93, 93, 60, 60}, {0, 0, 1, 1}},
      {SubtypeP47, {205, 100}, {0, 1}},
      {SubtypeBF109, {105.6f}, {1}},
      {SubtypeME262, {237.6f, 237.6f, 44.4f, 158.4f}, {0, 0, 0, 1}},
      {SubtypeFW190, {77.4f, 61.2f}, {1}},
      {SubtypeB24, {540, 637, 213, 213, 637, 540}, {1, 0, 0, 0, 0, 1}},
      {SubtypeB17, {540, 637, 213, 213, 637, 540}, {1, 0, 0, 0, 0, 1}},
      {SubtypeAR234, {462, 528}, {0, 1}},
      {SubtypeHE111, {264, 184.8f, 184.8f, 264}, {1, 0, 0, 1}},
      {SubtypeJU88, {110, 112, 112, 110}, {1, 0, 0, 1}},
      {SubtypeB26, {100, 300, 300, 100}, {1, 0, 0, 1}},
      {SubtypeSPITFIRE, {43.7f, 56.7f, 34.3f}, {0, 0, 1}},
      {SubtypeC47, {149}, {1}},
      {SubtypeV1, {149}, {1}},
  };
  for (const Case& c : cases) {
    Bare b(c.subtype, 0.5f);
    for (float& t : b.a.fuelTank) t = 999;  // leftovers are cleared
    for (int32_t& f : b.a.fuelFeeding) f = 1;
    InitInternalFuel(&b.a, c.subtype);
    for (int i = 0; i < 6; ++i) {
      EXPECT_FLOAT_EQ(b.a.fuelTank[i], c.tank[i] * 0.5f) << std::hex << c.subtype << " slot " << i;
      EXPECT_EQ(b.a.fuelFeeding[i], c.feed[i]) << std::hex << c.subtype << " slot " << i;
    }
  }
}

// A full load of internal fuel weighs 6 lb a US gallon: the tanks summed,
// times 6 lb, over g = 32.2 ft/s^2, in slugs. The sums are worked from the
// gallons of each type; the P-47's 205 + 100 = 305 gallons are the published
// main and auxiliary tanks of the P-47D before its larger ones.
TEST_F(FlightTest, FullInternalTanksWeighSixPoundsAGallon) {
  struct Case {
    int32_t subtype;
    float slugs;
  } cases[] = {
      {SubtypeP51, 46.3975f},     // 92 + 92 + 65 = 249 gal; 249 x 6 = 1494 lb; / 32.2
      {SubtypeP38, 57.0186f},     // 93 + 93 + 60 + 60 = 306 gal; 1836 lb
      {SubtypeP47, 56.8323f},     // 205 + 100 = 305 gal; 1830 lb
      {SubtypeBF109, 19.6770f},   // 105.6 gal; 633.6 lb
      {SubtypeME262, 126.3354f},  // 237.6 + 237.6 + 44.4 + 158.4 = 678 gal; 4068 lb
      {SubtypeFW190, 25.8261f},   // 77.4 + 61.2 = 138.6 gal; 831.6 lb
      {SubtypeB17, 518.0124f},    // 2 x (540 + 637 + 213) = 2780 gal; 16680 lb
      {SubtypeB24, 518.0124f},
      {SubtypeAR234, 184.4720f},  // 462 + 528 = 990 gal; 5940 lb
      {SubtypeHE111, 167.2547f},  // 2 x (264 + 184.8) = 897.6 gal; 5385.6 lb
      {SubtypeJU88, 82.7329f},    // 2 x (110 + 112) = 444 gal; 2664 lb
      {SubtypeB26, 149.0683f},    // 2 x (100 + 300) = 800 gal; 4800 lb
      {SubtypeSPITFIRE, 25.0994f},  // 43.7 + 56.7 + 34.3 = 134.7 gal; 808.2 lb
      {SubtypeC47, 27.7640f},     // any other type: 149 gal; 894 lb
  };
  for (const Case& c : cases) {
    for (float factor : {1.0f, 0.5f}) {
      Bare b(c.subtype, factor);
      InitInternalFuel(&b.a, c.subtype);
      FlightState f{};
      b.a.flightState = &f;
      float drag = 0, lift = 0, mass = 0;
      AddFuelAndStoresLoad(&b.a, &drag, &lift, &mass);
      // 0.18633 slug a gallon is 6 / 32.2 = 0.186335 cut short: 3e-5 apart.
      EXPECT_NEAR(mass, c.slugs * factor, 1e-4f * c.slugs) << std::hex << c.subtype << " at " << factor;
      EXPECT_EQ(drag, 0.0f);
      b.a.flightState = nullptr;
    }
  }
}

// Store stations for the drop-tank tests, linked in the order given.
struct Stations {
  std::vector<StoreNode> nodes;
  Armament armament{};
  Stations(std::initializer_list<std::pair<int32_t, int32_t>> kindsAndTypes) {
    for (auto [kind, type] : kindsAndTypes) {
      StoreNode n{};
      n.kind = kind;
      n.storeType = type;
      n.count = 1;
      nodes.push_back(n);
    }
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
    armament.stores = nodes.empty() ? nullptr : &nodes[0];
  }
};

TEST_F(FlightTest, DropTankSlotsByStation) {
  struct Case {
    int32_t kind, storeType, slot;
    float gallons;
    int32_t feed[6];  // after the fill, from the P38's start {0, 0, 1, 1}
  } cases[] = {
      {0, 0x5009, 1, 79.2f, {0, 1, 1, 1, 0, 0}},  {5, 0x5009, 2, 79.2f, {0, 0, 1, 1, 0, 0}},
      {40, 0x500a, 4, 165, {0, 0, 0, 0, 1, 0}},   {41, 0x500a, 5, 165, {0, 0, 0, 0, 0, 1}},
      {57, 0x500b, 2, 75, {0, 0, 1, 1, 0, 0}},    {58, 0x500b, 3, 75, {0, 0, 1, 1, 0, 0}},
      {73, 0x500b, 3, 75, {0, 0, 0, 1, 0, 0}},    {74, 0x500b, 4, 75, {0, 0, 0, 1, 1, 0}},
      {83, 0x500c, 3, 60, {0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Bare b(SubtypeP38, 2.0f);
    Stations s({{c.kind, c.storeType}});
    b.a.armament = &s.armament;
    InitInternalFuel(&b.a, SubtypeP38);
    InitDropTankFuel(&b.a);
    EXPECT_FLOAT_EQ(b.a.fuelTank[c.slot], c.gallons * 2.0f) << c.kind;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.a.fuelFeeding[i], c.feed[i]) << c.kind << " slot " << i;
    ClearDropTankFuel(&b.a, c.kind);
    EXPECT_EQ(b.a.fuelTank[c.slot], 0.0f) << c.kind;
    EXPECT_EQ(b.a.fuelFeeding[c.slot], 0) << c.kind;
    b.a.armament = nullptr;
  }
  // Another store type on a tank station, or another station, leaves the
  // tanks alone; so does clearing a station that is no tank station.
  Bare b(SubtypeP38);
  Stations wrong({{57, 0x5009}, {40, 0x500b}, {3, 0x500a}, {12, 0x500b}});
  b.a.armament = &wrong.armament;
  InitInternalFuel(&b.a, SubtypeP38);
  InitDropTankFuel(&b.a);
  ClearDropTankFuel(&b.a, 3);
  const float start[6] = {93, 93, 60, 60, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.a.fuelTank[i], start[i]) << i;
  b.a.armament = nullptr;
  InitDropTankFuel(&b.a);  // no armament: nothing
  EXPECT_EQ(b.a.fuelTank[2], 60.0f);
}

TEST_F(FlightTest, P51WithTwoSeventyFiveGallonTanksFeedsFromBothThenTheWings) {
  Bare b(SubtypeP51);
  Stations s({{57, 0x500b}, {58, 0x500b}});
  b.a.armament = &s.armament;
  InitInternalFuel(&b.a, SubtypeP51);
  InitDropTankFuel(&b.a);
  // The drop tank's content takes the place of the fuselage tank's 65.
  EXPECT_EQ(b.a.fuelTank[2], 75.0f);
  EXPECT_EQ(b.a.fuelTank[3], 75.0f);
  EXPECT_EQ(b.a.fuelFeeding[2], 1);
  EXPECT_EQ(b.a.fuelFeeding[3], 1);
  EXPECT_EQ(b.a.fuelFeeding[0] + b.a.fuelFeeding[1], 0);
  // Both run dry and lose their flags (the engine code's part).
  b.a.fuelTank[2] = b.a.fuelTank[3] = 0;
  b.a.fuelFeeding[2] = b.a.fuelFeeding[3] = 0;
  EXPECT_EQ(SelectFuelTanks(&b.a), 1);
  EXPECT_EQ(b.a.fuelFeeding[0], 1);
  EXPECT_EQ(b.a.fuelFeeding[1], 1);
  b.a.armament = nullptr;
}

TEST_F(FlightTest, Bf109DropTankFeedsFirstAndReleasedFiftyGallonTankEmptiesItsSlot) {
  Bare b(SubtypeBF109);
  Stations s({{0, 0x5009}});
  b.a.armament = &s.armament;
  InitInternalFuel(&b.a, SubtypeBF109);
  InitDropTankFuel(&b.a);
  EXPECT_FLOAT_EQ(b.a.fuelTank[1], 79.2f);
  EXPECT_EQ(b.a.fuelFeeding[1], 1);
  EXPECT_EQ(b.a.fuelFeeding[0], 0);
  b.a.fuelFeeding[1] = 0;  // the engine code clears a flag at times
  EXPECT_EQ(SelectFuelTanks(&b.a), 1);
  EXPECT_EQ(b.a.fuelFeeding[1], 1);  // still fuel in the drop tank
  EXPECT_EQ(b.a.fuelFeeding[0], 0);
  b.a.fuelTank[1] = 0;
  b.a.fuelFeeding[1] = 0;
  EXPECT_EQ(SelectFuelTanks(&b.a), 1);
  EXPECT_EQ(b.a.fuelFeeding[0], 1);
  b.a.armament = nullptr;

  Bare spit(SubtypeSPITFIRE);
  Stations tank({{83, 0x500c}});
  spit.a.armament = &tank.armament;
  InitInternalFuel(&spit.a, SubtypeSPITFIRE);
  InitDropTankFuel(&spit.a);
  EXPECT_FLOAT_EQ(spit.a.fuelTank[3], 60.0f);
  ClearDropTankFuel(&spit.a, 83);
  EXPECT_EQ(spit.a.fuelTank[3], 0.0f);
  EXPECT_EQ(spit.a.fuelFeeding[3], 0);
  EXPECT_FLOAT_EQ(spit.a.fuelTank[2], 34.3f);
  spit.a.armament = nullptr;
}

TEST_F(FlightTest, FeedOrdersByType) {
  // For each type: the groups in order, as the slots flagged when only the
  // group's slots (and those after it) hold fuel.
  struct Case {
    int32_t subtype;
    std::vector<std::vector<int>> groups;
  } cases[] = {
      {SubtypeP51, {{3, 4}, {2}, {0, 1}}},
      {SubtypeP38, {{4, 5}, {2, 3}, {0, 1}}},
      {SubtypeP47, {{2, 3}, {1}, {0}}},
      {SubtypeME262, {{3}, {2}, {1}, {0}}},
      {SubtypeSPITFIRE, {{3}, {2}, {1}, {0}}},
      {SubtypeBF109, {{1}, {0}}},
      {SubtypeAR234, {{1}, {0}}},
      {SubtypeFW190, {{2, 3}, {0}, {1}}},
      {SubtypeB24, {{4, 5}, {2, 3}, {0, 1}}},
      {SubtypeB17, {{4, 5}, {2, 3}, {0, 1}}},
      {SubtypeHE111, {{0, 3}, {1, 2}}},
      {SubtypeJU88, {{0, 3}, {1, 2}}},
      {SubtypeB26, {{0, 3}, {1, 2}}},
      {SubtypeC47, {{2, 3}, {0}, {1}}},
  };
  for (const Case& c : cases) {
    Bare b(c.subtype);
    for (float& t : b.a.fuelTank) t = 10;
    for (const std::vector<int>& group : c.groups) {
      for (int32_t& f : b.a.fuelFeeding) f = 0;
      ASSERT_EQ(SelectFuelTanks(&b.a), 1) << std::hex << c.subtype;
      for (int i = 0; i < 6; ++i) {
        bool in = std::find(group.begin(), group.end(), i) != group.end();
        EXPECT_EQ(b.a.fuelFeeding[i], in ? 1 : 0) << std::hex << c.subtype << " slot " << i;
      }
      for (int slot : group) b.a.fuelTank[slot] = 0;  // this group runs dry
    }
    // Every slot of the order empty: nothing left to feed.
    for (float& t : b.a.fuelTank) t = 0;
    EXPECT_EQ(SelectFuelTanks(&b.a), 0) << std::hex << c.subtype;
  }
  // Within a group only the slots that hold fuel are flagged.
  Bare p47(SubtypeP47);
  p47.a.fuelTank[3] = 5;
  EXPECT_EQ(SelectFuelTanks(&p47.a), 1);
  EXPECT_EQ(p47.a.fuelFeeding[2], 0);
  EXPECT_EQ(p47.a.fuelFeeding[3], 1);
}

TEST_F(FlightTest, FuelAndStoreLoadAddMassAndDrag) {
  Bare b(SubtypeP51);
  InitInternalFuel(&b.a, SubtypeP51);
  FlightState f{};
  f.alpha = 30;
  b.a.flightState = &f;
  float drag = 0, lift = 0, mass = 0;
  AddFuelAndStoresLoad(&b.a, &drag, &lift, &mass);
  EXPECT_NEAR(mass, 46.396f, 1e-3f);  // 249 gal x 0.18633 slug = 46.396 slug (1494 lb)
  Settings.UnlimitedFuel = 1;
  mass = 0;
  AddFuelAndStoresLoad(&b.a, &drag, &lift, &mass);
  EXPECT_NEAR(mass, 11.599f, 1e-3f);  // a quarter: 46.396 / 4 = 11.599 slug
  EXPECT_EQ(drag, 0.0f);
  Settings.UnlimitedFuel = 0;

  // Stores count once per carried store.
  Stations s({{34, 0x5001}, {1, 0x5010}});
  s.nodes[0].count = 2;
  s.nodes[0].mass = 15.5f;
  s.nodes[0].drag = 0.01f;
  s.nodes[1].count = 0;  // an empty rack adds nothing
  s.nodes[1].mass = 100;
  s.nodes[1].drag = 1;
  b.a.armament = &s.armament;
  for (float& t : b.a.fuelTank) t = 0;
  drag = lift = mass = 0;
  AddFuelAndStoresLoad(&b.a, &drag, &lift, &mass);
  EXPECT_FLOAT_EQ(mass, 31.0f);  // 2 x 15.5 slug
  // Two stores of 0.01 at 30 degrees of alpha, converted with 0.017452:
  // 0.52356 rad, 3.9e-5 short of pi / 6, so cos = 0.8660448 and
  // sin = 0.4999664. Drag 0.02 x 0.8660448 = 0.0173209, lift
  // 0.02 x 0.4999664 = 0.0099993 (an exact pi / 6 would give 0.0100000).
  EXPECT_NEAR(drag, -0.0173209f, 2e-7f);
  EXPECT_NEAR(lift, -0.0099993f, 2e-7f);
  b.a.armament = nullptr;
  b.a.flightState = nullptr;
}

}  // namespace
