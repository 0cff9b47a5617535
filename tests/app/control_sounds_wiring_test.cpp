// The controls' sounds through the program's own wiring: after the spine's
// start-up fills the slots, a click on a check box, delivered by the GUI's
// driver, starts the check box's sound in the sound effects.
#include <gtest/gtest.h>

#include "app/application.h"
#include "gui/controls/check_radio.h"
#include "tests/audio/audio_fixture.h"
#include "tests/gui/gui_fixture.h"

namespace {

class ControlSoundWiring : public audio_test::AudioTest {};

int32_t Screen(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_OPEN) GUICreateCheckBox(root, {100, 100, 300, 120}, "SOUND", 5, 0);
  return root->HandleMessage(msg, a, b);
}

TEST_F(ControlSoundWiring, AClickOnACheckBoxPlaysItsSwitchSound) {
  OpenWithBanks();
  WriteFile("CHECKBOX.BMP", guitest::Bmp(20, 10, [](int, int) { return 0x0000FFu; }));
  WriteFile("CHECKBOX.RGN", guitest::Rgn({{"NORM", 0, 0, 10, 10}, {"CHCK", 10, 0, 20, 10}}));
  MountResourceFolder("DATA\\CHECKBOX.*");
  GUIPlayEffect = nullptr;
  InstallProgramSlots();
  ASSERT_NE(GUIPlayEffect, nullptr);
  GUIInit();
  ASSERT_EQ(GUIOpen(Screen, 0), 1);
  GUIFrame();
  ASSERT_EQ(SlotOf(CTRL_SWITCH), nullptr);
  guitest::PushMouse(9, 295, 110);
  guitest::PushMouse(1, 295, 110);
  guitest::PushMouse(2, 295, 110);
  GUIFrame();
  EXPECT_EQ(GUISendMessage(GUIFindWindow(GUIGetRootWindow(), 5), GUIMSG_GETCHECK, 0, 0), 1);
  EXPECT_NE(SlotOf(CTRL_SWITCH), nullptr);
  GUIClose();
  GUIShutdown();
}

}  // namespace
