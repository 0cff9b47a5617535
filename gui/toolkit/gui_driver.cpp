// The GUI screen driver: toolkit start and stop, screens, the frame, paint
// regions and painting, surfaces and cursors.
#include "gui/toolkit/gui_driver.h"

#include <algorithm>
#include <cmath>

#include "core/input/input_queue.h"
#include "core/input/mouse.h"
#include "gui/shell/shell_display.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_fonts.h"
#include "gx/GXContext.h"
#include "platform/ddraw/surface_ops.h"

// Runs one GUI screen from GUIOpen through repeated frames to GUIClose. A frame delivers posted
// messages, sends queued input to the topmost modal window or the root, runs timers, then works
// out which windows need painting and paints them. Outside flight the windows paint into
// GUISurface, which is copied to the back buffer, topped with the cursor and flipped; in flight
// the same tree is drawn between the overlay calls of GUIGXOps. Handlers may destroy windows, so
// pointers are checked again with GUIIsLive after messages are sent. GUIDriverServices holds
// optional callbacks into the rest of the program.
bool GUIInitialised = false;
bool GUIIsOpen = false;
bool GUIInFlight = false;
// Frame resets this before dispatching and tests it after painting, so a request from a handler
// closes the screen at the end of that same frame.
bool GUICloseRequested = false;
bool GUIFramesHeld = false;
bool GUIQuitFlightOnClose = false;
// Window rectangles use units of this size, while the renderer size below is in pixels. In flight
// the two can differ, and Mouse and Frame convert between them.
int32_t GUIScreenWidth = 800, GUIScreenHeight = 600;
int32_t GUIRendererWidth = 800, GUIRendererHeight = 600;
dd::Surface* GUISurface = nullptr;
GUICdib* GUIArrowCursor = nullptr;
GUICdib* GUIBusyCursor = nullptr;
GUIDriverServicesRecord GUIDriverServices;
// Counts the windows that got a paint region in the last frame, leaving out transparent ones.
int32_t GUILastPaintCount = 0;

