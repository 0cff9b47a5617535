#pragma once
// Buffered keyboard and mouse devices over SDL events.
//
// An SDL event watch sees every keyboard and mouse event as SDL queues it
// (from the system or from SDL_PushEvent), whoever drains the SDL queue
// afterwards. Each device keeps an immediate state and a buffer of events
// that the game reads in order, as a polled device with a fixed buffer does:
// when the buffer is full further events are dropped and the next read
// reports the overflow. SDL's own key-repeat events are ignored; the game
// repeats keys itself. Losing the window focus unacquires both devices.

// One buffered event. Keyboard: code = game scan code, value = 0x80 down or 0
// up. Mouse: code = one of the InputMouse* codes below, value = the movement
// (axes) or 0x80 / 0 (buttons).
struct InputDeviceEvent {
    int code;
    int value;
};

enum : int {
    InputMouseX = 0,
    InputMouseY = 1,
    InputMouseZ = 2,       // wheel, 120 per notch
    InputMouseButton0 = 3, // left; buttons 1..3 follow: right, middle, fourth
};

// Results of the device reads.
enum : int {
    InputOk = 0,
    InputBufferOverflow = 1, // data read, but some events were dropped before
    InputNotAcquired = -1,   // acquire and read again
    InputNoDevice = -2,
};

// Starts the SDL event subsystem the keyboard and mouse need and installs
// the event watch (joysticks start their own, joystick_devices.h). Counted:
// every successful start needs a stop.
int InputSystemStart();
void InputSystemStop();
// Lets SDL gather pending system events (which pass through the watch).
void InputPumpEvents();

int InputKeyboardCreate(int bufferSize);
void InputKeyboardRelease();
int InputKeyboardAcquire();
void InputKeyboardUnacquire();
// 256 bytes, bit 7 set while the key is down.
int InputKeyboardGetState(unsigned char state[256]);
// Takes at most max events, oldest first; *count receives how many.
int InputKeyboardGetData(InputDeviceEvent* out, int max, int* count);

int InputMouseCreate(int bufferSize);
void InputMouseRelease();
int InputMouseAcquire();
void InputMouseUnacquire();
int InputMouseGetState(unsigned char buttons[4]);
int InputMouseGetData(InputDeviceEvent* out, int max, int* count);
// Where the pointer stands in the pixels of the picture its window shows
// (stretched like the movements): 1, or 0 when no window has the pointer.
int InputPointerInPicture(int* x, int* y);
