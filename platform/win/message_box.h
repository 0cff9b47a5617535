// Modal message boxes.
#pragma once

// Shows `text` in a modal error box with the given title and waits until it
// is closed. Where there is no display, or the box cannot be shown, the text
// goes to stderr instead. Returns 1 when the box was shown, 0 otherwise.
int ShowErrorMessageBox(const char* title, const char* text);
