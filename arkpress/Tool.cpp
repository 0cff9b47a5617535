// The arkpress modes: unpack an archive into a folder with its catalog, pack
// a folder back in catalog order, replace or add one member, write the
// catalog alone. Model members travel as text in the folder.
//
// catalog.dat: one line per member in archive order, "%ld %ld %s\n":
// unpacked size (ignored when packing), compression type, name.
// header.dat: a copy of the archive's first 16 bytes (never read back).
//
// Work files: folder/xcmp_<name> holds a member's stored bytes until they
// are copied into the archive. Every mode that writes an archive writes the
// new one to a temporary file in the archive's own folder (through a
// symbolic link: the folder of the file it points to), syncs it to the disk
// and renames it over the archive, so a failed run leaves the old archive
// whole. Work files are created exclusively: one that already exists is
// never overwritten or removed, and the run fails instead. Model
// conversions and explode run in memory, so the member files in the folder
// are never overwritten while packing. Model members are those whose
// extension is K7D, K7P or K7T in any letter case.
#include "arkpress/Tool.h"


#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "arkpress/K7.h"
#include "arkpress/SQS.h"
#include "platform/console/console.h"

namespace arkpress {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The one list of entries that every mode fills, in member order.
std::vector<SQSEntity> SQSEntities;

std::string JoinPath(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

// A name fit for a message: control characters become '?'.
std::string Printable(const std::string& s) {
  std::string out(s);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

bool ReadWholeFile(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// On failure the reason (the system's words) goes to reason, when given, and
// a file cut short is removed again.
bool WriteWholeFile(const std::string& path, const Bytes& bytes, std::string* reason = nullptr) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (reason) *reason = std::strerror(errno ? errno : EIO);
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int error = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    if (reason) *reason = std::strerror(error ? error : EIO);
    std::error_code ec;
    fs::remove(path, ec);
  }
  return ok;
}

// A work file created exclusively; removed again unless Keep() is called
// (or it was handed on), and never touched when someone else's file had
// the name already.
class WorkFile {
 public:
  explicit WorkFile(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wbx");
    if (!file_) {
      std::error_code ec;
      if (fs::exists(path_, ec)) {
        std::fprintf(stderr, "\n\nError: Work file %s already exists; remove it and run again\n\n",
                     path_.c_str());
      }
    }
  }
  ~WorkFile() {
    Close();
    if (created() && !keep_) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  bool created() const { return created_ || file_ != nullptr; }
  bool Write(const uint8_t* data, size_t n) {
    return file_ && (n == 0 || std::fwrite(data, 1, n, file_) == n);
  }
  bool Close() {
    if (!file_) return true;
    created_ = true;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }
  void Keep() { keep_ = true; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool created_ = false;
  bool keep_ = false;
};

// The new form of an archive, written beside the old one and renamed over it
// by Commit(); removed again when the run fails before that.
class ArchiveReplacement {
 public:
  explicit ArchiveReplacement(const std::string& archive) : archive_(archive) {
    std::error_code ec;
    // Through a symbolic link the file it points to is replaced.
    target_ = fs::is_symlink(archive, ec) ? fs::weakly_canonical(archive, ec) : fs::path(archive);
    if (ec) target_ = archive;
    std::random_device random;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
      path_ = target_.string() + suffix;
      file_ = std::fopen(path_.c_str(), "wbx");
      if (!file_ && errno != EEXIST) break;
    }
    if (!file_) Fail("creating a work file beside it");
  }
  ~ArchiveReplacement() {
    if (file_) std::fclose(file_);
    if (!committed_ && !path_.empty() && created()) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  ArchiveReplacement(const ArchiveReplacement&) = delete;
  ArchiveReplacement& operator=(const ArchiveReplacement&) = delete;

  bool created() const { return file_ != nullptr || closed_; }
  bool Write(const uint8_t* data, size_t n) {
    if (!file_) return false;
    if (n && std::fwrite(data, 1, n, file_) != n) return Fail("writing the new archive");
    return true;
  }
  // Flush, sync, keep the old archive's permissions (made writable) and
  // rename over it.
  bool Commit() {
    if (!file_) return false;
    // The new archive reaches the disk before it replaces the old one.
    if (!console::SyncToDisk(file_)) return Fail("writing the new archive");
    std::FILE* f = file_;
    file_ = nullptr;
    closed_ = true;
    if (std::fclose(f) != 0) return Fail("writing the new archive");
    std::error_code ec;
    fs::file_status old = fs::status(target_, ec);
    if (!ec && fs::exists(old)) {
      fs::permissions(path_, old.permissions() | fs::perms::owner_write, ec);
      if (ec) return Fail("setting the permissions of the new archive", ec.value());
    }
    ec.clear();
    fs::rename(path_, target_, ec);
    if (ec) return Fail("replacing the archive with the new one", ec.value());
    committed_ = true;
    return true;
  }
  // What went wrong, for the message.
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  bool Fail(const char* what, int code = -1) {
    if (code < 0) code = errno;
    if (error_.empty()) error_ = std::string(what) + ": " + std::strerror(code);
    return false;
  }

  std::string archive_;
  fs::path target_;
  std::string path_;
  std::FILE* file_ = nullptr;
  bool closed_ = false;
  bool committed_ = false;
  std::string error_;
};

void ReportArchiveFailure(const std::string& archive, const ArchiveReplacement& out) {
  std::fprintf(stderr, "\n\nError: Could not write SQS file (%s): %s; the archive is unchanged\n\n",
               archive.c_str(), out.error().c_str());
}

void PrintCatalogLine(std::FILE* catalog, const SQSEntity& e) {
  std::fprintf(catalog, "%ld %ld %s\n", static_cast<long>(e.unpackedSize),
               static_cast<long>(e.compressionType), e.name.c_str());
}

// The tool's own files in a folder: a member of such a name would be
// overwritten by them (or stop them being made).
bool IsReservedName(const std::string& name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "catalog.dat" || lower == "header.dat" || lower.rfind("xcmp_", 0) == 0;
}

bool CheckName(const std::string& name) {
  if (isSafeMemberName(name) && IsReservedName(name)) {
    std::fprintf(stderr, "\n\nError: Invalid member name (%s); the tool keeps its own files under that name\n\n",
                 name.c_str());
    return false;
  }
  if (isSafeMemberName(name)) return true;
  std::fprintf(stderr,
               "\n\nError: Invalid member name (%s); a name has 1 to 31 characters and no blank, "
               "path separator, \"..\", ':' or control character\n\n",
               Printable(name).c_str());
  return false;
}

// readSQSRecords: the directory into SQSEntities; creates the folder and
// writes header.dat.
bool readSQSRecords(const std::string& archive, const std::string& folder) {
  SQSEntities.clear();
  std::ifstream in(archive, std::ios::binary);
  std::error_code ec;
  uint64_t fileSize = in ? fs::file_size(archive, ec) : 0;
  if (!in || ec) {
    std::fprintf(stderr, "\n\nError: Could not open (%s)\n\n", archive.c_str());
    return false;
  }
  std::fputs("\nReading table of contents...", stdout);
  Bytes prefix(static_cast<size_t>(std::min<uint64_t>(fileSize, kSQSHeaderSize + kSQSEntrySize)));
  in.read(reinterpret_cast<char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
  const bool headerRead = static_cast<bool>(in);
  Bytes header(prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(std::min(prefix.size(), kSQSHeaderSize)));
  size_t want = toolDirectoryPrefixSize(prefix.data(), prefix.size(), fileSize);
  if (want > prefix.size()) {
    size_t had = prefix.size();
    prefix.resize(want);
    in.read(reinterpret_cast<char*>(prefix.data() + had), static_cast<std::streamsize>(want - had));
    if (!in) prefix.resize(had + static_cast<size_t>(in.gcount()));
  }
  std::string error;
  if (!readToolDirectory(prefix.data(), prefix.size(), fileSize, SQSEntities, error)) {
    std::fprintf(stderr, "\n\nError: Damaged table of contents in (%s): %s\n\n", archive.c_str(),
                 Printable(error).c_str());
    return false;
  }
  // The folder and its header.dat only for an archive that reads: a refused
  // one leaves nothing behind.
  fs::create_directories(folder, ec);
  std::string headerPath = JoinPath(folder, "header.dat");
  if (!headerRead || !WriteWholeFile(headerPath, header)) {
    std::fprintf(stderr, "\n\nError: Could not open header file (%s)\n\n", headerPath.c_str());
    return false;
  }
  std::fputs("Done\n", stdout);
  return true;
}

bool ReadStored(std::ifstream& in, const SQSEntity& e, Bytes& bytes) {
  bytes.resize(static_cast<size_t>(e.storedSize));
  in.clear();
  in.seekg(e.offset);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(in) || bytes.empty();
}

// decompress: expands a member of type 1 or 2 and turns a model member's
// binary form into text, whatever its type (pack reads every model member
// as text). false (with the reason) when the member is damaged: its stream
// does not expand, or its model data does not read.
bool decompress(const std::string& path, SQSEntity& e, Bytes& data, const char** reason) {
  std::printf("Decompressing %s\n", Printable(e.name).c_str());
  if (e.compressionType == kImplodeBinary || e.compressionType == kImplodeAscii) {
    Bytes expanded;
    if (!expandMember(data.data(), data.size(), static_cast<size_t>(e.unpackedSize), expanded)) {
      *reason = "its compressed data does not expand";
      return false;
    }
    data.swap(expanded);
  }
  if (int k7 = getK7Type(path)) {
    std::string text;
    if (!k7BinaryToText(k7, data, text)) {
      *reason = "its model data does not convert to text";
      return false;
    }
    data.assign(text.begin(), text.end());
  }
  return true;
}

enum class Extracted { kWritten, kDamaged, kFailed };

// A damaged member is reported and nothing is written for it.
Extracted extractFile(std::ifstream& in, SQSEntity& e, const std::string& folder) {
  if (!CheckName(e.name)) return Extracted::kFailed;
  std::string path = JoinPath(folder, e.name);
  Bytes data;
  if (!ReadStored(in, e, data)) {
    std::fprintf(stderr, "\n\nError: Could not open (%s)\n\n", path.c_str());
    return Extracted::kFailed;
  }
  const char* reason = "";
  if (!decompress(path, e, data, &reason)) {
    std::fprintf(stderr, "\n\nError: Damaged member (%s): %s; it is not written\n\n", e.name.c_str(), reason);
    return Extracted::kDamaged;
  }
  std::string why;
  if (!WriteWholeFile(path, data, &why)) {
    std::fprintf(stderr, "\n\nError: Could not write file (%s): %s\n\n", path.c_str(), why.c_str());
    return Extracted::kFailed;
  }
  std::printf("Writing %s, %ld bytes\n", e.name.c_str(), static_cast<long>(e.storedSize));
  return Extracted::kWritten;
}

UnpackResult writeSQSRecords(const std::string& archive, const std::string& folder,
                             const std::string* name) {
  std::ifstream in(archive, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "\n\nError: Could not open (%s)\n\n", archive.c_str());
    return UnpackResult::kFailed;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string catalogPath = JoinPath(folder, "catalog.dat");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> catalog(std::fopen(catalogPath.c_str(), "w"), std::fclose);
  if (!catalog) {
    std::fprintf(stderr, "\n\nError: Could not open catalog (%s)\n\n", catalogPath.c_str());
    return UnpackResult::kFailed;
  }
  std::fputs("\nExtracting files...\n", stdout);
  bool found = false, damaged = false;
  for (SQSEntity& e : SQSEntities) {
    if (!name || *name == e.name) {
      found = true;
      Extracted result = extractFile(in, e, folder);
      if (result == Extracted::kFailed) {
        std::fputs("\nAborting...\n", stderr);
        return UnpackResult::kFailed;
      }
      // A damaged member has no file, so the catalog leaves it out: the
      // folder packs again as it stands.
      if (result == Extracted::kDamaged) {
        damaged = true;
        continue;
      }
    }
    PrintCatalogLine(catalog.get(), e);
  }
  if (std::fflush(catalog.get()) != 0) {
    std::fprintf(stderr, "\n\nError: Could not open catalog (%s)\n\n", catalogPath.c_str());
    return UnpackResult::kFailed;
  }
  if (damaged) return UnpackResult::kFailed;
  std::fputs("Done\n", stdout);
  if (name && !found) {
    std::printf("\nWarning: Specified file could not be found in archive (%s), no records written",
                name->c_str());
    return UnpackResult::kNameNotFound;
  }
  return UnpackResult::kDone;
}

// Reads a member file, converting a model's text to its binary form.
// sourceMessage is printed (stdout) when the file cannot be read; null uses
// the plain file message (error stream).
bool LoadMember(const std::string& path, Bytes& data, const char* sourceMessage) {
  if (!ReadWholeFile(path, data)) {
    if (sourceMessage) {
      std::printf(sourceMessage, path.c_str());
    } else {
      std::fprintf(stderr, "\n\nError: Could not open file (%s)\n\n", path.c_str());
    }
    return false;
  }
  if (int k7 = getK7Type(path)) {
    K7TextError error;
    Bytes binary;
    if (!k7TextToBinary(k7, std::string(data.begin(), data.end()), binary, error)) {
      std::fprintf(stderr, "\nError: %s, line %d: %s\n", path.c_str(), error.line, error.message.c_str());
      return false;
    }
    data.swap(binary);
  }
  if (data.size() > 0x7FFFFFFFu) {
    std::fprintf(stderr, "\n\nError: %s is too large for an archive\n\n", path.c_str());
    return false;
  }
  return true;
}

// compress: the member's stored bytes into folder/xcmp_<name>.
std::unique_ptr<WorkFile> compress(const std::string& folder, SQSEntity& e, const Bytes& data) {
  std::printf("Compressing %s\n", e.name.c_str());
  Bytes stored;
  if (!compressMember(data, e.compressionType, stored)) {
    std::fputs("\nError: Could not allocate work buffer\n", stdout);
    return nullptr;
  }
  auto work = std::make_unique<WorkFile>(JoinPath(folder, "xcmp_" + e.name));
  if (!work->created()) {
    std::fputs("\nError: Could not open output file\n", stdout);
    return nullptr;
  }
  if (!work->Write(stored.data(), stored.size()) || !work->Close()) {
    std::fputs("\nError: Could not open output file\n", stdout);
    return nullptr;
  }
  e.storedSize = static_cast<int32_t>(stored.size());
  return work;
}

// Offsets from the end of the directory over the stored sizes; false when
// the archive would pass the 32-bit offsets.
bool AssignOffsets(std::vector<SQSEntity>& entries) {
  int64_t at = static_cast<int64_t>(kSQSHeaderSize + kSQSEntrySize * entries.size());
  for (SQSEntity& e : entries) {
    if (at > 0x7FFFFFFF) return false;
    e.offset = static_cast<int32_t>(at);
    at += e.storedSize;
  }
  if (at > 0x7FFFFFFF) return false;
  return true;
}

Bytes DirectoryBytes(const std::vector<SQSEntity>& entries) {
  Bytes out = encodeSQSHeader(static_cast<int32_t>(entries.size()));
  size_t at = out.size();
  out.resize(at + kSQSEntrySize * entries.size());
  for (const SQSEntity& e : entries) {
    encodeSQSEntity(e, out.data() + at);
    at += kSQSEntrySize;
  }
  return out;
}

// The rebuild of the single-member and add modes: the new directory, then
// each member's bytes from the old archive (at its old offset) or, for the
// new one, from its xcmp_ file; the new archive then replaces the old one.
bool Rebuild(const std::string& archive, std::ifstream& old, ArchiveReplacement& out,
             std::vector<SQSEntity>& entries, const std::vector<int32_t>& oldOffsets, size_t newIndex,
             WorkFile& member) {
  std::fputs("\nRepacking...", stdout);
  std::vector<SQSEntity> placed(entries);
  if (!AssignOffsets(placed)) {
    std::fputs("\n\nError: The archive would be too large\n\n", stderr);
    return false;
  }
  Bytes dir = DirectoryBytes(placed);
  bool ok = out.Write(dir.data(), dir.size());
  for (size_t i = 0; i < entries.size() && ok; ++i) {
    Bytes bytes;
    if (i == newIndex) {
      if (!ReadWholeFile(member.path(), bytes)) {
        std::fprintf(stderr, "\n\nError: Could not open file (%s)\n\n", member.path().c_str());
        return false;
      }
    } else {
      SQSEntity from = entries[i];
      from.offset = oldOffsets[i];
      if (!ReadStored(old, from, bytes)) {
        std::fprintf(stderr, "\n\nError: Could not open (%s)\n\n", archive.c_str());
        return false;
      }
    }
    ok = out.Write(bytes.data(), bytes.size());
  }
  old.close();
  if (!ok || !out.Commit()) {
    ReportArchiveFailure(archive, out);
    return false;
  }
  entries.swap(placed);
  std::fputs("Done\n", stdout);
  return true;
}

}  // namespace

UnpackResult unpack(const std::string& archive, const std::string& folder, const std::string* name) {
  if (!readSQSRecords(archive, folder)) return UnpackResult::kFailed;
  return writeSQSRecords(archive, folder, name);
}

bool pack(const std::string& archive, const std::string& folder) {
  SQSEntities.clear();
  std::string catalogPath = JoinPath(folder, "catalog.dat");
  std::ifstream catalog(catalogPath);
  if (!catalog) {
    std::fprintf(stderr, "\n\nError: Could not open catalog (%s)\n\n", catalogPath.c_str());
    return false;
  }
  // The new archive is written beside the old one (whose folder must take
  // it) before any work is done; the old one is replaced only at the end.
  ArchiveReplacement out(archive);
  if (!out.created()) {
    ReportArchiveFailure(archive, out);
    return false;
  }

  std::fputs("\nReading catalog...", stdout);
  std::vector<std::unique_ptr<WorkFile>> staged;
  std::string line;
  int lineNumber = 0;
  while (std::getline(catalog, line)) {
    ++lineNumber;
    std::istringstream fields(line);
    long size = 0, type = 0;
    std::string name, extra;
    if (!(fields >> size)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank line
    }
    if (fields.fail() || !(fields >> type >> name) || (fields >> extra) || type < INT32_MIN ||
        type > INT32_MAX) {
      std::fprintf(stderr, "\n\nError: Malformed catalog line %d (%s)\n\n", lineNumber, catalogPath.c_str());
      std::fputs("\nAborting...\n", stderr);
      return false;
    }
    if (!CheckName(name)) {
      std::fputs("\nAborting...\n", stderr);
      return false;
    }
    Bytes data;
    if (!LoadMember(JoinPath(folder, name), data, nullptr)) {
      std::fputs("\nAborting...\n", stderr);
      return false;
    }
    SQSEntity e;
    e.name = name;
    e.unpackedSize = static_cast<int32_t>(data.size());
    e.compressionType = static_cast<int32_t>(type);
    SQSEntities.push_back(e);
    auto work = compress(folder, SQSEntities.back(), data);
    if (!work) {
      std::fputs("\nAborting...\n", stderr);
      return false;
    }
    staged.push_back(std::move(work));
  }
  std::fputs("Done\n", stdout);
  std::fputs("\nPacking files...\n", stdout);
  if (!AssignOffsets(SQSEntities)) {
    std::fputs("\n\nError: The archive would be too large\n\n", stderr);
    return false;
  }
  Bytes dir = DirectoryBytes(SQSEntities);
  bool ok = out.Write(dir.data(), dir.size());
  for (size_t i = 0; i < SQSEntities.size() && ok; ++i) {
    std::printf("Packing %s, %ld bytes\n", SQSEntities[i].name.c_str(),
                static_cast<long>(SQSEntities[i].storedSize));
    Bytes bytes;
    if (!ReadWholeFile(staged[i]->path(), bytes)) {
      std::fprintf(stderr, "\n\nError: Could not open file (%s)\n\n", staged[i]->path().c_str());
      return false;
    }
    ok = out.Write(bytes.data(), bytes.size());
    staged[i].reset();  // removes the xcmp_ file
  }
  if (!ok || !out.Commit()) {
    ReportArchiveFailure(archive, out);
    return false;
  }
  std::fputs("Done\n", stdout);
  return true;
}

bool packSingleFile(const std::string& archive, const std::string& folder, const std::string& name) {
  if (!readSQSRecords(archive, folder)) return false;
  std::ifstream old(archive, std::ios::binary);
  if (!old) {
    std::printf("\nError: Could not open SQS file (%s); file must exist", archive.c_str());
    return false;
  }
  if (!CheckName(name)) return false;
  ArchiveReplacement tmp(archive);
  if (!tmp.created()) {
    std::fputs("\nError: Could not open work file", stdout);
    ReportArchiveFailure(archive, tmp);
    return false;
  }
  std::string path = JoinPath(folder, name);
  Bytes data;
  if (!LoadMember(path, data, "\nError: Could not open source file (%s); file must exist")) return false;
  size_t found = SQSEntities.size();
  for (size_t i = 0; i < SQSEntities.size(); ++i) {
    if (SQSEntities[i].name == name) {
      found = i;
      break;
    }
  }
  if (found == SQSEntities.size()) {
    std::printf("\nError: Could not find record (%s); check record name and case\n\n", name.c_str());
    return false;
  }
  std::vector<int32_t> oldOffsets;
  for (const SQSEntity& e : SQSEntities) oldOffsets.push_back(e.offset);
  SQSEntity& e = SQSEntities[found];
  e.unpackedSize = static_cast<int32_t>(data.size());
  auto member = compress(folder, e, data);
  if (!member) {
    std::fputs("\nAborting...\n", stderr);
    return false;
  }
  return Rebuild(archive, old, tmp, SQSEntities, oldOffsets, found, *member);
}

bool addFile(const std::string& archive, const std::string& folder, const std::string& name) {
  if (!readSQSRecords(archive, folder)) return false;
  for (const SQSEntity& e : SQSEntities) {
    if (e.name == name) {
      std::printf("\nWarning: File %s already exists in the archive; repacking\n", name.c_str());
      return packSingleFile(archive, folder, name);
    }
  }
  std::ifstream old(archive, std::ios::binary);
  if (!old) {
    std::printf("\nError: Could not open SQS file (%s); file must exist", archive.c_str());
    return false;
  }
  if (!CheckName(name)) return false;
  ArchiveReplacement tmp(archive);
  if (!tmp.created()) {
    std::fputs("\nError: Could not open SQS working file\n", stdout);
    ReportArchiveFailure(archive, tmp);
    return false;
  }
  std::string path = JoinPath(folder, name);
  Bytes data;
  if (!LoadMember(path, data, "\nError: Could not open source file (%s); file must exist")) return false;
  SQSEntity added;
  added.name = name;
  added.compressionType = getCompressionType(name, data.data(), std::min<size_t>(data.size(), 16));
  added.unpackedSize = static_cast<int32_t>(data.size());
  auto member = compress(folder, added, data);
  if (!member) {
    std::fputs("\nAborting...\n", stderr);
    return false;
  }

  // Beside the members of the same extension: after the first of the group
  // whose next member sorts after the new name or has another extension;
  // at the end when no member has the extension or the group runs to the end.
  std::string ext = getExtension(name);
  size_t n = SQSEntities.size();
  size_t at = n;
  for (size_t i = 0; i < n; ++i) {
    if (getExtension(SQSEntities[i].name) != ext) continue;
    for (size_t j = i; j + 1 < n; ++j) {
      const std::string& next = SQSEntities[j + 1].name;
      if (next > name || getExtension(next) != ext) {
        at = j + 1;
        break;
      }
    }
    break;
  }
  std::vector<int32_t> oldOffsets;
  for (const SQSEntity& e : SQSEntities) oldOffsets.push_back(e.offset);
  SQSEntities.insert(SQSEntities.begin() + static_cast<std::ptrdiff_t>(at), added);
  oldOffsets.insert(oldOffsets.begin() + static_cast<std::ptrdiff_t>(at), 0);

  std::string catalogPath = JoinPath(folder, "catalog.dat");
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> catalog(std::fopen(catalogPath.c_str(), "w"), std::fclose);
    if (!catalog) {
      std::fprintf(stderr, "\nError: Could not open %s\n", catalogPath.c_str());
      return false;
    }
    for (const SQSEntity& e : SQSEntities) PrintCatalogLine(catalog.get(), e);
  }
  return Rebuild(archive, old, tmp, SQSEntities, oldOffsets, at, *member);
}

bool generateCatalog(const std::string& archive, const std::string& folder) {
  SQSEntities.clear();
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string catalogPath = JoinPath(folder, "catalog.dat");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> catalog(std::fopen(catalogPath.c_str(), "w"), std::fclose);
  if (!catalog) {
    std::fprintf(stderr, "\n\nError: Could not open catalog (%s)\n\n", catalogPath.c_str());
    return false;
  }
  if (!readSQSRecords(archive, folder)) return false;
  for (const SQSEntity& e : SQSEntities) PrintCatalogLine(catalog.get(), e);
  return std::fflush(catalog.get()) == 0;
}

}  // namespace arkpress
