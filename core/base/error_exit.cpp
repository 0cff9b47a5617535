#include "core/base/error_exit.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/win/message_box.h"

namespace {

ErrorExitHook shutdownHook = nullptr;
bool inErrorExit = false;

}  // namespace

void SetErrorExitHook(ErrorExitHook hook) { shutdownHook = hook; }

void ErrorExit(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int written = format != nullptr ? std::vsnprintf(text, sizeof text, format, args) : -1;
  va_end(args);
  if (written < 0) std::snprintf(text, sizeof text, "%s", "ERROR - vsprintf failed in ErrorExit()\n");

  // A fatal error raised while the subsystems are being closed must not run
  // the shut-down a second time: it goes straight to the box.
  if (!inErrorExit) {
    inErrorExit = true;
    if (shutdownHook != nullptr) shutdownHook();
  }
  ShowErrorMessageBox("Fatal Error", text);
  std::exit(-1);
}
