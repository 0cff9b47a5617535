// GUI windows: construction and destruction, messages, the tree, geometry,
// state, focus, capture, timers and the default message handling.
//
// A procedure may destroy any window, its own included, while a message is
// under way; so inside the member functions liveness and sends go through
// GUIIsLive and GUISendMessage, which only look the address up and never
// touch a window that has gone.
//
// A window destroyed while a message, a timer walk or a frame is under way
// leaves the tree and the live set at once, but its memory is given back only
// when the outermost of them has ended: until then no new window can take its
// address, so a walk that still holds it sees it as gone rather than as a
// stranger. Each window also carries a serial number that is never given out
// twice; posted messages and handles remember it, so a message for a window
// that went is never handed to a later one at the same address.
#include "gui/toolkit/gui_window.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

#if defined(VARNHOLD_SANITIZE)
#include <sanitizer/asan_interface.h>
// The sanitizer's runtime: the size of a block it handed out.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* block);
#endif

#include "core/base/timer.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

// Set when a send, an event, Destroy or the static IsAlive meets a window that has gone. Nothing
// here clears it.
bool GUIStaleWindowFlag = false;
GUIWindow* GUIFocusWindow = nullptr;
GUIWindow* GUICaptureWindow = nullptr;
// The innermost modal window is at the back; EndModal takes off only that one.
std::vector<GUIWindow*> GUIModalStack;
// Gathers in screen coordinates what must be repainted; it is made when the first rectangle that
// is not empty arrives.
gdi::Region* GUIDirtyRegion = nullptr;
uint32_t (*GUIClock)() = [] { return uint32_t(TimerMilliseconds()); };
void (*GUIPlayEffect)(int32_t effect) = nullptr;

