// What the frame set-up records of the camera each frame, for the parts of
// the world that look from it: the sight test, the sun glow.
#pragma once

#include <cstdint>

struct FrameCameraRecord {
  float position[3];  // the eye, world units
  float heading;      // radians, the third angle of the view matrix
};
extern FrameCameraRecord FrameCamera;

// Set while the target window's own view is drawn.
extern int32_t DrawingTargetWindow;
int IsDrawingTargetWindow();
