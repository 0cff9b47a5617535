// Frames per second of one scene of 3,000 textured, lit triangles at
// 800 x 600, drawn through GX on the OpenGL back end in its two ways (the
// mesh as static geometry, from copies on the device with GX's lighting in
// a vertex program; and through GX's stages on the processor, lighting,
// clipping and projection there and vertex arrays to the driver) and drawn
// straight to OpenGL (the driver's own lighting and transform), and the
// ratios of the three.
//
// Like with like: the straight path draws under the render state GX leaves
// (blending, alpha test, face culling, depth test and fog as GX set them,
// and the scissor box of GX's scene, so both clear the same pixels), with
// its own copy of the texture filtered linearly as GX's is, and changes
// only what the driver's own lighting and transform need, so the ratio is
// GX's own cost. The three paths take turns in rounds, in an order that
// changes from round to round; each ratio is printed as the median with the
// spread of the rounds.
//
//   gx_opengl_bench [frames [rounds]]    (default 1500 frames a path a round, 7 rounds)
//
// Runs headless with SDL_VIDEODRIVER=offscreen; the swap does not wait for
// the retrace.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gx_scene.h"
#include "bench/rounds.h"
#include "gx/GX.h"
#include "gx/GXSphere.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"

namespace {

using namespace gx_scene;

// Share of the back buffer's pixels that are not black, as a check that a
// path really draws the scene.
double Covered() {
  std::vector<uint8_t> rgba(size_t(W) * H * 4);
  gl.ReadBuffer(GL_BACK);
  gl.ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  size_t lit = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
  return 100.0 * double(lit) / double(size_t(W) * H);
}
double covered = 0.0;

// onDevice: the mesh drawn from its copies on the device.
double DrawThroughGX(const Mesh& m, int frames, bool onDevice) {
  GXSetDeviceMeshes(onDevice ? 1 : 0);
  return DrawFrames(m, frames, GXFormatARGB8888, [] { covered = Covered(); }, [] { gl.Finish(); });
}

// Which render states are on, for the report.
std::string StateList() {
  typedef GLboolean (*IsEnabled)(GLenum);
  auto isEnabled = reinterpret_cast<IsEnabled>(GLGetProcAddress("glIsEnabled"));
  if (!isEnabled) return "?";
  std::string out;
  const struct {
    GLenum cap;
    const char* name;
  } caps[] = {{GL_BLEND, "blend"}, {GL_ALPHA_TEST, "alpha-test"}, {GL_CULL_FACE, "cull"},
              {GL_DEPTH_TEST, "depth"}, {GL_FOG, "fog"}, {GL_TEXTURE_2D, "texture"}};
  for (const auto& c : caps)
    if (isEnabled(c.cap)) out += std::string(out.empty() ? "" : " ") + c.name;
  return out;
}
std::string statesGX, statesGL;

// The scissor box of GX's scene rectangle (the frame loop's 0, 0 .. W - 1,
// H - 1) as the back end sets it. A clear inside a box smaller than the
// screen is a drawn quad on a software renderer, a clear of the whole screen
// is not: the straight path clears and draws inside the same box.
GLint sceneBox[4] = {0, 0, W, H};
void ReadSceneBox() {
  auto getIntegerv = reinterpret_cast<void (*)(GLenum, GLint*)>(GLGetProcAddress("glGetIntegerv"));
  if (!getIntegerv) return;
  GXBeginScene(0, 0, W - 1, H - 1);
  getIntegerv(GL_SCISSOR_BOX, sceneBox);
  GXEndScene();
}

// The same sheet, lights and texture through the driver's fixed pipeline,
// under the state GX left; everything it changes is put back afterwards, so
// GX's next round finds the driver as it left it.
double DrawStraight(const Mesh& m, int frames) {
  typedef void (*LightFv)(GLenum, GLenum, const GLfloat*);
  typedef void (*Pointer)(GLenum, GLsizei, const GLvoid*);
  typedef void (*Elements)(GLenum, GLsizei, GLenum, const GLvoid*);
  typedef void (*LoadMatrix)(const GLfloat*);
  typedef void (*Bits)(GLbitfield);
  typedef void (*Plain)();
  auto lightfv = reinterpret_cast<LightFv>(GLGetProcAddress("glLightfv"));
  auto materialfv = reinterpret_cast<LightFv>(GLGetProcAddress("glMaterialfv"));
  auto lightModelfv = reinterpret_cast<void (*)(GLenum, const GLfloat*)>(GLGetProcAddress("glLightModelfv"));
  auto normalPointer = reinterpret_cast<Pointer>(GLGetProcAddress("glNormalPointer"));
  auto drawElements = reinterpret_cast<Elements>(GLGetProcAddress("glDrawElements"));
  auto loadMatrix = reinterpret_cast<LoadMatrix>(GLGetProcAddress("glLoadMatrixf"));
  auto pushAttrib = reinterpret_cast<Bits>(GLGetProcAddress("glPushAttrib"));
  auto pushClientAttrib = reinterpret_cast<Bits>(GLGetProcAddress("glPushClientAttrib"));
  auto popAttrib = reinterpret_cast<Plain>(GLGetProcAddress("glPopAttrib"));
  auto popClientAttrib = reinterpret_cast<Plain>(GLGetProcAddress("glPopClientAttrib"));
  auto pushMatrix = reinterpret_cast<Plain>(GLGetProcAddress("glPushMatrix"));
  auto popMatrix = reinterpret_cast<Plain>(GLGetProcAddress("glPopMatrix"));
  if (!lightfv || !materialfv || !lightModelfv || !normalPointer || !drawElements || !loadMatrix || !pushAttrib ||
      !pushClientAttrib || !popAttrib || !popClientAttrib || !pushMatrix || !popMatrix)
    return 0.0;

  GXGLState* s = GXGetGLState();
  pushAttrib(GL_ALL_ATTRIB_BITS);
  pushClientAttrib(0xFFFFFFFFu);  // all client attribute bits
  gl.MatrixMode(GL_PROJECTION);
  pushMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  pushMatrix();

  std::vector<uint8_t> rgba;
  const uint8_t colours[2][4] = {{0xF0, 0x80, 0x20, 0xFF}, {0x20, 0x50, 0xE0, 0xFF}};
  for (uint8_t i : CheckerPixels()) rgba.insert(rgba.end(), colours[i], colours[i] + 4);
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexImage2D(GL_TEXTURE_2D, 0, 4, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

  // Only what the driver's lighting and transform need; blending, the alpha
  // test, culling (front faces clockwise, as GX draws them), depth and fog
  // stay as GX set them, and the scissor is GX's inside a scene.
  gl.Scissor(sceneBox[0], sceneBox[1], sceneBox[2], sceneBox[3]);
  gl.Enable(GL_LIGHTING);
  gl.Enable(GL_LIGHT0);
  gl.DisableClientState(GL_COLOR_ARRAY);
  gl.EnableClientState(GL_NORMAL_ARRAY);
  // A perspective matching GX's (fovY 1, near 1, far 100), looking down -z.
  const float t = std::tan(0.5f), aspect = float(W) / float(H), n = 1.0f, fz = 100.0f;
  const float projection[16] = {1 / (t * aspect), 0, 0, 0, 0, 1 / t, 0, 0, 0, 0, -(fz + n) / (fz - n), -1,
                                0, 0, -2 * fz * n / (fz - n), 0};
  gl.MatrixMode(GL_PROJECTION);
  loadMatrix(projection);
  gl.MatrixMode(GL_MODELVIEW);
  const float flip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};  // GX looks down +z
  loadMatrix(flip);
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, white[4] = {1, 1, 1, 1}, direction[4] = {-0.5f, 0.5f, -0.7f, 0};
  lightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  lightfv(GL_LIGHT0, GL_DIFFUSE, white);
  lightfv(GL_LIGHT0, GL_POSITION, direction);
  materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
  statesGL = StateList();

  const GLsizei stride = sizeof(K7DVertex);
  gl.VertexPointer(3, GL_FLOAT, stride, &m.vertices[0].x);
  normalPointer(GL_FLOAT, stride, &m.vertices[0].nx);
  gl.TexCoordPointer(2, GL_FLOAT, stride, &m.vertices[0].u);
  auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawElements(GL_TRIANGLES, GLsizei(m.indices.size()), GL_UNSIGNED_SHORT, m.indices.data());
    if (f == frames - 1) covered = Covered();
    GLSwapWindow(s->window, 0);
  }
  gl.Finish();
  const double fps = frames / Seconds(start);
  gl.DeleteTextures(1, &texture);
  gl.MatrixMode(GL_PROJECTION);
  popMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  popMatrix();
  popClientAttrib();
  popAttrib();
  return fps;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1500;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  files["k7font.bmp"] = GXNullFontBMP();
  files["checker.bmp"] = GXNullMakeBMP(64, 64, CheckerPixels(), {0x00F08020u, 0x002050E0u});
  GXRegisterOpenGL();
  static GXC gx;
  if (!GXInit(&gx, Allocate, Free, LoadFile, FreeFile, Reserved, nullptr, GXApiOpenGL, 0, W, H, 16, 16, nullptr)) {
    std::fprintf(stderr, "gx_opengl_bench: no OpenGL context could be made\n");
    return 1;
  }
  gx.vsync = 0;
  const Mesh sheet = MakeSheet();
  std::printf("scene: %zu triangles, %zu vertices, %dx%d, renderer \"%s\"\n", sheet.indices.size() / 3,
              sheet.vertices.size(), W, H, GXGetGLState()->renderer);
  std::printf("%d rounds of %d frames a path, the paths taking turns\n", rounds, frames);
  // The sheet stays as it is: static geometry the device may keep copies of.
  GXDeclareStaticMesh(sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(),
                      int(sheet.indices.size()));
  // Warm-up of every path: shaders compiled, textures resident, copies made.
  DrawThroughGX(sheet, 50, true);
  DrawThroughGX(sheet, 50, false);
  statesGX = StateList();
  ReadSceneBox();
  std::printf("scissor inside a scene: %d, %d, %d x %d\n", sceneBox[0], sceneBox[1], sceneBox[2], sceneBox[3]);
  DrawStraight(sheet, 50);
  for (bool onDevice : {true, false}) {
    const uint64_t drawsBefore = GXGetGLState()->drawCalls;
    uint64_t meshesBefore = 0, meshesAfter = 0;
    GXMeshCountsGL(&meshesBefore, nullptr);
    DrawThroughGX(sheet, 10, onDevice);
    GXMeshCountsGL(&meshesAfter, nullptr);
    std::printf("through GX %-13s %.1f triangle draws a frame, %.1f meshes a frame from the device\n",
                onDevice ? "(device):" : "(processor):", double(GXGetGLState()->drawCalls - drawsBefore) / 10.0,
                double(meshesAfter - meshesBefore) / 10.0);
  }
  // fps[path][round]: 0 device, 1 processor, 2 straight to GL.
  std::vector<double> fps[3];
  double coveredPath[3] = {};
  for (int round = 0; round < rounds; ++round)
    for (int k = 0; k < 3; ++k) {
      const int path = (k + round) % 3;
      fps[path].push_back(path == 2 ? DrawStraight(sheet, frames) : DrawThroughGX(sheet, frames, path == 0));
      coveredPath[path] = covered;
    }
  std::printf("through GX, device:    %8.1f frames/s median  (%.0f%% of the screen drawn; state: %s)\n",
              bench_rounds::Median(fps[0]), coveredPath[0], statesGX.c_str());
  std::printf("through GX, processor: %8.1f frames/s median  (%.0f%% of the screen drawn)\n",
              bench_rounds::Median(fps[1]), coveredPath[1]);
  std::printf("straight to GL:        %8.1f frames/s median  (%.0f%% of the screen drawn; state: %s)\n",
              bench_rounds::Median(fps[2]), coveredPath[2], statesGL.c_str());
  auto ratio = [&](int a, int b, const char* label) {
    bench_rounds::Rounds r;
    r.a = fps[a];
    r.b = fps[b];
    r.PrintRatio(label);
  };
  ratio(0, 2, "GX device / GL");
  ratio(1, 2, "GX processor / GL");
  ratio(0, 1, "GX device / GX processor");
  GXSetDeviceMeshes(1);
  GXShutdown(&gx);
  return 0;
}
