// The options: one menu over the window it was opened from, and five
// screens that show and change the settings (3D set-up, 3D options, sound,
// gameplay, controllers). Every screen writes the settings only on OK, then
// saves and reloads the settings file; CANCEL leaves them as they were (the
// sound screen puts back the volumes it played while the player listened).
//
// The selectors are hotspot switches whose position counts from 1 at their
// first zone; the tables below turn settings into positions and back.
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

// The screen being built; it chooses the header bitmap.
enum OptionsScreen : uint8_t {
  OptionsMenuScreen = 0,
  Options3DSetupScreen = 1,
  Options3DScreen = 2,
  OptionsSoundScreen = 3,
  OptionsGameplayScreen = 4,
  OptionsControllersScreen = 5,
};
extern uint8_t OptionsScreenIndex;
extern const char* const OptionsHeaders[6];

// Ids of the standard buttons.
enum : int32_t {
  OptionsCancelId = 100,
  OptionsOkId = 101,
  OptionsNextId = 102,
  OptionsPreviousId = 103,
  OptionsDefaultId = 104,
  OptionsMuteAllId = 109,
};

// The menu over `window` (its user slot 1 non-zero: BACK only removes the
// menu; zero: BACK closes the GUI screen). 1.
int32_t OptionsMenuOpen(GUIWindow* window);
int32_t OptionsMenuProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);

// The screens; each returns its dialog (3D set-up: its background), or null
// when a control could not be made.
GUIWindow* ThreeDSetupOpen(GUIWindow* window);
GUIWindow* ThreeDOptionsOpen(GUIWindow* parent);
GUIWindow* SoundOptionsOpen(GUIWindow* parent);
GUIWindow* GameplayOptionsOpen(GUIWindow* parent);
GUIWindow* ControllersOpen(GUIWindow* parent);
int32_t ThreeDSetupProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t ThreeDOptionsProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t SoundOptionsProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t GameplayOptionsProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t ControllersProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t GameplayOptionsDefaults();
int32_t ThreeDSetupBuildPage(GUIWindow* background, int32_t page);
int32_t ThreeDSetupReadPage(int32_t page);
int32_t ForceFeedbackControlsCreate(GUIWindow* dialog);
void ForceFeedbackCover(GUIWindow* dialog, int32_t fromClick);
// 1 when a force-feedback stick is present.
int32_t OptionsForceFeedbackPresent();

// Parts every screen shares.
GUIWindow* OptionsCreateHeader(GUIWindow* parent);
int32_t OptionsCreateLabel(GUIWindow* parent, const gdi::Rect& rect, const char* text, int32_t id, uint32_t style);
int32_t OptionsSetSelector(GUIWindow* control, int32_t position);
int32_t GUISelectorSetValue(GUIWindow* control, int32_t value);
// The position words of a selector, made again on top of it.
void OptionsSelectorWords5(GUIWindow* selector, const char* low, const char* high);
void OptionsSelectorWords3(GUIWindow* selector, const char* word1, const char* word2, const char* word3);
void OptionsSelectorWords2(GUIWindow* selector, const char* word1, const char* word2);
// The selector's words by the number of its zones (2, 3 or 5 words).
void OptionsSelectorWords(GUIWindow* selector, const char* const* words, int32_t count);
// A standard button (OK, CANCEL, DEFAULT and the extra ones) in `parent`.
GUIWindow* OptionsCreateButton(GUIWindow* parent, const gdi::Rect& rect, int32_t id, const char* text,
                               const char* skin, int32_t accelKey);
// A hotspot selector with the standard style.
GUIWindow* OptionsCreateSelector(GUIWindow* parent, const gdi::Rect& rect, int32_t id, const char* skin);
// A slider of range 100 with the standard style.
GUIWindow* OptionsCreateSlider(GUIWindow* parent, const gdi::Rect& rect, int32_t id);
// The dialog of a screen of the common shape, its procedure installed over
// the skin painting.
GUIWindow* OptionsCreateDialog(GUIWindow* parent, int32_t id, GUIWindowProc proc);
// Destroys a screen's header plate and dialog (either may be gone).
void OptionsCloseScreen(GUIWindow** header, GUIWindow** dialog);
// The procedure kept in the dialog's user slot 0.
int32_t OptionsChain(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);
// The selector's position (value), 0 for a missing control.
int32_t OptionsPosition(const GUIWindow* control);

// Conversions between settings and positions.
int32_t OptionsIsOn(int32_t position);
int32_t OptionsVolumeForPosition(int32_t index);  // position - 1
int32_t OptionsPositionForVolume(int32_t volume);
int32_t OptionsOnOffPosition(int32_t value);      // non-zero 1, zero 2
int32_t OptionsDetailPosition(int32_t value);     // min(v, 4) + 1, unsigned
int32_t OptionsFontSizePosition(int32_t value);
int32_t OptionsGammaSlider(float gamma);
float OptionsGammaForSlider(int32_t slider);
int32_t OptionsThreeWayPosition(int32_t value);   // v + 1 below 3, unsigned; else 3
int32_t OptionsGunneryPosition(float difficulty);
float OptionsGunneryForPosition(int32_t position);
int32_t OptionsFlightModelPosition(int32_t level);
int32_t OptionsCollisionPosition(int32_t midAir, int32_t enemyOnly);
void OptionsCollisionForPosition(int32_t position, int32_t* midAir, int32_t* enemyOnly);
int32_t OptionsGainSlider(int32_t gain);
