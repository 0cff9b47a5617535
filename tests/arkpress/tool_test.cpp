// Runs the arkpress program in temporary folders and checks its files,
// messages and exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "arkpress/K7.h"
#include "arkpress/SQS.h"
#include "tests/arkpress/fixtures.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that is missing or cannot be opened reads as empty, so a test that expects an empty
// result needs its own check that the file exists.
Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::string ReadText(const fs::path& p) {
  Bytes b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}
// Replaces the file if there is one. The folder must exist already, since the stream creates none.
void WriteBytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
void WriteText(const fs::path& p, const std::string& s) { WriteBytes(p, Bytes(s.begin(), s.end())); }

// The bytes depend only on the length and the seed, so a test can call this again with the same
// arguments to get the expected data instead of keeping a copy. They are meant for members that
// must not shrink.
Bytes Random(size_t n, uint32_t s) {
  Bytes b(n);
  for (auto& c : b) {
    s = s * 1103515245u + 12345u;
    // Takes bits 23 to 30 of the state, because the low bits of such a generator repeat after a
    // short cycle.
    c = static_cast<uint8_t>(s >> 23);
  }
  return b;
}
// Repeats a 15-byte line and cuts it at exactly n, so the data shrinks well and the letter tells
// one member from another. Text(900, 'a') is 60 whole lines; Text(2000, 'a') ends 5 bytes into its
// 134th.
Bytes Text(size_t n, char c) {
  std::string s;
  while (s.size() < n) s += std::string("line of ") + c + " text\n";
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

struct Outcome {
  int rc;
  std::string out, err;
};

class ArkpressTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this process and case: the case run alone and the whole
    // program run at the same time under ctest.
    dir_ = UniqueTempPath("arkpress");
    // Clears what an earlier run under the same path may have left, since the tests assert that
    // certain files do not exist.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in the test's folder with stdin from /dev/null.
  Outcome Arkpress(const std::string& args) {
    // The arguments go to the shell unquoted and are split there, so a test that passes a name
    // with a blank must add its own quotes. Relative paths in them are taken from the test's
    // folder because of the cd.
    std::string cmd = "cd '" + dir_.string() + "' && '" ARKPRESS_PROGRAM "' " + args +
                      " > out.txt 2> err.txt < /dev/null; echo $? > rc.txt";
    // The last command is the echo, so this status is 0 even when the program fails. It only shows
    // that the shell did its work; the program's own exit code travels through rc.txt.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    Outcome r{std::atoi(ReadText(dir_ / "rc.txt").c_str()), ReadText(dir_ / "out.txt"), ReadText(dir_ / "err.txt")};
    // The three capture files are read first and then removed, so they do not mix with the files
    // the program leaves in the folder.
    fs::remove(dir_ / "out.txt");
    fs::remove(dir_ / "err.txt");
    fs::remove(dir_ / "rc.txt");
    return r;
  }

  // Uses the game reader, which is the stricter one about the header and the count, so every
  // archive listed here is also checked to be one that this reader accepts.
  std::vector<arkpress::SQSEntity> Directory(const std::string& archive) {
    Bytes file = ReadBytes(dir_ / archive);
    std::vector<arkpress::SQSEntity> entries;
    std::string error;
    EXPECT_TRUE(arkpress::readGameDirectory(file.data(), file.size(), file.size(), entries)) << archive;
    return entries;
  }

  // The expanded data of a member, read straight from the archive.
  Bytes MemberData(const std::string& archive, const std::string& name) {
    // Reads the file a second time beside Directory(), and relies on that reader having refused
    // offsets and sizes that run outside the file before the pointer below is formed.
    Bytes file = ReadBytes(dir_ / archive);
    for (const auto& e : Directory(archive)) {
      if (e.name != name) continue;
      const uint8_t* at = file.data() + e.offset;
      if (!arkpress::memberIsCompressed(e)) return Bytes(at, at + e.storedSize);
      Bytes out;
      // The unpacked size from the entry must match exactly, so a wrong size in the directory
      // fails here even if the stream itself is good.
      EXPECT_TRUE(arkpress::expandMember(at, static_cast<size_t>(e.storedSize), static_cast<size_t>(e.unpackedSize), out));
      return out;
    }
    // Names compare exactly, so a member stored under another case also ends here. The empty
    // result lets the caller's comparison go on without stopping the test.
    ADD_FAILURE() << name << " not in " << archive;
    return {};
  }

  // No work file of a rebuild is left beside the archives or in the
  // current folder (the test's folder is both).
  void ExpectNoWorkFilesLeft() {
    // Looks at this one level only, not in subfolders such as src or store. Tests that work there
    // check those folders themselves.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      EXPECT_FALSE(name == "tmp.SQS" || (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)) << name;
    }
  }

  // The size of an archive without gaps or leftovers: header, entries, then the stored data end to
  // end. One member of 10 bytes gives 16 + 48 + 10 = 74. Comparing it with the real file size
  // shows stale bytes that the directory would not reveal.
  size_t ExpectedSize(const std::vector<arkpress::SQSEntity>& entries) {
    size_t n = 16 + 48 * entries.size();
    for (const auto& e : entries) n += static_cast<size_t>(e.storedSize);
    return n;
  }

  fs::path dir_;
};

