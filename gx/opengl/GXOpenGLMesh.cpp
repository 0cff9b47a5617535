// OpenGL back end: static meshes drawn from buffer objects on the device.
//
// A mesh of static geometry (GXIsStaticMesh) is uploaded once into the
// arena: its model vertices as they are (40 bytes each: position x, y, z,
// w; normal x, y, z and a spare float; texture u, v) into one buffer object
// shared by every mesh, its 16-bit indices into another. A vertex program
// then does per vertex what GX's drawers do on the processor (transform,
// projection, viewport mapping with the clamping of model meshes, the
// lighting of GXLight.cpp with its bit-pattern approximations, the
// exponential vertex fog on the specular colour, the gamma tables and the
// packing to bytes) and hands the fixed fragment stages the very
// screen-space vertex the triangle stream would: pixel x, y and 1 - z under
// the back end's orthographic projection, the texture coordinate (u/w, v/w,
// 0, 1/w) and the eye distance as fog coordinate. Culling is the driver's
// (the front face the stream's triangles already pass), clipping against
// the sides of the view too.
//
// Meshes wait like the stream's triangles, texture by texture where the
// order of drawing cannot show, and go in one indirect multiple draw a
// texture (and one more for the specular colours). What each mesh needs
// (matrices, eye, material, lights in model space) is its record in a
// storage buffer; the draw's base instance says where the record starts.
//
// Record (vec4s): 0-3 the model-view-projection matrix (GX's rows), 4-7 the
// texture matrix, 8 viewport scale x, y and offset x, y, 9 eye x, y, z and
// the material power, 10 emissive red, green, blue and the diffuse alpha,
// 11 clamp (1 for unclipped meshes), light count, exponential fog (0, 2 or
// 3), fog density; then five a light: type and ambient product; diffuse
// product and attenuation 0; specular product and attenuation 1; direction
// or position and attenuation 2; the alpha products.
//
// A mesh takes this path only where that gives the drawers' picture: a
// clipped mesh whose bounding sphere reaches the near or far plane (which
// the drawers clip before projecting), face planes that do not match the
// triangles, or more lights than the record holds leave it to the drawers.
//
// The copies are kept by the arrays' addresses and sizes, checked against
// the arrays' bytes at every draw (a changed array is uploaded again), and
// all dropped when the static geometry is forgotten (a new generation),
// when the context goes, and when the arena would pass its bound.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gx/GXState.h"
#include "gx/opengl/GXOpenGL.h"

namespace {

enum : size_t {
  kMaxEntries = 8192,
  kMaxBytes = size_t(96) << 20,  // vertices and indices of the arena
  kRecordLimit = 65536,          // vec4s of records waiting at once
  kFirstVertices = 65536,
  kFirstIndices = 196608,
};
enum { kRecordHead = 12, kRecordPerLight = 5 };

struct Key {
  const K7DVertex* vertices;
  const int16_t* indices;
  const float* planes;
  int vertexCount, indexCount;
  bool operator==(const Key& o) const {
    return vertices == o.vertices && indices == o.indices && planes == o.planes && vertexCount == o.vertexCount &&
           indexCount == o.indexCount;
  }
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    size_t h = std::hash<const void*>()(k.vertices);
    h ^= std::hash<const void*>()(k.indices) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<const void*>()(k.planes) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h ^ (size_t(k.vertexCount) << 16) ^ size_t(k.indexCount);
  }
};

struct Entry {
  size_t firstVertex = 0, firstIndex = 0;  // in the arena
  std::vector<float> planes;               // the planes checked, to see changes
  bool usable = false;                     // indices in range, planes those of the triangles
  float centre[3] = {0, 0, 0};
  float radius = 0.0f;
};

// The indirect draw command of OpenGL.
struct Command {
  GLuint count, instanceCount, firstIndex;
  GLint baseVertex;
  GLuint baseInstance;
};

// One mesh to draw: where it lies in the arena and where its record starts.
struct Item {
  GLuint count, firstIndex;
  GLint baseVertex;
  GLuint record;
  bool specular;
};

struct Bucket {
  GLuint texture = 0;
  std::vector<Item> items;
};

struct Queue {
  std::vector<Bucket> buckets;
  size_t inUse = 0;
  std::vector<float> records;  // 4 floats a vec4
  bool sortable = true;
  bool twoSided = false;
  bool specular = false;  // a waiting mesh has its specular colours drawn
  Bucket& Open(GLuint texture) {
    for (size_t i = 0; i < inUse; ++i)
      if (buckets[i].texture == texture) return buckets[i];
    if (inUse == buckets.size()) buckets.emplace_back();
    Bucket& b = buckets[inUse++];
    b.texture = texture;
    b.items.clear();
    return b;
  }
};

