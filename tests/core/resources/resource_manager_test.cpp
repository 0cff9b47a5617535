/*
 * Tests the resource manager from mounting to loading, on real files in a temporary folder.
 * Mounting registers each matching file by name and adds the members of valid archives to the same
 * index. Loads then look a name up there and either fill a buffer of the caller's or open a
 * ResourceHandle, which can share the mapped file. The later tests cover what happens when files,
 * mounts or pools change while handles are open or loads are running.
 */
#include "core/resources/resource_manager.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "core/text/text_reader.h"
#include "tests/core/resources/resource_fixture.h"

namespace {

using namespace restest;

// Repeating lines compress well, so the archives built from this text hold members that really are
// compressed. The cut makes the length exactly n.
std::string Text(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "Mission line " + std::to_string(i % 37) + " waypoint alpha bravo\n";
  s.resize(n);
  return s;
}

using ResourceManager = ResourceTest;

TEST_F(ResourceManager, AnyLetterCaseFindsLooseFilesAndMembers) {
  WriteFile(root_ / "x.txt", Bytes("loose"));
  WriteFile(root_ / "pack.sqs", BuildArchive({{"Mixed.Txt", Bytes("member")}}));
  ASSERT_EQ(MountResources(Pattern("*.*").c_str()), 1);
  EXPECT_EQ(ResourceItemCount(), 3u);  // both files and the member
  for (const char* name : {"x.txt", "X.TXT", "X.tXt"}) EXPECT_EQ(LoadText(name), "loose") << name;
  for (const char* name : {"mixed.txt", "MIXED.TXT", "Mixed.Txt"}) EXPECT_EQ(LoadText(name), "member") << name;
  EXPECT_EQ(LoadText("absent.txt"), "<none>");
}

TEST_F(ResourceManager, TheLastMountedCopyOfANameWins) {
  WriteFile(root_ / "loose" / "a.dat", Bytes("loose copy"));
  WriteFile(root_ / "packs" / "p.sqs", BuildArchive({{"A.DAT", Bytes("archived copy")}}));
  MountResources(Pattern("loose\\*.dat").c_str());
  MountResources(Pattern("packs\\*.sqs").c_str());
  EXPECT_EQ(LoadText("a.dat"), "archived copy");
  // Mounting the same pattern again counts as the newest mount, so the loose file takes the name
  // back from the archive.
  MountResources(Pattern("loose\\*.dat").c_str());
  EXPECT_EQ(LoadText("a.dat"), "loose copy");
  EXPECT_EQ(ResourceItemCount(), 2u);  // A.DAT and P.SQS: replaced names leave no extra items
}

TEST_F(ResourceManager, TheFirstDirectoryEntryOfANameWins) {
  // Inside one archive the rule is the reverse of the one between mounts: the earliest entry keeps
  // the name. The three spellings count as the same name.
  WriteFile(root_ / "d.sqs", BuildArchive({{"Z.TXT", Bytes("z")}, {"DUP.TXT", Bytes("first")},
                                           {"dup.txt", Bytes("second")}, {"DUP.TXT", Bytes("third")}}));
  EXPECT_EQ(MountResourceFolder(Pattern("d.sqs").c_str()), 0);  // not mounted yet
  // A null pattern starts the manager without registering a file, which is enough for
  // MountResourceFolder to work.
  MountResources(nullptr);
  // All four entries are counted, although they share only two different names.
  EXPECT_EQ(MountResourceFolder(Pattern("d.sqs").c_str()), 5);  // the file and four members
  EXPECT_EQ(LoadText("dup.txt"), "first");
  EXPECT_EQ(LoadText("z.txt"), "z");
}

TEST_F(ResourceManager, CompressedMembersArriveWholeAndStoredOnesAreCopied) {
  std::string text = Text(5000), binary;
  // The values run through 0 to 10 in a cycle of 11, which gives data that compresses and also
  // contains zero bytes.
  for (int i = 0; i < 3000; ++i) binary += char((i * 7) % 11);
  std::vector<uint8_t> archive = BuildArchive({{"M.MIS", Bytes(text), arkpress::kImplodeAscii},
                                               {"B.K7D", Bytes(binary), arkpress::kImplodeBinary},
                                               {"S.BIN", Bytes("tiny"), arkpress::kImplodeBinary}});
  // The fixture really holds compressed members (and one stored as it is).
  arkpress::SQSEntity e;
  // The directory follows the 16-byte header in entries of 48 bytes, so the third entry is at 16 +
  // 96.
  ASSERT_TRUE(arkpress::decodeSQSEntity(archive.data() + 16, e));
  EXPECT_LT(e.storedSize, e.unpackedSize);
  ASSERT_TRUE(arkpress::decodeSQSEntity(archive.data() + 16 + 96, e));
  EXPECT_EQ(e.storedSize, e.unpackedSize);
  // A member as long stored as expanded is copied, whatever its type says.
  int32_t implodeType = arkpress::kImplodeBinary;
  // The type field lies 8 bytes into an entry. Writing it at 16 + 96 + 8 = 120 claims compression
  // for a member that is stored, so the loader has to go by the two equal sizes.
  std::memcpy(archive.data() + 16 + 96 + 8, &implodeType, 4);
  WriteFile(root_ / "c.sqs", archive);
  MountResources(Pattern("*.sqs").c_str());
  EXPECT_EQ(LoadText("m.mis"), text);
  EXPECT_EQ(LoadText("b.k7d"), binary);
  EXPECT_EQ(LoadText("s.bin"), "tiny");
}

TEST_F(ResourceManager, ImagesArriveAsBmpWhenConverted) {
  std::vector<uint8_t> jpg = ReadFixture("tiny.jpg"), png = ReadFixture("tiny.png");
  ASSERT_FALSE(jpg.empty());
  // BAD.PNG has a correct signature, so it is recognised as a PNG and fails only when it is
  // decoded.
  WriteFile(root_ / "i.sqs", BuildArchive({{"SKY.JPG", jpg, arkpress::kJpeg}, {"BAD.PNG", Bytes("\x89PNG\r\n\x1a\nbroken")}}));
  WriteFile(root_ / "flag.png", png);
  MountResources(Pattern("*.*").c_str());
  for (const char* name : {"sky.jpg", "flag.png"}) {
    SCOPED_TRACE(name);
    std::string bmp = LoadText(name, 1);
    // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    uint32_t fileSize;
    // The file size is at offset 2, which is not aligned for a 32-bit read, so it is copied out.
    std::memcpy(&fileSize, bmp.data() + 2, 4);
    EXPECT_EQ(fileSize, bmp.size());
    EXPECT_EQ(SniffImageKind(bmp.data(), bmp.size()), RESOURCE_KIND_BMP);
  }
  // Without conversion the load returns the bytes of the JPEG unchanged.
  EXPECT_EQ(LoadText("sky.jpg", 0), std::string(jpg.begin(), jpg.end()));
  EXPECT_EQ(LoadText("bad.png", 1), "<none>");  // a failed conversion is a failed load

  ResourceHandle handle;
  // Open converts images unless its last argument is 0, as this call without one shows.
  ASSERT_EQ(handle.Open(nullptr, "SKY.jpg"), 1);
  EXPECT_EQ(handle.kind, RESOURCE_KIND_BMP);
  EXPECT_EQ(handle.item, nullptr);  // a converted copy, not the shared view
  const uint8_t* pixels = nullptr;
  int32_t pixelBytes = 0;
  const auto* info = static_cast<const uint8_t*>(handle.GetBmpBits(&pixels, &pixelBytes));
  ASSERT_NE(info, nullptr);
  // The returned block starts with the info header, whose first field is its own size of 40.
  EXPECT_EQ(info[0], 40);
  EXPECT_EQ(pixelBytes, 32 * 3 * 16);  // 32 pixels of 3 bytes need no padding
  // The pixels reach exactly to the end of the buffer, with nothing behind them.
  EXPECT_EQ(pixels + pixelBytes, static_cast<const uint8_t*>(handle.data) + handle.size);
  handle.Release();
  EXPECT_EQ(handle.data, nullptr);
  EXPECT_EQ(handle.Open(nullptr, "bad.png"), 0);
  EXPECT_EQ(handle.data, nullptr);
}

TEST_F(ResourceManager, AMemberTypedAsAPictureIsConvertedByWhatItsBytesHold) {
  // A BMP file image long enough to compress, in members whose directory
  // types say PNG, JPEG and GIF: compressed ones are expanded into a buffer
  // of their own, stored ones are read from the shared view.
  std::vector<uint8_t> bmp(400, 7);
  bmp[0] = 'B';
  bmp[1] = 'M';
  // Clears the rest of the 14-byte file header. The sniffer wants the reserved bytes in it to be
  // zero, and the fill value of 7 would make the kind unknown.
  for (int i = 2; i < 14; ++i) bmp[i] = 0;
  std::vector<uint8_t> archive = BuildArchive({{"P.PNG", bmp, arkpress::kImplodeBinary},
                                               {"J.JPG", bmp, arkpress::kImplodeBinary},
                                               {"G.GIF", bmp, arkpress::kStored}});
  const int32_t types[3] = {RESOURCE_KIND_PNG, RESOURCE_KIND_JPEG, RESOURCE_KIND_GIF};
  // The types are changed after building, because the builder uses the type to decide how to store
  // a member. Entry i starts at 16 + 48 * i.
  for (int i = 0; i < 3; ++i) std::memcpy(archive.data() + 16 + 48 * i + 8, &types[i], 4);
  arkpress::SQSEntity e;
  ASSERT_TRUE(arkpress::decodeSQSEntity(archive.data() + 16, e));
  // Makes sure that the first member really is compressed; otherwise the case of a separate buffer
  // would go untested.
  ASSERT_LT(e.storedSize, e.unpackedSize);
  WriteFile(root_ / "t.sqs", archive);
  MountResources(Pattern("*.sqs").c_str());
  for (const char* name : {"p.png", "j.jpg", "g.gif"}) {
    SCOPED_TRACE(name);
    ResourceHandle handle;
    ASSERT_EQ(handle.Open(nullptr, name), 1);
    EXPECT_EQ(handle.kind, RESOURCE_KIND_BMP);
    ASSERT_EQ(handle.size, int32_t(bmp.size()));
    const auto* d = static_cast<const uint8_t*>(handle.data);
    // Data that is a BMP already comes back byte for byte, whatever picture type the directory
    // gives.
    EXPECT_EQ(std::vector<uint8_t>(d, d + handle.size), bmp);
    handle.Release();
    EXPECT_EQ(LoadText(name, 1), std::string(bmp.begin(), bmp.end()));
  }
}

TEST_F(ResourceManager, MalformedArchivesAreRefusedAndTheRestLoads) {
  std::vector<uint8_t> good = BuildArchive({{"A.TXT", Bytes("aaaa")}, {"B.TXT", Bytes("bbbb")}});
  // Returns a copy of the valid archive with four bytes replaced, so each case has a single fault
  // and the original stays intact.
  auto patched = [&](size_t at, int32_t value) {
    std::vector<uint8_t> f = good;
    std::memcpy(f.data() + at, &value, 4);
    return f;
  };
  std::vector<uint8_t> unterminated = good;
  // The name takes the last 32 bytes of an entry. Filling all of them leaves no room for the zero
  // that should end it.
  std::memset(unterminated.data() + 16 + 16, 'N', 32);
  // The header has the version at 4 and the member count at 12. An entry has the stored size at 4
  // and the data offset at 12, and the second entry starts at 16 + 48. The 40 bytes of short.sqs
  // end inside the first entry.
  struct Case {
    const char* file;
    std::vector<uint8_t> data;
    bool message;  // a damaged archive is reported; a plain file is not
  } cases[] = {
      {"count.sqs", patched(12, 1000000), true},       // directory beyond the file
      {"negative.sqs", patched(12, -3), false},        // no archive header
      {"version.sqs", patched(4, 2), false},
      {"offset.sqs", patched(16 + 12, 1 << 30), true},  // member beyond the file
      {"stored.sqs", patched(16 + 48 + 4, 5000), true},
      {"unterminated.sqs", unterminated, true},
      {"short.sqs", std::vector<uint8_t>(good.begin(), good.begin() + 40), true},
  };
  for (const Case& c : cases) WriteFile(root_ / c.file, c.data);
  WriteFile(root_ / "good.sqs", BuildArchive({{"OK.TXT", Bytes("fine")}}));
  // Seven damaged files, good.sqs and its member OK.TXT make nine items.
  MountResources(Pattern("*.sqs").c_str());
  // Every file is registered as a plain file; only the good archive adds a member.
  EXPECT_EQ(ResourceItemCount(), std::size(cases) + 2);
  EXPECT_EQ(LoadText("ok.txt"), "fine");
  EXPECT_EQ(LoadText("a.txt"), "<none>");
  size_t reported = 0;
  for (const Case& c : cases) {
    bool found = false;
    std::string upper = c.file;
    // The messages give file names in upper case, as the index holds them.
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string& m : Messages()) found = found || m.find(upper) != std::string::npos;
    reported += c.message;
    EXPECT_EQ(found, c.message) << c.file;
  }
  // The equal totals mean one message for each damaged archive, five here, and none about other
  // files.
  EXPECT_EQ(Messages().size(), reported);
}

