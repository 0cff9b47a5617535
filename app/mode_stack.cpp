/*
 * Keeps modes in a fixed array where depth alone decides which entries count; popped ones stay
 * until overwritten.
 */
#include "app/mode_stack.h"

#include "core/base/error_exit.h"

ModeStack TheModeStack = {0, ModeStack::kCapacity, {}};

void ModeStack::Init() {
  depth = 0;
  capacity = kCapacity;
}

int32_t ModeStack::Push(int32_t mode, ModeHandler handler, int32_t argument) {
  // The twentieth push fills entries[20]; the next exits before writing.
  if (depth >= capacity || depth >= kCapacity)
    ErrorExit("Mode stack overflow: cannot enter mode %d, %d modes are already open.\n", mode, depth);
  ++depth;
  entries[depth] = ModeEntry{mode, handler, argument};
  return depth;
}

void ModeStack::Pop() {
  if (depth > 0) --depth;
}

void ModeStack::Clear() { depth = 0; }

int32_t ModeStack::Top() const { return depth > 0 ? entries[depth].mode : 0; }

void ModeStack::RunTop() {
  // Quit raises depth to 1, so the unused slot 0 is never run.
  if (depth == 0) PushQuitMode();
  const ModeEntry e = entries[depth];
  if (e.handler) e.handler(e.mode, e.argument);
}

void NoOp(int32_t, int32_t) {}

int32_t PushQuitMode() { return TheModeStack.Push(ModeIdQuit, NoOp, 0); }

