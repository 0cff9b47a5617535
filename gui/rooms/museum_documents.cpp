#include "gui/rooms/museum_documents.h"

#include <algorithm>
#include <cctype>

namespace {

bool TocBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next word at or after `at`: its start and end (end == start at the end).
void NextWord(const char* text, size_t size, size_t at, size_t* start, size_t* end) {
  while (at < size && TocBlank(text[at])) ++at;
  *start = at;
  while (at < size && !TocBlank(text[at])) ++at;
  *end = at;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && TocBlank(s.back())) s.pop_back();
  return s;
}

bool Contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

}  // namespace

std::vector<TocEntry> ParseToc(const char* text, size_t size) {
  std::vector<TocEntry> out;
  if (!text) return out;
  int32_t sections = 0, items = 0;
  size_t at = 0;
  // Text from the next word up to the next '[' (or the end), and where the
  // scan goes on.
  auto textToBracket = [&](size_t from, size_t* next) {
    size_t s, e;
    NextWord(text, size, from, &s, &e);
    size_t stop = s;
    while (stop < size && text[stop] != '[') ++stop;
    *next = stop;
    return Trimmed(std::string(text + s, stop - s));
  };
  while (at < size) {
    size_t s, e;
    NextWord(text, size, at, &s, &e);
    if (s >= size) break;
    const std::string word(text + s, e - s);
    at = e;
    if (word == "[section]") {
      TocEntry t{true, sections++, textToBracket(at, &at), {}};
      for (char& c : t.text) c = char(std::toupper(static_cast<unsigned char>(c)));
      out.push_back(std::move(t));
    } else if (word == "[item]") {
      TocEntry t{false, items++, textToBracket(at, &at), {}};
      size_t fs, fe;
      NextWord(text, size, at, &fs, &fe);
      if (std::string(text + fs, fe - fs) == "[file]") {
        size_t ns, ne;
        NextWord(text, size, fe, &ns, &ne);
        t.file.assign(text + ns, ne - ns);
        at = ne;
      }
      out.push_back(std::move(t));
    } else if (word == "[endfile]") {
      break;
    }
  }
  return out;
}

namespace {

bool DocBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The first word of a line (up to the first blank, at most 31 characters).
std::string FirstWord(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && n < 31 && !DocBlank(line[n])) ++n;
  return line.substr(0, n);
}

}  // namespace

DocDocument ParseDocument(const char* text, size_t size) {
  DocDocument d;
  if (!text) return d;
  d.text.assign(text, size);
  const std::string& t = d.text;
  DocPageRecord* page = nullptr;
  size_t pageEnd = 0;  // where the open page's text ends so far
  bool expectImage = false;
  size_t at = 0;
  auto close = [&](size_t end) {
    if (page) page->length = int32_t(end - page->start);
  };
  while (at < t.size()) {
    size_t lf = t.find('\n', at);
    const size_t lineEnd = lf == std::string::npos ? t.size() : lf;
    const size_t next = lf == std::string::npos ? t.size() : lf + 1;
    const std::string line = t.substr(at, lineEnd - at);
    const std::string first = FirstWord(line);
    if (Contains(first, "[page]")) {
      close(at);
      d.pages.push_back(DocPageRecord{false, {}, next, 0, 0, false, int32_t(d.pages.size() + 1)});
      page = &d.pages.back();
      expectImage = true;
    } else if (page) {
      if (expectImage && Contains(first, "[image")) {
        page->hasImage = true;
        page->imageOnly = Contains(first, "[imageonly]");
        const size_t bracket = line.find(']');
        size_t blank = bracket == std::string::npos ? std::string::npos : bracket;
        while (blank != std::string::npos && blank < line.size() && !DocBlank(line[blank])) ++blank;
        if (blank != std::string::npos) {
          while (blank < line.size() && DocBlank(line[blank])) ++blank;
          size_t e = blank;
          while (e < line.size() && !DocBlank(line[e]) && e - blank < 31) ++e;
          page->image = line.substr(blank, e - blank);
        }
      }
      expectImage = false;
      page->longestLine = std::max(page->longestLine, int32_t(line.size()));
    }
    pageEnd = next;
    at = next;
  }
  close(pageEnd);
  return d;
}

namespace {

constexpr int32_t kColumnX[3] = {31, 281, 531};
constexpr int32_t kColumnWidth = 232;
constexpr int32_t kTop = 131, kBottom = 527;

// Words of a page: split at blanks, and before every line feed inside a
// word, so a word begins with the line feed that ends the line before it
// whether the file's lines end in CR LF or in a bare LF.
std::vector<std::string> PageWords(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && DocBlank(text[at])) ++at;
    size_t e = at;
    while (e < text.size() && !DocBlank(text[e])) ++e;
    size_t piece = at;
    for (size_t k = at + 1; k < e; ++k)
      if (text[k] == '\n' && text[k - 1] != '\n') {
        words.push_back(text.substr(piece, k - piece));
        piece = k;
      }
    if (e > piece) words.push_back(text.substr(piece, e - piece));
    at = e;
  }
  return words;
}

struct PageSetter {
  const DocMeasure& m;
  std::vector<DocTextRun> runs;
  bool picture;
  int32_t column = 0, y = kTop, penX = 0, font = DocFontNormal;
  std::vector<int32_t> marks;  // fonts before each open mark
  std::string line;
  bool full = false;

