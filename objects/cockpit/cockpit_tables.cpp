// The constant data of the seven cockpit families: model files by subtype
// and detail, eye-point terms, cockpit lights, day and night materials and
// the guns whose muzzle flashes light the cockpit.
#include <iterator>

#include "core/resources/model_part_names.h"
#include "core/text/settings.h"
#include "flight/model/flight_records.h"
#include "objects/cockpit/cockpit.h"

namespace {

// Rows are found by subtype, so their order is free except for the last: CockpitFilesFor returns
// it by position when nothing matches, so new rows go above it. The family code closes each row
// and does not follow the row order.
const CockpitFiles Files[] = {
    {SubtypeP51,
     {"P51cockpit.k7p", "P51cockpitlo.k7p"},
     {"damp51cockpit.k7p", "damp51cockpitlo.k7p"},
     {"SAAirSpeed.k7p", "SAAltimeter.k7p", "P51ArtifHorizon.k7p", "P51RadioCompas.k7p", "P51Vsi.k7p", "P51Tach.k7p"},
     CockpitP51},
    {SubtypeP38,
     {"P38cockpit.k7p", "P38cockpitlo.k7p"},
     {"damp38cockpit.k7p", "damp38cockpitlo.k7p"},
     {"3AirSpeed.k7p", "3Altimeter.k7p", "3ArtifHorizon.k7p", "3RadioCompas.k7p", "3Vsi.k7p", "3Rpm.k7p"},
     CockpitP38},
    {SubtypeP47,
     {"P47cockpit.k7p", "P47cockpitlo.k7p"},
     {"damp47cockpit.k7p", "damp47cockpitlo.k7p"},
     {"4AirSpeed.k7p", "4Altimeter.k7p", "4ArtifHorizon.k7p", "4RadioCompas.k7p", "4Vsi.k7p", "4Rpm.k7p"},
     CockpitP47},
    {SubtypeBF109,
     {"me109cockpit.k7p", "me109cockpitlo.k7p"},
     {"damme109cockpit.k7p", "damme109cockpitlo.k7p"},
     {"BAirSpeed.k7p", "BAltimeter.k7p", "BArtifHorizon.k7p", "BRadioCompas.k7p", "BVsi.k7p", "BRpm.k7p"},
     CockpitBF109},
    {SubtypeME262,
     {"me262cockpit.k7p", "me262cockpitlo.k7p"},
     {"damme262cockpit.k7p", "damme262cockpitlo.k7p"},
     {"MAirSpeed.k7p", "MAltimeter.k7p", "MArtifHorizon.k7p", "MRadioCompas.k7p", "MVsi.k7p", "MRpm.k7p"},
     CockpitME262},
    {SubtypeFW190,
     {"FW190cockpit.k7p", "FW190cockpitlo.k7p"},
     {"damfw190cockpit.k7p", "damfw190cockpitlo.k7p"},
     {"FAirSpeed.k7p", "FAltimeter.k7p", "FArtifHorizon.k7p", "FRadioCompas.k7p", "FVsi.k7p", "FRPM.k7p"},
     CockpitFW190},
    {SubtypeSPITFIRE,
     {"spitcockpit.k7p", "spitcockpitlo.k7p"},
     {"damspitcockpit.k7p", "damspitcockpitlo.k7p"},
     {"SAirSpeed.k7p", "SAltimeter.k7p", "SArtifHorizon.k7p", "P51RadioCompas.k7p", "SVsi.k7p", "SRPM.k7p"},
     CockpitSPITFIRE},
    // Every other type: the full P-51 files at any detail.
    {0,
     {"P51cockpit.k7p", "P51cockpit.k7p"},
     {"damp51cockpit.k7p", "damp51cockpit.k7p"},
     {"SAAirSpeed.k7p", "SAAltimeter.k7p", "P51ArtifHorizon.k7p", "P51RadioCompas.k7p", "P51Vsi.k7p", "P51Tach.k7p"},
     CockpitP51},
};

// Shorthand for the table below, which stores addresses of the seat settings and not their values,
// so a setting changed later is seen without rebuilding the table.
SettingsBlock& S = Settings;
// After the three seat pointers the numbers run kx, dx, dy, ky, kz, dz, with scale and offset
// terms mixed, so count positions when editing. The last row must stay last as the fallback; it
// borrows the P-51 seat settings but has its own terms, for example dy 1.31 against 1.0952.
const EyePointRow Eyes[] = {
    {SubtypeP47, {&S.P47SeatXOffset, &S.P47SeatYOffset, &S.P47SeatZOffset}, 0.16666667f, 0.002f, 1.869f, 0.0033333334f, 0.030303031f, -1.24f},
    {SubtypeP51, {&S.P51SeatXOffset, &S.P51SeatYOffset, &S.P51SeatZOffset}, 0.16666667f, -0.01632f, 1.0952f, 0.0033333334f, 0.03125f, -1.258f},
    {SubtypeP38, {&S.P38SeatXOffset, &S.P38SeatYOffset, &S.P38SeatZOffset}, 0.16666667f, 0, 1.2f, 0.0033333334f, 0.030303031f, 0.66f},
    {SubtypeME262, {&S.ME262SeatXOffset, &S.ME262SeatYOffset, &S.ME262SeatZOffset}, 0.16666667f, 0.024f, 1.6f, 0.0033333334f, 0.030303031f, -0.39f},
    {SubtypeBF109, {&S.ME109SeatXOffset, &S.ME109SeatYOffset, &S.ME109SeatZOffset}, 0.15384616f, 0.002f, 1.15f, 0.003125f, 0.028571429f, -0.71f},
    {SubtypeFW190, {&S.FW190SeatXOffset, &S.FW190SeatYOffset, &S.FW190SeatZOffset}, 0.16666667f, 0.019f, 1.53f, 0.003125f, 0.030303031f, -2.11f},
    {SubtypeSPITFIRE, {&S.SpitfireSeatXOffset, &S.SpitfireSeatYOffset, &S.SpitfireSeatZOffset}, 0.16666667f, -0.004f, 1.16f, 0.003125f, 0.030303031f, -1.33f},
    {0, {&S.P51SeatXOffset, &S.P51SeatYOffset, &S.P51SeatZOffset}, 0.16666667f, 0, 1.31f, 0.003125f, 0.030303031f, -1.38f},
};

// Builds a directional light from one row of numbers. A negative sg or sb means "same as the red
// specular value", so a grey highlight needs one number: sp 0.2 gives 0.2, 0.2, 0.2. The ME 262
// passes sp 0.9 with 0.8 and 0.8 and gets 0.9, 0.8, 0.8.
GXLight Light(float ar, float ag, float ab, float aa, float dr, float dg, float db, float sp, float spa, float dx,
              float dy, float dz, float intensity, float sg = -1, float sb = -1, float da = 1) {
  // Zeroes whatever is not set below, so no member is left undefined.
  GXLight l{};
  l.type = GXLightTypeDirectional;
  l.ambient[0] = ar, l.ambient[1] = ag, l.ambient[2] = ab, l.ambientAlpha = aa;
  l.diffuse[0] = dr, l.diffuse[1] = dg, l.diffuse[2] = db, l.diffuseAlpha = da;
  l.specular[0] = sp, l.specular[1] = sg < 0 ? sp : sg, l.specular[2] = sb < 0 ? sp : sb, l.specularAlpha = spa;
  l.direction[0] = dx, l.direction[1] = dy, l.direction[2] = dz;
  l.intensity = intensity;
  return l;
}

// Gun ids of the flash groups.
const int P47L[] = {5, 6, 4, 7}, P47R[] = {2, 1, 3, 0};
// A flash group keeps a pointer to its list and does not copy the ids, so these arrays must have
// static storage.
const int P51L[] = {2, 1, 0}, P51R[] = {5, 4, 3};
const int P38L[] = {2, 1}, P38R[] = {3, 4};
const int M262L[] = {1, 0}, M262R[] = {2, 3};
const int B109L[] = {1, 3}, B109C[] = {0}, B109R[] = {2, 4};
const int F190L[] = {1, 3}, F190C[] = {0}, F190R[] = {2, 4};
const int SPITL[] = {4, 1, 0}, SPITR[] = {5, 2, 3};

// Turns the node name into a part id at once, so it may run only when the part-name table can
// answer. The position gets 1 as its fourth component.
GunFlashGroup Group(const int* guns, int count, float x, float y, float z, const char* node) {
  return GunFlashGroup{guns, count, {x, y, z, 1}, ClassifyPartName(node)};
}
// Expands to two arguments, the list and its length. It works on real arrays only; std::size
// rejects a plain pointer.
#define GUNS(a) a, int(std::size(a))
// Fills the middle place of families without a centre gun; its count of 0 makes it an empty group.
const GunFlashGroup None{nullptr, 0, {0, 0, 0, 1}, 0};

// Indexed directly by family code, 1 to 7. Element 0 is not filled, and FamilyData does not hand
// it out.
CockpitFamilyData Data[8];
bool DataBuilt = false;

// Fills all seven families in one go and sets the flag last. FamilyData is the one caller, so the
// table should be read through it and not directly.
void BuildData() {
  // The part ids come from the part-name table, so the groups are built on
  // first use rather than at static initialisation.
  Data[CockpitP47] = {Light(0.5f, 0.5f, 0.6f, 0, 1, 1, 1, 0.2f, 0.3f, 0, -1, 0.5f, 0.7f),
                      {{0.5f, 0.5f, 0.46f, 1}, {0.8f, 0.8f, 0.7f, 1}, {0.16f, 0.16f, 0.15f, 1}, {0.23f, 0.23f, 0.22f, 0}, 11},
                      {Group(GUNS(P47L), 0, 4, 9.5f, "WingLftGunExst01"), None, Group(GUNS(P47R), 0, 4, 9.5f, "WingRgtGunExst01")},
                      1.0f, 0.05f};
  Data[CockpitP51] = {Light(0.6f, 0.6f, 0.65f, 1, 1, 1, 1, 0.2f, 0.3f, 0, -1, 0.5f, 0.7f),
                      {{0.6f, 0.6f, 0.7f, 1}, {0.8f, 0.8f, 0.7f, 1}, {0.15f, 0.15f, 0.15f, 1}, {0.2f, 0.2f, 0.2f, 0.5f}, 9},
                      {Group(GUNS(P51L), 0, 0, 8, "WingLftGunExst02"), None, Group(GUNS(P51R), 0, 0, 8, "WingRgtGunExst02")},
                      1.0f, 0.04f};
  // The P-38 is the one family with a flash scale of 2; the others use 1. Its groups sit 14 to
  // either side, where the P-51 groups sit 8 ahead on the centre line.
  Data[CockpitP38] = {Light(0.4f, 0.4f, 0.4f, 0, 1, 1, 1, 0.77f, 1, 0, -1, 0.5f, 1.0f),
                      {{0.7f, 0.7f, 0.8f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0.12f, 0.12f, 0.12f, 1}, {0.2f, 0.2f, 0.2f, 0.5f}, 20},
                      {Group(GUNS(P38L), -14, 0, 0, "FuseCtrGunExstFntLft"), None, Group(GUNS(P38R), 14, 0, 0, "FuseCtrGunExstFntRgt")},
                      2.0f, 0.06f};
  Data[CockpitME262] = {Light(0.5f, 0.5f, 0.5f, 0, 0.9f, 0.8f, 0.8f, 0.9f, 1, 0.61f, -1, 0, 0.81f, 0.8f, 0.8f),
                        {{0.7f, 0.7f, 0.6f, 1}, {0.7f, 0.7f, 0.8f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.2f, 0.2f, 0.2f, 0.5f}, 11},
                        {Group(GUNS(M262L), -8, 0, 4, "FuseCtrGunExstFntLft"), None, Group(GUNS(M262R), 8, 0, 4, "FuseCtrGunExstFntRgt")},
                        1.0f, 0.02f};
  // Here and in the Fw 190 the middle group is in use, with the single gun 0, so code walking the
  // groups must expect both two and three filled ones.
  Data[CockpitBF109] = {Light(0.5f, 0.5f, 0.5f, 1, 1, 1, 1, 0.2f, 0.3f, 0, -1, 0.5f, 0.7f),
                        {{0.7f, 0.7f, 0.6f, 1}, {0.7f, 0.7f, 0.8f, 1}, {0.15f, 0.15f, 0.15f, 1}, {0.2f, 0.2f, 0.2f, 0.5f}, 11},
                        {Group(GUNS(B109L), -8, 2, 3, "FuseFntGunExstLft"), Group(GUNS(B109C), 0, 0.6f, 1, "FuseCtrGunExst"),
                         Group(GUNS(B109R), 8, 2, 3, "FuseFntGunExstLft")},
                        1.0f, 0.08f};
  Data[CockpitFW190] = {Light(0.35f, 0.35f, 0.45f, 1, 1, 1, 1, 0.15f, 0.3f, 0, -1, 0.1f, 0.7f),
                        {{0.76f, 0.76f, 0.8f, 1}, {0.8f, 0.8f, 0.7f, 1}, {0.31f, 0.31f, 0.3f, 1}, {0.2f, 0.2f, 0.2f, 0.5f}, 20},
                        {Group(GUNS(F190L), -15, 3, 3, "FuseFntGunExstLft"), Group(GUNS(F190C), 0, 0.6f, 1, "FuseCtrGunExst"),
                         Group(GUNS(F190R), 15, 3, 3, "FuseFntGunExstLft")},
                        1.0f, 0.04f};
  Data[CockpitSPITFIRE] = {Light(0.35f, 0.35f, 0.45f, 1, 1, 1, 1, 0.15f, 0.3f, 0, -1, 0.1f, 0.7f),
                           {{0.7f, 0.7f, 0.6f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.3f, 0.3f, 0.3f, 0}, 20},
                           {Group(GUNS(SPITL), 0, 0, 9, "WingLftGunExst01"), None, Group(GUNS(SPITR), 0, 0, 9, "WingRgtGunExst01")},
                           1.0f, 0.04f};
  DataBuilt = true;
}

}  // namespace

