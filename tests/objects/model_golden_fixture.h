// The start of the model picture tests: fresh pools and shape cache, the
// game folder's archives mounted, and an OpenGL context of w x h whose
// files come from the archives.
#pragma once

#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "gx/GX.h"
#include "gx/opengl/GXOpenGL.h"
#include "objects/render/model_tree.h"
#include "tests/gx_opengl/gl_fixture.h"
#include "tests/support/game_folder.h"

namespace modelgolden {

// 0 when the archives are missing or the context does not start.
inline int StartOnGameFolder(GXC* gx, int w, int h) {
  InitMemoryPools();
  ResetShapeCache();
  if (MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "*.sqi").c_str()) <= 0) return 0;
  ForgetModelTextures();
  GXRegisterOpenGL();
  GXResetDeviceTable();
  gltest::AddSystemFont();
  return GXInit(gx, gxtest::Allocate, gxtest::Free, gametest::LoadGameFile, gxtest::FreeFile, gxtest::Reserved,
                nullptr, GXApiOpenGL, 0, w, h, 16, 16, nullptr);
}

}  // namespace modelgolden