TEST_F(ResourceManager, WildcardQueriesWalkTheIndexAndStartOver) {
  for (const char* name : {"bb.mis", "a.mis", "zulu12.mis", "z.mi", "alpha1.mis", "x.txt"})
    WriteFile(root_ / name, Bytes(name));
  MountResources(Pattern("*.*").c_str());
  // The query itself carries the position of the search between calls. Zeroing it makes the first
  // call start at the beginning of the index.
  ResourceQuery query{};
  std::strcpy(query.name, "*.MI*");
  std::vector<std::string> seen;
  while (ResourceItem* item = FindResourceItem(&query)) seen.push_back(item->name);
  // Names under five characters have the smaller keys; then by key, then by name.
  EXPECT_EQ(seen, (std::vector<std::string>{"Z.MI", "A.MIS", "ALPHA1.MIS", "BB.MIS", "ZULU12.MIS"}));
  // The null that ended the loop also rewound the query, so the same object finds the first match
  // again.
  ResourceItem* again = FindResourceItem(&query);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->name, "Z.MI");
  ResourceQuery exact{};
  std::strcpy(exact.name, "alpha1.MIS");
  ResourceItem* item = FindResourceItem(&exact);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->name, "ALPHA1.MIS");
  EXPECT_EQ(exact.current, item);
}

