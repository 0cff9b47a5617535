/*
 * Checks how a line is cut into words and how a reader feeds lines from a file or a resource
 * source into that cutting. The two layers report the end differently: the tokenizer gives its
 * last word together with -1, whereas the reader returns 1 for every word and -1 only when no word
 * is left. Small helpers collect all words of a line or a source so that whole results can be
 * compared. The resource tests install a global source and must take it away again afterwards.
 */
#include "core/text/tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text/text_reader.h"
#include "tests/support/temp_path.h"

namespace {

struct Word {
  std::string text;
  bool nonNegative;
};

// Collects the words of one line along with the sign of each result. The tokenizer comes in by
// reference, so quotes, delimiters and symbols set by the caller apply here and remain afterwards.
std::vector<Word> Cut(Tokenizer& t, const char* line) {
  std::vector<Word> words;
  t.SetLine(line);
  char out[256];
  // The bound ends the loop even if the tokenizer never reports the end of the line.
  for (int guard = 0; guard < 100; ++guard) {
    // A negative result may or may not bring a word. The marker tells them apart: if it is still
    // there, the call wrote nothing.
    std::strcpy(out, "UNTOUCHED");
    int32_t r = t.NextToken(out);
    if (r < 0 && std::strcmp(out, "UNTOUCHED") == 0) break;  // already used up
    if (r < 0 && out[0] == 0) break;
    words.push_back({out, r >= 0});
    // A word that came with a negative result is the last one, so it is stored first and then the
    // loop ends.
    if (r < 0) break;
  }
  return words;
}

TEST(Tokenizer, WordsQuotesCommentsAndResults) {
  struct Case {
    const char* line;
    std::vector<Word> words;
  };
  // Delimiters behind a word do not count as more text, so "beta" comes with -1. A comment does
  // count: "word" is non-negative, and only the next call finds nothing.
  const Case cases[] = {
      // The second word ends the line: it comes with -1.
      {"  alpha  beta \n", {{"alpha", true}, {"beta", false}}},
      {"word // comment", {{"word", true}}},
      {"// only a comment", {}},
      {"   \t \n", {}},
      {"\"two words\" x", {{"two words", true}, {"x", false}}},
      {"\"\" next", {{"", true}, {"next", false}}},
      // Unterminated quote: the rest of the line, line feed included.
      {"\"open end\n", {{"open end\n", false}}},
      // Quotes and "//" inside a word are ordinary; a single "/" too.
      {"a\"b c//d / e", {{"a\"b", true}, {"c//d", true}, {"/", true}, {"e", false}}},
  };
  for (const Case& c : cases) {
    Tokenizer t;
    std::vector<Word> got = Cut(t, c.line);
    // Stops on a wrong count, since the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.words.size()) << c.line;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.words[i].text) << c.line;
      EXPECT_EQ(got[i].nonNegative, c.words[i].nonNegative) << c.line << " word " << i;
    }
  }
}

TEST(Tokenizer, UsedUpLineLeavesOutputUntouched) {
  Tokenizer t;
  char out[16];
  t.SetLine("last");
  // -1 alone does not mean that no word came; the caller has to look at the output too.
  EXPECT_EQ(t.NextToken(out), -1);
  EXPECT_STREQ(out, "last");
  std::strcpy(out, "keep");
  EXPECT_EQ(t.NextToken(out), -1);
  EXPECT_STREQ(out, "keep");
}

TEST(Tokenizer, KeepQuotes) {
  Tokenizer t;
  // The quotes stay in the word but still hold it together across the blank.
  t.keepQuotes = 1;
  std::vector<Word> got = Cut(t, "\"two words\" x");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "\"two words\"");
  EXPECT_EQ(got[1].text, "x");
}

