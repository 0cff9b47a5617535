// Menus and cascade items.
//
// A menu is open while it has the highlighted state bit. Opening gives its
// items the left-button-held bit, so they behave as buttons held down:
// moving over one highlights it and releasing on it chooses it. Keys go to
// the menu that receives them and act on the item highlighted last, which
// may stand in one of its open sub-menus.
#include "gui/controls/menus.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "core/input/keyboard.h"
#include "gui/controls/label_panel.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

// The next (step 1) or previous (step -1) item of the menu after `from`
// that is neither disabled nor hidden, wrapping at both ends; from < 0
// starts before the first (or after the last). -1 when there is none.
static int32_t GUIMenuNextSelectable(const GUIMenu* menu, int32_t from, int32_t step);

const GUIColors GUIMenuItemColors = {0xA9A9A9, 0xFFFFFF, 0x565656, 0x1E3A36, 0x226257};

namespace {

// BuildItem clears these bits from a table entry and then adds the placement that suits the menu
// being built, so a caller's table cannot choose its own.
constexpr uint32_t kStripped = GUISTYLE_TRANSPARENT | GUISTYLE_LEFT | GUISTYLE_RIGHT | GUISTYLE_MENUBAR;
// LayoutColumns starts a new column before an item that would carry the current one past this
// height.
constexpr int32_t kColumnHeight = 560;
constexpr int32_t kKeyEscape = 1, kKeyEnter = 28, kKeyPadEnter = 156, kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203,
                  kKeyRight = 205;

// The item highlighted last in any menu: the keys act on it.
GUIWindow* gLastHighlighted = nullptr;

// A null pointer counts as not selectable, so callers need no test of their own.
bool Selectable(const GUIWindow* w) { return w && !(w->state & (GUISTATE_DISABLED | GUISTATE_HIDDEN)); }

// Null for a null item and for a window whose parent is not a menu.
GUIMenu* MenuOf(GUIWindow* item) { return item ? dynamic_cast<GUIMenu*>(item->parent) : nullptr; }

// Compares addresses without reading through w, so it may be asked about a pointer before anything
// else is known of it.
int32_t IndexOf(const GUIMenu* m, const GUIWindow* w) {
  auto it = std::find(m->items.begin(), m->items.end(), w);
  return it == m->items.end() ? -1 : int32_t(it - m->items.begin());
}

bool IsCheckItem(const GUIWindow* w) { return dynamic_cast<const GUIMaskButton*>(w) && (w->style & GUISTYLE_CHECKITEM); }
bool IsSeparator(const GUIWindow* w) { return dynamic_cast<const GUISeparator*>(w) != nullptr; }

// The pressed bit is the highlight. Callers walk copies of item lists, in which an earlier step
// may have destroyed a window, hence the test for a live one.
void Highlight(GUIWindow* w, bool on) {
  if (GUIIsLive(w)) w->SetState(GUISTATE_PRESSED, on ? 1 : 0);
}

void PlaceAt(GUIWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
  w->MoveBy(x, y, 0);
  w->SizeBy(width, height, 0);
}

}  // namespace

// Tries n positions, the last being `from` itself, so a lone selectable item is its own neighbour.
// With 5 items, from -1 and step -1, the walk starts at 5 and tries item 4 first.
int32_t GUIMenuNextSelectable(const GUIMenu* menu, int32_t from, int32_t step) {
  const int32_t n = int32_t(menu->items.size());
  if (n == 0) return -1;
  int32_t i = from < 0 ? (step > 0 ? -1 : n) : from;
  for (int32_t k = 0; k < n; ++k) {
    // The remainder of a negative number is negative in C++: from item 0 of 5 going back, -1 % 5
    // is -1, and adding 5 before the second remainder gives 4.
    i = ((i + step) % n + n) % n;
    if (Selectable(menu->items[size_t(i)])) return i;
  }
  return -1;
}

// ---- building ---------------------------------------------------------------------------

