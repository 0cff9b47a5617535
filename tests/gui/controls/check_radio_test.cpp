// Check boxes and radio groups through the toolkit's driver: only the box
// reacts, disabled boxes and their images, the box's place on either side,
// group selection and its notifications, SETCHECK in a group, the group's
// size limit and its dissolution, and a box whose skin did not load.
#include <gtest/gtest.h>

#include "gui/controls/check_radio.h"
#include "gui/toolkit/gui_fonts.h"
#include "tests/gui/controls/button_skins.h"

namespace {

using namespace ctltest;

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kGrey = 0x808080;

class CheckBoxes : public Controls {
 protected:
  // Unchecked red, checked green, disabled blue and grey; 10 x 10 each.
  void Skins(const char* name = "CHECKBOX") {
    Skin(name, 40, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : x < 30 ? kBlue : kGrey; },
         {{"NORM", 0, 0, 10, 10}, {"CHCK", 10, 0, 20, 10}, {"DS", 20, 0, 30, 10}, {"DSCK", 30, 0, 40, 10}});
  }
  static int32_t Checked(GUIWindow* box) { return GUISendMessage(box, GUIMSG_GETCHECK, 0, 0); }
};

TEST_F(CheckBoxes, OnlyAClickOnTheBoxSwitchesItAndTellsTheParentWithTheNewValue) {
  Skins();
  GUIWindow* box = nullptr;
  Open([&](GUIWindow* root) { box = GUICreateCheckBox(root, {100, 100, 300, 120}, "DIRECT QUERY", 60, 0); });
  const GUICheckBoxState* s = GUICheckBoxStateOf(box);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(box->font, 2);
  // The box at the right edge, centred vertically.
  EXPECT_EQ(s->boxRect.left, 190);
  EXPECT_EQ(s->boxRect.top, 5);
  EXPECT_EQ(s->textRect.right, 190);
  Click(150, 110);  // the text
  EXPECT_EQ(Checked(box), 0);
  EXPECT_TRUE(Screen::Of(GUIMSG_COMMAND).empty());
  EXPECT_TRUE(Effects.empty());
  Click(295, 110);
  EXPECT_EQ(Checked(box), 1);
  ASSERT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 1u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[0].a, 60u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[0].b, 1u);
  EXPECT_EQ(Effects, std::vector<int32_t>{10});
  Frame();
  EXPECT_TRUE(Near(Shown(295, 110), kGreen));
  Click(295, 110);
  EXPECT_EQ(Checked(box), 0);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[1].b, 0u);
  // SETCHECK outside a group sets the value as given.
  GUISendMessage(box, GUIMSG_SETCHECK, 5, 0);
  EXPECT_EQ(Checked(box), 1);
  GUISendMessage(box, GUIMSG_SETCHECK, 0, 0);
  EXPECT_EQ(Checked(box), 0);
}

TEST_F(CheckBoxes, ADisabledBoxIgnoresClicksAndShowsTheDisabledImages) {
  Skins();
  GUIWindow* box = nullptr;
  Open([&](GUIWindow* root) { box = GUICreateCheckBox(root, {100, 100, 300, 120}, "OFF", 61, 0); });
  box->SetState(GUISTATE_DISABLED, 1);
  Click(295, 110);
  GUISendMessage(box, GUIMSG_LBUTTONDOWN, 195, 10);  // even when delivered
  EXPECT_EQ(Checked(box), 0);
  EXPECT_TRUE(Screen::Of(GUIMSG_COMMAND).empty());
  Frame();
  EXPECT_TRUE(Near(Shown(295, 110), kBlue));
  GUISendMessage(box, GUIMSG_SETCHECK, 1, 0);
  Frame();
  EXPECT_TRUE(Near(Shown(295, 110), kGrey));
}

