// Interim forms of the functions that the context start-up, the scene reset
// and the frame calls use from the lighting, drawing, texture, font and
// statistics modules. Each does the least those callers need; the module that
// brings the full version deletes its entry here (a duplicate definition at
// link time points at any that were missed).
#include <cstdio>
#include <cstring>

#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXFont.h"
#include "gx/GXLight.h"
#include "gx/GXSkipList.h"
#include "gx/GXStats.h"
#include "gx/GXTexture.h"

// Lights: slot 0 white ambient at full intensity, the others switched off.
void GXResetLights() {
  GXC* c = GXCurrent;
  std::memset(c->lights, 0, sizeof c->lights);
  GXLight& l = c->lights[0].light;
  l.type = GXLightAmbient;
  l.ambient[0] = l.ambient[1] = l.ambient[2] = 1.0f;
  l.intensity = 1.0f;
  c->lights[0].enabled = 1;
  for (int i = 1; i < GXMaxLights; ++i) c->lights[i].light.type = GXLightAmbient;
  c->lightsInUse = 1;
}

// Deferred list: nothing is queued yet, so emptying it is all there is.
void GXResetDeferred() {
  GXC* c = GXCurrent;
  c->deferred.batchCount = c->deferred.vertexCount = c->deferred.triangleCount = 0;
}

void GXFlushDeferred() { GXResetDeferred(); }
