#pragma once
// The GUI input queue: key and mouse events from the input devices, taken by
// the per-frame dispatch or by an open GUI screen. This is the least form the
// input code needs until the GUI toolkit arrives: a fixed ring of 128 events
// behind one lock, the display rectangle the mouse is clamped to, and the
// front end's flags the dispatch reads.

enum : int {
    GUIInputKey = 1,
    GUIInputMouse = 2,
    GUIInputQueueSize = 128,
};

struct GUIInputEvent {
    int kind; // GUIInputKey or GUIInputMouse
    int code;
    int data;
};

struct GUIRect {
    int left, top, right, bottom;
};

// 1 when the event was queued, 0 when the queue is full.
int GUIPushInputEvent(const GUIInputEvent& event);
// 1 with the oldest event, 0 when the queue is empty.
int GUIPopInputEvent(GUIInputEvent* event);
int GUIInputEventRoom();
void GUIFlushInputEvents();

// The rectangle the mouse cursor is kept in (640x480 until set).
void GUIGetDisplayRect(GUIRect* rect);
void GUISetDisplayRect(int width, int height);

extern int GUIScreenOpen;
extern int InFlightMenuOpen;
extern int ShellLastKey;