TEST(Tokenizer, AddedDelimitersAndSymbols) {
  Tokenizer delims;
  ASSERT_EQ(delims.AddDelimiter(','), 1);
  ASSERT_EQ(delims.AddDelimiter('='), 1);
  // The comma and the equals sign in a row separate only once, so no empty word appears between
  // "b" and "3".
  std::vector<Word> a = Cut(delims, "a,b,=3");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].text, "a");
  EXPECT_EQ(a[1].text, "b");
  EXPECT_EQ(a[2].text, "3");

  Tokenizer symbols;
  // Unlike a delimiter, a symbol character ends the word before it and is then returned as a word
  // of its own.
  ASSERT_EQ(symbols.AddSymbolChar('='), 1);
  std::vector<Word> b = Cut(symbols, "a=b");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].text, "a");
  EXPECT_EQ(b[1].text, "=");
  EXPECT_TRUE(b[1].nonNegative);
  EXPECT_EQ(b[2].text, "b");

  // Removing the symbol again makes "a=b" one word.
  symbols.RemoveSymbolChar('=');
  std::vector<Word> c = Cut(symbols, "a=b");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].text, "a=b");
}

TEST(Tokenizer, SetCapacityAndRemoval) {
  Tokenizer t;
  // Only 26 different letters are added, so repeats take up places too; after 354 additions the
  // next is refused and the set stays unchanged.
  for (int i = 0; i < 354; ++i) ASSERT_EQ(t.AddSymbolChar(static_cast<char>('A' + i % 26)), 1) << i;
  std::string before = t.Symbols();
  EXPECT_EQ(t.AddSymbolChar('!'), 0);
  EXPECT_EQ(before, t.Symbols());

  // The removed character's place takes the last one.
  Tokenizer d;
  // The set starts as blank, tab, line feed, carriage return. Removing the blank moves the
  // carriage return to the front, so the order changes.
  d.RemoveDelimiter(' ');
  EXPECT_STREQ(d.Delimiters(), "\r\t\n");
  d.RemoveDelimiter('x');  // absent: nothing happens
  EXPECT_STREQ(d.Delimiters(), "\r\t\n");
  d.Reset();
  EXPECT_STREQ(d.Delimiters(), " \t\n\r");
}

TEST(Tokenizer, LongWordsAreCutToTheBuffer) {
  std::string line(600, 'w');
  line += " \"" + std::string(300, 'q') + "\" tail";
  Tokenizer t;
  t.SetLine(line.c_str());
  char small[9];
  std::memset(small, 'X', sizeof small);
  // Nine bytes hold eight letters and the terminator. The other 592 letters are dropped, not
  // handed out by the next call, which goes on to the quoted word.
  EXPECT_GE(t.NextToken(small, sizeof small), 0);
  EXPECT_STREQ(small, "wwwwwwww");
  EXPECT_GE(t.NextToken(small, sizeof small), 0);
  EXPECT_STREQ(small, "qqqqqqqq");
  EXPECT_EQ(t.NextToken(small, sizeof small), -1);
  EXPECT_STREQ(small, "tail");
}

// TextReader ------------------------------------------------------------