namespace {

// Live windows and their serial numbers.
std::unordered_map<const GUIWindow*, uint64_t>& Live() {
  static std::unordered_map<const GUIWindow*, uint64_t> live;
  return live;
}
// Starts at 1 because serial 0 marks an event posted for a window that was not live.
uint64_t gNextSerial = 1;

// Windows destroyed while a walk was under way: their memory, given back
// when the outermost walk ends.
std::vector<void*>& Graveyard() {
  static std::vector<void*> graveyard;
  return graveyard;
}
// Counts the nested GUIWalkGuard objects; destroyed blocks are freed only when it falls back to 0.
int gWalkDepth = 0;

void FreeGraveyard() {
  // Freeing runs no window code, so nothing joins the list meanwhile.
  std::vector<void*> dead;
  // The list is emptied by the swap before any block is freed, so no address stays listed for a
  // second delete.
  dead.swap(Graveyard());
  for (void* block : dead) {
#if defined(VARNHOLD_SANITIZE)
    ASAN_UNPOISON_MEMORY_REGION(block, __sanitizer_get_allocated_size(block));
#endif
    ::operator delete(block);
  }
}
std::deque<GUIEvent>& Posted() {
  static std::deque<GUIEvent> posted;
  return posted;
}
GUIWindow* gRoot = nullptr;

void Click() {
  if (GUIPlayEffect) GUIPlayEffect(3);
}

// Sets or clears visual bits with invalidation and a state message, as the
// default mouse handling does.
void ChangeVisual(GUIWindow* w, uint32_t bit, bool on) {
  const bool was = (w->state & bit) != 0;
  if (was == on) return;
  if (on)
    w->state |= bit;
  else
    w->state &= ~bit;
  w->Invalidate(nullptr);
  GUISendMessage(w, GUIMSG_STATECHANGED, bit, on ? 1 : 0);
}

void OffsetRect(gdi::Rect* r, int32_t dx, int32_t dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

// Rectangles are held in screen coordinates, so moving a window means shifting its whole subtree
// by the same amount.
void MoveTree(GUIWindow* w, int32_t dx, int32_t dy) {
  OffsetRect(&w->rect, dx, dy);
  for (GUIWindow* c : w->children) MoveTree(c, dx, dy);
}

// Takes the child out of the list but leaves its parent pointer alone; RemoveChild and AddChild
// set that. The focus goes first, while the child is still in the tree.
bool Unlink(GUIWindow* parent, GUIWindow* child) {
  auto it = std::find(parent->children.begin(), parent->children.end(), child);
  if (it == parent->children.end()) return false;
  if (GUIFocusWindow == child) {
    GUISendMessage(child, GUIMSG_KILLFOCUS, 0, 0);
    GUIFocusWindow = nullptr;
  }
  // The focus message may have changed the children.
  it = std::find(parent->children.begin(), parent->children.end(), child);
  if (it != parent->children.end()) parent->children.erase(it);
  return true;
}

void Show(GUIWindow* w) {
  if (!(w->state & GUISTATE_HIDDEN)) return;
  w->state &= ~GUISTATE_HIDDEN;
  w->Invalidate(nullptr);
  GUISendMessage(w, GUIMSG_STATECHANGED, GUISTATE_HIDDEN, 0);
}

// The in-flight flag lets GUIAcquireSkin keep a skin that has no pixels of its own.
uint32_t SkinFlags(uint32_t extra) { return extra | GUICDIB_MASK | (GUIInFlight ? uint32_t(GUICDIB_INFLIGHT) : 0u); }

}  // namespace

void GUIAddDirty(const gdi::Rect& rect) {
  if (rect.Empty()) return;
  if (!GUIDirtyRegion) GUIDirtyRegion = new gdi::Region();
  GUIDirtyRegion->Union(rect);
}

// Looks up the address and never reads through it, so a pointer to a destroyed window may be
// passed. It cannot tell a later window at the same address from the old one; a handle can.
bool GUIIsLive(const GUIWindow* window) { return window && Live().count(window) != 0; }

// A window that is not live yields an empty handle, whose serial GUIPostMessage stores with the
// event.
GUIWindowHandle GUIHandleOf(const GUIWindow* window) {
  if (!window) return {};
  auto it = Live().find(window);
  if (it == Live().end()) return {};
  return {const_cast<GUIWindow*>(window), it->second};
}

bool GUIIsLive(const GUIWindowHandle& handle) {
  if (!handle.window) return false;
  auto it = Live().find(handle.window);
  return it != Live().end() && it->second == handle.serial;
}

GUIWindow* GUIWindowOf(const GUIWindowHandle& handle) { return GUIIsLive(handle) ? handle.window : nullptr; }

GUIWalkGuard::GUIWalkGuard() { ++gWalkDepth; }
// The blocks go back when the outermost guard ends, so no address is reused while an inner walk
// may still hold it.
GUIWalkGuard::~GUIWalkGuard() {
  if (--gWalkDepth == 0 && !Graveyard().empty()) FreeGraveyard();
}

// Clears the queue and the shared pointers without sending messages or destroying windows; live
// windows stay registered.
void GUIResetWindowState() {
  Posted().clear();
  GUIModalStack.clear();
  GUIFocusWindow = nullptr;
  GUICaptureWindow = nullptr;
}

GUIWindow::GUIWindow(GUIWindow* parentWindow, const gdi::Rect& r, int32_t windowId, uint32_t windowStyle,
                     const char* windowText, const char* skinName, int32_t fontIndex, GUIWindowProc procedure)
    : rect(r), proc(procedure), parent(parentWindow), id(windowId), font(fontIndex), style(windowStyle) {
  // Registered before anything else, because the messages sent further down are dropped for a
  // window that is not live.
  Live()[this] = gNextSerial++;
  // The caller gives a position relative to the parent, but rect is kept in screen coordinates:
  // 10, 20, 60, 40 in a parent at 100, 50 becomes 110, 70, 160, 90.
  if (parent) OffsetRect(&rect, parent->rect.left, parent->rect.top);
  std::memset(userSlots, 0, sizeof userSlots);
  if (parent) {
    parent->children.push_back(this);
    // The bit is set first so that SetState sees a real change when it clears it, and so
    // invalidates the window and sends the state message.
    state |= GUISTATE_HIDDEN;
    SetState(GUISTATE_HIDDEN, 0);
  } else if (id == GUIRootId) {
    gRoot = this;
  }
  if (skinName && GUIIsOpen) {
    // An empty name asks for no skin. Otherwise the reference from GUIAcquireSkin passes to the
    // window, whose destructor gives it back.
    GUICdib* s = skinName[0] ? GUIAcquireSkin(skinName, SkinFlags(style & GUISTYLE_ALTKEY)) : nullptr;
    SetSkin(s);
  }
  if (style & GUISTYLE_MODAL) {
    GUIWindow* top = GUIModalStack.empty() ? nullptr : GUIModalStack.back();
    Activate();
    // Activate sends messages, and a handler may have destroyed this window, so it must still be
    // live before it joins the stack.
    if (top != this && GUIIsLive(this)) {
      GUIModalStack.push_back(this);
      if (parent) GUISendMessage(parent, GUIMSG_CHILDMODAL, uintptr_t(this), 0);
    }
  }
  if (windowText && windowText[0] && GUIIsLive(this)) {
    const size_t n = std::strlen(windowText);
    text = new char[n + 1];
    std::memcpy(text, windowText, n + 1);
    GUISendMessage(this, GUIMSG_TEXTCHANGED, 0, 0);
  }
  GUIAddDirty(rect);
  // Posted at the front, so the window is fitted to its text ahead of messages already waiting.
  GUIPostMessage(this, GUIMSG_FIT, 0, 0, 1);
  if (proc)
    GUISendMessage(this, GUIMSG_CREATED, 0, 0);
  else
    GUIPostMessage(this, GUIMSG_CREATED, 0, 0, 0);
}

GUIWindow::~GUIWindow() {
  if (GUICaptureWindow == this) GUICaptureWindow = nullptr;
  if (GUIFocusWindow == this) {
    GUISendMessage(this, GUIMSG_KILLFOCUS, 0, 0);
    GUIFocusWindow = nullptr;
  }
  // The window is still live and linked here, so handlers can reach its parent, children and user
  // slots. Each send is tested anew because the handler before it may have ended the window.
  if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DESTROYING, 0, 0);
  if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DESTROY, 0, 0);
  GUIAddDirty(rect);
  // RemoveChild unlinks this window, so the parent's list never keeps a pointer to it.
  if (parent && GUIIsLive(parent)) parent->RemoveChild(this);
  parent = nullptr;
  while (!children.empty()) {
    GUIWindow* c = children.back();
    // Each child leaves the list and loses its parent before it is destroyed, so its own
    // destructor does not come back to this list. Children are destroyed with flag 1, so they must
    // be heap objects.
    children.pop_back();
    if (!GUIIsLive(c)) continue;
    c->parent = nullptr;
    c->Destroy(1);
  }
  if (gRoot == this) gRoot = nullptr;
  // A modal window may go without EndModal, so its stack entries are dropped here.
  GUIModalStack.erase(std::remove(GUIModalStack.begin(), GUIModalStack.end(), this), GUIModalStack.end());
  if (GUIFocusWindow == this) GUIFocusWindow = nullptr;
  delete[] text;
  text = nullptr;
  delete paintRegion;
  paintRegion = nullptr;
  if (skin) GUIReleaseSkin(skin);
  skin = nullptr;
  // Messages still queued for this window are dropped when they come up.
  Live().erase(this);
}

