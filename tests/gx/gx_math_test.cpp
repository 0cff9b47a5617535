/*
 * Checks the GX matrix stacks, cached matrix products, projection, culling, and vector and plane
 * helpers against values worked out by hand or against an inverse that must undo the forward step.
 * The GXMath tests run inside a begun scene and read or write the context's stacks, current matrix
 * and product bits directly; the GXVectors and GXPlanes tests need no context. Matrix calls act on
 * the stack selected last, so a test that needs the view or model stack selects it before issuing
 * transforms. Points are row vectors and the translation sits in matrix row 3, which fixes the
 * order of the products formed here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/gx/gx_null_context.h"

namespace {

const float kPi = 3.14159265358979f;

// Compares only the upper left 3x3 block, so matrices that still carry a translation can be
// checked for their rotation alone.
void ExpectIdentity3(const GXMatrix m, double tolerance) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(i == j ? 1.0 : 0.0, m[i][j], tolerance) << i << "," << j;
}

// Compares all sixteen entries, translation row and last column included. A tolerance of 0 demands
// exact values.
void ExpectIdentity4(const GXMatrix m, double tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(i == j ? 1.0 : 0.0, m[i][j], tolerance) << i << "," << j;
}

class GXMath : public ::testing::Test {
 protected:
  NullContext c;
  // A fatal assertion here keeps the test body from running on a context that did not start. The
  // scene bounds are inclusive pixels, so the viewport centre is (319.5, 239.5), which the
  // projection tests rely on.
  void SetUp() override {
    ASSERT_EQ(1, c.started);
    GXBeginScene(0, 0, 639, 479);
  }
};

TEST_F(GXMath, PushPopKeepsTopAndInverseAndClearsProducts) {
  GXSelectMatrixStack(GXStackModel);
  GXRotateY(0.3f);
  GXTranslate(1, 2, 3);
  GXVec4 p{0, 0, 0, 1}, q;
  GXInverseTransformPoint(&q, &p);  // makes the inverse valid
  GXMatrixStack& s = c->matrixStacks[GXStackModel];
  GXMatrix top, inv;
  // The copies are taken at depth 0 so that they can be compared byte for byte after a push, a
  // change and a pop.
  std::memcpy(top, s.matrices[0], sizeof top);
  std::memcpy(inv, s.inverses[0], sizeof inv);

  // An arbitrary marker rather than a real set of products; it only shows which calls leave the
  // bits alone.
  c->validProducts = 5;
  GXPushMatrix();
  EXPECT_EQ(1, s.depth);
  EXPECT_EQ(5, c->validProducts);  // a push changes no value
  // This compares row addresses, not numbers: the current matrix must be the new top entry itself,
  // so that later transforms write into the stack.
  EXPECT_EQ(s.matrices[1][0], c->currentMatrix[0]);
  GXScale(2, 2, 2);
  GXPopMatrix();
  EXPECT_EQ(0, s.depth);
  EXPECT_EQ(0, c->validProducts);
  EXPECT_EQ(0, std::memcmp(top, s.matrices[0], sizeof top));
  EXPECT_EQ(0, std::memcmp(inv, s.inverses[0], sizeof inv));
  // The inverse kept at this level is still valid after the pop, so it need not be computed again.
  EXPECT_EQ(0, s.stale[0]);
  EXPECT_EQ(s.matrices[0][0], c->currentMatrix[0]);
}

// Index 4 is past the last stack. The call leaves the selection as it was, yet still clears the
// product bits, here from 7 to 0.
TEST_F(GXMath, SelectingAnUnknownStackKeepsTheCurrentOne) {
  GXSelectMatrixStack(GXStackView);
  c->validProducts = 7;
  GXSelectMatrixStack(4);
  EXPECT_EQ(&c->matrixStacks[GXStackView], c->currentStack);
  EXPECT_EQ(0, c->validProducts);
}

TEST_F(GXMath, PushesBeyondSixteenAndPopsBelowOneAreRefused) {
  GXSelectMatrixStack(GXStackModel);
  GXMatrixStack& s = c->matrixStacks[GXStackModel];
  // Entry 0 is in use from the start, so 15 pushes take the depth from 0 to 15 and fill all 16
  // entries.
  for (int i = 0; i < 15; ++i) GXPushIdentity();
  EXPECT_EQ(15, s.depth);
  EXPECT_TRUE(CapturedReports().empty());
  GXMatrix m = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
  GXPushMatrix();
  GXPushLoadMatrix(m);
  GXPushIdentity();
  EXPECT_EQ(15, s.depth);
  // Each of the three kinds of push makes its own report and leaves the depth at 15.
  EXPECT_EQ(3u, CapturedReports().size());
  EXPECT_EQ("GX: matrix stack full (16 entries), push refused", CapturedReports()[0]);
  for (int i = 0; i < 15; ++i) GXPopMatrix();
  EXPECT_EQ(0, s.depth);
  GXPopMatrix();
  EXPECT_EQ(0, s.depth);
  EXPECT_EQ("GX: matrix stack empty, pop refused", CapturedReports().back());
}

TEST_F(GXMath, PerspectiveStoresNearAndFarAndScalesNearBelowOne) {
  struct Case { float fov, aspect, n, f, nearZ, farZ; };
  // A near distance below 1 is raised to 1 and the far distance grows by the same factor: 0.15
  // becomes 1 and 75 / 0.15 = 500. The first case has near above 1 and is stored unchanged.
  const Case cases[] = {{kPi / 2, 4.0f / 3, 1.8f, 2.4f, 1.8f, 2.4f}, {kPi / 2, 4.0f / 3, 0.15f, 75.0f, 1.0f, 500.0f}};
  for (const Case& k : cases) {
    GXResetMatrixStacks();
    GXPerspective(k.fov, k.aspect, k.n, k.f);
    EXPECT_NEAR(k.nearZ, c->nearZ, 1e-4);
    EXPECT_NEAR(k.farZ, c->farZ, 1e-2);
    EXPECT_NEAR(k.aspect, c->aspect, 1e-5);
    EXPECT_NEAR(k.fov, c->fovY, 1e-5);
    EXPECT_EQ(0, c->validProducts);
  }
}

TEST_F(GXMath, ProjectedPointsLandOnTheViewport) {
  // Projection stack current after the scene reset; model and view identity.
  GXPerspective(kPi / 2, 4.0f / 3, 2.0f, 100.0f);
  struct Case { GXVec4 in; int ok; float x, y, z; };
  // With a 90 degree field of view the half height of the view equals the depth, and the half
  // width is 4/3 of it. At depth 10 the point (13.33, 10) is therefore the corner. Eye y points up
  // while screen y grows downwards, so the top is 0.
  const Case cases[] = {
      {{0, 0, 2, 1}, 1, 319.5f, 239.5f, 0.0f},             // centre of the near plane
      {{0, 0, 100, 1}, 1, 319.5f, 239.5f, 1.0f},           // centre of the far plane
      {{4.0f / 3 * 10, 10, 10, 1}, 1, 639.0f, 0.0f, -1},   // right top corner (depth not checked)
      {{-4.0f / 3 * 10, -10, 10, 1}, 1, 0.0f, 479.0f, -1}, // left bottom corner
      {{0, 0, 1, 1}, 0, 0, 0, 0},                          // nearer than the near plane
  };
  for (const Case& k : cases) {
    GXVec4 out{};
    ASSERT_EQ(k.ok, GXProjectPoint(&out, &k.in)) << k.in.z;
    if (!k.ok) continue;
    EXPECT_NEAR(k.x, out.x, 1e-3);
    EXPECT_NEAR(k.y, out.y, 1e-3);
    if (k.z >= 0) {
      EXPECT_NEAR(k.z, out.z, 1e-5);
    }
    // The output w is the reciprocal of the eye depth, which equals the input z because model and
    // view are identity.
    EXPECT_NEAR(1.0f / k.in.z, out.w, 1e-6);
  }
  EXPECT_TRUE(c->validProducts & GXValidModelViewProjection);
  // Beyond the far plane: in view for GXProjectPoint (depth clamped), not in range.
  GXVec4 far{0, 0, 200, 1}, out{};
  EXPECT_EQ(1, GXProjectPoint(&out, &far));
  EXPECT_EQ(1.0f, out.z);
  EXPECT_EQ(0, GXProjectPointInRange(&out, &far));
}

TEST_F(GXMath, SphereCulling) {
  GXPerspective(kPi / 2, 1.0f, 2.0f, 100.0f);
  struct Case { GXVec3 centre; float radius; int visible; };
  // The radius is padded by 2 %: 0.5 reaches 0.51, so a centre at 1.495 still touches the near
  // plane at 2 and one at 1.485 does not. At depth 10 the sides of the 90 degree cone lie at 10,
  // between the 9 and 11 used here.
  const Case cases[] = {
      {{0, 0, 2.0f - 1.01f * 0.5f}, 0.5f, 1},  // 1.01 r in front of the near plane
      {{0, 0, 2.0f - 1.03f * 0.5f}, 0.5f, 0},  // just beyond the 2 % margin
      {{0, 0, 100.5f}, 1.0f, 1},
      {{0, 0, 103.0f}, 1.0f, 0},
      {{-9, 0, 10}, 0.01f, 1},   // inside the left edge (45 degrees)
      {{-11, 0, 10}, 0.01f, 0},  // outside it
      {{0, 11, 10}, 0.01f, 0},   // above the top edge
  };
  for (const Case& k : cases) EXPECT_EQ(k.visible, GXSphereInView(&k.centre, k.radius)) << k.centre.x << " " << k.centre.z;
}

TEST_F(GXMath, SidePlanesKeepTheirShapeWhenNearIsBelowOne) {
  // The near scale of 1/0.15 must not narrow the cone: a point at 42 degrees
  // off the axis stays visible, one at 48 degrees does not.
  GXPerspective(kPi / 2, 1.0f, 0.15f, 75.0f);
  // The stored near distance is 1 here and far is 500, so depth 10 is well inside both and only
  // the side planes decide.
  GXVec3 inside{-9, 0, 10}, outside{-11, 0, 10}, above{0, 9, 10};
  EXPECT_EQ(1, GXSphereInView(&inside, 0.01f));
  EXPECT_EQ(1, GXSphereInView(&above, 0.01f));
  EXPECT_EQ(0, GXSphereInView(&outside, 0.01f));
}

// The codes output is the OR of the corners' outcodes, while the return value depends on their
// AND: a box is rejected only when all its corners lie outside one common plane. The bits seen
// here are 1 for left, 16 for near and 32 for far.
TEST_F(GXMath, BoxInViewOrsAndAndsTheCornerOutcodes) {
  GXPerspective(kPi / 2, 1.0f, 2.0f, 100.0f);
  // Starting from -1 shows that a box wholly in view has its codes written as 0 rather than left
  // alone.
  int codes = -1;
  GXVec3 a{-1, -1, 10}, b{1, 1, 12};
  EXPECT_EQ(1, GXBoxInView(&codes, &a, &b));
  EXPECT_EQ(0, codes);
  GXVec3 c0{-20, -1, 10}, c1{0, 1, 12};  // crosses the left plane
  EXPECT_EQ(1, GXBoxInView(&codes, &c0, &c1));
  // The corners at x = -20 set the left bit and those at x = 0 do not, so the OR is 1 but the AND
  // is 0 and the box stays visible.
  EXPECT_EQ(1, codes);
  GXVec3 d0{-40, -1, 10}, d1{-30, 1, 12};  // wholly left
  EXPECT_EQ(0, GXBoxInView(&codes, &d0, &d1));
  GXVec3 e0{-1, -1, 0.5f}, e1{1, 1, 1};  // wholly before the near plane
  EXPECT_EQ(0, GXBoxInView(&codes, &e0, &e1));
  // Only the near bit is tested, because at depth 0.5 the corners at x and y of 1 or -1 are
  // outside the side planes too.
  EXPECT_EQ(16, codes & 16);

  // Beyond the far plane: culled while the far plane is in force, in view
  // (and without the far bit) once the clip mask leaves it out.
  GXVec3 f0{-1, -1, 150}, f1{1, 1, 160};
  EXPECT_EQ(0, GXBoxInView(&codes, &f0, &f1));
  EXPECT_EQ(32, codes & 32);
  GXPushClipControl();
  // 255 & ~32 keeps every bit but the far one. The push before and the pop after confine this mask
  // to the one check.
  GXSetClipControl(0, 255 & ~32);
  EXPECT_EQ(1, GXBoxInView(&codes, &f0, &f1));
  EXPECT_EQ(0, codes & 32);
  GXPopClipControl();
}

TEST_F(GXMath, InvertAffineRefusesNearSingularBlocks) {
  GXMatrix d;
  // The filler value shows that a refused inversion leaves the destination untouched.
  for (auto& row : d)
    for (double& v : row) v = 7.0;
  const GXMatrix singular = {{1e-20, 0, 0, 0}, {0, 1e-20, 0, 0}, {0, 0, 1e-21, 0}, {5, 6, 7, 1}};  // det 1e-61
  EXPECT_EQ(0, GXInvertAffine(d, singular));
  for (auto& row : d)
    for (double v : row) EXPECT_EQ(7.0, v);
  // The two determinants, 1e-61 and 1e-59, bracket the limit below which the routine refuses. The
  // inverse of 1e-19 is 1e19, so the tolerance of 1e7 is a relative 1e-12.
  const GXMatrix small = {{1e-20, 0, 0, 0}, {0, 1e-20, 0, 0}, {0, 0, 1e-19, 0}, {0, 0, 0, 1}};  // det 1e-59
  EXPECT_EQ(1, GXInvertAffine(d, small));
  EXPECT_NEAR(1e19, d[2][2], 1e7);
}

TEST_F(GXMath, InvertGeneralGivesIdentityForASingularMatrix) {
  GXMatrix d;
  // The second row is twice the first, so the determinant is 0. Unlike the affine routine, this
  // one overwrites the destination on failure, with an exact identity.
  const GXMatrix singular = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  EXPECT_EQ(0, GXInvertGeneral(d, singular));
  ExpectIdentity4(d, 0);
}

TEST_F(GXMath, BothInversesUndoTheMatrix) {
  GXSelectMatrixStack(GXStackModel);
  GXTranslate(3, -4, 5);
  GXRotateX(0.4f);
  GXRotateZ(-1.1f);
  GXScale(2, 3, 0.5f);
  GXMatrix m, inv, product;
  std::memcpy(m, c->currentMatrix, sizeof m);
  for (auto invert : {GXInvertAffine, GXInvertGeneral}) {
    ASSERT_EQ(1, invert(inv, m));
    GXMatrixMultiply(product, m, inv);
    ExpectIdentity4(product, 1e-12);
  }
  // In place, for the affine routine.
  GXMatrix same;
  std::memcpy(same, m, sizeof m);
  // Source and destination are the same matrix, so the routine must not read entries that it has
  // already overwritten.
  ASSERT_EQ(1, GXInvertAffine(same, same));
  GXMatrixMultiply(product, m, same);
  ExpectIdentity4(product, 1e-12);
  // A projection needs the general routine.
  GXSelectMatrixStack(GXStackProjection);
  GXPerspective(1.0f, 1.5f, 2.0f, 50.0f);
  ASSERT_EQ(1, GXInvertGeneral(inv, c->currentMatrix));
  GXMatrixMultiply(product, c->currentMatrix, inv);
  ExpectIdentity4(product, 1e-9);
}

TEST_F(GXMath, InverseIsComputedLazilyAndOnlyWhenStale) {
  GXSelectMatrixStack(GXStackModel);
  GXMatrixStack& s = c->matrixStacks[GXStackModel];
  EXPECT_EQ(0, s.stale[0]);
  GXTranslate(1, 2, 3);
  EXPECT_EQ(1, s.stale[0]);
  GXVec4 p{1, 2, 3, 1}, q;
  GXInverseTransformPoint(&q, &p);
  EXPECT_EQ(0, s.stale[0]);
  EXPECT_NEAR(0.0f, q.x, 1e-6);
  EXPECT_NEAR(0.0f, q.y, 1e-6);
  EXPECT_NEAR(0.0f, q.z, 1e-6);
  EXPECT_EQ(1.0f, q.w);
  // A valid inverse is used as it stands, not computed again.
  s.inverses[0][3][0] = 100;
  GXInverseTransformPoint(&q, &p);
  EXPECT_NEAR(101.0f, q.x, 1e-4);
}

TEST_F(GXMath, OperationsApplyInReverseOrderToThePoint) {
  // Translate issued last acts first: (1,0,0) -> (2,0,0) -> rotated about y
  // by 90 degrees -> (0,0,-2).
  GXSelectMatrixStack(GXStackModel);
  GXRotateY(kPi / 2);
  GXTranslate(1, 0, 0);
  GXVec3 p{1, 0, 0};
  GXVec4 q;
  // The point multiplies from the left, so the current matrix is translation times rotation: each
  // new operation goes in front of the earlier ones and meets the point first.
  GXTransformPoint(&q, &p, c->currentMatrix);
  EXPECT_NEAR(0.0f, q.x, 1e-6);
  EXPECT_NEAR(-2.0f, q.z, 1e-6);
}

TEST_F(GXMath, CameraDecomposesBackIntoItsPose) {
  struct Pose { float x, y, z, roll, pitch, yaw; };
  // Pitch stays within a quarter turn and roll and yaw within a half turn. Beyond that, another
  // set of angles describes the same rotation and the comparison could fail on a correct result.
  const Pose poses[] = {{0, 0, 0, 0, 0, 0}, {10, 20, -30, 0.3f, -0.5f, 2.0f}, {-5, 1, 7, -1.2f, 1.1f, -2.9f}};
  for (const Pose& p : poses) {
    GXResetMatrixStacks();
    GXSelectMatrixStack(GXStackView);
    GXSetCamera(p.x, p.y, p.z, p.roll, p.pitch, p.yaw);
    float x, y, z, roll, pitch, yaw;
    GXDecomposeMatrix(&x, &y, &z, &roll, &pitch, &yaw);
    EXPECT_NEAR(p.x, x, 1e-4);
    EXPECT_NEAR(p.y, y, 1e-4);
    EXPECT_NEAR(p.z, z, 1e-4);
    EXPECT_NEAR(p.roll, roll, 1e-5);
    EXPECT_NEAR(p.pitch, pitch, 1e-5);
    EXPECT_NEAR(p.yaw, yaw, 1e-5);
    // The eye lands at the origin of eye space.
    GXVec3 eye{p.x, p.y, p.z};
    GXVec4 e;
    GXTransformPoint(&e, &eye, c->currentMatrix);
    EXPECT_NEAR(0.0f, std::fabs(e.x) + std::fabs(e.y) + std::fabs(e.z), 1e-4);
  }
}

TEST_F(GXMath, BillboardsFaceTheCameraWithOrWithoutItsRoll) {
  const float roll = 0.7f;
  GXSelectMatrixStack(GXStackView);
  GXSetCamera(3, 4, 5, roll, 0.4f, -1.3f);
  GXMatrix view, product;
  std::memcpy(view, c->currentMatrix, sizeof view);

  GXSelectMatrixStack(GXStackModel);
  GXTranslate(8, 9, 10);
  // This takes its rotation from the view stack, so the camera has to be set before the call,
  // although the result goes into the current model matrix.
  GXLoadViewRotationInverse();
  EXPECT_EQ(8.0, c->currentMatrix[3][0]);  // the position stays
  EXPECT_EQ(10.0, c->currentMatrix[3][2]);
  GXMatrixMultiply(product, c->currentMatrix, view);
  // Only the rotation block can be identity, since both the model and the view carry a
  // translation.
  ExpectIdentity3(product, 1e-6);

  GXLoadViewRotationInverseNoRoll();
  GXMatrixMultiply(product, c->currentMatrix, view);
  // What is left is the camera's roll alone.
  EXPECT_NEAR(std::cos(roll), product[0][0], 1e-6);
  // For row vectors, a roll of 0.7 puts (cos, sin) = (0.765, 0.644) in the first row. The 1 at
  // [2][2] shows that no pitch or yaw remains.
  EXPECT_NEAR(std::sin(roll), product[0][1], 1e-6);
  EXPECT_NEAR(1.0, product[2][2], 1e-6);
}

TEST_F(GXMath, CachedProductsFollowTheirBits) {
  GXPerspective(kPi / 2, 1.0f, 2.0f, 100.0f);
  GXSelectMatrixStack(GXStackView);
  GXSetCamera(1, 2, 3, 0, 0.2f, 0.5f);
  GXSelectMatrixStack(GXStackModel);
  GXTranslate(4, 5, 6);
  GXUpdateModelViewProjection();
  GXUpdateEyeToModel();
  GXUpdateInverseModel();
  GXUpdateClipToWorld();
  // An exact comparison, not a mask test: the four updates set their own bits, keep each other's,
  // and set no further ones.
  EXPECT_EQ(GXValidModelViewProjection | GXValidEyeToModel | GXValidInverseModel | GXValidClipToWorld,
            c->validProducts);
  // eyeToModel undoes model x view.
  GXMatrix mv, product;
  // Model goes on the left of view because a row vector meets the model matrix first.
  GXMatrixMultiply(mv, c->matrixStacks[GXStackModel].matrices[0], c->matrixStacks[GXStackView].matrices[0]);
  GXMatrixMultiply(product, mv, c->eyeToModel);
  ExpectIdentity4(product, 1e-9);
  // A world point projected through the world path and the model path agree.
  GXVec4 world{4, 5, 26, 1}, model{0, 0, 20, 1}, a, b;
  ASSERT_EQ(1, GXProjectWorldPoint(&a, &world));
  ASSERT_EQ(1, GXProjectPoint(&b, &model));
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
  // This bit was not among the four above; projecting a world point builds the product on demand.
  EXPECT_TRUE(c->validProducts & GXValidViewProjection);
  // A scale by 1 alters no value, yet the bits are cleared: the operation itself invalidates the
  // products, with no comparison of the matrices.
  GXScale(1, 1, 1);
  EXPECT_EQ(0, c->validProducts);
}

// Pushing a loaded matrix or identity changes the top, so a projection right
// after it must not use the product cached from the matrix underneath.
TEST_F(GXMath, PushedMatricesDoNotReuseTheCachedProduct) {
  GXPerspective(kPi / 2, 1.0f, 2.0f, 100.0f);
  GXSelectMatrixStack(GXStackModel);
  GXTranslate(0, 0, 20);
  GXVec4 origin{0, 0, 0, 1}, before, after;
  ASSERT_EQ(1, GXProjectPoint(&before, &origin));
  GXPushIdentity();
  // Under identity this is where the translated origin stood, so both calls project the same eye
  // point.
  GXVec4 ahead{0, 0, 20, 1};
  ASSERT_EQ(1, GXProjectPoint(&after, &ahead));
  EXPECT_NEAR(before.x, after.x, 1e-3);
  EXPECT_NEAR(before.y, after.y, 1e-3);
  GXMatrix shifted = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 40, 1}};
  GXPushLoadMatrix(shifted);
  // The top matrix moves this point to -20 + 40 = 20. A product left from the translation by 20
  // would put it at 0, and one from the identity at -20; both are nearer than the near plane at 2,
  // so the projection would return 0.
  GXVec4 back{0, 0, -20, 1};
  ASSERT_EQ(1, GXProjectPoint(&after, &back));
  EXPECT_NEAR(before.x, after.x, 1e-3);
  EXPECT_NEAR(before.y, after.y, 1e-3);
}

TEST_F(GXMath, FrustumCornersComeBackInWorldSpace) {
  GXPerspective(kPi / 2, 1.0f, 2.0f, 10.0f);
  GXSelectMatrixStack(GXStackView);
  GXSetCamera(0, 0, -5, 0, 0, 0);
  GXVec4 corners[8];
  GXGetFrustumCorners(corners);
  // Near left-top, near right-top, near right-bottom, near left-bottom, then far.
  const float expected[8][3] = {{-2, 2, -3}, {2, 2, -3}, {2, -2, -3}, {-2, -2, -3},
                                {-10, 10, 5}, {10, 10, 5}, {10, -10, 5}, {-10, -10, 5}};
  for (int i = 0; i < 8; ++i) {
    // The corners come back homogeneous, so the caller must divide by w before using them as
    // positions.
    ASSERT_NE(0.0f, corners[i].w);
    EXPECT_NEAR(expected[i][0], corners[i].x / corners[i].w, 1e-4) << i;
    EXPECT_NEAR(expected[i][1], corners[i].y / corners[i].w, 1e-4) << i;
    EXPECT_NEAR(expected[i][2], corners[i].z / corners[i].w, 1e-4) << i;
  }
}

TEST_F(GXMath, SphereScreenExtentHalfSizes) {
  GXPerspective(kPi / 2, 4.0f / 3, 1.0f, 100.0f);
  GXVec3 centre{0, 0, 10};
  float w = 0, h = 0;
  EXPECT_EQ(1, GXSphereScreenExtent(&w, &h, &centre, 1.0f));
  // Radius 1 at distance 10 with a half-height of 10 at that distance spans a
  // twentieth of the 479-pixel height on either side of the centre.
  EXPECT_NEAR(479.0f / 20, h, 0.5f);
  // The view is 4/3 wider than high at the same depth, hence the 0.75. Both half sizes come to
  // about 24 pixels, so the sphere looks round on screen.
  EXPECT_NEAR(639.0f / 20 * 0.75f, w, 0.5f);
}

TEST(GXVectors, NormalizeAndFastForms) {
  GXVec3 zero{0, 0, 0};
  EXPECT_EQ(0, GXVecNormalize(&zero));
  EXPECT_EQ(0.0f, zero.x);
  GXVec3 tiny{1e-7f, 0, 0};
  // A length of 1e-7 already counts as too short: the call returns 0 and leaves the vector as it
  // was, without dividing by the tiny length.
  EXPECT_EQ(0, GXVecNormalize(&tiny));
  EXPECT_EQ(1e-7f, tiny.x);
  GXVec3 v{3, 0, 4};
  EXPECT_EQ(1, GXVecNormalize(&v));
  EXPECT_FLOAT_EQ(0.6f, v.x);
  EXPECT_FLOAT_EQ(0.8f, v.z);

  const GXVec3 samples[] = {{3, 4, 0}, {1, 1, 1}, {0.01f, 0.02f, 0.03f}, {1000, -2000, 500}, {0, 0, 7}};
  // The errors are checked as ratios, so the same 4 % bound holds for lengths from about 0.04 to
  // about 2291.
  for (const GXVec3& s : samples) {
    float exact = GXVecLength(&s);
    EXPECT_NEAR(1.0f, GXVecLengthFast(&s) / exact, 0.04f) << exact;
    GXVec3 n = s;
    EXPECT_EQ(1, GXVecNormalizeFast(&n));
    EXPECT_NEAR(1.0f, GXVecLength(&n), 0.04f) << exact;
    GXVec3 o{0, 0, 0};
    EXPECT_NEAR(exact, GXVecDistance(&s, &o), 1e-3f * exact);
    EXPECT_NEAR(1.0f, GXVecDistanceFast(&s, &o) / exact, 0.04f);
  }
  GXVec3 a{1, 0, 0}, b{0, 1, 0};
  GXVec4 cross;
  GXVecCross(&cross, &a, &b);
  EXPECT_EQ(1.0f, cross.z);
  EXPECT_EQ(0.0f, cross.w);
}

TEST(GXPlanes, PlanesAndSegmentCrossings) {
  GXVec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
  GXVec4 plane;
  ASSERT_EQ(1, GXPlaneFromPoints(&plane, &a, &b, &c));
  EXPECT_NEAR(1.0f, plane.z, 1e-2);
  EXPECT_EQ(0.0f, plane.w);
  GXVec3 d{2, 0, 0};
  EXPECT_EQ(0, GXPlaneFromPoints(&plane, &a, &b, &d));  // collinear
  EXPECT_EQ(0.0f, plane.w);

  // The plane is given by its normal and any point on it, here z = 1.
  GXVec3 n{0, 0, 1}, q{0, 0, 1};
  GXVec3 p0{1, 1, 1}, p1{2, 2, 1};  // both ends on the plane
  GXVec4 hit{};
  // A segment lying in the plane has no single crossing point, so it counts as a miss.
  EXPECT_EQ(0, GXIntersectSegmentPlane(&hit, &n, &q, &p0, &p1));
  GXVec3 s0{0, 0, 0}, s1{4, 2, 4};
  // z runs from 0 to 4 and meets the plane z = 1 a quarter of the way along, at (1, 0.5, 1).
  ASSERT_EQ(1, GXIntersectSegmentPlane(&hit, &n, &q, &s0, &s1));
  EXPECT_FLOAT_EQ(1.0f, hit.x);
  EXPECT_FLOAT_EQ(0.5f, hit.y);
  EXPECT_FLOAT_EQ(1.0f, hit.w);
}

TEST(GXPlanes, SegmentTriangleHits) {
  struct Case {
    const char* what;
    GXVec3 a, b, c, p0, p1;
    int hit;
    float u, v;
  };
  // u and v weigh the edges from a to b and from a to c, and a hit needs u + v of at most 1: 0.8 +
  // 0.8 = 1.6 is outside. In the fourth case the segment crosses the plane x = y at its middle,
  // (0.25, 0.25, 0.25), which gives u = v = 0.25.
  const Case cases[] = {
      {"inside", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2f, 0.3f, -1}, {0.2f, 0.3f, 1}, 1, 0.2f, 0.3f},
      {"beyond the hypotenuse", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.8f, 0.8f, -1}, {0.8f, 0.8f, 1}, 0, 0, 0},
      {"not reaching the plane", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2f, 0.2f, 0.5f}, {0.2f, 0.2f, 1}, 0, 0, 0},
      // Normal (1, -1, 0) is perpendicular to (1, 1, 1).
      {"perpendicular normal, inside", {0, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0.75f, -0.25f, 0.25f},
       {-0.25f, 0.75f, 0.25f}, 1, 0.25f, 0.25f},
      {"perpendicular normal, far away", {0, 0, 0}, {1, 1, 0}, {0, 0, 1}, {6, 5, 7}, {5, 6, 7}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    GXVec4 record;
    // The intersection reads this record, so it has to be built first and from the same three
    // corners. A normal perpendicular to (1, 1, 1) still counts as success.
    ASSERT_EQ(1, GXTrianglePlane(&record, &k.a, &k.b, &k.c)) << k.what;
    float u = -1, v = -1;
    EXPECT_EQ(k.hit, GXIntersectSegmentTriangle(&u, &v, &k.p0, &k.p1, &k.a, &k.b, &k.c, &record)) << k.what;
    if (k.hit) {
      EXPECT_NEAR(k.u, u, 1e-5) << k.what;
      EXPECT_NEAR(k.v, v, 1e-5) << k.what;
    }
  }
}

TEST(GXPlanes, TrianglePlaneRecords) {
  GXVec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
  GXVec4 r;
  ASSERT_EQ(1, GXTrianglePlane(&r, &a, &b, &c));
  EXPECT_FLOAT_EQ(-0.25f, r.w);  // N = (0, 0, 4): 1 / -(0 + 0 + 4)
  GXVec3 p{1, 1, 0}, q{0, 0, 1};
  ASSERT_EQ(1, GXTrianglePlane(&r, &a, &p, &q));
  EXPECT_EQ(0.0f, r.w);  // normal perpendicular to (1, 1, 1)
  // A degenerate triangle also leaves w at 0, so only the return value separates it from a valid
  // one whose normal is perpendicular to (1, 1, 1).
  EXPECT_EQ(0, GXTrianglePlane(&r, &a, &a, &b));
  EXPECT_EQ(0.0f, r.w);

  // One record per index triple, from 40-byte model vertices.
  struct ModelVertex { float pos[3], normal[3], uv[2], pad[2]; };
  // The routine steps through the vertices in strides of 40 bytes, so a change in this struct's
  // size would make it read the wrong positions.
  static_assert(sizeof(ModelVertex) == 40);
  ModelVertex verts[4] = {};
  verts[1].pos[0] = 2;
  verts[2].pos[1] = 2;
  verts[3].pos[2] = 2;
  const int16_t idx[6] = {0, 1, 2, 0, 2, 3};
  GXVec4 records[2];
  // The last argument counts indices, not triangles: 6 indices fill 2 records. The first triangle
  // lies in z = 0 and faces +z, the second in x = 0 and faces +x.
  GXTrianglePlanes(records, verts, idx, 6);
  EXPECT_NEAR(1.0f, records[0].z, 1e-2);
  EXPECT_NEAR(1.0f, records[1].x, 1e-2);
}

}  // namespace
