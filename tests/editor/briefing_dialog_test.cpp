// The mission briefing dialog through the program's wiring: opened from
// the editor's "view" menu, where its text is edited and OK (Enter) takes
// it back, and from the in-flight menu's "briefing" through the slot the
// program's start-up fills, where it only shows the text.
#include <cstring>
#include <string>

#include "editor/mission_ops.h"
#include "gui/controls/text_edit.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/files/mission_records.h"
#include "tests/editor/editor_fixture.h"
#include "tests/gui/overlay_nowhere.h"

namespace {

using namespace editortest;

constexpr int KeyEnter = 28;

class BriefingDialog : public EditorScreen {
 protected:
  // The dialog on top of the modal stack, when it is the briefing's.
  static GUIWindow* Dialog() {
    if (GUIModalStack.empty()) return nullptr;
    GUIWindow* d = GUIModalStack.back();
    return GUIIsLive(d) && d->text && std::string(d->text) == "mission briefing" ? d : nullptr;
  }
  static GUIWindow* Edit(GUIWindow* d) {
    for (GUIWindow* c : d->children)
      if (GUITextEditState(c)) return c;
    return nullptr;
  }
  static GUIWindow* Ok(GUIWindow* d) { return GUIFindWindow(d, BriefingOkId); }
};

TEST_F(BriefingDialog, TheEditorEditsTheTextAndAnEmptyOneIsStoredAsABlank) {
  MissionSummary[0] = 0;
  OpenEditor();
  Choose({MenuView, ItemViewBriefing});
  GUIWindow* d = Dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->rect.Width(), 400);
  EXPECT_EQ(d->rect.Height(), 370);
  GUIWindow* edit = Edit(d);
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->style & GUIEDIT_READONLY);
  EXPECT_STREQ(edit->text, "  ") << "an empty briefing shows two blanks";
  EXPECT_EQ(edit->rect.left - d->rect.left, 25);
  EXPECT_EQ(edit->rect.bottom - d->rect.top, 262);
  GUIWindow* ok = Ok(d);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->accelKey, KeyEnter);

  edit->SetText("Cross the river at dawn.\r\nStrike the bridge at Remagen.");
  Key(KeyEnter);
  EXPECT_EQ(Dialog(), nullptr) << "OK closes the dialog";
  EXPECT_STREQ(MissionSummary, "Cross the river at dawn.\r\nStrike the bridge at Remagen.");

  // Opened again, it shows the stored text; emptied, it keeps one blank.
  Choose({MenuView, ItemViewBriefing});
  d = Dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(Edit(d)->text, MissionSummary);
  Edit(d)->SetText("");
  Click(Centre(Ok(d)).x, Centre(Ok(d)).y);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_STREQ(MissionSummary, " ");
}

TEST_F(BriefingDialog, ALongBriefingIsTakenBackToTheSummarysSize) {
  OpenEditor();
  Choose({MenuView, ItemViewBriefing});
  GUIWindow* d = Dialog();
  ASSERT_NE(d, nullptr);
  std::string text;
  while (text.size() < 9000) text += "Fly low over the Ardennes and keep radio silence. ";
  Edit(d)->SetText(text.c_str());
  Key(KeyEnter);
  ASSERT_EQ(Dialog(), nullptr);
  EXPECT_EQ(std::strlen(MissionSummary), size_t(MissionSummarySize - 1));
  EXPECT_EQ(std::string(MissionSummary), text.substr(0, MissionSummarySize - 1));
}

// The in-flight menu reaches the dialog through the slot that the
// program's start-up (the fixture's InstallProgramSlots) fills.
TEST_F(BriefingDialog, TheInFlightMenuShowsTheBriefingReadOnly) {
  ASSERT_NE(InFlightMenuSlots.showMissionBriefing, nullptr);
  GameType = 1;
  CopyField(MissionSummary, MissionSummarySize, "Escort the bombers to Cologne.");
  // The overlay is drawn nowhere: only the windows are looked at.
  guitest::DrawOverlayNowhere();
  OpenInFlightMenu();
  ASSERT_TRUE(GUIIsOpen);
  GUISendMessage(GUIGetRootWindow(), GUIMSG_MENUCOMMAND, 256, 259);  // "view" > "briefing"
  GUIWindow* d = Dialog();
  ASSERT_NE(d, nullptr);
  GUIWindow* edit = Edit(d);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->style & GUIEDIT_READONLY);
  EXPECT_STREQ(edit->text, "Escort the bombers to Cologne.");
  GUISendMessage(d, GUIMSG_COMMAND, BriefingOkId, 0);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_STREQ(MissionSummary, "Escort the bombers to Cologne.");
  GUIClose();
}

}  // namespace