GUIMenu::GUIMenu(GUIWindow* parentWindow, const gdi::Rect& r, GUIMenuItem* table, int32_t count, int32_t menuId,
                 uint32_t menuStyle, const char* menuText, const char* skinName, int32_t fontIndex,
                 GUIWindowProc procedure)
    : GUIWindow(parentWindow, r, menuId, menuStyle | GUISTYLE_TRANSPARENT | GUISTYLE_FLOATING, menuText,
                skinName ? skinName : "menuBox.bmp", fontIndex, procedure) {
  // An entry with sub-items builds its sub-menu through this same constructor, to any depth, so a
  // table must not lead back to itself through subItems. An entry whose window could not be made
  // is skipped and the rest keep their order.
  for (int32_t i = 0; table && i < count; ++i)
    if (GUIWindow* item = BuildItem(table[i], fontIndex, procedure)) AddItem(item, -1);
}

// The kind is decided in a fixed order: empty text makes a separator even when the entry has
// sub-items, and sub-items win over the check-item bit.
GUIWindow* GUIMenu::BuildItem(GUIMenuItem& e, int32_t fontIndex, GUIWindowProc procedure) {
  e.style &= ~kStripped;
  if (!e.subMenuSkin || !e.subMenuSkin[0]) e.subMenuSkin = "menuBox.bmp";
  const gdi::Rect at{0, 0, 30, 10};
  GUIWindow* w = nullptr;
  if (!e.text || !e.text[0]) {
    if (!e.bitmapName || !e.bitmapName[0]) e.bitmapName = "menuSeparator.bmp";
    w = new (std::nothrow) GUISeparator(this, at, e.id, GUISTYLE_HBAR | GUISTYLE_TRANSPARENT, nullptr, e.bitmapName,
                                        fontIndex, nullptr);
    // Being disabled keeps a separator out of Selectable, so the arrow keys pass over it and
    // opening the menu does not give it the held button.
    if (w) w->SetState(GUISTATE_DISABLED, 1);
  } else if (e.subItems) {
    // A cascade in a bar gets no default skin; GUICascadeItem paints such an item as a plain
    // window.
    if ((!e.bitmapName || !e.bitmapName[0]) && !IsBar()) e.bitmapName = "menuCascade.bmp";
    // The bar bit set here is what InBar reads later to decide where the sub-menu opens and which
    // keys enter it.
    const uint32_t where = IsBar() ? uint32_t(GUISTYLE_MENUBAR) : uint32_t(GUISTYLE_LEFT);
    w = new (std::nothrow) GUICascadeItem(this, at, e, e.style | where, fontIndex, procedure);
  } else if (e.style & GUISTYLE_CHECKITEM) {
    if (!e.bitmapName || !e.bitmapName[0]) e.bitmapName = "menuCheck.bmp";
    auto* check = new (std::nothrow) GUIMenuCheckItem(this, at, e.id, e.style | GUISTYLE_RIGHT | GUISTYLE_HOVER, e.text,
                                                   e.bitmapName, fontIndex, nullptr);
    if (check) check->value = 1;
    w = check;
  } else {
    w = GUICreateWindow(this, at, nullptr, e.id, e.style | GUISTYLE_LEFT | GUISTYLE_HOVER, nullptr, fontIndex);
    if (w) w->SetText(e.text);
  }
  if (!w) return nullptr;
  w->SetColors(GUIMenuItemColors);
  if (GUIInFlight) GUISetUserSlot(w, 5, reinterpret_cast<uintptr_t>(&GUIGXFontSpartan));
  return w;
}

