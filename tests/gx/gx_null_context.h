// Shared set-up of the GX tests: a context started on the null back end, and
// capture of the "GX: " report lines.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gx/GX.h"
#include "gx/null/GXNullBackEnd.h"

inline std::vector<std::string>& CapturedReports() {
  static std::vector<std::string> lines;
  return lines;
}

inline void CaptureReport(const char* line) { CapturedReports().push_back(line); }

// Starts a fresh context on the null back end (OpenGL slot unless told) and
// shuts it down at the end. Reports are captured and counted from zero.
struct NullContext {
  std::unique_ptr<GXC> ctx{new GXC};
  int started = 0;

  explicit NullContext(int api = GXApiOpenGL, bool start = true) {
    GXNullReset();
    for (int a = 0; a < 3; ++a) GXUnregisterBackEnd(a);
    GXResetDeviceTable();
    GXResetReportCount();
    CapturedReports().clear();
    GXSetReportHook(CaptureReport);
    GXCurrent = nullptr;
    // The system font bitmap the start-up loads.
    GXNullState().files["k7font.bmp"] = GXNullFontBMP();
    if (start) started = GXNullInitContext(ctx.get(), api);
  }
  ~NullContext() {
    if (started) GXShutdown(ctx.get());
    GXSetReportHook(nullptr);
    GXCurrent = nullptr;
  }
  GXC* operator->() { return ctx.get(); }
};