TEST_F(ArkpressTool, PacksAOneMemberArchive) {
  fs::create_directories(dir_ / "src");
  WriteBytes(dir_ / "src/TEN.BIN", Random(10, 1));
  // A catalog line holds size, type and name. The size here is 0 although the file has 10 bytes,
  // and the entry must still say 10, so packing takes the size from the file.
  WriteText(dir_ / "src/catalog.dat", "0 1 TEN.BIN\n");
  Outcome r = Arkpress("-p one.sqs src");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out,
            "\nReading catalog...Compressing TEN.BIN\nDone\n\nPacking files...\nPacking TEN.BIN, 10 bytes\nDone\n");
  EXPECT_EQ(r.err, "");
  Bytes file = ReadBytes(dir_ / "one.sqs");
  ASSERT_EQ(file.size(), 74u);
  // Four little-endian 32-bit words: 16, 1, 1, 1. The last one, at byte 12, is the member count.
  const Bytes header = {16, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), header);
  auto entries = Directory("one.sqs");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].offset, 64);
  EXPECT_EQ(entries[0].compressionType, 0);  // ten random bytes do not shrink
  EXPECT_EQ(entries[0].storedSize, 10);
  EXPECT_EQ(entries[0].unpackedSize, 10);
  // The compressed work copy is made beside the source as xcmp_ plus the name, and must be gone
  // after a good run.
  EXPECT_FALSE(fs::exists(dir_ / "src/xcmp_TEN.BIN"));
}

