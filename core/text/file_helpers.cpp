// File and path helpers over Windows path strings.
#include "core/text/file_helpers.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/win/files.h"

namespace {

// Copies src into a FILE_PATH_MAX buffer; false for null or too long input.
bool CopyPath(char* dst, const char* src) {
  if (!src) return false;
  size_t n = std::strlen(src);
  // The longest path accepted has 259 characters; the last byte is for the terminator.
  if (n >= static_cast<size_t>(FILE_PATH_MAX)) return false;
  std::memcpy(dst, src, n + 1);
  return true;
}

void UpperCase(char* s) {
  // The cast matters for characters above 127: toupper is undefined for the negative values a
  // signed char would give.
  for (; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// Length of the root of a path: the drive ("C:" or "<NAME>") and the
// separator after it, or the leading separators of a rooted path.
size_t RootLength(const char* path) {
  // "C:\A" gives 3, "<CD1>\A" gives 6, "\A" gives 1 and "A\B" gives 0.
  size_t n = 0;
  if (const char* gt = std::strchr(path, '>'))
    n = static_cast<size_t>(gt - path) + 1;
  else if (const char* colon = std::strchr(path, ':'))
    n = static_cast<size_t>(colon - path) + 1;
  while (path[n] == '\\') ++n;
  return n;
}

// Drops one trailing "\" and the last component, keeping the root.
void RemoveLastFolder(char* buffer) {
  size_t root = RootLength(buffer);
  size_t len = std::strlen(buffer);
  // A path that is nothing but its root stays whole, which is what stops "..\" from climbing above
  // it.
  if (len <= root) return;
  if (buffer[len - 1] == '\\') --len;
  while (len > root && buffer[len - 1] != '\\') --len;
  // The separator before the dropped component stays: "C:\A\B\" becomes "C:\A\", ready for the
  // next part to be appended.
  buffer[len] = 0;
}

}  // namespace

int GetProgramFolder(char* destination, size_t size) {
  char module[4096];
  if (!destination || !WinGetModuleFileName(module, sizeof module)) return 0;
  char* slash = std::strrchr(module, '\\');
  if (!slash) return 0;
  // Cuts after the last backslash, so callers can append a file name directly.
  slash[1] = 0;
  size_t n = std::strlen(module);
  // Tested before the copy, so a destination that is too small is left untouched.
  if (n + 1 > size) return 0;
  std::memcpy(destination, module, n + 1);
  return 1;
}

int MatchWildcard(const char* pattern, const char* name) {
  char p[FILE_PATH_MAX], n[FILE_PATH_MAX];
  if (!CopyPath(p, pattern) || !CopyPath(n, name)) return 0;
  UpperCase(p);
  UpperCase(n);
  const char* pp = p;
  const char* np = n;
  while (*pp && *np) {
    if (*pp == '?') {
      ++pp;
      ++np;
    } else if (*pp == '*') {
      while (*pp == '*') ++pp;
      if (!*pp) return 1;  // a trailing star takes the rest of the name
      if (*pp == '?') continue;  // the "?" consumes the next character itself
      // When the characters already agree the star takes nothing; otherwise it jumps to the next
      // place where they do. "A*C" matches "ABC", but "*AB" fails on "AAB": the star takes
      // nothing, "A" matches, then "B" meets the second "A".
      if (*np != *pp) {
        np = std::strchr(np + 1, *pp);
        if (!np) return 0;
      }
    } else {
      if (*pp != *np) return 0;
      ++pp;
      ++np;
    }
  }
  while (*pp == '*') ++pp;
  // The loop ends when either string does. Stars left in the pattern match nothing; anything else
  // left on either side is a mismatch.
  return (*pp == 0 && *np == 0) ? 1 : 0;
}

int HasWildcard(const char* name) {
  return (name && (std::strchr(name, '?') || std::strchr(name, '*'))) ? 1 : 0;
}

int IsValidFileName(const char* name) {
  if (!name) return 0;
  return std::strpbrk(name, "/?*<>\"") ? 0 : 1;
}

int FileExists(const char* path) {
  if (!path || HasWildcard(path)) return 0;
  uint32_t a = WinGetFileAttributes(path);
  return (a != WIN_INVALID_ATTRIBUTES && !(a & WIN_ATTR_DIRECTORY)) ? 1 : 0;
}

int PathExists(const char* path) {
  char p[FILE_PATH_MAX];
  if (!CopyPath(p, path)) return 0;
  size_t n = std::strlen(p);
  // Works on a copy because the trailing separator is cut off for the query. A folder counts here,
  // unlike in FileExists.
  if (n > 0 && p[n - 1] == '\\') p[n - 1] = 0;
  return WinGetFileAttributes(p) != WIN_INVALID_ATTRIBUTES ? 1 : 0;
}

int IsFileReadOnly(const char* path) {
  if (!path) return 0;
  uint32_t a = WinGetFileAttributes(path);
  if (a == WIN_INVALID_ATTRIBUTES) return 0;
  return (a & WIN_ATTR_READONLY) ? 1 : 0;
}

int SetFileReadOnly(const char* path, int on) {
  if (!path) return 0;
  uint32_t a = WinGetFileAttributes(path);
  if (a == WIN_INVALID_ATTRIBUTES) return 0;
  // Changes the one bit in the attributes just read, so the others are written back as they were.
  a = on ? (a | WIN_ATTR_READONLY) : (a & ~WIN_ATTR_READONLY);
  return WinSetFileAttributes(path, a);
}

int DeleteFileForced(const char* path) {
  if (!path) return 0;
  if (HasWildcard(path)) return 1;
  uint32_t a = WinGetFileAttributes(path);
  if (a == WIN_INVALID_ATTRIBUTES || (a & WIN_ATTR_DIRECTORY)) return 1;
  // Windows refuses to delete a read-only file, so the attribute has to go first; if that fails,
  // no deletion is tried.
  if ((a & WIN_ATTR_READONLY) && !WinSetFileAttributes(path, a & ~WIN_ATTR_READONLY)) return 0;
  return WinDeleteFile(path);
}

int GetDriveList(int length, char* buffer) {
  // A negative length would turn into a huge unsigned one in the cast below.
  if (length < 0) return 0;
  return static_cast<int>(WinGetLogicalDriveStrings(static_cast<uint32_t>(length), buffer));
}

int SplitPath(const char* path, char* drive, char* folder, char* name, char* extension) {
  char copy[FILE_PATH_MAX];
  if (!CopyPath(copy, path)) return 0;
  size_t len = std::strlen(copy);
  // With the trailing separator gone, "C:\A\B\" gives the name "B" and the folder "\A\", not an
  // empty name.
  if (len > 0 && copy[len - 1] == '\\') copy[--len] = 0;

  // The name starts after the last backslash (or after the drive separator
  // of a path like "C:FILE"); the extension is its last point.
  char* nameStart = std::strrchr(copy, '\\');
  nameStart = nameStart ? nameStart + 1 : copy;
  // The extension keeps its point and is cut from the name only when asked for: with a null
  // extension, "A.TXT" stays whole in name. Searching from nameStart keeps a point in a folder's
  // name out of it.
  if (extension) {
    char* point = std::strrchr(nameStart, '.');
    if (point) {
      std::strcpy(extension, point);
      *point = 0;
    } else {
      extension[0] = 0;
    }
  }
  // Has to happen before the next line, which ends the copy exactly where the name begins.
  if (name) std::strcpy(name, nameStart);
  *nameStart = 0;  // copy now holds the folder part with its trailing "\"

  // The drive includes its separator, "C:" or "<CD1>". When drive is null, the folder output keeps
  // that prefix.
  if (drive) {
    char* sep = std::strchr(copy, '>');
    if (!sep) sep = std::strchr(copy, ':');
    if (sep) {
      size_t n = static_cast<size_t>(sep - copy) + 1;
      std::memcpy(drive, copy, n);
      drive[n] = 0;
      if (folder) std::strcpy(folder, copy + n);
    } else {
      drive[0] = 0;
      if (folder) std::strcpy(folder, copy);
    }
  } else if (folder) {
    std::strcpy(folder, copy);
  }
  return 1;
}

int JoinPath(char* destination, size_t size, const char* drive, const char* folder, const char* name,
             const char* extension) {
  if (!destination) return 0;
  char out[FILE_PATH_MAX];
  size_t n = 0;
  auto append = [&](const char* s, size_t count) {
    // Using >= keeps one byte free for the terminator written at the end.
    if (n + count >= sizeof out) return false;
    std::memcpy(out + n, s, count);
    n += count;
    return true;
  };
  if (drive && drive[0]) {
    // Takes the first character and adds the colon itself, so "C" and "C:" give the same result.
    char d[2] = {drive[0], ':'};
    if (!append(d, 2)) return 0;
  }
  if (folder && folder[0]) {
    size_t f = std::strlen(folder);
    if (!append(folder, f)) return 0;
    if (folder[f - 1] != '\\' && folder[f - 1] != '/' && !append("\\", 1)) return 0;
  }
  if (name && !append(name, std::strlen(name))) return 0;
  if (extension && extension[0]) {
    if (extension[0] != '.' && !append(".", 1)) return 0;
    if (!append(extension, std::strlen(extension))) return 0;
  }
  // The result is built in out first, so a failure leaves destination unchanged, and destination
  // may be one of the input strings.
  if (n + 1 > size) return 0;
  out[n] = 0;
  std::memcpy(destination, out, n + 1);
  return 1;
}

int ReplaceSubstring(char* buffer, const char* find, const char* replacement) {
  // An empty find would match at the same spot forever, so it is refused.
  if (!buffer || !find || !find[0]) return 0;
  char in[FILE_PATH_MAX];
  if (!CopyPath(in, buffer)) return 0;
  size_t findLen = std::strlen(find);
  size_t replLen = replacement ? std::strlen(replacement) : 0;
  char out[FILE_PATH_MAX];
  size_t n = 0;
  int found = 0;
  const char* p = in;
  while (const char* hit = std::strstr(p, find)) {
    size_t before = static_cast<size_t>(hit - p);
    if (n + before + replLen >= sizeof out) return 0;  // result would not fit: unchanged
    std::memcpy(out + n, p, before);
    n += before;
    std::memcpy(out + n, replacement ? replacement : "", replLen);
    n += replLen;
    // The search goes on behind the hit, so inserted text is not searched again. Three backslashes
    // halved in pairs therefore give two, not one.
    p = hit + findLen;
    found = 1;
  }
  if (!found) return 0;
  size_t rest = std::strlen(p);
  if (n + rest >= sizeof out) return 0;
  std::memcpy(out + n, p, rest + 1);
  // The caller's buffer must have room for the result, which can be longer than its input, up to
  // 259 characters.
  std::strcpy(buffer, out);
  return 1;
}

int NormalizePath(char* buffer) {
  if (!buffer) return 0;
  char copy[FILE_PATH_MAX];
  if (!CopyPath(copy, buffer)) return 0;
  buffer[0] = 0;
  const char* p = copy;
  while (const char* up = std::strstr(p, "..\\")) {
    std::strncat(buffer, p, static_cast<size_t>(up - p));
    // For "C:\A\B\..\C" the buffer holds "C:\A\B\", shrinks to "C:\A\" and ends as "C:\A\C".
    RemoveLastFolder(buffer);
    p = up + 3;
  }
  std::strcat(buffer, p);
  // The first two characters are left out, so the leading "\\" of a network path survives. Each
  // pass shortens the rest, four backslashes to two and then to one, until no pair is found.
  if (std::strlen(buffer) > 2) {
    while (ReplaceSubstring(buffer + 2, "\\\\", "\\")) {
    }
  }
  return 1;
}

const char* PathForMessage(const char* path, char* buffer, size_t size) {
  if (!buffer || size == 0) return "";
  if (!path || !WinHostPath(path, buffer, size)) std::snprintf(buffer, size, "%s", path ? path : "");
  return buffer;
}
