// A sample flight scene for the frame pictures and the frame benchmark: the
// models of the generated game folder, aircraft placed as the sample
// dogfight places them (two fighters of each side meeting head on) or a
// large formation, the main view in the track view behind the player.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "objects/types/figures.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"
#include "scene/world/terrain.h"
#include "tests/scene/test_entity_types.h"
#include "tests/support/game_folder.h"
#include "tests/support/gx_device_fixture.h"

namespace samplescene {

// Textures and models from the mounted archives; the system font from memory.
using gametest::GameFolderPattern;
using gametest::LoadGameFile;

// The model of an object drawn through its level-of-detail chain.
inline void DrawThroughLod(SimEntity* e, int pass) {
  if (Shape* s = SelectLod(e, pass)) DrawModel(e, s, pass);
}

inline EntityType P51Type = TypeOf(0x1000, 0x1000);
inline EntityType BF109Type = TypeOf(0x1000, 0x1003);

struct Scene {
  std::vector<SimEntity*> aircraft;

  // Pools, registry, the game's archives and the settings of a full-detail
  // 640-wide picture. 0 when the game folder is not there.
  int Start(const char* gameFolder) {
    if (!InitMemoryPools()) return 0;
    // The mission's pools: entity types, tree lists.
    Pools::SimNoFree = CreateMemoryPool(0);
    Pools::SimHeavyUsage = CreateMemoryPool(0);
    if (!Pools::SimNoFree || !Pools::SimHeavyUsage) return 0;
    ResetEntityTypes();
    ResetShapeCache();
    TerrainResetTiles();
    TerrainClearCaches();
    if (!CreateEntityRegistry()) return 0;
    if (MountResources(GameFolderPattern(gameFolder, "*.sqi").c_str()) <= 0) return 0;
    SetSettingsDefaults();
    Settings.Width = 640;
    Settings.ObjectDetail = 4;
    Settings.TerrainDetail = 4;
    Settings.EffectDetail = 4;
    Settings.SpinInView = 0;
    ObjectScale = 1.65f;
    ObjectHooks = {};
    SceneHooks = {};
    SceneHooks.visibility = [] { return 1; };
    ViewHooks = {};
    InstallSceneServices();
    RegisterFigureCallbacks();  // the deer and the tree clumps the terrain places
    return 1;
  }

  AircraftEntity* Add(EntityType* type, const char* model, float x, float y, float z, float yaw, float roll) {
    auto* a = NewEntity<AircraftEntity>();
    if (!a) return nullptr;
    a->type = type;
    a->model = LoadShape(model, ObjectScale);
    a->drawModel = DrawThroughLod;
    a->chooseNode = DefaultChooseNode;
    a->position[0] = x, a->position[1] = y, a->position[2] = z;
    a->yaw = yaw, a->roll = roll;
    a->speed = 110;
    if (!a->model || !RegisterEntity(a, 0, int32_t(NewEntityId()))) return nullptr;
    aircraft.push_back(a);
    return a;
  }

  // The sample dogfight: the player's pair heading north, the other pair
  // coming at them; `extra` more fighters in a wide formation beyond.
  int Build(int extra) {
    const float x = 86086, y = 1500, z = 64000;
    AircraftEntity* player = Add(&P51Type, "P51.LST", x, y, z, 0, 0);
    if (!player) return 0;
    PlayerEntity = player;
    if (!Add(&P51Type, "P51.LST", x + 16, y + 3, z + 30, 0, 0.2f)) return 0;
    if (!Add(&BF109Type, "BF109.LST", x - 45, y + 14, z + 160, kPi, -0.6f)) return 0;
    if (!Add(&BF109Type, "BF109.LST", x + 60, y + 6, z + 220, kPi, 0.3f)) return 0;
    for (int i = 0; i < extra; ++i) {
      const float fx = x + float(i % 10 - 5) * 30.0f, fz = z + 200.0f + float(i / 10) * 40.0f;
      const float fy = y + float((i * 7) % 5) * 8.0f;
      if (!Add(i % 2 ? &BF109Type : &P51Type, i % 2 ? "BF109.LST" : "P51.LST", fx, fy, fz, i % 3 ? kPi : 0, 0))
        return 0;
    }
    MissionClock = MissionClockTime{0, 0, 14, 0};
    UpdateDayColours();
    ResetViewsRecords(640, 480);
    SetTrackView();
    CameraPitchControl = 0.12f;
    FrameTime = FrameStep = 1.0f / 30.0f;
    TimeFactor = 1;
    return 1;
  }

  // The sample airfield from the west, low, at a clock hour: the player
  // heading east towards the runway, a wingman beside; trees on the tiles.
  int BuildAirfield(int hour) {
    const float x = 84300, y = 180, z = 66040, east = kPi / 2;
    AircraftEntity* player = Add(&P51Type, "P51.LST", x, y, z, east, 0);
    if (!player) return 0;
    PlayerEntity = player;
    if (!Add(&P51Type, "P51.LST", x + 40, y + 10, z - 30, east, 0.3f)) return 0;
    Settings.CulturalDetail = 2;
    MissionClock = MissionClockTime{0, 0, hour, 0};
    UpdateDayColours();
    ResetViewsRecords(640, 480);
    SetTrackView();
    CameraPitchControl = 0.05f;
    CameraYawControl = east;
    FrameTime = FrameStep = 1.0f / 30.0f;
    TimeFactor = 1;
    return 1;
  }

  void Stop() {
    PlayerEntity = nullptr;
    ViewSubject = LockedTarget = TargetWindowSubject = nullptr;
    aircraft.clear();
    DestroyEntityRegistry();
    TerrainResetTiles();
    TerrainClearCaches();
    ObjectHooks = {};
    SceneHooks = {};
    ResetShapeCache();
    UnmountAllResources();
    ResetEntityTypes();
    FreePool(Pools::SimNoFree);
    FreePool(Pools::SimHeavyUsage);
    Pools::SimNoFree = Pools::SimHeavyUsage = nullptr;
    ShutdownMemoryPools();
  }
};

// GX on the OpenGL back end alone, at w x h, reading the game folder's
// files, with the stand-in font when the test has none: 1 when started.
inline int StartOpenGL(GXC* gx, int w, int h) {
  for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
  GXResetDeviceTable();
  if (gxtest::Files().find("k7font.bmp") == gxtest::Files().end()) gxtest::Files()["k7font.bmp"] = GXNullFontBMP();
  GXRegisterOpenGL();
  GXResetDeviceTable();
  return GXInit(gx, gxtest::Allocate, gxtest::Free, LoadGameFile, gxtest::FreeFile, gxtest::Reserved, nullptr,
                GXApiOpenGL, 0, w, h, 16, 16, nullptr);
}

}  // namespace samplescene
