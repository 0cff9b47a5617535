/*
 * Holds the camera record and target-window flag other parts read.
 */
#include "scene/world/frame_camera.h"

FrameCameraRecord FrameCamera = {};
int32_t DrawingTargetWindow = 0;

int IsDrawingTargetWindow() { return DrawingTargetWindow != 0; }
