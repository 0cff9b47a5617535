// The scroll bar, the list controls and the text edit over the 3D picture:
// what each draws through GX (followed as a transcript of the calls), with
// a fixed-width font so the in-flight layout of a text is known exactly.
#include "gui/controls/dialogs.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/list_box.h"
#include "gui/controls/scroll_bar.h"
#include "gui/controls/text_edit.h"
#include "gx/GXFont.h"
#include "tests/gui/controls/controls_fixture.h"

namespace {

using namespace guitest;

// The transcript of one or more frames, in drawing order: "push NAME" for a texture and "text
// COLOUR TEXT" for a string. It is global because the GX hooks are lambdas without captures.
std::vector<std::string> Calls;

// Fixture that replaces the GX calls with hooks. Texture pushes and texts are written to the
// transcript and the other hooks do nothing, so the tests compare names, colours and order, not
// pixels.
class ListsAndEditsInFlight : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    ScrollSkin();
    // One list of cells with four frame sets, the row highlights and the arrows serves all four
    // skins, each with edges of 8.
    std::vector<Cell> box = FrameCells(0, 8), one = FrameCells(1, 8), two = FrameCells(2, 8), off = FrameCells(3, 8);
    for (auto* more : {&one, &two, &off}) box.insert(box.end(), more->begin(), more->end());
    box.insert(box.end(), {{"HIGH", 8, 8}, {"LOW", 8, 8}, {"LOW3", 8, 8}, {"ARW1", 16, 16}, {"ARW2", 16, 16}});
    Skin("listbox.BMP", box);
    Skin("listbutton.BMP", box);
    Skin("TextMultiLin.bmp", box);
    Skin("optionDialog.bmp", box);
    // The twins are plain grey, as only their names matter: the push hook returns null and nothing
    // is rasterised.
    for (const char* twin : {"3dSCROLL.BMP", "3dlistbox.BMP", "3dlistbutton.BMP", "3dTextMultiLin.bmp", "3doptionDialog.bmp"})
      File(twin, Bmp(8, 8, [](int, int) { return 0x808080u; }));
    Mount();
    // A font of 8 x 16 cells in GUI units (the renderer is 800 wide).
    keep_ = GUIGXFontMain;
    GUIGXFontMain.height = 16;
    GUIGXFontMain.spacing = 0;
    for (GXGlyph& g : GUIGXFontMain.glyphs) g.width = 8;
    // Small becomes a copy of the altered Main, so both fonts measure alike.
    GUIGXFontSmall = GUIGXFontMain;
    Calls.clear();
    GUIGXOps.pushTextureByName = [](const char* name, int, int) -> void* {
      Calls.push_back(std::string("push ") + name);
      return nullptr;
    };
    GUIGXOps.drawVertexBuffer = [](int32_t, const void*, int, const int16_t*, int) {};
    GUIGXOps.popTexture = [] {};
    GUIGXOps.fillRect = [](int, int, int, int, uint32_t) {};
    GUIGXOps.drawText = [](void*, uint32_t colour, const char* text, float, float) {
      char c[16];
      // The colour as eight hex digits and a space, alpha first.
      std::snprintf(c, sizeof c, "%08X ", colour);
      Calls.push_back(std::string("text ") + c + text);
    };
    GUIGXOps.beginOverlay = [](int, int, float) {};
    GUIGXOps.endOverlay = [](int) {};
    Notes.clear();
    ASSERT_EQ(GUIOpen(NoteProc, 1), 1);
    GUIRendererWidth = 800;
    GUIRendererHeight = 600;
  }
  void TearDown() override {
    GUIGXFontMain = keep_;
    GUIGXFontSmall = keep_;
    Controls::TearDown();
  }
  // Compares the whole entry, so "3dlistbox" does not count pushes of "3dlistbutton".
  static int Pushes(const std::string& name) {
    return int(std::count(Calls.begin(), Calls.end(), "push " + name));
  }
  // Picks the entries that begin with "text " and drops those five characters, leaving the colour
  // and the string.
  static std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (const std::string& c : Calls)
      if (c.rfind("text ", 0) == 0) t.push_back(c.substr(5));
    return t;
  }
  GXFont keep_{};
};

TEST_F(ListsAndEditsInFlight, AnEnabledScrollBarDrawsItsPartsAndOnlyVerticalBarsDrawArrows) {
  GUIWindow* v = GUICreateScrollBar(GUIGetRootWindow(), {100, 100, 116, 300}, 1, GUISCROLL_VERTICAL);
  GUIWindow* h = GUICreateScrollBar(GUIGetRootWindow(), {200, 100, 400, 116}, 2, 0);
  for (GUIWindow* bar : {v, h}) GUISendMessage(bar, GUIMSG_SETDATA, 0, 10);
  GUIFrameOverSim();
  EXPECT_EQ(Pushes("3dSCROLL"), 4 + 2);  // track, arrows and thumb; track and thumb
  // Emptied so that the second frame is counted alone; disabled bars must add no push to it.
  Calls.clear();
  v->SetState(GUISTATE_DISABLED, 1);
  h->SetState(GUISTATE_DISABLED, 1);
  GUIFrameOverSim();
  EXPECT_EQ(Pushes("3dSCROLL"), 0);
}

