// The model-tree walk on the recording back end: which meshes a choice
// draws (told apart by their triangle counts), the pose order, the texture
// binding and the canopy choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "core/world/entity.h"
#include "core/text/settings.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "tests/objects/model_fixture.h"

namespace {

using objtest::SceneContext;
using objtest::TestModel;

// Walks small hand-built models and reads the result from the recording back end. In the fixture
// the entity's chooser looks up each node in this table and logs the ids it was asked about, so a
// test fills the table, draws, and compares triangle counts with the meshes it expects. The pose
// tests instead capture the model matrix and compare it with one built by explicit calls. Table,
// log and hook counter are shared statics, which SetUp clears before each test.
std::map<int32_t, int>& Choices() {
  static std::map<int32_t, int> c;
  return c;
}
std::vector<int32_t>& Asked() {
  static std::vector<int32_t> a;
  return a;
}
int PostRuns = 0;
void CountPost(SimEntity*, ModelNode*, int) { ++PostRuns; }

// A node missing from the table answers 0 and follows its parent. Only node 10 gets a post-draw
// hook, whatever its choice.
int TableChoice(void** out, SimEntity*, ModelNode* node, int) {
  Asked().push_back(node->partId);
  auto it = Choices().find(node->partId);
  if (node->partId == 10) SetPostDraw(out, CountPost);
  return it == Choices().end() ? 0 : it->second;
}

struct Walk : ::testing::Test {
  SceneContext gx;
  SimEntity entity;
  void SetUp() override {
    Choices().clear();
    Asked().clear();
    PostRuns = 0;
    ObjectHooks = {};
    entity.chooseNode = TableChoice;
    entity.animateNode = NoOp;
    // Each test has its own graphics context, so textures remembered from an earlier one must not
    // be reused.
    ForgetModelTextures();
  }
  void TearDown() override { ObjectHooks = {}; }
};

// Each mesh has its own triangle count from 1 to 16, so the log reads as a list of meshes. Missing
// are 2 and 3 (skipped), 4 (group), 6 and 7 (hidden), 10 and 11 (flame point) and 13 (second
// untextured mesh).
TEST_F(Walk, ChoicesModesGroupsAndMeshes) {
  TestModel m;
  m.Bitmaps({"skin"});
  int root = m.Node(196, -1, {1});
  int a = m.Node(10, root, {2});          // choice 1: skipped, its hook still runs
  m.Node(20, a, {3});
  int g = m.Node(0x10005, root, {4});     // a group shows, but not its own mesh
  m.Node(11, g, {5});
  int h = m.Node(12, root, {6});          // hidden ...
  m.Node(13, h, {7});                     // ... inherits hidden
  int h2 = m.Node(14, h, {8});            // ... but a child's 3 shows its subtree
  m.Node(15, h2, {9});
  int f = m.Node(0x20001, root, {10});    // a flame point: never drawn, not visited
  m.Node(21, f, {11});
  m.Node(16, root, {12, 13});             // untextured: the first mesh only
  m.Node(17, root, {14, 15, 16}, {0, 255, 7});  // textured: every mesh
  Choices() = {{10, 1}, {0x10005, 3}, {12, 2}, {14, 3}};
  DrawModel(&entity, m.Build(), PassMain);
  EXPECT_EQ(SceneContext::Draws(), (std::vector<int>{1, 5, 8, 9, 12, 14, 15, 16}));
  // Node 10 is skipped, yet its hook runs, and only once.
  EXPECT_EQ(PostRuns, 1);
  // Absence from the log shows that the walk never entered these subtrees. Node 13 is different:
  // it is visited, but hidden.
  for (int32_t never : {20, 21}) EXPECT_EQ(std::count(Asked().begin(), Asked().end(), never), 0) << never;
  EXPECT_EQ(GXCurrent->matrixStacks[GXStackModel].depth, 0);
}

TEST_F(Walk, TexturesComeFromTheShapesNamesWithinBounds) {
  TestModel m;
  m.Bitmaps({"skin"});
  SceneContext::AddTexture("skin");
  int root = m.Node(196, -1, {1}, {0});
  m.Node(17, root, {2, 3}, {0, 7});  // index 7 lies beyond the one name
  Shape* s = m.Build();
  DrawModel(&entity, s, PassMain);
  std::vector<std::string> loaded;
  // The log is read directly here because Draws would empty it.
  for (const GXNullCall& c : GXNullState().calls) {
    if (c.slot == GXNullLoadTextureBMP) loaded.push_back(c.text);
  }
  // Two meshes use index 0, yet the bitmap is loaded once.
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], "skin");
  // The handle is kept in the mesh.
  EXPECT_NE(s->root->meshes->texture, nullptr);
  EXPECT_NE(s->root->meshes->texture, &GXCurrent->nullTexture);
  // An index past the names leaves the texture null instead of reading beyond the array.
  EXPECT_EQ(s->root->child->meshes->next->texture, nullptr);
  EXPECT_EQ(MeshBitmapName(s, s->root->child->meshes->next), nullptr);
}

