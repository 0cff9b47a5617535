/*
 * Draws flattened ground shadows for entities, the extra shadow rectangle of one aircraft subtype,
 * and the on-screen name labels. ComputeShadowPoint decides whether a shadow is wanted and leaves
 * its place, slope, height, squeeze and flip in SceneShadow; DrawModelShadow then walks the shadow
 * model and reads them back for pose and fade. A second pass reuses the ground, point and normal
 * left by the first, so no other entity's first pass may come between the two. Whether a part
 * casts depends on its choice function and on the mode inherited from its parent.
 */
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "core/resources/shape_cache.h"
#include "flight/ground/collision_tables.h"
#include "gx/GXContext.h"
#include "core/resources/model_part_names.h"
#include "objects/aircraft/aircraft_parts.h"
#include "objects/aircraft/propellers.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "scene/frame/scene_frame.h"
#include "scene/text/text_layer.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"
#include "scene/world/terrain.h"

ShadowState SceneShadow = {};

namespace {

float FadeTable[800];
bool FadeBuilt = false;

void BuildFade() {
  // The first 500 entries fall in a straight line from 0.4: entry 250 is about 0.257 and entry 499
  // about 0.115.
  for (int i = 0; i < 500; ++i) FadeTable[i] = 0.4f - float(i) * 0.000571428f;
  const float v = FadeTable[499];
  // The tail starts at entry 499's value and loses a three-hundredth of it per step, so entry 799
  // is nearly zero and the cut at 800 does not show as a jump.
  for (int k = 0; k < 300; ++k) FadeTable[500 + k] = v - v * float(k) * 0.0033333334f;
  FadeBuilt = true;
}

constexpr float kDegrees = 57.29578f;

// Shared and rewritten: ShadowChoose puts the current fade into the diffuse alpha before each
// push, so the zero here is only a start value.
GXMaterial ShadowMaterial = {{0, 0, 0.001f, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 20};

bool Glide() { return GXCurrent && GXCurrent->api == GXApiGlide; }

// The root's place: on the shadow point, lifted off the ground, laid along
// the ground's slope under the heading, then flipped and squeezed by the
// aircraft's bank and pitch.
void ShadowPlace(SimEntity* e, float lift) {
  const float* n = SceneShadow.normal;
  const float h = e->yaw;
  // Turns the horizontal part of the ground normal into the heading's frame. On level ground,
  // normal (0, 1, 0), both u and v are 0, so the X turn is 0 and the Z turn is 1.5708 - atan2(1,
  // 0), also 0.
  const float u = n[2] * std::sin(h) - n[0] * std::cos(h), v = n[2] * std::cos(h) + n[0] * std::sin(h);
  GXTranslate(SceneShadow.point[0], SceneShadow.ground + lift, SceneShadow.point[2]);
  GXRotateY(h);
  GXRotateX(std::atan2(v, n[1]));
  GXRotateZ(1.5708f - std::atan2(n[1], u));
  if (e->Category() == CategoryAircraft) {
    if (SceneShadow.flip != 0) GXRotateZ(-SceneShadow.flip);
    GXScale(SceneShadow.bankScale, 1, SceneShadow.pitchScale);
  }
}

void ShadowPose(SimEntity* e) {
  float lift;
  // Lifts the shadow off the terrain it lies on. Below 36 units of clearance the lift shrinks by
  // 0.8625 per unit: at 35 it is 1.1375, and from about 33.7 down it stays at 0.01.
  if (Glide())
    lift = SceneShadow.first ? 0.2f : 0.1f;
  else if (e->position[1] < SceneShadow.ground + 36.0f)
    lift = std::fmax(0.01f, 2.0f - (SceneShadow.ground + 36.0f - e->position[1]) * 0.8625f);
  else
    lift = SceneShadow.first ? 2.0f : 1.3f;
  ShadowPlace(e, lift);
}

// The node's states and material, and which of its parts cast a shadow.
int ShadowChoose(void** out, SimEntity* e, ModelNode* node) {
  // This state push and the material push below are undone by PopShadowState, which must follow
  // for every node whatever choice comes back, ChoiceSkip included.
  GXPushState();
  GXSetState(6, 2);
  GXSetState(17, 1);
  GXSetState(4, SceneShadow.first && SceneShadow.height > 2 ? 1 : 0);
  ShadowMaterial.diffuse[3] = ShadowFade(SceneShadow.height);
  GXPushMaterial(&ShadowMaterial);
  const int32_t cat = e->Category();
  if (cat == CategoryAircraft && e->Subtype() == 0x1001) return P38ShadowChoose(out, e, node);
  return cat == CategoryAircraft || cat == CategoryStore ? AircraftShadowChoose(out, e, node) : ChoiceInherit;
}

void PopShadowState() {
  GXPopState();
  GXPopMaterial();
  if (SceneShadow.flip != 0) GXSetState(17, 0);
}

// Draws node and its siblings depth first, handing each child list the mode settled for its
// parent. Show and Hide replace the mode until a deeper node chooses again, Inherit keeps it, and
// Skip drops the node's meshes together with its children.
void DrawTree(SimEntity* e, ModelNode* node, int root, int mode) {
  for (; node; node = node->sibling) {
    // Leaves before anything is pushed, so pushes and pops stay paired; the children of such a
    // node are not visited either.
    if (node->partId & 0x1F20000) continue;
    GXPushMatrix();
    if (root) {
      ShadowPose(e);
    } else {
      GXTranslate(node->offsetX, node->offsetY, node->offsetZ);
      if (e->animateNode) e->animateNode(e, node);
    }
    void* post = nullptr;
    const int choice = ShadowChoose(&post, e, node);
    int m = mode;
    if (choice == ChoiceHide || choice == ChoiceShow) m = choice;
    if (choice != ChoiceSkip) {
      // A hidden node draws nothing itself, but its children are still visited and one of them may
      // choose to show. The 0x10000 bit likewise drops only the node's own meshes.
      if (m == ChoiceShow && node->meshes && !(node->partId & 0x10000)) DrawFrameMeshes(node);
      DrawTree(e, node->child, 0, m);
    }
    // A choice function may leave a callback in post. It runs after the children but before the
    // pops, while this node's matrix, state and material are still in force, and it runs for a
    // skipped node too.
    if (post) reinterpret_cast<PostDrawFn>(post)(e, node, 4);
    PopShadowState();
    GXPopMatrix();
    if (root) break;
  }
}

}  // namespace

// The first rule that fits settles the part: damage-only, marking, store pivot, then its kind. The
// early returns keep such parts from reaching the switch, so their order matters.
int P38ShadowChoose(void** out, SimEntity* e, ModelNode* node) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a || !node) return ChoiceSkip;
  const int32_t id = node->partId;
  // Damage-only parts cast once the aircraft is damaged; markings follow
  // their own choice; stores hang at the twin-boom type's pivots.
  if (id & PartClassDamagedOnly) return a->totalDamage < 3.0f ? ChoiceSkip : ChoiceInherit;
  if (id & PartClassMarking) return ChooseMarkingNodeMain(a, node);
  static const int32_t pivots[] = {
      ClassifyPartName("HpvtLft02"), ClassifyPartName("HpvtLft04"), ClassifyPartName("HpvtRgt02"),
      ClassifyPartName("HpvtRgt04"), ClassifyPartName("RpvtLft01"), ClassifyPartName("RpvtLft02"),
      ClassifyPartName("RpvtLft03"), ClassifyPartName("RpvtLft04"), ClassifyPartName("RpvtLft05"),
      ClassifyPartName("RpvtRgt01"), ClassifyPartName("RpvtRgt02"), ClassifyPartName("RpvtRgt03"),
      ClassifyPartName("RpvtRgt04"), ClassifyPartName("RpvtRgt05")};
  if (a->armament)
    for (int32_t p : pivots)
      if (p == id) return DrawStoreAtPivot(a, id);
  auto ladder = [a](int component, float lower, float upper) {
    return Ladder(AircraftDamage(a, component), lower, upper, PassMain);
  };
  // Front fuselage and fin damage are added for the lower limit: 10 and 20 show the antenna, while
  // 10 and 50 make 60 and hide it. Fin damage of 95, or front damage of 40, skips it altogether.
  auto antenna = [a](int fin) {
    const float front = AircraftDamage(a, DamageFrontFuselage), f = AircraftDamage(a, fin);
    return front + f < 40.0f ? ChoiceShow : f >= 95.0f || front >= 40.0f ? ChoiceSkip : ChoiceHide;
  };
  auto flap = [a](int component) {
    return a->flapAngle < 1.0f ? ChoiceSkip : TwoStepLadder(AircraftDamage(a, component), 40, PassMain);
  };
  const PartKind k = KindOf(id);
  switch (k) {
    case KAileronLft: return ladder(DamageLeftAileron, 40, 95);
    case KAileronRgt: return ladder(DamageRightAileron, 40, 95);
    case KElevatorLft: return ladder(DamageLeftElevator, 40, 95);
    case KElevatorRgt: return ladder(DamageRightElevator, 40, 95);
    case KHstabLft_Grp: return ladder(DamageLeftTailplane, 40, 95);
    case KHstabRgt_Grp: return ladder(DamageRightTailplane, 40, 95);
    case KRudder_Grp: return ladder(DamageRudder, 40, 95);
    case KWingLft_Grp: return ladder(DamageLeftWingRoot, 40, 95);
    case KWingRgt_Grp: return ladder(DamageRightWingRoot, 40, 95);
    case KWingTipLft_Grp: return ladder(DamageLeftWing, 40, 75);
    case KWingTipRgt_Grp: return ladder(DamageRightWing, 40, 75);
    case KFuseLftFnt_Grp: return ladder(DamageLeftBoomFront, 40, 120);
    case KFuseRgtFnt_Grp: return ladder(DamageRightBoomFront, 40, 120);
    case KFuseLftAft_Grp: return ladder(DamageLeftBoomAft, 40, 120);
    case KFuseRgtAft_Grp: return ladder(DamageRightBoomAft, 40, 120);
    case KHstabCtr_Grp: {
      // The two aft booms are summed for the lower limit but tested singly for the upper one: 25
      // and 20 make 45 and hide the part although neither reaches 40.
      const float l = AircraftDamage(a, DamageLeftBoomAft), r = AircraftDamage(a, DamageRightBoomAft);
      return l + r < 40.0f ? ChoiceShow : l >= 120.0f || r >= 120.0f ? ChoiceSkip : ChoiceHide;
    }
    case KGearMainStrutLft_Grp: return ladder(DamageLeftGear, 40, 100);
    case KGearMainStrutRgt_Grp: return ladder(DamageRightGear, 40, 100);
    case KGearNoseStrut_Grp: return ladder(DamageThirdGear, 40, 100);
    case KGearMainLft_Grp: return ChooseGearNodeMain(a, 1);
    case KGearMainRgt_Grp: return ChooseGearNodeMain(a, 0);
    case KGearNose_Grp: return ChooseGearNodeMain(a, 2);
    // The outer doors stay folded away until their leg is fully up.
    case KGearMainDoorLft: return GearRetraction(a, 1) < 100.0f ? ChoiceSkip : ChoiceInherit;
    case KGearMainDoorRgt: return GearRetraction(a, 0) < 100.0f ? ChoiceSkip : ChoiceInherit;
    // The bay pieces test the other end of the range and cast only at a retraction of 0 or less,
    // so between 0 and 100 neither they nor the outer doors cast.
    case KGearMainBayLftCls: return GearRetraction(a, 1) <= 0.0f ? ChoiceInherit : ChoiceSkip;
    case KGearMainBayRgtCls: return GearRetraction(a, 0) <= 0.0f ? ChoiceInherit : ChoiceSkip;
    case KAntennaLft_Grp: return antenna(DamageFin);
    case KAntennaRgt_Grp: return antenna(DamageRightFin);
    case KFlapLft_Grp:
    case KFlapLft02_Grp: return flap(DamageLeftFlap);
    case KFlapRgt_Grp:
    case KFlapRgt02_Grp: return flap(DamageRightFlap);
    case KPilot_Grp: return a->pilotAboard ? ChoiceInherit : ChoiceSkip;
    // The propellers are the one case here that receives out, through which a callback can reach
    // DrawTree.
    case KPropsLft_Grp: return PropChooseSolid(out, a, 0);
    case KPropsRgt_Grp: return PropChooseSolid(out, a, 1);
    // Glass, propeller effects and the overlays cast no shadow.
    case KCanopyFrameMovRfl:
    case KCanopyMovingCtrRfl:
    case KCanopyMovingLftRfl:
    case KCanopyMovingRgtRfl:
    case KPropGlareLft01_Grp:
    case KPropGlareRgt01_Grp:
    case KPropEffectLft_Grp:
    case KPropEffectRgt_Grp:
    case KTarget:
    case KBlood_L_Grp:
    case KBlood_R_Grp:
    case KCanopy_Grp:
    case KCrack_Front_Grp:
    case KCrack_L_Grp:
    case KCrack_R_Grp:
    case KOil_Grp: return ChoiceSkip;
    // The rest (cockpit, seat, bays, wheels, the centre fuselage and the
    // inner doors, the night-light group) keeps the inherited mode: the
    // shadow pushes no render state and follows no damage rule for them.
    default: return ChoiceInherit;
  }
}

