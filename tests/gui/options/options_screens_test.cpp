// The option screens: settings shown as selector positions and written back
// on OK (through the settings file, read again), CANCEL and DEFAULT, the
// sound preview and its restore, the force-feedback cover, the menu's BACK.
#include <cmath>

#include "core/input/force_feedback.h"
#include "gui/controls/list_box.h"
#include "gui/controls/slider.h"
#include "gui/toolkit/gui_fonts.h"
#include "tests/gui/options/options_fixture.h"

namespace opttest {
namespace {

// Checks the conversions between stored settings and selector positions by themselves, then the
// option screens that rest on them. A screen test puts values into Settings, opens a screen, reads
// its selectors by window id, and turns them or presses a button through messages or keys. Where
// the settings file matters it then calls Reload, so that the expectations see what was written
// and not what was left in memory. The sound preview changes Settings before OK, so its tests also
// read memory directly. The Controllers tests can add a force-feedback stick.
TEST(OptionsConversions, PositionsFromValuesAndBack) {
  struct Row {
    int32_t value, position;
  };
  // The values stand on both sides of each band's edge: 50 and 51, 75 and 76, 100 and 101. A
  // negative volume lands in the last band, not in the first.
  for (Row r : {Row{0, 1}, {1, 2}, {50, 2}, {51, 3}, {60, 3}, {75, 3}, {76, 4}, {100, 4}, {101, 5}, {127, 5}, {-1, 5}})
    EXPECT_EQ(OptionsPositionForVolume(r.value), r.position) << r.value;
  // Here the row runs the other way: `value` is the argument and `position` the expected volume.
  // The argument counts from 0, so 3 gives 100, which the table above shows at position 4.
  for (Row r : {Row{0, 0}, {1, 50}, {2, 75}, {3, 100}, {4, 127}, {5, 127}, {-1, 127}})
    EXPECT_EQ(OptionsVolumeForPosition(r.value), r.position) << r.value;
  for (Row r : {Row{0, 1}, {3, 4}, {4, 5}, {9, 5}, {-1, 5}}) EXPECT_EQ(OptionsDetailPosition(r.value), r.position);
  // An unknown font size falls to the middle position, while an unknown detail goes to the last
  // one.
  for (Row r : {Row{0, 1}, {1, 2}, {2, 3}, {7, 2}}) EXPECT_EQ(OptionsFontSizePosition(r.value), r.position);
  for (Row r : {Row{0, 1}, {2, 3}, {3, 3}, {-1, 3}}) EXPECT_EQ(OptionsThreeWayPosition(r.value), r.position);
  for (Row r : {Row{0, 1}, {1, 1}, {3, 3}, {9, 5}}) EXPECT_EQ(OptionsFlightModelPosition(r.value), r.position);
  // The slider runs against the gain, 100 - 0 = 100, and a gain outside 0 to 100 gives 0 on either
  // side.
  for (Row r : {Row{50, 50}, {0, 100}, {150, 0}, {-5, 0}}) EXPECT_EQ(OptionsGainSlider(r.value), r.position);
  // The lowest bit decides: 2 is off, while 3 and 5 are on.
  EXPECT_EQ(OptionsIsOn(1), 1);
  EXPECT_EQ(OptionsIsOn(2), 0);
  EXPECT_EQ(OptionsIsOn(3), 1);
  EXPECT_EQ(OptionsOnOffPosition(5), 1);
  EXPECT_EQ(OptionsOnOffPosition(0), 2);
  // The slider is 100 * (2.0 - gamma), held to 0 to 100: 2.5 would give -50 and becomes 0, 0.5
  // would give 150 and becomes 100.
  EXPECT_EQ(OptionsGammaSlider(2.5f), 0);
  EXPECT_EQ(OptionsGammaSlider(0.5f), 100);
  EXPECT_EQ(OptionsGammaSlider(1.5f), 50);
  EXPECT_FLOAT_EQ(OptionsGammaForSlider(10), 1.9f);
  EXPECT_EQ(OptionsGunneryPosition(1.0f), 1);
  EXPECT_EQ(OptionsGunneryPosition(0.1f), 2);
  EXPECT_EQ(OptionsGunneryPosition(0.25f), 2);
  EXPECT_EQ(OptionsGunneryPosition(0.0f), 3);
  EXPECT_FLOAT_EQ(OptionsGunneryForPosition(2), 0.25f);
  EXPECT_EQ(OptionsCollisionPosition(0, 0), 1);
  EXPECT_EQ(OptionsCollisionPosition(1, 1), 2);
  EXPECT_EQ(OptionsCollisionPosition(1, 0), 3);
  int32_t midAir = -1, enemy = -1;
  OptionsCollisionForPosition(1, &midAir, &enemy);
  // Both results in one number, midAir in the tens: 1 means midAir 0 and enemy 1. Position 1 thus
  // sets the enemy flag, although the pair 0, 0 is shown at position 1 as well.
  EXPECT_EQ(midAir * 10 + enemy, 1);
  OptionsCollisionForPosition(3, &midAir, &enemy);
  EXPECT_EQ(midAir * 10 + enemy, 10);
}

class OptionScreens : public Options {};

TEST_F(OptionScreens, GameplayShowsClampedValuesAndOkWritesThemInRange) {
  Settings.FlightModelLevel = 0;
  Settings.MidAirCollision = 1;
  Settings.EnemyCollisionOnly = 0;
  Settings.GunneryDifficulty = 0.1f;
  Settings.UnlimitedGuns = 7;
  Settings.PlayerRevive = 1;
  ASSERT_NE(GameplayOptionsOpen(Root()), nullptr);
  EXPECT_EQ(Position(512), 1);
  EXPECT_EQ(Position(510), 3);  // FULL
  EXPECT_EQ(Position(507), 2);  // MODERATE
  EXPECT_EQ(Position(505), 3);
  EXPECT_EQ(Position(506), 1);
  GUIFrame();
  Key(28);  // Enter presses OK
  EXPECT_EQ(Find(54), nullptr) << "OK closes the screen";
  Reload();
  // Written from the position shown, so OK alone turns the out-of-range 0 into 1.
  EXPECT_EQ(Settings.FlightModelLevel, 1);
  EXPECT_EQ(Settings.MidAirCollision, 1);
  EXPECT_EQ(Settings.EnemyCollisionOnly, 0);
  EXPECT_FLOAT_EQ(Settings.GunneryDifficulty, 0.25f);
  EXPECT_EQ(Settings.UnlimitedGuns, 2);
  EXPECT_EQ(Settings.PlayerRevive, 1);
}

TEST_F(OptionScreens, GameplayDefaultWaitsForOkAndNoneWritesNoCollisions) {
  GUIWindow* d = GameplayOptionsOpen(Root());
  ASSERT_NE(d, nullptr);
  // Changed after the screen opened, so a DEFAULT that wrote at once would be seen below.
  Settings.GunneryDifficulty = 0.0f;
  Command(d, OptionsDefaultId);
  EXPECT_EQ(Position(507), 2);
  EXPECT_EQ(Position(512), 3);
  EXPECT_FLOAT_EQ(Settings.GunneryDifficulty, 0.0f) << "nothing is written before OK";
  Turn(d, 510, 1);
  Command(d, OptionsOkId);
  Reload();
  EXPECT_FLOAT_EQ(Settings.GunneryDifficulty, 0.25f);
  EXPECT_EQ(Settings.MidAirCollision, 0);
  EXPECT_EQ(Settings.EnemyCollisionOnly, 1);
  EXPECT_EQ(Settings.FlightModelLevel, 3);
}

TEST_F(OptionScreens, ThreeDOptionsGammaAndFontSizeRoundTrip) {
  Settings.Gamma = 2.5f;
  Settings.FontSize = 7;
  Settings.ObjectDetail = 9;
  ASSERT_NE(ThreeDOptionsOpen(Root()), nullptr);
  EXPECT_EQ(Position(333), 0);
  EXPECT_EQ(Position(308), 2);
  EXPECT_EQ(Position(301), 5);
  Key(28);
  Reload();
  EXPECT_FLOAT_EQ(Settings.Gamma, 2.0f);
  EXPECT_EQ(Settings.FontSize, 1);
  EXPECT_EQ(Settings.ObjectDetail, 4);

  Settings.Gamma = 0.5f;
  GUIWindow* d = ThreeDOptionsOpen(Root());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Position(333), 100);
  Command(d, OptionsDefaultId);
  EXPECT_EQ(Position(333), 90);
  EXPECT_EQ(Position(303), 4);
  Key(1);  // Escape presses CANCEL: nothing written
  EXPECT_EQ(Find(52), nullptr);
  Reload();
  // The 2.0 is what the first OK left in the file; the slider's 90 would have given 1.1.
  EXPECT_FLOAT_EQ(Settings.Gamma, 2.0f);
}

TEST_F(OptionScreens, SoundPreviewStoresAndCancelRestoresTheVolumes) {
  Settings.SimEffectVolume = 127;
  Settings.museumMusicVolume = 60;
  Settings.Captions = 0;
  GUIWindow* d = SoundOptionsOpen(Root());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Position(402), 5);
  EXPECT_EQ(Position(401), 3);
  Turn(d, 402, 4);
  EXPECT_EQ(Settings.SimEffectVolume, 100) << "heard at once";
  Turn(d, 402, 5);
  EXPECT_EQ(Settings.SimEffectVolume, 127);
  Turn(d, 402, 2);
  Turn(d, 407, 1);
  EXPECT_EQ(Settings.SimEngineVolume, 0);
  Key(1);  // CANCEL
  EXPECT_EQ(Find(53), nullptr);
  // Read without Reload, because the preview changed memory and CANCEL has to put memory back.
  EXPECT_EQ(Settings.SimEffectVolume, 127);
  EXPECT_EQ(Settings.SimEngineVolume, 127);
  EXPECT_EQ(Settings.EngineSound, 1);
  // Exactly 60 again: restoring through the knob's position 3 would have given 75.
  EXPECT_EQ(Settings.museumMusicVolume, 60);
  EXPECT_EQ(Settings.Captions, 0);
}