struct Cache {
  GXGLState* owner = nullptr;
  uint32_t generation = 0;
  std::unordered_map<Key, Entry, KeyHash> entries;
  // The arena and its copy in memory.
  GLuint vertexBuffer = 0, indexBuffer = 0;
  std::vector<K7DVertex> vertices;
  std::vector<int16_t> indices;
  size_t vertexCapacity = 0, indexCapacity = 0;
  GLuint recordBuffer = 0, commandBuffer = 0, startBuffer = 0, gammaBuffer = 0;
  GLuint program = 0, specularProgram = 0;  // diffuse colours; specular colours
  int programState = 0;  // 0 not tried, 1 built, -1 failed
  GLint opaqueAlpha = -1, specularOpaqueAlpha = -1;
  uint8_t gamma[3][256] = {};
  bool gammaSet = false;
  Queue queue;
};
Cache cache;

// Static meshes drawn here and left to the drawers, since start-up.
uint64_t meshesDrawn = 0, meshesDeclined = 0;

const char* const kVertexProgram = R"(#version 430 compatibility
#extension GL_ARB_shader_draw_parameters : require
// Where each instance's record starts: draws of one mesh share a command,
// an instance each.
layout(std430, binding = 2) readonly buffer Starts {
  uint starts[];
};
layout(std430, binding = 1) readonly buffer Records {
  vec4 records[];
};
layout(std140, binding = 0) uniform Gamma {
  vec4 gamma[256];
};
uniform int colourKind;
uniform int opaqueAlpha;
vec3 eye;

const uint kOne = 0x3F800000u;

float Clamp01(float f) { return f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f); }