float ShadowFade(float h) {
  if (!FadeBuilt) BuildFade();
  // An entity below the sampled ground has a negative height and gets the darkest entry. Fractions
  // are cut off, so 250.7 reads entry 250.
  if (h < 0) h = 0;
  const int i = int(h);
  return i >= 800 ? 0.0f : FadeTable[i];
}

// Expects r in 0 to 360 degrees and p not negative, as ComputeShadowPoint passes them. Outside the
// p38 range the two passes complement each other: at 30 degrees of bank the first gets 1 - 30/90 =
// 0.667 and the second 30/90 = 0.333.
void ShadowScales(float r, float p, int second, int p38, float* bank, float* pitchScale, float* flip, int rollPositive) {
  *bank = 1, *pitchScale = 1, *flip = 0;
  if (!second) {
    if (r < 90) *bank = 1 - r / 90;
    else if (r < 180) *flip = kPi, *bank = (r - 90) / 90;
    else if (r < 270) *bank = 1 - (r - 180) / 90;
    else *flip = kPi, *bank = (r - 270) / 90;
  } else {
    if (rollPositive) *flip = kPi;
    // With p38 set, the scale from 80 to 100 degrees is a narrow peak: 0 at 80, 0.5 at 85, 1 at
    // 90, 0 at 100. These tests must precede the general ones, which would take the same angles.
    if (p38 && r >= 80 && r <= 90) *bank = (r - 80) * 0.1f;
    else if (p38 && r > 90 && r <= 100) *bank = (100 - r) * 0.1f;
    else if (r <= 90) *bank = r / 90;
    else if (r <= 180) *bank = 1 - (r - 90) / 90;
    else if (r <= 270) *bank = (r - 180) / 90;
    else *bank = 1 - (r - 270) / 90;
  }
  if (p < 90) *pitchScale = 1 - p / 90;
}

