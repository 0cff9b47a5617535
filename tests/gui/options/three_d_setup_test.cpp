// The 3D set-up screen over devices of our own registered with the graphics
// library: the lists, the choice carried across pages, DEFAULT's
// preferences and OK writing the settings.
#include <cstring>

#include "gui/controls/list_box.h"
#include "gx/GXContext.h"
#include "tests/gui/options/options_fixture.h"

namespace opttest {
namespace {

// Gives the graphics library three made-up back ends and walks the two pages of the 3D set-up
// screen over them. Each back end's enumerator copies the entries of its own api from the shared
// Devices list, which SetUp fills before the device table is reset. The tests find the current
// page under window 51, pick entries in its lists by index and press its buttons as commands or
// keys. The first page has one list, the devices; the second has the z-buffer depths and then the
// modes.
GXDeviceInfo Device(int api, int index, const char* name, std::initializer_list<GXDisplayMode> modes) {
  GXDeviceInfo d{};
  d.api = api;
  d.index = index;
  std::snprintf(d.name, sizeof d.name, "%s", name);
  // The order given is kept, so a test can name a mode by its place: mode 1 of the Glide board is
  // 640x480 at 16 bits.
  for (const GXDisplayMode& m : modes) d.modes[d.modeCount++] = m;
  return d;
}

// A global, because the drivers' callbacks are lambdas without captures and cannot reach the
// fixture.
std::vector<GXDeviceInfo> Devices;

// Adds after the *count entries already in the table and stops at capacity, leaving out the rest.
void Enumerate(int api, GXDeviceInfo* table, int* count, int capacity) {
  for (const GXDeviceInfo& d : Devices)
    if (d.api == api && *count < capacity) table[(*count)++] = d;
}

int NoStart(GXC*, int, int, int, int, const uint8_t*) { return 0; }

class ThreeDSetup : public Options {
 protected:
  void SetUp() override {
    Options::SetUp();
    Devices = {Device(0, 0, "Direct3D primary", {{800, 600, 16}, {640, 480, 32}}),
               Device(1, 0, "Glide board", {{640, 480, 32}, {640, 480, 16}, {1024, 768, 16}}),
               Device(2, 0, "OpenGL", {{1024, 768, 32}})};
    // Static, so that the pointers handed to GXRegisterBackEnd stay valid after SetUp returns.
    static const GXBackEndDriver drivers[3] = {
        {0, "d3d", [](GXDeviceInfo* t, int* c, int n) { Enumerate(0, t, c, n); }, NoStart},
        {1, "glide", [](GXDeviceInfo* t, int* c, int n) { Enumerate(1, t, c, n); }, NoStart},
        {2, "opengl", [](GXDeviceInfo* t, int* c, int n) { Enumerate(2, t, c, n); }, NoStart}};
    for (const GXBackEndDriver& d : drivers) GXRegisterBackEnd(&d);
    GXResetDeviceTable();
  }
  void TearDown() override {
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    Options::TearDown();
  }
  // The lists of the page now shown, in the order they were made.
  static std::vector<GUIWindow*> Lists() {
    std::vector<GUIWindow*> out;
    GUIWindow* background = Find(51);
    if (!background) return out;
    for (GUIWindow* dialog : background->children)
      for (GUIWindow* c : dialog->children)
        if (c->proc == GUIListBoxProc) out.push_back(c);
    return out;
  }
  // The page added last, or null once window 51 is gone or has no page.
  static GUIWindow* Dialog() {
    GUIWindow* background = Find(51);
    return background && !background->children.empty() ? background->children.back() : nullptr;
  }
  static std::string ItemText(GUIWindow* list, int index) {
    GUIListItem item{};
    GUISendMessage(list, GUIMSG_GETITEM, uint32_t(index), reinterpret_cast<uintptr_t>(&item));
    return item.text;
  }
  static int Sel(GUIWindow* list) { return GUISendMessage(list, GUIMSG_GETSEL, 0, 0); }
};

TEST_F(ThreeDSetup, ListsTheDevicesAndWritesTheChosenModeOnOk) {
  Settings.API = 2;
  Settings.Device = 0;
  ASSERT_NE(ThreeDSetupOpen(Root()), nullptr);
  std::vector<GUIWindow*> lists = Lists();
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(GUISendMessage(lists[0], GUIMSG_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ItemText(lists[0], 1), "Glide board");
  EXPECT_EQ(Sel(lists[0]), 2) << "the device of the settings";
  GUIFrame();
  Key(28);
  EXPECT_NE(Find(51), nullptr) << "OK is disabled on page 1: Enter does nothing";

  Command(Dialog(), OptionsDefaultId);
  EXPECT_EQ(Sel(lists[0]), 1) << "DEFAULT prefers the Glide board";
  Command(Dialog(), OptionsNextId);
  // Fetched again, because the second page has lists of its own.
  lists = Lists();
  ASSERT_EQ(lists.size(), 2u);
  GUIWindow* zList = lists[0];
  GUIWindow* modes = lists[1];
  ASSERT_EQ(GUISendMessage(modes, GUIMSG_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ItemText(modes, 1), "640x480 Hi Color (16 bit) ");
  EXPECT_EQ(ItemText(modes, 0), "640x480 True Color (32 bit) ");
  EXPECT_EQ(Sel(zList), 0) << "the default z-buffer depth is 16";
  GUISendMessage(zList, GUIMSG_SETSEL, 1, 0);
  // Moves both lists: the depth goes back from entry 1 to 0, and the mode becomes 640x480 at 16
  // bits, ahead of the 32-bit one listed before it.
  Command(Dialog(), OptionsDefaultId);
  EXPECT_EQ(Sel(modes), 1);
  EXPECT_EQ(Sel(zList), 0);
  GUIFrame();
  Key(28);
  EXPECT_EQ(Find(51), nullptr);
  Settings.API = Settings.Width = -5;
  LoadSettings();
  EXPECT_EQ(Settings.API, 1);
  EXPECT_EQ(Settings.Device, 0);
  EXPECT_EQ(Settings.Width, 640);
  EXPECT_EQ(Settings.Height, 480);
  EXPECT_EQ(Settings.ColorDepth, 16);
  EXPECT_EQ(Settings.ZBufferDepth, 16);
}

TEST_F(ThreeDSetup, PreviousKeepsTheChoiceAndAccuracyWritesThirtyTwo) {
  Settings.API = 0;
  Settings.Device = 5;  // no longer present: the first device
  ASSERT_NE(ThreeDSetupOpen(Root()), nullptr);
  EXPECT_EQ(Sel(Lists()[0]), 0);
  GUISendMessage(Lists()[0], GUIMSG_SETSEL, 2, 0);
  Command(Dialog(), OptionsNextId);
  Command(Dialog(), OptionsPreviousId);
  EXPECT_EQ(Sel(Lists()[0]), 2) << "the choice comes back on page 1";
  Command(Dialog(), OptionsNextId);
  // On this page the first list holds the z-buffer depths, no longer the devices; its entry 1
  // stands for 32.
  GUISendMessage(Lists()[0], GUIMSG_SETSEL, 1, 0);
  Command(Dialog(), OptionsOkId);
  EXPECT_EQ(Settings.API, 2);
  // No mode was picked by hand: the OpenGL device has a single one, 1024x768 at 32 bits.
  EXPECT_EQ(Settings.Width, 1024);
  EXPECT_EQ(Settings.ColorDepth, 32);
  EXPECT_EQ(Settings.ZBufferDepth, 32);
}

}  // namespace
}  // namespace opttest
