// The collision shape tables: authored rows, the sorted vehicle search and
// the rescale when the object scale changes between missions.
#include <gtest/gtest.h>

#include "core/text/settings.h"
#include "flight/ground/collision_tables.h"

namespace {

class CollisionTables : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ObjectScale; }
  void TearDown() override {
    ObjectScale = saved_;
    ScaleCollisionTables();
  }
  float saved_ = 1.0f;
};

TEST_F(CollisionTables, AircraftRowsScaleTheLengthsOnly) {
  ObjectScale = 2.0f;
  ScaleCollisionTables();
  const float* p51 = AircraftShapeRowOf(0x1000);
  EXPECT_FLOAT_EQ(p51[ShapeRadius], 11.2f);
  EXPECT_FLOAT_EQ(p51[ShapeFuselageHalfZ], 8.6f);
  EXPECT_FLOAT_EQ(p51[ShapeGroundPitch], 0.24f);  // not scaled
  EXPECT_FLOAT_EQ(p51[ShapeGearHeight], 1.894f);  // not scaled
  EXPECT_EQ(static_cast<int>(p51[ShapeTypeCode]), 0x1000);
  // Each type finds its own row; an unknown type gets row 0.
  struct Case {
    int32_t type;
    int row;
    float radius;
  } cases[] = {{0x1001, 1, 7.7f}, {0x100e, 10, 10}, {0x100a, 12, 15.5f}, {0x100c, 14, 5}, {0x100f, 11, 6},
               {0x1234, 0, 5.6f}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindAircraftShapeIndex(c.type), c.row) << std::hex << c.type;
    EXPECT_FLOAT_EQ(AircraftShapeRowOf(c.type)[ShapeRadius], 2 * c.radius) << std::hex << c.type;
  }
}

TEST_F(CollisionTables, AChangedScaleRescalesFromTheAuthoredRows) {
  ObjectScale = 1.65f;
  ScaleCollisionTables();
  ScaleCollisionTables();  // a second mission at the same scale changes nothing
  EXPECT_FLOAT_EQ(AircraftShapeRowOf(0x1006)[ShapeRadius], 16.4f * 1.65f);
  ObjectScale = 1.0f;
  ScaleCollisionTables();
  EXPECT_FLOAT_EQ(CollisionTableScale(), 1.0f);
  EXPECT_FLOAT_EQ(AircraftShapeRowOf(0x1006)[ShapeRadius], 16.4f);
  EXPECT_FLOAT_EQ(VehicleShapeRowAt(FindVehicleShapeRow(0x3024))->half[1], 37.3f);
  EXPECT_FLOAT_EQ(FindEffectShapeRow(0x4014)->centre[1], 2.8f);
  // A look-up after a change of scale sees the new scale at once.
  ObjectScale = 1.65f;
  EXPECT_FLOAT_EQ(AircraftShapeRowOf(0x1006)[ShapeRadius], 16.4f * 1.65f);
  EXPECT_FLOAT_EQ(CollisionTableScale(), 1.65f);
}

TEST_F(CollisionTables, VehicleRowsAreSortedAndFoundByHalving) {
  ObjectScale = 1.0f;
  ScaleCollisionTables();
  for (int i = 0; i < VehicleShapeRows; ++i) {
    const VehicleShapeRow* r = VehicleShapeRowAt(i);
    EXPECT_EQ(r->index, i);
    if (i) {
      EXPECT_LE(VehicleShapeRowAt(i - 1)->typeCode, r->typeCode);
    }
  }
  const VehicleShapeRow* troops = VehicleShapeRowAt(FindVehicleShapeRow(0x3025));
  EXPECT_FLOAT_EQ(troops->radius, 10);
  EXPECT_FLOAT_EQ(troops->half[0], 9.5f);
  EXPECT_FLOAT_EQ(VehicleShapeRowAt(FindVehicleShapeRow(0x3000))->half[2], 3.3f);
  // The soldier has two rows: the search gives the first authored one.
  EXPECT_FLOAT_EQ(VehicleShapeRowAt(FindVehicleShapeRow(0x301D))->half[0], 1.5f);
  EXPECT_EQ(FindVehicleShapeRow(0x3026), -1);
  EXPECT_EQ(FindVehicleShapeRow(0x2FFF), -1);
  EXPECT_EQ(FindEffectShapeRow(0x4016), nullptr);
}

}  // namespace