TEST_F(Walk, DefaultChoiceDrawsOnlyTheMainPass) {
  TestModel m;
  int root = m.Node(196, -1, {1});
  m.Node(5, root, {2});
  Shape* s = m.Build();
  // Without an entity there is no chooser to ask, so the default choice applies.
  DrawModel(nullptr, s, PassMain);
  EXPECT_EQ(SceneContext::Draws(), (std::vector<int>{1, 2}));
  DrawModel(nullptr, s, PassDamaged);
  EXPECT_TRUE(SceneContext::Draws().empty());
  entity.chooseNode = nullptr;  // an entity without a chooser gets the default
  DrawModel(&entity, s, PassTranslucent);
  EXPECT_TRUE(SceneContext::Draws().empty());
}

GXMatrix Captured;
// Used as the animate hook, this records the matrix at the moment the pose code calls it.
void CaptureMatrix(SimEntity*, ModelNode*) { std::memcpy(Captured, GXCurrent->currentMatrix, sizeof Captured); }

// The model matrix after posing `node` of a one-node model.
void Pose(SimEntity* e, ModelNode* node) {
  // Starting from identity leaves only the node's own pose in the matrix. With no entity there is
  // no hook to capture it, so it is copied here, before the pop discards it.
  GXPushIdentity();
  ApplyNodePose(e, node);
  if (!e) CaptureMatrix(nullptr, node);
  GXPopMatrix();
}

// Builds the reference from the same identity start, so both matrices can be compared entry by
// entry.
void Expected(GXMatrix out, const std::function<void()>& ops) {
  GXPushIdentity();
  ops();
  std::memcpy(out, GXCurrent->currentMatrix, sizeof(GXMatrix));
  GXPopMatrix();
}

void ExpectSame(const GXMatrix a, const GXMatrix b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], 1e-9) << r << "," << c;
}

// Every offset and angle is different, so a swapped axis or order changes the result. The hook
// sees the rest pose already applied, which fixes its place at the end.
TEST_F(Walk, PoseOrder) {
  entity.animateNode = CaptureMatrix;
  entity.position[0] = 1;
  entity.position[1] = 2;
  entity.position[2] = 3;
  entity.yaw = 0.3f;
  entity.pitch = 0.2f;
  entity.roll = 0.1f;
  ModelNode n{};
  n.partId = 196;
  n.offsetX = 4;
  n.offsetY = 5;
  n.offsetZ = 6;
  n.rotationX = 0.5f;  // rest yaw
  n.rotationY = 0.6f;  // rest pitch
  n.rotationZ = 0.7f;  // rest roll
  GXMatrix want;
  Pose(&entity, &n);
  Expected(want, [] {
    GXTranslate(1, 2, 3);
    GXRotateY(0.3f);
    GXRotateX(-0.2f);
    // Entity pitch and roll are negated, while the rest angles below keep their sign. The orders
    // differ too: yaw, pitch, roll here, but yaw, roll, pitch at rest.
    GXRotateZ(-0.1f);
    GXTranslate(4, 5, 6);
    GXRotateY(0.5f);
    GXRotateZ(0.7f);
    GXRotateX(0.6f);
  });
  ExpectSame(Captured, want);
  // Rotate first, then translate; a cockpit root turns but does not move.
  n.flags = NodeFlagRotateFirst;
  // This root takes the entity's angles without its position, so the expected list has no
  // translation by 1, 2, 3.
  n.partId = 238;
  Pose(&entity, &n);
  Expected(want, [] {
    GXRotateY(0.3f);
    GXRotateX(-0.2f);
    GXRotateZ(-0.1f);
    GXRotateY(0.5f);
    GXRotateZ(0.7f);
    GXRotateX(0.6f);
    GXTranslate(4, 5, 6);
  });
  ExpectSame(Captured, want);
  // Another node of the entity takes no entity pose.
  n.partId = 7;
  n.flags = 0;
  Pose(&entity, &n);
  Expected(want, [] {
    GXTranslate(4, 5, 6);
    GXRotateY(0.5f);
    GXRotateZ(0.7f);
    GXRotateX(0.6f);
  });
  ExpectSame(Captured, want);
}

TEST_F(Walk, RestAnglesBelowAThousandthAreNotIssued) {
  ModelNode n{};
  n.partId = 7;
  GXMatrix identity;
  Expected(identity, [] {});
  // Both signs are tried because the limit applies to the size of the angle. A rotation by 0.0009
  // would exceed the 1e-9 tolerance, so issuing it would be noticed.
  for (float a : {0.0009f, -0.0009f}) {
    n.rotationX = n.rotationY = n.rotationZ = a;
    Pose(nullptr, &n);
    ExpectSame(Captured, identity);
  }
  n.rotationX = 0.0011f;
  n.rotationY = n.rotationZ = 0;
  Pose(nullptr, &n);
  // A turn about Y puts its sine in this entry, so a value other than zero proves that 0.0011 was
  // issued.
  EXPECT_NE(Captured[0][2], 0.0);
}

// Nonzero refuses the node.
int SkipSeven(int, ModelNode* node) { return node->partId == 7; }

