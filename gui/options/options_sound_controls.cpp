// The sound screen (five volumes heard at once while they change, the pilot
// language, the engine sound and the captions) and the controllers screen
// (active mouse, the joystick button preset and the force-feedback options).
#include "audio/audio_system.h"
#include "audio/music.h"
#include "audio/sound_effects.h"
#include "core/input/force_feedback.h"
#include "core/input/joystick.h"
#include "core/input/key_map.h"
#include "core/text/settings.h"
#include "gui/controls/list_box.h"
#include "gui/options/options.h"
#include "gui/options/options_screens.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"

namespace {

// ---- sound ----

enum : int32_t { kMuseum = 401, kSfx = 402, kMusic = 403, kPilot = 404, kLanguage = 405, kCaptions = 406,
                 kEngine = 407, kEngineKind = 408 };

// In the DEFAULT order of the screen.
const OptionsSelectorRow kSoundRows[8] = {
    {kMuseum, "museum volume", {70, 50, 250, 70}, "rot5pos.bmp", {110, 75, 210, 175}, {"OFF", "HIGH"}, 5, 5},
    {kSfx, "sfx volume", {310, 50, 490, 70}, "rot5pos.bmp", {350, 75, 450, 175}, {"OFF", "HIGH"}, 5, 5},
    {kMusic, "in-flight music", {550, 50, 730, 70}, "rot5pos.bmp", {590, 75, 690, 175}, {"OFF", "HIGH"}, 5, 5},
    {kPilot, "pilot volume", {70, 215, 250, 235}, "rot5pos.bmp", {110, 240, 210, 340}, {"OFF", "HIGH"}, 5, 5},
    {kLanguage, "axis pilot", {310, 215, 490, 235}, "tog2pos.bmp", {355, 280, 445, 340}, {"GERMAN", "ENGLISH"}, 2, 1},
    {kCaptions, "pilot", {550, 215, 730, 235}, "tog2pos.bmp", {600, 280, 675, 340}, {"ON", "OFF"}, 2, 1},
    {kEngine, "engine volume", {70, 380, 250, 400}, "rot5pos.bmp", {110, 405, 210, 505}, {"OFF", "HIGH"}, 5, 5},
    {kEngineKind, "engine", {310, 380, 490, 400}, "tog2pos.bmp", {355, 445, 445, 505}, {"COMPLEX", "SIMPLE"}, 2, 1},
};

// The eight sound settings as they stood when the screen opened. CurrentSound fills the fields by
// position, so their order must match the list there.
struct KeptSound {
  int32_t museum, effect, music, voice, engine, natural, captions, complexEngine;
};

// The selectors lie in the order of kSoundRows, so a selector and its row share an index.
// SoundOptionsOpen resets the whole record each time the screen opens.
struct SoundScreen {
  GUIWindow* header = nullptr;
  GUIWindow* dialog = nullptr;
  GUIWindow* selectors[8] = {};
  // VolumeChanged writes straight into Settings, so this copy is what lets SoundCancel go back.
  KeptSound kept{};
} gSound;

KeptSound CurrentSound() {
  const SettingsBlock& s = Settings;
  return {s.museumMusicVolume, s.SimEffectVolume, s.SimMusicVolume, s.SimVoiceVolume,
          s.SimEngineVolume,   s.voiceNatural,    s.Captions,       s.ComplexEngineSound};
}

// Gives nullptr for an id without a row, and also when the row's window was never made.
GUIWindow* SoundSelector(int32_t id) {
  for (int i = 0; i < 8; ++i)
    if (kSoundRows[i].id == id) return gSound.selectors[i];
  return nullptr;
}

// Knob positions count from 1, while the volume lookup is given a step that counts from 0:
// position 1, the OFF end, is passed as 0 and position 5 as 4.
int32_t KnobVolume(int32_t id) { return OptionsVolumeForPosition(OptionsPosition(SoundSelector(id)) - 1); }

// A knob moved: the new volume is stored and heard at once.
void VolumeChanged(int32_t id) {
  const int32_t v = KnobVolume(id);
  SettingsBlock& s = Settings;
  switch (id) {
    case kMuseum:
      // An unchanged volume ends here, as in the other cases, so the sample is not cut off and
      // started again for nothing.
      if (v == s.museumMusicVolume) return;
      s.museumMusicVolume = v;
      StopAllEffects();
      // The new volume has to be applied before the sample starts, or the first sound would still
      // be heard at the old level.
      AudioApplyVolumes();
      MusicCue(5, 0);
      return;
    case kSfx:
      if (v == s.SimEffectVolume) return;
      s.SimEffectVolume = v;
      StopAllEffects();
      // The samples for effects, pilot and engine play with the music stopped. The museum and
      // in-flight cases start music as their sample instead.
      MusicStop();
      AudioApplyVolumes();
      PlayEffect(78, nullptr, 0, 0);
      return;
    case kMusic:
      if (v == s.SimMusicVolume) return;
      s.SimMusicVolume = v;
      StopAllEffects();
      AudioApplyVolumes();
      MusicStartFlight();
      return;
    case kPilot:
      if (v == s.SimVoiceVolume) return;
      s.SimVoiceVolume = v;
      StopAllEffects();
      MusicStop();
      AudioApplyVolumes();
      PlayEffect(1, nullptr, 0, 0);
      return;
    case kEngine: {
      if (v == s.SimEngineVolume) return;
      // The EngineSound flag is left as it is here; SoundOk and SoundCancel derive it from the
      // final volume.
      s.SimEngineVolume = v;
      StopAllEffects();
      MusicStop();
      AudioApplyVolumes();
      const float origin[3] = {0, 0, 0};
      PlayEffectAt(92, origin, 1, 0);
      return;
    }
    default:
      return;
  }
}

// Writes the kept values back over whatever was tried out on the knobs. Nothing needs saving,
// because the knobs change Settings in memory and the saving is done in SoundOk.
void SoundCancel() {
  const KeptSound& k = gSound.kept;
  SettingsBlock& s = Settings;
  s.museumMusicVolume = k.museum;
  s.SimEffectVolume = k.effect;
  s.SimMusicVolume = k.music;
  s.SimVoiceVolume = k.voice;
  s.SimEngineVolume = k.engine;
  s.voiceNatural = k.natural;
  s.Captions = k.captions;
  s.ComplexEngineSound = k.complexEngine;
  // This flag has no field in KeptSound. It follows from the kept volume: 0 gives false, anything
  // else true.
  s.EngineSound = k.engine != 0;
  AudioStopAll();
  AudioApplyVolumes();
  OptionsCloseScreen(&gSound.header, &gSound.dialog);
}

// Reads every control again instead of relying on VolumeChanged, since the three switches are
// stored nowhere else while the screen is in use.
void SoundOk() {
  AudioStopAll();
  // All eight selectors must exist and be live. With one missing, no position is read and nothing
  // is saved, but the screen still closes.
  bool all = true;
  for (GUIWindow* w : gSound.selectors) all = all && w && GUIIsLive(w);
  if (all) {
    SettingsBlock& s = Settings;
    s.museumMusicVolume = KnobVolume(kMuseum);
    s.SimEffectVolume = KnobVolume(kSfx);
    s.SimMusicVolume = KnobVolume(kMusic);
    s.SimVoiceVolume = KnobVolume(kPilot);
    s.SimEngineVolume = KnobVolume(kEngine);
    s.voiceNatural = OptionsIsOn(OptionsPosition(SoundSelector(kLanguage)));
    s.Captions = OptionsIsOn(OptionsPosition(SoundSelector(kCaptions)));
    s.ComplexEngineSound = OptionsIsOn(OptionsPosition(SoundSelector(kEngineKind)));
    s.EngineSound = s.SimEngineVolume != 0;
    // Settings must be complete before this call, and the volumes are applied after it so that
    // they match the reloaded values.
    OptionsSaveAndReload();
    AudioApplyVolumes();
  }
  OptionsCloseScreen(&gSound.header, &gSound.dialog);
}

// Puts each control at its row's default position. The first one that cannot be set ends the
// method, leaving the museum volume and the music untouched.
void SoundDefaults() {
  for (int i = 0; i < 8; ++i)
    if (!OptionsSetSelector(gSound.selectors[i], kSoundRows[i].defaultPosition)) return;
  // Only the museum volume is written here, because its music is cued at once. The other values
  // are read from the controls by SoundOk.
  Settings.museumMusicVolume = 127;
  AudioApplyVolumes();
  MusicCue(5, 0);
}

// Turns the five knobs to position 1 and leaves the pilot language and the engine kind alone. As
// with the defaults, SoundOk makes the choice lasting and SoundCancel undoes it.
void SoundMuteAll() {
  for (int32_t id : {kMuseum, kSfx, kMusic, kPilot, kEngine}) OptionsSetSelector(SoundSelector(id), 1);
  // Position 1 is the ON end of this switch, so muting everything turns the captions on.
  OptionsSetSelector(SoundSelector(kCaptions), 1);
  Settings.museumMusicVolume = 0;
  StopAllEffects();
  AudioApplyVolumes();
  MusicCue(5, 0);
}

// ---- controllers ----

enum : int32_t { kActiveMouse = 601, kFFOn = 701, kFFGun = 702, kFFRocket = 703, kFFCollision = 704,
                 kFFFlightModel = 705, kFFGain = 706, kCoverId = 765 };

const OptionsSelectorRow kMouseRow = {
    kActiveMouse, "active mouse", {50, 100, 300, 120}, "tog2pos.bmp", {135, 140, 215, 200}, {"ON", "OFF"}, 2, 1};
// The order is shared with the field list in ControllersOk and the value list in ControllersOpen,
// so all three must change together. The first row must stay the main switch, because
// ForceFeedbackCover reads ff[0]. It has no label of its own; ControllersOpen puts the "force
// feedback" heading above it.
const OptionsSelectorRow kFFRows[5] = {
    {kFFOn, nullptr, {}, "tog2pos.bmp", {505, 90, 585, 150}, {"ON", "OFF"}, 2, 1},
    {kFFGun, "gun", {350, 160, 430, 180}, "tog2pos.bmp", {350, 200, 430, 260}, {"ON", "OFF"}, 2, 1},
    {kFFRocket, "rocket", {350, 270, 430, 290}, "tog2pos.bmp", {350, 310, 430, 370}, {"ON", "OFF"}, 2, 1},
    {kFFCollision, "collision", {455, 160, 535, 180}, "tog2pos.bmp", {470, 200, 550, 260}, {"ON", "OFF"}, 2, 1},
    {kFFFlightModel, "flight model", {440, 270, 520, 290}, "tog2pos.bmp", {470, 310, 550, 370}, {"ON", "OFF"}, 2, 1},
};

// The index of a name is what is stored in Settings.ButtonMapping and passed to
// ApplyJoystickButtonPreset. Reordering the list would change the meaning of settings already
// saved.
const char* const kPresets[9] = {"Microsoft SideWinder Precision Pro", "Microsoft SideWinder 3D Pro",
                                 "Microsoft SideWinder Game Pad",       "Microsoft SideWinder Freestyle Pro",
                                 "2 Button, 2 Axis",                    "Logitech Wingman",
                                 "Logitech Wingman Extreme Digital",    "CH F-16 Combat Stick",
                                 "Thrustmaster Flight Control System"};

// Without a force-feedback device the ff and gain windows stay null, so code that reads them first
// asks OptionsForceFeedbackPresent.
struct ControllersScreen {
  GUIWindow* header = nullptr;
  GUIWindow* dialog = nullptr;
  GUIWindow* mouse = nullptr;
  GUIWindow* list = nullptr;
  GUIWindow* ff[5] = {};
  GUIWindow* gain = nullptr;
} gCtl;

void ControllersOk() {
  const int32_t mouse = OptionsPosition(gCtl.mouse);
  // A list that is gone counts as no selection. In that case nothing on the screen is stored, not
  // even the mouse switch, and the screen just closes.
  const int32_t selected = GUIIsLive(gCtl.list) ? GUISendMessage(gCtl.list, GUIMSG_GETSEL, 0, 0) : -1;
  if (selected >= 0) {
    Settings.ActiveMouse = OptionsIsOn(mouse);
    Settings.ButtonMapping = selected;
    ApplyJoystickButtonPreset(selected);
    // Without the device these controls were never made, so the stored force-feedback settings
    // keep their values.
    const bool ff = OptionsForceFeedbackPresent();
    if (ff) {
      int32_t* fields[5] = {&Settings.UseForceFeedback, &Settings.FFGun, &Settings.FFRocket, &Settings.FFCollision,
                            &Settings.FFFlightModel};
      for (int i = 0; i < 5; ++i) *fields[i] = OptionsIsOn(OptionsPosition(gCtl.ff[i]));
      // The slider counts down from its HIGH end: position 0 is gain 100 and position 30 is gain
      // 70.
      Settings.FFGain = 100 - OptionsPosition(gCtl.gain);
    }
    OptionsSaveAndReload();
    // The stick gets its gain after the reload, from the value that Settings then holds.
    if (ff) TheForceStick->SetGain(Settings.FFGain);
  }
  OptionsCloseScreen(&gCtl.header, &gCtl.dialog);
}

// Changes the controls only. The settings follow when ControllersOk reads them, so Cancel still
// discards the defaults.
void ControllersDefaults() {
  OptionsSetSelector(gCtl.mouse, 1);
  if (GUIIsLive(gCtl.list)) GUISendMessage(gCtl.list, GUIMSG_SETSEL, 0, 0);
  if (!OptionsForceFeedbackPresent()) return;
  for (GUIWindow* w : gCtl.ff) OptionsSetSelector(w, 1);
  // The middle of the slider, which ControllersOk turns into gain 100 - 50 = 50.
  if (OptionsSetSelector(gCtl.gain, 50)) gCtl.gain->Invalidate(nullptr);
  // 55 is the id ControllersOpen gives its dialog. The command acts like a click on the main
  // switch, now at position 1, so ForceFeedbackCover takes away a cover that is still there.
  if (GUIWindow* dialog = GUIFindWindow(GUIGetRootWindow(), 55)) GUISendMessage(dialog, GUIMSG_COMMAND, kFFOn, 0);
}

}  // namespace

