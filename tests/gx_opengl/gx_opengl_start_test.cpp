// Start-up of the OpenGL back end: device enumeration, a missing library or
// context, the library shared by two contexts and the window it draws into.
#include <SDL.h>

#include <string>
#include <vector>

#include "gl_fixture.h"

namespace {

GXC first, second;

std::vector<std::string> reports;
void Collect(const char* line) { reports.push_back(line); }

bool Reported(const std::string& line) {
  for (const std::string& r : reports)
    if (r == line) return true;
  return false;
}

class GLStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GXGLLibraryUsers(), 0);
    reports.clear();
    GXSetReportHook(Collect);
    GXRegisterOpenGL();
    GXResetDeviceTable();
    gltest::AddSystemFont();
  }
  void TearDown() override {
    GXSetReportHook(nullptr);
    GXSetGLLibraryName(nullptr);
    GLRequestContextVersion(0, 0);
    EXPECT_EQ(GLLibraryLoaded(), 0);
  }
  static int Start(GXC* c, void* window) {
    return GXInit(c, gltest::Allocate, gltest::Free, gltest::LoadFile, gltest::FreeFile, gltest::Reserved, window,
                  GXApiOpenGL, 0, 640, 480, 16, 16, nullptr);
  }
};

TEST_F(GLStart, EnumerationListsOneDeviceWhenAContextCanBeMade) {
  GXDeviceInfo devices[GXMaxDevices];
  int count = 0;
  ASSERT_EQ(GXEnumDevices(devices, &count, GXMaxDevices), 1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(devices[0].api, GXApiOpenGL);
  EXPECT_STREQ(devices[0].name, "OpenGL");
  ASSERT_EQ(devices[0].modeCount, 1);
  EXPECT_EQ(devices[0].modes[0].width, 640);
  EXPECT_EQ(devices[0].modes[0].height, 480);
  EXPECT_EQ(devices[0].modes[0].depth, 16);

  int full = GXMaxDevices;
  GXEnumDevicesGL(devices, &full, GXMaxDevices);
  EXPECT_EQ(full, GXMaxDevices);
}

TEST_F(GLStart, MissingLibraryListsNoDeviceAndStartFailsCleanly) {
  GXSetGLLibraryName("libvarnhold-no-such-gl.so.1");
  GXDeviceInfo devices[GXMaxDevices];
  int count = 0;
  ASSERT_EQ(GXEnumDevices(devices, &count, GXMaxDevices), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Start(&first, nullptr), 0);
  EXPECT_TRUE(Reported("GX: GL: unable to load the OpenGL library"));
  EXPECT_TRUE(Reported("GX: Unable to initialize..."));
  EXPECT_EQ(GXGLLibraryUsers(), 0);
}

TEST_F(GLStart, ContextTheDriverCannotMakeFailsTheStartWithoutEndingTheProcess) {
  GLRequestContextVersion(9, 9);
  EXPECT_EQ(Start(&first, nullptr), 0);
  EXPECT_EQ(reports.size() >= 2, true);
  EXPECT_EQ(reports[0].rfind("GX: GL: Failed to set pixel format.", 0), 0u) << reports[0];
  EXPECT_TRUE(Reported("GX: Unable to initialize..."));
  EXPECT_EQ(GXGLLibraryUsers(), 0);
  // The next attempt with a version the driver has succeeds.
  GLRequestContextVersion(0, 0);
  ASSERT_EQ(Start(&first, nullptr), 1);
  GXShutdown(&first);
}

TEST_F(GLStart, TwoContextsShareTheLibraryUntilBothShutDown) {
  ASSERT_EQ(Start(&first, nullptr), 1);
  ASSERT_EQ(Start(&second, nullptr), 1);
  EXPECT_EQ(GXGLLibraryUsers(), 2);
  GXShutdown(&second);
  EXPECT_EQ(GXGLLibraryUsers(), 1);
  EXPECT_EQ(GLLibraryLoaded(), 1);
  EXPECT_NE(gl.Clear, nullptr);
  GXShutdown(&first);
  EXPECT_EQ(GXGLLibraryUsers(), 0);
  EXPECT_EQ(gl.Clear, nullptr);
}

TEST_F(GLStart, DrawsIntoTheGivenWindowWhenItWasMadeForOpenGL) {
  ASSERT_EQ(GLLibraryLoad(nullptr), 1);
  void* window = GLCreateWindow("given", 320, 200, 1);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Start(&first, window), 1);
  EXPECT_EQ(GXGetGLState()->window, window);
  EXPECT_EQ(GXGetGLState()->ownWindow, 0);
  GXShutdown(&first);
  EXPECT_EQ(GLIsContextWindow(window), 1);  // the owner's window stays
  GLDestroyWindow(window);

  // Something that is no OpenGL window: the back end makes its own.
  uint64_t notAWindow[16] = {};
  ASSERT_EQ(Start(&first, notAWindow), 1);
  EXPECT_TRUE(Reported("GX: GL: the display window was not made for OpenGL, drawing into a window of its own"));
  EXPECT_EQ(GXGetGLState()->ownWindow, 1);
  GXShutdown(&first);
  GLLibraryUnload();
}