// One material serves all families at night, so a change here shows in every cockpit.
const GXMaterial CockpitNightMaterial = {{1, 0, 0, 1}, {0.5f, 0, 0, 1}, {0.05f, 0.05f, 0.1f, 1}, {0, 0, 0, 0}, 20};

const CockpitFiles& CockpitFilesFor(int32_t subtype) {
  // Subtype 0 matches the last row itself, and an unknown subtype falls through to the same row,
  // so the caller always gets a valid reference.
  for (const CockpitFiles& f : Files)
    if (f.subtype == subtype) return f;
  return Files[std::size(Files) - 1];
}

const char* CockpitFileName(int32_t subtype, int objectDetail, int damaged) {
  const CockpitFiles& f = CockpitFilesFor(subtype);
  // The comparison doubles as the array index: detail 3 gives 0, the full file, and detail 2 gives
  // 1, the plain one. A damaged P-38 at detail 2 thus yields damp38cockpitlo.k7p.
  const int plain = objectDetail < 3;
  return damaged ? f.damaged[plain] : f.cockpit[plain];
}

const CockpitFamilyData& FamilyData(int32_t family) {
  if (!DataBuilt) BuildData();
  // A code outside 1 to 7 gets the P-51 data instead of reading past the array. The reference
  // points into static storage and stays valid for the whole run.
  return Data[family >= CockpitP47 && family <= CockpitSPITFIRE ? family : CockpitP51];
}

const GXMaterial& CockpitMaterialForHour(int32_t family, int hour) {
  // Both ends count as day: hours 7 and 15 give the family's material, 6 and 16 the night one.
  return hour >= 7 && hour <= 15 ? FamilyData(family).day : CockpitNightMaterial;
}

const EyePointRow& EyePointRowFor(int32_t subtype) {
  // Same search and same fallback by position as in CockpitFilesFor.
  for (const EyePointRow& r : Eyes)
    if (r.subtype == subtype) return r;
  return Eyes[std::size(Eyes) - 1];
}