TEST_F(OptionScreens, SoundOkWritesKnobVolumesAndMuteAllWritesZeros) {
  Settings.SimVoiceVolume = 60;
  GUIWindow* d = SoundOptionsOpen(Root());
  ASSERT_NE(d, nullptr);
  Command(d, OptionsOkId);
  Reload();
  EXPECT_EQ(Settings.SimVoiceVolume, 75) << "60 shows position 3 and is written as 75";

  d = SoundOptionsOpen(Root());
  ASSERT_NE(d, nullptr);
  // Cleared after the screen opened, so the 1 expected at the end has to come from the screen.
  Settings.Captions = 0;
  Command(d, OptionsMuteAllId);
  EXPECT_EQ(Settings.museumMusicVolume, 0);
  Command(d, OptionsOkId);
  Reload();
  for (int32_t v : {Settings.museumMusicVolume, Settings.SimEffectVolume, Settings.SimMusicVolume,
                    Settings.SimVoiceVolume, Settings.SimEngineVolume})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(Settings.EngineSound, 0);
  EXPECT_EQ(Settings.Captions, 1);
}

class Controllers : public Options {
 protected:
  void TearDown() override {
    // The global may point into this fixture and would dangle once the fixture is destroyed.
    TheForceStick = nullptr;
    Options::TearDown();
  }
  ForceFeedbackStick stick_;
};

