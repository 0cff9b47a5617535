// Fixtures of the button, label, check box and menu tests: skins made in the
// test (a BMP and its region file), a screen whose procedure builds the
// controls a case asks for and writes down what reaches it, and input
// pushed through the toolkit's driver one frame at a time.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/controls/hotspot_button.h"
#include "gui/controls/label_panel.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_script.h"

namespace ctltest {

using namespace guitest;

struct Received {
  uint32_t msg;
  uintptr_t a, b;
};

// The screen: built by `build` on GUIMSG_OPEN; every message except the
// painting, fitting and mouse traffic of the root itself is written down.
struct Screen {
  static inline std::function<void(GUIWindow* root)> build;
  static inline std::vector<Received> got;
  static inline int32_t commandAnswer = 1;
  // Called for each command, e.g. to read a button's value at that moment.
  static inline std::function<void(uintptr_t a, uintptr_t b)> onCommand;
  static int32_t Proc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
    if (msg == GUIMSG_OPEN && build) build(root);
    switch (msg) {
      case GUIMSG_COMMAND:
      case GUIMSG_MENUCOMMAND:
      case GUIMSG_BUTTONDOWN:
      case GUIMSG_DRAWTEXT:
      case GUIMSG_SELCHANGE:
        got.push_back({msg, a, b});
        if (msg == GUIMSG_COMMAND) {
          if (onCommand) onCommand(a, b);
          return commandAnswer;
        }
        if (msg == GUIMSG_MENUCOMMAND) return 1;
        break;
      default:
        break;
    }
    return root->HandleMessage(msg, a, b);
  }
  static std::vector<Received> Of(uint32_t msg) {
    std::vector<Received> out;
    for (const Received& r : got)
      if (r.msg == msg) out.push_back(r);
    return out;
  }
};

class Controls : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    Screen::build = nullptr;
    Screen::got.clear();
    Screen::commandAnswer = 1;
    Screen::onCommand = nullptr;
    Now = 1000;
    GUIClock = [] { return Now; };
    InputHost = {[](int x, int y) { MouseX = x, MouseY = y; }, [] { GUIFrame(); }};
  }
  // Mounts the files written so far, starts the display and opens the
  // screen, running its first frame (the posted fitting).
  void Open(std::function<void(GUIWindow*)> build, int inFlight = 0) {
    Mount();
    StartDisplay();
    Screen::build = std::move(build);
    ASSERT_EQ(GUIOpen(Screen::Proc, inFlight), 1);
    GUIFrame();
    Screen::got.clear();
    Effects.clear();
  }
  static void Frame() { GUIFrame(); }
  // A skin of `w` x `h` in one colour (or a painter) with its regions.
  void Skin(const std::string& name, int w, int h, const Colour& colour, const std::vector<RegionRecord>& regions) {
    File(name + ".bmp", Bmp(w, h, colour));
    if (!regions.empty()) File(name + ".RGN", Rgn(regions));
  }
  static inline uint32_t Now = 1000;
};

// The GX calls of the in-flight drawing, written down.
struct GXLog {
  static inline std::vector<std::string> textures;
  static inline std::vector<std::vector<float>> uvs;  // u0, v0, u1, v1 per quad
  static inline std::vector<void*> textFonts;
  static inline std::vector<std::string> texts;
  static inline std::vector<float> textY;
  static void Install() {
    textures.clear();
    uvs.clear();
    textFonts.clear();
    texts.clear();
    textY.clear();
    GUIGXOps.pushTextureByName = [](const char* name, int, int) -> void* {
      textures.push_back(name);
      return nullptr;
    };
    GUIGXOps.drawVertexBuffer = [](int32_t, const void* v, int, const int16_t*, int) {
      const float* f = static_cast<const float*>(v);  // 8 floats per vertex: x y z w colour spec u v
      uvs.push_back({f[6], f[7], f[8 * 2 + 6], f[8 * 2 + 7]});
    };
    GUIGXOps.popTexture = [] {};
    GUIGXOps.fillRect = [](int, int, int, int, uint32_t) {};
    GUIGXOps.drawText = [](void* font, uint32_t, const char* text, float, float y) {
      textFonts.push_back(font);
      texts.push_back(text);
      textY.push_back(y);
    };
    GUIGXOps.beginOverlay = [](int, int, float) {};
    GUIGXOps.endOverlay = [](int) {};
  }
};

// The colour of a front-buffer pixel as 0x00BBGGRR, from its 5-6-5 form
// (the low bits of each channel are lost).
inline uint32_t Shown(int x, int y) {
  const uint16_t p = uint16_t(dd::ReadPixel(FrontEndDisplay.primary, x, y));
  const uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
  return (r << 3) | (g << 2) << 8 | (b << 3) << 16;
}
inline bool Near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 8) return false;
  return true;
}

}  // namespace ctltest