TEST_F(ListsAndEditsInFlight, ListBoxRowsAreDrawnInTheSmallFontWithTheSelectionInBlue) {
  // The height is the two frame edges, 16, plus three rows of 16.
  GUIWindow* box = GUICreateListBox(GUIGetRootWindow(), {100, 100, 300, 100 + 16 + 3 * 16}, 1, GUILISTBOX_FRAME_IN_FLIGHT);
  for (const char* t : {"Spitfire", "Tempest", "Typhoon", "Mustang"}) {
    GUIListItem item{};
    std::snprintf(item.text, sizeof item.text, "%s", t);
    GUISendMessage(box, GUIMSG_ADDITEM, uintptr_t(&item), 0);
  }
  // Selects "Tempest", which is then drawn in FF0000FF, opaque blue, between rows in opaque black.
  GUISendMessage(box, GUIMSG_SETSEL, 1, 0);
  GUIFrameOverSim();
  EXPECT_GT(Pushes("3dlistbox"), 0);
  // Three whole rows; the fourth item waits below.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"FF000000 Spitfire", "FF0000FF Tempest", "FF000000 Typhoon"}));
  // A drop list draws nothing in flight.
  GUIWindow* drop = GUICreateDropList(GUIGetRootWindow(), {400, 100, 500, 124}, 2, 0);
  GUIListItem item{};
  std::snprintf(item.text, sizeof item.text, "Hurricane");
  GUISendMessage(drop, GUIMSG_ADDITEM, uintptr_t(&item), 0);
  GUISendMessage(drop, GUIMSG_SETSEL, 0, 0);
  Calls.clear();
  GUIFrameOverSim();
  EXPECT_EQ(Pushes("3dlistbutton"), 0);
  // The list box is still on the screen and draws its rows again, so the test looks for the drop
  // list's text and not for an empty transcript.
  for (const std::string& t : Texts()) EXPECT_EQ(t.find("Hurricane"), std::string::npos);
}

TEST_F(ListsAndEditsInFlight, AMultiLineTextWrapsItsWordsAtSpacesInBlack) {
  // 8 + 80 + 8 wide: ten characters to a line.
  GUIWindow* e = GUICreateTextEdit(GUIGetRootWindow(), {100, 100, 196, 100 + 16 + 5 * 16}, "TextMultiLin.bmp", 1,
                                   GUIEDIT_READONLY);
  // Ten characters fit a line. "fly low over" has 12 and breaks after "low"; "over the river" has
  // 14 and breaks after "the"; "river Elbe" has exactly 10 and still fits.
  e->SetText("fly low over the river Elbe");
  const GUITextEditRecord* r = GUITextEditState(e);
  ASSERT_EQ(r->textRect.Width(), 80);
  ASSERT_EQ(r->lineCount, 3);
  // The flight copy has a carriage return in place of the space at each break, so it keeps the
  // text's length.
  EXPECT_EQ(r->flightText, std::string("fly low\rover the\rriver Elbe"));
  EXPECT_EQ(std::string(e->text), "fly low over the river Elbe");  // the text itself keeps its spaces
  EXPECT_EQ(e->colors.text, 0u);
  GUIFrameOverSim();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"FF000000 fly low", "FF000000 over the", "FF000000 river Elbe"}));
  // A word longer than a line is cut where the line is full.
  e->SetText("Reichswaldforst");
  // The word has 15 letters and no space to break at, so the first line takes the ten that fit.
  EXPECT_EQ(r->lines[0].length, 10);
}

TEST_F(ListsAndEditsInFlight, ADialogDrawsItsFrameFromTheFlightSkinAndItsTitleInSpartan) {
  GUIWindow* d = GUICreateDialog(300, 200, "Exit mission", GUIGetRootWindow(), GUIDialogProc, 5, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->skin, nullptr);
  EXPECT_STREQ(d->skin->name, "optionDialog.bmp");
  // The same slot that holds the Spartan font for menu items.
  EXPECT_EQ(d->userSlots[5], reinterpret_cast<uintptr_t>(&GUIGXFontSpartan));
  GUIFrameOverSim();
  // Each part of the frame pushes the twin once, even though they share one texture.
  EXPECT_EQ(Pushes("3doptionDialog"), 9);  // the nine parts of the frame
  EXPECT_EQ(Texts(), std::vector<std::string>{"FFFFFFFF Exit mission"});
}

}  // namespace
