// Windows-style file access on Linux: path mapping, attributes, search.
#include "platform/win/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string CdRoots[4];

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Folder of the running program, host form with a trailing "/".
bool HostProgramFolder(std::string* out) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return false;
  buf[n] = 0;
  std::string path(buf);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  *out = path.substr(0, slash + 1);
  return true;
}

bool Exists(const std::string& hostPath) {
  struct stat st;
  return lstat(hostPath.empty() ? "." : hostPath.c_str(), &st) == 0;
}

// The entry of folder `dir` (host form, "" for the current folder) that is
// `name` without regard to case: exact match first, then the first in name
// order. Empty when there is none.
std::string FindComponent(const std::string& dir, const std::string& name) {
  std::string joined = dir + name;
  if (Exists(joined)) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string();
  std::string best;
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
  }
  closedir(d);
  return best;
}

// Maps a Windows-style path to a host path. Returns false for a root that
// has no meaning here (an unconfigured disc, an unknown drive letter).
bool MapPath(const char* path, std::string* out) {
  if (!path) return false;
  std::string p(path);
  std::string base;  // host prefix, empty or ending in "/"
  size_t pos = 0;
  bool rooted = false;
  if (strncasecmp(p.c_str(), "<EXE>", 5) == 0) {
    if (!HostProgramFolder(&base)) return false;
    pos = 5;
    rooted = true;
  } else if (p.size() >= 5 && strncasecmp(p.c_str(), "<CD", 3) == 0 && p[3] >= '1' && p[3] <= '4' && p[4] == '>') {
    const std::string& root = CdRoots[p[3] - '1'];
    if (root.empty()) return false;
    base = root;
    if (base.back() != '/') base += '/';
    pos = 5;
    rooted = true;
  } else if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    if (letter == 'C') {
      base = "/";
    } else if (letter >= 'D' && letter <= 'G' && !CdRoots[letter - 'D'].empty()) {
      base = CdRoots[letter - 'D'];
      if (base.back() != '/') base += '/';
    } else {
      return false;
    }
    pos = 2;
    rooted = true;
  } else if (!p.empty() && IsSep(p[0])) {
    base = "/";
    rooted = true;
  }

  // Split the rest into components, dropping "." and empty ones. ".." climbs
  // within what was resolved, never above a rooted base.
  std::vector<std::string> parts;
  size_t i = pos;
  while (i <= p.size()) {
    size_t j = i;
    while (j < p.size() && !IsSep(p[j])) ++j;
    std::string comp = p.substr(i, j - i);
    if (comp == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!rooted)
        parts.push_back(comp);
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(comp);
    }
    i = j + 1;
  }

  std::string result = base;
  bool resolving = true;
  for (size_t k = 0; k < parts.size(); ++k) {
    std::string comp = parts[k];
    if (resolving && comp != "..") {
      std::string found = FindComponent(result, comp);
      if (found.empty())
        resolving = false;  // nothing on disk: keep the rest as given
      else
        comp = found;
    }
    result += comp;
    if (k + 1 < parts.size()) result += '/';
  }
  if (result.empty()) result = ".";
  *out = result;
  return true;
}

bool StatPath(const char* path, struct stat* st) {
  std::string host;
  if (!MapPath(path, &host)) return false;
  return stat(host.c_str(), st) == 0;
}

uint32_t AttributesOf(const struct stat& st) {
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= WIN_ATTR_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= WIN_ATTR_READONLY;
  return a ? a : WIN_ATTR_NORMAL;
}

// Windows pattern match of one name: "*" any run, "?" any one character,
// letter case ignored.
bool PatternMatch(const char* pat, const char* name) {
  const char* starPat = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pat == '*') {
      starPat = ++pat;
      starName = name;
    } else if (*pat == '?' ||
               std::tolower(static_cast<unsigned char>(*pat)) == std::tolower(static_cast<unsigned char>(*name))) {
      ++pat;
      ++name;
    } else if (starPat) {
      pat = starPat;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  return *pat == 0;
}

std::string ToWindows(const std::string& hostAbsolute) {
  std::string w = "C:";
  for (char c : hostAbsolute) w += (c == '/') ? '\\' : c;
  return w;
}

}  // namespace

struct WinFindHandle {
  std::string folder;  // host form, ending in "/" or empty
  std::vector<std::string> names;
  size_t next = 0;
};

int WinSetCdRoot(int disc, const char* hostFolder) {
  if (disc < 1 || disc > 4) return 0;
  if (hostFolder && std::strlen(hostFolder) >= 4096) return 0;
  CdRoots[disc - 1] = hostFolder ? hostFolder : "";
  return 1;
}

int WinHostPath(const char* path, char* out, size_t size) {
  std::string host;
  if (!out || !MapPath(path, &host) || host.size() + 1 > size) return 0;
  std::memcpy(out, host.c_str(), host.size() + 1);
  return 1;
}

int WinGetModuleFileName(char* out, size_t size) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0 || !out) return 0;
  buf[n] = 0;
  std::string w = ToWindows(buf);
  if (w.size() + 1 > size) return 0;
  std::memcpy(out, w.c_str(), w.size() + 1);
  return 1;
}

uint32_t WinGetFileAttributes(const char* path) {
  struct stat st;
  if (!StatPath(path, &st)) return WIN_INVALID_ATTRIBUTES;
  return AttributesOf(st);
}

int WinSetFileAttributes(const char* path, uint32_t attributes) {
  std::string host;
  struct stat st;
  if (!MapPath(path, &host) || stat(host.c_str(), &st) != 0) return 0;
  mode_t mode = st.st_mode & 07777;
  if (attributes & WIN_ATTR_READONLY)
    mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  return chmod(host.c_str(), mode) == 0 ? 1 : 0;
}