void GUIWindow::Destroy(uint32_t flags) {
  // A window destroyed already (its block may wait in the graveyard).
  if (!GUIIsLive(this)) {
    GUIStaleWindowFlag = true;
    return;
  }
  // Without bit 0 only the destructor runs and the memory stays with the caller.
  if (!(flags & 1)) {
    this->~GUIWindow();
    return;
  }
  // The whole object's block, taken before the destructor runs.
  void* block = dynamic_cast<void*>(this);
  {
    // The destructor's messages and the children it destroys count as one
    // walk: every block is given back once all of it has run.
    GUIWalkGuard walk;
    this->~GUIWindow();
    Graveyard().push_back(block);
#if defined(VARNHOLD_SANITIZE)
    // Until it is freed, a touch of the destroyed window is reported as one
    // of freed memory would be.
    ASAN_POISON_MEMORY_REGION(block, __sanitizer_get_allocated_size(block));
#endif
  }
}

bool GUIWindow::IsAlive() const { return GUIIsLive(this); }

int32_t GUIWindow::IsAlive(const GUIWindow* window) {
  if (GUIIsLive(window)) return 1;
  GUIStaleWindowFlag = true;
  return 0;
}

int32_t GUIWindow::SendMessage(uint32_t msg, uintptr_t a, uintptr_t b) { return GUISendMessage(this, msg, a, b); }

// The central way to a window: its procedure, if it has one, replaces HandleMessage altogether.
// The guard keeps the memory of a window destroyed by its handler until the outermost walk ends,
// so the caller must ask GUIIsLive before using the window again.
int32_t GUISendMessage(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!window) return 0;
  if (!GUIIsLive(window)) {
    GUIStaleWindowFlag = true;
    return 0;
  }
  GUIWalkGuard walk;
  if (window->proc) return window->proc(window, msg, a, b);
  return window->HandleMessage(msg, a, b);
}

int32_t GUIPostMessage(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b, int32_t atFront) {
  // A window that is not live gets serial 0, which no window has: the
  // event is dropped when it comes up.
  const GUIEvent e{window, msg, a, b, GUIHandleOf(window).serial};
  if (atFront)
    Posted().push_front(e);
  else
    Posted().push_back(e);
  return 1;
}

// Compares the serial as well as the address, so an event for a window that went is dropped even
// if a new one sits in its place.
int32_t GUISendEvent(const GUIEvent& e) {
  if (!e.window || e.msg == 0) return 0;
  if (!GUIIsLive(GUIWindowHandle{e.window, e.serial})) {
    GUIStaleWindowFlag = true;
    return 0;
  }
  return GUISendMessage(e.window, e.msg, e.a, e.b);
}

void GUIDeliverPostedMessages() {
  while (!Posted().empty()) {
    const GUIEvent e = Posted().front();
    // The event is copied and taken off before it is sent, so a handler may post more. Those
    // messages are delivered by this same loop, which ends only when the queue is empty.
    Posted().pop_front();
    GUISendEvent(e);
  }
}

GUIWindow* GUICreateWindow(GUIWindow* parent, const gdi::Rect& rect, GUIWindowProc proc, int32_t id, uint32_t style,
                           const char* skinName, int32_t font) {
  GUIWindow* w = new GUIWindow(parent, rect, id, style, nullptr, skinName, font, proc);
  w->fromPool = true;
  return w;
}

