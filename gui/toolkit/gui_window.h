// The GUI toolkit's window: every screen, dialog and control is a GUIWindow
// in one tree under the root. Windows talk by messages (GUIMsg), sent at
// once through the window's procedure or posted for the next frame. Every
// operation that would call a procedure first checks that the window is
// still alive, so procedures may destroy windows, their own included, at any
// time.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

class GUICdib;
class GUIWindow;

// Message arguments are pointer-wide: several messages carry a window, a
// device context or a text.
using GUIWindowProc = int32_t (*)(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);

enum GUIMsg : uint32_t {
  GUIMSG_OPEN = 1,
  GUIMSG_CLOSE = 2,
  GUIMSG_INPUT = 4,
  GUIMSG_TIMER = 5,
  GUIMSG_QUERYCLOSE = 6,
  // Messages of the controls (buttons, check boxes, lists, edits, scroll bars, menus).
  GUIMSG_ADDITEM = 9,
  GUIMSG_DELETEITEM = 10,
  GUIMSG_SELCHANGE = 11,
  GUIMSG_SETSEL = 12,
  GUIMSG_GETSEL = 13,
  GUIMSG_GETCOUNT = 14,
  GUIMSG_GETITEM = 15,
  GUIMSG_EDITDONE = 17,
  GUIMSG_SETCHECK = 18,
  GUIMSG_GETCHECK = 19,
  GUIMSG_EDITKEY = 20,
  GUIMSG_SETLIMIT = 21,
  GUIMSG_SETITEMTEXT = 22,
  GUIMSG_GETTEXT = 23,
  GUIMSG_CHILDMODAL = 49,
  GUIMSG_COMMAND = 50,
  GUIMSG_CHILDCAPTURE = 53,
  GUIMSG_CHILDPRESSED = 54,
  GUIMSG_PAINT = 65,
  GUIMSG_DRAWTEXT = 66,
  GUIMSG_PAINT3D = 67,
  GUIMSG_TEXTCHANGED = 81,
  GUIMSG_FONTCHANGED = 82,
  GUIMSG_COLORSCHANGED = 83,
  GUIMSG_SKINCHANGED = 84,
  GUIMSG_FIT = 85,
  GUIMSG_CREATED = 86,
  GUIMSG_DESTROY = 87,
  GUIMSG_DESTROYING = 88,
  GUIMSG_STATECHANGED = 89,
  GUIMSG_MOUSEMOVE = 98,
  GUIMSG_LBUTTONDOWN = 99,
  GUIMSG_LBUTTONUP = 100,
  GUIMSG_RBUTTONDOWN = 101,
  GUIMSG_RBUTTONUP = 102,
  GUIMSG_MOUSEENTER = 103,
  GUIMSG_MOUSELEAVE = 104,
  GUIMSG_KEYDOWN = 113,
  GUIMSG_KEYUP = 114,
  GUIMSG_KILLFOCUS = 115,
  GUIMSG_SETFOCUS = 116,
  GUIMSG_ACCELERATOR = 117,
  GUIMSG_SETDATA = 0x1000,
  GUIMSG_SETSKIN = 0x1001,
  GUIMSG_SETPOS = 0x1002,
  GUIMSG_GETPOS = 0x1003,
  GUIMSG_SCROLLLINEUP = 0x1004,
  GUIMSG_SCROLLLINEDOWN = 0x1005,
  GUIMSG_SCROLLPAGEUP = 0x1006,
  GUIMSG_SCROLLPAGEDOWN = 0x1007,
  GUIMSG_SCROLLTHUMBTRACK = 0x1008,
  GUIMSG_SCROLLTHUMBDONE = 0x1009,
  GUIMSG_BUTTONDOWN = 0x3000,
  GUIMSG_MENUCOMMAND = 0x12000,
};

