/*
 * Takes points from model space to the screen through the context's 4x4 matrix stacks, and answers
 * visibility and intersection questions. Transform calls edit the top of the selected stack
 * through currentMatrix, then TopChanged marks its inverse stale and clears validProducts.
 * Inverses and combined products are computed later, when a projection or update routine needs
 * them. GXFrustum also stores the near, far and side planes that the sphere test reads, so it has
 * to run first. The stack, camera and culling calls work on GXCurrent, while the vector, inversion
 * and intersection routines touch no shared state.
 */
#include "gx/GXMath.h"

#include <cmath>
#include <cstring>

#include "gx/GXContext.h"

// ---- vectors ---------------------------------------------------------------

static const int32_t kOneBits = 0x3F800000;  // bit pattern of 1.0f

// The bits are copied with memcpy because reading a float through an int pointer would break the
// aliasing rules.
static int32_t FloatBits(float f) {
  int32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

static float BitsFloat(int32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Approximate square root: a seed from the exponent bits and one Newton step.
static float FastSqrt(float s) {
  // Halving the bit pattern halves the exponent, and adding half of 1.0f's pattern restores the
  // bias. For s = 2 the seed is 1.5 and the step gives 4.25 / 3 = 1.41667. For s = 0 the seed is
  // tiny but not zero, so the division stays defined.
  float e = BitsFloat((kOneBits >> 1) + (FloatBits(s) >> 1));
  return (e * e + s) / (2.0f * e);
}

int GXVecNormalize(GXVec3* v) {
  float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  // The negated test also catches a NaN length. The vector is then left unchanged and 0 is
  // returned.
  if (!(length > 1e-6f)) return 0;
  v->x /= length;
  v->y /= length;
  v->z /= length;
  return 1;
}

int GXVecNormalizeFast(GXVec3* v) {
  float s = v->x * v->x + v->y * v->y + v->z * v->z;
  // Seed for 1 / sqrt(s): the halved bits are subtracted, which negates the exponent. For s = 4
  // this gives 0.5 at once, and for s = 2 it gives 0.75, which the next line moves to about 0.706.
  // A zero vector stays zero, because y is large but finite, and the result is still 1.
  float y = BitsFloat(kOneBits + (kOneBits >> 1) - (FloatBits(s) >> 1));
  y = y * (1.47f - 0.47f * s * y * y);
  v->x *= y;
  v->y *= y;
  v->z *= y;
  return 1;
}

float GXVecLength(const GXVec3* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

float GXVecDistance(const GXVec3* a, const GXVec3* b) {
  GXVec3 d{a->x - b->x, a->y - b->y, a->z - b->z};
  return GXVecLength(&d);
}

float GXVecLengthFast(const GXVec3* v) { return FastSqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

float GXVecDistanceFast(const GXVec3* a, const GXVec3* b) {
  GXVec3 d{a->x - b->x, a->y - b->y, a->z - b->z};
  return GXVecLengthFast(&d);
}

void GXVecCross(GXVec4* out, const GXVec3* a, const GXVec3* b) {
  GXVec4 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x, 0.0f};
  *out = r;
}

void GXVecSub(GXVec4* out, const GXVec3* a, const GXVec3* b) {
  *out = GXVec4{a->x - b->x, a->y - b->y, a->z - b->z, 0.0f};
}

void GXVecAdd(GXVec4* out, const GXVec3* a, const GXVec3* b) {
  *out = GXVec4{a->x + b->x, a->y + b->y, a->z + b->z, 0.0f};
}

// Row vector times matrix. The in and out arrays must differ, since out is written while in is
// still being read.
static void Transform4(double out[4], const double in[4], const GXMatrix m) {
  for (int j = 0; j < 4; ++j) out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j];
}

void GXTransformPoint(GXVec4* out, const GXVec3* in, const GXMatrix m) {
  // The w of 1 lets translation row 3 take part. The resulting w is handed on without dividing by
  // it.
  double p[4] = {in->x, in->y, in->z, 1.0}, r[4];
  Transform4(r, p, m);
  *out = GXVec4{float(r[0]), float(r[1]), float(r[2]), float(r[3])};
}

void GXTransformVec4(GXVec4* out, const GXVec4* in, const GXMatrix m) {
  double p[4] = {in->x, in->y, in->z, in->w}, r[4];
  Transform4(r, p, m);
  *out = GXVec4{float(r[0]), float(r[1]), float(r[2]), float(r[3])};
}

// ---- matrices --------------------------------------------------------------

static void Identity(GXMatrix m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = (i == j) ? 1.0 : 0.0;
}

static void Copy(GXMatrix d, const GXMatrix s) { std::memcpy(d, s, sizeof(GXMatrix)); }

void GXMatrixMultiply(GXMatrix destination, const GXMatrix a, const GXMatrix b) {
  // The product is built in a local, so destination may be a or b; GXFrustum and the product
  // updates rely on this.
  GXMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
  Copy(destination, r);
}

static GXC* Ctx() { return GXCurrent; }
// The address depends on depth, so currentMatrix has to be set again after each change of depth or
// stack.
static double (*TopOf(GXMatrixStack* s))[4] { return s->matrices[s->depth]; }

// After any change of the top: the current pointers follow, products are void.
static void TopChanged(bool inverseStale) {
  GXC* c = Ctx();
  if (inverseStale) c->currentStack->stale[c->currentStack->depth] = 1;
  c->currentMatrix = TopOf(c->currentStack);
  c->validProducts = 0;
}

static void ResetStack(GXMatrixStack* s) {
  s->depth = 0;
  Identity(s->matrices[0]);
  Identity(s->inverses[0]);
  s->stale[0] = 0;
}

// Numbers outside 0 to 3, GXStackFifth included, leave the selected stack as it was.
void GXSelectMatrixStack(int n) {
  GXC* c = Ctx();
  if (n >= 0 && n <= 3) c->currentStack = &c->matrixStacks[n];
  c->validProducts = 0;
  c->currentMatrix = TopOf(c->currentStack);
}

// Leaves the projection stack selected, so a caller that wants to edit the model or view has to
// select that stack next.
void GXResetMatrixStacks() {
  GXC* c = Ctx();
  for (GXMatrixStack& s : c->matrixStacks) ResetStack(&s);
  c->currentStack = &c->matrixStacks[GXStackProjection];
  c->currentMatrix = TopOf(c->currentStack);
  c->validProducts = 0;
}

void GXResetMatrixStack() {
  GXC* c = Ctx();
  ResetStack(c->currentStack);
  c->currentMatrix = TopOf(c->currentStack);
  c->validProducts = 0;
}

// A push past the 16th entry would write beyond the stack: refuse it.
static bool RoomToPush(GXMatrixStack* s) {
  // Entry 0 always exists, so 15 pushes fit above it. A refused push leaves depth alone, and a pop
  // meant to match it would then take away an earlier entry.
  if (s->depth + 1 < GXMatrixStackSize) return true;
  GXReport("matrix stack full (%d entries), push refused", GXMatrixStackSize);
  return false;
}

void GXPushMatrix() {
  GXC* c = Ctx();
  GXMatrixStack* s = c->currentStack;
  if (!RoomToPush(s)) return;
  // The inverse and its stale flag travel with the matrix, so a computed inverse is not worked out
  // again after the push. The top keeps its value, which is why validProducts may stay as it is.
  Copy(s->matrices[s->depth + 1], s->matrices[s->depth]);
  Copy(s->inverses[s->depth + 1], s->inverses[s->depth]);
  s->stale[s->depth + 1] = s->stale[s->depth];
  s->depth += 1;
  c->currentMatrix = TopOf(s);
}

void GXPushLoadMatrix(const GXMatrix m) {
  GXC* c = Ctx();
  GXMatrixStack* s = c->currentStack;
  if (!RoomToPush(s)) return;
  s->depth += 1;
  Copy(s->matrices[s->depth], m);
  // The inverse slot still holds whatever an earlier entry at this depth left there, so it must be
  // marked stale.
  s->stale[s->depth] = 1;
  c->currentMatrix = TopOf(s);
  // The new top is another matrix: products cached from the old one would be
  // stale (a projection right after the push would use the old matrix).
  c->validProducts = 0;
}

void GXPushIdentity() {
  GXC* c = Ctx();
  GXMatrixStack* s = c->currentStack;
  if (!RoomToPush(s)) return;
  s->depth += 1;
  Identity(s->matrices[s->depth]);
  // The identity is its own inverse, so the new entry starts with a valid one.
  Identity(s->inverses[s->depth]);
  s->stale[s->depth] = 0;
  c->currentMatrix = TopOf(s);
  c->validProducts = 0;  // as for a loaded matrix: the top has changed
}

void GXPopMatrix() {
  GXC* c = Ctx();
  GXMatrixStack* s = c->currentStack;
  if (s->depth <= 0) {
    GXReport("matrix stack empty, pop refused");
    return;
  }
  s->depth -= 1;
  // The uncovered entry kept its own inverse and stale flag, so only the pointer and the products
  // need renewing.
  TopChanged(false);
}

// Multiplies the rotation in front of the top in place; rows 0 and 3 would not change, so only
// rows 1 and 2 are touched. The angle is in radians. Both old values are read before either is
// written, as each new row mixes the two. On an identity top, a quarter turn takes +y to +z.
void GXRotateX(float angle) {
  double c = std::cos(double(angle)), s = std::sin(double(angle));
  double (*m)[4] = Ctx()->currentMatrix;
  for (int j = 0; j < 4; ++j) {
    double r1 = m[1][j], r2 = m[2][j];
    m[1][j] = c * r1 + s * r2;
    m[2][j] = -s * r1 + c * r2;
  }
  TopChanged(true);
}

// Same scheme on rows 0 and 2, with the signs the other way round: a quarter turn takes +z to +x.
void GXRotateY(float angle) {
  double c = std::cos(double(angle)), s = std::sin(double(angle));
  double (*m)[4] = Ctx()->currentMatrix;
  for (int j = 0; j < 4; ++j) {
    double r0 = m[0][j], r2 = m[2][j];
    m[0][j] = c * r0 - s * r2;
    m[2][j] = s * r0 + c * r2;
  }
  TopChanged(true);
}

// Same scheme on rows 0 and 1: a quarter turn takes +x to +y.
void GXRotateZ(float angle) {
  double c = std::cos(double(angle)), s = std::sin(double(angle));
  double (*m)[4] = Ctx()->currentMatrix;
  for (int j = 0; j < 4; ++j) {
    double r0 = m[0][j], r1 = m[1][j];
    m[0][j] = c * r0 + s * r1;
    m[1][j] = -s * r0 + c * r1;
  }
  TopChanged(true);
}

// Row 3 is left alone, so the translation already in the top is not scaled. A factor of 0 makes
// the matrix singular, which the inverse routines report with 0.
void GXScale(float sx, float sy, float sz) {
  double (*m)[4] = Ctx()->currentMatrix;
  for (int j = 0; j < 4; ++j) {
    m[0][j] *= sx;
    m[1][j] *= sy;
    m[2][j] *= sz;
  }
  TopChanged(true);
}

void GXTranslate(double x, double y, double z) {
  double (*m)[4] = Ctx()->currentMatrix;
  // The offset passes through the rows already in the top: after GXScale(2, 2, 2) on an identity,
  // a translation by (1, 0, 0) adds 2 to m[3][0]. Column 3 is included so that the product also
  // holds for a top with a projection in it.
  for (int j = 0; j < 4; ++j) m[3][j] += x * m[0][j] + y * m[1][j] + z * m[2][j];
  TopChanged(true);
}

// Values other than 0 and 1 change nothing. Inverses already computed are not marked stale, so
// they remain as the previous routine made them.
void GXSetInverseMethod(int method) {
  if (method == 1) Ctx()->invertMatrix = GXInvertAffine;
  if (method == 0) Ctx()->invertMatrix = GXInvertGeneral;
}

// Inverts the upper 3x3 part by cofactors and then carries the translation back through it. Column
// 3 is taken to be (0, 0, 0, 1) and is never read, so projections need GXInvertGeneral. A scale of
// 2 with translation 4 in x gives 0.5 and -2, which takes 6 back to 1.
int GXInvertAffine(GXMatrix destination, const GXMatrix source) {
  const double (*r)[4] = source;
  double c00 = r[1][1] * r[2][2] - r[1][2] * r[2][1];
  double c01 = r[1][2] * r[2][0] - r[1][0] * r[2][2];
  double c02 = r[1][0] * r[2][1] - r[1][1] * r[2][0];
  double det = r[0][0] * c00 + r[0][1] * c01 + r[0][2] * c02;
  // A determinant this close to zero counts as singular, and destination is left untouched.
  if (det > -1e-60 && det < 1e-60) return 0;
  double k = 1.0 / det;
  GXMatrix d;
  d[0][0] = c00 * k;
  d[1][0] = c01 * k;
  d[2][0] = c02 * k;
  d[0][1] = (r[0][2] * r[2][1] - r[0][1] * r[2][2]) * k;
  d[1][1] = (r[0][0] * r[2][2] - r[0][2] * r[2][0]) * k;
  d[2][1] = (r[0][1] * r[2][0] - r[0][0] * r[2][1]) * k;
  d[0][2] = (r[0][1] * r[1][2] - r[0][2] * r[1][1]) * k;
  d[1][2] = (r[0][2] * r[1][0] - r[0][0] * r[1][2]) * k;
  d[2][2] = (r[0][0] * r[1][1] - r[0][1] * r[1][0]) * k;
  for (int i = 0; i < 3; ++i) d[i][3] = 0.0;
  for (int j = 0; j < 3; ++j) d[3][j] = -(r[3][0] * d[0][j] + r[3][1] * d[1][j] + r[3][2] * d[2][j]);
  d[3][3] = 1.0;
  // Written last, so destination may be the source itself, as in GXSetCamera.
  Copy(destination, d);
  return 1;
}

// Gauss-Jordan elimination: the row steps that turn a into the identity turn d from the identity
// into the inverse.
int GXInvertGeneral(GXMatrix destination, const GXMatrix source) {
  GXMatrix a, d;
  Copy(a, source);
  Identity(d);
  for (int i = 0; i < 4; ++i) {
    // Taking the largest entry of the column as pivot avoids dividing by a small one and losing
    // precision.
    int pivot = i;
    for (int r = i + 1; r < 4; ++r)
      if (std::fabs(a[r][i]) > std::fabs(a[pivot][i])) pivot = r;
    if (pivot != i) {
      for (int j = 0; j < 4; ++j) {
        std::swap(a[i][j], a[pivot][j]);
        std::swap(d[i][j], d[pivot][j]);
      }
    }
    // Kept in a variable because the division loop overwrites a[i][i] with 1 at j == i.
    double p = a[i][i];
    if (p == 0.0) {
      // No usable pivot is left, so the matrix is singular. Unlike GXInvertAffine, this routine
      // does overwrite destination, with the identity.
      Identity(destination);
      return 0;
    }
    for (int j = 0; j < 4; ++j) {
      a[i][j] /= p;
      d[i][j] /= p;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == i) continue;
      double f = a[r][i];
      if (f == 0.0) continue;
      for (int j = 0; j < 4; ++j) {
        a[r][j] -= f * a[i][j];
        d[r][j] -= f * d[i][j];
      }
    }
  }
  Copy(destination, d);
  return 1;
}

// The top's inverse, computed first when stale; the result of the inverse
// routine is not looked at (a singular matrix keeps what the routine left).
static double (*InverseOf(GXMatrixStack* s, int (*invert)(GXMatrix, const GXMatrix)))[4] {
  if (s->stale[s->depth]) {
    invert(s->inverses[s->depth], s->matrices[s->depth]);
    // Cleared even when the routine returned 0, so a singular top is not tried again until it
    // changes.
    s->stale[s->depth] = 0;
  }
  return s->inverses[s->depth];
}

void GXInverseTransformPoint(GXVec4* out, const GXVec4* in) {
  GXC* c = Ctx();
  GXTransformVec4(out, in, InverseOf(c->currentStack, c->invertMatrix));
}

// ---- camera and projection -------------------------------------------------

void GXFrustum(float left, float right, float bottom, float top, float nearZ, float farZ) {
  GXC* c = Ctx();
  double l = left, r = right, b = bottom, t = top, n = nearZ, f = farZ;
  // A near distance below 1 scales the whole matrix by 1 / n: n = 0.5 gives h = 2. The factor
  // reaches x, y, z and w alike and cancels in the division by w.
  double h = (n < 1.0) ? 1.0 / n : 1.0;
  GXMatrix p = {};
  p[0][0] = n / (r - l) * h;
  p[1][1] = n / (t - b) * h;
  // The added 0.5 moves a symmetric view from -w/2..w/2 to 0..w, the range Outcode tests. The z
  // entries below likewise map near to 0 and far to w.
  p[2][0] = ((r + l) / (r - l) + 0.5) * h;
  p[2][1] = ((t + b) / (t - b) + 0.5) * h;
  p[2][2] = f / (f - n) * h;
  p[2][3] = h;
  p[3][2] = -f * n / (f - n) * h;
  // Multiplies into the top of whichever stack is selected instead of replacing it, so a repeated
  // call without a reset piles one projection on another.
  GXMatrixMultiply(c->currentMatrix, p, c->currentMatrix);
  TopChanged(true);

  c->nearZ = float(n * h);
  c->farZ = float(f * h);
  c->aspect = float((r - l) / (t - b));
  c->fovY = float(2.0 * std::atan((t - b) / (2.0 * n)));

  // Side planes in eye space. They are built from the unscaled entries: the
  // scale h for a near distance below 1 scales the whole clip space and must
  // not narrow the view volume.
  const double k = 0.7071067811865;
  double px = n / (r - l), py = n / (t - b);
  // For a symmetric view the normals point inward: with n = 1 and sides at -1 and 1 the first is
  // (k, 0, k), that is x + z >= 0. The factor k cancels when the normals are brought to unit
  // length.
  double planes[4][3] = {{2 * k * px, 0, k}, {-2 * k * px, 0, k}, {0, -2 * k * py, k}, {0, 2 * k * py, k}};
  for (int i = 0; i < 4; ++i) {
    double len = std::sqrt(planes[i][0] * planes[i][0] + planes[i][1] * planes[i][1] + planes[i][2] * planes[i][2]);
    if (len > 1e-6)
      for (double& v : planes[i]) v /= len;
    for (int j = 0; j < 3; ++j) c->sidePlanes[i][j] = float(planes[i][j]);
    // The side planes pass through the eye, the origin of eye space, so they have no distance
    // term.
    c->sidePlanes[i][3] = 0.0f;
  }
}

void GXPerspective(float fovY, float aspect, float nearZ, float farZ) {
  // Half the height of the near plane, from the full vertical angle in radians: a quarter turn
  // with nearZ = 1 gives e = 1.
  float e = std::tan(fovY / 2.0f) * nearZ;
  GXFrustum(-e * aspect, e * aspect, -e, e, nearZ, farZ);
}

// The matrix that GXRotateX puts in front of the top, on its own; RotationY and RotationZ match
// their counterparts too. The signs must stay in step, or GXDecomposeMatrix would no longer undo
// GXSetCamera.
static void RotationX(GXMatrix m, double a) {
  Identity(m);
  m[1][1] = std::cos(a); m[1][2] = std::sin(a);
  m[2][1] = -std::sin(a); m[2][2] = std::cos(a);
}
static void RotationY(GXMatrix m, double a) {
  Identity(m);
  m[0][0] = std::cos(a); m[0][2] = -std::sin(a);
  m[2][0] = std::sin(a); m[2][2] = std::cos(a);
}
static void RotationZ(GXMatrix m, double a) {
  Identity(m);
  m[0][0] = std::cos(a); m[0][1] = std::sin(a);
  m[1][0] = -std::sin(a); m[1][1] = std::cos(a);
}

// Expects a rotation built as yaw x pitch x roll, the order GXSetCamera produces. There m[1][2] is
// sin(pitch), while the entries used for roll and yaw share the factor cos(pitch), which cancels
// inside atan2.
static void DecomposeAngles(const GXMatrix m, double* roll, double* pitch, double* yaw) {
  double s = m[1][2];
  // Rounding can push the sine slightly past 1, and asin would then return NaN.
  if (s > 1.0) s = 1.0;
  if (s < -1.0) s = -1.0;
  *pitch = std::asin(s);
  if (std::cos(*pitch) != 0.0) {
    *roll = std::atan2(-m[1][0], m[1][1]);
    *yaw = std::atan2(-m[0][2], m[2][2]);
  } else {
    *roll = std::atan2(m[0][1], m[0][0]);
    *yaw = 0.0;
  }
}

void GXDecomposeMatrix(float* x, float* y, float* z, float* roll, float* pitch, float* yaw) {
  GXC* c = Ctx();
  double r, p, w;
  DecomposeAngles(c->currentMatrix, &r, &p, &w);
  // Undo the rotations behind a copy of the top; what remains is the
  // translation by the negated position.
  GXMatrix m, rot;
  Copy(m, c->currentMatrix);
  // Roll stands last in the product, so it is undone first, then pitch, then yaw. Another order
  // would leave some rotation mixed into row 3.
  RotationZ(rot, -r);
  GXMatrixMultiply(m, m, rot);
  RotationX(rot, -p);
  GXMatrixMultiply(m, m, rot);
  RotationY(rot, -w);
  GXMatrixMultiply(m, m, rot);
  *x = float(-m[3][0]);
  *y = float(-m[3][1]);
  *z = float(-m[3][2]);
  *roll = float(r);
  *pitch = float(p);
  *yaw = float(w);
  c->validProducts = 0;
}

// Issued in this order, the calls make a point go through translation, yaw, pitch and roll. They
// multiply onto the existing top, so it should be the identity for a plain camera matrix.
void GXSetCamera(float x, float y, float z, float roll, float pitch, float yaw) {
  GXC* c = Ctx();
  GXRotateZ(roll);
  GXRotateX(pitch);
  GXRotateY(yaw);
  GXTranslate(-x, -y, -z);

  GXMatrix m;
  Copy(m, c->currentMatrix);
  // Without its translation the matrix is a pure rotation, so the stored inverse only turns
  // directions and does not move them.
  m[3][0] = m[3][1] = m[3][2] = 0.0;
  GXInvertAffine(c->viewRotationInverse, m);

  double r, p, w;
  DecomposeAngles(c->currentMatrix, &r, &p, &w);
  // The rotation of pitch and yaw alone (as built on an identity top).
  GXMatrix rx, ry;
  RotationX(rx, float(p));
  RotationY(ry, float(w));
  GXMatrixMultiply(m, ry, rx);
  GXInvertAffine(m, m);
  Copy(c->viewRotationInverseNoRoll, m);
  c->validProducts = 0;
}

// Replaces the rotation and scale of the top but keeps m[3][0] to m[3][2]. Translate before this
// call and scale after it, since an earlier scale is overwritten.
static void LoadRotation(const GXMatrix source) {
  double (*m)[4] = Ctx()->currentMatrix;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = source[i][j];
  m[3][3] = source[3][3];
  TopChanged(true);
}

void GXLoadViewRotationInverse() { LoadRotation(Ctx()->viewRotationInverse); }
void GXLoadViewRotationInverseNoRoll() { LoadRotation(Ctx()->viewRotationInverseNoRoll); }

static GXMatrixStack* Stack(int n) { return &Ctx()->matrixStacks[n]; }

void GXUpdateModelViewProjection() {
  GXC* c = Ctx();
  // With row vectors the model matrix comes first, then view, then projection.
  GXMatrixMultiply(c->modelViewProjection, TopOf(Stack(GXStackModel)), TopOf(Stack(GXStackView)));
  GXMatrixMultiply(c->modelViewProjection, c->modelViewProjection, TopOf(Stack(GXStackProjection)));
  c->validProducts |= GXValidModelViewProjection;
}

void GXUpdateEyeToModel() {
  GXC* c = Ctx();
  // The inverse of model x view is inverse view x inverse model, hence the reversed order.
  GXMatrixMultiply(c->eyeToModel, InverseOf(Stack(GXStackView), c->invertMatrix),
                   InverseOf(Stack(GXStackModel), c->invertMatrix));
  c->validProducts |= GXValidEyeToModel;
}

void GXUpdateInverseModel() {
  GXC* c = Ctx();
  Copy(c->inverseModel, InverseOf(Stack(GXStackModel), c->invertMatrix));
  c->validProducts |= GXValidInverseModel;
}

void GXUpdateClipToWorld() {
  GXC* c = Ctx();
  // GXInvertGeneral is named outright because a projection has a fourth column that GXInvertAffine
  // does not read.
  GXMatrixMultiply(c->clipToWorld, InverseOf(Stack(GXStackProjection), GXInvertGeneral),
                   InverseOf(Stack(GXStackView), c->invertMatrix));
  c->validProducts |= GXValidClipToWorld;
}

// ---- projection and culling ------------------------------------------------

static int ProjectThrough(GXVec4* out, const GXVec4* in, const GXMatrix m, bool inRange) {
  GXC* c = Ctx();
  double p[4] = {in->x, in->y, in->z, in->w}, clip[4];
  Transform4(clip, p, m);
  // Points before the near plane are refused and out is left unwritten. Points beyond the sides
  // still succeed, and without inRange a point past the far plane gets depth 1.
  if (clip[2] < 0.0) return 0;
  if (inRange && clip[2] > clip[3]) return 0;
  // A point on the eye plane has no screen position.
  if (!(clip[3] > 0.0)) return 0;
  double inv = 1.0 / clip[3];
  // Clip (4, 2, 6, 8) gives inv = 0.125, depth 0.75, and x at half of viewport[6] plus
  // viewport[8]. The w written is this inverse, not the clip w.
  double depth = clip[2] * inv;
  if (depth < 0.0) depth = 0.0;
  if (depth > 1.0) depth = 1.0;
  out->x = float(c->viewport[6] * clip[0] * inv + c->viewport[8]);
  out->y = float(c->viewport[7] * clip[1] * inv + c->viewport[9]);
  out->z = float(depth);
  out->w = float(inv);
  return 1;
}

int GXProjectPoint(GXVec4* out, const GXVec4* in) {
  GXC* c = Ctx();
  if (!(c->validProducts & GXValidModelViewProjection)) GXUpdateModelViewProjection();
  return ProjectThrough(out, in, c->modelViewProjection, false);
}

int GXProjectPointInRange(GXVec4* out, const GXVec4* in) {
  GXC* c = Ctx();
  if (!(c->validProducts & GXValidModelViewProjection)) GXUpdateModelViewProjection();
  return ProjectThrough(out, in, c->modelViewProjection, true);
}

int GXProjectWorldPoint(GXVec4* out, const GXVec4* in) {
  GXC* c = Ctx();
  // World points skip the model matrix, so this product has its own bit and is built here on
  // demand.
  if (!(c->validProducts & GXValidViewProjection)) {
    GXMatrixMultiply(c->viewProjection, TopOf(Stack(GXStackView)), TopOf(Stack(GXStackProjection)));
    c->validProducts |= GXValidViewProjection;
  }
  return ProjectThrough(out, in, c->viewProjection, false);
}

int GXProjectEyePoint(GXVec4* out, const GXVec4* in) {
  // Reads the projection top directly, so no cached product has to be valid.
  return ProjectThrough(out, in, TopOf(Stack(GXStackProjection)), false);
}

static GXVec4 EyePoint(const GXVec3* centre) {
  GXVec4 model, eye;
  GXTransformPoint(&model, centre, TopOf(Stack(GXStackModel)));
  // Dropping w assumes that the model matrix is affine.
  GXVec3 m3{model.x, model.y, model.z};
  GXTransformPoint(&eye, &m3, TopOf(Stack(GXStackView)));
  return eye;
}

int GXSphereInView(const GXVec3* centre, float radius) {
  GXC* c = Ctx();
  GXVec4 eye = EyePoint(centre);
  // The radius is widened by 2 percent, so 10 becomes 10.2. It is compared in eye space, so a
  // scale in the model or view top does not reach it.
  float m = 1.02f * radius;
  if (eye.z + m < c->nearZ || eye.z - m > c->farZ) return 0;
  // The normals have unit length, so each sum is a distance from the plane. The sphere is rejected
  // only when it lies wholly outside one plane, so one near a corner may pass unseen. The planes
  // come from the last GXFrustum call, not from the projection top.
  for (const float* n : c->sidePlanes)
    if (n[0] * eye.x + n[1] * eye.y + n[2] * eye.z < -m) return 0;
  return 1;
}

int GXSphereScreenExtent(float* halfWidth, float* halfHeight, const GXVec3* centre, float radius) {
  GXC* c = Ctx();
  GXVec4 eye = EyePoint(centre);
  GXVec3 e3{eye.x, eye.y, eye.z};
  // The distance replaces the eye-space z, so the extent does not change when the camera merely
  // turns. The lower limit of 1 keeps a sphere around the eye from being projected at zero depth.
  float d = GXVecLengthFast(&e3);
  if (d < 1.0f) d = 1.0f;
  GXVec4 in{radius, radius, d, 1.0f}, out{};
  // When the projection refuses the point, for instance nearer than the near plane, the extents
  // are 0 and the result is still 1.
  if (!GXProjectEyePoint(&out, &in)) {
    *halfWidth = *halfHeight = 0.0f;
    return 1;
  }
  *halfWidth = std::fabs(out.x - (c->viewport[0] + c->viewport[2]) / 2.0f);
  *halfHeight = std::fabs((c->viewport[1] + c->viewport[3]) / 2.0f - out.y);
  return 1;
}

// Clip-space outcode: 1 x<0, 2 x>w, 4 y<0, 8 y>w, 16 z<0, 32 z>w (a negative
// zero counts as outside).
static int Outcode(const double p[4]) {
  // For (-1, 3, 2, 2) the code is 1 + 8 = 9: x is negative, y exceeds w, and z equal to w still
  // counts as inside.
  int code = 0;
  if (std::signbit(p[0])) code |= 1;
  if (p[0] > p[3]) code |= 2;
  if (std::signbit(p[1])) code |= 4;
  if (p[1] > p[3]) code |= 8;
  if (std::signbit(p[2])) code |= 16;
  if (p[2] > p[3]) code |= 32;
  return code;
}

int GXBoxInView(int* outcodes, const GXVec3* min, const GXVec3* max) {
  GXC* c = Ctx();
  if (!(c->validProducts & GXValidModelViewProjection)) GXUpdateModelViewProjection();
  // The AND of the codes is nonzero only if all eight corners lie outside one common plane, and
  // only then is the box rejected. The OR tells the caller which planes have a corner outside; 0
  // means the box is wholly inside the planes in force.
  int any = 0, all = ~0;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: i = 5 takes max x, min y and max z.
    double p[4] = {(i & 1) ? max->x : min->x, (i & 2) ? max->y : min->y, (i & 4) ? max->z : min->z, 1.0}, clip[4];
    Transform4(clip, p, c->modelViewProjection);
    // Only the planes in force count: with the far plane off, a box beyond
    // it stays in view.
    int code = Outcode(clip) & c->clipMask;
    any |= code;
    all &= code;
  }
  *outcodes = any;
  return all == 0 ? 1 : 0;
}