GUICascadeItem::GUICascadeItem(GUIMenu* parentMenu, const gdi::Rect& r, GUIMenuItem& e, uint32_t itemStyle,
                               int32_t fontIndex, GUIWindowProc procedure)
    : GUIMaskButton(parentMenu, r, e.id, itemStyle | GUISTYLE_CASCADE | GUISTYLE_HOVER | GUISTYLE_FLOATING, e.text,
                    e.bitmapName, fontIndex, nullptr) {
  // The sub-menu is a child of this item, not of the menu around it. Chosen commands climb that
  // chain (sub-menu, cascade, enclosing menu), and GUIMenu::Key follows it upwards to find the
  // bar. If the allocation fails subMenu is null, which the handlers allow for.
  subMenu = new (std::nothrow)
      GUIMenu(this, {0, 0, 40, 20}, e.subItems, e.subCount, e.id, GUISTYLE_FRAME, e.text, e.subMenuSkin, 0, procedure);
  // It stays hidden until OnOpenChanged shows it.
  if (subMenu) subMenu->SetState(GUISTATE_HIDDEN, 1);
}

// ---- items ------------------------------------------------------------------------------

void GUIMenu::Prune() {
  // A window can be destroyed without RemoveItem, which leaves its pointer in the list. The
  // methods that add, remove or search items and the message handler therefore prune before they
  // read one; the order of the others is kept.
  items.erase(std::remove_if(items.begin(), items.end(), [](GUIWindow* w) { return !GUIIsLive(w); }), items.end());
}

// A window that is already an item stays where it is and its present index is returned. An index
// past the end appends: 7 in a menu of three items gives 3.
int32_t GUIMenu::AddItem(GUIWindow* w, int32_t index) {
  if (!w) return -1;
  Prune();
  int32_t at = IndexOf(this, w);
  if (at < 0) {
    at = (index < 0 || index > int32_t(items.size())) ? int32_t(items.size()) : index;
    items.insert(items.begin() + at, w);
    AddChild(w);
  }
  // Undoes the disabling that RemoveItem and DeleteAllItems apply to an emptied menu.
  SetState(GUISTATE_DISABLED, 0);
  return at;
}

// The index counts live items only, because the pruning comes first; it can differ from one the
// caller took before an item was destroyed.
GUIWindow* GUIMenu::RemoveItem(int32_t index) {
  Prune();
  if (index < 0 || index >= int32_t(items.size())) return nullptr;
  GUIWindow* w = items[size_t(index)];
  items.erase(items.begin() + index);
  RemoveChild(w);
  if (items.empty()) SetState(GUISTATE_DISABLED, 1);
  return w;
}

int32_t GUIMenu::DeleteAllItems() {
  Prune();
  const int32_t n = int32_t(items.size());
  while (!items.empty()) {
    // Taking from the end moves no other item, and the window is unlinked before it is destroyed,
    // so the list does not hold it while Destroy runs.
    GUIWindow* w = RemoveItem(int32_t(items.size()) - 1);
    if (GUIIsLive(w)) w->Destroy(1);
  }
  // Needed for a menu that was empty already, where RemoveItem never ran to disable it.
  SetState(GUISTATE_DISABLED, 1);
  return n;
}

// Searches depth first from the last item to the first, so of two sub-menus with the same id the
// later one is found. The id must match on both the cascade and its sub-menu, and this menu's own
// id is not compared.
GUIMenu* GUIMenu::FindSubMenu(int32_t wanted) {
  Prune();
  for (size_t i = items.size(); i-- > 0;) {
    auto* cascade = dynamic_cast<GUICascadeItem*>(items[i]);
    if (!cascade || !GUIIsLive(cascade->subMenu)) continue;
    if (cascade->subMenu->id == wanted && cascade->id == wanted) return cascade->subMenu;
    if (GUIMenu* deeper = cascade->subMenu->FindSubMenu(wanted)) return deeper;
  }
  return nullptr;
}

// ---- opening and closing ------------------------------------------------------------------

void GUIMenu::Open() { SetState(GUISTATE_PRESSED, 1); }
// Opening and closing only change the pressed bit; the real work is done by OnOpenChanged when the
// state change arrives as a message.
void GUIMenu::Close() { SetState(GUISTATE_PRESSED, 0); }