float Dot3(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vec3 NormalizeFast(vec3 v) {
  float s = v.x * v.x + v.y * v.y + v.z * v.z;
  float y = uintBitsToFloat(kOne + (kOne >> 1) - (floatBitsToUint(s) >> 1));
  y = y * (1.47 - 0.47 * s * y * y);
  return v * y;
}

float FromBitPattern(float bits) {
  float n = roundEven(bits);
  if (!(n >= 0.0)) n = 0.0;
  if (n > 4294967040.0) n = 4294967040.0;
  return uintBitsToFloat(uint(n));
}

float FastPower(float c, float p) {
  float d = float(int(floatBitsToUint(c)) - int(kOne));
  return FromBitPattern(1065353216.0 + p * d);
}

float FastReciprocal(float g) {
  float r = uintBitsToFloat(2u * kOne - floatBitsToUint(g));
  return r * (2.0 - r * g);
}

float HalfCosine(vec3 n, vec3 x, vec3 l) {
  vec3 v = NormalizeFast(x - eye);
  vec3 h = NormalizeFast(vec3((v.x + l.x) * 0.5, (v.y + l.y) * 0.5, (v.z + l.z) * 0.5));
  return -Dot3(n, h);
}

float Attenuation(vec3 a, float d) { return FastReciprocal(a.x + a.y * d + a.z * d * d); }

int Channel(float value) {
  float x = value * 255.0;
  if (isnan(value) || !(x > 0.0)) return 0;
  if (x >= 255.0) return 255;
  return int(x + 0.5);
}

void main() {
  // One value for all vertices of an instance.
  int at = int(starts[gl_BaseInstanceARB + gl_InstanceID]);
  mat4 mvp = mat4(records[at], records[at + 1], records[at + 2], records[at + 3]);
  mat4 texMatrix = mat4(records[at + 4], records[at + 5], records[at + 6], records[at + 7]);
  vec4 viewport = records[at + 8];
  eye = records[at + 9].xyz;
  float power = records[at + 9].w;
  vec3 emissive = records[at + 10].rgb;
  float diffuseAlpha = records[at + 10].a;
  vec4 flags = records[at + 11];
  int clampXY = int(flags.x), lightCount = int(flags.y), fogExp = int(flags.z);
  float fogDensity = flags.w;
  vec3 p = gl_Vertex.xyz;
  vec3 n = gl_Normal;
  vec4 r = mvp * vec4(p, 1.0);
  vec4 t = texMatrix * vec4(gl_MultiTexCoord0.xy, 0.0, 1.0);
  float tinv = t.w != 0.0 ? 1.0 / t.w : 1.0;
  float inv = 1.0 / r.w;
  float x = r.x * inv, y = r.y * inv, z = Clamp01(r.z * inv), w = inv;
  if (clampXY != 0) {
    x = Clamp01(x);
    y = Clamp01(y);
  }
  z = Clamp01(z);
  w = Clamp01(w);
  x = viewport.x * x + viewport.z;
  y = viewport.y * y + viewport.w;

  vec4 diffuse = vec4(emissive, diffuseAlpha);
  vec3 specular = vec3(0.0);
  for (int i = 0; i < lightCount; ++i) {
    int l = at + 12 + 5 * i;
    int type = int(records[l].x);
    vec3 a = records[l].yzw, d = records[l + 1].xyz, s = records[l + 2].xyz, lv = records[l + 3].xyz;
    vec3 attenuation = vec3(records[l + 1].w, records[l + 2].w, records[l + 3].w);
    if (type == 0) {
      diffuse.rgb += a;
    } else if (type == 1) {
      float v = -Dot3(n, lv);
      if (!(v > 0.0)) {
        diffuse.rgb += a;
      } else {
        diffuse.rgb += a + v * d;
        float cosine = HalfCosine(n, p, lv);
        if (cosine > 0.001) specular += FastPower(cosine, power) * s;
      }
    } else if (type == 2) {
      vec3 dv = p - lv;
      float att = Attenuation(attenuation, sqrt(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z));
      if (att > 1.0) att = 1.0;
      dv = NormalizeFast(dv);
      float v = -Dot3(n, dv);
      if (v > 0.0) {
        diffuse.rgb += att * (a + v * d);
        float cosine = HalfCosine(n, p, dv);
        if (cosine > 0.001) specular += att * FastPower(cosine, power) * s;
      } else {
        diffuse.rgb += att * a;
      }
    } else if (type == 3) {
      vec3 al = records[l + 4].xyz;
      vec3 dv = n - lv;
      float att = Attenuation(attenuation, sqrt(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z));
      dv = NormalizeFast(dv);
      float v = -Dot3(n, dv);
      if (v > 0.0) {
        float v2 = v * v, v4 = v2 * v2;
        diffuse.a = att * (al.x + v4 * v4 * al.y);
        float cosine = HalfCosine(n, p, dv);
        if (cosine > 0.001) diffuse.a += att * FastPower(cosine, power) * al.z;
      } else {
        diffuse.a = att * al.x;
      }
    }
  }
  if (fogExp != 0) {
    float f = -(fogDensity * (1.0 / w));
    if (fogExp == 3) f = -(f * f);
    specular *= FromBitPattern(1065353216.0 + f * 11401344.0);
  }
  vec3 rgb = colourKind == 0 ? diffuse.rgb : specular;
  vec3 rgbOut = vec3(gamma[Channel(rgb.r)].r, gamma[Channel(rgb.g)].g, gamma[Channel(rgb.b)].b);
  float alpha = opaqueAlpha != 0 ? 1.0 : float(Channel(diffuse.a)) / 255.0;
  gl_FrontColor = vec4(rgbOut / 255.0, alpha);
  gl_BackColor = gl_FrontColor;
  gl_TexCoord[0] = vec4(t.x * tinv * w, t.y * tinv * w, 0.0, w);
  gl_FogFragCoord = w > 0.0 ? 1.0 / w : 0.0;
  gl_Position = gl_ModelViewProjectionMatrix * vec4(x, y, 1.0 - z, 1.0);
}
)";

// The specular draw passes on only the triangles with a specular colour at
// some corner, as the stream draws them: adding black elsewhere would give
// the same picture at the cost of every triangle drawn twice.
const char* const kSpecularTriangles = R"(#version 430 compatibility
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() {
  const vec3 black = vec3(0.0);
  if (gl_in[0].gl_FrontColor.rgb == black && gl_in[1].gl_FrontColor.rgb == black &&
      gl_in[2].gl_FrontColor.rgb == black)
    return;
  for (int i = 0; i < 3; ++i) {
    gl_Position = gl_in[i].gl_Position;
    gl_FrontColor = gl_in[i].gl_FrontColor;
    gl_BackColor = gl_in[i].gl_BackColor;
    gl_TexCoord[0] = gl_in[i].gl_TexCoord[0];
    gl_FogFragCoord = gl_in[i].gl_FogFragCoord;
    EmitVertex();
  }
  EndPrimitive();
}
)";

GLuint Stage(GLenum kind, const char* source) {
  GLuint shader = gl.CreateShader(kind);
  if (!shader) return 0;
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    gl.GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    GXReport("GL: a mesh program does not compile, meshes drawn on the processor (%s)", log);
    gl.DeleteShader(shader);
    return 0;
  }
  return shader;
}

