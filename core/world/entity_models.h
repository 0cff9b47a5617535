// Entity model binding: from its type code every entity gets its model,
// damaged model and shadow models (through the shape cache), its side, and
// its per-type callbacks (draw, animate node, choose node, damage effects,
// the aircraft hit handler, the vehicle mover).
//
// The callbacks themselves belong to the object and damage code, which is
// built on top of the core: the binding tables name them, and each owner
// registers its functions by those names. A name nobody registered binds
// the default of its kind (NoOp, or the entity services' default chooser).
#pragma once

#include <cstdint>

#include "core/world/entity_services.h"

class SimEntity;
struct Shape;

// The aircraft hit handler: killed (1) or not.
using AircraftHitFn = int (*)(SimEntity* entity, float amount, int zone, int kind);

void RegisterDrawModel(const char* name, DrawModelFn fn);
void RegisterAnimateNode(const char* name, AnimateNodeFn fn);
void RegisterChooseNode(const char* name, ChooseNodeFn fn);
void RegisterDamageEffects(const char* name, DamageEffectsFn fn);
void RegisterHitHandler(const char* name, AircraftHitFn fn);
// Forgets every registered callback.
void ClearEntityCallbacks();

// The row of an aircraft or vehicle subtype (null when not listed).
struct EntityBindingRow {
  int32_t subtype;
  const char* draw;
  const char* animate;
  const char* choose;
  const char* damageEffects;
  const char* hitHandler;  // aircraft
  int32_t translucent;     // vehicles
  int32_t side;            // 0: none
  const char* files[2];    // aircraft: shadow files; vehicles: damaged model
};

// Where the binding loads shapes; the default is the shape cache's LoadShape.
using BindingShapeLoader = Shape* (*)(const char* name, float scale);
void SetBindingShapeLoader(BindingShapeLoader loader);

// Marker models are loaded at this scale, structures at 1.0, the rest at
// ObjectScale.
constexpr float MarkerModelScale = 15.0f;

// keepState 0: a new entity (its place, motion, flags and side are cleared
// first); 1: an entity rebuilt in place (an aircraft keeps its place, side
// and flags and gets a fresh flight model).
void BindEntityModel(SimEntity* entity, int keepState);
