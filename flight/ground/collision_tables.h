// The size tables of everything that can be hit or collided with: one row
// per aircraft type (contact radius, wing box, fuselage box, resting pitch,
// gear height), one per ground vehicle type and one per shootable effect
// object (deer, parachutist).
//
// The tables are kept as authored (model units at scale 1) and a working
// copy scaled by ObjectScale is rebuilt whenever the scale differs from the
// one last applied (at ScaleCollisionTables or at the next look-up), so a
// change of RealSize between missions takes effect.
#pragma once

#include <cstdint>

// Aircraft row: 16 values, the type code stored as a float.
enum AircraftShapeIndex : int {
  ShapeRadius = 0,
  ShapeWingX = 1, ShapeWingY = 2, ShapeWingZ = 3,
  ShapeWingHalfX = 4, ShapeWingHalfY = 5, ShapeWingHalfZ = 6,
  ShapeFuselageX = 7, ShapeFuselageY = 8, ShapeFuselageZ = 9,
  ShapeFuselageHalfX = 10, ShapeFuselageHalfY = 11, ShapeFuselageHalfZ = 12,
  ShapeGroundPitch = 13,  // radians, not scaled
  ShapeGearHeight = 14,   // not scaled
  ShapeTypeCode = 15,
};
constexpr int AircraftShapeRows = 15;
constexpr int AircraftShapeValues = 16;
constexpr int AircraftShapeLengths = 13;

struct VehicleShapeRow {
  int32_t index;        // position in the sorted table
  float radius;
  float centre[3];
  float half[3];
  int32_t typeCode;
};
constexpr int VehicleShapeRows = 39;

struct EffectShapeRow {
  float radius;
  float centre[3];
  float half[3];
  int32_t typeCode;
};
constexpr int EffectShapeRows = 2;

// Scales the working tables by ObjectScale when it differs from the scale
// they hold (and sorts the vehicle rows by type code the first time).
void ScaleCollisionTables();
// The scale the working tables hold.
float CollisionTableScale();

// Index of the aircraft row of a type code, 0 when there is none.
int FindAircraftShapeIndex(int32_t typeCode);
// The working row of that index (0..14).
const float* AircraftShapeRow(int index);
// The working row of a type code (row 0 when none); never null. This is the
// flight model's shape-row source.
const float* AircraftShapeRowOf(int32_t typeCode);
// Index of the vehicle row of a type code, by halving over the sorted rows;
// -1 when there is none.
int FindVehicleShapeRow(int32_t typeCode);
const VehicleShapeRow* VehicleShapeRowAt(int index);
// The effect row of a type code, or null.
const EffectShapeRow* FindEffectShapeRow(int32_t typeCode);