GUIWindow* SoundOptionsOpen(GUIWindow* parent) {
  OptionsScreenIndex = OptionsSoundScreen;
  // The record is cleared first and the snapshot taken next, before any control exists, so Cancel
  // returns to the values from before the screen opened.
  gSound = {};
  gSound.kept = CurrentSound();
  gSound.header = OptionsCreateHeader(parent);
  gSound.dialog = OptionsCreateDialog(parent, 53, SoundOptionsProc);
  GUIWindow* d = gSound.dialog;
  if (!d) return nullptr;
  OptionsStandardButtons(d, OptionsCancelRect, OptionsOkRect, OptionsDefaultRect);
  OptionsCreateButton(d, {610, 370, 670, 430}, OptionsMuteAllId, "MUTE ALL", "ButBrn.bmp", 0);
  OptionsCreateLabel(d, {310, 235, 490, 255}, "language", -1, 0);
  OptionsCreateLabel(d, {550, 235, 730, 255}, "captions", -1, 0);
  OptionsCreateLabel(d, {310, 400, 490, 420}, "sound", -1, 0);
  bool complete = true;
  // A failed row does not stop the loop; the result is checked once after it, before a position is
  // set.
  for (int i = 0; i < 8; ++i) {
    gSound.selectors[i] = OptionsBuildRow(d, kSoundRows[i]);
    complete = complete && gSound.selectors[i];
  }
  if (!complete) return nullptr;
  const SettingsBlock& s = Settings;
  // Listed in the order of kSoundRows, so the captions come before the engine volume.
  const int32_t positions[8] = {OptionsPositionForVolume(s.museumMusicVolume), OptionsPositionForVolume(s.SimEffectVolume),
                                OptionsPositionForVolume(s.SimMusicVolume),    OptionsPositionForVolume(s.SimVoiceVolume),
                                OptionsOnOffPosition(s.voiceNatural),          OptionsOnOffPosition(s.Captions),
                                OptionsPositionForVolume(s.SimEngineVolume),   OptionsOnOffPosition(s.ComplexEngineSound)};
  for (int i = 0; i < 8; ++i)
    if (!OptionsSetSelector(gSound.selectors[i], positions[i])) return nullptr;
  return d;
}