// Returns 1 when the shadow should be drawn with the values now in SceneShadow. A 0 can come after
// some fields have already changed, so they must not be used then.
int ComputeShadowPoint(SimEntity* e, int second) {
  float camera[3];
  GetCameraPosition(camera);
  if (e->position[1] > 1750.0f || !e->shadowModel || Distance3D(camera, e->position) > 1500.0f) return 0;
  // Only the first pass samples the ground under the entity. The second starts from the ground
  // found at the shadow point, so its height is measured from there.
  if (!second) SceneShadow.ground = TerrainGetHeight(e->position, nullptr, e->id);
  const float g = SceneShadow.ground;
  const float h = e->position[1] - g;
  SceneShadow.height = h;
  const float s = MoonUp ? MoonVector[0] : SunVector[0];
  const float L[3] = {e->position[0] - (1 - s * 0.00025f) * 20.0f, 1000.0f, e->position[2]};
  if (h >= 800.0f) {
    SceneShadow.point[0] = -1;
    return 0;
  }
  SceneShadow.bankScale = SceneShadow.pitchScale = 1;
  SceneShadow.flip = 0;
  if (!second) {
    SceneShadow.first = 1;
    // Extends the line from the light through the entity down to height g. With g 100 and the
    // entity at 500, t is 900 / 500 = 1.8; if s is 0 the light stands 20 units back in x, so the
    // shadow falls 36 - 20 = 16 units beyond the entity.
    const float t = (1000.0f - g) / (1000.0f - e->position[1]);
    for (int i = 0; i < 3; ++i) SceneShadow.point[i] = L[i] + (e->position[i] - L[i]) * t;
    // The terrain at the shadow point may differ from that below the entity, so the height is
    // taken again here, together with the normal that ShadowPlace needs.
    SceneShadow.ground = TerrainGetHeight(SceneShadow.point, SceneShadow.normal, e->id);
    SceneShadow.point[1] = SceneShadow.ground;
  } else {
    SceneShadow.first = 0;
  }
  if (e->Category() == CategoryAircraft) {
    float r = std::fabs(e->roll) * kDegrees, p = std::fabs(e->pitch) * kDegrees;
    r = std::fmod(r, 360.0f);
    ShadowScales(r, p, second, e->Subtype() == 0x1001, &SceneShadow.bankScale, &SceneShadow.pitchScale,
                 &SceneShadow.flip, e->roll > 0);
    // Drops aircraft shadows that are squeezed thin near the end of the fade or on the ground. A
    // first pass at 54 degrees of bank has a scale of 0.4 and so goes at 750 units.
    if ((h >= 750 && SceneShadow.bankScale <= 0.4f) || (h <= 1 && SceneShadow.bankScale <= 0.5f) ||
        (second && h <= 20))
      return 0;
  }
  return 1;
}