TEST_F(ResourceManager, ASharedViewOutlivesTheReRegistrationOfItsName) {
  WriteFile(root_ / "view.dat", Bytes("first contents"));
  WriteFile(root_ / "p.sqs", BuildArchive({{"MEMBER.DAT", Bytes("member contents")}}));
  MountResources(Pattern("*.*").c_str());
  // Both handles stay open across the remounts below, which replace the items they were opened
  // from.
  ResourceHandle loose, member;
  // The final 0 turns conversion off.
  ASSERT_EQ(loose.Open(nullptr, "view.dat", 0), 1);
  ASSERT_EQ(member.Open(nullptr, "member.dat", 0), 1);
  EXPECT_NE(loose.item, nullptr);  // shares the mapped file
  EXPECT_NE(member.item, nullptr);
  WriteFile(root_ / "more" / "q.sqs", BuildArchive({{"MEMBER.DAT", Bytes("new member")}}));
  MountResources(Pattern("*.*").c_str());       // replaces VIEW.DAT, P.SQS and MEMBER.DAT
  MountResources(Pattern("more\\*.sqs").c_str());  // and MEMBER.DAT once more
  EXPECT_EQ(std::string(static_cast<const char*>(loose.data), size_t(loose.size)), "first contents");
  EXPECT_EQ(std::string(static_cast<const char*>(member.data), size_t(member.size)), "member contents");
  loose.Release();
  member.Release();
  // New loads see the latest registration, while the handles above kept showing the old contents.
  EXPECT_EQ(LoadText("member.dat"), "new member");
  EXPECT_EQ(LoadText("view.dat"), "first contents");
  // Handles still open at unmount are let go without touching freed items.
  ResourceHandle late;
  ASSERT_EQ(late.Open(nullptr, "view.dat", 0), 1);
  UnmountAllResources();
  late.Release();
  EXPECT_EQ(late.data, nullptr);
}