  // Draws what is collected at the pen; the pen moves past it.
  void Draw() {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) return;
    runs.push_back({font, kColumnX[column] + penX, y, line});
    penX += m.width(font, line + " ");
    line.clear();
  }
  bool AtColumnTop() const { return y == kTop && penX == 0 && line.empty(); }
  void NewLine() {
    Draw();
    penX = 0;
    y += std::max(1, m.advance(font));
    if (y <= kBottom) return;
    if (++column >= 3) {
      full = true;
      return;
    }
    const int32_t a = std::max(1, m.advance(font));
    y = column == 1 && picture ? a * (220 / a) + kTop : kTop;
  }
  void Word(const std::string& w) {
    const std::string joined = line.empty() ? w : line + " " + w;
    // A word wraps unless it starts the column's line (after a font change
    // the pen is already along the line).
    if ((!line.empty() || penX > 0) && penX + m.width(font, joined) >= kColumnWidth + 1) {
      NewLine();
      if (full) return;
      line = w;
    } else {
      line = joined;
    }
  }
  void Mark(int32_t kind) {
    Draw();
    const bool odd = marks.size() % 2 == 1;
    marks.push_back(font);
    font = odd ? DocFontBoldItalic : kind;
  }
  void EndMark() {
    Draw();
    if (marks.empty()) {
      font = DocFontNormal;
      return;
    }
    font = marks.back();
    marks.pop_back();
    if (marks.empty()) font = DocFontNormal;
  }
};

}  // namespace

std::vector<DocTextRun> DocLayoutPage(const DocDocument& document, int32_t pageIndex, const DocMeasure& measure) {
  if (pageIndex < 0 || size_t(pageIndex) >= document.pages.size()) return {};
  const DocPageRecord& page = document.pages[size_t(pageIndex)];
  const bool last = size_t(pageIndex) + 1 == document.pages.size();
  const size_t start = std::min(page.start, document.text.size());
  const std::string text = document.text.substr(start, size_t(std::max(0, page.length)));
  std::vector<std::string> words = PageWords(text);
  PageSetter s{measure, {}, page.hasImage};
  std::string caption;
  for (size_t i = 0; i < words.size() && !s.full; ++i) {
    std::string w = words[i];
    if (w == "\n") {
      if (!s.AtColumnTop()) s.NewLine();
      continue;
    }
    if (w[0] == '\n') {
      w.erase(0, 1);
      if (!s.AtColumnTop()) s.NewLine();
      if (s.full) break;
      // Further line feeds at its start are line breaks of their own.
      while (!w.empty() && w[0] == '\n') {
        w.erase(0, 1);
        if (!s.AtColumnTop()) s.NewLine();
      }
      if (w.empty() || s.full) continue;
    }
    if (Contains(w, "[page") || (last && Contains(w, "[endfile"))) break;
    if (Contains(w, "[image")) {
      // The picture's name is skipped with it; in a file whose lines end in
      // a bare line feed the name carries the next line's first word.
      if (++i < words.size()) {
        const size_t lf = words[i].find('\n');
        if (lf != std::string::npos && lf + 1 < words[i].size()) {
          words[i] = words[i].substr(lf + 1);
          --i;
        }
      }
      continue;
    }
    if (Contains(w, "[caption]")) {
      // The caption runs to the end of its line; what follows the line feed
      // in the same word goes on as text.
      for (++i; i < words.size(); ++i) {
        const size_t lf = words[i].find('\n');
        const std::string part = words[i].substr(0, lf);
        if (!part.empty()) caption += (caption.empty() ? "" : " ") + part;
        if (lf != std::string::npos) {
          // The line feed ends the caption's line; what follows it is text.
          if (lf + 1 < words[i].size()) {
            words[i] = words[i].substr(lf + 1);
            --i;
          }
          break;
        }
      }
      if (caption.size() > 255) caption.resize(255);
      continue;
    }
    if (w == "[bold]") {
      s.Mark(DocFontBold);
      continue;
    }
    if (w == "[italic]") {
      s.Mark(DocFontItalic);
      continue;
    }
    if (Contains(w, "[end")) {
      s.EndMark();
      continue;
    }
    if (w == "[super]") continue;
    std::replace(w.begin(), w.end(), '\n', ' ');
    s.Word(w);
  }
  if (!s.full) s.Draw();
  std::vector<DocTextRun> runs = std::move(s.runs);
  if (!caption.empty() && page.hasImage) {
    const int32_t w = measure.width(DocFontCaption, caption);
    const int32_t h = std::max(1, measure.advance(DocFontCaption));
    if (page.imageOnly) {
      runs.push_back({DocFontCaption, 400 - w / 2, 540, caption});
    } else if (w < kColumnWidth) {
      runs.push_back({DocFontCaption, 281 + (kColumnWidth - w) / 2, 329 - h, caption});
    } else {
      // Split at a word boundary: as many words as fit on the first line.
      std::vector<std::string> cw = PageWords(caption);
      std::string first, rest;
      size_t k = 0;
      for (; k < cw.size(); ++k) {
        const std::string t = first.empty() ? cw[k] : first + " " + cw[k];
        if (!first.empty() && measure.width(DocFontCaption, t) > kColumnWidth) break;
        first = t;
      }
      for (; k < cw.size(); ++k) rest += (rest.empty() ? "" : " ") + cw[k];
      runs.push_back({DocFontCaption, 281, 329 - h, first});
      if (!rest.empty()) runs.push_back({DocFontCaption, 281, 329, rest});
    }
  }
  return runs;
}
