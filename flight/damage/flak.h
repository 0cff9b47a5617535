// Anti-aircraft fire: 32 fixed flak zones over towns that warn the player's
// flight by radio, and the flak guns on the ground that put bursts near
// enemy aircraft and damage every aircraft close to a burst. Chances are
// rolled on the quarter-second tick.
#pragma once

#include <cstdint>

class SimEntity;
class VehicleEntity;

struct FlakZone {
  char name[16];
  int32_t intensity;
  int32_t calibre;
  float radius;  // half-side of the zone's square
  float x, z;
  float lowest, highest;  // both exclusive
  uint8_t side;           // the defending side: 1 Allied, 2 Axis
};
constexpr int FlakZoneCount = 32;
extern const FlakZone FlakZoneTable[FlakZoneCount];
extern float FlakZoneAim[FlakZoneCount];

// Flak vehicle subtypes.
constexpr int32_t SubtypeAlliedFlakGun = 0x3009, SubtypeAxisFlakGun = 0x301F, SubtypeFlakTower = 0x3024;
// Source kind of the bursts' hits.
constexpr int HitSourceFlak = 2;

// What the flak reaches of later rooms; each does nothing while empty.
struct FlakHooksRecord {
  void (*radioFlakWarning)(SimEntity* target);          // radio kind 8
  int (*isBomber)(const SimEntity* aircraft);
  int (*groupActive)(const SimEntity* group);
  void (*burstParticles)(float x, float y, float z);
  int (*viewGroundBounds)(float bounds[4]);             // x0, z0, x1, z1; 1 when known
  void (*startBuffet)(int channel, float duration, float amplitude, float frequency);
};
extern FlakHooksRecord FlakHooks;

void ResetFlakZones();
void UpdateFlak();
SimEntity* FindFlakZoneTarget(const FlakZone& zone);
SimEntity* FindFlakVehicleTarget(const SimEntity* vehicle);
void FireGroundFlak(SimEntity* target);
// The damage of a burst `distance` away (Manhattan) at that Flak setting.
float FlakBurstDamage(float distance, int32_t flakSetting);
void FlakZoneBurstHook(const FlakZone& zone, SimEntity* target, int index);
