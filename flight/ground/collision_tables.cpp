#include "flight/ground/collision_tables.h"

#include <algorithm>
#include <cstring>

#include "core/text/settings.h"

namespace {

// Authored rows (model units at scale 1).
const float AircraftRowsAuthored[AircraftShapeRows][AircraftShapeValues] = {
    // radius, wing centre, wing half, fuselage centre, fuselage half, pitch, gear, type
    {5.6f, 0, -0.2f, -0.2f, 5.6f, 0.15f, 1, 0, 0.1f, -1, 0.4f, 0.6f, 4.3f, 0.24f, 1.894f, 0x1000},      // P51
    {7.7f, 0, 0.5f, -0.2f, 7.7f, 0.2f, 1.2f, 0, 0, -2, 3, 0.6f, 5, -0.009f, 2.2f, 0x1001},              // P38
    {5, 0, 0.2f, 0, 5, 0.15f, 1, 0, 0.2f, -1.3f, 0.6f, 0.7f, 4.5f, 0.2f, 1.49f, 0x1002},                // P47
    {4.8f, 0, -0.2f, 0.2f, 4.8f, 0.15f, 0.8f, 0, 0.2f, -1.1f, 0.4f, 0.6f, 4.4f, 0.245f, 1.63f, 0x1003},  // BF109
    {6, 0, -0.3f, 0, 6, 0.15f, 1.1f, 0, 0.1f, -1.1f, 0.6f, 0.6f, 5.4f, 0.02f, 1.8f, 0x1004},            // ME262
    {5.5f, 0, -0.2f, -0.1f, 5.4f, 0.2f, 1.15f, 0, 0.2f, -1.6f, 0.6f, 0.6f, 4.4f, 0.26f, 2.1f, 0x1005},   // FW190
    {16.4f, 0, 1, 0, 16.4f, 0.2f, 2, 0, 0, -2, 1, 1.2f, 9.2f, 0.01f, 2.254f, 0x1006},                   // B24
    {7.5f, 0, 0.2f, 0.2f, 7.5f, 0.2f, 1.2f, 0, -0.4f, -0.5f, 0.7f, 0.6f, 5.9f, 0, 1.858f, 0x1007},       // AR234
    {11.5f, 0, 0.3f, 0.5f, 11.5f, 0.4f, 2.2f, 0, 0.3f, -2.3f, 0.8f, 0.8f, 7.6f, 0.1656f, 2.45f, 0x1008}, // HE111
    {10, 0, 0.4f, 0.4f, 10, 0.2f, 1.6f, 0, 0, -1.6f, 0.5f, 0.8f, 6.8f, 0.1852f, 2.3f, 0x1009},          // JU88
    {10, 0, 0.4f, 0.4f, 10, 0.2f, 1.6f, 0, 0, -1.6f, 0.7f, 0.8f, 6.8f, 0.2f, 3.315f, 0x100e},           // C47
    {6, 0, 0.4f, 0.4f, 10, 0.2f, 1.6f, 0, 0, -1.6f, 0.7f, 0.8f, 6.8f, 0, 0, 0x100f},                    // V1
    {15.5f, 0, 0, 0, 15.5f, 0.4f, 2.4f, 0, 0.6f, -3, 1, 1.2f, 11, 0.1104f, 2.3f, 0x100a},               // B17
    {9.7f, 0, 0.7f, -0.4f, 9.7f, 0.2f, 1.9f, 0, 0.1f, -1.4f, 1, 1.1f, 8.2f, 0.005f, 2.151f, 0x100b},    // B26
    {5, 0, -0.2f, 0.2f, 5, 0.2f, 1, 0, 0.1f, -1, 0.4f, 0.6f, 3.9f, 0.2309f, 1.6f, 0x100c},              // SPITFIRE
};

struct VehicleAuthored {
  int32_t typeCode;
  float centre[3];
  float half[3];
};
// In stored order; the radius is 3 except for the troop group (10).
const VehicleAuthored VehicleRowsAuthored[VehicleShapeRows] = {
    {0x3000, {0, 0.5f, -0.5f}, {2, 2.2f, 3.3f}},    // KINGTIGER
    {0x3001, {0, 0, 0}, {1.5f, 1.5f, 1.5f}},        // JEEP
    {0x3002, {0, 0.5f, 0}, {1.5f, 2.1f, 2.8f}},     // PANZER
    {0x3003, {0, 0, 0}, {1.5f, 1.5f, 1.5f}},        // RUNWAY
    {0x3004, {0, 0.5f, -1}, {2.2f, 2.3f, 3.3f}},    // PANTHER
    {0x3005, {0, 1.2f, 0}, {1.5f, 1.5f, 1.5f}},     // PZKB1
    {0x3006, {0, 1.2f, -0.5f}, {1.5f, 2, 2.7f}},    // SHERMANM4
    {0x3007, {0, 1.2f, -0.5f}, {1.5f, 2, 2.7f}},    // SHERMANM4A3
    {0x3008, {0, 0, 0}, {1.5f, 2.4f, 2.4f}},        // M5
    {0x3009, {0, 0, 0}, {2.5f, 2.3f, 2.5f}},        // ALLIEDFLAKGUN
    {0x300A, {0, 1.2f, -0.2f}, {1, 1.4f, 3.1f}},    // GMCTRUCK
    {0x300B, {0, 0.5f, 0}, {1.5f, 2.4f, 3}},        // M16
    {0x300C, {0, 0, 0}, {1.5f, 2.4f, 3}},           // M3
    {0x300D, {0, 0, 0}, {1.5f, 2.4f, 3}},           // SDKFZ
    {0x300E, {0, 0.5f, 0}, {1.5f, 1.7f, 2.5f}},     // M18
    {0x300F, {0, 0.5f, 0}, {1.5f, 1.5f, 1.5f}},     // PZKV
    {0x3010, {0, 0, 0}, {1.5f, 1.9f, 2.4f}},        // STUG3
    {0x3011, {0, 0, 0}, {1.5f, 1.7f, 2.8f}},        // US105MM
    {0x3012, {0, 0, 0}, {1.5f, 2.2f, 2.8f}},        // US150MM
    {0x3013, {0, 0, 0}, {1.5f, 1.7f, 2.8f}},        // AXIS105MM
    {0x3014, {0, 0, 0}, {1.5f, 1.7f, 2.8f}},        // AXIS150MM
    {0x3015, {0.4f, 0.5f, 0}, {0.9f, 1, 1.3f}},     // AXISMOTO
    {0x3016, {0, 0.5f, 0}, {1.5f, 2, 2.7f}},        // WESPE
    {0x3017, {0, 0.5f, -1}, {1.7f, 1.9f, 3.3f}},    // M40
    {0x3018, {0, 0, 0}, {1, 2.2f, 3}},              // WRECKER
    {0x3019, {0, 0, 0}, {1.3f, 1.8f, 2}},           // KUBEL
    {0x301A, {0, 0.5f, 0}, {1.5f, 1.5f, 2.7f}},     // JAGPANZERIV
    {0x301B, {0, 0, 0}, {1, 1.4f, 3.1f}},           // OPEL
    {0x301C, {0, 0, 0}, {1, 1.4f, 3.1f}},           // GMCSMALL
    {0x301D, {0, 0, 0}, {1.5f, 1.5f, 1.5f}},        // HUMANRUN
    {0x301E, {0, 0, 0}, {1.5f, 1.5f, 1.5f}},        // subtype 0x301e
    {0x301F, {0, 0, 0}, {1.5f, 1.8f, 1.5f}},        // AXISFLAKGUN
    {0x3020, {0, 0.5f, 0}, {1.5f, 2, 2.7f}},        // WHIRLWIND
    {0x3021, {0, 0.5f, 0}, {1.5f, 2.4f, 3}},        // W40
    {0x3022, {0, 0, 0}, {0.9f, 1.5f, 1.7f}},        // KETTEN
    {0x3023, {0, 0, 0}, {1.3f, 1.8f, 2.8f}},        // HORSEWAGON
    {0x3024, {0, 0, 0}, {5.2f, 37.3f, 4.2f}},       // FLAKTOWER
    {0x301D, {0, 1.2f, 0}, {0.8f, 0.8f, 0.8f}},     // HUMANRUN, second row
    {0x3025, {0, 1.2f, 0}, {9.5f, 9.5f, 9.5f}},     // HUMANGROUP
};

const EffectShapeRow EffectRowsAuthored[EffectShapeRows] = {
    {3, {0, 0, 0}, {3, 3, 3}, 0x4015},          // DEER
    {3, {0, 2.8f, 0}, {0.9f, 2.5f, 0.2f}, 0x4014},  // PARACHUTE
};

float AircraftRows[AircraftShapeRows][AircraftShapeValues];
VehicleShapeRow VehicleRows[VehicleShapeRows];
EffectShapeRow EffectRows[EffectShapeRows];
float AppliedScale = 0;  // 0: the working tables are not built

void Build(float s) {
  for (int r = 0; r < AircraftShapeRows; ++r)
    for (int i = 0; i < AircraftShapeValues; ++i)
      AircraftRows[r][i] = AircraftRowsAuthored[r][i] * (i < AircraftShapeLengths ? s : 1.0f);
  VehicleShapeRow sorted[VehicleShapeRows];
  for (int r = 0; r < VehicleShapeRows; ++r) {
    const VehicleAuthored& a = VehicleRowsAuthored[r];
    sorted[r].index = 0;
    sorted[r].radius = a.typeCode == 0x3025 ? 10.0f : 3.0f;
    for (int k = 0; k < 3; ++k) {
      sorted[r].centre[k] = a.centre[k];
      sorted[r].half[k] = a.half[k];
    }
    sorted[r].typeCode = a.typeCode;
  }
  // A stable sort: of the two soldier rows the first authored one comes
  // first, and the search below finds the first of equal codes.
  std::stable_sort(sorted, sorted + VehicleShapeRows,
                   [](const VehicleShapeRow& a, const VehicleShapeRow& b) { return a.typeCode < b.typeCode; });
  for (int r = 0; r < VehicleShapeRows; ++r) {
    VehicleShapeRow& v = VehicleRows[r];
    v = sorted[r];
    v.index = r;
    v.radius *= s;
    for (int k = 0; k < 3; ++k) {
      v.centre[k] *= s;
      v.half[k] *= s;
    }
  }
  for (int r = 0; r < EffectShapeRows; ++r) {
    EffectRows[r] = EffectRowsAuthored[r];
    EffectRows[r].radius *= s;
    for (int k = 0; k < 3; ++k) {
      EffectRows[r].centre[k] *= s;
      EffectRows[r].half[k] *= s;
    }
  }
  AppliedScale = s;
}

}  // namespace

