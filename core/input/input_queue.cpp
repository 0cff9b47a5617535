/*
 * Keeps GUI input events in a fixed ring under one lock, so that pushing and popping may happen on
 * different threads, and holds the display rectangle outside that lock.
 */
#include "core/input/input_queue.h"

#include <mutex>

int GUIScreenOpen = 0;
int InFlightMenuOpen = 0;
int ShellLastKey = 0;

namespace {

std::mutex gQueueLock;
GUIInputEvent gQueue[GUIInputQueueSize];
int gHead = 0;
int gCount = 0;
GUIRect gDisplayRect = {0, 0, 640, 480};

}  // namespace

int GUIPushInputEvent(const GUIInputEvent& event) {
    std::lock_guard<std::mutex> hold(gQueueLock);
    if (gCount == GUIInputQueueSize) return 0;
    // The write place follows from head and count; a full queue refuses the new event and keeps
    // the old ones.
    gQueue[(gHead + gCount) % GUIInputQueueSize] = event;
    ++gCount;
    return 1;
}

int GUIPopInputEvent(GUIInputEvent* event) {
    std::lock_guard<std::mutex> hold(gQueueLock);
    if (gCount == 0) return 0;
    *event = gQueue[gHead];
    gHead = (gHead + 1) % GUIInputQueueSize;
    --gCount;
    return 1;
}

int GUIInputEventRoom() {
    std::lock_guard<std::mutex> hold(gQueueLock);
    return GUIInputQueueSize - gCount;
}

void GUIFlushInputEvents() {
    std::lock_guard<std::mutex> hold(gQueueLock);
    gHead = 0;
    gCount = 0;
}

void GUIGetDisplayRect(GUIRect* rect) { *rect = gDisplayRect; }

void GUISetDisplayRect(int width, int height) {
    // Sizes of zero or less become 1, so the rectangle is never empty.
    gDisplayRect = {0, 0, width > 0 ? width : 1, height > 0 ? height : 1};
}
