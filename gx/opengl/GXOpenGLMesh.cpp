// OpenGL back end: static meshes drawn from buffer objects on the device.
//
// A mesh of static geometry (GXIsStaticMesh) is uploaded once: its model
// vertices as they are (40 bytes each: position x, y, z, w; normal x, y, z
// and a spare float; texture u, v) into one buffer object, its 16-bit
// indices into another. A vertex program then does per vertex what GX's
// drawers do on the processor (transform, projection, viewport mapping with
// the clamping of model meshes, the lighting of GXLight.cpp with its
// bit-pattern approximations, the exponential vertex fog on the specular
// colour, the gamma tables and the packing to bytes) and hands the fixed
// fragment stages the very screen-space vertex the triangle stream would:
// pixel x, y and 1 - z under the back end's orthographic projection, the
// texture coordinate (u/w, v/w, 0, 1/w) and the eye distance as fog
// coordinate. Culling is the driver's (the front face the stream's
// triangles already pass), clipping against the sides of the view too.
//
// A mesh takes this path only where that gives the drawers' picture: a
// clipped mesh whose bounding sphere reaches the near or far plane (which
// the drawers clip before projecting), face planes that do not match the
// triangles, or more lights than the program holds leave it to the drawers.
//
// The copies are kept by the arrays' addresses and sizes, checked against
// the arrays' bytes at every draw (a changed array is uploaded again), and
// dropped when the static geometry is forgotten (a new generation), when the
// context goes, and least recently used first past a bound.
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gx/GXState.h"
#include "gx/opengl/GXOpenGL.h"

namespace {

enum : size_t { kMaxEntries = 4096, kMaxBytes = size_t(96) << 20 };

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
  GLuint vertexBuffer = 0, indexBuffer = 0;
  std::vector<K7DVertex> vertices;  // what was uploaded, to see changes
  std::vector<int16_t> indices;
  std::vector<float> planes;
  bool usable = false;              // indices in range, planes those of the triangles
  float centre[3] = {0, 0, 0};
  float radius = 0.0f;
  uint64_t lastUse = 0;
  size_t bytes = 0;
};

struct Uniforms {
  GLint mvp, texMatrix, viewport, clampXY, eye, emissive, diffuseAlpha, power, lightCount, lightType, lightAmbient,
      lightDiffuse, lightSpecular, lightVector, lightAttenuation, lightAlpha, fogExp, fogDensity, colourKind,
      opaqueAlpha;
};

// The values last given to the program: the driver copies the uniforms at
// every change, so unchanged ones are not given again.
struct Given {
  bool valid = false;
  float mvp[16], texMatrix[16], viewport[4];
  int clampXY, fogExp, opaqueAlpha, colourKind;
  float fogDensity;
  GXDeviceLighting lighting;
};

struct Cache {
  GXGLState* owner = nullptr;
  uint32_t generation = 0;
  std::unordered_map<Key, Entry, KeyHash> entries;
  size_t bytes = 0;
  uint64_t clock = 0;
  GLuint program = 0;
  int programState = 0;  // 0 not tried, 1 built, -1 failed
  Uniforms u{};
  Given given;
  GLuint gammaBuffer = 0;  // the uniform block of the gamma tables
  uint8_t gamma[3][256] = {};
  bool gammaSet = false;
  // The program, its vertex arrays and client state are left in place
  // between static meshes, until anything else is drawn (GXMeshEndGL).
  bool bound = false;
};
Cache cache;

// Static meshes drawn here and left to the drawers, since start-up.
uint64_t meshesDrawn = 0, meshesDeclined = 0;

const char* const kVertexProgram = R"(#version 330 compatibility
uniform mat4 mvp;
uniform mat4 texMatrix;
uniform vec4 viewport;
uniform int clampXY;
uniform vec3 eye;
uniform vec3 emissive;
uniform float diffuseAlpha;
uniform float power;
uniform int lightCount;
uniform int lightType[8];
uniform vec3 lightAmbient[8];
uniform vec3 lightDiffuse[8];
uniform vec3 lightSpecular[8];
uniform vec3 lightVector[8];
uniform vec3 lightAttenuation[8];
uniform vec3 lightAlpha[8];
uniform int fogExp;
uniform float fogDensity;
layout(std140) uniform Gamma {
  vec4 gamma[256];
};
uniform int colourKind;
uniform int opaqueAlpha;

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
    int type = lightType[i];
    vec3 a = lightAmbient[i], d = lightDiffuse[i], s = lightSpecular[i], lv = lightVector[i];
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
      float att = Attenuation(lightAttenuation[i], sqrt(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z));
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
      vec3 al = lightAlpha[i];
      vec3 dv = n - lv;
      float att = Attenuation(lightAttenuation[i], sqrt(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z));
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

