/*
 * Guards dlopen, dlsym and dlclose against null arguments; RTLD_NOW makes unresolved symbols fail
 * at load, not mid-call.
 */
#include "platform/win/library.h"

#include <dlfcn.h>

void* WinLoadLibrary(const char* path) { return path && path[0] ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* WinGetProcAddress(void* library, const char* name) {
  return library && name ? dlsym(library, name) : nullptr;
}

void WinFreeLibrary(void* library) {
  if (library) dlclose(library);
}