TEST_F(ArkpressTool, UnpackThenPackKeepsTheMembersAndModelsTravelAsTextInAnyCase) {
  const Bytes k7d = arkpress::writeK7D(fixtures::SmallK7D());
  const Bytes k7p = arkpress::writeK7P(fixtures::SmallK7P());
  const Bytes k7t = arkpress::writeK7T(fixtures::SmallK7T());
  // The names mix upper and lower case and the model types mix compressed and stored, since
  // conversion to text must depend on neither. RAND.BIN is the counterpart: data that has to come
  // through unconverted.
  WriteBytes(dir_ / "orig.sqs", fixtures::BuildArchive({{"Q.MIS", 2, Text(3000, 'q')},
                                                        {"PLANE.K7D", 1, k7d},
                                                        {"RAND.BIN", 1, Random(500, 4)},
                                                        {"spit.k7p", 1, k7p},
                                                        {"x001_y001.k7t", 1, k7t},
                                                        {"STORED.K7D", 0, k7d}}));
  Outcome u = Arkpress("-u orig.sqs work");
  ASSERT_EQ(u.rc, 0) << u.err;
  EXPECT_EQ(u.err, "");
  EXPECT_NE(u.out.find("\nReading table of contents...Done\n\nExtracting files...\nDecompressing Q.MIS\n"
                       "Writing Q.MIS, "),
            std::string::npos);
  const Bytes orig = ReadBytes(dir_ / "orig.sqs");
  // The 16 header bytes are kept in the folder exactly as they were in the archive.
  EXPECT_EQ(ReadBytes(dir_ / "work/header.dat"), Bytes(orig.begin(), orig.begin() + 16));
  EXPECT_EQ(ReadText(dir_ / "work/PLANE.K7D"), arkpress::textK7D(fixtures::SmallK7D()));
  EXPECT_EQ(ReadText(dir_ / "work/spit.k7p"), arkpress::textK7P(fixtures::SmallK7P()));
  EXPECT_EQ(ReadText(dir_ / "work/x001_y001.k7t"), arkpress::textK7T(fixtures::SmallK7T()));
  EXPECT_EQ(ReadText(dir_ / "work/STORED.K7D"), arkpress::textK7D(fixtures::SmallK7D()));
  EXPECT_EQ(ReadBytes(dir_ / "work/Q.MIS"), Text(3000, 'q'));

  Outcome p = Arkpress("-p again.sqs work");
  ASSERT_EQ(p.rc, 0) << p.err;
  auto before = Directory("orig.sqs");
  auto after = Directory("again.sqs");
  ASSERT_EQ(after.size(), before.size());
  // Order, names, types and unpacked sizes must survive the round trip. For the models the
  // unpacked size is that of the binary form, not of the text lying in the folder.
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].compressionType, before[i].compressionType) << before[i].name;
    EXPECT_EQ(after[i].unpackedSize, before[i].unpackedSize) << before[i].name;
  }
  // The text is turned back into the very same bytes, so reading and writing a model through text
  // loses nothing for these fixtures.
  EXPECT_EQ(MemberData("again.sqs", "PLANE.K7D"), k7d);
  EXPECT_EQ(MemberData("again.sqs", "spit.k7p"), k7p);
  EXPECT_EQ(MemberData("again.sqs", "x001_y001.k7t"), k7t);
  EXPECT_EQ(MemberData("again.sqs", "RAND.BIN"), Random(500, 4));
  // The text in the folder is untouched by packing; no work file is left.
  EXPECT_EQ(ReadText(dir_ / "work/PLANE.K7D"), arkpress::textK7D(fixtures::SmallK7D()));
  for (const auto& entry : fs::directory_iterator(dir_ / "work")) {
    EXPECT_NE(entry.path().filename().string().rfind("xcmp_", 0), 0u) << entry.path();
  }
  ExpectNoWorkFilesLeft();
}

TEST_F(ArkpressTool, CatalogTypeDecidesAndMembersThatDoNotShrinkAreStored) {
  fs::create_directories(dir_ / "src");
  WriteBytes(dir_ / "src/A.DAT", Text(2000, 'a'));
  WriteBytes(dir_ / "src/R.BIN", Random(300, 9));
  WriteBytes(dir_ / "src/PLAIN.DAT", Text(2000, 'p'));
  // PLAIN.DAT asks for type 0 although its extension alone would give 2, so the catalog wins over
  // the extension. R.BIN asks for 1 but holds random bytes, so it ends as 0.
  WriteText(dir_ / "src/catalog.dat", "0 2 A.DAT\n0 1 R.BIN\n0 0 PLAIN.DAT\n");
  ASSERT_EQ(Arkpress("-p t.sqs src").rc, 0);
  auto e = Directory("t.sqs");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].compressionType, 2);
  EXPECT_LT(e[0].storedSize, e[0].unpackedSize);
  EXPECT_EQ(e[1].compressionType, 0);
  EXPECT_EQ(e[1].storedSize, 300);
  EXPECT_EQ(e[2].compressionType, 0);
  EXPECT_EQ(e[2].storedSize, 2000);
  EXPECT_EQ(ReadBytes(dir_ / "t.sqs").size(), ExpectedSize(e));
  ASSERT_EQ(Arkpress("-t t.sqs cat").rc, 0);
  // The catalog written from the archive carries the real unpacked sizes and the types actually
  // used: R.BIN now says 0, not the 1 that was asked for.
  EXPECT_EQ(ReadText(dir_ / "cat/catalog.dat"), "2000 2 A.DAT\n300 0 R.BIN\n2000 0 PLAIN.DAT\n");
}

