// Model formats: binary and text round trips, the exact text layout, and
// malformed text reported by line.
#include "arkpress/K7.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/arkpress/fixtures.h"

namespace {

using arkpress::K7TextError;

// Compares the bytes written before and after the trip through text, so no field-by-field
// comparison of the models is needed. This relies on the fixtures' floats surviving four decimals;
// a value that the text rounded would come back as different bytes.
TEST(K7Formats, EveryFormatRoundTripsThroughTextToIdenticalBinary) {
  const std::vector<std::pair<int, std::vector<uint8_t>>> images = {
      {1, arkpress::writeK7D(fixtures::SmallK7D())},
      {2, arkpress::writeK7P(fixtures::SmallK7P())},
      {3, arkpress::writeK7T(fixtures::SmallK7T())},
  };
  for (const auto& [type, binary] : images) {
    SCOPED_TRACE("model type " + std::to_string(type));
    std::string text;
    ASSERT_TRUE(arkpress::k7BinaryToText(type, binary, text));
    std::vector<uint8_t> back;
    K7TextError error;
    ASSERT_TRUE(arkpress::k7TextToBinary(type, text, back, error)) << error.line << ": " << error.message;
    EXPECT_EQ(back, binary);
  }
}

TEST(K7Formats, K7DTextLayout) {
  std::string text = arkpress::textK7D(fixtures::SmallK7D());
  // Each string is searched for on its own, so the spacing within a piece is fixed but the order
  // of the pieces is not. Face 2 has bitmap index 7 with only two bitmaps, hence "(null)".
  const char* expectedLines[] = {
      "NumVertices:      3\n",
      "NumFaces:      3\n",
      "NumBitmaps:      2\n",
      "NumEntities:      2\n",
      "// Vertex: X Y Z unused normalX normalY normalZ unused textureU textureV\n"
      "  0.5000  -1.2500   2.0000   1.0000   0.0000   1.0000   0.0000   0.0000   0.0625   0.7500\n",
      "Face[   0]:  0   1   2   0 // wing\n",
      "Face[   2]:  0   2   1   7 // (null)\n",
      "// Bitmaps\nBitmap[  0]:wing\nBitmap[  1]:fuselage\n",
      "Entity[  0]:                            root:   0.0000   1.5000  -2.0000   1.0000   0.1250   0.0000   "
      "3.1416      0     17     -1      1      2      0      3    0        5        0    65536\n",
      "Entity[  1]: a_name_of_thirty_one_characters:   0.0000",
  };
  for (const char* line : expectedLines) EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(K7Formats, K7TFaceWidthFollowsTheFlag) {
  // The offsets below are added up by hand from the fixture, so a change to its names, vertices or
  // block order has to be repeated here.
  std::vector<uint8_t> binary = arkpress::writeK7T(fixtures::SmallK7T());
  // Names, then M, then the object block: 2+2+1 counts, 2 vertices, flag, faces.
  size_t faces = 1 + 2 * 32 + 1 + 5 + 2 * 32 + 1;
  // The sum above gives 136, and the object's only face takes the three bytes 136 to 138, one for
  // each number.
  EXPECT_EQ(binary[faces], 3);
  EXPECT_EQ(binary[faces + 1], 200);
  EXPECT_EQ(binary[faces + 2], 7);
  // Past the object's 3 face bytes come the ground block's 5 bytes of counts, one 32-byte vertex
  // and the flag: 136 + 41 = 177.
  size_t ground = faces + 3 + 5 + 32 + 1;
  // The same face 3, 200, 7 as two-byte numbers, low byte first.
  const uint8_t wide[] = {3, 0, 200, 0, 7, 0};
  EXPECT_EQ(std::vector<uint8_t>(binary.begin() + static_cast<long>(ground), binary.begin() + static_cast<long>(ground) + 6),
            std::vector<uint8_t>(wide, wide + 6));
  std::string text = arkpress::textK7T(fixtures::SmallK7T());
  EXPECT_NE(text.find("??:      1\n\\\\ Start Record\nnumVertices:      2\nnumFaces:         1\nRecord:           3\n"),
            std::string::npos);
  EXPECT_NE(text.find("Face[  0]:    3  200    7\n\\\\ End Record\n"), std::string::npos);
}

TEST(K7Formats, MalformedTextIsReportedWithItsLine) {
  const std::string good = arkpress::textK7D(fixtures::SmallK7D());
  // Lines count from 1. Only the text up to the newline is replaced, so the lines after it keep
  // their numbers.
  auto replaceLine = [&](int number, const std::string& with) {
    std::string t = good;
    size_t at = 0;
    for (int i = 1; i < number; ++i) at = t.find('\n', at) + 1;
    t.replace(at, t.find('\n', at) - at, with);
    return t;
  };
  struct Case {
    const char* what;
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"count not a number", replaceLine(1, "NumVertices: three"), 1},
      {"vertex value missing", replaceLine(6, "1 2 3 4 5 6 7 8 9"), 6},
      {"vertex junk", replaceLine(7, "1 2 3 4 5 6 7 8 9 10x"), 7},
      {"bitmap index too large", replaceLine(10, "Face[   0]:  0   1   2 256 // x"), 10},
      {"vertex number out of range", replaceLine(11, "Face[   1]: 40000 1 2 0"), 11},
      {"name too long", replaceLine(14, "Bitmap[  0]:" + std::string(32, 'n')), 14},
      {"node value missing", replaceLine(17, "Entity[  0]:root: 1 2 3"), 17},
      {"text ends early", good.substr(0, good.rfind("Entity[  1]")), 18},
  };
  for (const Case& c : cases) {
    // A fresh model and error for each case, so that a line or message left by an earlier one
    // cannot satisfy the checks.
    arkpress::K7DModel m;
    K7TextError error;
    EXPECT_FALSE(arkpress::readTextK7D(c.text, m, error)) << c.what;
    EXPECT_EQ(error.line, c.line) << c.what;
    EXPECT_FALSE(error.message.empty()) << c.what;
  }
  // Huge counts are refused before anything is allocated for them.
  arkpress::K7PModel p;
  K7TextError error;
  EXPECT_FALSE(arkpress::readTextK7P("a: 0\nb: 0\nc: 2000000000\nd: 0\n", p, error));
}

TEST(K7Formats, DamagedBinaryIsRefused) {
  std::vector<uint8_t> d = arkpress::writeK7D(fixtures::SmallK7D());
  std::vector<uint8_t> p = arkpress::writeK7P(fixtures::SmallK7P());
  std::vector<uint8_t> t = arkpress::writeK7T(fixtures::SmallK7T());
  arkpress::K7DModel dm;
  arkpress::K7PModel pm;
  arkpress::K7TTile tm;
  // One byte short is enough for a refusal, even though everything before the last byte is intact.
  EXPECT_FALSE(arkpress::parseK7D(d.data(), d.size() - 1, dm));
  EXPECT_FALSE(arkpress::parseK7P(p.data(), p.size() - 1, pm));
  EXPECT_FALSE(arkpress::parseK7T(t.data(), t.size() - 1, tm));
  std::vector<uint8_t> negative = d;
  // Byte 3 is the high byte of the little-endian count, so 3 becomes 0x80000003, which is
  // -2147483645 as a signed number.
  negative[3] = 0x80;  // NumVertices below zero
  EXPECT_FALSE(arkpress::parseK7D(negative.data(), negative.size(), dm));
  std::vector<uint8_t> unterminated = d;
  // The bitmap names follow 16 bytes of counts, three 40-byte vertices and three 6-byte faces, at
  // 154. Filling all 32 bytes of the first name leaves no room for its terminating zero.
  size_t bitmaps = 16 + 40 * 3 + 6 * 3;
  std::fill(unterminated.begin() + static_cast<long>(bitmaps), unterminated.begin() + static_cast<long>(bitmaps) + 32, 'x');
  EXPECT_FALSE(arkpress::parseK7D(unterminated.data(), unterminated.size(), dm));
}

TEST(K7Formats, TypeByExtension) {
  // The results are the same type numbers that the text conversions take, with 0 for an unknown
  // extension. Only the part after the last point decides, so "model.K7D.bak" gives 0.
  EXPECT_EQ(arkpress::getK7Type("dir/P51D.K7D"), 1);
  EXPECT_EQ(arkpress::getK7Type("spit.K7P"), 2);
  EXPECT_EQ(arkpress::getK7Type("x001_y002.K7T"), 3);
  // The game finds names in any letter case, so the tool takes them so too.
  EXPECT_EQ(arkpress::getK7Type("spitfired.k7p"), 2);
  EXPECT_EQ(arkpress::getK7Type("x001_y002.k7T"), 3);
  EXPECT_EQ(arkpress::getK7Type("model.k7"), 0);
  EXPECT_EQ(arkpress::getK7Type("K7D"), 1);  // no point: the whole name counts
  EXPECT_EQ(arkpress::getK7Type("model.K7D.bak"), 0);
}

}  // namespace