// Walks a copy, because a change of highlight runs message handlers that may alter the list.
// Closing takes the highlight off each selectable item, and a cascade that loses it closes its own
// sub-menu, so a whole open branch folds up from here.
void GUIMenu::OnOpenChanged(bool open) {
  const std::vector<GUIWindow*> now = items;
  for (GUIWindow* w : now) {
    if (!GUIIsLive(w) || !Selectable(w)) continue;
    if (open) {
      w->state |= GUISTATE_LDOWN;
    } else {
      w->state &= ~GUISTATE_LDOWN;
      Highlight(w, false);
    }
    // A handler may have destroyed this menu, after which no member may be touched.
    if (!GUIIsLive(this)) return;
  }
  if (IsBar()) {
    open ? BeginModal() : EndModal();
  } else {
    SetState(GUISTATE_HIDDEN, open ? 0 : 1);
  }
}

void GUIMenu::OnChildPressed(GUIWindow* child) {
  // The child is looked up by address before its state is read.
  if (IndexOf(this, child) < 0) return;
  if (child->state & GUISTATE_PRESSED) {
    gLastHighlighted = child;
    const std::vector<GUIWindow*> now = items;
    // Keeps one item highlighted at a time; a neighbouring cascade that loses its highlight closes
    // its sub-menu.
    for (GUIWindow* w : now)
      if (w != child && Selectable(w)) Highlight(w, false);
    // The loop above ran handlers, so the child may be gone or released by now; it takes the focus
    // only if it is still highlighted.
    if (GUIIsLive(child) && (child->state & GUISTATE_PRESSED)) child->SetFocus();
  } else {
    child->KillFocus();
  }
}

// The window pointer identifies the item exactly and is tried first; the id is the fallback, and
// there the last item with that id wins.
int32_t GUIMenu::OnCommand(uintptr_t itemId, uintptr_t window) {
  GUIWindow* item = nullptr;
  for (GUIWindow* w : items)
    if (uintptr_t(w) == window) item = w;
  if (!item)
    for (GUIWindow* w : items)
      if (w->id == int32_t(uint32_t(itemId))) item = w;
  if (!item) return 0;
  if (dynamic_cast<GUICascadeItem*>(item)) {
    // A click on a cascade keeps it open: it is pressed again at once.
    GUIPostMessage(item, GUIMSG_LBUTTONDOWN, uint32_t(item->rect.Width() / 2), uint32_t(item->rect.Height() / 2), 0);
    return 1;
  }
  // The id is read before Close, whose handlers might destroy the item.
  const int32_t chosen = item->id;
  Close();
  if (!GUIIsLive(this)) return 1;
  GUINotifyParent(this, GUIMSG_MENUCOMMAND, uint32_t(id), uint32_t(chosen));
  return 1;
}

// ---- messages -------------------------------------------------------------------------------