// The vertex program, with the geometry stage where given.
GLuint Compile(const char* geometry) {
  GLuint shader = Stage(GL_VERTEX_SHADER, kVertexProgram);
  if (!shader) return 0;
  GLuint second = geometry ? Stage(GL_GEOMETRY_SHADER, geometry) : 0;
  if (geometry && !second) {
    gl.DeleteShader(shader);
    return 0;
  }
  GLuint program = gl.CreateProgram();
  gl.AttachShader(program, shader);
  if (second) gl.AttachShader(program, second);
  gl.LinkProgram(program);
  gl.DeleteShader(shader);
  if (second) gl.DeleteShader(second);
  GLint ok = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    gl.GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
    GXReport("GL: the mesh vertex program does not link, meshes drawn on the processor (%s)", log);
    gl.DeleteProgram(program);
    return 0;
  }
  return program;
}

bool Program(GXGLState* s) {
  if (cache.programState != 0) return cache.programState > 0;
  cache.programState = -1;
  if (!s->stream.name || !s->fogCoordinates || !GLBindShaders(4, 30)) return false;
  cache.program = Compile(nullptr);
  cache.specularProgram = cache.program ? Compile(kSpecularTriangles) : 0;
  if (!cache.program || !cache.specularProgram) return false;
  cache.opaqueAlpha = gl.GetUniformLocation(cache.program, "opaqueAlpha");
  cache.specularOpaqueAlpha = gl.GetUniformLocation(cache.specularProgram, "opaqueAlpha");
  gl.UseProgram(cache.program);
  gl.Uniform1i(gl.GetUniformLocation(cache.program, "colourKind"), 0);
  gl.UseProgram(cache.specularProgram);
  gl.Uniform1i(gl.GetUniformLocation(cache.specularProgram, "colourKind"), 1);
  gl.UseProgram(0);
  GLuint buffers[6] = {};
  gl.GenBuffers(6, buffers);
  cache.vertexBuffer = buffers[0];
  cache.indexBuffer = buffers[1];
  cache.recordBuffer = buffers[2];
  cache.commandBuffer = buffers[3];
  cache.startBuffer = buffers[4];
  cache.gammaBuffer = buffers[5];
  cache.gammaSet = false;
  cache.programState = 1;
  return true;
}

void DropAll() {
  cache.entries.clear();
  cache.vertices.clear();
  cache.indices.clear();
}

