// What the missions' screens share: the shell's slot, the war room's header,
// footer and labels (made here while the war room offers none), buttons
// with accelerators and the chaining of window procedures.
#include "gui/controls/label_panel.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/missions/mission_screens.h"

// Each helper below tries its entry in this record first and builds the plain version itself when
// the entry is null.
MissionScreenShellRecord MissionScreenShell;

int MissionScreenHeader(GUIWindow* root) {
  if (MissionScreenShell.createHeader) return MissionScreenShell.createHeader(root);
  return GUICreateWindow(root, {0, 0, 800, 40}, nullptr, -1, GUISTYLE_TRANSPARENT, nullptr, 1) ? 1 : 0;
}

int MissionScreenFooter(GUIWindow* root) {
  if (MissionScreenShell.createFooter) return MissionScreenShell.createFooter(root);
  return GUICreateWindow(root, {0, 560, 800, 600}, nullptr, -1, GUISTYLE_TRANSPARENT, nullptr, 1) ? 1 : 0;
}

GUIWindow* MissionScreenLabel(GUIWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              const char* text, int32_t id, uint32_t style) {
  if (MissionScreenShell.createLabel) {
    // The maker reports only success, so the new label is taken to be the parent's last child; a
    // maker that adds something after the label would break this.
    if (!MissionScreenShell.createLabel(parent, left, top, right, bottom, text, id, style)) return nullptr;
    return parent->children.empty() ? nullptr : parent->children.back();
  }
  gdi::Rect r{left, top, right, bottom};
  return GUICreateLabel(parent, &r, text, id, style | GUISTYLE_LEFT, 1);
}

GUIWindow* MissionScreenButton(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style, const char* text,
                               const char* skin, int32_t accelerator) {
  GUIWindow* b = GUICreateMaskButton(parent, rect, id, style, text, skin);
  if (!b) return nullptr;
  GUISetWindowFont(b, 2);
  if (accelerator) {
    b->accelKey = GUIFoldKeypad(accelerator);
    b->accelMods = 0;
  }
  return b;
}

// The previous procedure goes into the given user slot, and MissionScreenPassOn must be called
// with that same number. Two chains on one window need different slots: sharing one would make the
// first procedure find itself there and call itself without end.
void MissionScreenChainProc(GUIWindow* window, GUIWindowProc proc, int32_t slot) {
  GUIWindowProc old = GUISetWindowProc(window, proc);
  GUISetUserSlot(window, slot, reinterpret_cast<uintptr_t>(old));
}

int32_t MissionScreenPassOn(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b, int32_t slot) {
  auto old = reinterpret_cast<GUIWindowProc>(window->userSlots[slot]);
  if (old) return old(window, msg, a, b);
  return window->HandleMessage(msg, a, b);
}

int MissionScreenOpen(GUIWindowProc rootProc) {
  if (MissionScreenShell.openScreen) return MissionScreenShell.openScreen(rootProc);
  return GUIOpen(rootProc, 0);
}

// For root procedures: GUIMSG_OPEN runs the builder and counts as handled whatever the builder
// returns; other messages get the window's own handling.
int32_t MissionScreenBuildOnOpen(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b, int (*build)(GUIWindow*)) {
  if (msg == GUIMSG_OPEN) {
    build(root);
    return 1;
  }
  return root->HandleMessage(msg, a, b);
}

// Deletes item 0 until the count is zero. A refused deletion ends the loop, which would otherwise
// never finish.
void MissionScreenEmptyList(GUIWindow* list) {
  if (!GUIIsLive(list)) return;
  while (GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0) != 0)
    if (!GUISendMessage(list, GUIMSG_DELETEITEM, 0, 0)) break;
}