int32_t GUIMenu::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  Prune();
  switch (msg) {
    case GUIMSG_STATECHANGED:
      // Here a holds the state bits that changed and b their new value. The menu reacts before the
      // base class sees the message.
      if (a & GUISTATE_PRESSED) {
        OnOpenChanged(b != 0);
        if (!GUIIsLive(this)) return 1;
      }
      return GUIWindow::HandleMessage(msg, a, b);
    case GUIMSG_LBUTTONDOWN:
      Open();
      return 1;
    case GUIMSG_CHILDCAPTURE: {
      auto* child = reinterpret_cast<GUIWindow*>(a);
      // An item holding the capture would keep the mouse to itself, and dragging across its
      // neighbours could not highlight them, so the capture is dropped as the menu opens.
      if (GUICaptureWindow == child) GUICaptureWindow = nullptr;
      Open();
      return 1;
    }
    case GUIMSG_LBUTTONUP:
      if (GUICaptureWindow == this) ReleaseCapture();
      // Releasing within the menu leaves it open; releasing outside closes it.
      if (!(state & GUISTATE_INSIDE)) Close();
      return 1;
    case GUIMSG_CHILDPRESSED: {
      GUIWindow* child = reinterpret_cast<GUIWindow*>(a);
      for (GUIWindow* w : items)
        if (w == child) OnChildPressed(child);
      return 1;
    }
    case GUIMSG_COMMAND:
      return OnCommand(a, b);
    // Comes from a sub-menu through its cascade. Both values go on unchanged, so the owner
    // receives the id of the menu the item was chosen in, not of this one.
    case GUIMSG_MENUCOMMAND:
      Close();
      if (!GUIIsLive(this)) return 1;
      return GUINotifyParent(this, msg, a, b);
    // A sub-menu is given its cascade's text; answering without drawing keeps that text off the
    // box.
    case GUIMSG_DRAWTEXT:
      return 1;
    case GUIMSG_FIT:
      return Layout();
    case GUIMSG_KEYDOWN:
      return Key(int32_t(a), int32_t(b));
    default:
      return GUIWindow::HandleMessage(msg, a, b);
  }
}

int32_t GUIMenu::Key(int32_t key, int32_t mods) {
  if (mods & 0xF00) return 0;
  // A closed menu goes on only with one of these modifier bits held, which is how a bar is opened
  // from the keyboard.
  if (!IsOpen() && !(mods & 0x3000)) return 0;
  if (IsBar()) {
    // Zero means the key has no character, and the key is then tried as a command for the
    // highlighted item.
    const int c = std::toupper(KeyToCharacter(key, mods) & 0xFF);
    if (c) {
      for (GUIWindow* w : items) {
        if (!Selectable(w) || !w->text) continue;
        const char* t = w->text;
        while (*t == ' ' || *t == '\t') ++t;
        // The cast matters for characters above 127, since toupper is undefined for negative
        // values. The first selectable item with the initial wins, so a later one with the same
        // letter cannot be reached this way.
        if (std::toupper(static_cast<unsigned char>(*t)) != c) continue;
        Open();
        // The bar opens first, so its items already have the held button when the highlight
        // arrives; on a cascade the highlight then opens its sub-menu.
        if (GUIIsLive(w)) Highlight(w, true);
        return 1;
      }
    }
  }
  GUIWindow* d = gLastHighlighted;
  // The remembered item may be destroyed, released or part of another menu. The test for a live
  // window must come first because the others read from it.
  if (!GUIIsLive(d) || !IsAncestorOf(d) || !(d->state & GUISTATE_PRESSED)) return 0;
  // This is the menu the item stands in, possibly a sub-menu several levels below the one that
  // received the key.
  GUIMenu* dm = MenuOf(d);
  if (!dm) return 0;
  switch (key) {
    case kKeyEscape:
      Close();
      return IsBar() ? 1 : 0;
    case kKeyEnter:
    case kKeyPadEnter:
      // Enter is played as a mouse release in the middle of the item. The inside bit makes it
      // count as a release on the item, and the choice then takes the same path as a click.
      d->state |= GUISTATE_INSIDE;
      GUISendMessage(d, GUIMSG_LBUTTONUP, uint32_t(d->rect.Width() / 2), uint32_t(d->rect.Height() / 2));
      return 1;
    case kKeyUp:
    case kKeyDown:
    case kKeyLeft:
    case kKeyRight: {
      const bool vertical = key == kKeyUp || key == kKeyDown;
      const int32_t step = (key == kKeyUp || key == kKeyLeft) ? -1 : 1;
      GUIMenu* target = dm;
      if (!vertical && !dm->IsBar()) {
        // Sideways in a pop-up: beside the bar it hangs from, the bar's
        // neighbours; under a pop-up, Left lets go of the item.
        auto* cascade = dynamic_cast<GUICascadeItem*>(dm->parent);
        GUIMenu* above = cascade ? MenuOf(cascade) : nullptr;
        if (above && above->IsBar()) {
          // With the pop-up of bar item 0 open, Right sets the target to the bar and d to cascade
          // 0, and the search below highlights bar item 1; OnChildPressed then lets go of item 0,
          // which closes its pop-up.
          target = above;
          d = cascade;
        } else {
          if (key == kKeyLeft) Highlight(d, false);
          return key == kKeyLeft ? 1 : 0;
        }
      }
      // Up and Down move within a pop-up, Left and Right within a bar. Down on a bar item is
      // refused here; the cascade item handles it in its own key message.
      if (vertical == target->IsBar()) return 0;
      const int32_t next = GUIMenuNextSelectable(target, IndexOf(target, d), step);
      if (next < 0) return 0;
      Highlight(target->items[size_t(next)], true);
      return 1;
    }
    default:
      return 0;
  }
}

