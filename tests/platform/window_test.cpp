// The window layer under the offscreen video driver: SDL events in, window
// messages out.
#include "platform/win/window.h"

#include "platform/opengl/gl_layer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<WinMessage> gSeen;

intptr_t RecordingProc(WinWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  gSeen.push_back({window, message, wParam, lParam});
  return WinDefWindowProc(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WinRegisterClass("VRNClass", RecordingProc), 1);
    window = WinCreateWindow("VRNClass", "Varnhold");
    ASSERT_NE(window, nullptr) << SDL_GetError();
    WinFlushMessages();
    gSeen.clear();
  }
  void TearDown() override {
    WinShutdownVideo();
    gSeen.clear();
  }
  // Takes every waiting message.
  std::vector<WinMessage> Drain() {
    std::vector<WinMessage> out;
    WinMessage m;
    while (WinPeekMessage(&m, 1)) out.push_back(m);
    return out;
  }
  WinWindow* window = nullptr;
};

TEST_F(WindowTest, OneWindowOverTheWholeScreen) {
  SDL_DisplayMode mode{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
  EXPECT_EQ(WinWindowWidth(window), mode.w);
  EXPECT_EQ(WinWindowHeight(window), mode.h);
  EXPECT_EQ(WinMainWindow(), window);
  EXPECT_EQ(WinCreateWindow("VRNClass", "second"), nullptr);
  EXPECT_EQ(WinCreateWindow("OtherClass", "x"), nullptr);
  EXPECT_EQ(WinRegisterClass("VRNClass", nullptr), 0);
}

TEST_F(WindowTest, SdlEventsBecomeWindowMessages) {
  struct Case {
    const char* name;
    SDL_Event event;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  auto windowEvent = [](uint8_t kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    return e;
  };
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event socket{};
  socket.type = WinUserEventType();
  socket.user.code = WinMsgSocketNotice;
  socket.user.data1 = reinterpret_cast<void*>(uintptr_t{17});
  socket.user.data2 = reinterpret_cast<void*>(intptr_t{0x20001});
  const Case cases[] = {
      {"quit request", quit, WinMsgClose, 0, 0},
      {"window close", windowEvent(SDL_WINDOWEVENT_CLOSE), WinMsgClose, 0, 0},
      {"focus gained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WinMsgActivateApp, 1, 0},
      {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WinMsgActivateApp, 0, 0},
      {"mouse enters", windowEvent(SDL_WINDOWEVENT_ENTER), WinMsgSetCursor, 0, 0},
      {"socket notice", socket, WinMsgSocketNotice, 17, 0x20001},
  };
  ASSERT_NE(WinUserEventType(), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Event e = c.event;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<WinMessage> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].window, window);
    EXPECT_EQ(got[0].message, c.message);
    EXPECT_EQ(got[0].wParam, c.wParam);
    EXPECT_EQ(got[0].lParam, c.lParam);
  }
}

TEST_F(WindowTest, PeekLeavesTheMessageAndPostedMessagesKeepTheirOrder) {
  WinPostMessage(window, WinMsgSocketNotice, 1, 2);
  WinPostQuitMessage(7);
  WinMessage m{};
  ASSERT_EQ(WinPeekMessage(&m, 0), 1);
  EXPECT_EQ(m.message, WinMsgSocketNotice);
  std::vector<WinMessage> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WinMsgSocketNotice);
  EXPECT_EQ(got[1].message, WinMsgQuit);
  EXPECT_EQ(got[1].window, nullptr);
  EXPECT_EQ(got[1].wParam, 7u);
  EXPECT_EQ(WinPeekMessage(&m, 0), 0);
}

TEST_F(WindowTest, CloseThroughTheDefaultProcedureDestroysTheWindow) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::vector<WinMessage> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  WinDispatchMessage(&got[0]);
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].message, WinMsgClose);
  EXPECT_EQ(gSeen[1].message, WinMsgDestroy);
  EXPECT_EQ(WinMainWindow(), nullptr);
  // Later SDL quit requests have no window left to close.
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WinMsgQuit);
}

