// What the option screens of the common shape share inside the options
// room: a table row per selector (caption, place, skin, words, default) and
// the building and refreshing of those rows.
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

struct OptionsSelectorRow {
  int32_t id;
  const char* caption;  // may be null
  gdi::Rect captionRect;
  const char* skin;
  gdi::Rect rect;
  const char* words[3];
  int32_t wordCount;  // 2, 3 or 5 (five-position knobs show two words)
  int32_t defaultPosition;
};

// Makes the caption, the selector and its words: the selector or null.
GUIWindow* OptionsBuildRow(GUIWindow* dialog, const OptionsSelectorRow& row);
// The words of the row whose id is in the dialog's user slot 8, made again.
void OptionsRefreshWords(GUIWindow* dialog, const OptionsSelectorRow* rows, int32_t count);
// The three standard buttons at their places on a screen.
void OptionsStandardButtons(GUIWindow* dialog, const gdi::Rect& cancel, const gdi::Rect& ok, const gdi::Rect& def);
// The standard button places of the sound, gameplay and controller screens.
constexpr gdi::Rect OptionsCancelRect{610, 450, 670, 510}, OptionsOkRect{690, 450, 750, 510},
    OptionsDefaultRect{530, 450, 590, 510};
// Saves the settings file and reads it back (checked and rewritten).
void OptionsSaveAndReload();
