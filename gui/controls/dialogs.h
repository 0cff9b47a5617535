// Modal dialogs: the framed dialog window with its standard procedure and
// orderly closing, and the message box and input box that run their own
// modal loop and return the number of the button pressed (1, 2 or 3; 0 when
// the box ended without a button). They work in the front end and, over the
// 3D picture, in flight. One box runs at a time.
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

// A modal, transparent window centred in the root with the dialog frame
// ("dialog.BMP", in flight "optionDialog.bmp") and its title; null when the
// window cannot be made. `proc` is GUIDialogProc or chains to it.
GUIWindow* GUICreateDialog(int32_t width, int32_t height, const char* title, GUIWindow* parent, GUIWindowProc proc,
                           int32_t id, uint32_t style);
// Asks the dialog (GUIMSG_QUERYCLOSE) and destroys it when it agrees; the
// answer (1 for a null window).
int32_t GUICloseDialog(GUIWindow* dialog);
int32_t GUIDialogProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);

// The box's title is shown in lower case and its buttons in upper case.
// Button 1 is black and answers Enter; button 3, or button 2 when it is the
// last, is red and answers Escape; a middle button 2 answers Space.
int32_t GUIMessageBox(const char* title, const char* button1, const char* button2, const char* button3,
                      const char* text);
// The same with a one-line entry that starts with the buffer's text. The
// buffer holds maxLength bytes: the entry takes at most maxLength - 1
// characters, and the final text is copied back terminated, whichever
// button was pressed.
int32_t GUIInputBox(const char* title, const char* button1, const char* button2, const char* button3,
                    const char* text, char* buffer, int32_t maxLength);
int32_t GUIRunMessageDialog(const char* title, const char* button1, const char* button2, const char* button3,
                            const char* text, int32_t withEntry, char* buffer, int32_t maxLength);
int32_t GUIMessageDialogProc(GUIWindow* box, uint32_t msg, uintptr_t a, uintptr_t b);

// The box of the moment (for tests and screens that look at it).
struct GUIMessageBoxState {
  int32_t pressedButton = 0;
  GUIWindow* entryWindow = nullptr;
  char entryText[100] = {};
  GUIWindow* box = nullptr;
};
extern GUIMessageBoxState GUIMessageBoxNow;