TEST_F(ArkpressTool, AddPlacesMembersBesideTheirExtension) {
  Bytes png = Text(3000, 'i');
  // Only bytes 1 to 3 are changed and the rest stays repetitive text. The data would therefore
  // shrink if it were compressed, which makes the two size checks on P.BMP and low.bmp meaningful.
  png[1] = 'P', png[2] = 'N', png[3] = 'G';
  WriteBytes(dir_ / "a.sqs", fixtures::BuildArchive({{"A.DAT", 2, Text(900, 'a')},
                                                     {"C.DAT", 2, Text(900, 'c')},
                                                     {"X.BMP", 1, Text(700, 'x')}}));
  fs::create_directories(dir_ / "src");
  WriteBytes(dir_ / "src/B.DAT", Text(800, 'b'));
  WriteBytes(dir_ / "src/D.TXT", Text(600, 'd'));
  WriteBytes(dir_ / "src/P.BMP", png);
  WriteBytes(dir_ / "src/low.bmp", png);
  Outcome r = Arkpress("-a -f B.DAT a.sqs src");
  ASSERT_EQ(r.rc, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "\nReading table of contents...Done\nCompressing B.DAT\n\nRepacking...Done\n");
  // The capital forms of the options work the same way.
  ASSERT_EQ(Arkpress("-A -F D.TXT a.sqs src").rc, 0);
  ASSERT_EQ(Arkpress("-a -f P.BMP a.sqs src").rc, 0);
  ASSERT_EQ(Arkpress("-a -f low.bmp a.sqs src").rc, 0);
  auto e = Directory("a.sqs");
  std::vector<std::string> names;
  for (const auto& x : e) names.push_back(x.name);
  // B.DAT lands between A.DAT and C.DAT, so a new member does not go to the end of its group;
  // P.BMP lands behind X.BMP, so the group is not sorted by name either. D.TXT has no peer and
  // goes last. low.bmp follows it, because .bmp and .BMP count as different extensions.
  EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "B.DAT", "C.DAT", "X.BMP", "P.BMP", "D.TXT", "low.bmp"}));
  // The same bytes get type 5 and stay whole under P.BMP, but get type 1 and shrink under low.bmp,
  // where the PNG mark is not looked at.
  EXPECT_EQ(e[4].compressionType, 5);
  EXPECT_EQ(e[4].storedSize, e[4].unpackedSize);
  EXPECT_EQ(e[6].compressionType, 1);
  EXPECT_LT(e[6].storedSize, e[6].unpackedSize);
  EXPECT_EQ(ReadBytes(dir_ / "a.sqs").size(), ExpectedSize(e));
  EXPECT_EQ(MemberData("a.sqs", "B.DAT"), Text(800, 'b'));
  EXPECT_EQ(MemberData("a.sqs", "C.DAT"), Text(900, 'c'));
  EXPECT_EQ(MemberData("a.sqs", "X.BMP"), Text(700, 'x'));
  // The first 23 characters are exactly the first two lines without the last line break. Adding
  // also rewrites the catalog in the source folder, with the new member in its archive position.
  EXPECT_EQ(ReadText(dir_ / "src/catalog.dat").substr(0, 23), "900 2 A.DAT\n800 2 B.DAT");
  ExpectNoWorkFilesLeft();

  // Adding a member that exists already replaces it.
  WriteBytes(dir_ / "src/B.DAT", Text(1500, 'B'));
  r = Arkpress("-a -f B.DAT a.sqs src");
  EXPECT_EQ(r.rc, 0);
  EXPECT_NE(r.out.find("\nWarning: File B.DAT already exists in the archive; repacking\n"), std::string::npos);
  EXPECT_EQ(MemberData("a.sqs", "B.DAT"), Text(1500, 'B'));
  // Still seven members: the entry was replaced in place of a second one with the same name.
  EXPECT_EQ(Directory("a.sqs").size(), 7u);
}