TEST_F(CheckBoxes, WithTheBoxLeftTheTextStartsOneXWidthRightOfIt) {
  Skins("NPCHECKBOX");
  GUIWindow* box = nullptr;
  Open([&](GUIWindow* root) { box = GUICreateCheckBox(root, {100, 100, 300, 120}, "ESCORT", 62, 1); });
  ASSERT_NE(box->skin, nullptr);
  GUICheckBoxSetBoxLeft(box, 1);
  const GUICheckBoxState* s = GUICheckBoxStateOf(box);
  EXPECT_EQ(s->boxRect.left, 0);
  EXPECT_EQ(s->boxRect.right, 10);
  EXPECT_EQ(s->textRect.left, 10 + GUIGetTextWidth(2, "X"));
  Click(105, 110);
  EXPECT_EQ(Checked(box), 1);
}

TEST_F(CheckBoxes, ARadioGroupSelectsOneMemberAndDissolvesWhenAMemberGoes) {
  Skins();
  GUIWindow* boxes[3] = {};
  Open([&](GUIWindow* root) {
    for (int i = 0; i < 3; ++i) boxes[i] = GUICreateCheckBox(root, {100, 100 + 30 * i, 300, 120 + 30 * i}, "SIDE", 70 + i, 0);
  });
  GUIRadioGroup* group = GUIMakeRadioGroup(boxes, 3);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->selectedId, 70);
  EXPECT_EQ(Checked(boxes[0]), 1);
  Click(295, 140);  // the second member
  EXPECT_EQ(Checked(boxes[0]), 0);
  EXPECT_EQ(Checked(boxes[1]), 1);
  EXPECT_EQ(group->selectedId, 71);
  ASSERT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 1u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[0].a, 71u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[0].b, 1u);
  Click(295, 140);  // again: nothing changes, but it tells and sounds again
  EXPECT_EQ(Checked(boxes[1]), 1);
  ASSERT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 2u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[1].a, 71u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[1].b, 1u);
  EXPECT_EQ(Effects, (std::vector<int32_t>{10, 10}));
  // SETCHECK with 0 still selects an unchecked member; a checked one stays.
  GUISendMessage(boxes[2], GUIMSG_SETCHECK, 0, 0);
  EXPECT_EQ(Checked(boxes[2]), 1);
  EXPECT_EQ(Checked(boxes[1]), 0);
  GUISendMessage(boxes[2], GUIMSG_SETCHECK, 0, 0);
  EXPECT_EQ(Checked(boxes[2]), 1);
  // The first member destroyed dissolves the group: the others are plain boxes.
  boxes[0]->Destroy(1);
  EXPECT_EQ(GUICheckBoxStateOf(boxes[1])->group, nullptr);
  EXPECT_EQ(GUICheckBoxStateOf(boxes[2])->group, nullptr);
  Click(295, 170);
  EXPECT_EQ(Checked(boxes[2]), 0);
  Click(295, 140);
  EXPECT_EQ(Checked(boxes[1]), 1);
  EXPECT_EQ(Checked(boxes[2]), 0);
}

TEST_F(CheckBoxes, GroupsTakeAtMostNineteenMembers) {
  Skins();
  std::vector<GUIWindow*> boxes;
  Open([&](GUIWindow* root) {
    for (int i = 0; i < 20; ++i) boxes.push_back(GUICreateCheckBox(root, {10, 10 + 20 * i, 100, 30 + 20 * i}, nullptr, 80 + i, 0));
  });
  EXPECT_EQ(GUIMakeRadioGroup(boxes.data(), 20), nullptr);
  EXPECT_EQ(Checked(boxes[0]), 0);  // nothing changed
  EXPECT_EQ(GUIMakeRadioGroup(boxes.data(), 0), nullptr);
  GUIRadioGroup* g = GUIMakeRadioGroup(boxes.data() + 1, 19);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->count, 19);
  EXPECT_EQ(Checked(boxes[1]), 1);
}

TEST_F(CheckBoxes, ABoxWhoseSkinDidNotLoadHasNoStateAndIgnoresClicks) {
  GUIWindow* box = nullptr;
  Open([&](GUIWindow* root) { box = GUICreateCheckBox(root, {100, 100, 300, 120}, "NO SKIN", 90, 0); });
  EXPECT_EQ(box->skin, nullptr);
  EXPECT_EQ(GUICheckBoxStateOf(box), nullptr);
  Click(295, 110);
  EXPECT_EQ(Checked(box), 0);
  EXPECT_TRUE(Screen::Of(GUIMSG_COMMAND).empty());
}

}  // namespace
