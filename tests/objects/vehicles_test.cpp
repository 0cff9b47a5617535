// The vehicle family: the binding table as data (every subtype gets the
// draw, animation, choice and damage effects of its row), the damage
// thresholds of the draws, the turret pose and the flak tower.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/armament.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "objects/types/figures.h"
#include "objects/types/object_types.h"
#include "objects/types/vehicles.h"
#include "tests/objects/model_fixture.h"

namespace {

// The node a row expects its damage effects on: Turret stands for PartTurretGroup and Root for
// PartModelRoot.
enum Node { Turret, Root };

// What binding one subtype must leave in the entity. A null animate stands for NoOp, and a null
// wreck skips both the load check and the damage effects check.
struct Row {
  int32_t subtype;
  DrawModelFn draw;
  AnimateNodeFn animate;
  ChooseNodeFn choose;
  Node effects;
  int side, translucent;
  const char* wreck;
};

// The expected bindings are written out by hand, so a changed binding has to be changed here too.
// Subtypes 0x3003 and 0x301E have no row and go unchecked. The columns do not follow from one
// another: 0x3023 uses the turret animation but has its effects on the root, while 0x3020 uses the
// gun mount animation with its effects on the turret.
const Row Rows[] = {
    {0x3000, TankDrawModel, TurretAnimateNode, TankGunChooseNode, Turret, 2, 1, "DAMKINGTIGERL1.k7d"},
    {0x3001, SoftVehicleDrawModel, nullptr, DefaultChooseNode, Root, 1, 0, "JEEPD1.k7d"},
    {0x3002, TankDrawModel, TurretAnimateNode, TankGunChooseNode, Turret, 2, 1, "DAMPANZERL1.k7d"},
    {0x3004, TankDrawModel, TurretAnimateNode, TankGunChooseNode, Turret, 2, 1, "DAMPANTHERl1.k7d"},
    {0x3005, SoftVehicleDrawModel, GunMountAnimateNode, DefaultChooseNode, Root, 2, 0, "DAMPZKB1L1.k7d"},
    {0x3006, TankDrawModel, TurretAnimateNode, TankGunChooseNode, Turret, 1, 1, "shermanm4a3d_1.k7d"},
    {0x3007, TankDrawModel, TurretAnimateNode, TankGunChooseNode, Turret, 1, 1, "shermanm4a3d_1.k7d"},
    {0x3008, TankDrawModel, TurretAnimateNode, TankGunChooseNode, Turret, 1, 1, "stuartd_1.k7d"},
    {0x3009, FlakGunDrawModel, FlakGunAnimateNode, FlakGunChooseNode, Root, 1, 1, "DAMALLIEDFLAKl1.k7d"},
    {0x300A, SoftVehicleDrawModel, nullptr, DefaultChooseNode, Root, 1, 0, "gmc1D_1.k7d"},
    {0x300B, GunFlashDrawModel, TurretAnimateNode, M16ChooseNode, Turret, 1, 1, "DAMM3l1.k7d"},
    {0x300C, WreckAt100DrawModel, TurretAnimateNode, GunFlashChooseNode, Turret, 1, 1, "DAMM3l1.k7d"},
    {0x300D, WreckAt100DrawModel, GunPitchAnimateNode, GunFlashChooseNode, Root, 2, 1, "RocketLaunchD_1.k7d"},
    {0x300E, TankDrawModel, TurretAnimateNode, TankGunChooseNode, Turret, 1, 1, "hellcatd_1.k7d"},
    {0x300F, SoftVehicleDrawModel, GunMountAnimateNode, DefaultChooseNode, Root, 2, 0, "shermanm4a3d_1.k7d"},
    {0x3010, TankDrawModel, TurretAnimateNode, TankGunChooseNode, Turret, 2, 1, "DAMSTUG3l1.k7d"},
    {0x3011, TankDrawModel, GunMountAnimateNode, FlakGunChooseNode, Root, 1, 1, "DAMUS105MMl1.k7d"},
    {0x3012, TankDrawModel, GunMountAnimateNode, FlakGunChooseNode, Root, 1, 1, "DAMUS150MMl1.k7d"},
    {0x3013, TankDrawModel, GunMountAnimateNode, FlakGunChooseNode, Root, 2, 1, "DAMAXIS105MMl1.k7d"},
    {0x3014, TankDrawModel, GunMountAnimateNode, FlakGunChooseNode, Root, 2, 1, "DAMAXIS150MMl1.k7d"},
    {0x3015, SoftVehicleDrawModel, nullptr, DefaultChooseNode, Root, 2, 0, "motorcycleD_1.k7d"},
    {0x3016, TankDrawModel, GunPitchAnimateNode, TankGunChooseNode, Root, 2, 1, "wespeD_1.k7d"},
    {0x3017, TankDrawModel, TurretAnimateNode, TankGunChooseNode, Turret, 1, 1, "M40D_1.k7d"},
    {0x3018, SoftVehicleDrawModel, GunPitchAnimateNode, DefaultChooseNode, Root, 2, 0, "wreckerD_1.k7d"},
    {0x3019, SoftVehicleDrawModel, nullptr, DefaultChooseNode, Root, 2, 0, "kubelwagond_1.k7d"},
    {0x301A, TankDrawModel, GunPitchAnimateNode, JAGPANZERIVChooseNode, Turret, 2, 1, "DAMJAGPANZERL1.k7d"},
    {0x301B, SoftVehicleDrawModel, nullptr, DefaultChooseNode, Root, 2, 0, "opelblitzd_1.k7d"},
    {0x301C, SoftVehicleDrawModel, nullptr, DefaultChooseNode, Root, 1, 0, "gmcsmallD_1.k7d"},
    {0x301F, FlakGunDrawModel, FlakGunAnimateNode, FlakGunChooseNode, Root, 2, 1, "DAMAXISFLAKl1.k7d"},
    {0x3020, GunFlashDrawModel, GunMountAnimateNode, M16ChooseNode, Turret, 2, 1, "damwhirlwind.k7d"},
    {0x3021, WreckAt100DrawModel, TurretAnimateNode, GunFlashChooseNode, Turret, 2, 1, "RocketLaunchD_1.k7d"},
    {0x3022, SoftVehicleDrawModel, TurretAnimateNode, DefaultChooseNode, Turret, 2, 0, "damkettenl1.k7d"},
    {0x3023, SoftVehicleDrawModel, TurretAnimateNode, DefaultChooseNode, Root, 2, 0, "damhorsewagonl1.k7d"},
    {0x3024, FlakGunDrawModel, nullptr, FlakGunChooseNode, Root, 2, 1, "FLAKTWRL1d.k7d"},
    {0x301D, HUMANRUNDrawModel, nullptr, DefaultChooseNode, Root, 0, 0, nullptr},
};

std::vector<std::string>& Loads() {
  static std::vector<std::string> l;
  return l;
}
// Takes the place of the shape loader: it notes the file name and returns no shape, so the table
// is checked without any model files.
Shape* RecordLoad(const char* name, float) {
  Loads().push_back(name);
  return nullptr;
}
// The node last passed to the damage effects hook; -1 means that the hook has not run.
int32_t EffectsNode = -1;

struct Vehicles : ::testing::Test {
  objtest::SceneContext gx;
  // The order matters. Old callbacks and hooks are cleared first, then the object types are
  // installed, which fills in some of ObjectHooks. The recording loader and effects hook go in
  // last so that the installation cannot replace them.
  void SetUp() override {
    ClearEntityCallbacks();
    EntityHooks = {};
    ObjectHooks = {};
    InstallObjectTypes();
    SetBindingShapeLoader(RecordLoad);
    ObjectHooks.updateDamageEffects = [](SimEntity*, int32_t node, float, float, float) { EffectsNode = node; };
  }
  // The loader, callbacks and hooks are global, so all of them go back to empty for the next test.
  void TearDown() override {
    SetBindingShapeLoader(nullptr);
    ClearEntityCallbacks();
    EntityHooks = {};
    ObjectHooks = {};
  }
};

TEST_F(Vehicles, BindingTableAsData) {
  for (const Row& r : Rows) {
    EntityType type{};
    type.category = 0x3000;
    type.subtype = r.subtype;
    std::strcpy(type.modelFile, "MODEL.k7d");
    VehicleEntity v;
    v.type = &type;
    // Emptied for each row, so that the indices below count the loads of this binding alone.
    Loads().clear();
    BindEntityModel(&v, 0);
    SCOPED_TRACE(testing::Message() << std::hex << r.subtype);
    EXPECT_EQ(v.drawModel, r.draw);
    // The cast gives both branches of the conditional the same function pointer type.
    EXPECT_EQ(v.animateNode, r.animate ? r.animate : static_cast<AnimateNodeFn>(NoOp));
    EXPECT_EQ(v.chooseNode, r.choose);
    EXPECT_EQ(v.side, r.side);
    EXPECT_EQ(v.translucent, r.translucent);
    if (r.wreck) {
      // The wreck is the second of the two loads. The count is asserted first because Loads()[1]
      // would otherwise read past the end; a failure here also ends the test for the remaining
      // rows.
      ASSERT_EQ(Loads().size(), 2u);
      EXPECT_EQ(Loads()[1], r.wreck);
      // Reset so that the node left by the previous row cannot satisfy the check if this row's
      // effects never reach the hook.
      EffectsNode = -1;
      v.damageEffects(&v);
      EXPECT_EQ(EffectsNode, r.effects == Turret ? PartTurretGroup : PartModelRoot);
    }
    v.troopMembers = nullptr;
  }
}

// The intact model has one triangle and the wreck two, so the recorded count tells which was
// drawn.
TEST_F(Vehicles, WreckThresholdsAndTheMaterialStack) {
  objtest::TestModel intact, wreck;
  intact.Node(196, -1, {1});
  wreck.Node(196, -1, {2});
  VehicleEntity v;
  v.model = intact.Build();
  v.damagedModel = wreck.Build();
  v.chooseNode = DefaultChooseNode;
  GXMaterial* top = GXCurrent->materialTop;
  // The draws differ at exactly 100: the tank and soft vehicle draws still show the intact model
  // and change only above it, at 100.5 and 101 here, whereas WreckAt100DrawModel already shows the
  // wreck.
  struct Case {
    DrawModelFn draw;
    float damage;
    int drawn;  // triangles of the model drawn
  } cases[] = {{TankDrawModel, 100, 1}, {TankDrawModel, 100.5f, 2}, {WreckAt100DrawModel, 100, 2},
               {WreckAt100DrawModel, 99, 1}, {SoftVehicleDrawModel, 100, 1}, {SoftVehicleDrawModel, 101, 2}};
  for (auto c : cases) {
    v.damage = c.damage;
    c.draw(&v, PassMain);
    EXPECT_EQ(objtest::SceneContext::Draws(), std::vector<int>{c.drawn}) << c.damage;
    EXPECT_EQ(GXCurrent->materialTop, top);
  }
  // A soft vehicle too small to draw (no level) leaves the stack as it was.
  ObjectHooks.selectLod = [](SimEntity*, int) -> Shape* { return nullptr; };
  // The last case left the damage at 101; zero brings both draws back to the intact model, where
  // the missing level is met.
  v.damage = 0;
  SoftVehicleDrawModel(&v, PassMain);
  TankDrawModel(&v, PassMain);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  EXPECT_EQ(GXCurrent->materialTop, top);
}

// Both guns hold the same yaw of 0.7 and pitch of 0.2, so only the id can explain why the first is
// ignored and the second obeyed.
TEST_F(Vehicles, TurretTurnsWithGunZeroOnly) {
  VehicleEntity v;
  GunNode other{nullptr, 3, 0, 10, 0, 0.7f, 0.2f, 0};
  Armament armament{&v, 0, &other};
  v.armament = &armament;
  ModelNode turret{}, gun{};
  turret.partId = PartTurretGroup;
  gun.partId = PartGunGroup;
  // Starts from the identity so that the matrix holds nothing but what the node function added.
  // The first value is minus the sine of the yaw, about -0.644 for 0.7, and the second minus the
  // sine of the pitch, about -0.199 for 0.2.
  auto yawOf = [&](AnimateNodeFn fn, ModelNode* n) {
    GXPushIdentity();
    fn(&v, n);
    const double m02 = GXCurrent->currentMatrix[0][2], m12 = GXCurrent->currentMatrix[1][2];
    GXPopMatrix();
    return std::pair{m02, m12};
  };
  EXPECT_EQ(yawOf(TurretAnimateNode, &turret).first, 0.0);  // no gun of id 0
  GunNode zero{nullptr, 0, 0, 10, 0, 0.7f, 0.2f, 0};
  // Gun 0 is linked in behind gun 3, so it is found only by walking the list and not by taking its
  // head.
  other.next = &zero;
  EXPECT_NEAR(yawOf(TurretAnimateNode, &turret).first, -std::sin(0.7), 1e-6);
  EXPECT_NEAR(yawOf(TurretAnimateNode, &gun).second, -std::sin(0.2), 1e-6);
  // The pitch animation leaves a turret node unturned even though gun 0 now has a yaw.
  EXPECT_EQ(yawOf(GunPitchAnimateNode, &turret).first, 0.0);
  // The armament and its guns are locals declared after the vehicle and are destroyed before it,
  // so the vehicle lets go of them first.
  v.armament = nullptr;
}

// The draw levels the entity itself: pitch, roll and yaw are all zero afterwards, not just left
// out of the matrix. The subtype is set because 0x3009 and 0x301F are bound to the same draw
// function.
TEST_F(Vehicles, FlakTowerDrawsLevel) {
  objtest::TestModel m;
  m.Node(196, -1, {1});
  EntityType tower{};
  tower.category = 0x3000;
  tower.subtype = 0x3024;
  VehicleEntity v;
  v.type = &tower;
  v.model = m.Build();
  v.pitch = 0.3f;
  v.roll = 0.2f;
  v.yaw = 1;
  FlakGunDrawModel(&v, PassMain);
  EXPECT_EQ(v.pitch + v.roll + v.yaw, 0.0f);
}

TEST_F(Vehicles, TranslucentPassDrawsOnlyTheBlast) {
  static int blasts = 0;
  // Replaces the blast hook with a counter, so the choice can be checked without drawing anything.
  ObjectHooks.drawTankGunBlast = [](SimEntity*) { ++blasts; };
  VehicleEntity v;
  ModelNode root{}, flame{}, other{};
  root.partId = PartModelRoot;
  flame.partId = PartFlamePointCentre;
  other.partId = 5;
  EXPECT_EQ(TankGunChooseNode(nullptr, &v, &root, PassTranslucent), ChoiceHide);
  // The blast is set off by the choice made for the centre flame point. The count of 1 also shows
  // that the root, asked just before, added none.
  EXPECT_EQ(TankGunChooseNode(nullptr, &v, &flame, PassTranslucent), ChoiceInherit);
  EXPECT_EQ(blasts, 1);
  EXPECT_EQ(TankGunChooseNode(nullptr, &v, &other, PassDamaged), ChoiceSkip);
  EXPECT_EQ(TankGunChooseNode(nullptr, &v, &other, PassMain), ChoiceInherit);
  // Damaged-only parts of a flak gun show from damage 3.
  ModelNode dam{};
  dam.partId = PartClassDamagedOnly;
  EXPECT_EQ(FlakGunChooseNode(nullptr, &v, &dam, PassMain), ChoiceSkip);
  // The limit is inclusive: the part is skipped on the fresh vehicle and inherits its choice at
  // exactly 3.
  v.damage = 3;
  EXPECT_EQ(FlakGunChooseNode(nullptr, &v, &dam, PassMain), ChoiceInherit);
}

// The multi-gun mounts light the scene at their muzzles while gun 0 fires:
// the quad mounts at both sides (lights 4 and 5), the others at the one
// flame point (light 4); a mount whose gun is silent leaves the lights as
// they were.
TEST_F(Vehicles, MultiGunMountsLightTheirMuzzlesWhileGunZeroFires) {
  // SetUp empties the hooks before the types are installed, so a hook found here comes from the
  // installation. The test stops without it, as it is called below.
  ASSERT_NE(ObjectHooks.setGunFlashLights, nullptr);
  objtest::TestModel m;
  const int root = m.Node(PartModelRoot, -1);
  // Each muzzle gets an offset of its own, x = -2, x = 2 or y = 1, so a light's position shows
  // which flame point it was taken from.
  m.At(m.Node(PartFlamePointLeftBottom, root)).offsetX = -2;
  m.At(m.Node(PartFlamePointLeftBottom + 2, root)).offsetX = 2;
  m.At(m.Node(PartFlamePointCentre, root)).offsetY = 1;
  GunNode gun{};
  // The expected place of light 4, and whether light 5 is lit as well. The quad mounts put light 4
  // at x = -2 and light 5 at x = 2; the others put light 4 at y = 1 and leave light 5 alone.
  struct Case {
    int32_t subtype;
    float light4x, light4y;
    bool light5;
  } cases[] = {{0x300B, -2, 0, true}, {0x3020, -2, 0, true}, {0x300C, 0, 1, false}, {0x3021, 0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.subtype);
    EntityType type{};
    type.category = 0x3000;
    type.subtype = c.subtype;
    VehicleEntity v;
    v.type = &type;
    v.model = m.Build();
    Armament armament{&v, 0, &gun};
    v.armament = &armament;
    const int depth = GXCurrent->lightStackDepth;
    // A marker value in all three slots, by which an untouched or restored light is recognised.
    for (int s : {4, 5, 6}) GXCurrent->lights[s].light.intensity = 0.25f;

    ObjectHooks.setGunFlashLights(&v);  // silent
    for (int s : {4, 5, 6}) EXPECT_FLOAT_EQ(GXCurrent->lights[s].light.intensity, 0.25f) << s;
    // The restore is called after the silent case too, so that every set has its matching restore
    // before the next one.
    RestoreGunFlashLights();

    // Bit 0 stands for gun 0, the gun these mounts watch.
    armament.firingBits = 1;
    ObjectHooks.setGunFlashLights(&v);
    // A reference into the live light state, so the checks on it have to come before the restore
    // puts the old light back.
    const GXLight& four = GXCurrent->lights[4].light;
    EXPECT_FLOAT_EQ(four.intensity, GunFlicker(0, GameTime));
    EXPECT_NEAR(four.position[0], c.light4x, 1e-5f);
    EXPECT_NEAR(four.position[1], c.light4y, 1e-5f);
    EXPECT_NEAR(four.position[2], 10, 1e-5f);
    if (c.light5) {
      EXPECT_FLOAT_EQ(GXCurrent->lights[5].light.intensity, GunFlicker(0, GameTime));
      EXPECT_NEAR(GXCurrent->lights[5].light.position[0], 2, 1e-5f);
    } else {
      EXPECT_FLOAT_EQ(GXCurrent->lights[5].light.intensity, 0.25f);
    }
    // Slot 6 keeps its marker for all four mounts, even while the gun fires.
    EXPECT_FLOAT_EQ(GXCurrent->lights[6].light.intensity, 0.25f);
    RestoreGunFlashLights();
    // After both pairs of calls the light stack is back at its starting depth and slot 4 holds the
    // marker again.
    EXPECT_EQ(GXCurrent->lightStackDepth, depth);
    EXPECT_FLOAT_EQ(GXCurrent->lights[4].light.intensity, 0.25f);
    // The armament is a local that goes away before the vehicle does, so the pointer is cleared at
    // the end of each case.
    v.armament = nullptr;
  }
}

}  // namespace
