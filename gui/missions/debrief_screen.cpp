// The debrief after a flight: a summary page (the mission's type, outcome
// and time, then the objectives) and a statistics page (kills, ground kills
// and losses) drawn into one pane; DONE leaves (offering to save a
// campaign's progress first), REFLY flies the mission again.
#include <cstring>
#include <new>

#include "core/base/timer.h"
#include "core/text/command_line.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/label_panel.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"
#include "missions/campaign/campaign.h"
#include "missions/campaign/debrief.h"
#include "gui/missions/mission_screens.h"
#include "missions/session/results.h"
#include "missions/triggers/triggers.h"

// Builds the debrief screen and paints one of its two pages into the pane. DebriefPage is both the
// chosen page and the request to paint it: opening the screen or pressing a page button sets it,
// and the pane's handler draws that page once and puts it back to 0. The summary and statistics
// texts are prepared while the screen is built, before the first page is requested. DONE must save
// the campaign before it clears the statistics, and then leaves by the exit that fits the game
// type.
uint8_t DebriefPage = 0;

namespace {

GUIWindow* gPanel = nullptr;
GUIWindow* gPane = nullptr;
GUIWindow* gToggle = nullptr;

// Null when the shell has not filled the slot; the refly functions are handed that null.
const char* PreviousMission() {
  return MissionScreenShell.previousMissionPath ? MissionScreenShell.previousMissionPath() : nullptr;
}

void ShowPage(uint8_t page) {
  if (GUIIsLive(gToggle)) gToggle->SetState(GUISTATE_HIDDEN, 1);
  // Set before the pane is invalidated, because the paint handler draws nothing while the page is
  // 0.
  DebriefPage = page;
  if (GUIIsLive(gPane)) GUIInvalidateRect(gPane, nullptr);
}

// Text in black with a transparent background in the window's font.
void DrawLine(gdi::DC* dc, GUIWindow* window, gdi::Rect rect, const char* text, uint32_t format) {
  gdi::Font* font = GUIGetFont(window->font);
  if (!font || !text) return;
  // The font, background mode and colour are put back after drawing, so that the next user of this
  // DC finds it unchanged.
  gdi::Font* oldFont = dc->font;
  const int oldMode = dc->bkMode;
  const gdi::COLORREF oldColour = dc->textColor;
  dc->font = font;
  dc->bkMode = gdi::TRANSPARENT;
  dc->textColor = 0;
  // DT_NOPREFIX prints an ampersand as it is instead of underlining the letter after it.
  gdi::DrawText(dc, text, -1, &rect, format | gdi::DT_NOPREFIX);
  dc->font = oldFont;
  dc->bkMode = oldMode;
  dc->textColor = oldColour;
}

void DrawSummaryPage(gdi::DC* dc, GUIWindow* pane) {
  const gdi::Rect& p = pane->rect;
  // The text area keeps clear of the pane's frame: a pane 461 wide leaves 461 - 45 - 61 = 355 for
  // text. DrawWrappedLine moves `r.top` down as lines are placed.
  gdi::Rect r{p.left + 45, p.top + 45, p.right - 61, p.bottom - 48};
  const int32_t bottom = p.bottom - 48;
  const int32_t line = GUIGetFontHeight(pane->font);
  DrawWrappedLine(dc, pane, &r, bottom, SummaryHeading[0] ? SummaryHeading : "MISSION SUMMARY", true);
  r.top += line;
  // Stops after seven lines or at the first empty one, whichever comes first.
  for (int32_t i = 0; i < 7 && i < SummaryLineCount && SummaryLines[i][0]; ++i)
    DrawWrappedLine(dc, pane, &r, bottom, SummaryLines[i], false);
  r.top += line;
  const char* lines[ObjectiveLineCount];
  const int32_t n = DebriefObjectiveTexts(lines, ObjectiveLineCount);
  // A line that does not fit is skipped; a shorter one after it may still.
  for (int32_t i = 0; i < n; ++i) DrawWrappedLine(dc, pane, &r, bottom, lines[i], false);
}

}  // namespace

// Draws the text and moves the rectangle's top below it, or returns 0 with nothing drawn and the
// top unmoved when the text would pass `bottom`.
int DrawWrappedLine(gdi::DC* dc, GUIWindow* window, gdi::Rect* rect, int32_t bottom, const char* text, bool centred) {
  if (!dc || !window || !rect || !text) return 0;
  const int32_t width = rect->right - rect->left;
  if (width <= 0) return 0;
  // Estimates the lines from the unwrapped width: a text 900 wide in 355 gives 900 / 355 + 1 = 3
  // lines. One of exactly 355 reserves two.
  const int32_t height = (GUIGetTextWidth(window->font, text) / width + 1) * GUIGetFontHeight(window->font);
  if (rect->top + height > bottom) return 0;
  const gdi::Rect place{rect->left, rect->top, rect->right, rect->top + height};
  DrawLine(dc, window, place, text, centred ? gdi::DT_CENTER | gdi::DT_SINGLELINE : gdi::DT_LEFT | gdi::DT_WORDBREAK);
  rect->top += height;
  return 1;
}

