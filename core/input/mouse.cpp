/*
 * Builds an absolute cursor from the device's relative movement and passes movement, wheel and
 * button events on to the GUI input queue. The device must be created first: until then polling
 * returns 0 and unacquiring does nothing. A poll refreshes the button state, then folds the
 * buffered events one by one into the shared Mouse record, clamping the cursor to the display
 * rectangle before it queues the event.
 */
#include "core/input/mouse.h"

#include <algorithm>

#include "core/input/input_queue.h"
#include "platform/input/input_devices.h"

MouseState Mouse;

namespace {

bool gCreated = false;

void Clamp() {
    GUIRect r;
    GUIGetDisplayRect(&r);
    int width = r.right - r.left, height = r.bottom - r.top;
    // std::clamp needs an upper bound not below the lower one, so an empty rectangle pins the axis
    // to 0; a width of 640 allows 0 to 639.
    Mouse.x = std::clamp(Mouse.x, 0, std::max(width - 1, 0));
    Mouse.y = std::clamp(Mouse.y, 0, std::max(height - 1, 0));
}

void PushMouseEvent(int code) {
    GUIPushInputEvent({GUIInputMouse, code, static_cast<int>((static_cast<unsigned>(Mouse.x & 0xFFFF) << 16) | (Mouse.y & 0xFFFF))});
}

}  // namespace

int CreateMouseDevice() {
    if (gCreated) return 1;
    if (!InputSystemStart()) return 0;
    if (!InputMouseCreate(MouseBufferSize)) {
        InputSystemStop();
        return 0;
    }
    gCreated = true;
    Mouse = MouseState{};
    GUIFlushInputEvents();
    InputMouseAcquire();
    // Drain whatever the device gathered before.
    InputDeviceEvent drain[MouseBufferSize];
    int count = 0;
    InputPumpEvents();
    while (InputMouseGetData(drain, MouseBufferSize, &count) >= 0 && count > 0) {
    }
    return 1;
}

void ReleaseMouseDevice() {
    if (!gCreated) return;
    InputMouseUnacquire();
    InputMouseRelease();
    InputSystemStop();
    gCreated = false;
}

void UnacquireMouseDevice() {
    if (gCreated) InputMouseUnacquire();
}

int PollMouse() {
    if (!gCreated) return 0;
    Mouse.moveX = Mouse.moveY = 0;
    InputPumpEvents();
    int r = InputMouseGetState(Mouse.buttons);
    if (r == InputNotAcquired) {
        if (!InputMouseAcquire()) return 0;
        r = InputMouseGetState(Mouse.buttons);
    }
    if (r < 0) return 0;
    InputDeviceEvent events[MouseBufferSize];
    int count = 0;
    // Takes no more events than the queue has room for, since each one taken may push one.
    int room = std::min(GUIInputEventRoom(), static_cast<int>(MouseBufferSize));
    r = InputMouseGetData(events, room, &count);
    if (r == InputNotAcquired && InputMouseAcquire()) r = InputMouseGetData(events, room, &count);
    if (r < 0) count = 0;
    for (int i = 0; i < count; ++i) {
        const InputDeviceEvent& e = events[i];
        int code;
        switch (e.code) {
        // moveX sums the raw values: at the left edge a value of -5 leaves x at 0 but still counts
        // in moveX.
        case InputMouseX: Mouse.x += e.value; Mouse.moveX = static_cast<int16_t>(Mouse.moveX + e.value); code = MouseEventMove; break;
        case InputMouseY: Mouse.y += e.value; Mouse.moveY = static_cast<int16_t>(Mouse.moveY + e.value); code = MouseEventMove; break;
        case InputMouseZ: Mouse.z += e.value; code = MouseEventMove; break;
        default: {
            int button = e.code - InputMouseButton0;
            if (button < 0 || button > 3) continue;
            // Odd codes are presses and even ones releases: button 1 with bit 7 clear gives 1 + 2
            // + 1 = 4.
            code = 1 + button * 2 + ((e.value & 0x80) ? 0 : 1);
            break;
        }
        }
        Clamp();
        PushMouseEvent(code);
    }
    return 1;
}

void SetMousePosition(int x, int y, int z) {
    Mouse.x = x;
    Mouse.y = y;
    Mouse.z = z;
    Clamp();
}

void GetMousePosition(int* x, int* y, int* z) {
    if (x) *x = Mouse.x;
    if (y) *y = Mouse.y;
    if (z) *z = Mouse.z;
}

int PlaceMouseAtPointer() {
    int x = 0, y = 0;
    if (!InputPointerInPicture(&x, &y)) return 0;
    Mouse.x = x;
    Mouse.y = y;
    Clamp();
    return 1;
}