TEST_F(ArkpressTool, ReplacingOneMemberRebuildsTheArchive) {
  WriteBytes(dir_ / "s.sqs", fixtures::BuildArchive({{"A.DAT", 2, Text(900, 'a')},
                                                     {"M.BIN", 0, Random(100, 2)},
                                                     {"Z.DAT", 2, Text(900, 'z')}}));
  fs::create_directories(dir_ / "src");
  // The new data is longer than the old, 333 bytes against 100, so everything behind it has to
  // move. Z.DAT is checked afterwards to show that its entry followed its data.
  WriteBytes(dir_ / "src/M.BIN", Random(333, 3));
  WriteBytes(dir_ / "src/Z.DAT", Text(5000, 'Z'));
  Outcome r = Arkpress("-p -f M.BIN s.sqs src");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "\nReading table of contents...Done\nCompressing M.BIN\n\nRepacking...Done\n");
  // With no member behind it, the last one is the edge case for copying the rest of the archive.
  ASSERT_EQ(Arkpress("-p -f Z.DAT s.sqs src").rc, 0);  // the last member
  auto e = Directory("s.sqs");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(ReadBytes(dir_ / "s.sqs").size(), ExpectedSize(e));
  EXPECT_EQ(e[1].unpackedSize, 333);
  EXPECT_EQ(e[2].unpackedSize, 5000);
  EXPECT_EQ(MemberData("s.sqs", "A.DAT"), Text(900, 'a'));
  EXPECT_EQ(MemberData("s.sqs", "M.BIN"), Random(333, 3));
  EXPECT_EQ(MemberData("s.sqs", "Z.DAT"), Text(5000, 'Z'));

  // No source file has this name yet, so the missing source is what gets reported. Once src/m.bin
  // exists, the same command gets as far as the directory and fails there, because the archive
  // holds only M.BIN.
  r = Arkpress("-p -f m.bin s.sqs src");  // names compare exactly
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.out.find("\nError: Could not open source file ("), std::string::npos);
  WriteBytes(dir_ / "src/m.bin", Random(10, 1));
  r = Arkpress("-p -f m.bin s.sqs src");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.out.find("\nError: Could not find record (m.bin); check record name and case\n\n"), std::string::npos);
  ExpectNoWorkFilesLeft();
}

TEST_F(ArkpressTool, UsageAndExitCodes) {
  const std::string program = ARKPRESS_PROGRAM;
  const std::string usage = "\n\nUsage: " + program + " -u|-p|-a [-f filename] SQSfilename outputDirectory\n\n";
  // Each of these lacks an operand or has one too many for its options, or uses an unknown mode.
  // Exit code 255 keeps wrong usage apart from a run that failed, which gives 1, and the usage
  // text goes to the error stream only.
  for (const char* args : {"", "-u", "-x a b", "-a -f N.DAT a.sqs", "-a N.DAT a.sqs out", "-u -f N a.sqs", "-p a.sqs"}) {
    Outcome r = Arkpress(args);
    EXPECT_EQ(r.rc, 255) << args;
    EXPECT_EQ(r.err, usage) << args;
    EXPECT_EQ(r.out, "") << args;
  }
  Outcome r = Arkpress("-u missing.sqs out");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "\n\nError: Could not open (missing.sqs)\n\n");
  EXPECT_EQ(r.out.find("Press any key"), std::string::npos);  // no terminal: no wait
  r = Arkpress("-p new.sqs nofolder");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "\n\nError: Could not open catalog (nofolder/catalog.dat)\n\n");

  WriteBytes(dir_ / "a.sqs", fixtures::BuildArchive({{"A.DAT", 2, Text(900, 'a')}}));
  // A name the archive does not hold: the warning, the catalog, success.
  r = Arkpress("-u -f NOPE.DAT a.sqs out");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out,
            "\nReading table of contents...Done\n\nExtracting files...\nDone\n\nWarning: Specified file could not be "
            "found in archive (NOPE.DAT), no records written");
  EXPECT_EQ(ReadText(dir_ / "out/catalog.dat"), "900 2 A.DAT\n");
  EXPECT_FALSE(fs::exists(dir_ / "out/A.DAT"));
  // Names the member by its exact case while the options are in capitals: only the options ignore
  // case.
  r = Arkpress("-U -F A.DAT a.sqs out");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(ReadBytes(dir_ / "out/A.DAT"), Text(900, 'a'));
}