namespace {

// Holds no reference of its own: the bitmap is kept alive through GUIArrowCursor, GUIBusyCursor or
// gHeldCursor.
GUICdib* gCursor = nullptr;
// Makes Frame present again after a mouse move even when no window is dirty.
bool gCursorMoved = false;

// A bitmap made the cursor by GUISetCursorBitmap keeps one reference of the
// cursor's own, so that it lives while it is shown even when its owner
// gives it up (a dragged icon re-skinned under the mouse).
GUICdib* gHeldCursor = nullptr;

void HoldCursor(GUICdib* bitmap) {
  if (bitmap == gHeldCursor) return;
  if (bitmap) ++bitmap->refCount;
  if (gHeldCursor) GUIReleaseSkin(gHeldCursor);
  gHeldCursor = bitmap;
}

// Handles: a window made later at a hover window's address is not it.
GUIWindowHandle gHoverFrame;
// Frames over the simulation track a hover window of their own, so neither kind of frame sends
// leave messages on behalf of the other.
GUIWindowHandle gHoverOverSim;

bool AppActive() { return GUIAppActive() != 0; }

void MousePosition(int* x, int* y) {
  if (GUIDriverServices.mousePosition) {
    GUIDriverServices.mousePosition(x, y);
    return;
  }
  int z = 0;
  GetMousePosition(x, y, &z);
}

// Falls back to system memory only when video memory is exhausted; any other error gives null. The
// size is fixed, which is why Frame copies at most 800 by 600.
dd::Surface* MakeGUISurface() {
  dd::Display* display = FrontEndDisplay.display;
  if (!display) return nullptr;
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
  d.caps = dd::CapsVideoMemory;
  d.width = 800;
  d.height = 600;
  dd::Surface* s = nullptr;
  dd::Result r = display->CreateSurface(d, &s);
  if (r == dd::ResultOutOfVideoMemory) {
    d.caps = dd::CapsSystemMemory;
    r = display->CreateSurface(d, &s);
  }
  return r == dd::ResultOk ? s : nullptr;
}

void DeleteDirty() {
  delete GUIDirtyRegion;
  GUIDirtyRegion = nullptr;
}

// Offers the key to the focus window, the target, the accelerators and finally the whole tree,
// stopping early at a nonzero answer. Bit 0x4000 marks a press, the low byte is the key and 0x3F00
// the modifiers: 0x4147 is a press of key 71 with modifiers 0x100.
void Key(GUIWindow* target, const GUIInputEvent& e, bool overSim) {
  const uint32_t msg = (e.code & 0x4000) ? GUIMSG_KEYDOWN : GUIMSG_KEYUP;
  const int32_t key = e.code & 0xFF, mods = e.code & 0x3F00;
  GUIWindow* focus = GUIFocusWindow;
  if (focus && GUIIsLive(focus) && target->IsAncestorOf(focus)) {
    if (GUISendMessage(focus, msg, uintptr_t(key), uintptr_t(mods))) return;
    if (!overSim && GUISendMessage(target, msg, uintptr_t(key), uintptr_t(mods))) return;
    if (!GUIIsLive(target)) return;
  }
  if (msg == GUIMSG_KEYDOWN) {
    const int32_t accel = GUIFoldKeypad(key);
    if (!(target->state & GUISTATE_HIDDEN)) {
      // Copied because a handler may change the child list during the walk. It runs from the end,
      // as PaintTree draws the last child on top.
      const std::vector<GUIWindow*> kids = target->children;
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (GUIIsLive(*it) && (*it)->DispatchAccelerator(accel, mods)) return;
    }
    if (!GUIIsLive(target)) return;
    if (target->accelKey == accel && target->accelKey != 0 && target->accelMods == mods &&
        !(target->state & GUISTATE_DISABLED))
      if (GUISendMessage(target, GUIMSG_ACCELERATOR, uintptr_t(accel), uintptr_t(mods))) return;
  }
  if (GUIIsLive(target)) target->DispatchToTree(msg, uintptr_t(key), uintptr_t(mods));
}

void Raise(GUIWindow* hit) {
  if (!hit->parent || (hit->style & GUISTYLE_NOACTIVATE)) return;
  if (hit->parent->AddChild(hit)) {
    GUIFocusWindow = hit;
    GUISendMessage(hit, GUIMSG_SETFOCUS, 0, 0);
  }
}

void Mouse(GUIWindow* target, const GUIInputEvent& e, GUIWindowHandle* hover, bool overSim) {
  // The position is packed with x in the high half: 0x01900064 is (400, 100). In flight it is in
  // renderer pixels, so 512 on a renderer 1024 wide becomes 400 in GUI units.
  int32_t x = int32_t(uint32_t(e.data) >> 16), y = e.data & 0xFFFF;
  if (GUIInFlight && GUIRendererWidth > 0 && GUIRendererHeight > 0) {
    x = int32_t(int64_t(x) * GUIScreenWidth / GUIRendererWidth);
    y = int32_t(int64_t(y) * GUIScreenHeight / GUIRendererHeight);
  }
  if (e.code == 9 && !overSim) gCursorMoved = true;
  GUIWindow* hit = nullptr;
  bool inside = true;
  // A capture window gets the mouse even when the pointer is outside it, but only if it belongs to
  // the current target, so capture cannot bypass a modal window.
  if (GUICaptureWindow && GUIIsLive(GUICaptureWindow) && target->IsAncestorOf(GUICaptureWindow)) {
    hit = GUICaptureWindow;
    inside = hit->HitTest(x, y) != 0;
  } else {
    hit = target->WindowFromPoint({x, y});
    if (!hit) {
      hit = target;
      inside = false;
    }
  }
  // A disabled window swallows the event; it is not passed on to a window behind it.
  if (hit->state & GUISTATE_DISABLED) return;
  if (GUIIsLive(hit)) {
    const bool was = (hit->state & GUISTATE_INSIDE) != 0;
    if (inside)
      hit->state |= GUISTATE_INSIDE;
    else
      hit->state &= ~GUISTATE_INSIDE;
    if (was != inside) GUISendMessage(hit, inside ? GUIMSG_MOUSEENTER : GUIMSG_MOUSELEAVE, 0, 0);
  }
  if (hit != GUIWindowOf(*hover)) {
    GUIWindow* old = GUIWindowOf(*hover);
    // The INSIDE bit tells whether the old window still awaits its leave message, so one that
    // already got it is not told twice.
    if (old && (old->state & GUISTATE_INSIDE)) {
      old->state &= ~GUISTATE_INSIDE;
      GUISendMessage(old, GUIMSG_MOUSELEAVE, 0, 0);
    }
    *hover = GUIHandleOf(hit);
  }
  if (!GUIIsLive(hit)) return;
  uint32_t msg = 0;
  switch (e.code) {
    case 1:
      Raise(hit);
      hit->state |= GUISTATE_LDOWN;
      msg = GUIMSG_LBUTTONDOWN;
      break;
    case 2:
      msg = GUIMSG_LBUTTONUP;
      break;
    case 3:
      if (hit->parent && !(hit->style & GUISTYLE_NOACTIVATE) && hit->parent->AddChild(hit)) hit->SetFocus();
      hit->state |= GUISTATE_RDOWN;
      msg = GUIMSG_RBUTTONDOWN;
      break;
    case 4:
      msg = GUIMSG_RBUTTONUP;
      break;
    case 9:
      msg = GUIMSG_MOUSEMOVE;
      break;
    default:
      return;
  }
  if (!GUIIsLive(hit)) return;
  // Positions are relative to the window and can be negative during capture: x = 5 with left = 10
  // travels as 0xFFFFFFFB, which the handler must cast back to int32_t.
  GUISendMessage(hit, msg, uintptr_t(uint32_t(x - hit->rect.left)), uintptr_t(uint32_t(y - hit->rect.top)));
  if (!GUIIsLive(hit)) return;
  // Cleared only after the send, so the release handler can still see that the press began on this
  // window.
  if (msg == GUIMSG_LBUTTONUP) hit->state &= ~GUISTATE_LDOWN;
  if (msg == GUIMSG_RBUTTONUP) hit->state &= ~GUISTATE_RDOWN;
}

void Frame(bool overSim) {
  // Held frames leave input and posted messages in their queues for a later frame.
  if (GUIFramesHeld) return;
  // Windows destroyed during the frame keep their addresses until its end.
  GUIWalkGuard walk;
  GUICloseRequested = false;
  GUIDeliverPostedMessages();
  GUIInputEvent e{};
  while (GUIPopInputEvent(&e)) {
    // Looked up anew for each event, because the previous handler may have opened or closed a
    // modal window.
    GUIWindow* target = !GUIModalStack.empty() ? GUIModalStack.back() : GUIGetRootWindow();
    if (!GUIIsLive(target)) continue;
    if (e.kind == GUIInputKey)
      Key(target, e, overSim);
    else if (e.kind == GUIInputMouse)
      Mouse(target, e, overSim ? &gHoverOverSim : &gHoverFrame, overSim);
    else if (GUIWindow* root = GUIGetRootWindow())
      GUISendMessage(root, GUIMSG_INPUT, uintptr_t(uint32_t(e.code)), uintptr_t(uint32_t(e.data)));
  }
  GUIWindow* root = GUIGetRootWindow();
  if (GUIIsLive(root)) {
    root->RunTimers(GUIClock());
    // Delivers what input handlers and timers have posted, so that the effects show in this
    // frame's painting.
    GUIDeliverPostedMessages();
  }
  root = GUIGetRootWindow();
  GUILastPaintCount = 0;
  if (!GUIIsLive(root)) {
    GUICloseRequested = true;
  } else if (GUIInFlight || GUIDirtyRegion || gCursorMoved) {
    int mx = 0, my = 0;
    MousePosition(&mx, &my);
    const int32_t cw = gCursor ? gCursor->Width() : 0, ch = gCursor ? gCursor->Height() : 0;
    const gdi::Rect cursor{mx, my, mx + cw, my + ch};
    // The overlay is drawn afresh in each flight frame, so the whole screen counts as dirty.
    if (GUIInFlight) GUIAddDirty(root->rect);
    GUILastPaintCount = root->ComputePaintRegions(nullptr);
    if (GUIInFlight) {
      // The angle is in degrees, and the factor converts it: 60 becomes about 1.047 radians.
      const float fov = GUIDriverServices.viewFieldOfView ? GUIDriverServices.viewFieldOfView() : 60.0f;
      GUIGXOps.beginOverlay(GUIRendererWidth, GUIRendererHeight, fov * 0.017453292f);
      if (GUILastPaintCount) root->PaintTree();
      if (gCursor) {
        // The mouse position and cursor size are in renderer pixels, but DrawQuad takes GUI units:
        // on a renderer 1600 wide, pixel 800 becomes 400.
        const float sx = float(GUIScreenWidth) / float(GUIRendererWidth), sy = float(GUIScreenHeight) / float(GUIRendererHeight);
        const float q[4] = {mx * sx, my * sy, (mx + cw) * sx, (my + ch) * sy};
        gCursor->DrawQuad(q, nullptr, 0);
      }
      GUIGXOps.endOverlay(overSim ? 0 : 1);
    } else if (GUISurface) {
      if (GUILastPaintCount) root->PaintTree();
      if (AppActive() && FrontEndDisplay.back) {
        // The cursor is added on the back buffer and not in GUISurface, so a plain mouse move
        // needs only this copy and no window has to repaint what was under it.
        const dd::Rect all{0, 0, std::min(GUIScreenWidth, 800), std::min(GUIScreenHeight, 600)};
        dd::BltFast(FrontEndDisplay.back, 0, 0, GUISurface, &all, dd::BltFastWait);
        if (gCursor) gCursor->BlitToSurface(FrontEndDisplay.back, cursor.left, cursor.top, cursor.right, cursor.bottom,
                                            nullptr, 0, nullptr);
        ShellFlip();
      }
    }
    gCursorMoved = false;
    // Whatever no opaque window has claimed is dropped too; otherwise it would trigger painting
    // again in the next frame.
    DeleteDirty();
  }
  // Closing waits until here because GUIClose destroys the window tree that dispatch and painting
  // walk.
  if (GUICloseRequested) GUIClose();
}

}  // namespace