GLuint Compile() {
  GLuint shader = gl.CreateShader(GL_VERTEX_SHADER);
  if (!shader) return 0;
  gl.ShaderSource(shader, 1, &kVertexProgram, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    gl.GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    GXReport("GL: the mesh vertex program does not compile, meshes drawn on the processor (%s)", log);
    gl.DeleteShader(shader);
    return 0;
  }
  GLuint program = gl.CreateProgram();
  gl.AttachShader(program, shader);
  gl.LinkProgram(program);
  gl.DeleteShader(shader);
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
  if (!s->streamBuffer || !s->fogCoordinates || !GLBindShaders(3, 30)) return false;
  cache.program = Compile();
  if (!cache.program) return false;
  auto at = [](const char* name) { return gl.GetUniformLocation(cache.program, name); };
  Uniforms& u = cache.u;
  u.mvp = at("mvp");
  u.texMatrix = at("texMatrix");
  u.viewport = at("viewport");
  u.clampXY = at("clampXY");
  u.eye = at("eye");
  u.emissive = at("emissive");
  u.diffuseAlpha = at("diffuseAlpha");
  u.power = at("power");
  u.lightCount = at("lightCount");
  u.lightType = at("lightType");
  u.lightAmbient = at("lightAmbient");
  u.lightDiffuse = at("lightDiffuse");
  u.lightSpecular = at("lightSpecular");
  u.lightVector = at("lightVector");
  u.lightAttenuation = at("lightAttenuation");
  u.lightAlpha = at("lightAlpha");
  u.fogExp = at("fogExp");
  u.fogDensity = at("fogDensity");
  u.colourKind = at("colourKind");
  u.opaqueAlpha = at("opaqueAlpha");
  const GLuint block = gl.GetUniformBlockIndex(cache.program, "Gamma");
  if (block == GL_INVALID_INDEX) {
    GXReport("GL: the mesh vertex program has no gamma block, meshes drawn on the processor");
    return false;
  }
  gl.UniformBlockBinding(cache.program, block, 0);
  gl.GenBuffers(1, &cache.gammaBuffer);
  cache.gammaSet = false;
  cache.given.valid = false;
  cache.programState = 1;
  return true;
}

void Release(Entry& e) {
  if (cache.owner && cache.owner->renderContext && gl.DeleteBuffers) {
    if (e.vertexBuffer) gl.DeleteBuffers(1, &e.vertexBuffer);
    if (e.indexBuffer) gl.DeleteBuffers(1, &e.indexBuffer);
  }
  e.vertexBuffer = e.indexBuffer = 0;
}

void DropAll() {
  for (auto& [key, e] : cache.entries) Release(e);
  cache.entries.clear();
  cache.bytes = 0;
}

