// Fixture of the notebook's tests on the running editor screen: the page
// controls' skins, placing objects with the menus and the map, and
// choosing rows, typing texts and clicking tabs as the designer does.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "editor/notebook_window.h"
#include "gui/controls/list_items.h"
#include "tests/editor/editor_fixture.h"

namespace editortest {

class NotebookSession : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    // The page controls' and the tabs' skins.
    Solid("listbutton.BMP", 100, 22, 0xC0C0C0);
    Solid("Transsingleline.bmp", 100, 22, 0xE0E0E0);
    for (const char* f : {"mtab.bmp", "stab.bmp", "btab.bmp"}) CellSkin(f, {{"NORM", 30}, {"SEL", 30}, {"DIS", 30}});
    ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(skins_.string().c_str(), "*.*").c_str()), 1);
  }
  GroupEntity* Place(std::vector<int32_t> menu, int x, int y) {
    Choose(menu);
    const int before = FlightIconCount;
    ClickMap(x, y);
    return FlightIconCount > before ? FlightIconTable[FlightIconCount - 1].group : nullptr;
  }
  // Chooses the row of a list field that reads `text`, as the pop-up does.
  static void ChooseRow(int32_t field, const char* text) {
    GUIWindow* list = NotebookFieldControl(field);
    ASSERT_NE(list, nullptr) << field;
    const int32_t n = GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0);
    for (int32_t i = 0; i < n; ++i) {
      GUIListItem item{};
      GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(i), reinterpret_cast<uintptr_t>(&item));
      if (std::strcmp(item.text, text) == 0) {
        GUISendMessage(list, GUIMSG_SETSEL, uintptr_t(i), 0);
        Frame();
        return;
      }
    }
    FAIL() << "no row " << text << " in field " << field;
  }
  // Types a text into an edit field and leaves it.
  static void Type(int32_t field, const char* text) {
    GUIWindow* edit = NotebookFieldControl(field);
    ASSERT_NE(edit, nullptr) << field;
    edit->SetText(text);
    GUISendMessage(edit->parent, GUIMSG_EDITDONE, 0, uintptr_t(uint32_t(edit->id)));
    Frame();
  }
  static std::string Shown(int32_t field) {
    const NotebookPageValues v = NotebookReadPage();
    const NotebookFieldValue* f = v.Find(field);
    return f ? f->text : "<none>";
  }
  // Clicks a tab of the shown kind with the mouse.
  static void ClickTab(int index) {
    GUIWindow* tab = NotebookTab(index);
    ASSERT_NE(tab, nullptr) << "tab " << index;
    ASSERT_FALSE(tab->state & GUISTATE_HIDDEN) << "tab " << index;
    const gdi::Point c = Centre(tab);
    Click(c.x, c.y);
  }
  static void ClickWindow(const GUIWindow* w) {
    ASSERT_NE(w, nullptr);
    const gdi::Point c = Centre(w);
    Click(c.x, c.y);
  }
};


}  // namespace editortest