int GUIAppActive() { return (GUIDriverServices.appActive ? GUIDriverServices.appActive() : ShellAppActive()) ? 1 : 0; }

// Lets one accelerator answer to two key codes: 71 and 8 both compare as 8. Key folds the pressed
// key but not accelKey, so an accelKey has to hold the folded code.
int32_t GUIFoldKeypad(int32_t key) {
  switch (key) {
    case 71: return 8;
    case 72: return 9;
    case 73: return 10;
    case 75: return 5;
    case 76: return 6;
    case 77: return 7;
    case 79: return 2;
    case 80: return 3;
    case 81: return 4;
    case 82: return 11;
    case 156: return 28;
    default: return key;
  }
}

int GUIInit() {
  GUIFlushInputEvents();
  GUIInitialised = true;
  return 1;
}

void GUIShutdown() {
  GUIFlushInputEvents();
  GUIInitialised = false;
}

// GUIInFlight is set early because the screen size, the surface and the cursor flags depend on it.
// Window state and input are reset before the root is created, so nothing from an earlier screen
// reaches it.
int GUIOpen(GUIWindowProc proc, int32_t inFlight) {
  GUISkinCacheInit();
  GUIInFlight = inFlight != 0;
  GUIQuitFlightOnClose = false;
  GUIIsOpen = true;
  GUIScreenOpen = 1;
  DeleteDirty();
  GUIResetWindowState();
  GUIFlushInputEvents();
  gHoverFrame = gHoverOverSim = GUIWindowHandle{};
  if (GUIInFlight) {
    if (GUIDriverServices.audioPause) GUIDriverServices.audioPause();
    GUIScreenWidth = 800;
    GUIScreenHeight = 600;
    // Without a GX context of positive width, the renderer size keeps its previous value.
    if (GXCurrent && GXCurrent->screenWidth > 0) {
      GUIRendererWidth = GXCurrent->screenWidth;
      GUIRendererHeight = GXCurrent->screenHeight;
    }
  } else {
    GUIRect display{};
    GUIGetDisplayRect(&display);
    GUIScreenWidth = display.right - display.left;
    GUIScreenHeight = display.bottom - display.top;
    GUISurface = MakeGUISurface();
  }
  GUILoadFonts();
  // 3 is GUICDIB_SURFACE | GUICDIB_CURSOR; 7 adds GUICDIB_INFLIGHT, with which no pixels are kept
  // in the bitmap.
  const uint32_t cursorFlags = GUIInFlight ? 7 : 3;
  if (!GUIBusyCursor) GUIBusyCursor = GUIAcquireSkin("busymouse.bmp", cursorFlags);
  if (!GUIArrowCursor) GUIArrowCursor = GUIAcquireSkin("guimouse.bmp", cursorFlags);
  gCursor = GUIArrowCursor;
  GUIWindow* root = GUICreateWindow(nullptr, {0, 0, GUIScreenWidth, GUIScreenHeight}, proc, GUIRootId, 0, nullptr, 1);
  if (!GUIInFlight) GUIMeasureFonts();
  // The open message goes out only after fonts and cursors are loaded and the root has survived
  // its own creation.
  if (GUIIsLive(root)) GUISendMessage(root, GUIMSG_OPEN, 0, 0);
  return 1;
}

