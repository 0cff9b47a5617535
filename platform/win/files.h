// Windows-style file access on Linux.
//
// Game code and data name files the Windows way. This layer gives those names
// a meaning on the host:
//   - "\" and "/" both separate components;
//   - "C:" is the host root "/"; a path starting with a separator is rooted
//     there too; any other path is relative to the current folder;
//   - "<EXE>" is the folder of the running program (from /proc/self/exe);
//   - "<CD1>".."<CD4>" are folders configured with WinSetCdRoot; a configured
//     disc also appears as a CD-ROM drive "D:\".."G:\" in the drive list;
//   - every component is found without regard to letter case: an exact match
//     wins, otherwise the first case-insensitive match in name order.
//   - a file is read-only when its owner has no write permission; deleting a
//     read-only file fails, as on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint32_t WIN_ATTR_READONLY = 0x01;
constexpr uint32_t WIN_ATTR_DIRECTORY = 0x10;
constexpr uint32_t WIN_ATTR_NORMAL = 0x80;
constexpr uint32_t WIN_INVALID_ATTRIBUTES = 0xFFFFFFFFu;

constexpr uint32_t WIN_DRIVE_NO_ROOT = 1;
constexpr uint32_t WIN_DRIVE_FIXED = 3;
constexpr uint32_t WIN_DRIVE_CDROM = 5;

// Configure disc n (1..4) to be the host folder `hostFolder` (null clears it).
// Returns 1, or 0 for a bad disc number or a folder name too long.
int WinSetCdRoot(int disc, const char* hostFolder);

// Host path of a Windows-style path, components resolved on disk. Components
// that do not exist are kept as given, so the result also names files to be
// created. 1 on success; 0 for a null path, an unconfigured root or a result
// that does not fit in `size` bytes.
int WinHostPath(const char* path, char* out, size_t size);

// Full Windows-style name of the running program ("C:\...\varnhold").
// 1 on success, 0 when it cannot be found or does not fit.
int WinGetModuleFileName(char* out, size_t size);

// Attributes (WIN_ATTR_*) or WIN_INVALID_ATTRIBUTES when nothing is there.
uint32_t WinGetFileAttributes(const char* path);
// Only WIN_ATTR_READONLY has an effect. 1 on success, 0 on failure.
int WinSetFileAttributes(const char* path, uint32_t attributes);
// Deletes one file (not a folder). 1 on success, 0 on failure.
int WinDeleteFile(const char* path);

// Drive roots, each "X:\" and zero-terminated, the list ended by an extra
// zero. Returns the length without the final zero, or the size needed when
// the buffer is too small (then nothing is written).
uint32_t WinGetLogicalDriveStrings(uint32_t size, char* buffer);
uint32_t WinGetDriveType(const char* root);

// fopen through the path rules above.
FILE* WinOpenFile(const char* path, const char* mode);

// Writes `size` bytes to a temporary file in the target's folder, flushes it
// to disk and renames it over `path`, so readers see the old or the new file
// whole. A path that is a symbolic link stays one: the file it points to is
// replaced, through a temporary file beside that file. 1 on success; on
// failure the old file is untouched.
int WinWriteFileAtomic(const char* path, const void* data, size_t size);

// Current folder in Windows form, ending without a separator ("C:\work").
int WinGetCurrentDirectory(char* out, size_t size);
int WinSetCurrentDirectory(const char* path);

// File search: the pattern's last component may hold "*" and "?" (matched
// without regard to case); the folders before it are resolved as above.
struct WinFindData {
  char name[260];
  uint32_t attributes;
  uint64_t size;
};
struct WinFindHandle;
// First match, or null when there is none.
WinFindHandle* WinFindFirstFile(const char* pattern, WinFindData* data);
// Next match: 1, or 0 when there are no more.
int WinFindNextFile(WinFindHandle* handle, WinFindData* data);
void WinFindClose(WinFindHandle* handle);
