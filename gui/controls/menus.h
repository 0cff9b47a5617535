// Menus built from a table of item definitions: a menu bar (items in a row;
// it goes modal while open) or a pop-up menu (items in columns), with plain
// items, check items, separators and cascade items that open sub-menus. A
// chosen item is reported to the owner as GUIMSG_MENUCOMMAND (menu id, item
// id), passed up through every enclosing menu, each of which closes. Menus
// follow the mouse (press, drag, release) and the keyboard (Alt with an
// initial letter, arrows, Enter, Escape).
#pragma once
#include <cstdint>
#include <vector>

#include "gui/controls/hotspot_button.h"

// Style bits of menus and their items.
enum : uint32_t {
  GUISTYLE_MENUBAR = 0x1000000,  // a menu bar; on an item: it stands in a bar
  GUISTYLE_CASCADE = 0x2000000,
  GUISTYLE_CHECKITEM = 0x100000,
};

// One entry of a caller's item table. Building a menu writes into it: the
// style loses the bits 0x2, 0x1000, 0x2000 and 0x1000000, and empty skin
// fields get their defaults.
struct GUIMenuItem {
  const char* text;               // null or empty: a separator
  int32_t id;                     // reported; for a cascade also its sub-menu's id
  uint32_t style;                 // 0x100000: a check item
  GUIMenuItem* subItems;          // non-null: a cascade item with this sub-menu
  int32_t subCount;
  const char* bitmapName;         // skin of the item
  const char* subMenuSkin;        // skin of the sub-menu ("menuBox.bmp")
};

extern const GUIColors GUIMenuItemColors;

class GUIMenu : public GUIWindow {
 public:
  GUIMenu(GUIWindow* parent, const gdi::Rect& rect, GUIMenuItem* items, int32_t count, int32_t id, uint32_t style,
          const char* text, const char* skin, int32_t fontIndex, GUIWindowProc procedure);
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;

  // Inserts a window that is not yet an item (at the end for index < 0):
  // its index, or -1 for a null window. The menu is enabled.
  int32_t AddItem(GUIWindow* window, int32_t index);
  // Unlinks the item (not destroyed): null outside 0..count-1.
  GUIWindow* RemoveItem(int32_t index);
  // Removes and destroys every item: the former count.
  int32_t DeleteAllItems();
  GUIMenu* FindSubMenu(int32_t id);
  bool IsBar() const { return (style & GUISTYLE_MENUBAR) != 0; }
  bool IsOpen() const { return (state & GUISTATE_PRESSED) != 0; }
  void Open();
  void Close();

  std::vector<GUIWindow*> items;

 private:
  // Forgets items that were destroyed without being removed.
  void Prune();
  int32_t Layout();
  int32_t LayoutColumns(const gdi::Rect& inner);
  int32_t Key(int32_t key, int32_t mods);
  void OnOpenChanged(bool open);
  void OnChildPressed(GUIWindow* child);
  int32_t OnCommand(uintptr_t id, uintptr_t window);
  GUIWindow* BuildItem(GUIMenuItem& entry, int32_t fontIndex, GUIWindowProc procedure);
};

// A menu row answers anywhere on it, its label as well as the face beside
// the label (the face's mask shapes a button, not a row).
class GUIMenuCheckItem : public GUIMaskButton {
 public:
  using GUIMaskButton::GUIMaskButton;
  int32_t HitTest(int32_t x, int32_t y) override { return GUIWindow::HitTest(x, y); }
};

class GUICascadeItem : public GUIMaskButton {
 public:
  GUICascadeItem(GUIMenu* parentMenu, const gdi::Rect& rect, GUIMenuItem& entry, uint32_t style, int32_t fontIndex,
                 GUIWindowProc procedure);
  int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) override;
  int32_t HitTest(int32_t x, int32_t y) override { return GUIWindow::HitTest(x, y); }
  bool InBar() const { return (style & GUISTYLE_MENUBAR) != 0; }

  GUIMenu* subMenu = nullptr;
};