static GXVec3 Sub3(const GXVec3* a, const GXVec3* b) { return GXVec3{a->x - b->x, a->y - b->y, a->z - b->z}; }
static GXVec3 Cross3(const GXVec3& a, const GXVec3& b) {
  return GXVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static float Dot3(const GXVec3& a, const GXVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

int GXPlaneFromPoints(GXVec4* plane, const GXVec3* p0, const GXVec3* p1, const GXVec3* p2) {
  GXVec3 n = Cross3(Sub3(p1, p0), Sub3(p2, p0));
  float nn = Dot3(n, n);
  // The points nearly coincide or lie on a line. Only w is written here, so x, y and z must not be
  // read after a 0.
  if (nn < 1e-16f) {
    plane->w = 0.0f;
    return 0;
  }
  // FastSqrt is approximate, so the normal is only close to unit length. The distance below uses
  // the same scaled normal and therefore still fits p0.
  float inv = 1.0f / FastSqrt(nn);
  plane->x = n.x * inv;
  plane->y = n.y * inv;
  plane->z = n.z * inv;
  plane->w = -(plane->x * p0->x + plane->y * p0->y + plane->z * p0->z);
  return 1;
}

int GXTrianglePlane(GXVec4* record, const GXVec3* a, const GXVec3* b, const GXVec3* c) {
  GXVec3 n = Cross3(Sub3(b, a), Sub3(c, a));
  if (!GXPlaneFromPoints(record, a, b, c)) {
    record->w = 0.0f;
    return 0;
  }
  // The plane distance in w is replaced by -1 / (x + y + z) of the unscaled normal, the factor
  // GXIntersectSegmentTriangle multiplies by. A 0 marks a sum too small to divide by.
  float e = -(n.x + n.y + n.z);
  record->w = (std::fabs(e) > 1e-16f) ? 1.0f / e : 0.0f;
  return 1;
}

void GXTrianglePlanes(GXVec4* records, const void* vertices, const int16_t* indices, int indexCount) {
  const unsigned char* base = static_cast<const unsigned char*>(vertices);
  const int stride = 40;  // K7DVertex: position, normal, texture coordinates
  // An incomplete triple at the end is ignored: 7 indices fill 2 records.
  for (int i = 0; i + 2 < indexCount; i += 3) {
    GXVec3 p[3];
    for (int k = 0; k < 3; ++k) std::memcpy(&p[k], base + stride * indices[i + k], sizeof(GXVec3));
    GXTrianglePlane(&records[i / 3], &p[0], &p[1], &p[2]);
  }
}

int GXIntersectSegmentPlane(GXVec4* out, const GXVec3* normal, const GXVec3* point, const GXVec3* p0,
                            const GXVec3* p1) {
  float nq = Dot3(*normal, *point);
  float a = Dot3(*normal, *p0) - nq, b = Dot3(*normal, *p1) - nq;
  // Both ends on one side, or an end exactly on the plane, count as no hit. Past this test the
  // signs differ, so a - b cannot be zero; a = 3 and b = -1 give t = 0.75.
  if (a * b >= 0.0f) return 0;
  float t = a / (a - b);
  *out = GXVec4{p0->x + t * (p1->x - p0->x), p0->y + t * (p1->y - p0->y), p0->z + t * (p1->z - p0->z), 1.0f};
  return 1;
}

int GXIntersectSegmentTriangle(float* u, float* v, const GXVec3* p0, const GXVec3* p1, const GXVec3* a,
                               const GXVec3* b, const GXVec3* c, const GXVec4* record) {
  // The record must come from GXTrianglePlane with the same corners in the same order, since its w
  // holds the factor for these edges.
  GXVec3 n{record->x, record->y, record->z};
  float na = Dot3(n, *a);
  float da = Dot3(n, *p0) - na, db = Dot3(n, *p1) - na;
  if (da * db >= 0.0f) return 0;
  float t = da / (da - db);
  GXVec3 q{p0->x + t * (p1->x - p0->x), p0->y + t * (p1->y - p0->y), p0->z + t * (p1->z - p0->z)};
  GXVec3 r = Sub3(&q, a), e = Sub3(b, a), f = Sub3(c, a);
  GXVec3 full = Cross3(e, f);
  float sum = full.x + full.y + full.z;
  float largest = std::fmax(std::fabs(full.x), std::fmax(std::fabs(full.y), std::fabs(full.z)));
  float k = record->w;
  // The (1, 1, 1) solve is used only while the component sum is not small against the largest
  // component, where cancellation would spoil it. For edges (1, 0, 0) and (0, 1, 0), k is -1, and
  // r = (0.25, 0.5, 0) gives u = 0.25 and v = 0.5.
  if (k != 0.0f && std::fabs(sum) >= 0.5f * largest) {
    // The solve along the (1, 1, 1) axis with the record's precomputed factor.
    *u = (r.x * (f.z - f.y) + r.y * (f.x - f.z) + r.z * (f.y - f.x)) * k;
    *v = (r.x * (e.y - e.z) + r.y * (e.z - e.x) + r.z * (e.x - e.y)) * k;
  } else {
    // The normal is (nearly) perpendicular to (1, 1, 1): that axis cannot
    // separate u from v, so solve along the normal's largest component.
    GXVec3 rf = Cross3(r, f), er = Cross3(e, r);
    // Since r = u e + v f, r x f is u times full and e x r is v times full, so one component of
    // each is enough. The exact comparisons work because largest is a copy of one of these values.
    float ax = std::fabs(full.x), ay = std::fabs(full.y);
    if (largest == 0.0f) return 0;
    if (ax == largest) {
      *u = rf.x / full.x;
      *v = er.x / full.x;
    } else if (ay == largest) {
      *u = rf.y / full.y;
      *v = er.y / full.y;
    } else {
      *u = rf.z / full.z;
      *v = er.z / full.z;
    }
  }
  // Points on an edge count as hits. The weights u and v belong to b and c, and both have been
  // written even when the point falls outside.
  return (*u >= 0.0f && *u <= 1.0f && *v >= 0.0f && *v <= 1.0f && *u + *v <= 1.0f) ? 1 : 0;
}
