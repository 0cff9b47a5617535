// The neutral answers of the model code's service slots.
#include "objects/render/render_services.h"

#include <cstring>

#include "core/world/entity.h"
#include "core/resources/shape_cache.h"

ObjectRenderServices ObjectHooks = {};

int MainViewMode() { return ObjectHooks.mainViewMode ? ObjectHooks.mainViewMode() : 0; }

void CameraPosition(float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (ObjectHooks.cameraPosition) ObjectHooks.cameraPosition(out);
}

// A model list's entries follow one another in the cache: its levels (which
// carry the list's name), then its damaged model (which carries none).
Shape* DamagedListEntry(Shape* shape) {
  if (!shape || !shape->listName[0]) return shape;
  Shape* s = shape;
  while (s && std::strcmp(s->listName, shape->listName) == 0) s = s->next;
  return s && !s->listName[0] && s->listLength == shape->listLength ? s : shape;
}

Shape* SelectLod(SimEntity* entity, int pass) {
  if (ObjectHooks.selectLod) return ObjectHooks.selectLod(entity, pass);
  if (!entity) return nullptr;
  return pass == 1 || pass == 3 ? DamagedListEntry(entity->model) : entity->model;
}

SimEntity* PlayerAircraft() { return ObjectHooks.playerAircraft ? ObjectHooks.playerAircraft() : nullptr; }
