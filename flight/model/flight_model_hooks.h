// The slots through which the airborne model and the engines reach the
// rooms above the flight model, in a header of their own so that the engines
// need not include the airborne model that calls them.
#pragma once

#include <cstdint>

#include "flight/model/flight_records.h"

// What the airborne model and the engines use of the rooms above the flight
// model. Each slot is filled by its owner at start-up; an empty slot does
// nothing (no ballistic hand-over, no gear motion, no text, no radio).
struct FlightModelServices {
  // The tumbling rigid body, run for single sub-steps outside the envelope.
  AircraftMotionFn motionBallistic;
  // The landing-gear legs' motion of one sub-step.
  void (*updateLandingGear)(SimEntity* aircraft);
  // A stress sound of the airframe; the flags say which side still holds.
  void (*playStressEffect)(int effect, SimEntity* aircraft, int left, int right);
  // Text drawn this frame at a screen position (colour 0xAARRGGBB).
  void (*printAt)(const char* text, int32_t x, int32_t y, uint32_t colour);
  // One of the status texts for that many seconds.
  void (*setStatusText)(int32_t id, float seconds);
  // A radio call of the player's flight: kind, speaker position, two arguments.
  void (*radioSay)(int32_t kind, int32_t position, int32_t first, int32_t second);
  // The position in its flight of an aircraft (`which` 0: itself).
  int32_t (*playerFlightPosition)(SimEntity* aircraft, int32_t which);
};
extern FlightModelServices FlightModelHooks;