// ---- layout -----------------------------------------------------------------------------------

int32_t GUIMenu::Layout() {
  if (items.empty()) {
    SetState(GUISTATE_HIDDEN, 1);
    return 1;
  }
  gdi::Rect inner = rect;
  if (skin) skin->FrameInnerRect(&inner, 0);
  if (IsBar()) {
    int32_t x = inner.left + 45;
    // In a bar the items keep their own sizes and are only set side by side; hidden ones take no
    // room.
    for (GUIWindow* w : items) {
      if (w->state & GUISTATE_HIDDEN) continue;
      w->MoveBy(x, inner.top + 8, 0);
      x += w->rect.Width();
    }
    return 1;
  }
  return LayoutColumns(inner);
}

// Works in two passes: the first deals the visible items into columns and measures them, the
// second places them, since an item's width depends on the widest one in its column.
int32_t GUIMenu::LayoutColumns(const gdi::Rect& inner) {
  struct Column {
    int32_t checkWidth = 0, textWidth = 0, height = 0, count = 0;
    std::vector<GUIWindow*> members;
  };
  const int32_t n = int32_t(items.size());
  // One column for each started 20 items, then an even share rounded up: 45 items give 3 columns
  // of 15, and 21 give 2 with at most 11 each. Layout has already dealt with the empty menu, for
  // which t would be 0 and the next line would divide by it.
  const int32_t t = (n + 19) / 20;
  const int32_t share = (n + t - 1) / t;
  std::vector<Column> columns(1);
  for (GUIWindow* w : items) {
    if (w->state & GUISTATE_HIDDEN) continue;
    const int32_t h = w->rect.Height();
    Column* c = &columns.back();
    // The test on the count lets an item taller than the limit have a column to itself instead of
    // leaving an empty one before it.
    if (c->count > 0 && (c->height + h > kColumnHeight || c->count >= share)) {
      columns.emplace_back();
      c = &columns.back();
    }
    if (IsCheckItem(w)) {
      // A check item's width is split into face and label, so that its label can line up with the
      // texts of plain items.
      const int32_t face = static_cast<GUIMaskButton*>(w)->faceRect.Width();
      c->checkWidth = std::max(c->checkWidth, face);
      c->textWidth = std::max(c->textWidth, w->rect.Width() - face);
    } else {
      c->textWidth = std::max(c->textWidth, w->rect.Width());
    }
    c->height += h;
    ++c->count;
    c->members.push_back(w);
  }
  int32_t x = inner.left, totalWidth = 0, tallest = 0;
  for (const Column& c : columns) {
    int32_t y = inner.top;
    // Check items and separators span the whole column; other items start to the right of the
    // faces.
    const int32_t full = c.checkWidth + c.textWidth;
    for (GUIWindow* w : c.members) {
      if (!GUIIsLive(w)) continue;
      const int32_t h = w->rect.Height();
      if (IsCheckItem(w) || IsSeparator(w))
        PlaceAt(w, x, y, full, h);
      else
        PlaceAt(w, x + c.checkWidth, y, c.textWidth, h);
      // Sent after the item has its final place, because a cascade positions its sub-menu from its
      // own rectangle.
      GUISendMessage(w, GUIMSG_FIT, 0, 0);
      y += h;
    }
    x += full;
    totalWidth += full;
    tallest = std::max(tallest, c.height);
  }
  // The difference between rect and inner is the frame, added back around the columns: with a
  // frame taking 16 pixels of width, columns of 150 make a box of 166.
  SizeBy(totalWidth + (rect.Width() - inner.Width()), tallest + (rect.Height() - inner.Height()), 0);
  // Measures how far the box passes an 800 by 600 screen: a right edge at 830 moves it 30 to the
  // left.
  const int32_t dx = std::max(0, rect.right - 800), dy = std::max(0, rect.bottom - 600);
  if (dx || dy) MoveBy(-dx, -dy, 1);
  return 1;
}