void EvictOldest() {
  auto oldest = cache.entries.end();
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
    if (oldest == cache.entries.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
  if (oldest == cache.entries.end()) return;
  cache.bytes -= oldest->second.bytes;
  Release(oldest->second);
  cache.entries.erase(oldest);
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

void Upload(const Key& k, Entry& e) {
  e.vertices.assign(k.vertices, k.vertices + k.vertexCount);
  e.indices.assign(k.indices, k.indices + k.indexCount);
  const int planeFloats = k.planes ? (k.indexCount / 3) * 4 : 0;
  e.planes.assign(k.planes, k.planes + planeFloats);
  e.usable = true;
  for (int i = 0; i < k.indexCount && e.usable; ++i) e.usable = k.indices[i] >= 0 && k.indices[i] < k.vertexCount;
  e.usable = e.usable && k.indexCount >= 3 && PlanesMatch(k);
  if (!e.usable) return;
  float lo[3] = {k.vertices[0].x, k.vertices[0].y, k.vertices[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
  for (const K7DVertex& v : e.vertices) {
    const float q[3] = {v.x, v.y, v.z};
    for (int j = 0; j < 3; ++j) {
      lo[j] = q[j] < lo[j] ? q[j] : lo[j];
      hi[j] = q[j] > hi[j] ? q[j] : hi[j];
    }
  }
  double r2 = 0.0;
  for (int j = 0; j < 3; ++j) e.centre[j] = 0.5f * (lo[j] + hi[j]);
  for (const K7DVertex& v : e.vertices) {
    const double d[3] = {double(v.x) - e.centre[0], double(v.y) - e.centre[1], double(v.z) - e.centre[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    r2 = dd > r2 ? dd : r2;
  }
  e.radius = float(std::sqrt(r2) * (1.0 + 1e-5)) + 1e-6f;
  if (!e.vertexBuffer) gl.GenBuffers(1, &e.vertexBuffer);
  if (!e.indexBuffer) gl.GenBuffers(1, &e.indexBuffer);
  gl.BindBuffer(GL_ARRAY_BUFFER, e.vertexBuffer);
  gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(e.vertices.size() * sizeof(K7DVertex)), e.vertices.data(), GL_STATIC_DRAW);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.indexBuffer);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(e.indices.size() * sizeof(int16_t)), e.indices.data(),
                GL_STATIC_DRAW);
}

bool Unchanged(const Key& k, const Entry& e) {
  if (std::memcmp(e.vertices.data(), k.vertices, size_t(k.vertexCount) * sizeof(K7DVertex)) != 0) return false;
  if (std::memcmp(e.indices.data(), k.indices, size_t(k.indexCount) * sizeof(int16_t)) != 0) return false;
  return e.planes.empty() || std::memcmp(e.planes.data(), k.planes, e.planes.size() * sizeof(float)) == 0;
}

// The entry of the mesh, uploaded (again) where its arrays changed; null
// when the mesh cannot be drawn here.
Entry* Find(const Key& k) {
  auto it = cache.entries.find(k);
  if (it == cache.entries.end()) {
    const size_t bytes = size_t(k.vertexCount) * sizeof(K7DVertex) + size_t(k.indexCount) * sizeof(int16_t);
    if (bytes > kMaxBytes) return nullptr;
    while (!cache.entries.empty() && (cache.entries.size() >= kMaxEntries || cache.bytes + bytes > kMaxBytes))
      EvictOldest();
    it = cache.entries.emplace(k, Entry{}).first;
    it->second.bytes = bytes;
    cache.bytes += bytes;
    Upload(k, it->second);
  } else if (!Unchanged(k, it->second)) {
    Upload(k, it->second);
  }
  Entry& e = it->second;
  e.lastUse = ++cache.clock;
  return e.usable ? &e : nullptr;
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

void MatrixUniform(GLint at, const GXMatrix& m, float* given) {
  float f[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) f[i * 4 + j] = float(m[i][j]);
  if (cache.given.valid && std::memcmp(f, given, sizeof f) == 0) return;
  std::memcpy(given, f, sizeof f);
  gl.UniformMatrix4fv(at, 1, GL_FALSE, f);
}

void IntUniform(GLint at, int value, int* given) {
  if (cache.given.valid && *given == value) return;
  *given = value;
  gl.Uniform1i(at, value);
}

void LightUniforms(const GXDeviceLighting& l) {
  if (cache.given.valid && std::memcmp(&cache.given.lighting, &l, sizeof l) == 0) return;
  cache.given.lighting = l;
  const Uniforms& u = cache.u;
  GLint types[GXDeviceLightLimit] = {};
  float a[GXDeviceLightLimit * 3] = {}, d[GXDeviceLightLimit * 3] = {}, s[GXDeviceLightLimit * 3] = {},
        v[GXDeviceLightLimit * 3] = {}, att[GXDeviceLightLimit * 3] = {}, al[GXDeviceLightLimit * 3] = {};
  for (int i = 0; i < l.count; ++i) {
    const GXDeviceLight& x = l.lights[i];
    types[i] = x.type;
    std::memcpy(a + 3 * i, x.ambient, sizeof x.ambient);
    std::memcpy(d + 3 * i, x.diffuse, sizeof x.diffuse);
    std::memcpy(s + 3 * i, x.specular, sizeof x.specular);
    std::memcpy(v + 3 * i, x.vector, sizeof x.vector);
    std::memcpy(att + 3 * i, x.attenuation, sizeof x.attenuation);
    std::memcpy(al + 3 * i, x.alpha, sizeof x.alpha);
  }
  gl.Uniform3fv(u.eye, 1, l.eye);
  gl.Uniform3fv(u.emissive, 1, l.emissive);
  gl.Uniform1f(u.diffuseAlpha, l.diffuseAlpha);
  gl.Uniform1f(u.power, l.power);
  gl.Uniform1i(u.lightCount, l.count);
  gl.Uniform1iv(u.lightType, GXDeviceLightLimit, types);
  gl.Uniform3fv(u.lightAmbient, GXDeviceLightLimit, a);
  gl.Uniform3fv(u.lightDiffuse, GXDeviceLightLimit, d);
  gl.Uniform3fv(u.lightSpecular, GXDeviceLightLimit, s);
  gl.Uniform3fv(u.lightVector, GXDeviceLightLimit, v);
  gl.Uniform3fv(u.lightAttenuation, GXDeviceLightLimit, att);
  gl.Uniform3fv(u.lightAlpha, GXDeviceLightLimit, al);
}

void GammaUniform(const GXC* c) {
  if (cache.gammaSet && std::memcmp(cache.gamma[0], c->gammaRed, 256) == 0 &&
      std::memcmp(cache.gamma[1], c->gammaGreen, 256) == 0 && std::memcmp(cache.gamma[2], c->gammaBlue, 256) == 0)
    return;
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
  gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, cache.gammaBuffer);
  cache.gammaSet = true;
}

int Field(int32_t word, int shift, int bits) { return int((uint32_t(word) >> shift) & ((1u << bits) - 1u)); }

}  // namespace

namespace {

int DrawStaticMesh(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                   const float* planes, int clip) {
  GXC* c = GXCurrent;
  GXGLState* s = GXGetGLState();
  if (!c || !s || !s->renderContext || s->suspended || !vertices || !indices || vertexCount <= 0 || indexCount < 3)
    return 0;
  if (cache.owner != s) return 0;
  if (!Program(s)) return 0;
  if (cache.generation != GXStaticMeshGeneration()) {
    DropAll();
    cache.generation = GXStaticMeshGeneration();
  }
  if (clip && (c->clipMask & 63) != 63) return 0;
  GXDeviceLighting lighting;
  if (!GXDeviceLightingInputs(&lighting)) return 0;
  const Key key{vertices, indices, planes, vertexCount, indexCount - indexCount % 3};
  Entry* e = Find(key);
  if (!e) {
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return 0;
  }
  if (!(c->validProducts & GXValidModelViewProjection)) GXUpdateModelViewProjection();
  if (clip && !InsideDepthRange(*e, c->modelViewProjection)) {
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return 0;
  }
  // What waits in the stream comes first.
  if (GXStreamPendingGL()) GXFlushGL();

  const Uniforms& u = cache.u;
  Given& g = cache.given;
  if (!cache.bound) {
    gl.UseProgram(cache.program);
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_FOG_COORDINATE_ARRAY);
    cache.bound = true;
  }
  const GXMatrixStack& ts = c->matrixStacks[GXStackTexture];
  MatrixUniform(u.mvp, c->modelViewProjection, g.mvp);
  MatrixUniform(u.texMatrix, ts.matrices[ts.depth], g.texMatrix);
  const float* vp = c->viewport;
  const float viewport[4] = {vp[6], vp[7], vp[8], vp[9]};
  if (!g.valid || std::memcmp(viewport, g.viewport, sizeof viewport) != 0) {
    std::memcpy(g.viewport, viewport, sizeof viewport);
    gl.Uniform4fv(u.viewport, 1, viewport);
  }
  IntUniform(u.clampXY, clip ? 0 : 1, &g.clampXY);
  LightUniforms(lighting);
  IntUniform(u.fogExp, c->fogMode == 2 || c->fogMode == 3 ? c->fogMode : 0, &g.fogExp);
  if (!g.valid || g.fogDensity != c->fogDensity) {
    g.fogDensity = c->fogDensity;
    gl.Uniform1f(u.fogDensity, c->fogDensity);
  }
  GammaUniform(c);
  const int blend = Field(c->appliedState[1], 4, 4);
  IntUniform(u.opaqueAlpha, blend == 0 || blend == 1 ? 1 : 0, &g.opaqueAlpha);
  IntUniform(u.colourKind, 0, &g.colourKind);
  g.valid = true;

  gl.BindBuffer(GL_ARRAY_BUFFER, e->vertexBuffer);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, e->indexBuffer);
  const GLsizei stride = sizeof(K7DVertex);
  const uint8_t* base = nullptr;
  gl.VertexPointer(3, GL_FLOAT, stride, base + offsetof(K7DVertex, x));
  gl.NormalPointer(GL_FLOAT, stride, base + offsetof(K7DVertex, nx));
  gl.TexCoordPointer(2, GL_FLOAT, stride, base + offsetof(K7DVertex, u));
  // Two-sided meshes: the drawers turn back faces round, so none is culled.
  const bool twoSided = GXGetState(GXStateTwoSided) != 0;
  if (twoSided) gl.Disable(GL_CULL_FACE);

  gl.DrawElements(GL_TRIANGLES, GLsizei(key.indexCount), GL_UNSIGNED_SHORT, nullptr);
  ++s->drawCalls;
  if (s->opaqueBlend && lighting.specular) {
    // The specular colours added on top, unfogged, as the stream draws them;
    // afterwards the opaque modes draw unweighted by alpha (see GXFlushGL).
    IntUniform(u.colourKind, 1, &g.colourKind);
    gl.BlendFunc(GL_ONE, GL_ONE);
    gl.ShadeModel(GL_SMOOTH);
    gl.Disable(GL_FOG);
    gl.DrawElements(GL_TRIANGLES, GLsizei(key.indexCount), GL_UNSIGNED_SHORT, nullptr);
    ++s->drawCalls;
    if (c->fogMode != 0) gl.Enable(GL_FOG);
    gl.BlendFunc(GL_ONE, GL_ZERO);
  }
  if (twoSided) gl.Enable(GL_CULL_FACE);
  return 1;
}

}  // namespace

