// The seven fighters: one pattern (the P-51's) with each type's differences
// written where the rows differ.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/timer.h"
#include "core/resources/model_part_names.h"
#include "core/text/settings.h"
#include "core/resources/shape_cache.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_services.h"
#include "core/world/armament.h"
#include "gx/GX.h"
#include "objects/aircraft/aircraft_callbacks.h"
#include "objects/aircraft/aircraft_parts.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/aircraft/propellers.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/articulation.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"
#include "objects/render/object_sounds.h"
#include "objects/render/render_services.h"

namespace {

// A value indexes Types, Effects, RestoreLights and the pivot lists of IsPivot, and it is the
// template argument of every fighter callback. The Fw 190 stands before the Me 262 although its
// subtype number is the higher one, so the order here must not be taken from the subtypes.
enum Fighter { FP51, FP38, FP47, FBF109, FFW190, FME262, FSPITFIRE, FighterCount };

// Ties a gun to the node at its muzzle. In the translucent pass FighterChoose's counterpart draws
// a flash of this size for the gun in place of the node.
struct Muzzle {
  PartKind node;
  int gun;
  float size;
};

// One row holds what sets a fighter apart in drawing. The rows are not constant: DrawModelOf fills
// in the nodes of the flash groups and NightDimming changes the night light's intensity.
struct FighterType {
  int32_t subtype;
  const char* name;
  GXMaterial material;
  float flashParam;
  // Left, middle and right guns, in that order. Their node ids start at 0 and are looked up from
  // groupNodes on every lit draw.
  GunFlashGroup groups[3];
  // Part names, index for index with groups; null marks a group the type does not have.
  const char* groupNodes[3];
  // The intensity given in the table is just a start value: NightDimming overwrites it before it
  // sets the light.
  GXLight nightLight;
  GXMaterial nightMaterial;
  // Names of the hardpoints; IsPivot turns them into part ids the first time the type is asked.
  std::vector<const char*> pivots;
  std::vector<Muzzle> muzzles;
};

// The first twelve values are ambient, diffuse and specular colour with four numbers each, then
// come the direction and the intensity. Fields not set here stay zero through the empty
// initialiser.
GXLight Night(float a0, float a1, float a2, float a3, float d0, float d1, float d2, float d3, float s0, float s1,
              float s2, float s3, float x, float y, float z, float intensity) {
  GXLight l{};
  l.type = GXLightTypeDirectional;
  l.ambient[0] = a0, l.ambient[1] = a1, l.ambient[2] = a2, l.ambientAlpha = a3;
  l.diffuse[0] = d0, l.diffuse[1] = d1, l.diffuse[2] = d2, l.diffuseAlpha = d3;
  l.specular[0] = s0, l.specular[1] = s1, l.specular[2] = s2, l.specularAlpha = s3;
  l.direction[0] = x, l.direction[1] = y, l.direction[2] = z;
  l.intensity = intensity;
  return l;
}

// Gun numbers for the flash lights, the same numbers the muzzle rows use: A lists hold the left
// guns, B the middle ones and C the right. The P-38's centre gun 0 has a muzzle row but is in none
// of the lists.
const int P51A[] = {2, 1, 0}, P51C[] = {5, 4, 3};
const int P38A[] = {2, 1}, P38C[] = {3, 4};
const int P47A[] = {5, 6, 4, 7}, P47C[] = {2, 1, 3, 0};
const int BF109A[] = {1, 3}, BF109B[] = {0}, BF109C[] = {2, 4};
const int FW190A[] = {3, 2, 6}, FW190B[] = {4, 5}, FW190C[] = {1, 0, 8};
const int ME262A[] = {1, 0}, ME262C[] = {2, 3};
const int SPITA[] = {4, 1, 0}, SPITC[] = {5, 2, 3};

// The count comes from sizeof, so `list` must be a real array and not a pointer: P47A gives 4. The
// final 0 is the node id that DrawModelOf replaces.
#define GROUP(list, x, y, z) {list, int(sizeof list / sizeof list[0]), {x, y, z, 1}, 0}
#define NO_GROUP {nullptr, 0, {0, 0, 0, 1}, 0}

// Rows must stand in the order of the Fighter enum.
FighterType Types[FighterCount] = {
    {0x1000, "P51", {{0.4f, 0.4f, 0.45f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 75}, 0.2f,
     {GROUP(P51A, 0, 0, 4), NO_GROUP, GROUP(P51C, 0, 0, 4)}, {"WingLftGunExst02", nullptr, "WingRgtGunExst02"},
     Night(0.6f, 0.6f, 0.65f, 1, 1, 1, 1, 1, 0.2f, 0.2f, 0.2f, 0.3f, 0, -1, 0.5f, 0.7f),
     {{0.4f, 0.4f, 0.45f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 75},
     {"HpvtLft", "HpvtRgt", "RpvtLft01", "RpvtLft02", "RpvtLft03", "RpvtRgt01", "RpvtRgt02", "RpvtRgt03"},
     {{KWingLftGunExst01, 2, 1}, {KWingLftGunExst02, 1, 1}, {KWingLftGunExst03, 0, 1}, {KWingRgtGunExst01, 5, 1},
      {KWingRgtGunExst02, 4, 1}, {KWingRgtGunExst03, 3, 1}}},
    {0x1001, "P38", {{0.4f, 0.4f, 0.5f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 100}, 0.08f,
     {GROUP(P38A, -2, 0, 0), NO_GROUP, GROUP(P38C, 2, 0, 0)}, {"FuseCtrGunExstLft01", nullptr, "FuseCtrGunExstRgt01"},
     Night(0.4f, 0.4f, 0.4f, 0, 1, 1, 1, 1, 0.77f, 0.77f, 0.77f, 1, 0, -1, 0.5f, 1.0f),
     {{0.4f, 0.4f, 0.5f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.5f, 0.5f, 0.4f, 1}, {0, 0, 0, 0}, 100},
     {"HpvtLft02", "HpvtLft04", "HpvtRgt02", "HpvtRgt04", "RpvtLft01", "RpvtLft02", "RpvtLft03", "RpvtLft04",
      "RpvtLft05", "RpvtRgt01", "RpvtRgt02", "RpvtRgt03", "RpvtRgt04", "RpvtRgt05"},
     {{KFuseCtrGunExst, 0, 1.7f}, {KFuseCtrGunExstLft01, 2, 1}, {KFuseCtrGunExstLft02, 1, 1},
      {KFuseCtrGunExstRgt01, 3, 1}, {KFuseCtrGunExstRgt02, 4, 1}}},
    {0x1002, "P47", {{0.3f, 0.3f, 0.37f, 1}, {0.64f, 0.64f, 0.74f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 75}, 0.2f,
     {GROUP(P47A, 0, 0, 1.5f), NO_GROUP, GROUP(P47C, 0, 0, 1.5f)}, {"WingLftGunExst01", nullptr, "WingRgtGunExst01"},
     Night(0.5f, 0.5f, 0.6f, 0, 1, 1, 1, 1, 0.2f, 0.2f, 0.2f, 0.3f, 0, -1, 0.5f, 0.7f),
     {{0.3f, 0.3f, 0.3f, 1}, {0.64f, 0.64f, 0.74f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 75},
     {"HpvtLft", "HpvtRgt", "RpvtLft01", "RpvtLft02", "RpvtLft03", "RpvtLft04", "RpvtLft05", "RpvtRgt01",
      "RpvtRgt02", "RpvtRgt03", "RpvtRgt04", "RpvtRgt05"},
     {{KWingLftGunExst01, 5, 1}, {KWingLftGunExst02, 6, 1}, {KWingLftGunExst03, 4, 1}, {KWingRootLftGunExst04, 7, 1},
      {KWingRgtGunExst01, 2, 1}, {KWingRgtGunExst02, 1, 1}, {KWingRgtGunExst03, 3, 1}, {KWingRootRgtGunExst04, 0, 1}}},
    {0x1003, "BF109", {{0.5f, 0.5f, 0.57f, 1}, {0.64f, 0.64f, 0.7f, 1}, {0.77f, 0.77f, 0.7f, 1}, {0, 0, 0, 0}, 100},
     0.09f, {GROUP(BF109A, -3, 0, 1), GROUP(BF109B, 0, 0.6f, 1), GROUP(BF109C, 3, 0, 1)},
     {"FuseFntGunExstLft", "FuseCtrGunExst", "FuseFntGunExstRgt"},
     Night(0.5f, 0.5f, 0.5f, 1, 1, 1, 1, 1, 0.2f, 0.2f, 0.2f, 0.3f, 0, -1, 0.5f, 0.7f),
     {{0.5f, 0.5f, 0.5f, 1}, {0.64f, 0.64f, 0.64f, 1}, {0.77f, 0.77f, 0.7f, 1}, {0, 0, 0, 0}, 100},
     {"HpvtCtr", "HpvtLft", "HpvtRgt"},
     {{KFuseCtrGunExst, 0, 2.2f}, {KFuseFntGunExstLft, 1, 1.4f}, {KFuseFntGunExstRgt, 2, 1.4f},
      {KWingLftGunExst02, 3, 1.7f}, {KWingRgtGunExst02, 4, 1.7f}}},
    {0x1005, "FW190", {{0.4f, 0.4f, 0.45f, 1}, {0.64f, 0.64f, 0.72f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 100},
     0.2f, {GROUP(FW190A, 0, -0.5f, 2), GROUP(FW190B, 0.2f, 3, 1), GROUP(FW190C, 0, -0.5f, 2)},
     {"WingLftGunExst03", "FuseFntGunExstLft", "WingRgtGunExst03"},
     Night(0.35f, 0.35f, 0.45f, 1, 1, 1, 1, 1, 0.15f, 0.15f, 0.15f, 0.3f, 0, -1, 0.1f, 0.7f),
     {{0.4f, 0.4f, 0.45f, 1}, {0.64f, 0.64f, 0.72f, 1}, {0.4f, 0.4f, 0.3f, 1}, {0, 0, 0, 0}, 100},
     {"HpvtCtr", "HpvtLft", "HpvtRgt"},
     {{KFuseFntGunExstLft, 4, 1.4f}, {KFuseFntGunExstRgt, 5, 1.4f}, {KWingLftGunExst01, 3, 1.7f},
      {KWingLftGunExst02, 2, 1.7f}, {KWingLftGunExst03, 6, 2.2f}, {KWingRgtGunExst01, 1, 1.7f},
      {KWingRgtGunExst02, 0, 1.7f}, {KWingRgtGunExst03, 8, 2.2f}}},
    {0x1004, "ME262", {{0.4f, 0.4f, 0.47f, 1}, {0.64f, 0.64f, 0.72f, 1}, {0.5f, 0.5f, 0.4f, 1}, {0, 0, 0, 0}, 100},
     0.03f, {GROUP(ME262A, -2, 0, 2), NO_GROUP, GROUP(ME262C, 2, 0, 2)},
     {"FuseCtrGunExstLft01", nullptr, "FuseCtrGunExstRgt01"},
     Night(0.5f, 0.5f, 0.5f, 0, 0.9f, 0.8f, 0.8f, 1, 0.9f, 0.8f, 0.8f, 1, 0.61f, -1, 0, 0.81f),
     {{0.4f, 0.4f, 0.45f, 1}, {0.64f, 0.64f, 0.72f, 1}, {0.4f, 0.4f, 0.3f, 1}, {0, 0, 0, 0}, 100},
     {"HpvtLft", "HpvtRgt", "HpvtLft01", "HpvtRgt01", "HpvtLft01_Mount", "HpvtRgt01_Mount", "RpvtLft01", "RpvtLft02",
      "RpvtLft03", "RpvtLft04", "RpvtLft05", "RpvtLft06", "RpvtLft07", "RpvtLft08", "RpvtLft09", "RpvtLft10",
      "RpvtLft11", "RpvtLft12", "RpvtRgt01", "RpvtRgt02", "RpvtRgt03", "RpvtRgt04", "RpvtRgt05", "RpvtRgt06",
      "RpvtRgt07", "RpvtRgt08", "RpvtRgt09", "RpvtRgt10", "RpvtRgt11", "RpvtRgt12"},
     {{KFuseCtrGunExstLft01, 1, 2.2f}, {KFuseCtrGunExstLft02, 0, 2.2f}, {KFuseCtrGunExstRgt01, 2, 2.2f},
      {KFuseCtrGunExstRgt02, 3, 2.2f}}},
    {0x100c, "SPITFIRE", {{0.4f, 0.4f, 0.45f, 1}, {0.64f, 0.64f, 0.69f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 100},
     0.15f, {GROUP(SPITA, 0, 0, 3), NO_GROUP, GROUP(SPITC, 0, 0, 3)}, {"WingLftGunExst01", nullptr, "WingRgtGunExst01"},
     Night(0, 0, 0, 0, 1, 1, 1, 1, 0.2f, 0.2f, 0.2f, 0.3f, 0, -1, 0.5f, 0.7f),
     {{0.4f, 0.4f, 0.45f, 1}, {0.64f, 0.64f, 0.64f, 1}, {0.5f, 0.5f, 0.4f, 1}, {0, 0, 0, 0}, 100},
     {"HpvtCtr", "HpvtLft", "HpvtRgt"},
     {{KWingLftGunExst01, 4, 1.7f}, {KWingLftGunExst02, 1, 1}, {KWingLftGunExst03, 0, 1}, {KWingRgtGunExst01, 5, 1.7f},
      {KWingRgtGunExst02, 2, 1}, {KWingRgtGunExst03, 3, 1}}},
};
#undef GROUP
#undef NO_GROUP

// Program-wide animation state: the Bf 109's slats and the Spitfire switch.
float SlatTravel = 0.0f;
// Kept between calls, so the slats go on in the last direction when an aircraft without a flight
// state is animated.
int SlatsExtending = 0;
// Set through ToggleSpitfireWingFlap; being on is one of several conditions that WingFlapActive
// asks for.
int WingFlapSwitch = 0;

bool Is(Fighter t, std::initializer_list<Fighter> set) {
  for (Fighter f : set)
    if (f == t) return true;
  return false;
}

// Legs are numbered 0 right main, 1 left main, 2 nose, 3 and 4 tail; LegGroup maps the number to
// its slot in gearRetraction. The value runs from 0, fully down, to 100, fully up.
float Retraction(AircraftEntity* a, int leg) { return a->gearRetraction[LegGroup(leg)]; }

// The part ids of each type's pivots, looked up once.
bool IsPivot(Fighter t, int32_t id) {
  // One list per type, filled when it is found empty; later calls compare integers and look up no
  // names.
  static std::vector<int32_t> ids[FighterCount];
  if (ids[t].empty())
    for (const char* p : Types[t].pivots) ids[t].push_back(PartId(p));
  for (int32_t pivot : ids[t])
    if (pivot == id) return true;
  return false;
}

// The damaged pass has its own gear rule, so callers hand on the pass and need not choose between
// the two functions.
int GearNode(AircraftEntity* a, int leg, int pass) {
  return pass == PassDamaged ? ChooseGearNodeDamage(a, leg) : ChooseGearNodeMain(a, leg);
}

int Props(void** out, AircraftEntity* a, int engine, int pass) {
  return pass == PassDamaged ? PropChooseDamaged(out, a, engine) : PropChooseSolid(out, a, engine);
}

int Daylight(void** out) {
  PushDaylightRenderState(out);
  return ChoiceInherit;
}

// The exposed engine behind a destroyed cowling (pass 1).
int ExposedEngine(void** out, AircraftEntity* a, bool always) {
  // The render state is pushed before the damage is read, so it is in place for either result. The
  // engine shows from 50 on, the same value at which the P-51's and P-47's FuseFntTop is skipped,
  // so the cowling goes as the engine appears. `always` takes the daytime record at any hour.
  if (always)
    PushFixedDaylightRenderState(out);
  else
    PushDaylightRenderState(out);
  return AircraftDamage(a, DamageFrontFuselage) >= 50.0f ? ChoiceShow : ChoiceHide;
}

// An antenna stretches between two parts, so their damage adds up. With 25 on the first and 20 on
// the fin the sum of 45 is past 40: the result is ChoiceHide for the main pass, mirrored to
// ChoiceShow for the damaged one. It is gone altogether once the fin reaches 95 or the first part
// its own limit.
int AntennaRule(AircraftEntity* a, int first, int fin, float firstLimit, int pass) {
  const float s = AircraftDamage(a, first) + AircraftDamage(a, fin);
  int r;
  if (s < 40.0f)
    r = ChoiceShow;
  else if (AircraftDamage(a, fin) >= 95.0f || AircraftDamage(a, first) >= firstLimit)
    r = ChoiceSkip;
  else
    r = ChoiceHide;
  // The steps above give the main pass's answer; the mirror swaps show and hide for the damaged
  // pass and leaves a skip alone.
  return MirrorChoice(r, pass);
}

template <int T>
void RestoreLight(SimEntity*, ModelNode*, int) {
  // Undoes NightDimming after the node is drawn: its pushed material is popped, and light 0 is set
  // again with the type's light at intensity 1.
  GXPopMaterial();
  Types[T].nightLight.intensity = 1.0f;
  GXSetLight(0, &Types[T].nightLight);
}
// A post-draw function is not told the aircraft type, so there is one instance per type, picked by
// index.
PostDrawFn RestoreLights[FighterCount] = {RestoreLight<0>, RestoreLight<1>, RestoreLight<2>, RestoreLight<3>,
                                          RestoreLight<4>, RestoreLight<5>, RestoreLight<6>};

// Dims the night-dimmed part of a model. By day nothing is pushed and no post-draw step is set, so
// there is nothing to undo.
int NightDimming(Fighter t, void** out) {
  if (IsDaylightHour(MissionClock.hours)) return ChoiceInherit;
  FighterType& f = Types[t];
  // The light follows the sun: an intensity of 0.5 gives 0.15.
  f.nightLight.intensity = 0.3f * SunIntensity();
  GXSetLight(0, &f.nightLight);
  PushMaterialRecord(f.nightMaterial);
  // Must go with the push above, as RestoreLight pops exactly one material.
  SetPostDraw(out, RestoreLights[t]);
  return ChoiceInherit;
}

// Chooses a node for the main and the damaged pass. Damage-only nodes, markings and stores are
// settled first, then the kind decides, and the class bits of the part id serve the kinds that
// have no case. Most ladders get the pass directly; rules that combine several damage values work
// out the main pass's answer and mirror it at the end.
int FighterChoose(Fighter t, void** out, SimEntity* e, ModelNode* node, int p) {
  AircraftEntity* a = AircraftOf(e);
  if (!a || !node) return ChoiceSkip;
  const int32_t id = node->partId;
  if (id & PartClassDamagedOnly) {
    // Below a total damage of 3.0 the main pass leaves out the damage-only nodes; the damaged pass
    // goes straight to the render state.
    if (p == PassMain && a->totalDamage < 3.0f) return ChoiceSkip;
    return Daylight(out);
  }
  // Marking nodes are settled here in full and do not reach the switch below.
  if (id & PartClassMarking) return p == PassDamaged ? ChooseMarkingNodeDamage(a, node) : ChooseMarkingNodeMain(a, node);
  // Limited to the main pass so that a store is not drawn again by the damaged one.
  if (p == PassMain && a->armament && IsPivot(t, id)) return DrawStoreAtPivot(a, id);
  const bool p38 = t == FP38, me262 = t == FME262, p51 = t == FP51;
  const PartKind k = KindOfNode(node);
  switch (k) {
    case KAileronLft: return Ladder(AircraftDamage(a, DamageLeftAileron), 40, 95, p);
    case KAileronRgt: return Ladder(AircraftDamage(a, DamageRightAileron), 40, 95, p);
    case KElevatorLft: return Ladder(AircraftDamage(a, DamageLeftElevator), 40, 95, p);
    case KElevatorRgt: return Ladder(AircraftDamage(a, DamageRightElevator), 40, 95, p);
    case KHstabLft_Grp: return Ladder(AircraftDamage(a, DamageLeftTailplane), 40, 95, p);
    case KHstabRgt_Grp: return Ladder(AircraftDamage(a, DamageRightTailplane), 40, 95, p);
    // The P-38 has one rudder group in the main pass but two in the damaged pass, where the left
    // follows DamageRudder and the right DamageRightRudder. The other types use this one group in
    // both passes.
    case KRudder_Grp: return p38 && p == PassDamaged ? ChoiceInherit : Ladder(AircraftDamage(a, DamageRudder), 40, 95, p);
    case KRudderLft_Grp: return p38 && p == PassDamaged ? Ladder(AircraftDamage(a, DamageRudder), 40, 95, p) : ChoiceInherit;
    case KRudderRgt_Grp:
      return p38 && p == PassDamaged ? Ladder(AircraftDamage(a, DamageRightRudder), 40, 95, p) : ChoiceInherit;
    case KVstab_Grp: return p38 ? ChoiceInherit : Ladder(AircraftDamage(a, DamageFin), 40, 95, p);
    case KWingLft_Grp:
    case KWingRgt_Grp: {
      const bool left = k == KWingLft_Grp;
      if (!p38) return Ladder(AircraftDamage(a, left ? DamageLeftWing : DamageRightWing), 40, 95, p);
      // Worked out as for the main pass, because the next test must recognise an intact wing as
      // ChoiceShow. With a root damage of 10 and a front boom at 130, show becomes hide, and the
      // mirror makes the damaged pass show the damaged wing.
      int r = Ladder(AircraftDamage(a, left ? DamageLeftWingRoot : DamageRightWingRoot), 40, 95, PassMain);
      if (r == ChoiceShow && AircraftDamage(a, left ? DamageLeftBoomFront : DamageRightBoomFront) >= 120.0f) r = ChoiceHide;
      return MirrorChoice(r, p);
    }
    // The tip goes at 75, before the wing does. On the P-38 the tip reads the wing's value while
    // the wing group above reads the wing root's.
    case KWingTipLft_Grp: return Ladder(AircraftDamage(a, DamageLeftWing), 40, 75, p);
    case KWingTipRgt_Grp: return Ladder(AircraftDamage(a, DamageRightWing), 40, 75, p);
    case KFuseFnt_Grp: return p38 ? ChoiceInherit : Ladder(AircraftDamage(a, DamageFrontFuselage), 40, 120, p);
    case KFuseFntTop:
      // The first hit already changes the cowling top, and at 50 it is gone, which uncovers the
      // engine chosen by ExposedEngine.
      return p51 || t == FP47 ? Ladder(AircraftDamage(a, DamageFrontFuselage), 1, 50, p) : ChoiceInherit;
    // Without an upper limit the aft fuselage remains on the aircraft at any damage.
    case KFuseAft_Grp: return p38 ? ChoiceInherit : TwoStepLadder(AircraftDamage(a, DamageAftFuselage), 40, p);
    case KGearMainStrutLft_Grp: return Ladder(AircraftDamage(a, DamageLeftGear), 40, 100, p);
    case KGearMainStrutRgt_Grp: return Ladder(AircraftDamage(a, DamageRightGear), 40, 100, p);
    case KGearTailStrut_Grp: return p38 || me262 ? ChoiceInherit : Ladder(AircraftDamage(a, DamageThirdGear), 40, 100, p);
    case KGearNoseStrut_Grp: return p38 || me262 ? Ladder(AircraftDamage(a, DamageThirdGear), 40, 100, p) : ChoiceInherit;
    case KAntenna_Grp:
      if (p38 || me262) return ChoiceInherit;
      // These three types measure the antenna from the aft fuselage with a limit of 75; the P-51
      // and P-47 measure it from the front fuselage, where 40 already removes it.
      if (Is(t, {FBF109, FFW190, FSPITFIRE})) return AntennaRule(a, DamageAftFuselage, DamageFin, 75, p);
      return AntennaRule(a, DamageFrontFuselage, DamageFin, 40, p);
    case KAntennaLft_Grp: return p38 ? AntennaRule(a, DamageFrontFuselage, DamageFin, 40, p) : ChoiceInherit;
    case KAntennaRgt_Grp: return p38 ? AntennaRule(a, DamageFrontFuselage, DamageRightFin, 40, p) : ChoiceInherit;
    case KFuseCtr_Grp:
      // The P-38's centre section follows both wing roots: 40 on either one switches it to the
      // damaged look.
      if (p38)
        return MirrorChoice(
            AircraftDamage(a, DamageLeftWingRoot) < 40 && AircraftDamage(a, DamageRightWingRoot) < 40 ? ChoiceShow : ChoiceHide, p);
      return p == PassDamaged ? ChooseCenterFuselageDamage(a) : ChooseCenterFuselageMain(a);
    case KGearMainLft_Grp: return GearNode(a, 1, p);
    case KGearMainRgt_Grp: return GearNode(a, 0, p);
    case KGearTail_Grp:
      // Tail legs have two numbers: 3 on the P-51 and P-47, 4 on the Bf 109 and Fw 190. The
      // animation code uses the same numbers.
      if (p51 || t == FP47) return GearNode(a, 3, p);
      if (t == FBF109 || t == FFW190) return GearNode(a, 4, p);
      return ChoiceInherit;
    case KGearNose_Grp: return p38 || me262 ? GearNode(a, 2, p) : ChoiceInherit;
    case KGearMainBayLft:
    case KGearMainBayRgt:
      if (me262 && p == PassDamaged) return ChoiceInherit;
      // With the leg fully down the P-51's open bay is left out, and the Cls node of the next case
      // takes its place. The two tests are exact opposites, so one of the pair is drawn.
      if (p51 && Retraction(a, k == KGearMainBayLft ? 1 : 0) <= 0.0f) return ChoiceSkip;
      return Daylight(out);
    case KGearMainBayLftCls:
    case KGearMainBayRgtCls:
      if (!p51 && !p38) return ChoiceInherit;
      return Retraction(a, k == KGearMainBayLftCls ? 1 : 0) <= 0.0f ? ChoiceInherit : ChoiceSkip;
    case KGearMainDoorLft01:
    case KGearMainDoorRgt01: {
      const bool left = k == KGearMainDoorLft01;
      // The door hangs on the aft boom and goes at 120, where the ladder of the boom itself ends.
      if (p38) return AircraftDamage(a, left ? DamageLeftBoomAft : DamageRightBoomAft) < 120.0f ? ChoiceInherit : ChoiceSkip;
      if (!p51) return ChoiceInherit;
      // The P-51's door is the opposite of its closed bay: it is drawn as soon as the leg has left
      // the fully lowered position.
      return Retraction(a, left ? 1 : 0) <= 0.0f ? ChoiceSkip : ChoiceInherit;
    }
    case KGearMainDoorLft02:
    case KGearMainDoorRgt02:
    case KGearMainBayLft02:
    case KGearMainBayRgt02: {
      const bool left = k == KGearMainDoorLft02 || k == KGearMainBayLft02;
      if (p38) return AircraftDamage(a, left ? DamageLeftBoomAft : DamageRightBoomAft) < 120.0f ? ChoiceInherit : ChoiceSkip;
      if (me262 && (k == KGearMainBayLft02 || k == KGearMainBayRgt02)) return Daylight(out);
      return ChoiceInherit;
    }
    case KGearMainDoorLft:
    case KGearMainDoorRgt:
      if (!p38) return ChoiceInherit;
      // This door of the P-38 is drawn when the leg is all the way up, at 100, and not during the
      // travel.
      return Retraction(a, k == KGearMainDoorLft ? 1 : 0) < 100.0f ? ChoiceSkip : ChoiceInherit;
    case KGearMainWheelLft:
    case KGearMainWheelRgt: {
      const float r = Retraction(a, k == KGearMainWheelLft ? 1 : 0);
      // Wheels vanish shortly before the leg is fully up, at a limit set for the type. The P-47
      // compares with > and not >=, so at exactly 93 its wheel is still drawn while the P-51's is
      // gone. The P-38, Fw 190 and Spitfire keep theirs throughout.
      const bool hidden = p51 ? r >= 93.0f : t == FP47 ? r > 93.0f : t == FBF109 ? r >= 88.0f : me262 ? r >= 85.0f : false;
      return hidden ? ChoiceSkip : Daylight(out);
    }
    case KCockpit: return Daylight(out);
    case KGearTailBay: return p38 || me262 ? ChoiceInherit : Daylight(out);
    case KPilot_Grp: return a->pilotAboard ? Daylight(out) : ChoiceSkip;
    // State 2 means the canopy is gone; FighterTranslucent gives the same state the name `gone`.
    case KCanopyFrameMov: return a->canopyState == 2 ? ChoiceSkip : ChoiceInherit;
    case KProps_Grp: return p38 || me262 ? ChoiceInherit : Props(out, a, 0, p);
    case KPropsLft_Grp: return p38 ? Props(out, a, 0, p) : ChoiceInherit;
    case KPropsRgt_Grp: return p38 ? Props(out, a, 1, p) : ChoiceInherit;
    // The kind is shared by all part names ending in _S_Grp, so the type passed in, not the node's
    // name, picks the light and material.
    case KP51_S_Grp: return NightDimming(t, out);
    case KEngineAftNsp:
    case KEngineFntNsp: {
      const bool front = k == KEngineFntNsp;
      // The engine is left to the damaged pass. The P-51 passes true and so gets the daytime
      // record even at night; the P-47 gets the one that depends on the hour.
      if (p51 || t == FP47) return p == PassMain ? ChoiceSkip : ExposedEngine(out, a, p51);
      if (t == FSPITFIRE && front) return p == PassMain ? ChoiceSkip : ExposedEngine(out, a, false);
      return ChoiceInherit;
    }
    case KEngineNsp:
      if (t == FBF109 || t == FFW190) return p == PassMain ? ChoiceSkip : ExposedEngine(out, a, false);
      return ChoiceInherit;
    // Canopy reflections, glass, cracks, blood, oil, sight and propeller glare are kept out of the
    // solid passes; those the translucent pass treats have a case in FighterTranslucent.
    case KCanopyFrameMovRfl: return ChoiceSkip;
    case KCanopyFrameFntRfl:
    case KDirectionAlfa:
    case KPropGlare_Grp: return p38 ? ChoiceInherit : ChoiceSkip;
    case KPropEffect_Grp: return p38 || me262 ? ChoiceInherit : ChoiceSkip;
    case KTarget:
    case KBlood_L_Grp:
    case KBlood_R_Grp:
    case KCanopy_Grp:
    case KCrack_Front_Grp:
    case KCrack_L_Grp:
    case KCrack_R_Grp:
    case KOil_Grp: return ChoiceSkip;
    case KPropGlareLft01_Grp:
    case KPropGlareRgt01_Grp:
    case KPropEffectLft_Grp:
    case KPropEffectRgt_Grp: return p38 ? ChoiceSkip : ChoiceInherit;
    case KCanopyFrameAftRfl: return me262 || t == FSPITFIRE ? ChoiceSkip : ChoiceInherit;
    case KCanopyMovingCtrRfl:
    case KCanopyMovingLftRfl:
    case KCanopyMovingRgtRfl: return p38 ? ChoiceSkip : ChoiceInherit;
    case KMe109_Swastika_Lft_Grp:
    case KMe109_Swastika_Rgt_Grp:
      return t == FBF109 && !Settings.GermanMarkings ? ChoiceSkip : ChoiceInherit;
    case KFw190_Swastika_Lft_Grp:
    case KFw190_Swastika_Rgt_Grp:
      return t == FFW190 && !Settings.GermanMarkings ? ChoiceSkip : ChoiceInherit;
    case KMe262_Swastika_Lft_Grp:
    case KMe262_Swastika_Rgt_Grp: return me262 && !Settings.GermanMarkings ? ChoiceSkip : ChoiceInherit;
    case KWingRootLftGun02:
    case KWingRootRgtGun02:
      return t == FFW190 && a->armament && (a->armament->loadOut == 8 || a->armament->loadOut == 9) ? ChoiceSkip
                                                                                                      : ChoiceInherit;
    case KSlatLft_Grp:
    case KSlatRgt_Grp:
      if (t != FBF109) return ChoiceInherit;
      // Retracted slats have no node of their own on the wing. The travel is shared, so this test
      // turns out the same for all Bf 109s.
      if (SlatTravel <= 0.0f) return ChoiceSkip;
      return TwoStepLadder(AircraftDamage(a, k == KSlatLft_Grp ? DamageLeftWing : DamageRightWing), 40, p);
    case KSlatLft01:
    // On the Me 262 the slats go with the flap damage of their side, not with the wing's.
    case KSlatLft02: return me262 ? Ladder(AircraftDamage(a, DamageLeftFlap), 40, 95, p) : ChoiceInherit;
    case KSlatRgt01:
    case KSlatRgt02: return me262 ? Ladder(AircraftDamage(a, DamageRightFlap), 40, 95, p) : ChoiceInherit;
    case KSlatLft01_Grp:
    case KSlatLft02_Grp:
    case KSlatRgt01_Grp:
    case KSlatRgt02_Grp: {
      if (!me262) return ChoiceInherit;
      const bool left = k == KSlatLft01_Grp || k == KSlatLft02_Grp;
      // Below 1 the flaps count as retracted and the group is left out in both passes; from 1 on
      // the damage decides between the intact and the damaged look.
      if (a->flapAngle < 1.0f) return ChoiceSkip;
      return TwoStepLadder(AircraftDamage(a, left ? DamageLeftFlap : DamageRightFlap), 40, p);
    }
    case KGearMainBayLft01:
    case KGearMainBayRgt01:
      if (!me262) return ChoiceInherit;
      // The render state is set before the gear rule is asked, so the bay has it whatever choice
      // comes back.
      PushDaylightRenderState(out);
      return GearNode(a, k == KGearMainBayLft01 ? 1 : 0, p);
    case KGearNoseWheel: return me262 ? Daylight(out) : ChoiceInherit;
    case KFlapBayLft01:
    case KFlapBayLft02:
    case KFlapBayRgt01:
    case KFlapBayRgt02:
    case KSeat: return p38 ? Daylight(out) : ChoiceInherit;
    case KFlapLft_Grp:
    case KFlapLft02_Grp:
    case KFlapRgt_Grp:
    case KFlapRgt02_Grp: {
      if (!p38) return ChoiceInherit;
      const bool left = k == KFlapLft_Grp || k == KFlapLft02_Grp;
      if (a->flapAngle < 1.0f) return ChoiceSkip;
      return TwoStepLadder(AircraftDamage(a, left ? DamageLeftFlap : DamageRightFlap), 40, p);
    }
    case KFuseLftAft_Grp: return p38 ? Ladder(AircraftDamage(a, DamageLeftBoomAft), 40, 120, p) : ChoiceInherit;
    case KFuseRgtAft_Grp: return p38 ? Ladder(AircraftDamage(a, DamageRightBoomAft), 40, 120, p) : ChoiceInherit;
    case KFuseLftFnt_Grp:
    case KFuseRgtFnt_Grp: {
      if (!p38) return ChoiceInherit;
      const bool left = k == KFuseLftFnt_Grp;
      // Computed for the main pass and mirrored at the end, as for the P-38's wing: a front boom
      // with no damage still turns to its damaged look once the aft boom behind it reaches 120.
      int r = Ladder(AircraftDamage(a, left ? DamageLeftBoomFront : DamageRightBoomFront), 40, 120, PassMain);
      if (r == ChoiceShow && AircraftDamage(a, left ? DamageLeftBoomAft : DamageRightBoomAft) >= 120.0f) r = ChoiceHide;
      return MirrorChoice(r, p);
    }
    case KHstabCtr_Grp: {
      if (!p38) return ChoiceInherit;
      const float l = AircraftDamage(a, DamageLeftBoomAft), r = AircraftDamage(a, DamageRightBoomAft);
      // The centre tailplane rests on both booms. Damages of 25 and 20 add up to 45 and bring the
      // damaged look; a single boom at 120 removes it, since half its support is gone.
      const int c = l + r < 40.0f ? ChoiceShow : l >= 120.0f || r >= 120.0f ? ChoiceSkip : ChoiceHide;
      return MirrorChoice(c, p);
    }
    default: break;
  }
  // Reached by kinds without a case or with a case that breaks, so the choices above take
  // precedence over the class bits.
  if (id & PART_CLASS_NO_SPLASH) return Daylight(out);
  if (id & PART_CLASS_NLT) {
    PushNoLightRenderState(out);
    return ChoiceInherit;
  }
  return ChoiceInherit;
}

// The overlay function is given the node's child along with the node's own part id, which tells
// the overlays apart.
int Overlay(void** out, AircraftEntity* a, ModelNode* node, bool shown) {
  return shown ? CanopyOverlayChooseNode(out, a, node->child, node->partId) : ChoiceSkip;
}

// Chooses for the translucent pass, where canopy glass, cockpit overlays, propeller discs, jet
// exhausts and muzzle flashes are drawn. Several cases draw at once through a helper and return
// ChoiceSkip or the helper's own result, so calling this function has visible effects and must not
// be done just to ask.
int FighterTranslucent(Fighter t, void** out, SimEntity* e, ModelNode* node) {
  AircraftEntity* a = AircraftOf(e);
  if (!a || !node) return ChoiceSkip;
  const int32_t id = node->partId;
  // Both roots are hidden and not skipped, as the glass and overlays below them still have to be
  // asked.
  if (id == PartModelRoot || id == PartCockpitRoot) return ChoiceHide;
  const bool p38 = t == FP38, me262 = t == FME262, gone = a->canopyState == 2;
  const PartKind k = KindOfNode(node);
  switch (k) {
    case KCanopyFrameMovRfl:
      // The P-38 and Me 262 draw this reflection in any canopy state; the others drop it with the
      // canopy.
      return p38 || me262 || !gone ? DrawNodeTranslucent(out, a, node) : ChoiceSkip;
    case KCanopyFrameFntRfl: return p38 ? ChoiceInherit : gone ? ChoiceSkip : DrawNodeTranslucent(out, a, node);
    case KCanopyFrameAftRfl:
      if (!me262 && t != FSPITFIRE) return ChoiceInherit;
      return gone ? ChoiceSkip : DrawNodeTranslucent(out, a, node);
    case KCanopyMovingCtrRfl:
    case KCanopyMovingLftRfl:
    case KCanopyMovingRgtRfl: return p38 ? DrawNodeTranslucent(out, a, node) : ChoiceInherit;
    case KCanopy_Grp:
      return AircraftDamage(a, DamageFrontFuselage) < 50.0f ? CanopyGlassChooseNode(out, a, node->child) : ChoiceSkip;
    case KCrack_Front_Grp:
      // The front crack has two causes: a hit on the front glass from 50, or a front fuselage at
      // 120. The sides below know their own glass alone.
      return Overlay(out, a, node, AircraftDamage(a, DamageCanopyFront) >= 50.0f || AircraftDamage(a, DamageFrontFuselage) >= 120.0f);
    case KCrack_L_Grp: return Overlay(out, a, node, AircraftDamage(a, DamageCanopyLeft) >= 50.0f);
    case KCrack_R_Grp: return Overlay(out, a, node, AircraftDamage(a, DamageCanopyRight) >= 50.0f);
    case KBlood_L_Grp:
      // The sides cross: blood on the left needs the right glass hit, and blood on the right needs
      // the left. Both also need a pilot damage of 25.
      return Overlay(out, a, node, AircraftDamage(a, DamagePilot) >= 25.0f && AircraftDamage(a, DamageCanopyRight) >= 50.0f);
    case KBlood_R_Grp:
      return Overlay(out, a, node, AircraftDamage(a, DamagePilot) >= 25.0f && AircraftDamage(a, DamageCanopyLeft) >= 50.0f);
    case KOil_Grp:
      // Without the hook installed no oil is shown.
      return Overlay(out, a, node,
                     AircraftEffectHooks.checkCockpitDamage && AircraftEffectHooks.checkCockpitDamage(a, 0));
    case KPropEffect:
      switch (t) {
        case FP38:
        case FME262: return ChoiceInherit;
        case FP47: return PropDrawEffectDisc(a, node, 0, 4, 1);
        case FBF109:
        case FFW190: return PropDrawEffectDisc(a, node, 0, 3, 0);
        default: return PropDrawEffectDisc(a, node, 0, 4, 0);
      }
    // The blurred propeller hangs on Props_Grp for these two types and on Prop3D_Grp for the P-47,
    // Bf 109 and Fw 190, so one case draws it for a given type.
    case KProps_Grp: return t == FP51 || t == FSPITFIRE ? PropChooseBlurred(out, a, 0) : ChoiceInherit;
    case KProp3D_Grp:
      return t == FP47 || t == FBF109 || t == FFW190 ? PropChooseBlurred(out, a, 0) : ChoiceInherit;
    case KPropEffectLft:
    case KPropEffectRgt: {
      if (!p38) return ChoiceInherit;
      const bool left = k == KPropEffectLft;
      // The disc goes with the parts that carry the engine: 120 is where the front boom is lost
      // and 95 where the wing is.
      if (AircraftDamage(a, left ? DamageLeftBoomFront : DamageRightBoomFront) < 120.0f &&
          AircraftDamage(a, left ? DamageLeftWingRoot : DamageRightWingRoot) < 95.0f)
        return PropDrawEffectDisc(a, node, left ? 0 : 1, 3, 1);
      return ChoiceSkip;
    }
    case KPropsLft_Grp: return p38 ? PropChooseBlurred(out, a, 0) : ChoiceInherit;
    case KPropsRgt_Grp: return p38 ? PropChooseBlurred(out, a, 1) : ChoiceInherit;
    case KEngineExstLft: return me262 ? DrawJetExhaustIfRunning(a, 0) : ChoiceInherit;
    case KEngineExstRgt: return me262 ? DrawJetExhaustIfRunning(a, 1) : ChoiceInherit;
    case KTarget:
      if (AircraftEffectHooks.drawSightNode)
        AircraftEffectHooks.drawSightNode(a, node, t == FP51 || t == FP47 ? 0 : 1);
      return ChoiceSkip;
    default: break;
  }
  // Muzzle nodes have no case in the switch, so they arrive here. The list is the type's own: the
  // same node can belong to different guns on different types, such as WingLftGunExst01 with gun 2
  // on the P-51 and gun 5 on the P-47.
  for (const Muzzle& m : Types[t].muzzles)
    if (m.node == k) {
      DrawMuzzleFlash(a, m.gun, m.size);
      return ChoiceSkip;
    }
  return ChoiceInherit;
}

// T fixes the aircraft type, which the registered callback is not told. Passes other than these
// three skip the node.
template <int T>
int ChooseNode(void** out, SimEntity* e, ModelNode* node, int pass) {
  if (pass == PassMain || pass == PassDamaged) return FighterChoose(Fighter(T), out, e, node, pass);
  if (pass == PassTranslucent) return FighterTranslucent(Fighter(T), out, e, node);
  return ChoiceSkip;
}

// Follows DrawAircraftModel's steps but adds the gun-flash lights, which have to surround the
// model: set before it so that its nodes are lit, taken back after it so that later objects are
// not.
template <int T>
void DrawModelOf(SimEntity* e, int pass) {
  FighterType& f = Types[T];
  Shape* shape = SelectLod(e, pass);
  // Leaves before anything is pushed, so there is nothing to undo.
  if (!shape) return;
  const bool lit = pass == PassMain || pass == PassDamaged;
  if (lit) {
    PushMaterialRecord(f.material);
    // A group without a node name gets id 0.
    for (int g = 0; g < 3; ++g) f.groups[g].node = f.groupNodes[g] ? PartId(f.groupNodes[g]) : 0;
    SetGunFlashLights(e, e->model, 1.0f, f.flashParam, f.groups[0], f.groups[1], f.groups[2]);
  }
  DrawModel(e, shape, pass);
  // Must be the same test as before the draw, or the material stack would lose its balance.
  if (lit) {
    GXPopMaterial();
    RestoreGunFlashLights();
  }
}

// The self-moving hinged canopy of the P-38 and the Me 262.
void HingedCanopy(AircraftEntity* a) {
  // State 1 closes the canopy and any other state opens it. The travel runs from 0 to 100 at
  // 27.625 per unit of FrameStep, so a full run takes about 3.6 units when called once per step.
  // The sounds belong to the two end positions, so a canopy reversed halfway moves without one.
  if (a->canopyState != 1 && a->canopyTravel < 100.0f) {
    if (a->canopyTravel <= 0.0f) PlayObjectSound(SoundCanopyOpen, a, 0);
    a->canopyTravel = std::min(100.0f, a->canopyTravel + FrameStep * 27.625f);
  } else if (a->canopyState == 1 && a->canopyTravel > 0.0f) {
    if (a->canopyTravel >= 100.0f) PlayObjectSound(SoundCanopyClose, a, 0);
    a->canopyTravel = std::max(0.0f, a->canopyTravel - FrameStep * 27.625f);
  }
}

void Bf109Slats(AircraftEntity* a) {
  // Above an alpha of 13 the slats run out, otherwise in. Without a flight state the former
  // direction stays.
  if (a->flightState) SlatsExtending = a->flightState->alpha > 13.0f;
  // The step is 0.08 per unit of FrameStep and is taken per call. The left and the right slat node
  // both call this function, and so does every Bf 109 drawn, all moving the one shared travel.
  const float step = FrameStep * 0.1f * 0.8f;
  SlatTravel = SlatsExtending ? std::min(0.16f, SlatTravel + step) : std::max(0.0f, SlatTravel - step);
  // The travel is turned into model units: full travel of 0.16 gives about 0.097 times
  // ObjectScale.
  GXTranslate(0, 0, SlatTravel * ObjectScale * 0.6060606f);
}

float WingFlapRate(float elevator) {
  // The beat quickens as the elevator goes negative: -4 gives 15 + 4 * 2 = 23, while 10 gives 5.
  // From 15 up the result is held at 0. The minus inside the root keeps its argument positive, as
  // that branch sees negative values alone.
  const float r = elevator < 0.0f ? 15.0f - elevator * std::sqrt(-elevator) : 15.0f - elevator;
  return r < 0.0f ? 0.0f : r;
}

// The hidden mode needs all of this at once: the switch on, the engine stopped, a total damage of
// at most 1, load-out 39, a single store left, and more than 0 but fewer than 10 rounds over all
// guns together.
bool WingFlapActive(AircraftEntity* a) {
  if (!WingFlapSwitch || a->engines[0].running || a->totalDamage > 1.0f) return false;
  Armament* arm = a->armament;
  if (!arm || arm->loadOut != 39) return false;
  int bombs = 0;
  // Counts are summed over the whole list, so one entry holding two stores fails the test just as
  // two entries of one do.
  for (StoreNode* s = arm->stores; s; s = s->next) bombs += s->count;
  float ammunition = 0;
  for (GunNode* g = arm->guns; g; g = g->next) ammunition += g->ammunition;
  return bombs == 1 && ammunition > 0.0f && ammunition < 10.0f;
}

void Leg(AircraftEntity* a, int leg, int kind, float sweep) { AnimateGearLeg(a, leg, kind, sweep); }
void Wheel(AircraftEntity* a, int leg, float spin, float size) { SpinGearWheel(a, leg, spin, size, 7.0f); }
// Angles in the animation code are degrees; GX takes radians.
void RotX(float deg) { GXRotateX(deg * DegToRad); }
void SlideZ(float v) { GXTranslate(0, 0, v); }

// Moves a node by changing the current GX matrix. A kind with a case ends here even when the case
// does nothing for the type; the other kinds are offered to the cockpit hook at the end. Canopy
// and slat cases also advance their state, so the pace depends on the nodes being visited.
void FighterAnimate(Fighter t, SimEntity* e, ModelNode* node) {
  AircraftEntity* a = AircraftOf(e);
  if (!a || !node) return;
  const PartKind k = KindOfNode(node);
  const float flap = a->flapAngle, unit = ObjectScale;
  const bool p38 = t == FP38, me262 = t == FME262;
  // The flapping wings take the place of the normal movement of five kinds; the rest of the
  // aircraft goes on to the ordinary switch.
  if (t == FSPITFIRE && WingFlapActive(a)) {
    const float rate = WingFlapRate(a->elevator);
    switch (k) {
      case KWingLft_Grp: FlapWing(a, 1, rate); return;
      case KWingRgt_Grp: FlapWing(a, 0, rate); return;
      case KWingTipLft_Grp: FlapWingTip(a, 1, rate); return;
      case KWingTipRgt_Grp: FlapWingTip(a, 0, rate); return;
      case KHpvtCtr:
        GXTranslate(0, -0.4f, 0);
        GXScale(3, 3, 3);
        return;
      default: break;
    }
  }
  switch (k) {
    // The two ailerons move in opposite senses: an input of 10 turns the left by 18 degrees and
    // the right by -18.
    case KAileronLft: RotX(a->aileron * 1.8f); return;
    case KAileronRgt: RotX(-a->aileron * 1.8f); return;
    case KElevator:
      // The P-38 has a single elevator node; the left and right ones in the next case serve the
      // other types.
      if (p38) RotX(-a->elevator * 2.2f);
      return;
    case KElevatorLft:
    case KElevatorRgt:
      if (!p38) RotX(-a->elevator * 2.2f);
      return;
    case KRudder_Grp:
      // The P-38 turns its two rudder nodes below and not the group.
      if (!p38) GXRotateY(a->rudder * 1.8f * DegToRad);
      return;
    case KRudderLft:
    case KRudderRgt:
      if (p38) GXRotateY(a->rudder * 1.8f * DegToRad);
      return;
    case KPilotHead: TurnPilotHead(a, node); return;
    case KFlapLft:
    case KFlapRgt:
      // The Bf 109 leaves these still, as its flaps are split into a top and a bottom half further
      // down.
      if (t == FBF109) return;
      RotX(-flap * (me262 ? 0.8f : 1.0f));
      return;
    case KFlapLft02:
    case KFlapRgt02:
      if (p38 || t == FBF109) RotX(-flap);
      if (me262) RotX(-flap * 0.8f);
      return;
    case KFlapLft01Bot:
    case KFlapRgt01Bot:
      if (t == FBF109) RotX(-flap);
      return;
    case KFlapLft01Top:
    case KFlapRgt01Top:
      // The top half turns a little less than the bottom one: a flap angle of 40 gives -36 degrees
      // here and -40 there, which opens a gap between them.
      if (t == FBF109) RotX(-flap * 0.9f);
      return;
    case KFlapLft_Grp:
    case KFlapRgt_Grp:
      if (t == FFW190) RotX(-flap);
      // The Me 262's flaps slide as well as turn: the group moves here and the flap node inside
      // the model turns by its own case. At an angle of 40 the slide is about 0.19 times
      // ObjectScale.
      if (me262) SlideZ(-flap * unit * 0.0048484853f);
      return;
    case KFlapLft02_Grp:
    case KFlapRgt02_Grp:
      if (me262) SlideZ(-flap * unit * 0.0048484853f);
      return;
    case KFlapMovingLft01_Grp:
    case KFlapMovingRgt01_Grp:
      if (p38) SlideZ(-flap * unit * 0.012121212f);
      // At a flap angle of 40 this is about 0.48 times ObjectScale; the 02 groups below move a
      // little less.
      return;
    case KFlapMovingLft02_Grp:
    case KFlapMovingRgt02_Grp:
      if (p38) SlideZ(-flap * unit * 0.010909091f);
      return;
    case KSlatLft:
    case KSlatRgt:
      if (t == FBF109) Bf109Slats(a);
      return;
    case KSlatLft01:
    case KSlatRgt01:
      // Slats move with the flap angle but in the direction opposite to the flap groups, the 01
      // pair twice as far as the 02 pair.
      if (me262) SlideZ(flap * unit * 0.006060606f);
      return;
    case KSlatLft02:
    case KSlatRgt02:
      if (me262) SlideZ(flap * unit * 0.003030303f);
      return;
    case KGearMainStrutLft_Grp:
    case KGearMainStrutRgt_Grp: {
      const bool left = k == KGearMainStrutLft_Grp;
      const int leg = left ? 1 : 0;
      switch (t) {
        case FP51: Leg(a, leg, left ? 0 : 1, 102); return;
        case FP38: Leg(a, leg, 2, 140); return;
        case FP47: Leg(a, leg, left ? 0 : 1, 97); return;
        // The kinds are swapped between the sides compared with the P-51, and the sweep differs by
        // side. Left is leg 1, right leg 0.
        case FBF109: Leg(a, leg, left ? 1 : 0, left ? 88 : 90); return;
        case FFW190: Leg(a, leg, left ? 0 : 1, left ? 80 : 82); return;
        case FME262: Leg(a, leg, left ? 0 : 1, 95); return;
        // Just the Spitfire is left for the default.
        default:
          Leg(a, leg, left ? 1 : 0, left ? 112 : 105);
          // Comes after the leg's own movement and adds a turn that grows with the retraction, up
          // to 9 degrees at 100, with opposite signs for the two sides.
          GXRotateY((left ? -1.0f : 1.0f) * Retraction(a, leg) * 0.09f * DegToRad);
          return;
      }
    }
    case KGearTailStrut_Grp:
      switch (t) {
        case FP51: Leg(a, 3, 3, 90); return;
        case FP47: Leg(a, 3, 2, 70); return;
        case FBF109: Leg(a, 4, 2, 0.004f); return;
        case FFW190: Leg(a, 4, 2, 0.005f); return;
        case FSPITFIRE: Leg(a, 4, 2, 0); return;
        default: return;
      }
    case KGearNoseStrut_Grp:
      if (p38 || me262) Leg(a, 2, 2, 125);
      return;
    case KGearNoseShock_Grp:
      if (p38 || me262) SteerGearStrut(a, 2);
      return;
    // The main shocks steer on all types that have these nodes, with no test of the type.
    case KGearMainShockLft_Grp: SteerGearStrut(a, 1); return;
    case KGearMainShockRgt_Grp: SteerGearStrut(a, 0); return;
    case KGearMainWheelLft:
    case KGearMainWheelRgt: {
      const bool left = k == KGearMainWheelLft;
      const int leg = left ? 1 : 0;
      switch (t) {
        case FP51:
        case FSPITFIRE: Wheel(a, leg, left ? 0 : -20, 0.7f); return;
        case FP38:
        case FME262: Wheel(a, leg, left ? 0 : 10, 1.2f); return;
        case FP47: Wheel(a, leg, left ? 0 : -20, 1.0f); return;
        case FBF109: Wheel(a, leg, left ? 30 : 0, 1.0f); return;
        // Here the default stands for the Fw 190.
        default: Wheel(a, leg, left ? 0 : -20, 0.66f); return;
      }
    }
    case KGearNoseWheel:
      if (p38 || me262) Wheel(a, 2, 20, 0.7f);
      return;
    case KGearMainDoorLft01:
    case KGearMainDoorRgt01: {
      const bool left = k == KGearMainDoorLft01;
      const int leg = left ? 1 : 0;
      // The P-51's door follows an angle derived from the leg's retraction, mirrored for the left
      // side; the other types go through AnimateGearDoor.
      if (t == FP51)
        GXRotateZ((left ? -1.0f : 1.0f) * MovingGearDoorAngle(Retraction(a, leg)) * DegToRad);
      else if (p38)
        AnimateGearDoor(a, leg, left ? 0 : 1, 18, 90, 0);
      else if (t == FP47 || me262)
        AnimateGearDoor(a, leg, left ? 1 : 0, 18, 90, 1);
      return;
    }
    case KGearMainDoorLft02:
    case KGearMainDoorRgt02:
      if (p38) AnimateGearDoor(a, k == KGearMainDoorLft02 ? 1 : 0, k == KGearMainDoorLft02 ? 1 : 0, 18, 90, 0);
      return;
    case KGearNoseDoor:
      if (p38) AnimateGearDoor(a, 2, 0, 18, 90, 0);
      // The Me 262's door turns in step with the nose leg, 110 degrees at full retraction.
      if (me262) RotX(Retraction(a, 2) * 1.1f);
      return;
    case KGearNoseDoorRgt:
      if (me262) AnimateGearDoor(a, 2, 1, 18, 90, 1);
      return;
    case KGearTailDoorLft:
    case KGearTailDoorRgt: {
      const int kind = k == KGearTailDoorLft ? 0 : 1;
      if (t == FP51) AnimateGearDoor(a, 3, kind, 10, 80, 1);
      if (t == FP47) AnimateGearDoor(a, 3, kind, 7, 110, 1);
      return;
    }
    case KFuseFnt_Grp:
      if (Is(t, {FP51, FP47, FBF109, FFW190})) ShakeDamagedFrontFuselage(a);
      return;
    case KFuseAft_Grp:
      if (Is(t, {FP51, FP47, FBF109, FFW190, FSPITFIRE})) DroopDamagedAftFuselage(a);
      return;
    case KProp3D_Grp:
      if (!p38 && !me262) PropAnimateBlades(a, node, 0, 0);
      return;
    case KPropEffect_Grp:
      if (!p38 && !me262) PropAnimateEffect(a, node, 0, 0);
      return;
    case KProp3DLft_Grp:
      // Left is engine 0 and right engine 1, with differing last arguments, so the pairing must
      // stay as it is when a case is changed.
      if (p38) PropAnimateBlades(a, node, 0, 1);
      return;
    case KProp3DRgt_Grp:
      if (p38) PropAnimateBlades(a, node, 1, 0);
      return;
    case KPropEffectLft:
      if (p38) PropAnimateEffect(a, node, 0, 1);
      return;
    case KPropEffectRgt:
      if (p38) PropAnimateEffect(a, node, 1, 0);
      return;
    case KCanopyFrameMov:
      // The sliding canopies read their travel here but do not advance it; HingedCanopy serves the
      // P-38 and Me 262 alone. A full travel of 100 shifts the frame by about 1.33.
      if (!p38 && !me262 && a->canopyState != 2) GXTranslate(0, 0, -a->canopyTravel * 0.013333334f);
      return;
    case KCanopyMovingCtr:
    case KCanopyMovingCtrRfl:
    case KCanopyFrameMovRfl:
      // The frame and its reflection have to turn together, but the reflection is a different node
      // on each type: CanopyMovingCtrRfl on the P-38, CanopyFrameMovRfl on the Me 262. Both the
      // frame and the reflection call HingedCanopy, so each visit advances the travel. Fully open
      // is 160 degrees on the P-38 and 107.2 on the Me 262.
      if (p38 && k != KCanopyFrameMovRfl) {
        HingedCanopy(a);
        RotX(-a->canopyTravel * 1.6f);
      } else if (me262 && k != KCanopyMovingCtrRfl) {
        HingedCanopy(a);
        GXRotateZ(-a->canopyTravel * 1.072f * DegToRad);
      }
      return;
    default: break;
  }
  // On these two types nodes with part id 0 are held back from the cockpit hook.
  if ((t == FBF109 || t == FFW190) && node->partId == 0) return;
  if (AircraftEffectHooks.animateCockpitNode) AircraftEffectHooks.animateCockpitNode(a, node);
}

template <int T>
void AnimateNode(SimEntity* e, ModelNode* node) {
  FighterAnimate(Fighter(T), e, node);
}

// Serves the Me 262 too. The wing root smoke ends at 95 together with the wing fire, while
// fuselage effects go on to 500.
void P51Effects(SimEntity* e) {
  BurnAt(e, KWingLft_Grp, DamageLeftWing, 60, 95);
  BurnAt(e, KWingRgt_Grp, DamageRightWing, 60, 95);
  BurnAt(e, KFuseCtr_Grp, DamageFrontFuselage, 60, 500);
  SmokeAt(e, KFuseFntFlmAft, DamageFrontFuselage, 60, 500);
  SmokeAt(e, KFuseAftFlmFnt, DamageAftFuselage, 60, 500);
  SmokeAt(e, KFuseCtrFlmAft, DamageAftFuselage, 60, 500);
  SmokeAt(e, KWingRootLftFlmAft, DamageLeftWing, 60, 95);
  SmokeAt(e, KWingRootRgtFlmAft, DamageRightWing, 60, 95);
}
// Fire and smoke end at 120, where the ladder drops the front boom.
void P38Effects(SimEntity* e) {
  BurnAt(e, KFuseLftFnt_Grp, DamageLeftBoomFront, 60, 120);
  SmokeAt(e, KFuseLftFnt_Grp, DamageLeftBoomFront, 60, 120);
  BurnAt(e, KFuseRgtFnt_Grp, DamageRightBoomFront, 60, 120);
  SmokeAt(e, KFuseRgtFnt_Grp, DamageRightBoomFront, 60, 120);
}
void CentreEffects(SimEntity* e) {
  BurnAt(e, KFuseCtr_Grp, DamageFrontFuselage, 60, 500);
  SmokeAt(e, KFuseCtr_Grp, DamageFrontFuselage, 60, 500);
}

// In the order of the Fighter enum. The P-47 has RunTimedEffects in place of fixed damage ranges.
const DamageEffectsFn Effects[FighterCount] = {P51Effects,    P38Effects, RunTimedEffects, CentreEffects,
                                               CentreEffects, P51Effects, CentreEffects};

template <int T>
void RegisterOne() {
  // The name from the table starts all four callback names, such as P51AnimateNode, so a changed
  // spelling would break the link to the binding table.
  const std::string n = Types[T].name;
  RegisterDrawModel((n + "DrawModel").c_str(), DrawModelOf<T>);
  RegisterAnimateNode((n + "AnimateNode").c_str(), AnimateNode<T>);
  RegisterChooseNode((n + "ChooseNode").c_str(), ChooseNode<T>);
  RegisterDamageEffects((n + "DamageEffects").c_str(), Effects[T]);
}

}  // namespace

void ToggleSpitfireWingFlap() {
  // A missing hook counts as no network game. The test guards the flip alone: a switch that is
  // already on stays on.
  if (EntityHooks.isNetworkGame && EntityHooks.isNetworkGame()) return;
  WingFlapSwitch = !WingFlapSwitch;
}
int SpitfireWingFlapOn() { return WingFlapSwitch; }
float Bf109SlatTravel() { return SlatTravel; }
// Resets the three program-wide values; canopy travel and gear positions belong to the aircraft
// and are not touched.
void ResetFighterAnimationState() {
  SlatTravel = 0.0f;
  SlatsExtending = 0;
  WingFlapSwitch = 0;
}

int IsHitZone6Or8Destroyed(SimEntity* aircraft) {
  // The limit of 120 is the one at which the node choice drops the aft boom; one lost boom is
  // enough.
  return AircraftDamage(aircraft, DamageLeftBoomAft) >= 120.0f || AircraftDamage(aircraft, DamageRightBoomAft) >= 120.0f;
}

// The numbers are the values of the Fighter enum, from FP51 as 0 to FSPITFIRE as 6, so a type
// added there needs its line here.
void RegisterFighterCallbacks() {
  RegisterOne<0>();
  RegisterOne<1>();
  RegisterOne<2>();
  RegisterOne<3>();
  RegisterOne<4>();
  RegisterOne<5>();
  RegisterOne<6>();
}