int GUIRequestClose() {
  GUICloseRequested = true;
  return 1;
}

// The order matters: the root hears GUIMSG_CLOSE while fonts, skins and the surface still exist,
// the windows go next, and the skin cache shuts down after the cursors have been given back.
int GUIClose() {
  if (GUIWindow* root = GUIGetRootWindow()) {
    GUISendMessage(root, GUIMSG_CLOSE, 0, 0);
    if (GUIIsLive(root)) root->Destroy(1);
  }
  DeleteDirty();
  HoldCursor(nullptr);
  GUIReleaseSkin(GUIArrowCursor);
  GUIReleaseSkin(GUIBusyCursor);
  GUIArrowCursor = GUIBusyCursor = gCursor = nullptr;
  GUIUnloadFonts();
  if (!GUIInFlight && GUISurface) {
    GUISurface->Release();
    GUISurface = nullptr;
  }
  GUIResetWindowState();
  GUIFlushInputEvents();
  // Copied so that the test after popMode does not depend on what that callback does to
  // GUIInFlight.
  const bool wasInFlight = GUIInFlight;
  if (GUIDriverServices.topModeIsScreen && GUIDriverServices.topModeIsScreen()) {
    if (GUIDriverServices.popMode) GUIDriverServices.popMode();
    if (wasInFlight) {
      if (GUIDriverServices.resumeAudioOnClose && GUIDriverServices.resumeAudioOnClose() && GUIDriverServices.audioResume)
        GUIDriverServices.audioResume();
      if (GUIQuitFlightOnClose && GUIDriverServices.quitCurrentFlight) GUIDriverServices.quitCurrentFlight();
    }
  }
  GUIQuitFlightOnClose = false;
  GUIIsOpen = false;
  GUIScreenOpen = 0;
  GUIInFlight = false;
  GUISkinCacheShutdown();
  gHoverFrame = gHoverOverSim = GUIWindowHandle{};
  return 1;
}