int GXDrawStaticMeshGL(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                       const float* planes, int clip) {
  const int drawn = DrawStaticMesh(vertices, vertexCount, indices, indexCount, planes, clip);
  ++(drawn ? meshesDrawn : meshesDeclined);
  return drawn;
}

void GXMeshCountsGL(uint64_t* drawn, uint64_t* declined) {
  if (drawn) *drawn = meshesDrawn;
  if (declined) *declined = meshesDeclined;
}

void GXMeshStartGL(GXGLState* s) {
  cache.entries.clear();
  cache.bytes = 0;
  cache.owner = s;
  cache.generation = GXStaticMeshGeneration();
  cache.program = 0;
  cache.gammaBuffer = 0;
  cache.programState = 0;
  cache.gammaSet = false;
  cache.bound = false;
  Program(s);
}

void GXMeshEndGL() {
  if (!cache.bound) return;
  cache.bound = false;
  if (!cache.owner || !cache.owner->renderContext) return;
  gl.DisableClientState(GL_NORMAL_ARRAY);
  gl.EnableClientState(GL_COLOR_ARRAY);
  if (cache.owner->fogCoordinates) gl.EnableClientState(GL_FOG_COORDINATE_ARRAY);
  gl.UseProgram(0);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GXMeshStopGL(GXGLState* s) {
  if (cache.owner != s) return;
  GXMeshEndGL();
  DropAll();
  if (s->renderContext && gl.DeleteProgram) {
    if (cache.program) gl.DeleteProgram(cache.program);
    if (cache.gammaBuffer) gl.DeleteBuffers(1, &cache.gammaBuffer);
  }
  cache.gammaBuffer = 0;
  cache.program = 0;
  cache.programState = 0;
  cache.owner = nullptr;
}

size_t GXMeshCacheEntriesGL() { return cache.entries.size(); }