void ScaleCollisionTables() {
  const float s = ObjectScale > 0 ? ObjectScale : 1.0f;
  if (AppliedScale != s) Build(s);
}

namespace {
// Every look-up sees the tables at the present scale, whether or not the
// mission set-up has called ScaleCollisionTables since it changed.
void EnsureBuilt() { ScaleCollisionTables(); }
}  // namespace

float CollisionTableScale() {
  EnsureBuilt();
  return AppliedScale;
}

int FindAircraftShapeIndex(int32_t typeCode) {
  for (int r = 0; r < AircraftShapeRows; ++r)
    if (static_cast<int32_t>(AircraftRowsAuthored[r][ShapeTypeCode]) == typeCode) return r;
  return 0;
}

const float* AircraftShapeRow(int index) {
  EnsureBuilt();
  return AircraftRows[index >= 0 && index < AircraftShapeRows ? index : 0];
}

const float* AircraftShapeRowOf(int32_t typeCode) { return AircraftShapeRow(FindAircraftShapeIndex(typeCode)); }

int FindVehicleShapeRow(int32_t typeCode) {
  EnsureBuilt();
  int lo = 0, hi = VehicleShapeRows;  // first row with a code >= typeCode
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (VehicleRows[mid].typeCode < typeCode) lo = mid + 1;
    else hi = mid;
  }
  return lo < VehicleShapeRows && VehicleRows[lo].typeCode == typeCode ? lo : -1;
}

const VehicleShapeRow* VehicleShapeRowAt(int index) {
  EnsureBuilt();
  return index >= 0 && index < VehicleShapeRows ? &VehicleRows[index] : nullptr;
}

const EffectShapeRow* FindEffectShapeRow(int32_t typeCode) {
  EnsureBuilt();
  for (const EffectShapeRow& r : EffectRows)
    if (r.typeCode == typeCode) return &r;
  return nullptr;
}
