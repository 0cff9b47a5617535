// Driving a program window on our own X server (see x_server.h): the
// program's video pointed at the server, xdotool commands on the window
// found by its title, the pointer brought into the window, passes of the
// program until a state holds, and a read-back picture of the window
// against a reviewed reference picture.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/input/mouse.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/x_server.h"

namespace guitest {

// Starts the server and points SDL's video at it; false when Xvfb did not
// start.
inline bool UseXServer(XServer& x, const char* screen = "1600x1200x24") {
  if (!x.Start(screen)) return false;
  setenv("DISPLAY", x.Name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  return true;
}

// Runs `pass` until `done` holds; false after a generous deadline, for a
// busy machine.
inline bool PassUntil(const std::function<bool()>& done, const std::function<void()>& pass) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pass();
  }
  return true;
}

// xdotool on the window titled `title`: finds it and runs the commands on
// it ("%1" names the window). Its exit status.
inline int Xdo(const char* title, const std::vector<std::string>& commands) {
  std::vector<std::string> args = {"xdotool", "search", "--sync", "--name", title};
  args.insert(args.end(), commands.begin(), commands.end());
  return RunToEnd(args);
}

// The commands that move the pointer to a point of the window and wait
// until the server has it there.
inline std::vector<std::string> MoveTo(int x, int y) {
  return {"mousemove", "--window", "%1", "--sync", std::to_string(x), std::to_string(y)};
}

// Focus and pointer into the window. The server's pointer starts at the
// middle of its screen, which may be where our cursor starts too: the
// pointer's first movement in the window places our cursor, and from then
// on it follows the pointer exactly. False when xdotool failed or the
// program never saw the pointer move.
inline bool EnterWindow(const char* title, const std::function<void()>& pass) {
  if (Xdo(title, {"windowfocus", "--sync", "%1", "mousemove", "--window", "%1", "--sync", "20", "20", "mousemove",
                  "--window", "%1", "--sync", "400", "300"}) != 0)
    return false;
  if (!PassUntil([] { return Mouse.x != 0 || Mouse.y != 0; }, pass)) return false;
  SetMousePosition(400, 300, 0);
  return true;
}

// An 800 x 600 picture read back from the window against the reference
// picture `file` (below tests/data/): at most `most` pixels may differ by
// more than `tolerance` in a channel.
inline void ExpectLikeReference(const std::vector<uint8_t>& shown, int w, int h, const std::string& file,
                                int tolerance, int most) {
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  int rw = 0, rh = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb(file, &rw, &rh);
  ASSERT_EQ(rw, 800) << "no reference picture at " << ReferencePicturePath(file);
  ASSERT_EQ(rh, 600);
  EXPECT_LE(DifferingPixels(shown, ref, tolerance), most) << file;
}

}  // namespace guitest
