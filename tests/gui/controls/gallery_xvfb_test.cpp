// The controls in a real window on an X server of our own (Xvfb), driven
// by a real pointer and keyboard: xdotool moves the pointer, clicks and
// types into the window, and the events come the program's way (SDL's
// events, the input devices, the mouse and keyboard pollers, the GUI's
// input queue, the driver). A check box is ticked, a name typed into an
// edit and a list item chosen; the window's picture is then compared with
// a reviewed reference picture of our own, tests/data/gui/controls_xvfb.png.
// VARNHOLD_WRITE_REFERENCES=<folder> writes the picture anew.
#include <chrono>
#include <cstring>
#include <functional>

#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "gui/controls/check_radio.h"
#include "gui/controls/list_box.h"
#include "gui/controls/text_edit.h"
#include "platform/ddraw/surface_ops.h"
#include "tests/gui/controls/controls_fixture.h"
#include "tests/gui/x_session.h"

namespace {

using namespace guitest;

constexpr const char* kTitle = "Varnhold controls under X";

class XvfbControls : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    ScrollSkin();
    FrameSkins({"listbox.BMP", "textsinglelin.BMP"});
    // The box: a dark square, ticked in light blue when checked.
    File("CHECKBOX.BMP", Bmp(56, 14, [](int x, int y) {
           const int i = x / 14, lx = x % 14;
           if (lx < 1 || lx > 12 || y < 1 || y > 12) return i >= 2 ? 0x606060u : 0xD0D0D0u;
           if ((i == 1 || i == 3) && lx > 3 && lx < 10 && y > 3 && y < 10) return i == 3 ? 0x808080u : 0x20C0F0u;
           return 0x101010u;
         }));
    File("CHECKBOX.RGN", Rgn({{"NORM", 0, 0, 14, 14}, {"CHCK", 14, 0, 28, 14}, {"DS", 28, 0, 42, 14}, {"DSCK", 42, 0, 56, 14}}));
    // The GUI's arrow (white is transparent), drawn where our cursor is.
    File("guimouse.bmp", Bmp(16, 16, [](int x, int y) {
           if (x > y || x + y > 22) return 0xFFFFFFu;
           return (x == 0 || x == y || x + y == 22) ? 0x000000u : 0xE0E0E0u;
         }));
    Mount();
  }
  // The window is closed in TearDown, before the server it lives on ends.
  void TearDown() override {
    ReleaseKeyboardDevice();
    ReleaseMouseDevice();
    ShellPresenter().Close();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Controls::TearDown();
  }
  // One frame of the program's front end: the pollers move what the devices
  // gathered into the GUI's input queue, and the driver handles it. The
  // clock stands still, so the caret does not blink between runs.
  static void Pump() {
    PollKeyboard();
    PollMouse();
    GUIFrame();
  }
  static bool PumpUntil(const std::function<bool()>& done) { return guitest::PassUntil(done, Pump); }
  static int Xdo(const std::vector<std::string>& commands) { return guitest::Xdo(kTitle, commands); }
  static std::string EditText(GUIWindow* edit) {
    char buffer[64] = {};
    GUISendMessage(edit, GUIMSG_GETTEXT, uintptr_t(buffer), sizeof buffer);
    return buffer;
  }
  XServer x_;
};

TEST_F(XvfbControls, APointerAndAKeyboardOnARealWindowWorkTheControls) {
  ASSERT_TRUE(UseXServer(x_)) << "Xvfb did not start";
  ASSERT_TRUE(ShellPresenter().Open(kTitle, 800, 600, 800, 600));
  StartDisplay();
  // The program's own mouse: the cursor built from the device's movement.
  GUIDriverServices.mousePosition = nullptr;
  ASSERT_EQ(CreateMouseDevice(), 1);
  ASSERT_EQ(CreateKeyboardDevice(), 1);
  OpenScreen();
  GUIWindow* root = GUIGetRootWindow();
  root->colors.background = 0x283040;
  GUIWindow* box = GUICreateCheckBox(root, {40, 40, 240, 60}, "Padlock tail gunners", 1, 0);
  GUICheckBoxSetBoxLeft(box, 1);
  GUIWindow* edit = GUICreateTextEdit(root, {40, 90, 300, 120}, "textsinglelin.BMP", 2, GUIEDIT_ONELINE);
  edit->colors = {0xFFFFFF, 0x000000, 0x808080, 0x40C0F0, 0};
  GUIWindow* list = GUICreateListBox(root, {40, 150, 300, 150 + 16 + 10 * 15}, 3, 0);
  for (const char* plane : {"P-51 Mustang", "P-47 Thunderbolt", "Spitfire IX", "Fw 190", "Me 262"}) {
    GUIListItem item{};
    std::snprintf(item.text, sizeof item.text, "%s", plane);
    GUISendMessage(list, GUIMSG_ADDITEM, uintptr_t(&item), 0);
  }
  Pump();
  Pump();

  ASSERT_TRUE(EnterWindow(kTitle, Pump));

  // The box: a click on the box image ticks it.
  ASSERT_EQ(GUISendMessage(box, GUIMSG_GETCHECK, 0, 0), 0);
  ASSERT_EQ(Xdo({"mousemove", "--window", "%1", "--sync", "47", "50", "click", "1"}), 0);
  ASSERT_TRUE(PumpUntil([&] { return GUISendMessage(box, GUIMSG_GETCHECK, 0, 0) == 1; }));
  EXPECT_EQ(Mouse.x, 47);
  EXPECT_EQ(Mouse.y, 50);

  // The edit: a click gives it the focus, then the keys type a name with a
  // capital through the shift key. (The keys wait for the click's release:
  // the pollers take the keyboard's events before the mouse's in a frame.)
  ASSERT_EQ(Xdo({"mousemove", "--window", "%1", "--sync", "120", "105", "click", "1"}), 0);
  ASSERT_TRUE(PumpUntil([&] {
    return GUIGetFocusWindow() == edit && !GUITextEditState(edit)->selecting && Mouse.buttons[0] == 0;
  }));
  ASSERT_EQ(Xdo({"type", "--delay", "30", "Red 2"}), 0);
  ASSERT_TRUE(PumpUntil([&] { return EditText(edit) == "Red 2"; })) << "the edit holds \"" << EditText(edit) << "\"";
  EXPECT_EQ(GUITextEditState(edit)->caretColumn, 5);

  // The list: the third row chosen by a click.
  ASSERT_EQ(GUISendMessage(list, GUIMSG_GETSEL, 0, 0), -1);
  const int rowY = 150 + 8 + 2 * 15 + 7;
  ASSERT_EQ(Xdo({"mousemove", "--window", "%1", "--sync", "100", std::to_string(rowY), "click", "1"}), 0);
  ASSERT_TRUE(PumpUntil([&] { return GUISendMessage(list, GUIMSG_GETSEL, 0, 0) == 2; }))
      << "selected " << GUISendMessage(list, GUIMSG_GETSEL, 0, 0);

  // What the window shows.
  Pump();
  Pump();
  int w = 0, h = 0;
  const std::vector<uint8_t> shown = ShellPresenter().ReadWindow(&w, &h);
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
    dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/controls_xvfb.png");
  ExpectLikeReference(shown, w, h, "gui/controls_xvfb.png", 8, 80);
}

}  // namespace
