// For tests that look at the GUI's windows and not at its pictures: the
// GUI's 3D overlay calls made to draw nothing.
#pragma once
#include "gui/gui_system.h"

namespace guitest {

inline void DrawOverlayNowhere() {
  GUIGXOps.pushTextureByName = [](const char*, int, int) -> void* { return nullptr; };
  GUIGXOps.drawVertexBuffer = [](int32_t, const void*, int, const int16_t*, int) {};
  GUIGXOps.popTexture = [] {};
  GUIGXOps.fillRect = [](int, int, int, int, uint32_t) {};
  GUIGXOps.drawText = [](void*, uint32_t, const char*, float, float) {};
  GUIGXOps.beginOverlay = [](int, int, float) {};
  GUIGXOps.endOverlay = [](int) {};
}

}  // namespace guitest