// Blocks the caller and runs frames itself until the window is gone, the program quits or the
// screen closes. It returns 0 only if the window was not live to begin with.
int GUIRunModal(GUIWindow* window) {
  if (!GUIIsLive(window)) return 0;
  while (GUIIsLive(window)) {
    if (GUIDriverServices.pumpMessages && GUIDriverServices.pumpMessages()) {
      // The program is quitting: the dialog goes at once.
      if (GUISendMessage(window, GUIMSG_QUERYCLOSE, 0, 0) || GUIIsLive(window)) window->Destroy(1);
      break;
    }
    if (GUIDriverServices.pollInput) GUIDriverServices.pollInput();
    GUIFrame();
    if (!GUIIsOpen) break;
  }
  return 1;
}

void GUIRestoreSurface() {
  if (GUIInitialised && GUISurface && GUISurface->IsLost() != dd::ResultOk) GUISurface->Restore();
}

void GUIGetScreenRect(gdi::Rect* out) {
  if (out) *out = {0, 0, GUIScreenWidth, GUIScreenHeight};
}

// The caller owns the context and must hand it to GUIReleaseWindowDC. In flight there is no GUI
// surface to draw on, so the result is null.
gdi::DC* GUIGetSurfaceDC() {
  if (GUIInFlight || !GUISurface) return nullptr;
  return gdi::DC::ForSurface(GUISurface).release();
}

gdi::DC* GUIGetWindowDC(GUIWindow* window) {
  gdi::DC* dc = GUIGetSurfaceDC();
  if (dc && window) dc->origin = {window->rect.left, window->rect.top};
  return dc;
}

int GUIReleaseWindowDC(gdi::DC* dc) {
  if (!dc) return 0;
  delete dc;
  return 1;
}

// Drawing is clipped to the window's share of the dirty area. PaintTree deletes paintRegion right
// after the paint message, so call EndPaint before that handler returns. A nonzero originAtWindow
// makes coordinates relative to the window.
gdi::DC* GUIWindow::BeginPaint(int32_t originAtWindow) {
  gdi::DC* dc = GUIGetSurfaceDC();
  if (!dc) return nullptr;
  dc->SetClip(paintRegion);
  if (originAtWindow) dc->origin = {rect.left, rect.top};
  return dc;
}