GUIWindowProc GUISetWindowProc(GUIWindow* window, GUIWindowProc proc) {
  if (!window) return nullptr;
  GUIWindowProc old = window->proc;
  window->proc = proc;
  return old;
}

// Returns the old value, or -1 when the screen is closed, the window is null or the slot is
// outside 0 to 15.
intptr_t GUISetUserSlot(GUIWindow* window, int32_t slot, uintptr_t value) {
  if (!GUIIsOpen || !window || slot < 0 || slot > 15) return -1;
  const uintptr_t old = window->userSlots[slot];
  window->userSlots[slot] = value;
  return intptr_t(old);
}

GUIWindow* GUIGetRootWindow() { return gRoot; }
GUIWindow* GUIGetFocusWindow() { return GUIFocusWindow; }

// Searches depth first, the window itself included. With a repeated id the first match in child
// order wins.
GUIWindow* GUIFindWindow(GUIWindow* window, int32_t id) {
  if (!window) return nullptr;
  if (window->id == id) return window;
  for (GUIWindow* c : window->children)
    if (GUIWindow* f = GUIFindWindow(c, id)) return f;
  return nullptr;
}

GUIWindow* GUIWindow::FindChild(int32_t childId) { return GUIFindWindow(this, childId); }

// A window counts as its own ancestor.
int32_t GUIWindow::IsAncestorOf(const GUIWindow* other) const {
  for (const GUIWindow* w = other; w; w = w->parent)
    if (w == this) return 1;
  return 0;
}

// The end of the list is the top of the order, so adding a child that is already here raises it
// above its siblings. A hidden child is shown as well.
int32_t GUIWindow::AddChild(GUIWindow* child) {
  if (!child) return 0;
  if (Unlink(this, child)) child->Invalidate(nullptr);
  children.push_back(child);
  child->parent = this;
  Show(child);
  return 1;
}

int32_t GUIWindow::RemoveChild(GUIWindow* child) {
  if (!child || !Unlink(this, child)) return 0;
  child->parent = nullptr;
  // The area the child covered is marked, because the child can no longer be painted from this
  // tree.
  GUIAddDirty(child->rect);
  return 1;
}

// Raises the window within its parent and gives it the focus. A window without a parent, or with
// the no-activate style, is refused.
int32_t GUIWindow::Activate() {
  if (!parent || (style & GUISTYLE_NOACTIVATE)) return 0;
  parent->AddChild(this);
  Show(this);
  GUIFocusWindow = this;
  GUISendMessage(this, GUIMSG_SETFOCUS, 0, 0);
  return 1;
}

// A window already at the top is refused, so it is not stacked twice in a row. One that cannot be
// activated still becomes modal, only without raising or focus.
int32_t GUIWindow::BeginModal() {
  if (!GUIModalStack.empty() && GUIModalStack.back() == this) return 0;
  if (!(style & GUISTYLE_NOACTIVATE) && parent) {
    parent->AddChild(this);
    Show(this);
    GUIFocusWindow = this;
    GUISendMessage(this, GUIMSG_SETFOCUS, 0, 0);
  }
  GUIModalStack.push_back(this);
  if (parent) GUISendMessage(parent, GUIMSG_CHILDMODAL, uintptr_t(this), 0);
  return 1;
}

int32_t GUIWindow::EndModal() {
  // Modal windows must end in reverse order of their beginning; any other than the top one gets 0.
  if (GUIModalStack.empty() || GUIModalStack.back() != this) return 0;
  GUIModalStack.pop_back();
  return 1;
}

int32_t GUIGetWindowRect(const GUIWindow* window, gdi::Rect* out) {
  if (!window || !out) return 0;
  *out = window->rect;
  return 1;
}

int32_t GUIGetClientRect(const GUIWindow* window, gdi::Rect* out) {
  if (!window || !out) return 0;
  *out = {0, 0, window->rect.Width(), window->rect.Height()};
  return 1;
}

int32_t GUIClientToScreenRect(const GUIWindow* w, gdi::Rect* r) {
  if (!w || !r) return 0;
  // Only the window's own corner is added, not its parents', since rect already holds screen
  // coordinates.
  OffsetRect(r, w->rect.left, w->rect.top);
  return 1;
}
int32_t GUIScreenToClientRect(const GUIWindow* w, gdi::Rect* r) {
  if (!w || !r) return 0;
  OffsetRect(r, -w->rect.left, -w->rect.top);
  return 1;
}
int32_t GUIClientToScreenPoint(const GUIWindow* w, gdi::Point* p) {
  if (!w || !p) return 0;
  p->x += w->rect.left;
  p->y += w->rect.top;
  return 1;
}
int32_t GUIScreenToClientPoint(const GUIWindow* w, gdi::Point* p) {
  if (!w || !p) return 0;
  p->x -= w->rect.left;
  p->y -= w->rect.top;
  return 1;
}