TEST_F(GLStart, APictureSmallerThanItsWindowIsStretchedOverTheWholeWindow) {
  ASSERT_EQ(Start(&first, nullptr), 1);
  void* window = GXGetGLState()->window;
  ASSERT_NE(window, nullptr);
  // A 320 x 240 picture at the lower left of a 640 x 480 drawable (what a
  // window the window system kept larger than the display mode shows).
  GLSetPictureSize(window, 320, 240);
  gl.Disable(GL_SCISSOR_TEST);
  gl.ClearColor(0, 0, 0, 0);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(0, 0, 320, 240);
  gl.ClearColor(1, 0, 0, 0);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  gl.Scissor(0, 120, 160, 120);  // the picture's upper left quarter green
  gl.ClearColor(0, 1, 0, 0);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  gl.Viewport(10, 20, 30, 40);
  ASSERT_EQ(GLStretchPicture(window), 1);

  auto pixel = [](int x, int y) {
    uint8_t rgba[4] = {};
    gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
  };
  gl.ReadBuffer(GL_BACK);
  EXPECT_EQ(pixel(630, 10), 0xFF0000u);  // no black border right or top
  EXPECT_EQ(pixel(630, 470), 0xFF0000u);
  EXPECT_EQ(pixel(10, 470), 0x00FF00u);  // the quarter, scaled with it
  EXPECT_EQ(pixel(300, 250), 0x00FF00u);
  EXPECT_EQ(pixel(330, 230), 0xFF0000u);
  // The back end's own state is as it left it.
  GLint viewport[4] = {};
  gl.GetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 10);
  EXPECT_EQ(viewport[3], 40);
  GLint box[4] = {};
  gl.GetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[1], 120);

  // A picture of the drawable's size is left alone.
  GLSetPictureSize(window, 640, 480);
  EXPECT_EQ(GLStretchPicture(window), 0);
  GXShutdown(&first);
}

// A window that does not cover the screen takes the display mode's size
// while a back end runs and gets its own size back after (also a second
// time: the size kept is always the window's own); the picture size goes
// with the mode.
TEST_F(GLStart, AWindowGetsItsOwnSizeBackWhenTheModeIsGivenBack) {
  void* window = GLCreateWindow("own size", 1000, 750, 0);
  ASSERT_NE(window, nullptr);
  auto size = [&] {
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), &w, &h);
    return std::to_string(w) + "x" + std::to_string(h);
  };
  for (int round = 0; round < 2; ++round) {
    GLSetWindowSize(window, 640, 480);
    EXPECT_EQ(size(), "640x480");
    int pw = 0, ph = 0;
    ASSERT_EQ(GLGetPictureSize(window, &pw, &ph), 1);
    EXPECT_EQ(pw, 640);
    GLSetWindowSize(window, 800, 600);  // a second mode in the same run
    GLRestoreWindowSize(window);
    EXPECT_EQ(size(), "1000x750");
    EXPECT_EQ(GLGetPictureSize(window, &pw, &ph), 0);
  }
  // A mode set through another copy of the layer (the board library's) is
  // given back too, once the window's own was kept first.
  GLKeepWindowMode(window);
  SDL_SetWindowSize(static_cast<SDL_Window*>(window), 512, 384);
  GLRestoreWindowSize(window);
  EXPECT_EQ(size(), "1000x750");
  GLDestroyWindow(window);
}

}  // namespace
