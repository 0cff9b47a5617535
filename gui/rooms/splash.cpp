#include "gui/rooms/splash.h"

#include <memory>

namespace {

// The dialog's font: a 12-point sans face (16 pixels), normal weight.
constexpr int32_t kFontHeight = -16;
constexpr const char* kFontFace = "MS Sans Serif";
// Client size in dialog units.
constexpr int32_t kWidthUnits = 186, kHeightUnits = 75;
// The frame: a raised edge of two pixels and one of the face.
constexpr int32_t kFrame = 3;
constexpr gdi::COLORREF kFace = 0xC0C0C0, kLight = 0xDFDFDF, kHighlight = 0xFFFFFF, kShadow = 0x808080,
                        kDarkShadow = 0x000000, kText = 0x000000;

// The five static texts: x, y, width, height in dialog units.
struct Place {
  int32_t x, y, w, h;
};
constexpr Place kPlaces[5] = {{0, 6, 185, 8}, {0, 15, 185, 9}, {7, 26, 172, 8}, {0, 47, 186, 8}, {0, 56, 185, 12}};

struct Font {
  gdi::Font* font = gdi::CreateFont(kFontHeight, 400, false, kFontFace);
  ~Font() { gdi::DeleteFont(font); }
};

// Dialog base units of the font: the average width of the letters and the
// character height.
gdi::Size BaseUnits(gdi::Font* font) {
  gdi::TextMetrics m{};
  if (!font || !gdi::GetTextMetrics(font, &m)) return {8, 16};
  const gdi::Size letters = gdi::GetTextExtent(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return {(letters.cx / 26 + 1) / 2, m.height};
}

gdi::Rect Units(const gdi::Size& base, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t left = x * base.cx / 4, top = y * base.cy / 8;
  return {left, top, left + w * base.cx / 4, top + h * base.cy / 8};
}

}  // namespace

gdi::Size SplashSize() {
  Font f;
  const gdi::Size base = BaseUnits(f.font);
  const gdi::Rect client = Units(base, 0, 0, kWidthUnits, kHeightUnits);
  return {client.Width() + 2 * kFrame, client.Height() + 2 * kFrame};
}

void SplashDraw(gdi::DC* dc, int32_t left, int32_t top, const SplashTexts& texts) {
  if (!dc) return;
  Font f;
  const gdi::Size base = BaseUnits(f.font);
  const gdi::Size size = SplashSize();
  const int32_t right = left + size.cx, bottom = top + size.cy;
  gdi::FillRect(dc, {left, top, right, bottom}, kFace);
  // The raised edge: light then white along the top and left, black then
  // grey along the bottom and right.
  auto edge = [&](int32_t inset, gdi::COLORREF topLeft, gdi::COLORREF bottomRight) {
    const int32_t l = left + inset, t = top + inset, r = right - inset, b = bottom - inset;
    gdi::FillRect(dc, {l, t, r - 1, t + 1}, topLeft);
    gdi::FillRect(dc, {l, t, l + 1, b - 1}, topLeft);
    gdi::FillRect(dc, {l, b - 1, r, b}, bottomRight);
    gdi::FillRect(dc, {r - 1, t, r, b}, bottomRight);
  };
  edge(0, kLight, kDarkShadow);
  edge(1, kHighlight, kShadow);
  const char* lines[5] = {texts.label, texts.title, texts.version, texts.notice1, texts.notice2};
  gdi::Font* saved = dc->font;
  const int savedMode = dc->bkMode;
  const gdi::COLORREF savedColour = dc->textColor;
  dc->font = f.font;
  dc->bkMode = gdi::TRANSPARENT;
  dc->textColor = kText;
  for (int i = 0; i < 5; ++i) {
    gdi::Rect r = Units(base, kPlaces[i].x, kPlaces[i].y, kPlaces[i].w, kPlaces[i].h);
    r = {r.left + left + kFrame, r.top + top + kFrame, r.right + left + kFrame, r.bottom + top + kFrame};
    gdi::DrawText(dc, lines[i], -1, &r, gdi::DT_CENTER | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX);
  }
  dc->font = saved;
  dc->bkMode = savedMode;
  dc->textColor = savedColour;
}