enum GUIStyle : uint32_t {
  GUISTYLE_MODAL = 0x1,
  GUISTYLE_TRANSPARENT = 0x2,
  GUISTYLE_FLOATING = 0x4,
  GUISTYLE_ALTKEY = 0x8,
  GUISTYLE_FRAME = 0x10,
  GUISTYLE_HBAR = 0x20,
  GUISTYLE_VBAR = 0x40,
  GUISTYLE_NOACTIVATE = 0x80,
  GUISTYLE_HOVER = 0x200,
  GUISTYLE_WORDWRAP = 0x400,
  GUISTYLE_EMBOSS = 0x800,
  GUISTYLE_LEFT = 0x1000,
  GUISTYLE_RIGHT = 0x2000,
  GUISTYLE_TOP = 0x4000,
  GUISTYLE_BOTTOM = 0x8000,
};

enum GUIState : uint32_t {
  GUISTATE_PRESSED = 0x100,
  GUISTATE_DISABLED = 0x200,
  GUISTATE_HIDDEN = 0x400,
  GUISTATE_HOVER = 0x800,
  GUISTATE_INSIDE = 0x2000,
  GUISTATE_LDOWN = 0x4000,
  GUISTATE_RDOWN = 0x8000,
  GUISTATE_VISUAL = 0xF00,
};

constexpr int32_t GUIRootId = -32768;

struct GUIColors {
  gdi::COLORREF text = 0, hoverText = 0xFFFFFF, disabledText = 0x808080, background = 0, pressedBackground = 0;
};

struct GUIEvent {
  GUIWindow* window;
  uint32_t msg;
  uintptr_t a, b;       // wide enough for the pointers some messages carry
  uint64_t serial = 0;  // the window's serial number when it was posted
};

// A window as it was when the handle was taken: its address and its serial
// number, which no later window at the same address shares. Code that keeps
// a window across messages or frames keeps a handle.
struct GUIWindowHandle {
  GUIWindow* window = nullptr;
  uint64_t serial = 0;
};

// While one is alive, destroyed windows keep their memory (so their
// addresses are not handed out again); the last one to end frees them.
// Sends, timer walks, dispatch and the frame driver each hold one.
class GUIWalkGuard {
 public:
  GUIWalkGuard();
  ~GUIWalkGuard();
  GUIWalkGuard(const GUIWalkGuard&) = delete;
  GUIWalkGuard& operator=(const GUIWalkGuard&) = delete;
};

class GUIWindow {
 public:
  GUIWindow(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style, const char* text,
            const char* skinName, int32_t font, GUIWindowProc proc);
  virtual ~GUIWindow();
  // Runs the destructor; with bit 0 of flags also gives the memory back.
  virtual void Destroy(uint32_t flags);
  virtual int32_t HitTest(int32_t x, int32_t y);
  virtual int32_t HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b);

  int32_t SendMessage(uint32_t msg, uintptr_t a, uintptr_t b);
  bool IsAlive() const;
  // 1 when the window is still alive; otherwise 0, and GUIStaleWindowFlag is
  // set. Controls ask it before they send to a window that may have gone.
  static int32_t IsAlive(const GUIWindow* window);
  int32_t IsAncestorOf(const GUIWindow* other) const;
  GUIWindow* FindChild(int32_t id);
  int32_t AddChild(GUIWindow* child);
  int32_t RemoveChild(GUIWindow* child);
  int32_t Activate();
  int32_t BeginModal();
  int32_t EndModal();
  int32_t MoveBy(int32_t dx, int32_t dy, int32_t relative);
  int32_t SizeBy(int32_t dw, int32_t dh, int32_t relative);
  GUIWindow* WindowFromPoint(gdi::Point point);
  int32_t SetState(uint32_t mask, int32_t on);
  int32_t SetText(const char* text);
  void SetColors(const GUIColors& colors);
  void SetSkin(GUICdib* bitmap);
  void SetSkinByName(const char* name, uint32_t flags);
  void RunTimers(uint32_t now);
  int32_t Invalidate(const gdi::Rect* rect);
  int32_t FillRect(gdi::DC* dc, const gdi::Rect& rect, gdi::COLORREF color);
  int32_t FillRectGX(const float rect[4], gdi::COLORREF color);
  int32_t DrawPolyline(gdi::DC* dc, const gdi::Point* points, int count, const gdi::Pen* pen);
  int32_t SetFocus();
  int32_t KillFocus();
  int32_t SetCapture();
  int32_t ReleaseCapture();
  GUIWindow* DispatchToTree(uint32_t msg, uintptr_t a, uintptr_t b);
  GUIWindow* DispatchAccelerator(int32_t key, int32_t mods);
  // Paint regions of the frame: the number of opaque windows given one.
  int32_t ComputePaintRegions(const gdi::Region* parentRegion);
  void PaintTree();
  // Device contexts of the GUI surface for painting this window.
  gdi::DC* BeginPaint(int32_t originAtWindow);
  int32_t EndPaint(gdi::DC* dc);
  int32_t DrawText(gdi::DC* dc, const gdi::Rect& rect, uint32_t format);
  int32_t DrawTextGX(const float rect[4], uint32_t format, void* gxFont, const char* text);

  char* text = nullptr;
  gdi::Rect rect{};
  GUICdib* skin = nullptr;
  GUIWindowProc proc = nullptr;
  GUIWindow* parent = nullptr;
  int32_t id = 0;
  int32_t font = 0;
  int32_t accelKey = 0;
  int32_t accelMods = 0;
  uint32_t timerInterval = 0;
  uint32_t timerDue = 0;
  uintptr_t userSlots[16] = {};
  uint32_t style = 0;
  uint32_t state = 0;
  gdi::Region* paintRegion = nullptr;
  GUIColors colors;
  std::vector<GUIWindow*> children;
  bool fromPool = false;  // made by GUICreateWindow
};

