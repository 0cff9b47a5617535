#pragma once
// The mouse device: an absolute cursor built from relative movement, the
// wheel sum, four buttons, and mouse events for the GUI input queue
// (code 9 move, 1/2 left down/up, 3/4 right, 5/6 middle, 7/8 fourth button;
// data x << 16 | y after clamping to the display rectangle).

#include <cstdint>

enum : int {
    MouseEventMove = 9,
    MouseBufferSize = 64,
};

struct MouseState {
    int x, y, z;
    unsigned char buttons[4];
    int16_t moveX, moveY;  // movement of the last poll
};
extern MouseState Mouse;

int CreateMouseDevice();
void ReleaseMouseDevice();
void UnacquireMouseDevice();
int PollMouse();
void SetMousePosition(int x, int y, int z);
void GetMousePosition(int* x, int* y, int* z);
// Puts the cursor where the system's pointer stands in the window: 1, or 0
// (the cursor unchanged) when no window of the program has the pointer.
int PlaceMouseAtPointer();