TEST_F(ArkpressTool, HostileOrDamagedArchivesAreRefused) {
  // The output folder lies one level down, so that "../escape.txt" would land in inner/ and still
  // inside the test's folder, where the checks can see it.
  fs::create_directories(dir_ / "inner");
  struct Case {
    const char* what;
    std::string name;
  } cases[] = {{"parent", "../escape.txt"}, {"absolute", "/tmp/escape.txt"}, {"backslash", "..\\escape.txt"},
               {"drive", "C:escape.txt"}, {"control", "a\nb"}};
  for (const Case& c : cases) {
    // The bad name comes second, behind a good one, so a check of the first member alone would not
    // be enough.
    WriteBytes(dir_ / "h.sqs", fixtures::BuildArchive({{"OK.TXT", 0, Text(10, 'o')}, {c.name, 0, Text(20, 'e')}}));
    Outcome r = Arkpress("-u h.sqs inner/out");
    EXPECT_EQ(r.rc, 1) << c.what;
    EXPECT_NE(r.err.find("Error: Invalid member name ("), std::string::npos) << c.what;
    EXPECT_NE(r.err.find("\nAborting...\n"), std::string::npos) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "inner/escape.txt")) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "escape.txt")) << c.what;
  }
  Bytes damaged = fixtures::BuildArchive({{"A.DAT", 2, Text(900, 'a')}});
  // The directory stays intact, but the entry now promises five bytes more than the file holds.
  damaged.resize(damaged.size() - 5);  // the member runs past the end
  WriteBytes(dir_ / "d.sqs", damaged);
  Outcome r = Arkpress("-u d.sqs out");
  EXPECT_EQ(r.rc, 1);
  // A search from the back that may start only at position 0 is a test of the beginning; the
  // detail after the colon is left open.
  EXPECT_EQ(r.err.rfind("\n\nError: Damaged table of contents in (d.sqs): ", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "out")) << "a refused archive leaves no folder or header.dat";
  r = Arkpress("-t d.sqs out");
  EXPECT_EQ(r.rc, 1);

  // Damaged members (a corrupt stream, model data that does not read) are
  // reported, get no file and no catalog line; the rest unpacks, and the
  // folder packs again as it stands.
  Bytes model = arkpress::writeK7D(fixtures::SmallK7D());
  // Each member stands for one case: A.DAT gets a broken stream below, cut.k7d has a valid entry
  // but a model that is seven bytes short, and the other three must come out whole although
  // damaged ones stand before them.
  Bytes corrupt = fixtures::BuildArchive({{"A.DAT", 2, Text(900, 'a')},
                                          {"B.DAT", 2, Text(800, 'b')},
                                          {"cut.k7d", 0, Bytes(model.begin(), model.end() - 7)},
                                          {"whole.k7d", 1, model},
                                          {"typed.k7d", 4, model}});
  // Called at once, to find where A.DAT's data starts while the archive is still unharmed.
  auto entries = [&] {
    std::vector<arkpress::SQSEntity> list;
    EXPECT_TRUE(arkpress::readGameDirectory(corrupt.data(), corrupt.size(), corrupt.size(), list));
    return list;
  }();
  // Flips two bytes inside the compressed data and leaves the directory alone, so the archive
  // opens normally and the damage shows only when the member is expanded.
  corrupt[size_t(entries[0].offset) + 2] ^= 0xFF;
  corrupt[size_t(entries[0].offset) + 3] ^= 0xFF;
  WriteBytes(dir_ / "c.sqs", corrupt);
  r = Arkpress("-u c.sqs cout");
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_NE(r.err.find("\n\nError: Damaged member (A.DAT): its compressed data does not expand"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\n\nError: Damaged member (cut.k7d): its model data does not convert to text"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "cout/A.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "cout/cut.k7d"));
  EXPECT_EQ(ReadBytes(dir_ / "cout/B.DAT"), Text(800, 'b'));
  EXPECT_EQ(ReadText(dir_ / "cout/whole.k7d"), arkpress::textK7D(fixtures::SmallK7D()));
  // A model member of any type travels as text, so pack can take it back.
  EXPECT_EQ(ReadText(dir_ / "cout/typed.k7d"), arkpress::textK7D(fixtures::SmallK7D()));
  // The two damaged members have no line. If they had one, the pack further down would look for
  // files that were never written.
  EXPECT_EQ(ReadText(dir_ / "cout/catalog.dat"), "800 2 B.DAT\n" + std::to_string(model.size()) + " 1 whole.k7d\n" +
                                                     std::to_string(model.size()) + " 4 typed.k7d\n");
  // Asking for the damaged member by name must fail too, and not end like a name that is not
  // found, which counts as success.
  r = Arkpress("-u -f A.DAT c.sqs one");
  EXPECT_EQ(r.rc, 1);
  EXPECT_FALSE(fs::exists(dir_ / "one/A.DAT"));
  r = Arkpress("-p back.sqs cout");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(MemberData("back.sqs", "whole.k7d"), model);
  EXPECT_EQ(MemberData("back.sqs", "typed.k7d"), model);

  // Names of the tool's own files would be overwritten by them: refused.
  for (const char* reserved : {"catalog.dat", "HEADER.DAT", "xcmp_A.DAT"}) {
    WriteBytes(dir_ / "r.sqs", fixtures::BuildArchive({{reserved, 0, Text(10, 'r')}, {"A.DAT", 0, Text(10, 'a')}}));
    r = Arkpress("-u r.sqs rout");
    EXPECT_EQ(r.rc, 1) << reserved;
    EXPECT_NE(r.err.find(std::string("Error: Invalid member name (") + reserved + "); the tool keeps its own files"),
              std::string::npos)
        << r.err;
  }

  // A name with a blank could not come back through the catalog: refused.
  WriteBytes(dir_ / "b.sqs", fixtures::BuildArchive({{"two words.txt", 0, Text(10, 'w')}}));
  r = Arkpress("-u b.sqs bout");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("Error: Invalid member name (two words.txt)"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "bout/two words.txt"));
  WriteText(dir_ / "cout/my notes.txt", "notes");
  // The inner quotes make the shell pass the name as one argument. The source file exists, so it
  // is the name that gets refused, and the archive keeps its three members.
  r = Arkpress("-a -f 'my notes.txt' back.sqs cout");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("Error: Invalid member name (my notes.txt)"), std::string::npos) << r.err;
  EXPECT_EQ(Directory("back.sqs").size(), 3u);
}

