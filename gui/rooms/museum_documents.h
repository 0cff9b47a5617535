// The museum's two text formats and the layout of a document page.
//
// Contents file (".toc"): TAB, LF and CR are blanks; the text is split into
// words at blanks.
//   [section] <heading text up to the next '['>
//   [item] <item text up to the next '['> [file] <file word>
//   [endfile]
// The file word names a document, or is "options" or "credits". Every
// other word is ignored. Items are numbered 0, 1, 2 ... in file order.
//
// Document file: CR and TAB are blanks; LF ends a line.
//   ...                        text before the first page is never shown
//   [page] ...                 a line whose first word holds "[page]"
//   [image] <name>             optional, right after it: the page's picture
//   [imageonly] <name>         or the picture shown alone
//   <text lines>               up to the next "[page]" line
// In the text: "[bold]" and "[italic]" open a mark (nested marks give bold
// italic), a word holding "[end" closes the innermost, "[super]" does
// nothing, "[caption]" starts the picture's caption (to the end of its
// line), "[page" or "[endfile" ends the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TocEntry {
  bool section;      // a heading; else an item
  int32_t id;        // heading number or item number, each from 0
  std::string text;  // headings as shown: upper case
  std::string file;  // items: the file word, empty when there is none
};
std::vector<TocEntry> ParseToc(const char* text, size_t size);

struct DocPageRecord {
  bool hasImage;
  std::string image;    // at most 31 characters
  size_t start;         // offset of the page's text in the document
  int32_t longestLine;  // characters of its longest line
  int32_t length;       // characters of the page
  bool imageOnly;
  int32_t number;       // 1-based
};

// A document and its pages. The page table grows with the document, so a
// document of any length keeps all its pages.
struct DocDocument {
  std::string text;
  std::vector<DocPageRecord> pages;
};
DocDocument ParseDocument(const char* text, size_t size);

// Fonts of the page layout.
enum DocFont : int32_t { DocFontNormal = 0, DocFontBold = 1, DocFontItalic = 2, DocFontBoldItalic = 3, DocFontCaption = 4 };

struct DocTextRun {
  int32_t font;
  int32_t x, y;  // top left in the viewer
  std::string text;
};

// What the layout needs of the fonts: a text's width and a font's line
// advance (height plus external leading).
struct DocMeasure {
  std::function<int32_t(int32_t font, const std::string& text)> width;
  std::function<int32_t(int32_t font)> advance;
};

// The runs of one page: text in columns at x 31, 281 and 531 (232 wide)
// from y 131, moving to the next column past y 527, the second column
// below the picture when the page has one, and the caption.
std::vector<DocTextRun> DocLayoutPage(const DocDocument& document, int32_t pageIndex, const DocMeasure& measure);