TEST_F(Controllers, WithoutForceFeedbackOnlyMouseAndMappingAreWritten) {
  Settings.ButtonMapping = 12;
  Settings.FFGain = 80;
  GUIWindow* d = ControllersOpen(Root());
  ASSERT_NE(d, nullptr);
  GUIWindow* list = nullptr;
  for (GUIWindow* c : d->children)
    if (c->proc == GUIListBoxProc) list = c;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GUISendMessage(list, GUIMSG_GETSEL, 0, 0), 8) << "the last preset";
  EXPECT_EQ(GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0), 9);
  EXPECT_EQ(Find(701), nullptr);
  Turn(d, 601, 2);
  GUISendMessage(list, GUIMSG_SETSEL, 4, 0);
  Command(d, OptionsOkId);
  Reload();
  EXPECT_EQ(Settings.ActiveMouse, 0);
  EXPECT_EQ(Settings.ButtonMapping, 4);
  EXPECT_EQ(Settings.FFGain, 80);
}

TEST_F(Controllers, CoverFollowsTheForceFeedbackSwitch) {
  stick_.usable = 1;
  TheForceStick = &stick_;
  Settings.UseForceFeedback = 0;
  Settings.FFGain = 150;
  GUIWindow* d = ControllersOpen(Root());
  ASSERT_NE(d, nullptr);
  EXPECT_NE(GUIFindWindow(d, 765), nullptr) << "force feedback off: covered";
  EXPECT_EQ(Position(706), 0) << "a gain of 150 shows the slider at the top";
  Turn(d, 701, 1);
  EXPECT_EQ(GUIFindWindow(d, 765), nullptr);
  Turn(d, 701, 2);
  EXPECT_NE(GUIFindWindow(d, 765), nullptr);
  // The switch already stands at 2, so the same command arrives twice; a second cover made here
  // would outlive the single switch-on that follows.
  Turn(d, 701, 2);
  Turn(d, 701, 1);
  EXPECT_EQ(GUIFindWindow(d, 765), nullptr) << "one cover, gone with one switch";
  Turn(d, 701, 2);
  Command(d, OptionsDefaultId);
  EXPECT_EQ(GUIFindWindow(d, 765), nullptr) << "DEFAULT switches force feedback on";
  EXPECT_EQ(Position(706), 50);
  // Set without a command: OK reads the slider itself, and 0 at the top becomes a gain of 100.
  ASSERT_TRUE(OptionsSetSelector(Find(706), 0));
  Turn(d, 703, 2);
  Command(d, OptionsOkId);
  Reload();
  EXPECT_EQ(Settings.FFGain, 100);
  EXPECT_EQ(Settings.UseForceFeedback, 1);
  EXPECT_EQ(Settings.FFRocket, 0);
}