int32_t GUIWindow::MoveBy(int32_t dx, int32_t dy, int32_t relative) {
  // Without relative, dx and dy are the wanted screen position: for a window with left at 100, dx
  // = 130 becomes a shift of 30.
  if (!relative) {
    dx -= rect.left;
    dy -= rect.top;
  }
  if (dx == 0 && dy == 0) return 0;
  // Both the old and the new place are marked, one to uncover what lay beneath and one to paint
  // the window.
  GUIAddDirty(rect);
  MoveTree(this, dx, dy);
  GUIAddDirty(rect);
  return 1;
}

int32_t GUIWindow::SizeBy(int32_t dw, int32_t dh, int32_t relative) {
  // Without relative the arguments are the wanted width and height. The left and top edges stay
  // put, and the children are not resized or moved.
  if (!relative) {
    dw -= rect.Width();
    dh -= rect.Height();
  }
  if (dw == 0 && dh == 0) return 0;
  GUIAddDirty(rect);
  rect.right += dw;
  rect.bottom += dh;
  GUIAddDirty(rect);
  return 1;
}

int32_t GUISetWindowRect(GUIWindow* window, const gdi::Rect* r) {
  if (!window || !r) return 0;
  window->MoveBy(r->left, r->top, 0);
  return window->SizeBy(r->Width(), r->Height(), 0);
}

void GUICenterWindow(GUIWindow* window, const gdi::Rect* r) {
  if (!GUIIsOpen || !window || !r) return;
  window->MoveBy((r->Width() - window->rect.Width()) / 2, (r->Height() - window->rect.Height()) / 2, 0);
}

GUIWindow* GUIWindow::WindowFromPoint(gdi::Point p) {
  if (state & (GUISTATE_DISABLED | GUISTATE_HIDDEN)) return nullptr;
  // Floating children are asked before this window's own bounds are tested, so they can be hit
  // where they reach beyond it. Both loops run backwards because the last child is the topmost.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->style & GUISTYLE_FLOATING)
      if (GUIWindow* w = (*it)->WindowFromPoint(p)) return w;
  if (!HitTest(p.x, p.y)) return nullptr;
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (!((*it)->style & GUISTYLE_FLOATING))
      if (GUIWindow* w = (*it)->WindowFromPoint(p)) return w;
  return this;
}

int32_t GUIWindow::HitTest(int32_t x, int32_t y) {
  // The right and bottom edges lie outside, so windows that touch never share a point.
  if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return 0;
  // Only a transparent window with a plain skin is tested by pixel; any other counts as hit over
  // its whole rectangle.
  if (!(style & GUISTYLE_TRANSPARENT) || !skin || skin->RegionCount() != 0) return 1;
  gdi::COLORREF c = 0;
  const int32_t sx = x - rect.left, sy = y - rect.top;
  // With a mask, white marks a hit; without one, white in the picture is the part that does not
  // count. A pixel that cannot be read counts as a hit.
  if (skin->mask) return skin->GetPixel(&c, sx, sy, 1) ? (c == 0xFFFFFF) : 1;
  return skin->GetPixel(&c, sx, sy, 0) ? (c != 0xFFFFFF) : 1;
}

int32_t GUIWindow::SetState(uint32_t mask, int32_t on) {
  if (!GUIIsLive(this)) return 0;
  // The mask counts as on only if all its bits are set, so clearing several bits at once does
  // nothing when one of them is already off.
  const bool all = (state & mask) == mask;
  if (all == (on != 0)) return 0;
  if (on)
    state |= mask;
  else
    state &= ~mask;
  if (mask & GUISTATE_VISUAL) {
    // A disabled or hidden window forgets the mouse, so no button press is left over when it comes
    // back.
    if (on && (mask & (GUISTATE_DISABLED | GUISTATE_HIDDEN))) state &= ~(GUISTATE_INSIDE | GUISTATE_LDOWN | GUISTATE_RDOWN);
    Invalidate(nullptr);
    GUISendMessage(this, GUIMSG_STATECHANGED, mask & GUISTATE_VISUAL, on ? 1 : 0);
  }
  return 1;
}

int32_t GUIWindow::SetText(const char* t) {
  delete[] text;
  text = nullptr;
  if (t && t[0]) {
    const size_t n = std::strlen(t);
    text = new char[n + 1];
    std::memcpy(text, t, n + 1);
    GUISendMessage(this, GUIMSG_TEXTCHANGED, 0, 0);
  }
  Invalidate(nullptr);
  return 1;
}

void GUIWindow::SetColors(const GUIColors& c) {
  colors = c;
  GUISendMessage(this, GUIMSG_COLORSCHANGED, 0, 0);
}