// Toolkit-wide state.
extern bool GUIStaleWindowFlag;
extern GUIWindow* GUIFocusWindow;
extern GUIWindow* GUICaptureWindow;
extern std::vector<GUIWindow*> GUIModalStack;
extern gdi::Region* GUIDirtyRegion;

GUIWindow* GUICreateWindow(GUIWindow* parent, const gdi::Rect& rect, GUIWindowProc proc, int32_t id, uint32_t style,
                           const char* skinName, int32_t font);
bool GUIIsLive(const GUIWindow* window);
// The handle of a live window; an empty one for null or a window that went.
GUIWindowHandle GUIHandleOf(const GUIWindow* window);
// Whether the very window the handle was taken of is still alive.
bool GUIIsLive(const GUIWindowHandle& handle);
// The handle's window while it is alive, else null.
GUIWindow* GUIWindowOf(const GUIWindowHandle& handle);
int32_t GUISendMessage(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t GUIPostMessage(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b, int32_t atFront);
int32_t GUISendEvent(const GUIEvent& event);
// Delivers every posted message, also those posted meanwhile.
void GUIDeliverPostedMessages();
GUIWindowProc GUISetWindowProc(GUIWindow* window, GUIWindowProc proc);
intptr_t GUISetUserSlot(GUIWindow* window, int32_t slot, uintptr_t value);
GUIWindow* GUIGetRootWindow();
GUIWindow* GUIFindWindow(GUIWindow* window, int32_t id);
GUIWindow* GUIGetFocusWindow();
int32_t GUIGetWindowRect(const GUIWindow* window, gdi::Rect* out);
int32_t GUIGetClientRect(const GUIWindow* window, gdi::Rect* out);
int32_t GUIClientToScreenRect(const GUIWindow* window, gdi::Rect* rect);
int32_t GUIScreenToClientRect(const GUIWindow* window, gdi::Rect* rect);
int32_t GUIClientToScreenPoint(const GUIWindow* window, gdi::Point* point);
int32_t GUIScreenToClientPoint(const GUIWindow* window, gdi::Point* point);
int32_t GUISetWindowRect(GUIWindow* window, const gdi::Rect* rect);
void GUICenterWindow(GUIWindow* window, const gdi::Rect* rect);
int32_t GUISetWindowFont(GUIWindow* window, int32_t index);
int32_t GUISetTimer(GUIWindow* window, uint32_t interval);
int32_t GUIInvalidateRect(GUIWindow* window, const gdi::Rect* rect);
// Adds a screen rectangle to the dirty region.
void GUIAddDirty(const gdi::Rect& rect);
// Empties the posted queue, the modal stack, focus and capture; forgets the root.
void GUIResetWindowState();

// The clock of the GUI timers (milliseconds); tests may replace it.
extern uint32_t (*GUIClock)();
// A sound at the listener (the press click); filled by the spine.
extern void (*GUIPlayEffect)(int32_t effect);
