// Structure and bridge walks, the default draw of carried rockets, waypoint
// markers and fragments.
#include <gtest/gtest.h>

#include <cstring>

#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "flight/ground/callback_object.h"
#include "flight/weapons/ordnance.h"
#include "objects/types/object_types.h"
#include "objects/types/figures.h"
#include "objects/types/structures.h"
#include "tests/objects/model_fixture.h"

namespace {

// The eye position the camera hook reports. A test moves the eye by writing here before it draws.
float Camera[3];
struct Structures : ::testing::Test {
  objtest::SceneContext gx;
  // Hooks are cleared first so that each test starts with the camera hook alone and adds what it
  // needs. The hook reads the array at call time, so a later change to it takes effect without
  // installing the hook again.
  void SetUp() override {
    ObjectHooks = {};
    std::memset(Camera, 0, sizeof Camera);
    ObjectHooks.cameraPosition = [](float out[3]) { std::memcpy(out, Camera, sizeof Camera); };
    objtest::SceneContext::AddTexture("wall");
  }
  // The hooks are global and outlive the fixture; clearing them keeps one test's lambdas out of
  // the next.
  void TearDown() override { ObjectHooks = {}; }
};

TEST_F(Structures, IntactInPassZeroDestroyedInPassOne) {
  objtest::TestModel m;
  m.Bitmaps({"wall"});
  int root = m.Node(196, -1, {1, 2}, {0, 255});  // the second mesh has no bitmap: never drawn
  m.Node(5, root, {3}, {0});
  StructureEntity house;
  house.model = m.Build();
  // Damage 100 is the threshold. At 99.9 the model draws in pass 0 and not in pass 1, at exactly
  // 100 the two swap, and pass 2 stays empty even for an undamaged house. The expected list {1, 3}
  // is the root's textured mesh followed by the child's.
  struct Case {
    float damage;
    int pass;
    std::vector<int> draws;
  } cases[] = {{99.9f, 0, {1, 3}}, {99.9f, 1, {}}, {100, 0, {}}, {100, 1, {1, 3}}, {0, 2, {}}};
  GXMaterial* top = GXCurrent->materialTop;
  for (const Case& c : cases) {
    house.damage = c.damage;
    // Draws() hands over the recorded triangle counts and empties the record, so the bridge can be
    // held to the same list right after the structure.
    StructureDrawModel(&house, c.pass);
    EXPECT_EQ(objtest::SceneContext::Draws(), c.draws) << c.damage << " pass " << c.pass;
    BridgeDrawModel(&house, c.pass);
    EXPECT_EQ(objtest::SceneContext::Draws(), c.draws) << "bridge " << c.damage << " pass " << c.pass;
    // Both walks must leave the material and model matrix stacks balanced, also in the passes
    // where they draw nothing.
    EXPECT_EQ(GXCurrent->materialTop, top);
    EXPECT_EQ(GXCurrent->matrixStacks[GXStackModel].depth, 0);
  }
}

// Each limit belongs to the farther band: 1199 still gives 9, while 1200 gives 8.
TEST_F(Structures, ResidencyByCameraDistance) {
  struct Case {
    float d;
    int state;
  } cases[] = {{0, 9}, {1199, 9}, {1200, 8}, {1949, 8}, {1950, 7}, {2549, 7}, {2550, 6}, {9000, 6}};
  for (auto c : cases) EXPECT_EQ(StructureResidency(c.d), c.state) << c.d;
}

GXMatrix Root;
// Stands in for the rocket's animation and copies the matrix current at the node. The models used
// with it have a single node, so what remains in Root is the root's placement.
void CaptureRoot(SimEntity*, ModelNode*) { std::memcpy(Root, GXCurrent->currentMatrix, sizeof Root); }

TEST_F(Structures, RocketUnderThePlayersWingInTheCockpit) {
  // These are static because the hook lambdas below capture nothing, yet must see values that
  // change between draws.
  static SimEntity* player;
  static int mode;
  static Shape* cockpitShape;
  SimEntity owner;
  owner.id = 0x01000003;
  player = &owner;
  objtest::TestModel outside, inside;
  outside.Node(196, -1, {1});
  inside.Node(196, -1, {2});
  cockpitShape = inside.Build();
  EntityType rocketType{};
  rocketType.category = 0x5000;
  rocketType.subtype = 0x5007;
  SimEntity rocket;
  rocket.type = &rocketType;
  rocket.model = outside.Build();
  rocket.animateNode = CaptureRoot;
  rocket.chooseNode = DefaultChooseNode;
  ObjectHooks.playerAircraft = [] { return player; };
  ObjectHooks.mainViewMode = [] { return mode; };
  // Reports two offsets with different x values, 1 carried and 4 in the cockpit, so the root's x
  // alone tells which was applied. The owner id equals the one given to owner above, which makes
  // this the player's own rocket.
  ObjectHooks.rocketMounting = [](SimEntity*, float carried[3], float cockpit[3], Shape** s, uint32_t* ownerId) {
    const float c[3] = {1, 2, 3}, k[3] = {4, 5, 6};
    std::memcpy(carried, c, sizeof c);
    std::memcpy(cockpit, k, sizeof k);
    *s = cockpitShape;
    *ownerId = 0x01000003;
    return 1;
  };
  // Mode 6 takes the two-triangle cockpit shape at x = 4, mode 0 the rocket's own model at the
  // carried x = 1, and mode 9 the same model with no offset.
  struct Case {
    int mode;
    int triangles;
    double x;  // translation of the root (the offset; the entity stands at 0)
  } cases[] = {{6, 2, 4}, {0, 1, 1}, {9, 1, 0}};
  for (auto c : cases) {
    mode = c.mode;
    DefaultDrawModel(&rocket, PassMain);
    EXPECT_EQ(objtest::SceneContext::Draws(), std::vector<int>{c.triangles}) << c.mode;
    EXPECT_NEAR(Root[3][0], c.x, 1e-9) << c.mode;
  }
  // Another aircraft's rocket in the cockpit view hangs at its carried offset.
  owner.id = 0x01000004;
  // The loop left the mode at 9, so the cockpit view is chosen again. With the owner's id changed,
  // the rocket falls back to its own one-triangle model.
  mode = 6;
  DefaultDrawModel(&rocket, PassMain);
  EXPECT_EQ(objtest::SceneContext::Draws(), std::vector<int>{1});
}

TEST_F(Structures, FragmentsOfPartsTheModelLacksAreNotDrawn) {
  // The model part that the hook reports for the fragment, changed between the draws below.
  static int32_t part;
  ObjectHooks.partCodeToModelPart = [](int32_t) { return part; };
  objtest::TestModel m;
  int root = m.Node(196, -1, {1});
  m.Node(77, root, {2});
  CallbackObject fragment;
  CallbackObject* f = &fragment;
  f->model = m.Build();
  f->animateNode = NoOp;
  f->position[2] = 10;
  part = 77;
  // The fragment pass draws in pass 1, where the default choice skips; a
  // fragment's own choice shows its part.
  f->chooseNode = [](void**, SimEntity*, ModelNode* n, int) { return n->partId == 77 ? 3 : 0; };
  FragmentDrawModel(f, PassMain);
  EXPECT_EQ(objtest::SceneContext::Draws(), std::vector<int>{2});
  // No node carries part 78, and part 0 further down likewise draws nothing; neither falls back to
  // the whole model.
  part = 78;
  FragmentDrawModel(f, PassMain);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  part = 0;
  FragmentDrawModel(f, PassMain);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  part = 77;
  Camera[0] = 2600;  // too far
  FragmentDrawModel(f, PassMain);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
}

// The marker stands at x = 10 with the eye at the origin, a heading of a quarter turn. Subtracting
// 1.57 leaves about 0.0008, which the tolerance of 1e-5 still tells from zero.
TEST_F(Structures, WaypointMarkerFacesTheCamera) {
  objtest::TestModel m;
  m.Node(196, -1, {1});
  MarkerEntity marker;
  marker.model = m.Build();
  marker.position[0] = 10;
  WaypointMarkerDrawModel(&marker, PassMain);
  EXPECT_NEAR(marker.yaw, 1.5707964f - 1.57f, 1e-5);
}

TEST_F(Structures, RocketFlameOnlyWhileTheMotorBurns) {
  static int burning = 1, flames = 0;
  ObjectHooks.rocketMotorBurning = [](SimEntity*) { return burning; };
  ObjectHooks.drawFlameSprites = [](SimEntity*, ModelNode*) { ++flames; };
  SimEntity rocket;
  ModelNode root{}, flame{}, body{};
  root.partId = 196;
  flame.partId = PartId("RocketFlm");
  body.partId = 5;
  ASSERT_NE(flame.partId, 0);
  EXPECT_EQ(RocketChooseNode(nullptr, &rocket, &root, PassTranslucent), ChoiceHide);
  // The flame is drawn through the hook from within the choice, which answers ChoiceSkip whether
  // the motor burns or not. Only the counter shows the difference.
  EXPECT_EQ(RocketChooseNode(nullptr, &rocket, &flame, PassTranslucent), ChoiceSkip);
  EXPECT_EQ(flames, 1);
  burning = 0;
  EXPECT_EQ(RocketChooseNode(nullptr, &rocket, &flame, PassTranslucent), ChoiceSkip);
  EXPECT_EQ(flames, 1);
  EXPECT_EQ(RocketChooseNode(nullptr, &rocket, &body, PassMain), ChoiceInherit);
  EXPECT_EQ(RocketChooseNode(nullptr, &rocket, &body, PassDamaged), ChoiceSkip);
}

// As the program installs the types: a rocket store's flame is drawn (its
// triangle and its quad) only while its motor burns.
TEST_F(Structures, ABurningRocketStoreShowsItsFlame) {
  // Must follow SetUp, which empties the hooks: the installed ones carry the store's motorBurning
  // to the choice and draw the flame.
  InstallObjectTypes();
  objtest::SceneContext::AddTexture("Gunblastg");
  objtest::SceneContext::AddTexture("FrontBlastg");
  StoreEntity rocket;
  ModelNode flame{};
  flame.partId = PartId("RocketFlm");
  GXPushMatrix();
  GXTranslate(3, 2, 10);  // off the line of sight: the flame is not edge-on
  objtest::SceneContext::Draws();
  rocket.motorBurning = 1;
  EXPECT_EQ(RocketChooseNode(nullptr, &rocket, &flame, PassTranslucent), ChoiceSkip);
  EXPECT_EQ(objtest::SceneContext::Draws(), (std::vector<int>{1, 2}));
  rocket.motorBurning = 0;
  EXPECT_EQ(RocketChooseNode(nullptr, &rocket, &flame, PassTranslucent), ChoiceSkip);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  GXPopMatrix();
  // The fixture's TearDown resets only ObjectHooks, so the entity callbacks installed here are
  // cleared by hand.
  ClearEntityCallbacks();
}

TEST_F(Structures, TranslucentNodeRecordIsUndoneByItsHook) {
  GXMaterial* top = GXCurrent->materialTop;
  void* post = nullptr;
  // The choice changes the material, blending and depth writing at once, and hands back through
  // post the function that undoes them.
  EXPECT_EQ(DrawNodeTranslucent(&post, nullptr, nullptr), ChoiceShow);
  EXPECT_FLOAT_EQ(GXCurrent->materialTop->diffuse[3], 0.25f);
  EXPECT_EQ(GXGetState(GXStateBlendMode), 2);
  EXPECT_EQ(GXGetState(GXStateDepthWrite), 0);
  // Stops the test on a null pointer, because the next statement calls through it.
  ASSERT_NE(post, nullptr);
  reinterpret_cast<PostDrawFn>(post)(nullptr, nullptr, PassTranslucent);
  EXPECT_EQ(GXCurrent->materialTop, top);
  EXPECT_EQ(GXGetState(GXStateBlendMode), 0);
  EXPECT_EQ(GXGetState(GXStateDepthWrite), 1);
}

}  // namespace