// Headless, each display mode the flight takes (as the program starts it:
// the window fitted, then the back end's mode change and context) gives a
// buffer of that size, not the desktop's the window was first made at.
TEST_F(WindowTest, HeadlessModeChangeGivesABufferOfTheModesSize) {
  ASSERT_EQ(WinVideoHeadless(), 1);
  ASSERT_EQ(GLLibraryLoad(nullptr), 1);
  ASSERT_EQ(GLBindFunctions(), 1) << GLMissingFunction();
  WinShowWindow(window, 1);
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  const struct {
    int width, height;
  } modes[] = {{800, 600}, {640, 480}, {800, 600}, {desktop.w, desktop.h}};
  for (const auto& m : modes) {
    const std::string name = std::to_string(m.width) + "x" + std::to_string(m.height);
    ASSERT_EQ(WinFitHeadlessWindow(window, m.width, m.height), 1) << name;
    void* native = WinNativeWindow(window);
    GLKeepWindowMode(native);
    GLSetWindowSize(native, m.width, m.height);
    void* context = GLCreateContext(native, nullptr);
    ASSERT_NE(context, nullptr) << name << ": " << GLLastError();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(native), &dw, &dh);
    // A new context's viewport is the size of the buffer it draws into.
    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::to_string(dw) + "x" + std::to_string(dh), name);
    EXPECT_EQ(std::to_string(viewport[2]) + "x" + std::to_string(viewport[3]), name);
    EXPECT_EQ(WinWindowWidth(window), m.width) << name;
    EXPECT_EQ(WinWindowHeight(window), m.height) << name;
    // Nothing to stretch: the picture is the buffer.
    EXPECT_EQ(GLStretchPicture(native), 0) << name;
    EXPECT_NE(SDL_GetWindowFlags(static_cast<SDL_Window*>(native)) & SDL_WINDOW_SHOWN, 0u) << name;
    GLDestroyContext(context);
    GLRestoreWindowSize(native);
  }
  // The same window throughout: messages still reach it.
  EXPECT_EQ(WinMainWindow(), window);
  WinPostMessage(window, WinMsgTimer, 3, 0);
  const std::vector<WinMessage> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, window);
  EXPECT_EQ(WinFitHeadlessWindow(window, 0, 600), 0);
  EXPECT_EQ(WinFitHeadlessWindow(nullptr, 800, 600), 0);
  GLLibraryUnload();
}

TEST_F(WindowTest, TimerComesRoundOnceAtATimeUntilKilled) {
  ASSERT_EQ(WinSetTimer(window, 5, 10), 1);
  // Four periods at the least: however late the queue is read, one timer
  // message waits, never more.
  SDL_Delay(40);
  std::vector<WinMessage> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WinMsgTimer);
  EXPECT_EQ(got[0].wParam, 5u);
  // It comes round again: read the queue until it does, within a deadline
  // that no loaded machine reaches.
  size_t again = 0;
  for (const Uint32 end = SDL_GetTicks() + 10000; again == 0 && SDL_GetTicks() < end; SDL_Delay(1)) {
    got = Drain();
    again = got.size();
  }
  ASSERT_EQ(again, 1u);
  EXPECT_EQ(got[0].wParam, 5u);
  EXPECT_EQ(WinKillTimer(window, 5), 1);
  SDL_Delay(20);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(WinKillTimer(window, 5), 0);
}

TEST_F(WindowTest, ScreenSaverSwitch) {
  WinSetScreenSaverActive(0);
  EXPECT_EQ(WinScreenSaverActive(), 0);
  WinSetScreenSaverActive(1);
  EXPECT_EQ(WinScreenSaverActive(), 1);
}

}  // namespace

namespace {

// Each signal in a process of its own: the handlers are installed once per
// process and the close request goes out once.
TEST_F(WindowTest, TerminationSignalsBecomeOneCloseRequest) {
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          WinCatchTerminationSignals();
          raise(s);
          std::vector<WinMessage> got = Drain();
          bool one = got.size() == 1 && got[0].message == WinMsgClose && got[0].window == window;
          std::_Exit(one && Drain().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "signal " << s;
  }
}

TEST_F(WindowTest, SecondTerminationSignalEndsAtOnce) {
  EXPECT_EXIT(
      {
        WinCatchTerminationSignals();
        raise(SIGTERM);
        raise(SIGINT);
        std::_Exit(0);  // not reached
      },
      ::testing::ExitedWithCode(128 + SIGINT), "");
}

TEST_F(WindowTest, OffscreenVideoCountsAsHeadlessButWasAskedFor) {
  // The tests run with SDL_VIDEODRIVER=offscreen: headless on purpose.
  EXPECT_EQ(WinVideoHeadless(), 1);
  EXPECT_EQ(WinVideoFellBack(), 0);
  EXPECT_GE(WinDisplayRefreshRate(), 0);
}

}  // namespace
