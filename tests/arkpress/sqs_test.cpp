// Archive format: type choice, member names, and both directory readers.
#include "arkpress/SQS.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/arkpress/fixtures.h"

namespace {

using arkpress::SQSEntity;

// For a .BMP name the first bytes refine the choice: a PNG head gives 5, a JFIF head 3 and a plain
// BM head 1. Extensions compare by case, so x.bmp stays 1 even with a PNG head, and e.dat gives 1
// where E.DAT gives 2. Only the last extension counts: A.DAT.GZ is 1.
TEST(SQSFormat, CompressionTypeByExtension) {
  uint8_t png[16] = {0x89, 'P', 'N', 'G'};
  uint8_t jfif[16] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
  uint8_t bmp[16] = {'B', 'M'};
  struct Case {
    const char* name;
    const uint8_t* head;
    int32_t type;
  } cases[] = {
      {"X.BMP", png, 5}, {"X.BMP", jfif, 3}, {"X.BMP", bmp, 1}, {"x.bmp", png, 1},
      {"A.RGN", bmp, 1}, {"Q.MIS", bmp, 2},  {"Q.MMD", bmp, 2}, {"E.DAT", bmp, 2},
      {"V.CSV", bmp, 2}, {"F.FLT", bmp, 2},  {"I.INF", bmp, 2}, {"T.TOC", bmp, 2},
      {"e.dat", bmp, 1}, {"M.K7D", bmp, 1},  {"NOEXT", bmp, 1}, {"A.DAT.GZ", bmp, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(arkpress::getCompressionType(c.name, c.head, 16), c.type) << c.name;
  // The letters sit in bytes 1 to 3, so a stated length of 2 ends inside them and the answer falls
  // back to 1, although the array itself holds the full mark.
  EXPECT_EQ(arkpress::getCompressionType("S.BMP", png, 2), 1);  // too short to hold "PNG"
}

TEST(SQSFormat, MemberNamesThatStayInsideTheFolder) {
  const std::string ok[] = {"A.DAT", "x001_y002.K7T", std::string(31, 'n'), "a.b.c"};
  // The name field in an entry is 32 bytes with its closing zero, so 31 characters fit and 32 do
  // not. The explicit length 5 keeps the zero byte inside the string, which a plain literal would
  // cut at "nul".
  const std::string bad[] = {"", std::string(32, 'n'), "../evil", "..", ".", "a/b", "a\\b",
                             "/etc", "C:evil", "tab\tname", std::string("nul\0x", 5), "del\x7f",
                             "two words.txt", " lead.txt"};
  for (const auto& n : ok) EXPECT_TRUE(arkpress::isSafeMemberName(n)) << n;
  for (const auto& n : bad) EXPECT_FALSE(arkpress::isSafeMemberName(n)) << n;
}

TEST(SQSFormat, OneMemberArchiveLayout) {
  std::vector<uint8_t> ten(10, 0xAB);
  std::vector<uint8_t> file = fixtures::BuildArchive({{"TEN.BIN", 0, ten}});
  // 16 bytes of header, one 48-byte entry and 10 bytes of data, so the data starts at 64.
  ASSERT_EQ(file.size(), 74u);
  std::vector<SQSEntity> game, tool;
  std::string error;
  ASSERT_TRUE(arkpress::readGameDirectory(file.data(), file.size(), file.size(), game));
  ASSERT_TRUE(arkpress::readToolDirectory(file.data(), file.size(), file.size(), tool, error)) << error;
  for (const auto* list : {&game, &tool}) {
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].offset, 64);
    EXPECT_EQ((*list)[0].storedSize, 10);
    EXPECT_EQ((*list)[0].name, "TEN.BIN");
    EXPECT_FALSE(arkpress::memberIsCompressed((*list)[0]));
  }
}

TEST(SQSFormat, DamagedDirectoriesAreRefused) {
  const std::vector<uint8_t> good = fixtures::BuildArchive(
      {{"A.DAT", 2, std::vector<uint8_t>(300, 'a')}, {"B.BIN", 0, std::vector<uint8_t>(5, 1)}});
  // Overwrites one 32-bit field in a copy, so each case differs from the good file in a single
  // value.
  auto patch = [&](size_t at, int32_t v) {
    std::vector<uint8_t> f = good;
    std::memcpy(f.data() + at, &v, 4);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool game, tool;  // accepted by each reader
  };
  // Entry 0 starts at 16 and entry 1 at 64; within an entry the size is at +4, the data offset at
  // +12 and the name at +16. The tool reader accepts a wrong count at byte 12, but both readers
  // need the first offset to fall on an entry boundary: 112 is 16 + 2 * 48, while 70 is not. The
  // cut at 100 falls inside entry 1, which ends at 112.
  const Case cases[] = {
      {"good", good, true, true},
      {"count zero", patch(12, 0), false, true},
      {"count past the file", patch(12, 100000), false, true},
      {"header word", patch(4, 2), false, true},
      {"second member past the end", patch(16 + 48 + 4, 1000), false, false},
      {"first offset inside an entry", patch(16 + 12, 70), false, false},
      {"first offset past the end", patch(16 + 12, 16 + 48 * 1000), false, false},
      {"negative size", patch(16 + 4, -5), false, false},
      {"offset into the directory", patch(16 + 48 + 12, 20), false, false},
      {"cut inside the directory", std::vector<uint8_t>(good.begin(), good.begin() + 100), false, false},
      {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 10), false, false},
  };
  for (const Case& c : cases) {
    std::vector<SQSEntity> entries;
    std::string error;
    EXPECT_EQ(arkpress::readGameDirectory(c.file.data(), c.file.size(), c.file.size(), entries), c.game) << c.what;
    EXPECT_EQ(arkpress::readToolDirectory(c.file.data(), c.file.size(), c.file.size(), entries, error), c.tool)
        << c.what;
    if (!c.tool) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
  std::vector<uint8_t> unterminated = good;
  // Fills the whole name field of entry 0, leaving no zero to end the name within its 32 bytes.
  std::memset(unterminated.data() + 16 + 16, 'x', 32);
  std::vector<SQSEntity> entries;
  std::string error;
  EXPECT_FALSE(arkpress::readToolDirectory(unterminated.data(), unterminated.size(), unterminated.size(), entries, error));
  EXPECT_FALSE(arkpress::readGameDirectory(unterminated.data(), unterminated.size(), unterminated.size(), entries));
}

TEST(SQSFormat, MemberCoding) {
  std::vector<uint8_t> text(4000, 'z'), stored, back;
  int32_t type = arkpress::kImplodeAscii;
  // The type goes in as a request and comes back as what was really used, so it must be set again
  // before each call.
  ASSERT_TRUE(arkpress::compressMember(text, type, stored));
  EXPECT_EQ(type, arkpress::kImplodeAscii);
  EXPECT_LT(stored.size(), text.size());
  EXPECT_TRUE(arkpress::expandMember(stored.data(), stored.size(), text.size(), back));
  EXPECT_EQ(back, text);
  EXPECT_FALSE(arkpress::expandMember(stored.data(), stored.size(), text.size() - 1, back));  // too long
  EXPECT_FALSE(arkpress::expandMember(stored.data(), stored.size(), text.size() + 1, back));  // too short
  std::vector<uint8_t> tiny = {1, 2, 3};
  type = arkpress::kImplodeBinary;
  ASSERT_TRUE(arkpress::compressMember(tiny, type, stored));
  // Three bytes cannot shrink, so the data is kept as it is and the type changes to match. A PNG
  // member is also kept as it is, but its type stays kPng.
  EXPECT_EQ(type, arkpress::kStored);
  EXPECT_EQ(stored, tiny);
  type = arkpress::kPng;
  ASSERT_TRUE(arkpress::compressMember(text, type, stored));
  EXPECT_EQ(type, arkpress::kPng);
  EXPECT_EQ(stored, text);
}

}  // namespace
