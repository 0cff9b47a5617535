/*
 * Translates between SDL scancodes and the game's scan codes through one constant table read in
 * both directions. Each lookup walks kPairs from the start and returns the other half of the first
 * match, so one entry serves both functions. For listed keys the two functions undo each other,
 * and a key that is not listed gives 0 either way. No other state is kept, so the calls need no
 * setup and no order.
 */
#include "platform/input/key_codes.h"

#include <SDL.h>

namespace {

// One physical key under both numberings.
struct ScancodePair {
    SDL_Scancode sdl;
    int code;
};

// Each SDL scancode and each game code appears once; a repeated value would leave the later entry
// unreachable in that direction. Keys that share a legend stay apart: the main Enter is 28 and the
// keypad one 156, which is 28 + 128. Entry order has no effect on the results while the values
// stay unique. Keys left out, such as Pause, have no game code.
const ScancodePair kPairs[] = {
    {SDL_SCANCODE_ESCAPE, KeyCode::Escape}, {SDL_SCANCODE_1, KeyCode::Digit1},
    {SDL_SCANCODE_2, KeyCode::Digit2}, {SDL_SCANCODE_3, KeyCode::Digit3},
    {SDL_SCANCODE_4, KeyCode::Digit4}, {SDL_SCANCODE_5, KeyCode::Digit5},
    {SDL_SCANCODE_6, KeyCode::Digit6}, {SDL_SCANCODE_7, KeyCode::Digit7},
    {SDL_SCANCODE_8, KeyCode::Digit8}, {SDL_SCANCODE_9, KeyCode::Digit9},
    {SDL_SCANCODE_0, KeyCode::Digit0}, {SDL_SCANCODE_MINUS, KeyCode::Minus},
    {SDL_SCANCODE_EQUALS, KeyCode::Equals}, {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace},
    {SDL_SCANCODE_TAB, KeyCode::Tab}, {SDL_SCANCODE_Q, KeyCode::Q}, {SDL_SCANCODE_W, KeyCode::W},
    {SDL_SCANCODE_E, KeyCode::E}, {SDL_SCANCODE_R, KeyCode::R}, {SDL_SCANCODE_T, KeyCode::T},
    {SDL_SCANCODE_Y, KeyCode::Y}, {SDL_SCANCODE_U, KeyCode::U}, {SDL_SCANCODE_I, KeyCode::I},
    {SDL_SCANCODE_O, KeyCode::O}, {SDL_SCANCODE_P, KeyCode::P},
    {SDL_SCANCODE_LEFTBRACKET, KeyCode::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, KeyCode::RightBracket}, {SDL_SCANCODE_RETURN, KeyCode::Enter},
    {SDL_SCANCODE_LCTRL, KeyCode::LeftCtrl}, {SDL_SCANCODE_A, KeyCode::A},
    {SDL_SCANCODE_S, KeyCode::S}, {SDL_SCANCODE_D, KeyCode::D}, {SDL_SCANCODE_F, KeyCode::F},
    {SDL_SCANCODE_G, KeyCode::G}, {SDL_SCANCODE_H, KeyCode::H}, {SDL_SCANCODE_J, KeyCode::J},
    {SDL_SCANCODE_K, KeyCode::K}, {SDL_SCANCODE_L, KeyCode::L},
    {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon}, {SDL_SCANCODE_APOSTROPHE, KeyCode::Apostrophe},
    {SDL_SCANCODE_GRAVE, KeyCode::Grave}, {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
    {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash}, {SDL_SCANCODE_Z, KeyCode::Z},
    {SDL_SCANCODE_X, KeyCode::X}, {SDL_SCANCODE_C, KeyCode::C}, {SDL_SCANCODE_V, KeyCode::V},
    {SDL_SCANCODE_B, KeyCode::B}, {SDL_SCANCODE_N, KeyCode::N}, {SDL_SCANCODE_M, KeyCode::M},
    {SDL_SCANCODE_COMMA, KeyCode::Comma}, {SDL_SCANCODE_PERIOD, KeyCode::Period},
    {SDL_SCANCODE_SLASH, KeyCode::Slash}, {SDL_SCANCODE_RSHIFT, KeyCode::RightShift},
    {SDL_SCANCODE_KP_MULTIPLY, KeyCode::NumpadMultiply}, {SDL_SCANCODE_LALT, KeyCode::LeftAlt},
    {SDL_SCANCODE_SPACE, KeyCode::Space}, {SDL_SCANCODE_CAPSLOCK, KeyCode::CapsLock},
    {SDL_SCANCODE_F1, KeyCode::F1}, {SDL_SCANCODE_F2, KeyCode::F2}, {SDL_SCANCODE_F3, KeyCode::F3},
    {SDL_SCANCODE_F4, KeyCode::F4}, {SDL_SCANCODE_F5, KeyCode::F5}, {SDL_SCANCODE_F6, KeyCode::F6},
    {SDL_SCANCODE_F7, KeyCode::F7}, {SDL_SCANCODE_F8, KeyCode::F8}, {SDL_SCANCODE_F9, KeyCode::F9},
    {SDL_SCANCODE_F10, KeyCode::F10}, {SDL_SCANCODE_NUMLOCKCLEAR, KeyCode::NumLock},
    {SDL_SCANCODE_SCROLLLOCK, KeyCode::ScrollLock}, {SDL_SCANCODE_KP_7, KeyCode::Numpad7},
    {SDL_SCANCODE_KP_8, KeyCode::Numpad8}, {SDL_SCANCODE_KP_9, KeyCode::Numpad9},
    {SDL_SCANCODE_KP_MINUS, KeyCode::NumpadMinus}, {SDL_SCANCODE_KP_4, KeyCode::Numpad4},
    {SDL_SCANCODE_KP_5, KeyCode::Numpad5}, {SDL_SCANCODE_KP_6, KeyCode::Numpad6},
    {SDL_SCANCODE_KP_PLUS, KeyCode::NumpadPlus}, {SDL_SCANCODE_KP_1, KeyCode::Numpad1},
    {SDL_SCANCODE_KP_2, KeyCode::Numpad2}, {SDL_SCANCODE_KP_3, KeyCode::Numpad3},
    {SDL_SCANCODE_KP_0, KeyCode::Numpad0}, {SDL_SCANCODE_KP_PERIOD, KeyCode::NumpadPeriod},
    {SDL_SCANCODE_F11, KeyCode::F11}, {SDL_SCANCODE_F12, KeyCode::F12},
    {SDL_SCANCODE_KP_ENTER, KeyCode::NumpadEnter}, {SDL_SCANCODE_RCTRL, KeyCode::RightCtrl},
    {SDL_SCANCODE_KP_DIVIDE, KeyCode::NumpadDivide},
    {SDL_SCANCODE_PRINTSCREEN, KeyCode::PrintScreen}, {SDL_SCANCODE_RALT, KeyCode::RightAlt},
    {SDL_SCANCODE_HOME, KeyCode::Home}, {SDL_SCANCODE_UP, KeyCode::Up},
    {SDL_SCANCODE_PAGEUP, KeyCode::PageUp}, {SDL_SCANCODE_LEFT, KeyCode::Left},
    {SDL_SCANCODE_RIGHT, KeyCode::Right}, {SDL_SCANCODE_END, KeyCode::End},
    {SDL_SCANCODE_DOWN, KeyCode::Down}, {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},
    {SDL_SCANCODE_INSERT, KeyCode::Insert}, {SDL_SCANCODE_DELETE, KeyCode::Delete},
};

}  // namespace

// Linear search; for example SDL_SCANCODE_RCTRL gives 157.
int KeyCodeFromSdlScancode(int sdlScancode) {
    for (const ScancodePair& p : kPairs)
        if (p.sdl == sdlScancode) return p.code;
    // No entry uses 0, as the codes begin at Escape = 1, so 0 can only mean that nothing matched.
    return 0;
}

// The reverse search: 157 gives SDL_SCANCODE_RCTRL again, while a gap in the numbering such as 84
// gives SDL_SCANCODE_UNKNOWN.
int SdlScancodeFromKeyCode(int keyCode) {
    // No entry has a code of 0 or below, so the search is skipped for the "no key" value that
    // KeyCodeFromSdlScancode returns.
    if (keyCode <= 0) return SDL_SCANCODE_UNKNOWN;
    for (const ScancodePair& p : kPairs)
        if (p.code == keyCode) return p.sdl;
    return SDL_SCANCODE_UNKNOWN;
}
