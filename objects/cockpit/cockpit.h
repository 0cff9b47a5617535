// The player's 3D cockpit: the family of cockpit models chosen by the
// aircraft's subtype, loaded when a flight starts; the pass that draws it
// every frame over the finished outside picture in a scene of its own with
// a short depth range; and the pilot's eye point inside it, which the
// outside view from the seat uses as well.
//
// Seven families exist, one per flyable fighter; every other type borrows
// the P-51 cockpit (family 2).
#pragma once

#include <cstdint>

#include "gx/GXLight.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/cockpit/cockpit_hooks.h"

class SimEntity;
struct ModelNode;
struct Shape;

extern int32_t CockpitFamily;

// Kinds of the inset gauge shapes, in the order of CockpitModelsRecord::insets.
enum InsetGaugeKind : int32_t { InsetAirspeed, InsetAltimeter, InsetHorizon, InsetRadioCompass, InsetVsi, InsetRpm };

struct CockpitModelsRecord {
  Shape* cockpit;
  Shape* damagedCockpit;
  Shape* sight;
  Shape* padlockArrow;
  Shape* insets[6];
  int32_t popupSlots[3];  // pop-up instrument kind per slot, 0 empty
};
extern CockpitModelsRecord CockpitModels;

// The files of one subtype's cockpit family.
struct CockpitFiles {
  int32_t subtype;  // 0: every type without a family of its own
  const char* cockpit[2];  // [0] detail 3 and up, [1] below 3
  const char* damaged[2];
  const char* insets[6];
  int32_t family;
};
// The row for a subtype (the last row for a type without a family).
const CockpitFiles& CockpitFilesFor(int32_t subtype);
// The cockpit and damaged-cockpit files for a subtype at a detail level.
const char* CockpitFileName(int32_t subtype, int objectDetail, int damaged);

// The per-family constant data of the pass.
struct CockpitFamilyData {
  GXLight light;
  GXMaterial day;
  GunFlashGroup groups[3];
  float flashScale, flashLight;
};
const CockpitFamilyData& FamilyData(int32_t family);
extern const GXMaterial CockpitNightMaterial;
// The material of the mission hour: the day one from 7 to 15, else the red
// night lighting.
const GXMaterial& CockpitMaterialForHour(int32_t family, int hour);

// Eye-point constants of a subtype: seat settings and the load terms.
struct EyePointRow {
  int32_t subtype;  // 0: the last row, every other type
  const float* seat[3];  // the X, Y and Z seat settings
  float kx, dx, dy, ky, kz, dz;
};
const EyePointRow& EyePointRowFor(int32_t subtype);

// The eye offset of the player's pilot in the aircraft's own axes (the head
// sinks under load, swings sideways and fore and aft), scaled for RealSize.
void CockpitEyeOffset(float out[3]);
// The same turned into world axes, relative to the aircraft's position.
void GetCockpitEyePoint(float out[3]);

// Chooses the family by the player aircraft's subtype and loads its models
// (ObjectDetail below 3 picks the plain files), clears the pop-up slots and
// the head pan, padlock and locked targets, and resets the smoothed needles.
void LoadCockpitModels();
// Loads since the start of the run.
extern int32_t CockpitModelLoads;
// Draws the family's cockpit pass; nothing for a family outside 1..7.
void DrawCockpit();
// The pass: the sight in view mode 11, the cockpit scene in mode 6, then the
// target window and the inset in every mode.
void DrawCockpitPass(int32_t family);
// Passes since the start of the run that drew the player's cockpit or its
// sight (statistics).
extern int64_t CockpitViewsDrawn;

// Puts the gauge animation into the aircraft callbacks' slot.
void InstallCockpitGauges();
