// The message box and the input box: the box laid out from its title,
// buttons, text and entry, run modally until a button closes it, and the
// entry's text handed back to the caller.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "gui/controls/dialogs.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

GUIMessageBoxState GUIMessageBoxNow;

namespace {

constexpr int32_t kKeyEscape = 1, kKeyEnter = 28, kKeySpace = 57;

std::string Cased(const char* s, bool upper) {
  std::string out = s ? s : "";
  for (char& c : out) c = char(upper ? std::toupper(uint8_t(c)) : std::tolower(uint8_t(c)));
  return out;
}

}  // namespace

int32_t GUIMessageDialogProc(GUIWindow* box, uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_QUERYCLOSE:
      return 1;
    case GUIMSG_COMMAND:
      GUIMessageBoxNow.pressedButton = int32_t(uint32_t(a));
      if (GUIWindow* entry = GUIMessageBoxNow.entryWindow; GUIIsLive(entry)) {
        char* out = GUIMessageBoxNow.entryText;
        out[0] = 0;
        GUISendMessage(entry, GUIMSG_GETTEXT, uintptr_t(out), sizeof GUIMessageBoxNow.entryText);
      }
      GUICloseDialog(box);
      return 0;
    default: {
      auto previous = reinterpret_cast<GUIWindowProc>(box->userSlots[0]);
      return previous ? previous(box, msg, a, b) : 0;
    }
  }
}

int32_t GUIRunMessageDialog(const char* title, const char* button1, const char* button2, const char* button3,
                            const char* text, int32_t withEntry, char* buffer, int32_t maxLength) {
  GUIMessageBoxState& now = GUIMessageBoxNow;
  now.pressedButton = 0;
  now.entryWindow = nullptr;
  now.entryText[0] = 0;
  if (withEntry && (!buffer || maxLength <= 0)) withEntry = 0;
  const int32_t h1 = GUIGetFontHeight(1), h3 = GUIGetFontHeight(3);
  int32_t lines = 0, widest = 0;
  if (text) GUIMeasureText(0, text, 600, &lines, &widest);
  // The entry's width: maxLength characters of an average width in font 3.
  const uint32_t entryWidth =
      uint32_t(withEntry ? maxLength : 0) * uint32_t(GUIGetTextWidth(3, "XYZ")) / 3u + 30u;
  widest = std::max(widest, int32_t(entryWidth));

  const std::string shownTitle = Cased(title, false);
  const char* given[3] = {button1, button2, button3};
  std::string label[3];
  int32_t widths[3] = {0, 0, 0}, sum = 0, n = 0;
  for (int i = 0; i < 3; ++i) {
    if (!given[i]) continue;
    label[i] = Cased(given[i], true);
    widths[i] = std::max(GUIButtonWidth(label[i].c_str()), 40);
    sum += widths[i];
    ++n;
  }
  int32_t W = title ? GUIGetTextWidth(0, shownTitle.c_str()) + 90 : 0;
  W = std::max({W, sum + 10 * n + 10, widest});
  if (W <= 200) W = 200;
  if (W > 639) W = 640;
  int32_t T = text ? h1 * lines + 60 : 45;
  if (withEntry) T += h3 + 30;

  GUIWindow* box = GUICreateDialog(W, T + 90, title ? shownTitle.c_str() : nullptr, GUIGetRootWindow(), GUIDialogProc,
                                   -1, 0);
  if (!box) return 0;
  now.box = box;
  box->userSlots[0] = reinterpret_cast<uintptr_t>(GUISetWindowProc(box, GUIMessageDialogProc));

  // The buttons in one row, evenly spaced.
  const int32_t gap = int32_t(uint32_t(W - sum) / uint32_t(n + 1));
  int32_t x = 0;
  for (int i = 0; i < 3; ++i) {
    if (!given[i]) continue;
    const bool last = i == 2 || (i == 1 && !button3);
    const char* skin = i == 0 || !last ? "ButBlk.bmp" : "ButRed.bmp";
    x += gap;
    const gdi::Rect r{x, T - 5, x + widths[i], T + 55};
    x += widths[i];
    GUIWindow* button = GUICreateMaskButton(box, r, i + 1, 0x4002, label[i].c_str(), skin);
    if (!button) continue;
    button->accelKey = i == 0 ? kKeyEnter : last ? kKeyEscape : kKeySpace;
    button->accelMods = 0;
  }
  // The content area: x 55 to W - 55, its bottom 20 pixels above the buttons.
  int32_t above = T - 5;
  if (withEntry) {
    const gdi::Rect r{55, T - 20 - h3, W - 55, T - 20};  // children are placed in the box's client space
    GUIWindow* entry = GUICreateTextEdit(box, r, "textsinglelin.BMP", -1, GUIEDIT_ONELINE);
    if (entry) {
      now.entryWindow = entry;
      // The caller's buffer holds maxLength bytes, its terminator included.
      const size_t kept = strnlen(buffer, size_t(maxLength - 1));
      entry->SetText(std::string(buffer, kept).c_str());
      entry->Activate();
      // The entry keeps no more than the buffer and the saved text can hold.
      const int32_t limit = std::clamp(maxLength - 1, 1, int32_t(sizeof now.entryText) - 1);
      GUISendMessage(entry, GUIMSG_SETLIMIT, uint32_t(limit), 0);
      above = r.top;
    }
  }
  if (text) {
    // The content area is 55 .. W - 55; a text wider than that (the box is
    // only as wide as the text) is centred in the box instead of cut.
    gdi::Rect r{55, above - 7 - h1 * lines, W - 55, above - 7};
    if (r.Width() < widest) {
      r.left = (W - widest) / 2;
      r.right = r.left + widest;
    }
    GUIWindow* l = GUICreateLabel(box, &r, text, 0, lines == 1 ? GUISTYLE_ONELINE : 0, 1);
    if (l) l->SetColors({0xFFFFFF, 0xFFFFFF, 0x808080, 0, 0});
  }
  GUIRunModal(box);
  now.box = nullptr;
  if (withEntry) {
    const size_t kept = strnlen(now.entryText, std::min<size_t>(sizeof now.entryText - 1, size_t(maxLength - 1)));
    std::memcpy(buffer, now.entryText, kept);
    buffer[kept] = 0;
  }
  now.entryWindow = nullptr;
  return now.pressedButton;
}

int32_t GUIMessageBox(const char* title, const char* button1, const char* button2, const char* button3,
                      const char* text) {
  return GUIRunMessageDialog(title, button1, button2, button3, text, 0, nullptr, 0);
}

int32_t GUIInputBox(const char* title, const char* button1, const char* button2, const char* button3,
                    const char* text, char* buffer, int32_t maxLength) {
  return GUIRunMessageDialog(title, button1, button2, button3, text, 1, buffer, maxLength);
}