// Takes over the caller's reference and adds none of its own. The message is sent only for a new
// bitmap, not when the skin is taken away.
void GUIWindow::SetSkin(GUICdib* bitmap) {
  if (skin) GUIReleaseSkin(skin);
  skin = bitmap;
  if (bitmap) GUISendMessage(this, GUIMSG_SKINCHANGED, 0, 0);
}

void GUIWindow::SetSkinByName(const char* name, uint32_t flags) {
  if (!GUIIsOpen) return;
  GUICdib* s = (name && name[0]) ? GUIAcquireSkin(name, SkinFlags(flags)) : nullptr;
  SetSkin(s);
}

int32_t GUISetWindowFont(GUIWindow* window, int32_t index) {
  if (!GUIIsOpen || !window) return 0;
  window->font = index;
  GUISendMessage(window, GUIMSG_FONTCHANGED, uint32_t(index), 0);
  return 1;
}

int32_t GUISetTimer(GUIWindow* window, uint32_t interval) {
  if (!GUIIsOpen || !window) return 0;
  window->timerInterval = interval;
  // An interval of 0 stops the timer, since RunTimers tests the interval before the due time.
  if (interval) window->timerDue = GUIClock() + interval;
  return 1;
}

void GUIWindow::RunTimers(uint32_t now) {
  if (!GUIIsLive(this)) return;
  GUIWalkGuard walk;
  const GUIWindowHandle self = GUIHandleOf(this);
  // The due time must have passed: 100 ms set at 1000 falls due at 1100 and fires in the first
  // frame with now at 1101 or later. The next period counts from that frame, so a long frame
  // causes one message, not several.
  if (timerInterval && timerDue < now) {
    timerDue = now + timerInterval;
    GUISendMessage(this, GUIMSG_TIMER, 0, 0);
    if (!GUIIsLive(self)) return;
  }
  // The children as they were: a timer handler may destroy windows (a screen
  // giving way to the next one) or make new ones, whose timers wait for the
  // next frame.
  std::vector<GUIWindowHandle> kids;
  kids.reserve(children.size());
  for (GUIWindow* c : children) kids.push_back(GUIHandleOf(c));
  for (const GUIWindowHandle& c : kids) {
    // A child that was moved to another parent meanwhile is left to that parent's walk.
    if (GUIIsLive(c) && c.window->parent == this) c.window->RunTimers(now);
    if (!GUIIsLive(self)) return;
  }
}

int32_t GUIWindow::Invalidate(const gdi::Rect* r) {
  GUIAddDirty(r ? *r : rect);
  return 1;
}

// Takes client coordinates, unlike GUIWindow::Invalidate, which takes screen coordinates; the
// caller's rectangle is left unchanged.
int32_t GUIInvalidateRect(GUIWindow* window, const gdi::Rect* r) {
  if (!window) return 0;
  if (!r) return window->Invalidate(nullptr);
  gdi::Rect s = *r;
  GUIClientToScreenRect(window, &s);
  return window->Invalidate(&s);
}

int32_t GUIWindow::FillRect(gdi::DC* dc, const gdi::Rect& r, gdi::COLORREF color) {
  if (!dc || r.Empty()) return 0;
  return gdi::FillRect(dc, r, color);
}

int32_t GUIWindow::FillRectGX(const float r[4], gdi::COLORREF color) {
  if (!GUIInFlight || !GUIGXOps.fillRect) return 0;
  const float sx = float(GUIRendererWidth) / float(GUIScreenWidth), sy = float(GUIRendererHeight) / float(GUIScreenHeight);
  // Red and blue swap places and the alpha is set to full, as in DrawTextGX.
  const uint32_t argb = 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | ((color >> 16) & 0xFF);
  GUIGXOps.fillRect(int(r[0] * sx), int(r[1] * sy), int(r[2] * sx), int(r[3] * sy), argb);
  return 1;
}

int32_t GUIWindow::DrawPolyline(gdi::DC* dc, const gdi::Point* points, int count, const gdi::Pen* pen) {
  if (dc && points && count > 0 && pen) gdi::Polyline(dc, points, count, *pen);
  return 0;
}

int32_t GUIWindow::SetFocus() {
  GUIFocusWindow = this;
  if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_SETFOCUS, 0, 0);
  return 1;
}

int32_t GUIWindow::KillFocus() {
  if (GUIFocusWindow != this) return 0;
  // The window still has the focus while it handles this message; the pointer is cleared
  // afterwards.
  GUISendMessage(this, GUIMSG_KILLFOCUS, 0, 0);
  GUIFocusWindow = nullptr;
  return 1;
}

int32_t GUIWindow::SetCapture() {
  // Capture is never taken from a window that holds it, so a second call by the holder returns 0
  // too.
  if (GUICaptureWindow) return 0;
  GUICaptureWindow = this;
  if (parent && GUIIsLive(parent)) GUISendMessage(parent, GUIMSG_CHILDCAPTURE, uintptr_t(this), 0);
  return 1;
}

