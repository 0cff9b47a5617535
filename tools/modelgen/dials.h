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

// The face bitmap of a family's gauge: the gauge is named by its first
// needle, the family by its type word ("P51" ...). Each face is painted on
// the scale its needle turns through, so the bitmap names the scale
// ("DialAirspeedKmh", "DialTemp125R" ...): families whose needles turn alike
// share a face.
std::string DialFaceFor(const std::string& type, const std::string& needle);
// The bitmaps the horizon is built from: the fixed face with the aircraft
// symbol, and the card (sky, ground, the horizon line) that its needle node
// turns with the bank and shifts with the pitch.
extern const char* const kHorizonFace;
extern const char* const kHorizonCard;

// A face's scale: each mark's value, its label ("" for a minor mark) and
// its angle in degrees clockwise from straight up, the angle the needle
// takes at that value. False for a name that is not a scale face.
struct DialMark {
  float value;
  std::string label;
  float angle;
};
bool DialScaleOf(const std::string& bitmap, std::vector<DialMark>& marks);
// Text in the block font (digits and capital letters) centred at (x, y) of
// an n x n picture, `scale` pixels a font cell.
void BlockText(std::vector<uint8_t>& px, int n, const char* text, float x, float y, int scale, uint8_t v);

// Paints an n x n dial of a kind into pixels of the model palette (indices
// as in skins.cpp: 0 key, 1 black, 2 white, 3 blue, 4 red, 5 yellow, 7 dark;
// `shade(t)` the line's ramp).
void PaintDial(int kind, int n, std::vector<uint8_t>& px, uint8_t (*shade)(float));
// The face of a bitmap name: a scale face (DialScaleOf), the horizon's face
// or card, or else the kind's face of the seed.
void PaintDialNamed(const std::string& bitmap, int seedKind, int n, std::vector<uint8_t>& px,
                    uint8_t (*shade)(float));

}  // namespace modelgen
