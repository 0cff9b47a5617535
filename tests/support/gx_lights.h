// The lights the back ends' mesh tests draw their sheets under: a warm
// ambient light in slot 0 and, in slot 1, a white sun from above and to
// one side with a specular part, so that lighting, highlights and their
// packing all show in the picture.
#pragma once
#include "gx/GXLight.h"

namespace gxtest {

inline void SetAmbientAndSun() {
  GXLight ambient{};
  ambient.type = GXLightTypeAmbient;
  ambient.ambient[0] = 0.2f;
  ambient.ambient[1] = 0.15f;
  ambient.ambient[2] = 0.1f;
  ambient.intensity = 1.0f;
  GXSetLight(0, &ambient);
  GXLight sun{};
  sun.type = GXLightTypeDirectional;
  sun.ambient[0] = sun.ambient[1] = sun.ambient[2] = 0.05f;
  sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 0.9f;
  sun.specular[0] = sun.specular[1] = sun.specular[2] = 0.7f;
  sun.direction[0] = 0.5f;
  sun.direction[1] = -0.7f;
  sun.direction[2] = 0.5f;
  sun.intensity = 1.0f;
  GXSetLight(1, &sun);
}

}  // namespace gxtest