int32_t GUIWindow::ReleaseCapture() {
  if (GUICaptureWindow != this) return 0;
  GUICaptureWindow = nullptr;
  return 1;
}

// Offers the message to the topmost descendants first and stops at the first window that returns
// something other than 0.
GUIWindow* GUIWindow::DispatchToTree(uint32_t msg, uintptr_t a, uintptr_t b) {
  GUIWalkGuard walk;
  // A copy: handlers may change the children.
  const std::vector<GUIWindow*> kids = children;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (GUIIsLive(*it))
      if (GUIWindow* w = (*it)->DispatchToTree(msg, a, b)) return w;
  if (!GUIIsLive(this)) return nullptr;
  const bool input = msg >= 96 && msg <= 127;
  if (input && (state & GUISTATE_HIDDEN)) return nullptr;
  return GUISendMessage(this, msg, a, b) ? this : nullptr;
}

GUIWindow* GUIWindow::DispatchAccelerator(int32_t key, int32_t mods) {
  // A hidden window shuts off its whole subtree, so keys of a closed panel do not fire.
  if (state & GUISTATE_HIDDEN) return nullptr;
  GUIWalkGuard walk;
  const std::vector<GUIWindow*> kids = children;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (GUIIsLive(*it))
      if (GUIWindow* w = (*it)->DispatchAccelerator(key, mods)) return w;
    // A child's handler may have closed this window (a dialog's button).
    if (!GUIIsLive(this)) return nullptr;
  }
  // Children have had their turn, so an inner window wins when two share a key. Key 0 means no
  // accelerator.
  if (accelKey == key && accelMods == mods && !(state & GUISTATE_DISABLED) && accelKey != 0)
    if (GUISendMessage(this, GUIMSG_ACCELERATOR, uint32_t(key), uint32_t(mods))) return this;
  return nullptr;
}