std::filesystem::path TempFile(const std::string& name, const std::string& content) {
  std::filesystem::path dir = UniqueTempPath("vh_text");
  std::filesystem::create_directories(dir);
  std::filesystem::path p = dir / name;
  // Binary mode keeps the line ends exactly as the test wrote them.
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

std::vector<std::string> AllTokens(TextReader& r) {
  std::vector<std::string> words;
  char out[256];
  while (r.NextToken(out) == 1) words.push_back(out);
  // At the end the reader must clear the output, unlike the tokenizer, which leaves it alone on a
  // used-up line.
  EXPECT_STREQ(out, "");
  return words;
}

TEST(TextReader, FileWordsOverLinesSkippingEmptyAndCommentLines) {
  auto p = TempFile("a.txt", "  one  two \r\n\n   \n// note\nthree // tail\n\"four five\" six");
  TextReader r;
  // The second argument chooses the source: 1 opens a file on disk, 0 asks the installed resource
  // source.
  ASSERT_EQ(r.Open(p.c_str(), 1), 1);
  EXPECT_EQ(AllTokens(r), (std::vector<std::string>{"one", "two", "three", "four five", "six"}));
  EXPECT_EQ(r.NextLine(), -1);
}

TEST(TextReader, LineDrivenReadingDropsTheRestOfALine) {
  auto p = TempFile("b.txt", "a b c\n\n// x\nd e\n");
  TextReader r;
  ASSERT_EQ(r.Open(p.c_str(), 1), 1);
  char out[64];
  ASSERT_EQ(r.NextLine(), 1);
  EXPECT_EQ(r.tokenizer.position, 0);
  EXPECT_EQ(r.NextToken(out), 1);
  EXPECT_STREQ(out, "a");
  // Drops "b c" and passes over the empty line and the comment line, so the next word is "d".
  ASSERT_EQ(r.NextLine(), 1);
  EXPECT_EQ(r.NextToken(out), 1);
  EXPECT_STREQ(out, "d");
  EXPECT_EQ(r.NextLine(), -1);
}

TEST(TextReader, OverlongFileLineArrivesAsTwoLines) {
  std::string longLine(3999, 'x');
  longLine[0] = 'A';
  longLine += "Btail\nnext\n";  // 3999 + 5 characters before the line feed
  auto p = TempFile("c.txt", longLine);
  TextReader r;
  ASSERT_EQ(r.Open(p.c_str(), 1), 1);
  // Room for the longest piece, 3999 characters, and its terminator. The line is cut there even in
  // the middle of a word, so "Btail" arrives as a separate word.
  char out[4000];
  ASSERT_EQ(r.NextToken(out, sizeof out), 1);
  EXPECT_EQ(std::strlen(out), 3999u);
  ASSERT_EQ(r.NextToken(out, sizeof out), 1);
  EXPECT_STREQ(out, "Btail");
  ASSERT_EQ(r.NextToken(out, sizeof out), 1);
  EXPECT_STREQ(out, "next");
  EXPECT_EQ(r.NextToken(out, sizeof out), -1);
}

TEST(TextReader, MissingSourcesFailToOpen) {
  TextReader r;
  EXPECT_EQ(r.Open("/nonexistent/folder/file.txt", 1), 0);
  SetTextResourceSource(nullptr, nullptr);
  EXPECT_EQ(r.Open("ANY.TXT", 0), 0);
  char out[8];
  // A reader with nothing open reports the end instead of failing in some other way.
  EXPECT_EQ(r.NextToken(out), -1);
}

// A resource source over a few named texts, counting releases.
int Releases = 0;
// Hands out a buffer the reader must give back through the release function. ZERO.TXT is built
// with an explicit length of 9, because a plain literal would stop at its zero byte.
char* LoadFixture(const char* name, int32_t* size) {
  std::string text;
  if (std::strcmp(name, "NOLF.TXT") == 0)
    text = "first line\nlast words";
  else if (std::strcmp(name, "ZERO.TXT") == 0)
    text = std::string("a\0b\n\n  \nc", 9);
  else
    return nullptr;
  // No terminator is added, so the reader has to rely on the size alone; NOLF.TXT also has no
  // final line feed to stop at.
  char* data = static_cast<char*>(std::malloc(text.size()));
  std::memcpy(data, text.data(), text.size());
  *size = static_cast<int32_t>(text.size());
  return data;
}
void FreeFixture(char* data) {
  ++Releases;
  std::free(data);
}

TEST(TextReader, ResourceLinesWithoutFinalLineFeedAndZeroBytes) {
  SetTextResourceSource(LoadFixture, FreeFixture);
  Releases = 0;
  {
    TextReader r;
    ASSERT_EQ(r.Open("NOLF.TXT", 0), 1);
    EXPECT_EQ(AllTokens(r), (std::vector<std::string>{"first", "line", "last", "words"}));
    // A zero byte ends a line like a line feed.
    ASSERT_EQ(r.Open("ZERO.TXT", 0), 1);
    EXPECT_EQ(Releases, 1);  // reopening released the first item
    EXPECT_EQ(AllTokens(r), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r.Open("MISSING.TXT", 0), 0);
  }
  // Two items were loaded and both are released once the reader is gone. The missing name loaded
  // nothing and so adds no release.
  EXPECT_EQ(Releases, 2);
  SetTextResourceSource(nullptr, nullptr);
}

TEST(TextReader, SkipToNextLine) {
  const char* text = "abc\ndef";
  EXPECT_EQ(SkipToNextLine(text), text + 4);
  // The same pointer comes back when no line feed follows, so a caller looping over lines must
  // treat an unmoved pointer as the end.
  EXPECT_EQ(SkipToNextLine(text + 4), text + 4);  // no line feed left
}

}  // namespace