TEST_F(Walk, MaskedWalkSkipsFlaggedAndTestedNodes) {
  TestModel m;
  int root = m.Node(238, -1, {1});
  int a = m.Node(5, root, {2});
  m.At(a).flags = NodeFlagSkipMasked;  // skipped with its subtree ...
  m.Node(6, a, {3});
  m.Node(7, root, {4});                 // refused by the test, with its subtree
  m.Node(8, root, {5});                 // ... its siblings still follow
  Shape* s = m.Build();
  // The cache outlives a single walk, so it is reset to keep earlier draws from affecting this
  // one.
  ResetMaskedDrawCache();
  DrawModelTreeMasked(s->root, 0, SkipSeven, s, 0, 1, 37, 0);
  EXPECT_EQ(SceneContext::Draws(), (std::vector<int>{1, 5}));
  EXPECT_EQ(GXCurrent->matrixStacks[GXStackModel].depth, 0);
}

TEST_F(Walk, ANodeThatIsItsOwnChildDrawsABoundedWalk) {
  TestModel m;
  m.Node(196, -1, {1});
  Shape* s = m.Build();
  // Set after Build, which would overwrite the link. The walk must stop at the depth limit,
  // drawing the one triangle once per level, and still pop every matrix it pushed.
  s->nodes[0].child = &s->nodes[0];
  DrawModel(&entity, s, PassMain);
  EXPECT_EQ(SceneContext::Draws(), std::vector<int>(size_t(ModelTreeMaxDepth), 1));
  EXPECT_EQ(GXCurrent->matrixStacks[GXStackModel].depth, 0);
  ResetMaskedDrawCache();
  // No test function is given, so no node is refused and the depth limit alone ends this walk.
  DrawModelTreeMasked(s->root, 0, nullptr, s, 0, 1, 37, 0);
  EXPECT_EQ(SceneContext::Draws(), std::vector<int>(size_t(ModelTreeMaxDepth), 1));
  EXPECT_EQ(GXCurrent->matrixStacks[GXStackModel].depth, 0);
}

TEST_F(Walk, CanopyChoicesOnlyInTheCockpitView) {
  static int mode = 0;
  ObjectHooks.mainViewMode = [] { return mode; };
  TestModel m;
  m.Bitmaps({"glass"});
  int root = m.Node(196, -1);
  m.Node(30, root, {1}, {0});
  Shape* s = m.Build();
  ModelNode* glass = s->root->child;
  void* post = nullptr;
  // Blending is switched on first, so the two skips below can only come from the view mode.
  GXCurrent->caps[capAlphaBlend] = 1;
  EXPECT_EQ(CanopyGlassChooseNode(&post, &entity, glass), ChoiceSkip);
  EXPECT_EQ(CanopyOverlayChooseNode(&post, &entity, glass, PartId("Crack_Front_Grp")), ChoiceSkip);
  // From here the hook reports the cockpit view.
  mode = 6;
  // The glass choice changes the material and texture stacks, and its post-draw hook restores
  // them. Both are noted beforehand for comparison.
  GXMaterial* top = GXCurrent->materialTop;
  const int depth = GXCurrent->matrixStacks[GXStackTexture].depth;
  ASSERT_EQ(CanopyGlassChooseNode(&post, &entity, glass), ChoiceShow);
  EXPECT_EQ(GXGetState(GXStateBlendMode), 2);
  EXPECT_FLOAT_EQ(GXCurrent->materialTop->diffuse[3], 0.5f);
  // No tree walk runs here, so the test calls the hook itself. After each ChoiceShow this is
  // needed to keep the stacks balanced for the next check.
  reinterpret_cast<PostDrawFn>(post)(&entity, glass, PassTranslucent);
  EXPECT_EQ(GXCurrent->materialTop, top);
  EXPECT_EQ(GXCurrent->matrixStacks[GXStackTexture].depth, depth);
  EXPECT_EQ(GXCurrent->currentStack, &GXCurrent->matrixStacks[GXStackModel]);
  // Blood needs the Gore setting; the cracks do not.
  Settings.Gore = 0;
  // A refused overlay must leave nothing pushed, since its hook is not called here.
  EXPECT_EQ(CanopyOverlayChooseNode(&post, &entity, glass, PartId("Blood_L_Grp")), ChoiceSkip);
  ASSERT_EQ(CanopyOverlayChooseNode(&post, &entity, glass, PartId("Crack_Front_Grp")), ChoiceShow);
  reinterpret_cast<PostDrawFn>(post)(&entity, glass, PassTranslucent);
  EXPECT_EQ(GXCurrent->materialTop, top);
  Settings.Gore = 1;
  ASSERT_EQ(CanopyOverlayChooseNode(&post, &entity, glass, PartId("Blood_L_Grp")), ChoiceShow);
  reinterpret_cast<PostDrawFn>(post)(&entity, glass, PassTranslucent);
  // Without alpha blending nothing shows.
  GXCurrent->caps[capAlphaBlend] = 0;
  EXPECT_EQ(CanopyGlassChooseNode(&post, &entity, glass), ChoiceSkip);
  // The variable is static and would otherwise keep the cockpit view if the test ran again.
  mode = 0;
}

}  // namespace
