// Text through FreeType. Face names resolve, in this order, to a family
// registered with AddFontResource, to the alias table below (the faces the
// front end asks for, mapped onto the DejaVu fonts we ship), or to the
// default sans face. Glyphs are drawn without smoothing: a pixel is set when
// the glyph covers at least half of it, so text on colour-keyed surfaces
// never makes in-between colours.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/gdi/gdi.h"

namespace gdi {

namespace {

// Finds a font file for a face name, opens it with FreeType and draws text from cached 1-bit
// glyphs. FontFileFor searches the registered families and then the aliases; CreateFont opens the
// result, fixes its pixel size and stores its metrics. Measuring and drawing both go through
// Font::GlyphOf, which renders a character on first use and keeps it, so widths and drawn
// positions agree. One FreeType library, one table of families and one mutex are shared by the
// whole process.
struct Glyph {
  // left runs from the pen to the first column, and top from the baseline up to the first row;
  // advance moves the pen on, in whole pixels.
  int32_t left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<uint8_t> on;  // width x rows, 1 where the pixel is set
};

std::string Lower(const std::string& s) {
  std::string out = s;
  // std::tolower is undefined for negative values, which a plain char above 127 can be, hence the
  // cast.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

FT_Library Library() {
  // Initialised once on first use. A failure stays as null for the rest of the run, and
  // AddFontResource and CreateFont then report failure.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// Held while the family table is used and while faces are opened or closed. The mutex is not
// recursive, so a function holding it must not call another that takes it.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

// family (lower case) -> registered file paths, with their style names
struct Registered {
  // The style is stored in lower case, which the searches for "bold" and "italic" in FontFileFor
  // depend on.
  std::string path, style;
};
std::map<std::string, std::vector<Registered>>& Families() {
  static std::map<std::string, std::vector<Registered>> f;
  return f;
}

const char* FontFolder() {
  // Callers append "/" and a file name, so the folder is given without a trailing slash.
  if (const char* env = std::getenv("VARNHOLD_FONT_DIR")) return env;
  return "/usr/share/fonts/truetype/dejavu";
}

struct Alias {
  // Must be written in lower case, since it is compared with a lowered name.
  const char* face;
  const char* regular;
  const char* bold;
};
// The front end's faces and the shipped files that stand in for them.
const Alias kAliases[] = {
    {"spartanthree", "DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed-Bold.ttf"},
    {"abadi mt condensed", "DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf"},
    {"typewriter regular", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"},
    {"times new roman mt", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"},
    {"times new roman", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"},
    {"andy mt", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"},
    {"impact", "DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed-Bold.ttf"},
    {"arial", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    {"courier new", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"},
};

}  // namespace

class Font {
 public:
  // Owned by the font but closed in DeleteFont, as the class has no destructor for it.
  FT_Face face = nullptr;
  std::string file;
  int32_t pixelHeight = 16;
  bool emboldenItalic = false;
  TextMetrics metrics{};
  // Rendered at the size set in CreateFont; changing the face's size later would leave old glyphs
  // in here.
  std::map<uint32_t, Glyph> glyphs;

  // Each byte is taken as one character code, so multi-byte sequences are not combined. A
  // character that fails to load is cached as an empty glyph with no advance. The returned
  // reference stays valid while others are added, because std::map does not move its elements.
  const Glyph& GlyphOf(unsigned char c) {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    if (face && FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
      const FT_GlyphSlot s = face->glyph;
      g.left = s->bitmap_left;
      g.top = s->bitmap_top;
      g.width = int32_t(s->bitmap.width);
      g.rows = int32_t(s->bitmap.rows);
      // FreeType gives the advance in 64ths of a pixel; adding 32 rounds to the nearest: 600
      // becomes 632 >> 6 = 9.
      g.advance = int32_t((s->advance.x + 32) >> 6);
      g.on.assign(size_t(g.width) * g.rows, 0);
      for (int32_t y = 0; y < g.rows; ++y)
        for (int32_t x = 0; x < g.width; ++x) {
          // Rows are pitch bytes apart, which can be more than the width needs. In a mono bitmap
          // the highest bit is the leftmost pixel.
          const uint8_t* row = s->bitmap.buffer + y * s->bitmap.pitch;
          const bool set = s->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - (x & 7))) & 1)
                                                                      : row[x] >= 128;
          g.on[size_t(y) * g.width + x] = set;
        }
    }
    return glyphs.emplace(c, std::move(g)).first->second;
  }
};

int AddFontResource(const char* path) {
  if (!path || !Library()) return 0;
  std::lock_guard<std::mutex> hold(Lock());
  FT_Face f = nullptr;
  if (FT_New_Face(Library(), path, 0, &f) != 0) return 0;
  const std::string family = Lower(f->family_name ? f->family_name : "");
  const std::string style = Lower(f->style_name ? f->style_name : "");
  // The face is opened just to read its names; the table keeps the path, and CreateFont opens the
  // file again.
  FT_Done_Face(f);
  if (family.empty()) return 0;
  auto& list = Families()[family];
  for (const Registered& r : list)
    if (r.path == path) return 1;
  list.push_back({path, style});
  return 1;
}

int RemoveFontResource(const char* path) {
  if (!path) return 0;
  std::lock_guard<std::mutex> hold(Lock());
  int removed = 0;
  for (auto it = Families().begin(); it != Families().end();) {
    auto& list = it->second;
    const size_t before = list.size();
    // Paths are compared as text, so the path must be spelled as it was when added.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Registered& r) { return r.path == path; }), list.end());
    removed += int(before - list.size());
    // A family with no files left is dropped, so its name falls back to the aliases or the
    // default. Fonts already created keep their open face.
    it = list.empty() ? Families().erase(it) : std::next(it);
  }
  return removed ? 1 : 0;
}

std::string FontFileFor(const char* face, int32_t weight, bool italic) {
  const std::string name = Lower(face ? face : "");
  const bool bold = weight >= 600;
  {
    std::lock_guard<std::mutex> hold(Lock());
    auto it = Families().find(name);
    if (it != Families().end() && !it->second.empty()) {
      // Looks for a file matching both bold and italic; failing that, the first one registered for
      // the family is used, whatever its style.
      for (const Registered& r : it->second) {
        const bool rBold = r.style.find("bold") != std::string::npos;
        const bool rItalic = r.style.find("italic") != std::string::npos || r.style.find("oblique") != std::string::npos;
        if (rBold == bold && rItalic == italic) return r.path;
      }
      return it->second.front().path;
    }
  }
  const std::string folder = FontFolder();
  for (const Alias& a : kAliases)
    if (name == a.face) return folder + "/" + (bold ? a.bold : a.regular);
  if (italic) return folder + (bold ? "/DejaVuSans-BoldOblique.ttf" : "/DejaVuSans-Oblique.ttf");
  return folder + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
}

Font* CreateFont(int32_t height, int32_t weight, bool italic, const char* face) {
  if (!Library()) return nullptr;
  auto font = std::make_unique<Font>();
  // Must come before the lock is taken, because FontFileFor takes the same mutex.
  font->file = FontFileFor(face, weight, italic);
  std::lock_guard<std::mutex> hold(Lock());
  if (FT_New_Face(Library(), font->file.c_str(), 0, &font->face) != 0) return nullptr;
  // Negative: the character (em) height; positive: the cell height, which
  // for these faces is about 1.17 em.
  int32_t em = height < 0 ? -height : (height > 0 ? std::max(1, height * 6 / 7) : 16);
  // A height of -20 asks for 20 pixels, 28 gives 28 * 6 / 7 = 24, and 0 gives 16; the cap at 512
  // bounds the size of the glyph bitmaps.
  em = std::min(em, 512);
  FT_Set_Pixel_Sizes(font->face, 0, FT_UInt(em));
  font->pixelHeight = em;
  const FT_Size_Metrics& m = font->face->size->metrics;
  // These are 64ths of a pixel, rounded up so that glyphs are not cut: 950 becomes 1013 >> 6 = 15.
  // The descender is negative below the baseline, so it is negated first.
  font->metrics.ascent = int32_t((m.ascender + 63) >> 6);
  font->metrics.descent = int32_t((-m.descender + 63) >> 6);
  font->metrics.height = font->metrics.ascent + font->metrics.descent;
  font->metrics.externalLeading = std::max(0, int32_t((m.height + 63) >> 6) - font->metrics.height);
  font->metrics.averageWidth = 0;
  Font* f = font.release();
  // The width of "x" serves as the average. The pixel size must already be set, as this caches the
  // first glyph.
  f->metrics.averageWidth = f->GlyphOf('x').advance;
  return f;
}

// A DC whose font still points here must be given another one before it measures or draws text.
void DeleteFont(Font* font) {
  if (!font) return;
  std::lock_guard<std::mutex> hold(Lock());
  if (font->face) FT_Done_Face(font->face);
  font->face = nullptr;
  delete font;
}

const std::string& FontFileOf(const Font* font) {
  // A static string, so that the reference returned for a null font stays valid.
  static const std::string none;
  return font ? font->file : none;
}

int GetTextMetrics(const Font* font, TextMetrics* out) {
  if (!font || !out) return 0;
  *out = font->metrics;
  return 1;
}

int GetTextMetrics(const DC* dc, TextMetrics* out) { return dc ? GetTextMetrics(dc->font, out) : 0; }

namespace {

int32_t Len(const char* text, int32_t length) { return length < 0 ? int32_t(std::strlen(text)) : length; }

int32_t Width(Font* font, const char* text, int32_t n) {
  int32_t w = 0;
  // Sums whole-pixel advances without kerning, matching the way DrawLine moves its pen.
  for (int32_t i = 0; i < n; ++i) w += font->GlyphOf(static_cast<unsigned char>(text[i])).advance;
  return w;
}

// Draws one line with its baseline at device y = baseline.
void DrawLine(DC* dc, Font* font, int32_t x, int32_t baseline, const char* text, int32_t n, const Rect* clip) {
  const uint32_t fg = dc->RawOf(dc->textColor);
  if (dc->bkMode == OPAQUE) {
    // x, baseline and clip are device coordinates here. FillRect expects logical ones and adds the
    // origin itself, so it is subtracted below.
    Rect box{x, baseline - font->metrics.ascent, x + Width(font, text, n), baseline + font->metrics.descent};
    if (clip) box = Intersect(box, *clip);
    const Point o = dc->origin;
    FillRect(dc, {box.left - o.x, box.top - o.y, box.right - o.x, box.bottom - o.y}, dc->bkColor);
  }
  for (int32_t i = 0; i < n; ++i) {
    const Glyph& g = font->GlyphOf(static_cast<unsigned char>(text[i]));
    // With the baseline at 20 and top = 12, the glyph's first row is 8. Pixels are looked up
    // relative to this full cell, so a clipped glyph still shows the right part.
    const Rect cell{x + g.left, baseline - g.top, x + g.left + g.width, baseline - g.top + g.rows};
    const Rect limited = clip ? Intersect(cell, *clip) : cell;
    for (const Rect& v : dc->Visible(limited))
      for (int32_t py = v.top; py < v.bottom; ++py)
        for (int32_t px = v.left; px < v.right; ++px)
          if (g.on[size_t(py - cell.top) * g.width + (px - cell.left)]) dc->WriteRaw(px, py, fg);
    x += g.advance;
  }
}

}  // namespace

Size GetTextExtent(const Font* font, const char* text, int32_t length) {
  if (!font || !text) return {0, 0};
  // Measuring may add glyphs to the cache, so the font changes inside even though callers pass it
  // as const.
  Font* f = const_cast<Font*>(font);
  // The text is measured as one line; a line break counts as an ordinary character.
  return {Width(f, text, Len(text, length)), f->metrics.height};
}

std::vector<int32_t> GetCharacterExtents(const Font* font, const char* text, int32_t length) {
  std::vector<int32_t> out;
  if (!font || !text) return out;
  Font* f = const_cast<Font*>(font);
  int32_t x = 0;
  for (int32_t i = 0, n = Len(text, length); i < n; ++i) {
    // Positions add up: advances of 5, 7 and 5 give 5, 12 and 17.
    x += f->GlyphOf(static_cast<unsigned char>(text[i])).advance;
    out.push_back(x);
  }
  return out;
}

int TextOut(DC* dc, int32_t x, int32_t y, const char* text, int32_t length) {
  if (!dc || !dc->font || !text) return 0;
  // y is the top of the line, so the ascent is added to reach the baseline.
  DrawLine(dc, dc->font, x + dc->origin.x, y + dc->origin.y + dc->font->metrics.ascent, text, Len(text, length),
           nullptr);
  return 1;
}

int DrawText(DC* dc, const char* text, int32_t length, Rect* rect, uint32_t format) {
  if (!dc || !dc->font || !text || !rect) return 0;
  Font* font = dc->font;
  const int32_t n = Len(text, length);
  const int32_t lineHeight = font->metrics.height;
  const int32_t maxWidth = rect->Width();
  // Lines: hard breaks unless single-line; soft breaks at spaces with DT_WORDBREAK.
  struct Line {
    int32_t start, count;
  };
  std::vector<Line> lines;
  int32_t start = 0;
  // Runs for start == n too, so empty text yields one empty line and a trailing line break adds
  // one more.
  while (start <= n) {
    int32_t end = start;
    if (format & DT_SINGLELINE) {
      end = n;
    } else {
      while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
    }
    int32_t s = start;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      // Breaks at the last space that still fits and skips the spaces there. With characters 10
      // wide and a width of 50, "aa bb cc" gives "aa bb" and "cc".
      while (s < end && Width(font, text + s, end - s) > maxWidth) {
        int32_t cut = end, best = -1;
        for (int32_t i = s + 1; i < end; ++i)
          if (text[i] == ' ' && Width(font, text + s, i - s) <= maxWidth) best = i;
        if (best < 0) {
          // No space fits: break after the first word anyway.
          for (cut = s + 1; cut < end && text[cut] != ' '; ++cut) {
          }
          best = cut;
        }
        lines.push_back({s, best - s});
        s = best;
        while (s < end && text[s] == ' ') ++s;
      }
    }
    lines.push_back({s, end - s});
    if (end >= n) break;
    // A "\r\n" pair is one break; a lone "\r" or "\n" also ends a line.
    start = end + ((text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ? 2 : 1);
  }
  const int32_t total = lineHeight * int32_t(lines.size());
  if (format & DT_CALCRECT) {
    int32_t widest = 0;
    for (const Line& l : lines) widest = std::max(widest, Width(font, text + l.start, l.count));
    // Just right and bottom change; the rectangle keeps its top left corner and nothing is drawn.
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int32_t top = rect->top;
  // DT_BOTTOM wins over DT_VCENTER. Text taller than the rectangle then starts above it, and the
  // clip hides the excess.
  if (format & DT_BOTTOM)
    top = rect->bottom - total;
  else if (format & DT_VCENTER)
    top = rect->top + (rect->Height() - total) / 2;
  const Rect clip{rect->left + dc->origin.x, rect->top + dc->origin.y, rect->right + dc->origin.x,
                  rect->bottom + dc->origin.y};
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const int32_t w = Width(font, text + l.start, l.count);
    int32_t x = rect->left;
    if (format & DT_RIGHT)
      x = rect->right - w;
    else if (format & DT_CENTER)
      x = rect->left + (maxWidth - w) / 2;
    // Lines are spaced by the font height alone, without the external leading, which agrees with
    // the total used for alignment.
    const int32_t baseline = top + int32_t(i) * lineHeight + font->metrics.ascent;
    DrawLine(dc, font, x + dc->origin.x, baseline + dc->origin.y, text + l.start, l.count, &clip);
  }
  return total;
}

}  // namespace gdi