void DrawModelShadow(SimEntity* e, Shape* shadow, int) {
  if (!shadow || !shadow->root) return;
  GXPushNullTexture();
  DrawTree(e, shadow->root, 1, ChoiceShow);
  GXPopTexture();
  if (SceneShadow.first) DrawP38ShadowQuad(e);
}

void DrawP38ShadowQuad(SimEntity* e) {
  if (!GXCurrent || !GXCurrent->caps[1] || e->Category() != CategoryAircraft || e->Subtype() != 0x1001) return;
  const float roll = std::fmod(std::fabs(e->roll) * kDegrees, 360.0f);
  // Between 80 and 100 degrees the first-pass bank scale is at most 1/9, which would leave only a
  // sliver of the rectangle.
  if ((roll >= 80 && roll <= 100) || e->position[1] <= SceneShadow.ground + 10) return;
  // The extent of the wing and fuselage boxes of the type's shape row: the
  // rectangle under the booms and the centre section.
  const float* row = AircraftShapeRowOf(e->Subtype());
  // The limits start inverted, so the first box replaces them and the second can only widen the
  // result.
  float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
  for (int box : {ShapeWingX, ShapeFuselageX}) {
    const float cx = row[box], cz = row[box + 2], hx = row[box + 3], hz = row[box + 5];
    x0 = std::fmin(x0, cx - hx), x1 = std::fmax(x1, cx + hx);
    z0 = std::fmin(z0, cz - hz), z1 = std::fmax(z1, cz + hz);
  }
  float lift;
  // Near the ground the lift starts from 3.5 instead of ShadowPose's 2.0: at 35 units of clearance
  // it is 2.6375, and from 32 down it stays at 0.05.
  if (Glide())
    lift = SceneShadow.first ? 1.5f : 0.15f;
  else if (e->position[1] > SceneShadow.ground + 36.0f)
    lift = 1.6f;
  else
    lift = std::fmax(0.05f, 3.5f - (SceneShadow.ground + 36.0f - e->position[1]) * 0.8625f);
  GXPushMatrix();
  ShadowPlace(e, lift);
  GXPushState();
  // The rectangle gets fog values of its own; ApplySceneFog follows the draw so that later drawing
  // does not keep them.
  if (GXCurrent->setFog) GXCurrent->setFog(SceneFogMode, GXCurrent->gammaRed[0] / 255.0f, 0, 0, 0, 0, 0);
  GXSetState(6, 2);
  GXSetState(17, 1);
  GXSetState(4, 1);
  GXPushNullTexture();
  const float corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
  // Pre-coloured black corners in the pose's frame, at height 0.
  GXVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = GXVertex{corners[i][0], 0, corners[i][1], 1, 0, 0x1000000u, 0, 0};
  static const int16_t indices[6] = {0, 1, 2, 0, 2, 3};
  GXDrawLitMesh(v, 4, indices, 6, nullptr, 1);
  GXPopTexture();
  ApplySceneFog();
  GXPopState();
  GXPopMatrix();
}