// ---- cascade items ------------------------------------------------------------------------------

int32_t GUICascadeItem::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_PAINT:
    case GUIMSG_PAINT3D:
      // A cascade of a bar has no skin of its own: it shows as a plain
      // window (its background and its text), not as nothing.
      if (!skin) return GUIWindow::HandleMessage(msg, a, b);
      return GUIMaskButton::HandleMessage(msg, a, b);
    case GUIMSG_FIT: {
      const int32_t r = GUIMaskButton::HandleMessage(msg, a, b);
      if (GUIIsLive(subMenu)) {
        // Under a bar the sub-menu hangs below the item, otherwise it opens at the item's right
        // side; it overlaps the item's edge by one pixel in both cases.
        if (InBar())
          subMenu->MoveBy(rect.left - 3, rect.bottom - 1, 0);
        else
          subMenu->MoveBy(rect.right - 1, rect.top - 3, 0);
      }
      return r;
    }
    case GUIMSG_STATECHANGED:
      if (a & GUISTATE_PRESSED) {
        const bool on = b != 0;
        if (on) Activate();
        // Activating the item and opening or closing the sub-menu both run other handlers, so the
        // item is checked again after each.
        if (!GUIIsLive(this)) return 1;
        if (GUIIsLive(subMenu)) on ? subMenu->Open() : subMenu->Close();
        if (!GUIIsLive(this)) return 1;
      }
      return GUIMaskButton::HandleMessage(msg, a, b);
    case GUIMSG_MOUSELEAVE:
      // The highlight stays, so the sub-menu stays open on the way into it.
      if ((style & GUISTYLE_HOVER) && (state & GUISTATE_HOVER)) {
        state &= ~GUISTATE_HOVER;
        Invalidate(nullptr);
        GUISendMessage(this, GUIMSG_STATECHANGED, GUISTATE_HOVER, 0);
      }
      return 0;
    case GUIMSG_KEYDOWN: {
      if (b != 0 || !(state & GUISTATE_PRESSED) || !GUIIsLive(subMenu)) return 0;
      const int32_t key = int32_t(a);
      int32_t step = 0;
      if (InBar())
        step = key == kKeyDown ? 1 : key == kKeyUp ? -1 : 0;
      else
        step = key == kKeyRight ? 1 : 0;
      if (!step) return 0;
      // Starting from -1, step 1 finds the first selectable item and step -1 the last: Down on a
      // bar item enters its sub-menu at the top, Up at the bottom.
      const int32_t first = GUIMenuNextSelectable(subMenu, -1, step);
      if (first < 0) {
        for (GUIWindow* w : std::vector<GUIWindow*>(subMenu->items)) Highlight(w, false);
        return 1;
      }
      Highlight(subMenu->items[size_t(first)], true);
      return 1;
    }
    case GUIMSG_MENUCOMMAND:
      // Only hands the choice on; the enclosing menu closes itself when it receives it.
      return GUINotifyParent(this, msg, a, b);
    default:
      return GUIMaskButton::HandleMessage(msg, a, b);
  }
}
