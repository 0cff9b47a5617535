// Mouse and key input pushed into the toolkit's input queue one frame at a
// time, as a player gives it. The fixture that drives a screen says where the
// mouse position the driver reads is kept and what one frame is (the GUI
// frame, or the mode stack's top), in its SetUp.
#pragma once

#include "tests/gui/gui_fixture.h"

namespace guitest {

struct InputHostRecord {
  void (*point)(int x, int y);  // the mouse is now at (x, y)
  void (*frame)();
};
inline InputHostRecord InputHost = {[](int, int) {}, [] { GUIFrame(); }};

inline void Move(int x, int y) {
  InputHost.point(x, y);
  PushMouse(9, x, y);
  InputHost.frame();
}
// A button event (1 left down, 2 left up, 3 right down, 4 right up) at
// (x, y), the mouse moved there first, in one frame.
inline void Button(int code, int x, int y) {
  InputHost.point(x, y);
  PushMouse(9, x, y);
  PushMouse(code, x, y);
  InputHost.frame();
}
inline void Down(int x, int y) { Button(1, x, y); }
inline void Up(int x, int y) { Button(2, x, y); }
inline void Click(int x, int y) {
  Down(x, y);
  Up(x, y);
}
inline void RightDown(int x, int y) { Button(3, x, y); }
inline void RightUp(int x, int y) { Button(4, x, y); }
// A key pressed and released with the modifier bits held.
inline void Key(int scan, int mods = 0) {
  PushKey(scan, mods, true);
  PushKey(scan, mods, false);
  InputHost.frame();
}

}  // namespace guitest
