// Screen-space rasteriser on OpenGL: triangles of transformed vertices
// (pixels, depth 0..1, reciprocal of w, diffuse and specular ARGB, u and v)
// drawn with an orthographic projection whose pixel centres sit on integer
// coordinates. Each vertex goes to OpenGL as (x/rhw, y/rhw, z/rhw, 1/rhw),
// so texture coordinates interpolate with perspective. Blending, alpha and
// depth tests, colour keys (keyed texels carry alpha 0), specular colour (a
// second, added pass) and fog (per vertex from the specular alpha, or by
// distance) are set from one State record.
//
// Used by the 3D device stand-in and meant for the other 3D stand-ins that
// draw transformed vertices.
#pragma once
#include <cstdint>
#include <vector>

namespace sr {

struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;  // ARGB
  float u, v;
};
static_assert(sizeof(Vertex) == 32, "the transformed-vertex layout");

enum Blend {
  BlendZero = 1, BlendOne, BlendSrcColour, BlendInvSrcColour, BlendSrcAlpha, BlendInvSrcAlpha,
  BlendDestAlpha, BlendInvDestAlpha, BlendDestColour, BlendInvDestColour,
};
enum Compare { CmpNever = 1, CmpLess, CmpEqual, CmpLessEqual, CmpGreater, CmpNotEqual, CmpGreaterEqual, CmpAlways };
// How texel and diffuse colour combine.
enum Combine {
  CombineModulate,       // colour texel x diffuse, alpha the texel's (opaque without alpha)
  CombineModulateAlpha,  // colour and alpha texel x diffuse
  CombineDecal,          // the texel alone
  CombineAdd,            // colour texel + diffuse, alpha diffuse
};
enum Fog { FogNone, FogVertex, FogExp, FogExp2, FogLinear };
enum Filter { FilterNearest = 1, FilterLinear, FilterMipNearest, FilterMipLinear, FilterLinearMipNearest,
              FilterLinearMipLinear };
enum Address { AddressWrap = 1, AddressMirror, AddressClamp };

struct State {
  bool depthTest = true, depthWrite = true;
  Compare depthFunc = CmpLessEqual;
  int depthBias = 0;
  bool blend = false;
  Blend source = BlendOne, destination = BlendZero;
  bool alphaTest = false;
  Compare alphaFunc = CmpAlways;
  int alphaRef = 0;
  bool colourKey = false;  // discard keyed texels
  bool specular = true;
  bool gouraud = true;
  bool dither = false;
  uint32_t planeMask = 0xFFFFFF;  // written colour bits (by channel)
  Fog fog = FogNone;
  uint32_t fogColour = 0;  // RGB
  float fogStart = 0.0f, fogEnd = 1.0f, fogDensity = 1.0f;
  Combine combine = CombineModulate;
  Filter magFilter = FilterLinear, minFilter = FilterLinear;
  Address addressU = AddressWrap, addressV = AddressWrap;
  float lodBias = 0.0f;
  bool operator==(const State&) const = default;
};

struct Texture {
  unsigned name = 0;  // OpenGL texture object, 0 while none
  int width = 0, height = 0, levels = 0;
  bool hasAlpha = false;  // texels carry their own alpha (or keyed texels)
  // Parameters last given to the object.
  int magFilter = 0, minFilter = 0, addressU = 0, addressV = 0;
};

// Sets the fixed GL state for a width x height screen; call once the
// context is current, and again after a new context. `context` tells the
// contexts apart (each has a vertex buffer of its own); triangles still
// gathered for another context are dropped.
void Begin(int width, int height, const void* context = nullptr);
// Draws the triangles gathered so far (before a present, or before other
// code draws into the same buffers).
void Flush();
// Forgets what was kept for a context about to be destroyed.
void ForgetContext(const void* context);
// Uploads levels of ARGB texels (largest first, each half the size of the
// one before) into the texture, creating its object when needed.
void Upload(Texture* texture, const std::vector<std::vector<uint32_t>>& levels, int width, int height,
            bool hasAlpha);
void Release(Texture* texture);
// Draws indexed triangles (three indices each) with the texture (null:
// untextured). Indices outside the vertex array drop their triangle. The
// triangles may wait in a batch until Flush or the next call that needs
// them drawn.
void DrawTriangles(const State& state, Texture* texture, const Vertex* vertices, int vertexCount,
                   const uint16_t* indices, int indexCount);
// Fills a rectangle (pixels, y down) of the colour and/or depth buffer.
void Clear(int x0, int y0, int x1, int y1, bool colour, uint32_t rgb, bool depth, float z);
// Reads rows of the back buffer, top row first, as 16-bit 5:6:5 (bits 16) or
// 32-bit X8R8G8B8 pixels (bits 32) with the given pitch.
void ReadPixels(int x, int y, int width, int height, int bits, uint8_t* out, int pitch, bool front = false);
void WritePixels(int x, int y, int width, int height, int bits, const uint8_t* in, int pitch);
// Number of OpenGL draw calls so far (for tests and benchmarks).
int DrawCalls();
// 1 when fog per vertex runs in the driver (fog coordinates); without them
// the vertex colours are fogged before they are drawn.
bool VertexFogCoordinates();

}  // namespace sr
