// The one game window, its procedure and the message queue, on SDL2.
//
// The game is written against a window procedure fed by a peek-and-take
// message pump. This layer keeps that shape: SDL events are turned into the
// window messages the procedure knows, messages posted by the game join the
// same queue, and window timers come round as timer messages.
//
// SDL event            -> message
//   SDL_QUIT             WinMsgClose to the main window (WinMsgQuit 0 when
//                        there is no window)
//   window close         WinMsgClose
//   focus gained / lost  WinMsgActivateApp, wParam 1 / 0
//   mouse enters         WinMsgSetCursor
//   WinUserEventType()   the message in user.code, wParam data1, lParam data2
//   SIGTERM/SIGINT/SIGHUP  WinMsgClose to the main window (WinMsgQuit 0 when
//                        there is no window), once WinCatchTerminationSignals
//                        has run; a second signal ends the process at once
// Keyboard and mouse events are taken from the queue too; the input devices
// see them through their own event watch before that.
#pragma once

#include <cstdint>

enum WinMessageId : uint32_t {
  WinMsgNull = 0x0000,
  WinMsgDestroy = 0x0002,
  WinMsgSetFocus = 0x0007,
  WinMsgKillFocus = 0x0008,
  WinMsgClose = 0x0010,
  WinMsgQuit = 0x0012,
  WinMsgEraseBackground = 0x0014,
  WinMsgActivateApp = 0x001C,
  WinMsgSetCursor = 0x0020,
  WinMsgTimer = 0x0113,
  WinMsgSocketNotice = 0x0401,  // the network layer's socket events (1025)
};

struct WinWindow;

using WinProc = intptr_t (*)(WinWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct WinMessage {
  WinWindow* window;  // null for messages to the thread (quit)
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Registers the one window class. 1, or 0 for a null name or procedure.
int WinRegisterClass(const char* className, WinProc procedure);
// Creates a borderless window over the whole primary screen (SDL full-screen
// desktop) with that title, hidden until WinShowWindow. Starts SDL video.
// Null when the class is unknown, a window exists already or SDL fails.
WinWindow* WinCreateWindow(const char* className, const char* title);
// Sends WinMsgDestroy to the procedure and closes the SDL window.
void WinDestroyWindow(WinWindow* window);
// Shows (show != 0) or hides the window.
void WinShowWindow(WinWindow* window, int show);
// Readies the window for a display mode of width x height. Headless, an
// OpenGL window is made anew at that size (the offscreen driver never
// resizes its buffer), so what is drawn and read back is the mode's size;
// the old native window is gone, so callers take WinNativeWindow afresh.
// Elsewhere nothing changes: the back end sets the mode on the window.
// 1 when the window is ready, 0 for a bad window or size or a failed make
// (the old window stays).
int WinFitHeadlessWindow(WinWindow* window, int width, int height);
// The window that exists, or null.
WinWindow* WinMainWindow();
// Size in pixels (the screen's, or the mode's once fitted); 0 when unknown.
int WinWindowWidth(WinWindow* window);
int WinWindowHeight(WinWindow* window);
// The SDL window, for the graphics back ends (void* keeps SDL out of callers).
void* WinNativeWindow(WinWindow* window);

// The default procedure: WinMsgClose destroys the window; every other
// message gives 0.
intptr_t WinDefWindowProc(WinWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the procedure of the message's window (nothing for thread messages).
intptr_t WinDispatchMessage(const WinMessage* message);
intptr_t WinSendMessage(WinWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Looks at the next message: 1 with it in *out (taken when remove is set),
// 0 when none waits. Gathers SDL events and due timers first.
int WinPeekMessage(WinMessage* out, int remove);
// Queues a message behind the waiting ones.
void WinPostMessage(WinWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues WinMsgQuit with the code.
void WinPostQuitMessage(int code);
// Drops every waiting message and timer (for a new start in tests).
void WinFlushMessages();
// The SDL event type whose user events become window messages.
uint32_t WinUserEventType();

// A window timer: WinMsgTimer with wParam = id every `milliseconds`.
// 1 on success; the same id replaces the earlier timer.
int WinSetTimer(WinWindow* window, uintptr_t id, uint32_t milliseconds);
int WinKillTimer(WinWindow* window, uintptr_t id);

void WinShowCursor(int show);
// Raises the window and gives it the input focus.
void WinSetForegroundWindow(WinWindow* window);

// The screen saver: active means the system may blank the screen.
int WinScreenSaverActive();
void WinSetScreenSaverActive(int active);

// Destroys the window if it is still there and stops SDL video.
void WinShutdownVideo();

// Termination by the system: SIGTERM, SIGINT and SIGHUP become a close
// request the next time messages are gathered, so the game shuts down as
// after a player's quit. A second signal before the game has ended exits the
// process at once with 128 + the signal number. SDL's own handlers stay out.
// The handlers are installed once; later calls change nothing.
int WinCatchTerminationSignals();

// After the window was created: 1 when video runs on a driver that shows
// nothing (offscreen or dummy). WinVideoFellBack: 1 when that happened
// although nobody asked for it (SDL_VIDEODRIVER unset): the display named by
// the environment could not be opened.
int WinVideoHeadless();
int WinVideoFellBack();

// The refresh rate of the window's display in Hz, 0 when unknown.
int WinDisplayRefreshRate();

void WinSleep(uint32_t milliseconds);
// Ends the process at once with the code (files written before stay).
[[noreturn]] void WinExitProcess(int code);
