// GUI fonts. The font files are looked up among the mounted resources and
// registered for as long as a screen is open; a file that is missing is
// skipped, and the face name then resolves to the font we ship for it.
#include "gui/toolkit/gui_fonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/resources/resource_manager.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gx/GXContext.h"
#include "gx/GXFont.h"

// Indexed by the font number a window carries in font. Index 0 is treated apart elsewhere:
// GUIGetTextWidth widens its text, and GUIGXFontFor gives it the Spartan record.
const GUIFontSpec GUIFontSpecs[7] = {
    {"SpartanThree", -16, 400},      {"Abadi MT Condensed", -16, 400}, {"Abadi MT Condensed", -13, 400},
    {"Typewriter Regular", -16, 300}, {"Times New Roman MT", -19, 900}, {"Times New Roman MT", -16, 400},
    {"Andy MT", -19, 400},
};
// The order is not that of GUIFontSpecs: entry i is a file to register, not the file behind font
// i. Fonts are asked for by face name once the files are registered.
const char* const GUIFontFiles[7] = {"AbadiBM.TTF", "AbaditBM.TTF", "AndyBM.TTF", "ImpactBM.TTF",
                                     "SpartBM.TTF", "TimesBM.TTF",  "TypeRgBM.TTF"};
int32_t GUIFontHeights[7] = {};
GXFont GUIGXFontMain{}, GUIGXFontSmall{}, GUIGXFontSpartan{};

namespace {

gdi::Font* gFonts[7] = {};
// Paths that were really registered, by index in GUIFontFiles; an empty entry leaves
// GUIUnloadFonts nothing to take back.
std::string gRegistered[7];

// The full path of a mounted font file, or empty.
std::string FontPath(const char* file) {
  ResourceQuery q{};
  // At most 32 characters are copied, fewer if the field is smaller, so the zeros from q{} still
  // end the name.
  const size_t n = std::min(std::strlen(file), std::min<size_t>(32, sizeof q.name - 1));
  for (size_t i = 0; i < n; ++i) q.name[i] = char(std::toupper(static_cast<unsigned char>(file[i])));
  ResourceItem* item = FindResourceItem(&q);
  char path[261] = {};
  if (!item || !GetResourceItemPath(item, path, sizeof path)) return {};
  return path;
}

}  // namespace

// The sizes grow in steps with the renderer: a width of 640 gives the 10, 8, 10 set, 800 gives 12,
// 10, 12, and 1024 gives 14, 12, 14.
void GUIGXFontNames(int32_t w, const char** main, const char** small, const char** spartan) {
  if (w < 795) {
    *main = "Abadi10", *small = "Abadi8", *spartan = "Spartan10";
  } else if (w < 1020) {
    *main = "Abadi12", *small = "Abadi10", *spartan = "Spartan12";
  } else {
    *main = "Abadi14", *small = "Abadi12", *spartan = "Spartan14";
  }
}

// An index other than 0 and 2, even one out of range, gets the main font.
GXFont* GUIGXFontFor(int32_t index) {
  if (index == 0) return &GUIGXFontSpartan;
  if (index == 2) return &GUIGXFontSmall;
  return &GUIGXFontMain;
}

int GUILoadFonts() {
  if (GUIInFlight) {
    if (!GXCurrent) return 1;  // no renderer: the records stay as they are
    const char *main, *small, *spartan;
    GUIGXFontNames(GUIRendererWidth, &main, &small, &spartan);
    GXLoadFont(&GUIGXFontMain, main, 0, 0, 37, 259);
    GXLoadFont(&GUIGXFontSmall, small, 0, 0, 37, 259);
    GXLoadFont(&GUIGXFontSpartan, spartan, 0, 0, 37, 259);
    return 1;
  }
  // Registering comes before creating, so the faces these files bring can be found by name in the
  // second loop.
  for (int i = 0; i < 7; ++i) {
    gRegistered[i] = FontPath(GUIFontFiles[i]);
    // A path whose registration failed is forgotten; otherwise GUIUnloadFonts would remove a
    // resource that was never added.
    if (!gRegistered[i].empty() && !gdi::AddFontResource(gRegistered[i].c_str())) gRegistered[i].clear();
  }
  for (int i = 0; i < 7; ++i) {
    gdi::DeleteFont(gFonts[i]);
    gFonts[i] = gdi::CreateFont(GUIFontSpecs[i].height, GUIFontSpecs[i].weight, false, GUIFontSpecs[i].face);
  }
  return 1;
}

int GUIUnloadFonts() {
  // The flight branch of GUILoadFonts registers and creates nothing in these tables. GUIInFlight
  // must therefore still have the value it had at loading, or the front end's fonts stay behind.
  if (GUIInFlight) return 1;
  for (int i = 0; i < 7; ++i) {
    gdi::DeleteFont(gFonts[i]);
    gFonts[i] = nullptr;
    if (!gRegistered[i].empty()) gdi::RemoveFontResource(gRegistered[i].c_str());
    gRegistered[i].clear();
  }
  return 1;
}

// Must run after GUILoadFonts; a font that yields no metrics gets height 0.
void GUIMeasureFonts() {
  for (int i = 0; i < 7; ++i) {
    gdi::TextMetrics m{};
    GUIFontHeights[i] = gdi::GetTextMetrics(gFonts[i], &m) ? m.height : 0;
  }
}