int32_t GUIWindow::EndPaint(gdi::DC* dc) { return GUIReleaseWindowDC(dc); }

namespace {

// Makes the bitmap the cursor and shows it at the mouse at once.
void ShowCursorBitmap(GUICdib* bitmap) {
  gCursor = bitmap;
  if (!gCursor) return;
  int x = 0, y = 0;
  MousePosition(&x, &y);
  // Makes sure that the next frame paints; the copy to the primary surface below shows the cursor
  // without waiting for it.
  GUIAddDirty({x, y, x + gCursor->Width(), y + gCursor->Height()});
  if (!GUIInFlight && FrontEndDisplay.primary)
    gCursor->BlitToSurface(FrontEndDisplay.primary, x, y, x + gCursor->Width(), y + gCursor->Height(), nullptr, 0, nullptr);
}

}  // namespace

void GUISetCursor(int32_t kind) {
  HoldCursor(nullptr);
  ShowCursorBitmap(kind == 2 ? GUIBusyCursor : GUIArrowCursor);
}

// The reference is taken before the bitmap is shown. A null bitmap drops the held one and brings
// back the arrow.
void GUISetCursorBitmap(GUICdib* bitmap) {
  HoldCursor(bitmap);
  ShowCursorBitmap(bitmap ? bitmap : GUIArrowCursor);
}

// The first test keeps two null pointers from counting as a match.
int GUIIsBusyCursor() { return gCursor && gCursor == GUIBusyCursor; }
GUICdib* GUICurrentCursor() { return gCursor; }

void GUIFrame() { Frame(false); }
// Unlike GUIFrame, this does not end the renderer's frame, does not mark the cursor as moved, and
// skips the target's direct offer of a key that the focus window refused.
void GUIFrameOverSim() { Frame(true); }

// Shares out the dirty region from front to back. Each opaque window subtracts its part, so
// windows behind get only what is left: with 100 by 100 dirty and an opaque child on the left 40
// columns, the root gets the other 60 and the sum is 2.
int32_t GUIWindow::ComputePaintRegions(const gdi::Region* parentRegion) {
  delete paintRegion;
  paintRegion = nullptr;
  if ((state & GUISTATE_HIDDEN) || !GUIDirtyRegion || GUIDirtyRegion->Empty()) return 0;
  gdi::Region* region = new gdi::Region(rect);
  int32_t sum = 0;
  const std::vector<GUIWindow*> kids = children;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (GUIIsLive(*it)) sum += (*it)->ComputePaintRegions(region);
  // Checked again because a child that claimed the last dirty area has deleted the region.
  if (!GUIDirtyRegion || !GUIDirtyRegion->Touches(rect)) {
    delete region;
    return sum;
  }
  // In flight a window that is touched at all keeps its full rectangle and is drawn whole.
  if (!GUIInFlight) {
    if (!(style & GUISTYLE_FLOATING) && parentRegion) region->Intersect(*parentRegion);
    region->Intersect(*GUIDirtyRegion);
    if (region->Empty()) {
      delete region;
      return sum;
    }
  }
  paintRegion = region;
  // A transparent window paints but subtracts nothing, so the windows behind it still paint the
  // same area first.
  if (style & GUISTYLE_TRANSPARENT) return sum;
  GUIDirtyRegion->Subtract(*region);
  if (GUIDirtyRegion->Empty()) DeleteDirty();
  return sum + 1;
}

// Paints a parent before its children, and children in list order, so later ones land on top. Each
// region is used once and then deleted.
void GUIWindow::PaintTree() {
  if (state & GUISTATE_HIDDEN) return;
  if (paintRegion) {
    if (GUIIsLive(this)) GUISendMessage(this, GUIInFlight ? GUIMSG_PAINT3D : GUIMSG_PAINT, 0, 0);
    // The paint handler may have destroyed this window, so its members must not be touched before
    // this check.
    if (!GUIIsLive(this)) return;
    delete paintRegion;
    paintRegion = nullptr;
  }
  const std::vector<GUIWindow*> kids = children;
  for (GUIWindow* c : kids)
    if (GUIIsLive(c)) c->PaintTree();
}