// Whether GX's back-face test with the given planes keeps exactly the
// triangles whose winding faces the eye: every plane points along its
// triangle's normal (degenerate triangles, which cover nothing, aside).
bool PlanesMatch(const Key& k) {
  if (!k.planes) return true;
  for (int t = 0; t + 2 < k.indexCount; t += 3) {
    const K7DVertex& a = k.vertices[k.indices[t]];
    const K7DVertex& b = k.vertices[k.indices[t + 1]];
    const K7DVertex& c = k.vertices[k.indices[t + 2]];
    const double ab[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double ac[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
    const float* p = k.planes + (t / 3) * 4;
    const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double pp = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
    if (nn < 1e-12) continue;
    if (!(n[0] * p[0] + n[1] * p[1] + n[2] * p[2] > 0.9999 * nn * pp)) return false;
  }
  return true;
}

// Room in the arena's buffers for what its copy holds: new storage, twice
// as large, holding the copy (waiting draws keep their offsets).
void Reserve() {
  const size_t v = cache.vertices.size(), i = cache.indices.size();
  if (v > cache.vertexCapacity) {
    size_t capacity = cache.vertexCapacity ? cache.vertexCapacity : size_t(kFirstVertices);
    while (capacity < v) capacity *= 2;
    gl.BindBuffer(GL_ARRAY_BUFFER, cache.vertexBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * sizeof(K7DVertex)), nullptr, GL_STATIC_DRAW);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(v * sizeof(K7DVertex)), cache.vertices.data());
    cache.vertexCapacity = capacity;
  }
  if (i > cache.indexCapacity) {
    size_t capacity = cache.indexCapacity ? cache.indexCapacity : size_t(kFirstIndices);
    while (capacity < i) capacity *= 2;
    gl.BindBuffer(GL_ARRAY_BUFFER, cache.indexBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * sizeof(int16_t)), nullptr, GL_STATIC_DRAW);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(i * sizeof(int16_t)), cache.indices.data());
    cache.indexCapacity = capacity;
  }
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// The mesh's arrays into its place in the arena's copy and buffers, and
// what its checks need.
void Upload(const Key& k, Entry& e) {
  std::copy(k.vertices, k.vertices + k.vertexCount, cache.vertices.begin() + long(e.firstVertex));
  std::copy(k.indices, k.indices + k.indexCount, cache.indices.begin() + long(e.firstIndex));
  const int planeFloats = k.planes ? (k.indexCount / 3) * 4 : 0;
  e.planes.assign(k.planes, k.planes + planeFloats);
  e.usable = true;
  for (int i = 0; i < k.indexCount && e.usable; ++i) e.usable = k.indices[i] >= 0 && k.indices[i] < k.vertexCount;
  e.usable = e.usable && k.indexCount >= 3 && PlanesMatch(k);
  float lo[3] = {k.vertices[0].x, k.vertices[0].y, k.vertices[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
  for (int n = 0; n < k.vertexCount; ++n) {
    const float q[3] = {k.vertices[n].x, k.vertices[n].y, k.vertices[n].z};
    for (int j = 0; j < 3; ++j) {
      lo[j] = q[j] < lo[j] ? q[j] : lo[j];
      hi[j] = q[j] > hi[j] ? q[j] : hi[j];
    }
  }
  double r2 = 0.0;
  for (int j = 0; j < 3; ++j) e.centre[j] = 0.5f * (lo[j] + hi[j]);
  for (int n = 0; n < k.vertexCount; ++n) {
    const K7DVertex& v = k.vertices[n];
    const double d[3] = {double(v.x) - e.centre[0], double(v.y) - e.centre[1], double(v.z) - e.centre[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    r2 = dd > r2 ? dd : r2;
  }
  e.radius = float(std::sqrt(r2) * (1.0 + 1e-5)) + 1e-6f;
  if (cache.vertices.size() > cache.vertexCapacity || cache.indices.size() > cache.indexCapacity) {
    Reserve();
    return;
  }
  gl.BindBuffer(GL_ARRAY_BUFFER, cache.vertexBuffer);
  gl.BufferSubData(GL_ARRAY_BUFFER, GLintptr(e.firstVertex * sizeof(K7DVertex)),
                   GLsizeiptr(size_t(k.vertexCount) * sizeof(K7DVertex)), k.vertices);
  gl.BindBuffer(GL_ARRAY_BUFFER, cache.indexBuffer);
  gl.BufferSubData(GL_ARRAY_BUFFER, GLintptr(e.firstIndex * sizeof(int16_t)),
                   GLsizeiptr(size_t(k.indexCount) * sizeof(int16_t)), k.indices);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

bool Unchanged(const Key& k, const Entry& e) {
  if (std::memcmp(&cache.vertices[e.firstVertex], k.vertices, size_t(k.vertexCount) * sizeof(K7DVertex)) != 0)
    return false;
  if (std::memcmp(&cache.indices[e.firstIndex], k.indices, size_t(k.indexCount) * sizeof(int16_t)) != 0) return false;
  return e.planes.empty() || std::memcmp(e.planes.data(), k.planes, e.planes.size() * sizeof(float)) == 0;
}

// The entry of the mesh, uploaded (again) where its arrays changed; null
// when the mesh cannot be drawn here. Waiting meshes are drawn before
// anything in the arena changes under them.
Entry* Find(const Key& k) {
  auto it = cache.entries.find(k);
  if (it == cache.entries.end()) {
    const size_t bytes = size_t(k.vertexCount) * sizeof(K7DVertex) + size_t(k.indexCount) * sizeof(int16_t);
    const size_t used = cache.vertices.size() * sizeof(K7DVertex) + cache.indices.size() * sizeof(int16_t);
    if (bytes > kMaxBytes / 4) return nullptr;
    if (used + bytes > kMaxBytes || cache.entries.size() >= kMaxEntries) {
      GXMeshFlushGL();
      DropAll();
    }
    Entry e;
    e.firstVertex = cache.vertices.size();
    e.firstIndex = cache.indices.size();
    cache.vertices.resize(e.firstVertex + size_t(k.vertexCount));
    cache.indices.resize(e.firstIndex + size_t(k.indexCount));
    it = cache.entries.emplace(k, e).first;
    Upload(k, it->second);
  } else if (!Unchanged(k, it->second)) {
    GXMeshFlushGL();
    Upload(k, it->second);
  }
  return it->second.usable ? &it->second : nullptr;
}

// The drawers clip a crossing mesh against the near and far planes before
// projecting, which a screen-space vertex cannot show: such a mesh stays
// with them. Both planes in clip space (0 <= z <= w) against the sphere.
bool InsideDepthRange(const Entry& e, const GXMatrix& m) {
  auto side = [&](double a, double b, double c, double d) {
    const double length = std::sqrt(a * a + b * b + c * c);
    if (!(length > 0.0)) return false;
    const double distance = (a * e.centre[0] + b * e.centre[1] + c * e.centre[2] + d) / length;
    return distance > double(e.radius);
  };
  return side(m[0][2], m[1][2], m[2][2], m[3][2]) &&
         side(m[0][3] - m[0][2], m[1][3] - m[1][2], m[2][3] - m[2][2], m[3][3] - m[3][2]);
}

void Put(std::vector<float>& r, float a, float b, float c, float d) {
  r.push_back(a);
  r.push_back(b);
  r.push_back(c);
  r.push_back(d);
}

void PutMatrix(std::vector<float>& r, const GXMatrix& m) {
  for (int i = 0; i < 4; ++i) Put(r, float(m[i][0]), float(m[i][1]), float(m[i][2]), float(m[i][3]));
}

// The mesh's record; its first vec4.
size_t PutRecord(const GXC* c, const GXDeviceLighting& l, int clip) {
  std::vector<float>& r = cache.queue.records;
  const size_t at = r.size() / 4;
  PutMatrix(r, c->modelViewProjection);
  const GXMatrixStack& ts = c->matrixStacks[GXStackTexture];
  PutMatrix(r, ts.matrices[ts.depth]);
  const float* vp = c->viewport;
  Put(r, vp[6], vp[7], vp[8], vp[9]);
  Put(r, l.eye[0], l.eye[1], l.eye[2], l.power);
  Put(r, l.emissive[0], l.emissive[1], l.emissive[2], l.diffuseAlpha);
  const int fogExp = c->fogMode == 2 || c->fogMode == 3 ? c->fogMode : 0;
  Put(r, clip ? 0.0f : 1.0f, float(l.count), float(fogExp), c->fogDensity);
  for (int i = 0; i < l.count; ++i) {
    const GXDeviceLight& x = l.lights[i];
    Put(r, float(x.type), x.ambient[0], x.ambient[1], x.ambient[2]);
    Put(r, x.diffuse[0], x.diffuse[1], x.diffuse[2], x.attenuation[0]);
    Put(r, x.specular[0], x.specular[1], x.specular[2], x.attenuation[1]);
    Put(r, x.vector[0], x.vector[1], x.vector[2], x.attenuation[2]);
    Put(r, x.alpha[0], x.alpha[1], x.alpha[2], 0.0f);
  }
  return at;
}

bool GammaChanged(const GXC* c) {
  return !cache.gammaSet || std::memcmp(cache.gamma[0], c->gammaRed, 256) != 0 ||
         std::memcmp(cache.gamma[1], c->gammaGreen, 256) != 0 || std::memcmp(cache.gamma[2], c->gammaBlue, 256) != 0;
}

void UploadGamma(const GXC* c) {
  std::memcpy(cache.gamma[0], c->gammaRed, 256);
  std::memcpy(cache.gamma[1], c->gammaGreen, 256);
  std::memcpy(cache.gamma[2], c->gammaBlue, 256);
  static float table[256 * 4];
  for (int i = 0; i < 256; ++i) {
    table[4 * i] = float(c->gammaRed[i]);
    table[4 * i + 1] = float(c->gammaGreen[i]);
    table[4 * i + 2] = float(c->gammaBlue[i]);
    table[4 * i + 3] = 0.0f;
  }
  gl.BindBuffer(GL_UNIFORM_BUFFER, cache.gammaBuffer);
  gl.BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(sizeof table), table, GL_DYNAMIC_DRAW);
  gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
  cache.gammaSet = true;
}

int Field(int32_t word, int shift, int bits) { return int((uint32_t(word) >> shift) & ((1u << bits) - 1u)); }

int QueueStaticMesh(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                    const float* planes, int clip) {
  GXC* c = GXCurrent;
  GXGLState* s = GXGetGLState();
  if (!c || !s || !s->renderContext || s->suspended || !vertices || !indices || vertexCount <= 0 || indexCount < 3)
    return 0;
  if (cache.owner != s || !Program(s)) return 0;
  if (cache.generation != GXStaticMeshGeneration()) {
    GXMeshFlushGL();
    DropAll();
    cache.generation = GXStaticMeshGeneration();
  }
  if (clip && (c->clipMask & 63) != 63) return 0;
  GXDeviceLighting lighting;
  if (!GXDeviceLightingInputs(&lighting)) return 0;
  const Key key{vertices, indices, planes, vertexCount, indexCount - indexCount % 3};
  const Entry* e = Find(key);
  if (!e) return 0;
  if (!(c->validProducts & GXValidModelViewProjection)) GXUpdateModelViewProjection();
  if (clip && !InsideDepthRange(*e, c->modelViewProjection)) return 0;

  // What waits in the stream comes first, unless both may be drawn in any
  // order; so do waiting meshes that the new one cannot join.
  const int alpha = GXStreamBoundAlphaGL();
  const bool sortable = GXStreamSortableGL(alpha) != 0;
  if (GXStreamPendingGL() && !(sortable && GXStreamPendingSortableGL())) GXFlushGL();
  Queue& q = cache.queue;
  const bool twoSided = GXGetState(GXStateTwoSided) != 0;
  const size_t record = kRecordHead + kRecordPerLight * size_t(lighting.count);
  if (q.inUse && (q.twoSided != twoSided || (!sortable && q.inUse > 1) || GammaChanged(c) ||
                  q.records.size() / 4 + record > kRecordLimit))
    GXMeshFlushGL();
  if (GammaChanged(c)) UploadGamma(c);
  if (!q.inUse) {
    q.sortable = true;
    q.twoSided = twoSided;
    q.specular = false;
    q.records.clear();
  }
  q.sortable = q.sortable && sortable;
  Bucket& b = q.Open(GXStreamBoundTextureGL());
  // The specular colours are added on top, as the stream draws them.
  const bool specular = s->opaqueBlend && lighting.specular;
  b.items.push_back(Item{GLuint(key.indexCount), GLuint(e->firstIndex), GLint(e->firstVertex),
                         GLuint(PutRecord(c, lighting, clip)), specular});
  q.specular = q.specular || specular;
  return 1;
}

}  // namespace

int GXDrawStaticMeshGL(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                       const float* planes, int clip) {
  const int drawn = QueueStaticMesh(vertices, vertexCount, indices, indexCount, planes, clip);
  ++(drawn ? meshesDrawn : meshesDeclined);
  return drawn;
}

// A place in a vertex or index array: with a buffer object bound the base is
// an offset into it carried as a pointer (often 0), so the sum is made on
// the integer, never as pointer arithmetic on what may be a null pointer.
static const void* BufferAt(const void* base, size_t offset) {
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + offset);
}


int GXMeshPendingGL() { return cache.queue.inUse ? 1 : 0; }

int GXMeshPendingSortableGL() { return cache.queue.sortable ? 1 : 0; }

void GXMeshFlushGL() {
  Queue& q = cache.queue;
  if (!q.inUse) return;
  GXC* c = GXCurrent;
  GXGLState* s = GXGetGLState();
  if (!c || !s || s != cache.owner || !s->renderContext) {
    q.inUse = 0;
    return;
  }
  // Every bucket's commands one after the other, main then specular; where
  // the order cannot show, the draws of one mesh are the instances of one
  // command.
  static std::vector<Command> commands;
  static std::vector<GLuint> starts;
  static std::vector<Item> items;
  static std::vector<size_t> mainCommands, specularCommands;
  commands.clear();
  starts.clear();
  mainCommands.clear();
  specularCommands.clear();
  auto add = [&](bool specular) {
    size_t n = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      const Item& it = items[k];
      if (specular && !it.specular) continue;
      const bool joins = q.sortable && n > 0 && commands.back().firstIndex == it.firstIndex &&
                         commands.back().count == it.count && commands.back().baseVertex == it.baseVertex;
      if (joins) {
        ++commands.back().instanceCount;
      } else {
        commands.push_back(Command{it.count, 1, it.firstIndex, it.baseVertex, GLuint(starts.size())});
        ++n;
      }
      starts.push_back(it.record);
    }
    return n;
  };
  for (size_t i = 0; i < q.inUse; ++i) {
    items = q.buckets[i].items;
    if (q.sortable)
      std::stable_sort(items.begin(), items.end(),
                       [](const Item& x, const Item& y) { return x.firstIndex < y.firstIndex; });
    mainCommands.push_back(add(false));
    specularCommands.push_back(add(true));
  }
  gl.UseProgram(cache.program);
  gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, cache.recordBuffer);
  gl.BufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(q.records.size() * sizeof(float)), q.records.data(),
                GL_STREAM_DRAW);
  gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, cache.recordBuffer);
  gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, cache.startBuffer);
  gl.BufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(starts.size() * sizeof(GLuint)), starts.data(), GL_STREAM_DRAW);
  gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, cache.startBuffer);
  gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, cache.gammaBuffer);
  gl.BindBuffer(GL_DRAW_INDIRECT_BUFFER, cache.commandBuffer);
  gl.BufferData(GL_DRAW_INDIRECT_BUFFER, GLsizeiptr(commands.size() * sizeof(Command)), commands.data(),
                GL_STREAM_DRAW);
  const int blend = Field(c->appliedState[1], 4, 4);
  const int opaque = blend == 0 || blend == 1 ? 1 : 0;
  if (q.specular) {
    gl.UseProgram(cache.specularProgram);
    gl.Uniform1i(cache.specularOpaqueAlpha, opaque);
    gl.UseProgram(cache.program);
  }
  gl.Uniform1i(cache.opaqueAlpha, opaque);

  gl.BindBuffer(GL_ARRAY_BUFFER, cache.vertexBuffer);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, cache.indexBuffer);
  const GLsizei stride = sizeof(K7DVertex);
  const uint8_t* base = nullptr;
  gl.VertexPointer(3, GL_FLOAT, stride, BufferAt(base, offsetof(K7DVertex, x)));
  gl.NormalPointer(GL_FLOAT, stride, BufferAt(base, offsetof(K7DVertex, nx)));
  gl.TexCoordPointer(2, GL_FLOAT, stride, BufferAt(base, offsetof(K7DVertex, u)));
  gl.EnableClientState(GL_NORMAL_ARRAY);
  gl.DisableClientState(GL_COLOR_ARRAY);
  gl.DisableClientState(GL_FOG_COORDINATE_ARRAY);
  // Two-sided meshes: the drawers turn back faces round, so none is culled.
  if (q.twoSided) gl.Disable(GL_CULL_FACE);

  const bool several = q.inUse > 1;
  size_t at = 0;
  for (size_t i = 0; i < q.inUse; ++i) {
    const Bucket& b = q.buckets[i];
    if (several) gl.BindTexture(GL_TEXTURE_2D, b.texture);
    gl.MultiDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_SHORT, BufferAt(base, at * sizeof(Command)),
                                 GLsizei(mainCommands[i]), 0);
    ++s->drawCalls;
    at += mainCommands[i];
    if (specularCommands[i]) {
      // The specular colours added on top, unfogged; afterwards the opaque
      // modes draw unweighted by alpha (see GXFlushGL).
      gl.UseProgram(cache.specularProgram);
      gl.BlendFunc(GL_ONE, GL_ONE);
      gl.ShadeModel(GL_SMOOTH);
      gl.Disable(GL_FOG);
      gl.MultiDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_SHORT, BufferAt(base, at * sizeof(Command)),
                                   GLsizei(specularCommands[i]), 0);
      ++s->drawCalls;
      if (c->fogMode != 0) gl.Enable(GL_FOG);
      gl.BlendFunc(GL_ONE, GL_ZERO);
      gl.UseProgram(cache.program);
      at += specularCommands[i];
    }
  }
  if (several) gl.BindTexture(GL_TEXTURE_2D, GXStreamBoundTextureGL());
  if (q.twoSided) gl.Enable(GL_CULL_FACE);
  gl.DisableClientState(GL_NORMAL_ARRAY);
  gl.EnableClientState(GL_COLOR_ARRAY);
  if (s->fogCoordinates) gl.EnableClientState(GL_FOG_COORDINATE_ARRAY);
  gl.UseProgram(0);
  gl.BindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  q.inUse = 0;
}

void GXMeshCountsGL(uint64_t* drawn, uint64_t* declined) {
  if (drawn) *drawn = meshesDrawn;
  if (declined) *declined = meshesDeclined;
}

void GXMeshStartGL(GXGLState* s) {
  cache = Cache{};
  cache.owner = s;
  cache.generation = GXStaticMeshGeneration();
  Program(s);
}

void GXMeshStopGL(GXGLState* s) {
  if (cache.owner != s) return;
  cache.queue.inUse = 0;
  if (s->renderContext && gl.DeleteBuffers) {
    const GLuint buffers[6] = {cache.vertexBuffer, cache.indexBuffer, cache.recordBuffer,
                               cache.commandBuffer, cache.startBuffer, cache.gammaBuffer};
    for (GLuint b : buffers)
      if (b) gl.DeleteBuffers(1, &b);
    if (cache.program && gl.DeleteProgram) gl.DeleteProgram(cache.program);
    if (cache.specularProgram && gl.DeleteProgram) gl.DeleteProgram(cache.specularProgram);
  }
  cache = Cache{};
}

size_t GXMeshCacheEntriesGL() { return cache.entries.size(); }