TEST_F(OptionScreens, MenuBackClosesTheScreenOrOnlyTheMenu) {
  GUIWindow* root = Root();
  root->userSlots[1] = 1;  // opened from a page that stays
  ASSERT_EQ(OptionsMenuOpen(root), 1);
  GUIWindow* menu = Find(50);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GUISendMessage(menu, GUIMSG_LBUTTONDOWN, 0, 0), 0) << "presses stop at the dialog";
  Command(menu, 112);
  ASSERT_NE(Find(53), nullptr) << "the sound screen over the menu";
  Command(Find(53), OptionsCancelId);
  EXPECT_NE(Find(50), nullptr) << "the menu stays underneath";
  GUIFrame();
  Key(1);  // Escape presses BACK
  EXPECT_EQ(Find(50), nullptr);
  EXPECT_TRUE(GUIIsOpen);

  // The slot decides what BACK closes: with 1 only the menu went, with 0 the whole GUI goes.
  root->userSlots[1] = 0;  // opened from the shell
  ASSERT_EQ(OptionsMenuOpen(root), 1);
  GUIFrame();
  Key(1);
  EXPECT_FALSE(GUIIsOpen) << "BACK leaves the GUI screen";
}

TEST_F(OptionScreens, PositionWordsStandOverTheirSelector) {
  GUIWindow* d = ThreeDOptionsOpen(Root());
  ASSERT_NE(d, nullptr);
  GUIWindow* knob = Find(301);
  const size_t before = d->children.size();
  // Slot 8 names the selector whose words GUIMSG_DRAWTEXT makes; the new ones are appended to the
  // children, LOW before HIGH.
  d->userSlots[8] = 301;
  GUISendMessage(d, GUIMSG_DRAWTEXT, 0, 0);
  ASSERT_EQ(d->children.size(), before + 2) << "LOW and HIGH made again";
  GUIWindow* low = d->children[before];
  GUIWindow* high = d->children[before + 1];
  EXPECT_STREQ(low->text, "LOW");
  EXPECT_STREQ(high->text, "HIGH");
  // Centred beside the first and the fifth zone (x 0 and 100 of the face),
  // at the zones' height, widened to hold the word.
  EXPECT_NEAR((low->rect.left + low->rect.right) / 2, knob->rect.left - 15, 1);
  EXPECT_NEAR((high->rect.left + high->rect.right) / 2, knob->rect.left + 115, 1);
  EXPECT_GE(high->rect.Width(), GUIGetTextWidth(2, "HIGH"));
  // The fixture puts the five zones at 2 * 100 / 5 = 40 below the top of the face.
  EXPECT_EQ(low->rect.top, knob->rect.top + 40);
  EXPECT_EQ(low->id, 1);
  EXPECT_EQ(low->font, 2);
}

}  // namespace
}  // namespace opttest
