#pragma once
// Keyboard scan codes as the game knows them (the classic PC set 1 numbers,
// extended keys with bit 7 set), and the mapping from SDL scancodes.

namespace KeyCode {
enum : int {
    Escape = 1, Digit1 = 2, Digit2 = 3, Digit3 = 4, Digit4 = 5, Digit5 = 6, Digit6 = 7,
    Digit7 = 8, Digit8 = 9, Digit9 = 10, Digit0 = 11, Minus = 12, Equals = 13, Backspace = 14,
    Tab = 15, Q = 16, W = 17, E = 18, R = 19, T = 20, Y = 21, U = 22, I = 23, O = 24, P = 25,
    LeftBracket = 26, RightBracket = 27, Enter = 28, LeftCtrl = 29, A = 30, S = 31, D = 32,
    F = 33, G = 34, H = 35, J = 36, K = 37, L = 38, Semicolon = 39, Apostrophe = 40, Grave = 41,
    LeftShift = 42, Backslash = 43, Z = 44, X = 45, C = 46, V = 47, B = 48, N = 49, M = 50,
    Comma = 51, Period = 52, Slash = 53, RightShift = 54, NumpadMultiply = 55, LeftAlt = 56,
    Space = 57, CapsLock = 58, F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
    F8 = 66, F9 = 67, F10 = 68, NumLock = 69, ScrollLock = 70, Numpad7 = 71, Numpad8 = 72,
    Numpad9 = 73, NumpadMinus = 74, Numpad4 = 75, Numpad5 = 76, Numpad6 = 77, NumpadPlus = 78,
    Numpad1 = 79, Numpad2 = 80, Numpad3 = 81, Numpad0 = 82, NumpadPeriod = 83, F11 = 87,
    F12 = 88, NumpadEnter = 156, RightCtrl = 157, NumpadDivide = 181, PrintScreen = 183,
    RightAlt = 184, Home = 199, Up = 200, PageUp = 201, Left = 203, Right = 205, End = 207,
    Down = 208, PageDown = 209, Insert = 210, Delete = 211,
};
}

// Game scan code of an SDL scancode (SDL_Scancode value); 0 when the key has none.
int KeyCodeFromSdlScancode(int sdlScancode);
// SDL scancode of a game scan code, 0 (SDL_SCANCODE_UNKNOWN) when none.
int SdlScancodeFromKeyCode(int keyCode);