// The five knobs act at once. The language, captions and engine switches fall to the default case
// and count only when SoundOk reads them. No command is passed on to OptionsChain.
int32_t SoundOptionsProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_COMMAND) {
    switch (int32_t(a)) {
      case kMuseum: case kSfx: case kMusic: case kPilot: case kEngine: VolumeChanged(int32_t(a)); break;
      case OptionsCancelId: SoundCancel(); break;
      case OptionsOkId: SoundOk(); break;
      case OptionsDefaultId: SoundDefaults(); break;
      case OptionsMuteAllId: SoundMuteAll(); break;
      default: break;
    }
    return 0;
  }
  if (msg == GUIMSG_DRAWTEXT) OptionsRefreshWords(dialog, kSoundRows, 8);
  return OptionsChain(dialog, msg, a, b);
}

// Called by ControllersOpen when a device is present. A 0 makes that method give up the screen as
// well.
int32_t ForceFeedbackControlsCreate(GUIWindow* dialog) {
  for (int i = 0; i < 5; ++i)
    if (!(gCtl.ff[i] = OptionsBuildRow(dialog, kFFRows[i]))) return 0;
  OptionsCreateLabel(dialog, {600, 160, 680, 180}, "gain", -1, 0);
  gCtl.gain = OptionsCreateSlider(dialog, {615, 180, 695, 380}, kFFGain);
  if (!gCtl.gain) return 0;
  OptionsCreateLabel(dialog, {665, 190, 715, 210}, "HIGH", -1, 0);
  OptionsCreateLabel(dialog, {665, 350, 715, 370}, "LOW", -1, 0);
  OptionsSetSelector(gCtl.gain, OptionsGainSlider(Settings.FFGain));
  // The cover is made last, after the controls it has to hide.
  ForceFeedbackCover(dialog, 0);
  return 1;
}

