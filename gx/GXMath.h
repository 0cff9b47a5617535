// GX coordinate machinery: vector helpers, the matrix stacks of the context
// with lazily computed inverses, camera and projection, cached products, point
// projection and visibility tests.
//
// Matrices are 4x4 doubles used with row vectors: p' = p x M, translation in
// row 3. Every operation that changes a top matrix multiplies its own matrix in
// front of the top (top := Op x top), so the operation issued last acts first.
#pragma once
#include <cstdint>

typedef double GXMatrix[4][4];

struct GXVec3 { float x, y, z; };
struct GXVec4 { float x, y, z, w; };
struct K7DVertex;

enum { GXMatrixStackSize = 16 };

struct GXMatrixStack {
  GXMatrix matrices[GXMatrixStackSize];
  GXMatrix inverses[GXMatrixStackSize];
  int32_t stale[GXMatrixStackSize];  // 1: the inverse must be computed again
  int32_t depth;                     // index of the top entry
};

enum { GXStackModel = 0, GXStackView = 1, GXStackProjection = 2, GXStackTexture = 3, GXStackFifth = 4 };

// Bits of validProducts.
enum {
  GXValidModelViewProjection = 1,
  GXValidEyeToModel = 2,
  GXValidInverseModel = 4,
  GXValidClipToWorld = 32,
  GXValidViewProjection = 64,
};

// Vectors (float triples; directions written get w = 0 where a w exists).
int GXVecNormalize(GXVec3* v);
int GXVecNormalizeFast(GXVec3* v);
float GXVecLength(const GXVec3* v);
float GXVecDistance(const GXVec3* a, const GXVec3* b);
float GXVecLengthFast(const GXVec3* v);
float GXVecDistanceFast(const GXVec3* a, const GXVec3* b);
void GXVecCross(GXVec4* out, const GXVec3* a, const GXVec3* b);
void GXVecSub(GXVec4* out, const GXVec3* a, const GXVec3* b);
void GXVecAdd(GXVec4* out, const GXVec3* a, const GXVec3* b);
void GXTransformPoint(GXVec4* out, const GXVec3* in, const GXMatrix m);
void GXTransformVec4(GXVec4* out, const GXVec4* in, const GXMatrix m);

// Matrix stacks of the current context.
void GXSelectMatrixStack(int n);
void GXResetMatrixStacks();
void GXResetMatrixStack();
void GXPushMatrix();
void GXPushLoadMatrix(const GXMatrix m);
void GXPushIdentity();
void GXPopMatrix();
void GXRotateX(float angle);
void GXRotateY(float angle);
void GXRotateZ(float angle);
void GXScale(float sx, float sy, float sz);
void GXTranslate(double x, double y, double z);
void GXMatrixMultiply(GXMatrix destination, const GXMatrix a, const GXMatrix b);
void GXSetInverseMethod(int method);
int GXInvertAffine(GXMatrix destination, const GXMatrix source);
int GXInvertGeneral(GXMatrix destination, const GXMatrix source);
void GXInverseTransformPoint(GXVec4* out, const GXVec4* in);

// Camera and projection.
void GXFrustum(float left, float right, float bottom, float top, float nearZ, float farZ);
void GXPerspective(float fovY, float aspect, float nearZ, float farZ);
void GXSetCamera(float x, float y, float z, float roll, float pitch, float yaw);
void GXLoadViewRotationInverse();
void GXLoadViewRotationInverseNoRoll();
void GXDecomposeMatrix(float* x, float* y, float* z, float* roll, float* pitch, float* yaw);
void GXUpdateModelViewProjection();
void GXUpdateEyeToModel();
void GXUpdateInverseModel();
void GXUpdateClipToWorld();

// Projection and culling (1 or 0).
int GXProjectPoint(GXVec4* out, const GXVec4* in);
int GXProjectPointInRange(GXVec4* out, const GXVec4* in);
int GXProjectWorldPoint(GXVec4* out, const GXVec4* in);
int GXProjectEyePoint(GXVec4* out, const GXVec4* in);
int GXSphereInView(const GXVec3* centre, float radius);
int GXSphereScreenExtent(float* halfWidth, float* halfHeight, const GXVec3* centre, float radius);
int GXBoxInView(int* outcodes, const GXVec3* min, const GXVec3* max);
int GXPlaneFromPoints(GXVec4* plane, const GXVec3* p0, const GXVec3* p1, const GXVec3* p2);
int GXTrianglePlane(GXVec4* record, const GXVec3* a, const GXVec3* b, const GXVec3* c);
// Positions are read from the first three floats of each 40-byte model vertex.
void GXTrianglePlanes(GXVec4* records, const void* vertices, const int16_t* indices, int indexCount);
int GXIntersectSegmentPlane(GXVec4* out, const GXVec3* normal, const GXVec3* point, const GXVec3* p0,
                            const GXVec3* p1);
int GXIntersectSegmentTriangle(float* u, float* v, const GXVec3* p0, const GXVec3* p1, const GXVec3* a,
                               const GXVec3* b, const GXVec3* c, const GXVec4* record);
