// Fatal-error exit: the one way out of the program after an unrecoverable
// failure.
#pragma once

// Called by ErrorExit before the box is shown, to close the subsystems that
// are open. The application installs it once its start-up has begun.
using ErrorExitHook = void (*)();

// Installs the shut-down hook (null removes it).
void SetErrorExitHook(ErrorExitHook hook);

// Formats the text like printf (at most 511 characters; longer texts are
// cut), runs the shut-down hook, shows the text in a box titled
// "Fatal Error" and ends the process with exit code -1. Never returns.
[[noreturn]] void ErrorExit(const char* format, ...) __attribute__((format(printf, 1, 2)));
