// The hit handlers of the fifteen aircraft types: a hit of some amount on a
// zone of the airframe is broken into random pieces, each dealt to the
// zone's structure and, by the type's tables, to the parts inside it.
//
// Zones on most types: 1 left inner wing, 2 left outer wing, 3 right inner
// wing, 4 right outer wing, 5 front fuselage, 6 aft fuselage. The twin-boom
// type has nine: 1/2 left wing root/tip, 3/4 right wing root/tip, 5/6 left
// boom front/aft, 7/8 right boom front/aft, 9 the centre nacelle. A handler
// returns 1 when the hit destroyed the aircraft.
#pragma once

#include "core/world/entity_models.h"

int P51ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int P38ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int P47ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int BF109ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int ME262ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int FW190ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int B24ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int AR234ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int HE111ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int JU88ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int B17ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int B26ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int SpitfireApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int C47ApplyHit(SimEntity* aircraft, float amount, int zone, int source);
int V1ApplyHit(SimEntity* aircraft, float amount, int zone, int source);

// The handler of an aircraft subtype (the P51's for a subtype without one).
AircraftHitFn HitHandlerForSubtype(int32_t subtype);

// The zones a hit event may carry: 1..9 reach the hit handlers, 10 and 11
// are propeller strikes for the damage kinds.
constexpr int HighestHandlerZone = 9;
constexpr int HighestEventZone = 11;

// Registers the handlers under their names for the model binding, and the
// damage kinds, kill shares and repair in the world events' slots.
void InstallDamageModel();
