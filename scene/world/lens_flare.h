// The lens flare: when the sun is in front of the camera in an outside
// view, a row of translucent sprites runs from the sun's screen point
// through the screen centre and beyond. The same code measures how much of
// the sun is visible (on the screen, not behind the ground, not behind an
// aircraft) and writes it to SunFade, which dims the sun, the moon and the
// flare.
#pragma once

#include <cstdint>

class SimEntity;

struct LensFlareElement {
  int16_t kind;  // kept with the element, not used by the drawing
  float size;    // factor of the element size
  float position;  // pixels from the sun's screen point along the axis
  uint32_t colour;
  const char* texture;
};
constexpr int LensFlareElements = 12;
extern LensFlareElement LensFlareTable[LensFlareElements];
// The axis length the table is built from.
extern float LensFlareAxisLength;
void BuildLensFlare();
// The constructor of the last four rows: position in 180ths of the axis.
void MakeFlareElement(LensFlareElement* out, int kind, float position180, float size, uint32_t colour, float unused,
                      const char* texture);

// A screen rectangle, pixels.
struct ScreenBox {
  float x0, y0, x1, y1;
};
// The two outline rectangles of an aircraft in world axes, four corners
// each; 0 when its type has no shape row.
int GetAircraftOutlines(const SimEntity* aircraft, float out[8][3]);
// Mode 0: the visible part of the box against the rectangle `rect`.
// Mode 1: the uncovered share of 5 x 5 sample points of the box against the
// quad (with anyOverlap: 1 when any sample is covered, else 0).
float SunOcclusionFraction(const ScreenBox& box, const ScreenBox* rect, const float (*quad)[2], int mode,
                           int anyOverlap);
// The second outline rectangle stretched so that one seen edge-on still
// covers part of the sun box: w and h are the previous test box's size.
void WidenOutline(float (*quad)[2], float w, float h);

// Visibility measurement and the flare of the main view.
void DrawLensFlare();
