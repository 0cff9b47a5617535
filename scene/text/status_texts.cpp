// The aircraft status texts: flaps, gear, engines, brakes and aids, each
// group at its own place on the screen.
#include "gx/GXFont.h"
#include "core/base/timer.h"
#include "scene/text/text_layer.h"

namespace {
constexpr uint32_t Green = 0xFF00FF00, Orange = 0xFFFF6633, Red = 0xFFFF0000;
}

// Each row holds the seconds left (0 hides it), the id, the text, its place as fractions of the
// screen, and the colour. Rows with the same x and y form a group that shows one text at a time.
// The match is an exact float comparison, so a new row must repeat its group's two literals
// unchanged.
StatusText StatusTextTable[StatusTextCount] = {
    {0, 10, "Flaps Up", 0.025f, 0.1f, Green},
    {0, 11, "Combat Flaps", 0.025f, 0.1f, Green},
    {0, 12, "Takeoff Flaps", 0.025f, 0.1f, Green},
    {0, 13, "Landing Flaps", 0.025f, 0.1f, Green},
    {0, 14, "Flaps Fully Extended", 0.025f, 0.1f, Green},
    {0, 15, "Flaps Fully Retracted", 0.025f, 0.1f, Green},
    {0, 16, "Flap Redline 165", 0.025f, 0.1f, Red},
    {0, 17, "Flaps Damaged", 0.025f, 0.1f, Orange},
    {0, 18, "Flaps Jammed", 0.025f, 0.1f, Red},
    {0, 3, "Gear Dropping", 0.025f, 0.15f, Green},
    {0, 4, "Gear Retracting", 0.025f, 0.15f, Green},
    {0, 5, "Gear Up", 0.025f, 0.15f, Green},
    {0, 6, "Gear Down", 0.025f, 0.15f, Green},
    {0, 9, "Gear Destroyed", 0.025f, 0.15f, Red},
    {0, 7, "Gear Damaged", 0.025f, 0.15f, Orange},
    {0, 8, "Gear Jammed", 0.025f, 0.15f, Red},
    {0, 21, "Engine On", 0.025f, 0.2f, Green},
    {0, 22, "Engine Off", 0.025f, 0.2f, Green},
    {0, 23, "Engines On", 0.025f, 0.2f, Green},
    {0, 24, "Engines Off", 0.025f, 0.2f, Green},
    {0, 27, "Wheel Brakes On", 0.025f, 0.25f, Green},
    {0, 28, "Wheel Brakes Off", 0.025f, 0.25f, Green},
    {0, 29, "Autopilot On", 0.025f, 0.3f, Green},
    {0, 30, "Autopilot Off", 0.025f, 0.3f, Green},
    {0, 31, "Auto Trim On", 0.025f, 0.35f, Green},
    {0, 32, "Auto Trim Off", 0.025f, 0.35f, Green},
    {0, 25, "Methanol On", 0.025f, 0.4f, Green},
    {0, 26, "Methanol Off", 0.025f, 0.4f, Green},
    {0, 1, "Engine Overheating", 0.8f, 0.1f, Red},
    {0, 33, "Engine Running Rough", 0.75f, 0.15f, Orange},
    {0, 34, "Engine Damaged", 0.75f, 0.15f, Red},
    {0, 35, "Engine Seriously Damaged", 0.75f, 0.15f, Red},
    {0, 2, "Oil Pressure Dropping", 0.75f, 0.25f, Red},
    {0, 20, "Propeller Destroyed", 0.8f, 0.2f, Red},
};

// Finds the row by id, since the ids do not follow the table order. An unknown id changes nothing
// and returns false.
bool SetStatusText(int32_t id, float seconds) {
  StatusText* found = nullptr;
  for (StatusText& row : StatusTextTable)
    if (row.id == id) {
      found = &row;
      break;
    }
  if (!found) return false;
  found->time = seconds;
  // Clears the rest of the group so texts never overprint: setting 6, "Gear Down", ends 3, "Gear
  // Dropping", at the same place.
  for (StatusText& row : StatusTextTable)
    if (row.id != id && row.x == found->x && row.y == found->y) row.time = 0;
  return true;
}

// Drawing also runs the clock: each call takes one FrameStep off the visible rows, so it belongs
// once in a frame, and texts do not expire while it is not called.
void DrawStatusTexts(TextLayer* layer) {
  for (StatusText& row : StatusTextTable) {
    if (!(row.time > 0)) continue;
    // Cut to whole pixels: a width of 1024 times 0.025 gives 25.
    float x = float(int(float(layer->width) * row.x)), y = float(int(float(layer->height) * row.y));
    // A black copy one pixel right and down serves as a shadow; it must be drawn first to lie
    // under the coloured text.
    GXDrawText(0xFF000000, row.text, x + 1, y + 1);
    GXDrawText(row.colour, row.text, x, y);
    row.time -= FrameStep;
  }
}

void ClearStatusTexts() {
  for (StatusText& row : StatusTextTable) row.time = 0;
}

int AnyStatusTextShown() {
  for (const StatusText& row : StatusTextTable)
    if (row.time > 0) return 1;
  return 0;
}