gdi::Font* GUIGetFont(int32_t index) {
  // Null in flight too, which makes GUIWindow::DrawText return early there.
  if (!GUIIsOpen || GUIInFlight || index < 0 || index > 6) return nullptr;
  return gFonts[index];
}

int32_t GUIGetFontHeight(int32_t index) {
  if (GUIInFlight) {
    if (GUIRendererHeight <= 0) return 0;
    // Renderer pixels become GUI units: a font 24 pixels high on a renderer 1200 high, with a GUI
    // height of 600, counts as 12.
    return int32_t(GXFontHeight(&GUIGXFontMain) * float(GUIScreenHeight) / float(GUIRendererHeight));
  }
  if (index < 0 || index > 6) return 0;
  return GUIFontHeights[index];
}

int32_t GUIGetTextWidth(int32_t index, const char* text) {
  if (!text || !text[0]) return 0;
  if (GUIInFlight) {
    if (GUIRendererWidth <= 0) return 0;
    return int32_t(GXTextWidth(GUIGXFontFor(index), text) * float(GUIScreenWidth) / float(GUIRendererWidth));
  }
  if (index < 0 || index > 6 || !gFonts[index]) return 0;
  const int32_t w = gdi::GetTextExtent(gFonts[index], text).cx;
  // Font 0 is counted with 2 extra units for each character, so a four-letter word measured at 40
  // gives 48.
  return index == 0 ? w + 2 * int32_t(std::strlen(text)) : w;
}

// ---- window text -------------------------------------------------------------

namespace {

gdi::COLORREF TextColour(const GUIWindow* w) {
  // Disabled is tested first, so a disabled window under the mouse keeps its disabled colour.
  if (w->state & GUISTATE_DISABLED) return w->colors.disabledText;
  if (w->state & GUISTATE_HOVER) return w->colors.hoverText;
  return w->colors.text;
}

// Adds or takes 0x14 from each channel, staying inside 0..255.
gdi::COLORREF Shade(gdi::COLORREF c, int delta) {
  gdi::COLORREF out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // Clamping each channel by itself keeps a carry out of its neighbour: 0xF8 + 0x14 stops at
    // 0xFF, and 0x0A - 0x14 stops at 0.
    const int v = std::clamp(int((c >> shift) & 0xFF) + delta, 0, 255);
    out |= gdi::COLORREF(v) << shift;
  }
  return out;
}

}  // namespace

int32_t GUIWindow::DrawText(gdi::DC* dc, const gdi::Rect& r, uint32_t format) {
  if (!dc || !text) return 0;
  gdi::Font* f = GUIGetFont(font);
  if (!f) return 0;
  // The context belongs to the caller and may serve other drawing, so its font, mode and colour
  // are put back at the end.
  gdi::Font* oldFont = dc->font;
  const int oldMode = dc->bkMode;
  const gdi::COLORREF oldColour = dc->textColor;
  dc->font = f;
  dc->bkMode = gdi::TRANSPARENT;
  if (style & GUISTYLE_EMBOSS) {
    // The light copy lies one pixel down and right, the dark one a pixel up and left. Both go
    // first, so that the real text covers them.
    gdi::Rect light{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    dc->textColor = Shade(colors.background, 0x14);
    gdi::DrawText(dc, text, -1, &light, format);
    gdi::Rect dark{r.left - 1, r.top - 1, r.right - 1, r.bottom - 1};
    dc->textColor = Shade(colors.background, -0x14);
    gdi::DrawText(dc, text, -1, &dark, format);
  }
  gdi::Rect place = r;
  dc->textColor = TextColour(this);
  gdi::DrawText(dc, text, -1, &place, format);
  dc->font = oldFont;
  dc->bkMode = oldMode;
  dc->textColor = oldColour;
  return 1;
}

int32_t GUIWindow::DrawTextGX(const float r[4], uint32_t format, void* gxFont, const char* given) {
  const char* t = given ? given : text;
  if (!GUIInFlight || !t || !t[0] || !GUIGXOps.drawText) return 0;
  const float w = r[2] - r[0], h = r[3] - r[1];
  const float th = float(GUIGetFontHeight(font));
  const float tw = float(GUIGetTextWidth(font, t));
  float x = r[0];
  if (format & gdi::DT_RIGHT)
    x = r[2] - tw;
  else if (format & gdi::DT_CENTER)
    x = r[0] + (w - tw) / 2;
  float y = r[3];
  // y is the lower edge of the text: in a box from 100 to 140, text 20 high gets 140 - (40 - 20) /
  // 2 = 130.
  if (format & gdi::DT_VCENTER) y = r[3] - (h - th) / 2;
  x = x * float(GUIRendererWidth) / float(GUIScreenWidth);
  y = y * float(GUIRendererHeight) / float(GUIScreenHeight);
  const gdi::COLORREF c = TextColour(this);
  // COLORREF keeps red in the low byte and ARGB keeps blue there, so the two swap: 0x00112233
  // becomes 0xFF332211.
  const uint32_t argb = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
  GUIGXOps.drawText(gxFont ? gxFont : &GUIGXFontMain, argb, t, std::floor(x), std::floor(y));
  return 1;
}
