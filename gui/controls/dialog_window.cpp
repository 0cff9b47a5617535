// The standard dialog: creation, its procedure (frame, title, centring,
// Escape), and closing on the dialog's consent.
#include <cstring>

#include "gui/controls/dialogs.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

namespace {

constexpr int32_t kKeyEscape = 1;

// The title's place: the top 20 pixels, narrowed by the frame's left edge.
gdi::Rect TitleRect(const GUIWindow* d) {
  gdi::Rect left{};
  if (d->skin) d->skin->FindRegion("LEFT", &left);
  // The width of the LEFT region is taken off both sides: a dialog from 100 to 500 with a 12 pixel
  // edge gives 112..488. Without a skin the title gets the full width.
  return {d->rect.left + left.Width(), d->rect.top, d->rect.right - left.Width(), d->rect.top + 20};
}

// LEFT wins over RIGHT and TOP over BOTTOM when both are set; with neither, the title is centred
// in that direction.
uint32_t TitleFormat(const GUIWindow* d) {
  uint32_t f = (d->style & GUISTYLE_LEFT) ? 0u : (d->style & GUISTYLE_RIGHT) ? uint32_t(gdi::DT_RIGHT) : uint32_t(gdi::DT_CENTER);
  f |= (d->style & GUISTYLE_TOP) ? 0u : (d->style & GUISTYLE_BOTTOM) ? uint32_t(gdi::DT_BOTTOM) : uint32_t(gdi::DT_VCENTER);
  f |= (d->style & GUISTYLE_WORDWRAP) ? gdi::DT_WORDBREAK : gdi::DT_SINGLELINE;
  return f;
}

}  // namespace

// The window starts at 0,0 and GUIDialogProc skins and centres it on GUIMSG_CREATED, so a dialog
// with its own procedure must pass that message on to get both.
GUIWindow* GUICreateDialog(int32_t width, int32_t height, const char* title, GUIWindow* parent, GUIWindowProc proc,
                           int32_t id, uint32_t style) {
  GUIWindow* d = GUICreateWindow(parent, {0, 0, width, height}, proc, id, style | GUISTYLE_MODAL | GUISTYLE_TRANSPARENT,
                                 nullptr, 1);
  if (!d || !GUIIsLive(d)) return nullptr;
  if (GUIInFlight)
    d->userSlots[5] = reinterpret_cast<uintptr_t>(&GUIGXFontSpartan);
  else
    d->font = 0;
  if (title && title[0]) d->SetText(title);
  return d;
}

// Returns the dialog's answer: 0 means it refused and stays open. A null dialog counts as closed
// and gives 1.
int32_t GUICloseDialog(GUIWindow* dialog) {
  if (!dialog) return 1;
  const int32_t answer = GUISendMessage(dialog, GUIMSG_QUERYCLOSE, 0, 0);
  // Handling the query may already have destroyed the dialog, so it is checked again before
  // Destroy.
  if (answer && GUIIsLive(dialog)) dialog->Destroy(1);
  return answer;
}

// Serves as the base for dialog procedures: what it does not handle itself goes to the window's
// HandleMessage.
int32_t GUIDialogProc(GUIWindow* d, uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_CREATED: {
      d->SetSkinByName(GUIInFlight ? "optionDialog.bmp" : "dialog.BMP", 0);
      d->style |= GUISTYLE_FRAME;
      d->font = 0;
      d->SetColors({0xFFFFFF, 0xFFFFFF, 0x808080, 0, 0});
      gdi::Rect root{};
      GUIGetWindowRect(GUIGetRootWindow(), &root);
      GUICenterWindow(d, &root);
      d->accelKey = kKeyEscape;
      d->accelMods = 0;
      return 0;
    }
    case GUIMSG_PAINT: {
      if (!d->skin) return 0;
      gdi::DC* dc = d->BeginPaint(0);
      if (!dc) return 0;
      d->skin->DrawPanelFrame(dc, d->rect, 0, 0);
      if (d->text) {
        const gdi::Rect t = TitleRect(d);
        d->DrawText(dc, t, TitleFormat(d));
      }
      d->EndPaint(dc);
      return 0;
    }
    case GUIMSG_PAINT3D: {
      // Without a skin neither the frame nor the title is drawn.
      if (!d->skin) return 0;
      const float q[4] = {float(d->rect.left), float(d->rect.top), float(d->rect.right), float(d->rect.bottom)};
      d->skin->DrawFrameQuad(q, 0);
      if (d->text) {
        const gdi::Rect t = TitleRect(d);
        const float f[4] = {float(t.left), float(t.top), float(t.right), float(t.bottom)};
        void* font = d->userSlots[5] ? reinterpret_cast<void*>(d->userSlots[5]) : &GUIGXFontMain;
        d->DrawTextGX(f, TitleFormat(d), font, nullptr);
      }
      return 0;
    }
    case GUIMSG_DRAWTEXT:
      return 0;  // the title is drawn with the frame
    case GUIMSG_DESTROY:
      d->SetSkin(nullptr);
      // The default handler still has to see the message after the skin is dropped, so this case
      // does not simply return.
      d->HandleMessage(msg, a, b);
      return 0;
    case GUIMSG_QUERYCLOSE:
      // Consents by default; a dialog that may refuse to close answers 0 in its own procedure
      // before the message gets here.
      return 1;
    default:
      return d->HandleMessage(msg, a, b);
  }
}
