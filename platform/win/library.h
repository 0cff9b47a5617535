#pragma once
// Shared libraries loaded at run time by name, as the program loads its
// optional drivers: a handle, its entry points by plain name, and release.

// Loads the library at `path` (a file path, or a bare name the system finds);
// null when it cannot be loaded.
void* WinLoadLibrary(const char* path);
// The entry point `name` of a loaded library, or null.
void* WinGetProcAddress(void* library, const char* name);
void WinFreeLibrary(void* library);