// Hides the options below the main switch while force feedback is off. The cover starts at y 155
// and the switch ends at y 150, so the switch stays within reach.
void ForceFeedbackCover(GUIWindow* dialog, int32_t fromClick) {
  auto cover = [dialog] { GUICreateWindow(dialog, {350, 155, 740, 400}, GUISkinProc, kCoverId, 0x12, "DataWindow.bmp", 1); };
  // While the screen is being built the setting decides, because ControllersOpen moves the
  // switches to their positions only later.
  if (!fromClick) {
    if (!Settings.UseForceFeedback) cover();
    return;
  }
  if (OptionsPosition(gCtl.ff[0]) == 1) {
    if (GUIWindow* c = GUIFindWindow(dialog, kCoverId)) {
      c->Destroy(1);
      dialog->Invalidate(nullptr);
      // The command comes back here through ControllersProc. This ends after one more pass,
      // because the cover is no longer found and there is nothing left to remove.
      GUISendMessage(dialog, GUIMSG_COMMAND, kFFOn, 0);
    }
  } else if (!GUIFindWindow(dialog, kCoverId)) {
    cover();
  }
}

GUIWindow* ControllersOpen(GUIWindow* parent) {
  OptionsScreenIndex = OptionsControllersScreen;
  gCtl = {};
  gCtl.header = OptionsCreateHeader(parent);
  gCtl.dialog = OptionsCreateDialog(parent, 55, ControllersProc);
  GUIWindow* d = gCtl.dialog;
  if (!d) return nullptr;
  OptionsStandardButtons(d, OptionsCancelRect, OptionsOkRect, OptionsDefaultRect);
  OptionsCreateLabel(d, {50, 50, 300, 70}, Joysticks.presentMask ? "joystick detected" : "joystick not detected", -1, 0);
  gCtl.mouse = OptionsBuildRow(d, kMouseRow);
  OptionsCreateLabel(d, {50, 210, 300, 230}, "button mapping", -1, 0);
  // The list reaches further down when the screen is opened in flight, to y 500 instead of 410.
  gCtl.list = GUICreateWindow(d, {50, 230, 300, GUIInFlight ? 500 : 410}, GUIListBoxProc, 0, 0x10, nullptr, 1);
  const bool ff = OptionsForceFeedbackPresent();
  OptionsCreateLabel(d, {400, 50, 700, 70}, ff ? "force feedback" : "force feedback not detected", -1, 0);
  if (!gCtl.mouse || !gCtl.list) return nullptr;
  for (int32_t i = 0; i < 9; ++i) {
    GUIListItem item{};
    GUIListSetText(&item, kPresets[i]);
    item.data1 = i;
    GUISendMessage(gCtl.list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
  }
  if (ff && !ForceFeedbackControlsCreate(d)) return nullptr;
  if (!OptionsSetSelector(gCtl.mouse, OptionsOnOffPosition(Settings.ActiveMouse))) return nullptr;
  // The unsigned cast turns a negative mapping into a huge number, so one comparison handles both
  // ends: 3 selects 3, while -1 and 12 both select the last entry, 8.
  const uint32_t mapping = uint32_t(Settings.ButtonMapping);
  GUISendMessage(gCtl.list, GUIMSG_SETSEL, mapping < 8 ? mapping : 8, 0);
  if (ff) {
    const int32_t values[5] = {Settings.UseForceFeedback, Settings.FFGun, Settings.FFRocket, Settings.FFCollision,
                               Settings.FFFlightModel};
    for (int i = 0; i < 5; ++i)
      if (!OptionsSetSelector(gCtl.ff[i], OptionsOnOffPosition(values[i]))) return nullptr;
  }
  return d;
}

int32_t ControllersProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_COMMAND) {
    switch (int32_t(a)) {
      case OptionsOkId: ControllersOk(); break;
      // Nothing on this screen reaches Settings before OK, so Cancel only has to close it.
      case OptionsCancelId: OptionsCloseScreen(&gCtl.header, &gCtl.dialog); break;
      case OptionsDefaultId: ControllersDefaults(); break;
      case kFFOn: ForceFeedbackCover(dialog, 1); break;
      default: break;
    }
    return 0;
  }
  if (msg == GUIMSG_DRAWTEXT) {
    OptionsRefreshWords(dialog, &kMouseRow, 1);
    OptionsRefreshWords(dialog, kFFRows, 5);
  }
  return OptionsChain(dialog, msg, a, b);
}