void DrawObjectLabel(SimEntity* e) {
  if (!e || (SceneHooks.cinemaRunning && SceneHooks.cinemaRunning()) || !GameTextLayer || GameTextLayer->hidden)
    return;
  float camera[3];
  GetCameraPosition(camera);
  const float d = SceneHooks.cameraDistance ? SceneHooks.cameraDistance(e) : Distance3D(camera, e->position);
  if (d < 2) return;
  const int32_t cat = e->Category();
  const bool viewed = e == ViewSubject || e == LockedTarget || e == TargetWindowSubject;
  // Anything but aircraft and vehicles is labelled only while it is the view subject, the locked
  // target or the target window's subject.
  if (cat != CategoryAircraft && cat != CategoryVehicle && !viewed) return;
  if (e->IsDestroyed() && e != PlayerEntity) return;
  if (cat == CategoryAircraft) {
    auto* a = dynamic_cast<AircraftEntity*>(e);
    if ((a && a->killCounted) || d > 7200) return;
  } else if (d > 5000) {
    return;
  }
  const uint32_t colour = PlayerEntity && e->side == PlayerEntity->side ? LabelColourFriend : LabelColourFoe;
  const GXVec4 p{e->position[0], e->position[1], e->position[2], 1};
  GXVec4 s{};
  if (!GXProjectWorldPoint(&s, &p)) return;
  // Written as a negated whole, so a NaN coordinate fails as well and never reaches lround.
  if (!(s.x > 0 && s.x < 2200 && s.y > 0 && s.y < 1600)) return;
  const int x = int(std::lround(s.x)), y = int(std::lround(s.y));
  const char* first = GetEntityDisplayName(e);
  auto* structure = dynamic_cast<StructureEntity*>(e);
  if (structure && (e->Subtype() == 0x2000 || e->Subtype() == 0x2002 || e->Subtype() == 0x2004))
    first = structure->cityName;
  TextLayerPrintAt(GameTextLayer, first ? first : "", x, y, colour, 0);
  if (auto* a = dynamic_cast<AircraftEntity*>(e)) {
    const bool net = SceneHooks.networkGame && SceneHooks.networkGame();
    TextLayerPrintAt(GameTextLayer, net ? a->mpCallSign : a->callSign, x, y + 11, colour, 0);
  }
}
