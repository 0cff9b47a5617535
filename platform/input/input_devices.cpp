/*
 * Collects SDL keyboard and mouse events into two bounded queues plus tables of what is currently
 * held down. An SDL event watch fills them while events are pumped, and the game reads them later
 * through the keyboard and mouse functions. One mutex guards the queues, the tables and the start
 * count. The order is start, create, acquire, then pump and read; losing window focus ends the
 * acquisition, and reads report that until the game acquires again.
 */
#include "platform/input/input_devices.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/input/key_codes.h"
#include "platform/opengl/gl_layer.h"

namespace {

// Has no lock of its own: callers hold gLock around every use.
struct BufferedDevice {
    bool exists = false;
    bool acquired = false;
    bool overflow = false;
    int capacity = 0;
    std::deque<InputDeviceEvent> events;

    void Push(int code, int value) {
        if (!exists || !acquired) return;
        // When the queue is full the new event is dropped and the older ones stay. With capacity
        // 2, a third event only sets the overflow flag.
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
        // Overflow is reported once, together with the events that were read, and then cleared.
        // The result can therefore be InputBufferOverflow while count is above zero.
        int result = overflow ? InputBufferOverflow : InputOk;
        overflow = false;
        return result;
    }
};

// SDL may run the watch on whichever thread adds an event, so the state below is touched only
// under this lock.
std::mutex gLock;
int gStartCount = 0;
BufferedDevice gKeyboard;
BufferedDevice gMouse;
// Indexed by the codes from KeyCodeFromSdlScancode; 0x80 means down and 0 means up.
unsigned char gKeyState[256];
unsigned char gMouseButtons[4];

// SDL numbers the middle button before the right one, whereas here right is 1 and middle is 2.
// Other buttons give -1 and are ignored.
int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

// A pointer movement in the pixels of the picture the window shows. The
// picture (the front end's 800 x 600, a flight's display mode) may be
// stretched over a window of another size; the movement is then the change
// of the pointer's place scaled into the picture, so the game's cursor,
// which adds the movements up, stays under the pointer.
struct Motion {
    int dx, dy;
};

// Rounds down for negative values too, so steps are even across zero: with picture 800 and window
// 1600, -1 gives -1 where plain division gives 0. The product is 64-bit to avoid overflow, and
// window must be positive.
int ScaledInto(int at, int picture, int window) {
    const int64_t v = int64_t(at) * picture;
    return int(v >= 0 ? v / window : -((-v + window - 1) / window));
}

Motion InPicture(const SDL_Event& e) {
    Motion m{e.motion.xrel, e.motion.yrel};
    SDL_Window* window = SDL_GetWindowFromID(e.motion.windowID);
    int pw = 0, ph = 0, ww = 0, wh = 0;
    // Without a window or a known picture size the raw movement is used.
    if (!window || !GLGetPictureSize(window, &pw, &ph)) return m;
    SDL_GetWindowSize(window, &ww, &wh);
    // Also keeps a zero window size away from the division.
    if (ww <= 0 || wh <= 0 || (ww == pw && wh == ph)) return m;
    const int x = e.motion.x, y = e.motion.y;
    // Subtracts two scaled places instead of scaling the step, so no fraction is lost over time.
    // At half size, moving from 2 to 3 gives 1 - 1 = 0 and from 3 to 4 gives 2 - 1 = 1; scaling
    // each single step would give 0 every time.
    m.dx = ScaledInto(x, pw, ww) - ScaledInto(x - e.motion.xrel, pw, ww);
    m.dy = ScaledInto(y, ph, wh) - ScaledInto(y - e.motion.yrel, ph, wh);
    return m;
}

int SDLCALL WatchEvent(void*, SDL_Event* e) {
    std::lock_guard<std::mutex> hold(gLock);
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeat is skipped, so a held key yields one press and one release.
        if (e->key.repeat) break;
        int code = KeyCodeFromSdlScancode(e->key.keysym.scancode);
        // Keeps the index inside the 256-entry table; 0 and below count as no key.
        if (code <= 0 || code > 255) break;
        bool down = e->type == SDL_KEYDOWN;
        // Written apart from the queue, so the table stays current even when the queue is full and
        // the event is dropped.
        if (gKeyboard.exists && gKeyboard.acquired) gKeyState[code] = down ? 0x80 : 0;
        gKeyboard.Push(code, down ? 0x80 : 0);
        break;
    }
    case SDL_MOUSEMOTION: {
        const Motion m = InPicture(*e);
        // Each axis is its own event, and an axis that did not move sends none.
        if (m.dx) gMouse.Push(InputMouseX, m.dx);
        if (m.dy) gMouse.Push(InputMouseY, m.dy);
        break;
    }
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports reversed signs; negating them gives the same direction on every
        // setup.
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
            // From here on Push discards input for both devices until each is acquired again.
            gKeyboard.acquired = false;
            gMouse.acquired = false;
        }
        break;
    default: break;
    }
    // SDL ignores the result of a watch; the event stays in its queue for other readers.
    return 1;
}

}  // namespace

// Starts nest: each successful one needs its own stop, while the watch is added only by the first.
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
        // A stop without a matching start leaves SDL's own subsystem count alone.
        if (gStartCount == 0) return;
        last = --gStartCount == 0;
    }
    // Removed after gLock is released, for the same reason as when adding: SDL's lock and ours
    // taken in opposite orders could deadlock.
    if (last) SDL_DelEventWatch(WatchEvent, nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void InputPumpEvents() {
    // WatchEvent runs inside this call for the events it gathers, so gLock must not be held here.
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PumpEvents();
}

namespace {

// Needs a running input system and a positive buffer size. Creating again starts over with an
// empty queue, and the device must be acquired before it delivers anything.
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
    // Resets exists as well, so later reads return InputNoDevice.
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
    // Pending events and held keys are thrown away, so a press from before does not show up after
    // the next acquire.
    d.events.clear();
    std::memset(state, 0, stateSize);
}

int GetState(BufferedDevice& d, const unsigned char* state, unsigned char* out, size_t size) {
    std::lock_guard<std::mutex> hold(gLock);
    if (!d.exists) return InputNoDevice;
    if (!d.acquired) return InputNotAcquired;
    // The size must fit both the table and the caller's array; the wrappers below pass 256 for
    // keys and 4 for buttons.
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
// Gives the pointer's absolute place, not a movement, and uses no device state, so it takes no
// lock. On failure x and y are left as they were.
int InputPointerInPicture(int* x, int* y) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    SDL_Window* window = SDL_GetMouseFocus();
    if (!window) return 0;
    int px = 0, py = 0;
    SDL_GetMouseState(&px, &py);
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    // Scaled like the movements: in a 1600 x 1200 window showing an 800 x 600 picture, 1000, 300
    // becomes 500, 150.
    if (GLGetPictureSize(window, &pw, &ph) && ww > 0 && wh > 0 && (ww != pw || wh != ph)) {
        px = ScaledInto(px, pw, ww);
        py = ScaledInto(py, ph, wh);
    }
    *x = px;
    *y = py;
    return 1;
}

int InputMouseGetData(InputDeviceEvent* out, int max, int* count) {
    std::lock_guard<std::mutex> hold(gLock);
    return gMouse.Read(out, max, count);
}
