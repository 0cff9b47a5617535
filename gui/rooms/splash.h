// The start-up splash: a small raised dialog face with five centred lines
// (the label, the product title, the version, two legal notices) in the
// dialog's font, 186 x 75 dialog units, laid out as the program's start-up
// dialog was; drawn into any device context.
#pragma once

#include <cstdint>

#include "gui/rooms/war_room.h"
#include "platform/gdi/gdi.h"

// The dialog's outer size in pixels (its frame included).
gdi::Size SplashSize();
// Draws the dialog with its top-left corner at (left, top).
void SplashDraw(gdi::DC* dc, int32_t left, int32_t top, const SplashTexts& texts);
