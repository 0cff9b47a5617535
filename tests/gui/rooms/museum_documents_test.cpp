// The museum's contents and document files: what they read into, checked
// against reference dumps of our own sample files, and the page layout with
// a font of fixed-width characters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gui/rooms/museum_documents.h"
#include "gui/rooms/museum_kiosk.h"

namespace {

std::string DataPath(const std::string& name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/museum/" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares with the reference dump; VARNHOLD_WRITE_REFERENCES=1 writes it.
void ExpectLikeReference(const std::string& dump, const std::string& name) {
  const std::string path = DataPath(name);
  if (std::getenv("VARNHOLD_WRITE_REFERENCES")) std::ofstream(path, std::ios::binary) << dump;
  EXPECT_EQ(dump, ReadAll(path)) << "reference " << path;
}

std::string Visible(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// Every character 6 pixels wide (captions 5); lines 18 pixels (captions 15).
DocMeasure FixedMeasure() {
  DocMeasure m;
  m.width = [](int32_t font, const std::string& t) { return int32_t(t.size()) * (font == DocFontCaption ? 5 : 6); };
  m.advance = [](int32_t font) { return font == DocFontCaption ? 15 : 18; };
  return m;
}

std::string DumpLayout(const DocDocument& d) {
  std::ostringstream out;
  for (size_t p = 0; p < d.pages.size(); ++p) {
    const DocPageRecord& r = d.pages[p];
    out << "page " << r.number << " image=" << (r.hasImage ? r.image : "-") << (r.imageOnly ? " alone" : "")
        << " length=" << r.length << " longest=" << r.longestLine << "\n";
    for (const DocTextRun& run : DocLayoutPage(d, int32_t(p), FixedMeasure()))
      out << "  font " << run.font << " at " << run.x << "," << run.y << " \"" << Visible(run.text) << "\"\n";
  }
  return out.str();
}

TEST(MuseumContents, TheSampleReadsIntoItsReference) {
  const std::string text = ReadAll(DataPath("sample.toc"));
  ASSERT_FALSE(text.empty());
  std::ostringstream out;
  for (const TocEntry& e : ParseToc(text.data(), text.size()))
    out << (e.section ? "section " : "item ") << e.id << " \"" << e.text << "\" file \"" << e.file << "\"\n";
  ExpectLikeReference(out.str(), "sample.toc.txt");
}

TEST(MuseumDocuments, TheSampleReadsAndLaysOutLikeItsReference) {
  const std::string text = ReadAll(DataPath("sample.doc"));
  ASSERT_FALSE(text.empty());
  ExpectLikeReference(DumpLayout(ParseDocument(text.data(), text.size())), "sample.doc.txt");
}

TEST(MuseumDocuments, NestedMarksSetBoldItalicAndTheSecondEndReturnsToNormal) {
  const std::string text = "[page]\nA [bold] [italic] word [end] b [end] c\n";
  const DocDocument d = ParseDocument(text.data(), text.size());
  const auto runs = DocLayoutPage(d, 0, FixedMeasure());
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].font, DocFontNormal);
  EXPECT_EQ(runs[1].text, "word");
  EXPECT_EQ(runs[1].font, DocFontBoldItalic);
  EXPECT_EQ(runs[2].font, DocFontBold);
  EXPECT_EQ(runs[3].font, DocFontNormal);
  // Each run starts where the one before it ended, on the same line.
  EXPECT_EQ(runs[1].x, 31 + 2 * 6);
  EXPECT_EQ(runs[1].y, runs[0].y);
}

TEST(MuseumDocuments, AWideCaptionTakesTwoLinesAtTheColumnsLeftEdge) {
  std::string text = "[page]\n[image] ps.bmp\n[caption]";
  for (int i = 0; i < 12; ++i) text += " word" + std::to_string(i);
  text += "\nBody.\n";
  const DocDocument d = ParseDocument(text.data(), text.size());
  const auto runs = DocLayoutPage(d, 0, FixedMeasure());
  ASSERT_GE(runs.size(), 3u);
  const DocTextRun& first = runs[runs.size() - 2];
  const DocTextRun& second = runs.back();
  EXPECT_EQ(first.font, DocFontCaption);
  EXPECT_EQ(first.x, 281);
  EXPECT_EQ(second.x, 281);
  EXPECT_EQ(first.y, 329 - 15);
  EXPECT_EQ(second.y, 329);
  EXPECT_LE(int32_t(first.text.size()) * 5, 232);
  EXPECT_EQ(first.text + " " + second.text,
            "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11");
}

// The page table grows with the document: a document of 25 pages keeps
// every page and the last one lays out its own text.
TEST(MuseumDocuments, ADocumentOfMoreThanNineteenPagesKeepsThemAll) {
  std::string text;
  for (int i = 1; i <= 25; ++i) text += "[page]\npage number " + std::to_string(i) + "\n";
  const DocDocument d = ParseDocument(text.data(), text.size());
  ASSERT_EQ(d.pages.size(), 25u);
  EXPECT_EQ(d.pages[24].number, 25);
  const auto runs = DocLayoutPage(d, 24, FixedMeasure());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "page number 25");
}

// A column full of lines moves to the next; on a page with a picture the
// second column starts below it; after the third the page stops.
TEST(MuseumDocuments, ColumnsFillTopToBottomAndTheSecondStartsBelowThePicture) {
  for (bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "with a picture" : "without");
    std::string text = picture ? "[page]\n[image] ps.bmp\n" : "[page]\n";
    for (int i = 0; i < 80; ++i) text += "line" + std::to_string(i) + "\n";
    const DocDocument d = ParseDocument(text.data(), text.size());
    const auto runs = DocLayoutPage(d, 0, FixedMeasure());
    ASSERT_FALSE(runs.empty());
    int32_t firstOfColumn2 = -1;
    for (const DocTextRun& r : runs) {
      EXPECT_LE(r.y, 527);
      if (r.x == 281 && firstOfColumn2 < 0) firstOfColumn2 = r.y;
    }
    EXPECT_EQ(firstOfColumn2, picture ? 18 * (220 / 18) + 131 : 131);
    EXPECT_EQ(runs.back().x, 531);
    EXPECT_LT(runs.size(), 80u);  // the rest does not fit
  }
}

TEST(MuseumDocuments, TheLargePictureIsTheNameWithItsFirstSDotChanged) {
  EXPECT_EQ(DocBigImageName("p47s.bmp"), "p47b.bmp");
  EXPECT_EQ(DocBigImageName("wings.s.bmp"), "wingb.s.bmp");
  EXPECT_EQ(DocBigImageName("plain.bmp"), "");
}

}  // namespace