// The new archive is built beside the old one and renamed over it: a failed
// write (here: the file-size limit, as on a full disk) leaves the old archive
// whole and says what failed; a symbolic link keeps pointing at the archive.
TEST_F(ArkpressTool, AFailedWriteLeavesTheOldArchiveWhole) {
  fs::create_directories(dir_ / "src");
  fs::create_directories(dir_ / "store");
  WriteBytes(dir_ / "src/R1.BIN", Random(3000, 1));
  WriteBytes(dir_ / "src/R2.BIN", Random(3000, 2));
  WriteBytes(dir_ / "src/R3.BIN", Random(3000, 3));
  // R3.BIN is left out of the catalog, so the archive starts with two members and the add case has
  // something new to bring.
  WriteText(dir_ / "src/catalog.dat", "0 0 R1.BIN\n0 0 R2.BIN\n");
  ASSERT_EQ(Arkpress("-p store/a.sqs src").rc, 0);
  const Bytes before = ReadBytes(dir_ / "store/a.sqs");
  // Lists the folder of the archive, where a half-built replacement would be left. One expected
  // name means the order of the listing does not matter.
  auto onlyTheArchive = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "store")) names.push_back(entry.path().filename().string());
    return names;
  };

  // Each member's work file fits under the limit, an archive of two does not.
  const std::string limited = "sh -c \"trap '' XFSZ; ulimit -f 9; exec '" ARKPRESS_PROGRAM "' \\$@\" -- ";
  struct Case {
    const char* what;
    std::string args;
  } cases[] = {{"pack", "-p store/a.sqs src"},
               {"replace", "-p -f R1.BIN store/a.sqs src"},
               {"add", "-a -f R3.BIN store/a.sqs src"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built by hand because the limit has to be set in a shell in front of the program. Without an
    // echo at the end, the status is the program's own.
    std::string cmd = "cd '" + dir_.string() + "' && " + limited + c.args + " > out.txt 2> err.txt < /dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    std::string err = ReadText(dir_ / "err.txt");
    EXPECT_NE(err.find("Error: Could not write SQS file (store/a.sqs): writing the new archive: "), std::string::npos)
        << err;
    EXPECT_NE(err.find("; the archive is unchanged"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(dir_ / "store/a.sqs"), before);
    EXPECT_EQ(onlyTheArchive(), std::vector<std::string>{"a.sqs"});
  }

  // Without the limit the same runs go through a link to the archive.
  fs::create_symlink(dir_ / "store/a.sqs", dir_ / "link.sqs");
  ASSERT_EQ(Arkpress("-a -f R3.BIN link.sqs src").rc, 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.sqs"));
  EXPECT_EQ(Directory("store/a.sqs").size(), 3u);
  EXPECT_EQ(MemberData("store/a.sqs", "R3.BIN"), Random(3000, 3));
  WriteBytes(dir_ / "src/R1.BIN", Random(100, 9));
  ASSERT_EQ(Arkpress("-p -f R1.BIN link.sqs src").rc, 0);
  EXPECT_EQ(MemberData("store/a.sqs", "R1.BIN"), Random(100, 9));
  EXPECT_EQ(onlyTheArchive(), std::vector<std::string>{"a.sqs"});
  // The folder that holds the link is checked as well as the one that holds the archive.
  ExpectNoWorkFilesLeft();
}

// A member that does not fit on the disk (here: the file-size limit) is
// named with the system's reason, and no part of it is left.
TEST_F(ArkpressTool, AFullDiskOnUnpackSaysWhyAndLeavesNoPartOfTheMember) {
  // Under the limit of 4608 bytes the first member fits and the second, with 20000, fails part of
  // the way through. Both are stored, so their sizes on disk are known. The archive is written by
  // the test itself, outside the limit.
  WriteBytes(dir_ / "a.sqs", fixtures::BuildArchive({{"SMALL.BIN", 0, Random(100, 1)}, {"BIG.BIN", 0, Random(20000, 2)}}));
  const std::string cmd = "cd '" + dir_.string() + "' && sh -c \"trap '' XFSZ; ulimit -f 9; exec '" ARKPRESS_PROGRAM
                          "' -u a.sqs out\" > out.txt 2> err.txt < /dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  const std::string err = ReadText(dir_ / "err.txt");
  // "File too large" is the system's text for the error that a write past the limit gives.
  EXPECT_NE(err.find("Error: Could not write file (out/BIG.BIN): File too large"), std::string::npos) << err;
  // Members finished before the failure stay; only the unfinished one is removed.
  EXPECT_EQ(ReadBytes(dir_ / "out/SMALL.BIN"), Random(100, 1));
  EXPECT_FALSE(fs::exists(dir_ / "out/BIG.BIN"));
}

TEST_F(ArkpressTool, WorkFilesOfOthersAndMalformedModelsStopTheRun) {
  WriteBytes(dir_ / "s.sqs", fixtures::BuildArchive({{"A.DAT", 2, Text(900, 'a')}}));
  const Bytes archiveBefore = ReadBytes(dir_ / "s.sqs");
  fs::create_directories(dir_ / "src");
  WriteBytes(dir_ / "src/A.DAT", Text(100, 'n'));
  // Takes the very name that packing A.DAT would use for its work file. The run must stop and keep
  // this content, since nothing shows that the file is the tool's own to overwrite or delete.
  WriteText(dir_ / "src/xcmp_A.DAT", "mine");
  Outcome r;
  WriteText(dir_ / "src/catalog.dat", "0 2 A.DAT\n");
  r = Arkpress("-p s.sqs src");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(ReadText(dir_ / "src/xcmp_A.DAT"), "mine");
  EXPECT_EQ(ReadBytes(dir_ / "s.sqs"), archiveBefore);
  // Clears the way so that the second run gets past A.DAT and reaches the model.
  fs::remove(dir_ / "src/xcmp_A.DAT");

  std::string text = arkpress::textK7D(fixtures::SmallK7D());
  text.replace(text.find("Face[   1]:"), 11, "Face[   1]:x");
  WriteText(dir_ / "src/BAD.K7D", text);
  // A.DAT comes first and is good, so its work file may already exist when BAD.K7D fails. The
  // checks below make sure that the error path removes it and leaves no archive.
  WriteText(dir_ / "src/catalog.dat", "0 2 A.DAT\n0 1 BAD.K7D\n");
  r = Arkpress("-p new.sqs src");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("\nError: src/BAD.K7D, line 11: "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "new.sqs"));
  EXPECT_FALSE(fs::exists(dir_ / "src/xcmp_A.DAT"));
  EXPECT_EQ(ReadText(dir_ / "src/BAD.K7D"), text);
}

}  // namespace
