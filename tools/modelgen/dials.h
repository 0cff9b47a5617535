// Gauge faces a pilot can read: a dark dial with its scale (major and minor
// marks, numbers in a small block font) for each kind of instrument, or the
// picture of a horizon, a turn-and-bank tube or a compass rose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modelgen {

enum DialKind : int {
  kDialAirspeed = 0,
  kDialAltimeter,
  kDialCompass,
  kDialRpm,
  kDialManifold,
  kDialTemperature,
  kDialFuel,
  kDialTurnBank,
  kDialHorizon,
  kDialClock,
  kDialClimb,
  kDialPressure,
  kDialKinds
};

// The bitmap name of a kind ("DialAirspeed" ...) and the kind a gauge face
// of the given node name shows.
const char* DialBitmap(int kind);
int DialKindOfFace(const std::string& faceNode);
// Text in the block font (digits and capital letters) centred at (x, y) of
// an n x n picture, `scale` pixels a font cell.
void BlockText(std::vector<uint8_t>& px, int n, const char* text, float x, float y, int scale, uint8_t v);

// Paints an n x n dial of a kind into pixels of the model palette (indices
// as in skins.cpp: 0 key, 1 black, 2 white, 3 blue, 4 red, 5 yellow, 7 dark;
// `shade(t)` the line's ramp).
void PaintDial(int kind, int n, std::vector<uint8_t>& px, uint8_t (*shade)(float));

}  // namespace modelgen
