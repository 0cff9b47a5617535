// The aircraft types' model callbacks: every type of the aircraft catalog
// turns its one model tree into the aircraft as the player sees it through
// a draw function, a node animation, a node choice per pass and a
// damage-effects function, registered under the names of the model
// binding's table (P51DrawModel, P51AnimateNode, P51ChooseNode,
// P51DamageEffects and the same for every type).
//
// The fighters follow one pattern (damage ladders, gear, canopy, pilot,
// night dimming of the type's *_S_Grp part, gun-flash lights, muzzle
// flashes, propeller or jet); the bombers, the transport and the flying bomb
// a reduced one with bomb bays, turrets and several engines.
#pragma once

#include <cstdint>

class SimEntity;

// Registers every aircraft type's callbacks.
void RegisterAircraftCallbacks();

// The Spitfire's hidden wing-flap mode: flips the switch unless a network
// game runs.
void ToggleSpitfireWingFlap();
int SpitfireWingFlapOn();
// The Bf 109's slat travel (0..0.16), shared by every Bf 109.
float Bf109SlatTravel();
// Puts the program-wide animation state back to its start (tests).
void ResetFighterAnimationState();
// 1 when the left or right boom aft of a twin-boom aircraft is destroyed.
int IsHitZone6Or8Destroyed(SimEntity* aircraft);