int WinDeleteFile(const char* path) {
  std::string host;
  struct stat st;
  if (!MapPath(path, &host) || lstat(host.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return 0;
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return 0;  // read-only
  return unlink(host.c_str()) == 0 ? 1 : 0;
}

uint32_t WinGetLogicalDriveStrings(uint32_t size, char* buffer) {
  std::string list = std::string("C:\\") + '\0';
  for (int i = 0; i < 4; ++i) {
    if (!CdRoots[i].empty()) {
      list += static_cast<char>('D' + i);
      list += ":\\";
      list += '\0';
    }
  }
  uint32_t length = static_cast<uint32_t>(list.size());
  if (!buffer || size < length + 1) return length + 1;
  std::memcpy(buffer, list.data(), length);
  buffer[length] = 0;
  return length;
}

uint32_t WinGetDriveType(const char* root) {
  if (!root || !root[0] || root[1] != ':') return WIN_DRIVE_NO_ROOT;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
  if (letter == 'C') return WIN_DRIVE_FIXED;
  if (letter >= 'D' && letter <= 'G' && !CdRoots[letter - 'D'].empty()) return WIN_DRIVE_CDROM;
  return WIN_DRIVE_NO_ROOT;
}

FILE* WinOpenFile(const char* path, const char* mode) {
  std::string host;
  if (!mode || !MapPath(path, &host)) return nullptr;
  return std::fopen(host.c_str(), mode);
}

namespace {

// The file a path finally names: symbolic links are followed (relative ones
// from their own folder) to a path that is not a link, existing or not. False
// for a link that cannot be read or a chain of more than 40 links.
bool FollowLinks(std::string* path) {
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(path->c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return false;
    std::string link(buffer.data(), static_cast<size_t>(n));
    if (link[0] != '/') {
      size_t slash = path->rfind('/');
      link = (slash == std::string::npos ? std::string(".") : path->substr(0, slash)) + "/" + link;
    }
    *path = link;
  }
  return false;
}

}  // namespace

int WinWriteFileAtomic(const char* path, const void* data, size_t size) {
  std::string host;
  if (!MapPath(path, &host) || (size && !data)) return 0;
  // A path that is a symbolic link keeps its link: the file it points to is
  // replaced, from a temporary file in that file's own folder (a rename
  // works only within one file system).
  if (!FollowLinks(&host)) return 0;
  std::string temp = host + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) return 0;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Keep the permissions of the file being replaced; a new file gets 0644.
  struct stat st;
  mode_t mode = (stat(host.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
  if (ok) ok = fchmod(fd, mode) == 0;
  if (ok) ok = fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(name.data(), host.c_str()) == 0;
  if (!ok) unlink(name.data());
  return ok ? 1 : 0;
}

int WinGetCurrentDirectory(char* out, size_t size) {
  char buf[4096];
  if (!out || !getcwd(buf, sizeof buf)) return 0;
  std::string w = ToWindows(buf);
  if (w.size() > 3 && w.back() == '\\') w.pop_back();
  if (w.size() + 1 > size) return 0;
  std::memcpy(out, w.c_str(), w.size() + 1);
  return 1;
}

int WinSetCurrentDirectory(const char* path) {
  std::string host;
  if (!MapPath(path, &host)) return 0;
  return chdir(host.c_str()) == 0 ? 1 : 0;
}

WinFindHandle* WinFindFirstFile(const char* pattern, WinFindData* data) {
  if (!pattern || !data) return nullptr;
  std::string p(pattern);
  size_t cut = p.find_last_of("\\/");
  std::string folderPart = (cut == std::string::npos) ? std::string() : p.substr(0, cut + 1);
  std::string namePart = (cut == std::string::npos) ? p : p.substr(cut + 1);
  if (namePart.empty()) return nullptr;
  // A drive or root prefix without a separator ("C:*.txt", "<CD1>*.sqs").
  if (folderPart.empty()) {
    size_t gt = p.find('>');
    if (p.size() >= 2 && p[1] == ':') gt = 1;
    if (gt != std::string::npos) {
      folderPart = p.substr(0, gt + 1);
      namePart = p.substr(gt + 1);
    }
  }
  std::string folder;
  if (!folderPart.empty()) {
    if (!MapPath(folderPart.c_str(), &folder)) return nullptr;
    if (folder.back() != '/') folder += '/';
  }
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return nullptr;
  auto* h = new WinFindHandle;
  h->folder = folder;
  while (struct dirent* e = readdir(d)) {
    if (PatternMatch(namePart.c_str(), e->d_name) && std::strlen(e->d_name) < sizeof data->name)
      h->names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(h->names.begin(), h->names.end());
  if (!WinFindNextFile(h, data)) {
    delete h;
    return nullptr;
  }
  return h;
}

int WinFindNextFile(WinFindHandle* handle, WinFindData* data) {
  if (!handle || !data) return 0;
  while (handle->next < handle->names.size()) {
    const std::string& name = handle->names[handle->next++];
    struct stat st;
    if (stat((handle->folder + name).c_str(), &st) != 0) continue;  // gone meanwhile
    std::memcpy(data->name, name.c_str(), name.size() + 1);
    data->attributes = AttributesOf(st);
    data->size = static_cast<uint64_t>(st.st_size);
    return 1;
  }
  return 0;
}

void WinFindClose(WinFindHandle* handle) { delete handle; }
