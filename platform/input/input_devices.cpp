#include "platform/input/input_devices.h"

#include <SDL.h>

#include <cstring>
#include <deque>
#include <mutex>

#include "platform/input/key_codes.h"

namespace {

struct BufferedDevice {
    bool exists = false;
    bool acquired = false;
    bool overflow = false;
    int capacity = 0;
    std::deque<InputDeviceEvent> events;

    void Push(int code, int value) {
        if (!exists || !acquired) return;
        if (static_cast<int>(events.size()) >= capacity) {
            overflow = true;
            return;
        }
        events.push_back({code, value});
    }
    int Read(InputDeviceEvent* out, int max, int* count) {
        *count = 0;
        if (!exists) return InputNoDevice;
        if (!acquired) return InputNotAcquired;
        while (*count < max && !events.empty()) {
            out[(*count)++] = events.front();
            events.pop_front();
        }
        int result = overflow ? InputBufferOverflow : InputOk;
        overflow = false;
        return result;
    }
};

std::mutex gLock;
int gStartCount = 0;
BufferedDevice gKeyboard;
BufferedDevice gMouse;
unsigned char gKeyState[256];
unsigned char gMouseButtons[4];

int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

int SDLCALL WatchEvent(void*, SDL_Event* e) {
    std::lock_guard<std::mutex> hold(gLock);
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e->key.repeat) break;
        int code = KeyCodeFromSdlScancode(e->key.keysym.scancode);
        if (code <= 0 || code > 255) break;
        bool down = e->type == SDL_KEYDOWN;
        if (gKeyboard.exists && gKeyboard.acquired) gKeyState[code] = down ? 0x80 : 0;
        gKeyboard.Push(code, down ? 0x80 : 0);
        break;
    }
    case SDL_MOUSEMOTION:
        if (e->motion.xrel) gMouse.Push(InputMouseX, e->motion.xrel);
        if (e->motion.yrel) gMouse.Push(InputMouseY, e->motion.yrel);
        break;
    case SDL_MOUSEWHEEL: {
        int notches = e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e->wheel.y : e->wheel.y;
        if (notches) gMouse.Push(InputMouseZ, notches * 120);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int index = MouseButtonIndex(e->button.button);
        if (index < 0) break;
        int value = e->type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
        if (gMouse.exists && gMouse.acquired) gMouseButtons[index] = static_cast<unsigned char>(value);
        gMouse.Push(InputMouseButton0 + index, value);
        break;
    }
    case SDL_WINDOWEVENT:
        if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            gKeyboard.acquired = false;
            gMouse.acquired = false;
        }
        break;
    default: break;
    }
    return 1;
}

}  // namespace

int InputSystemStart() {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return 0;
    bool first;
    {
        std::lock_guard<std::mutex> hold(gLock);
        first = gStartCount++ == 0;
    }
    // SDL calls the watch under its own lock; never hold ours while adding it.
    if (first) SDL_AddEventWatch(WatchEvent, nullptr);
    return 1;
}

void InputSystemStop() {
    bool last;
    {
        std::lock_guard<std::mutex> hold(gLock);
        if (gStartCount == 0) return;
        last = --gStartCount == 0;
    }
    if (last) SDL_DelEventWatch(WatchEvent, nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void InputPumpEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PumpEvents();
}

namespace {

int Create(BufferedDevice& d, int bufferSize, unsigned char* state, size_t stateSize) {
    if (bufferSize <= 0) return 0;
    std::lock_guard<std::mutex> hold(gLock);
    if (gStartCount == 0) return 0;
    d = BufferedDevice{};
    d.exists = true;
    d.capacity = bufferSize;
    std::memset(state, 0, stateSize);
    return 1;
}

void Release(BufferedDevice& d, unsigned char* state, size_t stateSize) {
    std::lock_guard<std::mutex> hold(gLock);
    d = BufferedDevice{};
    std::memset(state, 0, stateSize);
}

int Acquire(BufferedDevice& d) {
    std::lock_guard<std::mutex> hold(gLock);
    if (!d.exists) return 0;
    d.acquired = true;
    return 1;
}

void Unacquire(BufferedDevice& d, unsigned char* state, size_t stateSize) {
    std::lock_guard<std::mutex> hold(gLock);
    d.acquired = false;
    d.events.clear();
    std::memset(state, 0, stateSize);
}

int GetState(BufferedDevice& d, const unsigned char* state, unsigned char* out, size_t size) {
    std::lock_guard<std::mutex> hold(gLock);
    if (!d.exists) return InputNoDevice;
    if (!d.acquired) return InputNotAcquired;
    std::memcpy(out, state, size);
    return InputOk;
}

}  // namespace

int InputKeyboardCreate(int bufferSize) { return Create(gKeyboard, bufferSize, gKeyState, sizeof gKeyState); }
void InputKeyboardRelease() { Release(gKeyboard, gKeyState, sizeof gKeyState); }
int InputKeyboardAcquire() { return Acquire(gKeyboard); }
void InputKeyboardUnacquire() { Unacquire(gKeyboard, gKeyState, sizeof gKeyState); }
int InputKeyboardGetState(unsigned char state[256]) { return GetState(gKeyboard, gKeyState, state, 256); }
int InputKeyboardGetData(InputDeviceEvent* out, int max, int* count) {
    std::lock_guard<std::mutex> hold(gLock);
    return gKeyboard.Read(out, max, count);
}

int InputMouseCreate(int bufferSize) { return Create(gMouse, bufferSize, gMouseButtons, sizeof gMouseButtons); }
void InputMouseRelease() { Release(gMouse, gMouseButtons, sizeof gMouseButtons); }
int InputMouseAcquire() { return Acquire(gMouse); }
void InputMouseUnacquire() { Unacquire(gMouse, gMouseButtons, sizeof gMouseButtons); }
int InputMouseGetState(unsigned char buttons[4]) { return GetState(gMouse, gMouseButtons, buttons, 4); }
int InputMouseGetData(InputDeviceEvent* out, int max, int* count) {
    std::lock_guard<std::mutex> hold(gLock);
    return gMouse.Read(out, max, count);
}
