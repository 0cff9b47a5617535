// File and path helpers over Windows path strings.
//
// Paths are zero-terminated strings of at most 259 characters with "\" as
// separator. A root "<NAME>" (such as "<EXE>" or "<CD1>") plays the part of a
// drive, its ">" being the drive separator; other paths use ":". Inputs are
// copied, never modified, except by NormalizePath and ReplaceSubstring,
// which rewrite the caller's buffer. Results: 1 success or true, 0 failure
// or false. Output buffers of SplitPath hold at least FILE_PATH_MAX bytes.
#pragma once

#include <cstddef>

constexpr int FILE_PATH_MAX = 260;

// Folder of the running program, ending in "\". 0 when it cannot be found
// or does not fit in `size` bytes.
int GetProgramFolder(char* destination, size_t size);

// Wildcard match without regard to case; "*" takes the shortest run up to the
// next pattern character (no backtracking). 0 when either string has 260 or
// more characters.
int MatchWildcard(const char* pattern, const char* name);
int HasWildcard(const char* name);
// 0 when the name holds "/", "?", "*", "<", ">" or a double quote.
int IsValidFileName(const char* name);

int FileExists(const char* path);
int PathExists(const char* path);
int IsFileReadOnly(const char* path);
int SetFileReadOnly(const char* path, int on);
// Clears the read-only attribute and deletes one file. Nothing to delete (a
// wildcard path, a missing path, a folder) counts as success.
int DeleteFileForced(const char* path);

// The drive roots ("X:\" each, zero-terminated, list ended by an empty
// entry). Returns the list's length as the system gives it.
int GetDriveList(int length, char* buffer);

// Splits path into drive, folder, name and extension; every output may be
// null. The extension is taken from the file name only.
int SplitPath(const char* path, char* drive, char* folder, char* name, char* extension);
// Builds drive ":" folder "\" name "." extension; 0 when it does not fit.
int JoinPath(char* destination, size_t size, const char* drive, const char* folder, const char* name,
             const char* extension);
// Replaces every `find` in buffer (at most 259 characters) by `replacement`
// (removes it when null). 1 when something was found.
int ReplaceSubstring(char* buffer, const char* find, const char* replacement);
// Resolves "..\" (never above the root) and collapses doubled "\".
int NormalizePath(char* buffer);

// The host name of a Windows-style path, for messages a player reads
// ("/home/.../vrn.ini", not "C:\home\...\vrn.ini"); the path as given when
// it has none. Returns buffer.
const char* PathForMessage(const char* path, char* buffer, size_t size);