void DrawStatisticsPage(gdi::DC* dc, GUIWindow* pane) {
  const gdi::Rect& p = pane->rect;
  const int32_t x0 = p.left + 45, right = p.right - 61;
  // Six equal columns: with 355 for text each is 59 wide, so the label has 177, the count starts
  // at 177 and the credit at 295, measured from the left margin.
  const int32_t w = (right - x0) / 6;
  const int32_t h = GUIGetFontHeight(pane->font);
  int32_t y = p.top + 45;
  // Captures `y` by reference, so it draws at whatever line the page has reached; `row` moves on
  // by a line itself, while after `at` or `centred` the caller has to.
  auto at = [&](int32_t left, int32_t rightEdge, const char* text, uint32_t format) {
    DrawLine(dc, pane, {left, y, rightEdge, y + h}, text, format | gdi::DT_SINGLELINE);
  };
  auto centred = [&](const char* text) { at(x0, right, text, gdi::DT_CENTER); };
  auto row = [&](const char* label, const char* count, const char* credit) {
    at(x0, x0 + 3 * w, label, gdi::DT_LEFT);
    // A missing or empty cell is skipped, which is how rows without a credit pass "".
    if (count && count[0]) at(x0 + 3 * w, x0 + 4 * w, count, gdi::DT_LEFT);
    if (credit && credit[0]) at(x0 + 5 * w, right, credit, gdi::DT_LEFT);
    y += h;
  };
  centred(StatisticsHeadings[0]);
  y += 2 * h;
  // Rows 7 and 8 of the statistics texts are the revives and hot seats.
  for (int32_t i = 7; i < 9 && i < StatisticsRowsUsed; ++i) row(StatisticsRows[i].label, StatisticsRows[i].total, "");
  y += h;
  at(x0 + 2 * w, x0 + 5 * w, StatisticsHeadings[3], gdi::DT_CENTER);
  at(x0 + 5 * w, p.right, StatisticsHeadings[2], gdi::DT_LEFT);  // may pass the text margin
  y += h;
  for (int32_t i = 0; i < 3 && i < StatisticsRowsUsed; ++i)
    row(StatisticsRows[i].label, StatisticsRows[i].total, StatisticsRows[i].byPlayer);
  DebriefGroundRow ground[4];
  // The ground rows are built here at painting time, and the four of them follow the first three
  // rows in the same columns.
  BuildGroundStatisticsRows(ground);
  for (const DebriefGroundRow& g : ground) row(g.label, g.count, g.credit);
  y += h;
  // Row 3 serves as a centred heading for rows 4 to 6, and its count is not shown.
  if (StatisticsRowsUsed > 3) centred(StatisticsRows[3].label);
  y += h;
  for (int32_t i = 4; i < 7 && i < StatisticsRowsUsed; ++i) row(StatisticsRows[i].label, StatisticsRows[i].total, "");
}

int32_t DebriefPanelProc(GUIWindow* pane, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(pane)) return 0;
  if (msg != GUIMSG_PAINT) return GUISkinProc(pane, msg, a, b);
  // With no page requested there is nothing to draw. While the program is inactive the request is
  // kept, so the page still appears at a later paint.
  if (DebriefPage == 0 || !GUIAppActive()) return 1;
  gdi::DC* dc = pane->BeginPaint(0);
  if (!dc) return 1;
  // The frame is drawn first, as the text goes on top of it and the old page has to be covered.
  if (pane->skin) pane->skin->DrawPanelFrame(dc, pane->rect, 0, 0);
  if (DebriefPage == DebriefPageSummary)
    DrawSummaryPage(dc, pane);
  else
    DrawStatisticsPage(dc, pane);
  GUIReleaseWindowDC(dc);
  // The request is used up; further paints draw nothing until ShowPage sets a page again.
  DebriefPage = 0;
  return 1;
}