TEST_F(ResourceManager, AFileCutShortAfterMountingIsNotReadPastItsEnd) {
  std::string text = Text(3000);
  WriteFile(root_ / "p.sqs", BuildArchive({{"STORED.TXT", Bytes(text)}, {"PACKED.MIS", Bytes(text), arkpress::kImplodeAscii}}));
  MountResources(Pattern("*.sqs").c_str());
  // Keeps the header, the directory and 1000 bytes of data. STORED.TXT needs 3000 bytes and
  // PACKED.MIS begins behind them, so neither is whole. Reading a mapped file past its end would
  // raise a bus error, so the size has to be checked at load time.
  std::filesystem::resize_file(root_ / "p.sqs", 16 + 96 + 1000);
  EXPECT_EQ(LoadText("stored.txt"), "<none>");
  EXPECT_EQ(LoadText("packed.mis"), "<none>");
  ResourceHandle handle;
  EXPECT_EQ(handle.Open(nullptr, "stored.txt", 0), 0);
  // Now even the 16-byte header is cut.
  std::filesystem::resize_file(root_ / "p.sqs", 10);
  EXPECT_EQ(LoadText("packed.mis"), "<none>");
}

TEST_F(ResourceManager, LoadsRaceNeitherEachOtherNorRemounts) {
  std::string text = Text(4000);
  WriteFile(root_ / "p.sqs", BuildArchive({{"PACKED.MIS", Bytes(text), arkpress::kImplodeAscii},
                                           {"PLAIN.BIN", Bytes("plain")}}));
  WriteFile(root_ / "loose.txt", Bytes("loose"));
  MountResources(Pattern("*.*").c_str());
  // Loader threads only count their mismatches, and the main thread checks the total once they
  // have finished.
  std::atomic<int> wrong{0};
  std::vector<std::thread> loaders;
  for (int t = 0; t < 4; ++t)
    loaders.emplace_back([&] {
      // Four threads with 200 rounds of three loads make 2400 loads against 50 remounts. They
      // cover a compressed member, a stored member and a shared view.
      for (int i = 0; i < 200; ++i) {
        if (LoadText("packed.mis") != text) ++wrong;
        if (LoadText("plain.bin") != "plain") ++wrong;
        ResourceHandle handle;
        if (!handle.Open(nullptr, "loose.txt", 0) || std::string(static_cast<const char*>(handle.data), 5) != "loose")
          ++wrong;
      }
    });
  for (int i = 0; i < 50; ++i) MountResources(Pattern("*.*").c_str());
  // The threads use text and wrong by reference, so they must end before the test returns.
  for (auto& t : loaders) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // P.SQS, its two members and LOOSE.TXT; the remounts have replaced items and added none.
  EXPECT_EQ(ResourceItemCount(), 4u);
}