int32_t GUIWindow::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_PAINT:
    case GUIMSG_PAINT3D: {
      const gdi::COLORREF bg = (state & GUISTATE_PRESSED) ? colors.pressedBackground : colors.background;
      // Picks the skin's frame row: 3 when disabled, even if also pressed, then 2 when pressed,
      // otherwise 1.
      const int32_t row = (state & GUISTATE_DISABLED) ? 3 : (state & GUISTATE_PRESSED) ? 2 : 1;
      if (!GUIInFlight) {
        gdi::DC* dc = BeginPaint(0);
        if (!dc) return 1;
        // The background goes first, then the skin, then the text, each over the last. A
        // transparent window skips the background.
        if (!(style & GUISTYLE_TRANSPARENT) && !rect.Empty()) FillRect(dc, rect, bg);
        if (skin) {
          if ((style & GUISTYLE_FRAME) && skin->RegionCount() >= 8)
            skin->DrawFrame(dc, rect, row, 0);
          else if (style & GUISTYLE_HBAR)
            skin->DrawBar(dc, rect, 1, 0);
          else if (style & GUISTYLE_VBAR)
            skin->DrawBar(dc, rect, 0, 0);
          else
            skin->BlitToDC(dc, rect.left, rect.top, rect.right, rect.bottom, nullptr, 0);
        }
        // Text is a message of its own, so a procedure can replace it without repainting the skin.
        // The context must stay open until it returns.
        if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DRAWTEXT, uintptr_t(dc), 0);
        EndPaint(dc);
        return 1;
      }
      const float r[4] = {float(rect.left), float(rect.top), float(rect.right), float(rect.bottom)};
      if (!(style & GUISTYLE_TRANSPARENT)) FillRectGX(r, bg);
      if (skin) {
        if (style & GUISTYLE_FRAME)
          skin->DrawFrameQuad(r, row);
        else if (style & GUISTYLE_HBAR)
          skin->DrawBarQuad(r, 1);
        else if (style & GUISTYLE_VBAR)
          skin->DrawBarQuad(r, 0);
        else
          skin->DrawQuad(r, nullptr, 0);
      }
      if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DRAWTEXT, 0, 0);
      return 1;
    }
    case GUIMSG_DRAWTEXT: {
      if (!text) return 0;
      // Left and top have no bits of their own, so they stay 0; without a style the text is
      // centred both ways.
      uint32_t format = (style & GUISTYLE_LEFT) ? 0u : (style & GUISTYLE_RIGHT) ? uint32_t(gdi::DT_RIGHT) : uint32_t(gdi::DT_CENTER);
      format |= (style & GUISTYLE_TOP) ? 0u : (style & GUISTYLE_BOTTOM) ? uint32_t(gdi::DT_BOTTOM) : uint32_t(gdi::DT_VCENTER);
      format |= (style & GUISTYLE_WORDWRAP) ? gdi::DT_WORDBREAK : gdi::DT_SINGLELINE;
      if (GUIInFlight) {
        const float r[4] = {float(rect.left), float(rect.top), float(rect.right), float(rect.bottom)};
        // User slot 5 may hold a GX font for this window; when it is 0, DrawTextGX takes the main
        // font.
        DrawTextGX(r, format, reinterpret_cast<void*>(userSlots[5]), nullptr);
      } else if (a) {
        gdi::Rect r{rect.left + 2, rect.top, rect.right - 2, rect.bottom};
        // A value in b says that the context starts at the window's own corner, so the rectangle
        // is shifted from screen to client coordinates.
        if (b) GUIScreenToClientRect(this, &r);
        DrawText(reinterpret_cast<gdi::DC*>(uintptr_t(a)), r, format);
      }
      return 1;
    }
    case GUIMSG_FIT: {
      if (!text) return 0;
      gdi::Rect work = rect;
      if (skin) skin->FrameInnerRect(&work, 1);
      // The window only grows, never shrinks: text 90 wide with 80 inside the frame lacks 90 + 2 -
      // 80 = 12, which is added on the right.
      const int32_t missingW = std::max(0, GUIGetTextWidth(font, text) + 2 - work.Width());
      const int32_t missingH = std::max(0, GUIGetFontHeight(font) + 2 - work.Height());
      if (missingW > 0 || missingH > 0) {
        // Marked before and after the change, so both the old and the new outline are repainted.
        Invalidate(nullptr);
        rect.right += missingW;
        rect.bottom += missingH;
        Invalidate(nullptr);
      }
      return 1;
    }
    case GUIMSG_DESTROY:
      // A destroyed window must not go on holding the mouse.
      if (GUICaptureWindow == this) GUICaptureWindow = nullptr;
      [[fallthrough]];
    case GUIMSG_CREATED:
    case GUIMSG_TEXTCHANGED:
    case GUIMSG_FONTCHANGED:
    case GUIMSG_COLORSCHANGED:
      Invalidate(nullptr);
      return 1;
    case GUIMSG_SETSKIN: {
      if (GUIIsOpen) {
        const char* n = reinterpret_cast<const char*>(uintptr_t(a));
        SetSkin(n && n[0] ? GUIAcquireSkin(n, SkinFlags(0)) : nullptr);
      }
      Invalidate(nullptr);
      return 1;
    }
    case GUIMSG_STATECHANGED:
      // Only a press is passed on to the parent, not a release.
      if (b && (a & GUISTATE_PRESSED) && parent && GUIIsLive(parent))
        GUISendMessage(parent, GUIMSG_CHILDPRESSED, uintptr_t(this), GUISTATE_PRESSED);
      return 1;
    case GUIMSG_LBUTTONDOWN: {
      if (!GUICaptureWindow) {
        GUICaptureWindow = this;
        if (parent && GUIIsLive(parent)) GUISendMessage(parent, GUIMSG_CHILDCAPTURE, uintptr_t(this), 0);
      }
      if (!GUIIsLive(this)) return 1;
      const bool was = (state & GUISTATE_LDOWN) != 0;
      state |= GUISTATE_LDOWN;
      if (was) Click();
      [[fallthrough]];
    }
    case GUIMSG_MOUSEENTER:
      if (style & GUISTYLE_HOVER) ChangeVisual(this, GUISTATE_HOVER, true);
      // Dragging back in with the button held shows the window as pressed again, the counterpart
      // of MOUSELEAVE. The live test is needed because the hover change above sends a message.
      if (GUIIsLive(this) && (state & GUISTATE_LDOWN)) ChangeVisual(this, GUISTATE_PRESSED, true);
      return 1;
    case GUIMSG_LBUTTONUP:
      if (GUICaptureWindow == this) GUICaptureWindow = nullptr;
      if (state & GUISTATE_LDOWN) {
        ChangeVisual(this, GUISTATE_PRESSED, false);
        // The command is sent only when the button comes up over the window, so dragging off
        // before letting go cancels the click.
        if (GUIIsLive(this) && parent && (state & GUISTATE_INSIDE) && GUIIsLive(parent))
          GUISendMessage(parent, GUIMSG_COMMAND, uint32_t(id), uintptr_t(this));
      }
      return 1;
    case GUIMSG_MOUSELEAVE:
      if (style & GUISTYLE_HOVER) ChangeVisual(this, GUISTATE_HOVER, false);
      if (GUIIsLive(this) && (state & GUISTATE_LDOWN)) ChangeVisual(this, GUISTATE_PRESSED, false);
      return 0;
    case GUIMSG_ACCELERATOR:
      if (!parent) return 0;
      // The parent receives the same command as for a click, but with 0 instead of the window
      // pointer, so a handler must not rely on that pointer.
      if (GUIIsLive(parent)) GUISendMessage(parent, GUIMSG_COMMAND, uint32_t(id), 0);
      return 1;
    default:
      return 0;
  }
}