int CreateDebriefScreen(GUIWindow* root) {
  gPanel = gPane = gToggle = nullptr;
  GUIWindow* header = GUICreatePanel(root, {0, 0, 800, 40}, "HdrDebrief.bmp", -1, 0);
  GUIWindow* panel = GUICreatePanel(root, {80, 60, 720, 580}, "DialogA.bmp", DebriefPanelId, 0);
  if (!header || !panel) return 0;
  MissionScreenChainProc(panel, DebriefButtonProc);
  gPanel = panel;
  gdi::Rect left{}, top{};
  // The skin's LEFT and TOP regions give the thickness of the frame, which places the pane inside
  // it. Without a skin both stay 0 and the pane starts at the corner.
  if (panel->skin) {
    panel->skin->FindRegion("LEFT", &left);
    panel->skin->FindRegion("TOP", &top);
  }
  const int32_t px = left.right - left.left, py = top.bottom - top.top;
  gPane = GUICreateWindow(panel, {px, py, px + 461, py + 435}, DebriefPanelProc, DebriefPaneId, 0, "DISLong.bmp", 1);
  if (!gPane) return 0;
  const int32_t x = px + 461, bottom = py + 435;
  struct Button {
    int32_t id;
    const char* text;
    const char* skin;
    int32_t top, bottom;
  };
  // Both heights count upwards from the pane's lower edge: with a top border of 20 that edge is at
  // 455, and DONE lies between 355 and 405. The selector, from 290 to 240, fits between REFLY and
  // STATS.
  static const Button Buttons[] = {
      {DebriefDoneId, "DONE", "ButBlk.bmp", 100, 50},     {DebriefReflyId, "REFLY", "ButBlk.bmp", 170, 120},
      {DebriefStatsId, "STATS", "ButGrn.bmp", 360, 310},  {DebriefSummaryId, "SUMMARY", "ButGrn.bmp", 430, 380},
  };
  GUIWindow* refly = nullptr;
  for (const Button& b : Buttons) {
    GUIWindow* w = new (std::nothrow)
        GUITextButton(panel, {x, bottom - b.top, x + 90, bottom - b.bottom}, b.id, 0, b.text, b.skin, 2, nullptr);
    if (!w) return 0;
    // Remembered for its state below; a failed button ends the build, so the pointer is set by
    // then.
    if (b.id == DebriefReflyId) refly = w;
  }
  gToggle = new (std::nothrow)
      GUIHotspotSelector(panel, {x, bottom - 290, x + 90, bottom - 240}, DebriefToggleId, 0, nullptr, "tog2pos.bmp", 2, nullptr);
  if (!gToggle) return 0;
  const int startedNet = MissionScreenShell.startedIntoNetworkGame ? MissionScreenShell.startedIntoNetworkGame() : 0;
  const int32_t reflyState = ReflyButtonState(PreviousMission(), startedNet != 0);
  // 0 hides REFLY and 1 greys it out; any other state leaves it usable.
  if (reflyState == 0) refly->SetState(GUISTATE_HIDDEN, 1);
  if (reflyState == 1) refly->SetState(GUISTATE_DISABLED, 1);
  SetStatisticsHeadings();
  BuildStatisticsTexts();
  BuildMissionSummaryText(MissionHasObjectives != 0, MissionSucceeded != 0, RealTime);
  gToggle->SetState(GUISTATE_HIDDEN, 1);
  // Set last, when the texts are ready, so that the first paint finds a page to draw.
  DebriefPage = uint8_t(DebriefFirstPage());
  return 1;
}

void ReflyMission() {
  char name[260];
  // Without a name for the mission the screen stays open.
  if (!ReflyMissionName(PreviousMission(), name, sizeof name)) return;
  if (MissionScreenShell.reflyMission) MissionScreenShell.reflyMission(name);
  GUIRequestClose();
}

int32_t DebriefButtonProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(panel)) return 0;
  if (msg != GUIMSG_COMMAND) return MissionScreenPassOn(panel, msg, a, b);
  switch (int32_t(a)) {
    case DebriefDoneId: {
      // The tests run in order: the question appears only if the game type calls for it, saving is
      // tried only after "Yes", and the message follows only a failed save.
      if (DebriefAsksToSave(GameType) &&
          GUIMessageBox("campaign", "Yes", "No", nullptr, "Do you wish to save your progress?") == 1 &&
          !SaveCampaignProgress())
        GUIMessageBox("campaign", "OK", nullptr, nullptr, "Campaign could not be saved");
      // Must come after the saving above, which would otherwise find the flight's results already
      // cleared.
      ResetMissionStatistics();
      if (MissionScreenShell.deletePreviousMission) MissionScreenShell.deletePreviousMission();
      int32_t destination = 0;
      switch (DebriefDoneExit(GameType, &destination)) {
        case DebriefExitDestination:
          // This exit closes the debrief before the next screen is opened, so the new one does not
          // come up on top of it.
          GUIClose();
          if (MissionScreenShell.openDestination) MissionScreenShell.openDestination(destination);
          break;
        case DebriefExitRootClose:
          GUIRequestClose();
          break;
        case DebriefExitQuit:
          if (MissionScreenShell.quitProgram) MissionScreenShell.quitProgram();
          break;
        case DebriefExitNothing:
          break;
      }
      return 1;
    }
    case DebriefReflyId:
      ResetMissionStatistics();
      ReflyMission();
      return 1;
    case DebriefSummaryId:
      ShowPage(DebriefPageSummary);
      return 1;
    case DebriefStatsId:
      ShowPage(DebriefPageStatistics);
      return 1;
    default:
      return MissionScreenPassOn(panel, msg, a, b);
  }
}

int32_t DebriefScreenProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  return MissionScreenBuildOnOpen(root, msg, a, b, [](GUIWindow* r) {
    // The root gets its background before the panels are built on it.
    r->SetSkinByName("KioskMission.bmp", 0);
    return CreateDebriefScreen(r);
  });
}

int ShowDebriefScreen() { return MissionScreenOpen(DebriefScreenProc); }