TEST_F(ResourceManager, NamesOverThirtyOneCharactersAreRefused) {
  std::string longName = std::string(28, 'L') + ".txt";  // 32 characters
  std::string fits = std::string(27, 'F') + ".txt";      // 31 characters
  WriteFile(root_ / longName, Bytes("long"));
  WriteFile(root_ / fits, Bytes("fits"));
  MountResources(Pattern("*.txt").c_str());
  EXPECT_EQ(ResourceItemCount(), 1u);
  EXPECT_EQ(LoadText(fits.c_str()), "fits");
  ASSERT_EQ(Messages().size(), 1u);
  // The message quotes the name in its original letter case, unlike the messages about damaged
  // archives.
  EXPECT_NE(Messages()[0].find(longName), std::string::npos);
  EXPECT_EQ(LoadText(longName.c_str()), "<none>");
  // Asking for a name that is too long is reported too, not just registering one.
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(ResourceManager, LoadsGoToTheCallersPoolAndTextReadersUseTheManager) {
  WriteFile(root_ / "t.txt", Bytes("alpha beta\ngamma\n"));
  MountResources(Pattern("*.txt").c_str());
  MemoryPool* pool = CreateMemoryPool(0);
  int32_t size = 0;
  void* data = LoadResource("t.txt", &size, pool, 1);
  ASSERT_NE(data, nullptr);
  // "alpha beta" and "gamma" with their line ends have 11 + 6 = 17 bytes.
  EXPECT_EQ(size, 17);
  FreePool(pool);  // the buffer went with the caller's pool

  TextReader reader;
  // The bare name is no path on disk, so the reader can find it only through the mounted index, in
  // either letter case.
  ASSERT_EQ(reader.Open("T.TXT", 0), 1);
  char word[64];
  ASSERT_EQ(reader.NextToken(word, sizeof word), 1);
  EXPECT_STREQ(word, "alpha");
  reader.Close();
  UnmountAllResources();
  EXPECT_EQ(LoadResource("t.txt", &size, nullptr, 1), nullptr);
  // Unmounting a second time is allowed and returns 0.
  EXPECT_EQ(UnmountAllResources(), 0);
}

}  // namespace
