// Settings: the block of user options and the settings file "vrn.ini".
#include "core/text/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text/command_line.h"
#include "core/text/file_helpers.h"
#include "core/base/strings.h"
#include "platform/win/files.h"

// Keeps the user's options in the global Settings block and moves them between it and a text file
// of ".Key value" lines. SettingsKeys ties each key name to a type and a field's address, and
// reading, range checking and writing all go through that table. Loading sets the defaults, reads
// the file over them, replaces unusable values, settles the 3D device and writes the result back.
// The command line must be parsed first, as it decides which file is used. The device lister and
// message handler must be set before loading to take effect there.
SettingsBlock Settings;
// Stays at this value unless LoadSettingsFile finds RealSize on and sets it to 1.0.
float ObjectScale = 1.65f;

// The keys in file order; section headers have no storage.
const SettingsKey SettingsKeys[SETTINGS_KEY_COUNT] = {
    {"StickSensitivity", SETTINGS_INT, &Settings.StickSensitivity, 0},
    {"StickDeadZone", SETTINGS_INT, &Settings.StickDeadZone, 0},
    {"UseForceFeedback", SETTINGS_BOOL, &Settings.UseForceFeedback, 0},
    {"FFGain", SETTINGS_INT, &Settings.FFGain, 0},
    {"FFGun", SETTINGS_BOOL, &Settings.FFGun, 0},
    {"FFRocket", SETTINGS_BOOL, &Settings.FFRocket, 0},
    {"FFCollision", SETTINGS_BOOL, &Settings.FFCollision, 0},
    {"FFFlightModel", SETTINGS_BOOL, &Settings.FFFlightModel, 0},
    {"MegsOfTextureMem", SETTINGS_INT, &Settings.MegsOfTextureMem, 0},
    {"DirectionIndicator", SETTINGS_BOOL, &Settings.DirectionIndicator, 0},
    {"SnapViewHat", SETTINGS_BOOL, &Settings.SnapViewHat, 0},
    {"SkipOpening", SETTINGS_BOOL, &Settings.SkipOpening, 0},
    {"AutoLockCamera", SETTINGS_BOOL, &Settings.AutoLockCamera, 0},
    {"UseStickyViewKeys", SETTINGS_BOOL, &Settings.UseStickyViewKeys, 0},
    {"TargetBoxDisplayed", SETTINGS_BOOL, &Settings.TargetBoxDisplayed, 0},
    {"UnlimitedGuns", SETTINGS_INT, &Settings.UnlimitedGuns, 0},
    {"UnlimitedWeapons", SETTINGS_BOOL, &Settings.UnlimitedWeapons, 0},
    {"UnlimitedFuel", SETTINGS_BOOL, &Settings.UnlimitedFuel, 0},
    {"RealSize", SETTINGS_BOOL, &Settings.RealSize, 0},
    {"StartWithInstruments", SETTINGS_BOOL, &Settings.StartWithInstruments, 0},
    {"GermanMarkings", SETTINGS_BOOL, &Settings.GermanMarkings, 0},
    {"NumScrollLines", SETTINGS_INT, &Settings.NumScrollLines, 0},
    {"NumSecondsDisplayText", SETTINGS_FLOAT, &Settings.NumSecondsDisplayText, 0},
    {"FontSize", SETTINGS_INT, &Settings.FontSize, 0},
    {"Invulnerable", SETTINGS_INT, &Settings.Invulnerable, 0},
    {"CulturalDetail", SETTINGS_INT, &Settings.CulturalDetail, 0},
    {"NumDeer", SETTINGS_INT, &Settings.NumDeer, 0},
    {"3DClouds", SETTINGS_BOOL, &Settings.Clouds3D, 0},
    {"Shadows", SETTINGS_BOOL, &Settings.Shadows, 0},
    {"LensFlare", SETTINGS_BOOL, &Settings.LensFlare, 0},
    {"BlackOut", SETTINGS_BOOL, &Settings.BlackOut, 0},
    {"WhiteOut", SETTINGS_BOOL, &Settings.WhiteOut, 0},
    {"Gore", SETTINGS_BOOL, &Settings.Gore, 0},
    {"CloudLayers", SETTINGS_BOOL, &Settings.CloudLayers, 0},
    {"Gamma", SETTINGS_FLOAT, &Settings.Gamma, 0},
    {"GunneryDifficulty", SETTINGS_FLOAT, &Settings.GunneryDifficulty, 0},
    {"EffectDetail", SETTINGS_INT, &Settings.EffectDetail, 0},
    {"TextShadow", SETTINGS_BOOL, &Settings.TextShadow, 0},
    {"SpinInView", SETTINGS_BOOL, &Settings.SpinInView, 0},
    {"ShowDebrief", SETTINGS_BOOL, &Settings.ShowDebrief, 0},
    {"P38SeatXOffset", SETTINGS_FLOAT, &Settings.P38SeatXOffset, 0},
    {"P38SeatYOffset", SETTINGS_FLOAT, &Settings.P38SeatYOffset, 0},
    {"P38SeatZOffset", SETTINGS_FLOAT, &Settings.P38SeatZOffset, 0},
    {"ME109SeatXOffset", SETTINGS_FLOAT, &Settings.ME109SeatXOffset, 0},
    {"ME109SeatYOffset", SETTINGS_FLOAT, &Settings.ME109SeatYOffset, 0},
    {"ME109SeatZOffset", SETTINGS_FLOAT, &Settings.ME109SeatZOffset, 0},
    {"ME262SeatXOffset", SETTINGS_FLOAT, &Settings.ME262SeatXOffset, 0},
    {"ME262SeatYOffset", SETTINGS_FLOAT, &Settings.ME262SeatYOffset, 0},
    {"ME262SeatZOffset", SETTINGS_FLOAT, &Settings.ME262SeatZOffset, 0},
    {"SpitfireSeatXOffset", SETTINGS_FLOAT, &Settings.SpitfireSeatXOffset, 0},
    {"SpitfireSeatYOffset", SETTINGS_FLOAT, &Settings.SpitfireSeatYOffset, 0},
    {"SpitfireSeatZOffset", SETTINGS_FLOAT, &Settings.SpitfireSeatZOffset, 0},
    {"P51SeatXOffset", SETTINGS_FLOAT, &Settings.P51SeatXOffset, 0},
    {"P51SeatYOffset", SETTINGS_FLOAT, &Settings.P51SeatYOffset, 0},
    {"P51SeatZOffset", SETTINGS_FLOAT, &Settings.P51SeatZOffset, 0},
    {"P47SeatXOffset", SETTINGS_FLOAT, &Settings.P47SeatXOffset, 0},
    {"P47SeatYOffset", SETTINGS_FLOAT, &Settings.P47SeatYOffset, 0},
    {"P47SeatZOffset", SETTINGS_FLOAT, &Settings.P47SeatZOffset, 0},
    {"FW190SeatXOffset", SETTINGS_FLOAT, &Settings.FW190SeatXOffset, 0},
    {"FW190SeatYOffset", SETTINGS_FLOAT, &Settings.FW190SeatYOffset, 0},
    {"FW190SeatZOffset", SETTINGS_FLOAT, &Settings.FW190SeatZOffset, 0},
    {"SmallPopUps", SETTINGS_BOOL, &Settings.SmallPopUps, 0},
    {"PopUpCorner", SETTINGS_INT, &Settings.PopUpCorner, 0},
    {"PopUp1", SETTINGS_INT, &Settings.PopUp1, 0},
    {"PopUp2", SETTINGS_INT, &Settings.PopUp2, 0},
    {"PopUp3", SETTINGS_INT, &Settings.PopUp3, 0},
    {"ObjectDetail", SETTINGS_INT, &Settings.ObjectDetail, 0},
    {"TerrainDetail", SETTINGS_INT, &Settings.TerrainDetail, 0},
    {"PlayerRevive", SETTINGS_BOOL, &Settings.PlayerRevive, 0},
    {"MidAirCollision", SETTINGS_BOOL, &Settings.MidAirCollision, 0},
    {"EnemyCollisionOnly", SETTINGS_BOOL, &Settings.EnemyCollisionOnly, 0},
    {"Flak", SETTINGS_INT, &Settings.Flak, 0},
    {"FlightModelLevel", SETTINGS_INT, &Settings.FlightModelLevel, 0},
    {"ActiveMouse", SETTINGS_BOOL, &Settings.ActiveMouse, 0},
    {"ButtonMapping", SETTINGS_INT, &Settings.ButtonMapping, 0},
    {"MultiPlayer", SETTINGS_SECTION, nullptr, 0},
    {"CallSign", SETTINGS_STRING, Settings.CallSign, sizeof Settings.CallSign},
    {"GameTitle", SETTINGS_STRING, Settings.GameTitle, sizeof Settings.GameTitle},
    {"TCPDirectQuery", SETTINGS_BOOL, &Settings.TCPDirectQuery, 0},
    {"TCPDirectQueryAddress", SETTINGS_STRING, Settings.TCPDirectQueryAddress, sizeof Settings.TCPDirectQueryAddress},
    {"TCPBroadcastAddress", SETTINGS_STRING, Settings.TCPBroadcastAddress, sizeof Settings.TCPBroadcastAddress},
    {"TCPPort", SETTINGS_STRING, Settings.TCPPort, sizeof Settings.TCPPort},
    {"IPXDirectQuery", SETTINGS_BOOL, &Settings.IPXDirectQuery, 0},
    {"IPXDirectQueryAddress", SETTINGS_STRING, Settings.IPXDirectQueryAddress, sizeof Settings.IPXDirectQueryAddress},
    {"NoMinFPS", SETTINGS_BOOL, &Settings.NoMinFPS, 0},
    {"HiFiDR", SETTINGS_INT, &Settings.HiFiDR, 0},
    {"3DGraphics", SETTINGS_SECTION, nullptr, 0},
    {"API", SETTINGS_INT, &Settings.API, 0},
    {"Device", SETTINGS_INT, &Settings.Device, 0},
    {"Width", SETTINGS_INT, &Settings.Width, 0},
    {"Height", SETTINGS_INT, &Settings.Height, 0},
    {"ColorDepth", SETTINGS_INT, &Settings.ColorDepth, 0},
    {"ZBufferDepth", SETTINGS_INT, &Settings.ZBufferDepth, 0},
    {"VSync", SETTINGS_BOOL, &Settings.VSync, 0},
    {"Sound", SETTINGS_SECTION, nullptr, 0},
    {"museumMusicVolume", SETTINGS_INT, &Settings.museumMusicVolume, 0},
    {"SimEffectVolume", SETTINGS_INT, &Settings.SimEffectVolume, 0},
    {"SimEngineVolume", SETTINGS_INT, &Settings.SimEngineVolume, 0},
    {"SimMusicVolume", SETTINGS_INT, &Settings.SimMusicVolume, 0},
    {"SimVoiceVolume", SETTINGS_INT, &Settings.SimVoiceVolume, 0},
    {"voiceNatural", SETTINGS_BOOL, &Settings.voiceNatural, 0},
    {"Captions", SETTINGS_BOOL, &Settings.Captions, 0},
    {"EngineSound", SETTINGS_BOOL, &Settings.EngineSound, 0},
    {"SingleEngineSound", SETTINGS_BOOL, &Settings.SingleEngineSound, 0},
    {"ComplexEngineSound", SETTINGS_BOOL, &Settings.ComplexEngineSound, 0},
    {"MildLanguage", SETTINGS_BOOL, &Settings.MildLanguage, 0},
    {"TalkToSelf", SETTINGS_BOOL, &Settings.TalkToSelf, 0},
    {"TargetUpdateFreq", SETTINGS_INT, &Settings.TargetUpdateFreq, 0},
};

namespace {

// While this is null, ChooseDefault3DDevice can only keep an API that is already set.
Settings3DDeviceLister DeviceLister = nullptr;
// While this is null, messages go to the standard error stream.
SettingsMessageHandler MessageHandler = nullptr;
// The last settings file a save failed on: said once, not at every save.
std::string FailedSavePath;

void Message(const std::string& text) {
  if (MessageHandler)
    MessageHandler(text.c_str());
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The keys whose values the program can only use within limits. A float
// that is no finite number is unusable whether or not it has a range.
struct SettingsRange {
  // The field's address is what joins a range to its row in SettingsKeys, so both tables must name
  // the same field.
  const void* storage;
  // Both limits are allowed values. A double holds each int32_t and float exactly, so one table
  // serves both types.
  double low, high;
};
// A key without an entry here, such as StickSensitivity or a seat offset, has no limits beyond a
// float having to be finite.
const SettingsRange Ranges[] = {
    {&Settings.StickDeadZone, 0, 100},       // 0.005 of the axis each: at most half of it
    {&Settings.FFGain, 0, 100},              // percent
    {&Settings.MegsOfTextureMem, 1, 4096},   // megabytes
    {&Settings.UnlimitedGuns, 0, 2},         // off, on, on for the player only
    {&Settings.NumScrollLines, 1, 40},       // the lines the message log holds
    {&Settings.NumSecondsDisplayText, 0, 3600},
    {&Settings.FontSize, 0, 2},              // small, medium, large
    {&Settings.Invulnerable, 0, 2},          // off, less damage, none
    {&Settings.CulturalDetail, 0, 4},
    {&Settings.NumDeer, 0, 16},              // deer on a terrain tile
    {&Settings.Gamma, 0.2, 5.0},
    {&Settings.GunneryDifficulty, 0, 1},     // a chance
    {&Settings.EffectDetail, 0, 5},
    {&Settings.PopUpCorner, 0, 3},           // the four screen corners
    {&Settings.PopUp1, 0, 6},                // none or one of the six instruments
    {&Settings.PopUp2, 0, 6},
    {&Settings.PopUp3, 0, 6},
    {&Settings.ObjectDetail, 0, 4},
    {&Settings.TerrainDetail, 0, 4},
    {&Settings.Flak, 0, 2},                  // the three flak strengths
    {&Settings.FlightModelLevel, 1, 4},
    {&Settings.ButtonMapping, 0, 7},         // the eight button presets
    {&Settings.API, -1, 2},                  // choose, Direct3D, Glide, OpenGL
    {&Settings.Device, 0, 11},               // the device list holds 12
    {&Settings.Width, 320, 16384},
    {&Settings.Height, 200, 16384},
    {&Settings.ColorDepth, 8, 32},
    {&Settings.ZBufferDepth, 0, 32},
    {&Settings.museumMusicVolume, 0, 127},
    {&Settings.SimEffectVolume, 0, 127},
    {&Settings.SimEngineVolume, 0, 127},
    {&Settings.SimMusicVolume, 0, 127},
    {&Settings.SimVoiceVolume, 0, 127},
    {&Settings.TargetUpdateFreq, 0, 100},    // percent of the target reports spoken
};

// Null means that the field has no limits, not that something failed.
const SettingsRange* RangeOf(const void* storage) {
  for (const SettingsRange& r : Ranges)
    if (r.storage == storage) return &r;
  return nullptr;
}

// Lines of the settings file are read up to this many characters; a longer
// line is taken in pieces, as the standard line reader does.
constexpr size_t LineLimit = 511;

// The network rows' defaults.
void NetPlayerSettingsDefaults() {
  Settings.CallSign[0] = 0;
  Settings.GameTitle[0] = 0;
  Settings.TCPDirectQuery = 0;
  Settings.IPXDirectQuery = 0;
  Settings.TCPDirectQueryAddress[0] = 0;
  Settings.IPXDirectQueryAddress[0] = 0;
  std::snprintf(Settings.TCPBroadcastAddress, sizeof Settings.TCPBroadcastAddress, "default");
  std::snprintf(Settings.TCPPort, sizeof Settings.TCPPort, "default");
}


// Decimal to i32 in the manner of atoi: optional sign, digits up to the
// first other character; out-of-range values are held at the i32 limits.
int32_t ParseInt(const char* s) {
  long long v = 0;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = (*s++ == '-');
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    // Holding the value at each step keeps v from overflowing however many digits follow. The cap
    // is one above the positive limit so that -2147483648 can still be reached; a positive
    // 2147483648 is lowered to 2147483647 after the sign is applied.
    if (v > 2147483648LL) v = 2147483648LL;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) v = 2147483647LL;
  return static_cast<int32_t>(v);
}

// One line of the settings file (zero-terminated, may end in a line feed).
void ReadSettingsLine(char* line) {
  char* cursor = line;
  char* key = IniNextToken(&cursor);
  // Only lines whose first token begins with a point carry a value. Comments and blank lines give
  // null, and headings such as "[Sound]" stop here too, so the section a key stands under has no
  // effect.
  if (!key || key[0] != '.') return;
  const SettingsKey* row = nullptr;
  for (const SettingsKey& k : SettingsKeys) {
    // Section rows have no storage to write to and must never be matched.
    if (k.type != SETTINGS_SECTION && EqualNoCase(key + 1, k.name)) {
      row = &k;
      break;
    }
  }
  if (!row) return;
  char* value = IniNextToken(&cursor);
  if (!value) return;  // no value: the key keeps what it has
  switch (row->type) {
    // Anything but "yes" or "true", in either case, turns the option off; that includes "1" and
    // "on".
    case SETTINGS_BOOL:
      *static_cast<int32_t*>(row->storage) = (EqualNoCase(value, "yes") || EqualNoCase(value, "true")) ? 1 : 0;
      break;
    case SETTINGS_INT2:
    case SETTINGS_INT:
      *static_cast<int32_t*>(row->storage) = ParseInt(value);
      break;
    case SETTINGS_INT16:
      *static_cast<int16_t*>(row->storage) = static_cast<int16_t>(ParseInt(value));
      break;
    case SETTINGS_FLOAT:
      // Kept as read: a value that is no usable number is replaced, and
      // named, once the whole file is read.
      *static_cast<float*>(row->storage) = std::strtof(value, nullptr);
      break;
    case SETTINGS_STRING: {
      // Cut to size - 1; a double quote cannot be written back inside the
      // quoted form, so it is dropped.
      char* out = static_cast<char*>(row->storage);
      int32_t n = 0;
      // n counts only the characters kept, so a dropped quote takes no room, and stopping at size
      // - 1 leaves space for the terminator.
      for (const char* p = value; *p && n < row->size - 1; ++p)
        if (*p != '"') out[n++] = *p;
      out[n] = 0;
      break;
    }
    default:
      break;
  }
}

// Text mode of the original platform: a CR before the LF is not seen.
void DropCarriageReturn(char* line, size_t* length) {
  // Only a carriage return directly before the line feed goes; one elsewhere in the line stays.
  // The length test keeps the index from falling before the start of the line.
  if (*length >= 2 && line[*length - 2] == '\r' && line[*length - 1] == '\n') {
    line[*length - 2] = '\n';
    line[*length - 1] = 0;
    --*length;
  }
}

}  // namespace

// Has to be called before LoadSettings: without a lister an API of -1 cannot be resolved, and
// loading falls back to API 0, device 0.
void SetSettings3DDeviceLister(Settings3DDeviceLister lister) { DeviceLister = lister; }
void SetSettingsMessageHandler(SettingsMessageHandler handler) { MessageHandler = handler; }

// Checks the live block against Ranges and puts the default in place of each unusable value.
// Returns the rejected entries as text for a message, for example ".FFGain 500, .Gamma 9", or an
// empty string when everything was usable.
std::string ReplaceOutOfRangeSettings() {
  const SettingsBlock held = Settings;
  // The defaults can only be produced in the global block itself, so the current values are set
  // aside and put back afterwards. For that moment Settings holds defaults, and no other thread
  // may read or write it.
  SetSettingsDefaults();
  const SettingsBlock defaults = Settings;
  Settings = held;
  std::string replaced;
  for (const SettingsKey& key : SettingsKeys) {  // in file order
    // Switches and strings need no check: the reader stores only 0 or 1 for the one and cuts the
    // other to its field.
    if (key.type != SETTINGS_FLOAT && key.type != SETTINGS_INT) continue;
    const SettingsRange* r = RangeOf(key.storage);
    if (!r && key.type != SETTINGS_FLOAT) continue;
    // The distance of the field from the start of the block; the same distance into the copy finds
    // its default.
    const size_t offset = size_t(static_cast<const char*>(key.storage) - reinterpret_cast<const char*>(&Settings));
    char text[64];
    if (key.type == SETTINGS_FLOAT) {
      float& v = *static_cast<float*>(key.storage);
      // The finite test catches "nan", "inf" and numbers too large for a float, such as 1e99,
      // which strtof turns into infinity. It is the only test for a float without a range.
      if (std::isfinite(v) && (!r || (v >= r->low && v <= r->high))) continue;
      // Written before the value is overwritten, so that the message shows what the file held.
      std::snprintf(text, sizeof text, ".%s %g", key.name, static_cast<double>(v));
      std::memcpy(&v, reinterpret_cast<const char*>(&defaults) + offset, sizeof v);
    } else {
      int32_t& v = *static_cast<int32_t*>(key.storage);
      // r cannot be null here, as integers without a range were skipped above.
      if (v >= r->low && v <= r->high) continue;
      std::snprintf(text, sizeof text, ".%s %d", key.name, v);
      std::memcpy(&v, reinterpret_cast<const char*>(&defaults) + offset, sizeof v);
    }
    if (!replaced.empty()) replaced += ", ";
    replaced += text;
  }
  return replaced;
}

// IniNextToken: blanks and tabs are skipped; at the end of the text the token
// is empty; "//" gives null; a quoted token runs to the next double quote
// (null when the line ends first); any other token runs to the next blank,
// tab or line end, which is replaced by the terminator. A token that would be
// empty at a line end gives null.
char* IniNextToken(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* p = *cursor;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == 0) {
    *cursor = p;
    return p;
  }
  // The cursor is not moved, so further calls on this line give null again and the rest of the
  // line is ignored.
  if (p[0] == '/' && p[1] == '/') return nullptr;
  // Quotes let a value hold blanks, tabs or "//". There is no escape for a quote inside, which is
  // why the reader of string values drops them.
  if (*p == '"') {
    char* start = p + 1;
    char* end = start;
    while (*end && *end != '"' && *end != '\n') ++end;
    if (*end != '"') return nullptr;
    *end = 0;
    *cursor = end + 1;
    return start;
  }
  // A "//" counts as a comment only where a token starts; in "50//x" it is part of the token.
  char* start = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\n') ++p;
  if (p == start) return nullptr;  // a line end where the token would start
  // Ends the token inside the caller's line and steps past the separator, so ".FFGain 50" gives
  // ".FFGain" and then "50". At the end of the text the cursor stays on the terminator, and the
  // next call returns the empty token.
  if (*p) *p++ = 0;
  *cursor = p;
  return start;
}

// The numbers set here must lie within Ranges, because ReplaceOutOfRangeSettings puts them in for
// rejected values without checking them again.
void SetSettingsDefaults() {
  // Fields not named below start as 0, which means off or empty; StickDeadZone and RealSize are
  // among them. Clearing bytes this way requires the block to stay plain data, without members
  // such as std::string.
  std::memset(&Settings, 0, sizeof Settings);
  Settings.StickSensitivity = 100;
  Settings.UseForceFeedback = 1;
  Settings.FFGain = 50;
  Settings.FFGun = 1;
  Settings.FFRocket = 1;
  Settings.FFCollision = 1;
  Settings.FFFlightModel = 1;
  Settings.MegsOfTextureMem = 2;
  Settings.DirectionIndicator = 1;
  Settings.AutoLockCamera = 1;
  Settings.TargetBoxDisplayed = 1;
  Settings.GermanMarkings = 1;
  Settings.NumScrollLines = 4;
  Settings.NumSecondsDisplayText = 7.0f;
  Settings.FontSize = 1;
  Settings.NumDeer = 4;
  Settings.Shadows = 1;
  Settings.LensFlare = 1;
  Settings.BlackOut = 1;
  Settings.WhiteOut = 1;
  Settings.CloudLayers = 1;
  Settings.Gamma = 1.1f;
  Settings.GunneryDifficulty = 0.25f;
  Settings.EffectDetail = 3;
  Settings.TextShadow = 1;
  Settings.SpinInView = 1;
  Settings.ShowDebrief = 1;
  Settings.PopUpCorner = 3;
  Settings.PopUp1 = 1;
  Settings.PopUp2 = 2;
  Settings.PopUp3 = 3;
  Settings.ObjectDetail = 2;
  Settings.TerrainDetail = 2;
  Settings.EnemyCollisionOnly = 1;
  Settings.Flak = 1;
  Settings.FlightModelLevel = 3;
  Settings.ActiveMouse = 1;
  // Means that no device has been chosen yet; ChooseDefault3DDevice acts only on this value.
  Settings.API = -1;
  Settings.Width = 640;
  Settings.Height = 480;
  Settings.ColorDepth = 16;
  Settings.ZBufferDepth = 16;
  Settings.VSync = 1;
  Settings.museumMusicVolume = 127;
  Settings.SimEffectVolume = 127;
  Settings.SimEngineVolume = 127;
  Settings.SimMusicVolume = 127;
  Settings.SimVoiceVolume = 127;
  Settings.voiceNatural = 1;
  Settings.Captions = 1;
  Settings.EngineSound = 1;
  Settings.ComplexEngineSound = 1;
  Settings.MildLanguage = 1;
  Settings.TalkToSelf = 1;
  Settings.TargetUpdateFreq = 60;
  // Must follow the memset, which would otherwise wipe out the two "default" texts it writes.
  NetPlayerSettingsDefaults();
  // No row of SettingsKeys refers to this field, so the settings file neither changes nor stores
  // it.
  Settings.TerrainPreloadLevel = 64;
}

// Applies text held in memory over the current values: a key the text lacks keeps its value.
// Defaults, range checks and saving are left to the caller, unlike in LoadSettingsFile.
void ReadSettingsText(const char* data, size_t size) {
  char line[LineLimit + 1];
  size_t i = 0;
  while (data && i < size) {
    size_t n = 0;
    // Takes the same pieces as fgets does in LoadSettingsFile: a line of 600 characters comes as
    // 511 and then 89, and the second piece is read as a line of its own.
    while (i < size && n < LineLimit) {
      char c = data[i++];
      line[n++] = c;
      if (c == '\n') break;
    }
    line[n] = 0;
    DropCarriageReturn(line, &n);
    ReadSettingsLine(line);
  }
}

// Writes the whole block in a form ReadSettingsLine accepts: the comment lines and section
// headings are skipped on reading, and each value line starts with a point.
std::string FormatSettings() {
  std::string out =
      "// This file contains configuration information used by the game\n"
      "// To reset the values to the factory defaults remove this file\n\n";
  char buf[512];
  for (const SettingsKey& k : SettingsKeys) {
    switch (k.type) {
      case SETTINGS_BOOL:
        // The width only pads short names, so that values line up; a longer name is not cut, and
        // the blank after it still separates it from its value.
        std::snprintf(buf, sizeof buf, ".%-23s %s\n", k.name, *static_cast<int32_t*>(k.storage) ? "Yes" : "No");
        break;
      case SETTINGS_INT2:
      case SETTINGS_INT:
        std::snprintf(buf, sizeof buf, ".%-23s %d\n", k.name, *static_cast<int32_t*>(k.storage));
        break;
      case SETTINGS_INT16:
        std::snprintf(buf, sizeof buf, ".%-23s %d\n", k.name, *static_cast<int16_t*>(k.storage));
        break;
      case SETTINGS_FLOAT:
        // Six decimals are written, so a value with more is rounded when the file is next read.
        std::snprintf(buf, sizeof buf, ".%-23s %f\n", k.name, static_cast<double>(*static_cast<float*>(k.storage)));
        break;
      case SETTINGS_STRING: {
        // Bounded by the field, whether or not it is terminated.
        const char* s = static_cast<const char*>(k.storage);
        int len = static_cast<int>(strnlen(s, static_cast<size_t>(k.size)));
        // The quotes matter for an empty string too. Without them the line would have no value,
        // and the next load would keep the default, such as "default" for TCPPort, instead of the
        // emptied text.
        std::snprintf(buf, sizeof buf, ".%-23s \"%.*s\"\n", k.name, len, s);
        break;
      }
      case SETTINGS_SECTION:
        std::snprintf(buf, sizeof buf, "\n[%s]\n\n", k.name);
        break;
      default:
        buf[0] = 0;
        break;
    }
    out += buf;
  }
  return out;
}

// Leaves a chosen API alone and otherwise picks one from the device list. Returns 0 when API is
// still -1, either because the list could not be had or because it holds no suitable device.
int ChooseDefault3DDevice() {
  if (Settings.API != -1) return 1;
  Settings3DDevice devices[12];
  int count = DeviceLister ? DeviceLister(devices, 12) : -1;
  if (count < 0) return 0;
  // The lister's count may exceed the room it was given, but only 12 entries exist to look at.
  if (count > 12) count = 12;
  auto pick = [&](int api, bool secondary) {
    for (int i = 0; i < count; ++i) {
      // Index 0 is the primary device of an API and any other index a secondary one.
      if (devices[i].api == api && ((devices[i].index != 0) == secondary)) {
        Settings.API = api;
        Settings.Device = devices[i].index;
        return true;
      }
    }
    return false;
  };
  // Glide first (any board), then a secondary Direct3D adapter, then the
  // primary Direct3D device, then OpenGL.
  bool found = false;
  for (int i = 0; i < count && !found; ++i) {
    if (devices[i].api == 1) {
      Settings.API = 1;
      Settings.Device = devices[i].index;
      found = true;
    }
  }
  // The first pick that succeeds ends the chain. With Direct3D devices 0 and 1 and an OpenGL
  // device 0 listed, the result is API 0, device 1.
  if (!found) found = pick(0, true) || pick(0, false) || pick(2, false);
  return Settings.API != -1 ? 1 : 0;
}

int SettingsFileName(char* out, size_t size) {
  char folder[FILE_PATH_MAX];
  if (!out || !GetProgramFolder(folder, sizeof folder)) return 0;
  // A gauge test uses a file of its own, so what it loads and saves does not touch the player's
  // "vrn.ini".
  const char* name = CommandLine.gaugeTest ? CommandLine.alternateSettingsFile : "vrn.ini";
  int n = std::snprintf(out, size, "%s%s", folder, name);
  // snprintf returns the length the full path needs, so a result of size or more means that it was
  // cut and must not be used.
  return (n > 0 && static_cast<size_t>(n) < size) ? 1 : 0;
}

void LoadSettingsFile(const char* path) {
  // Comes first so that a missing file, or a key the file lacks, leaves a usable value.
  SetSettingsDefaults();
  if (FILE* f = path ? WinOpenFile(path, "r") : nullptr) {
    char line[LineLimit + 1];
    while (std::fgets(line, sizeof line, f)) {
      size_t n = std::strlen(line);
      DropCarriageReturn(line, &n);
      ReadSettingsLine(line);
    }
    std::fclose(f);
  }
  // Has to run before the device choice: an API of 9 is set back to its default of -1 here, and
  // the step below then picks a real device.
  const std::string replaced = ReplaceOutOfRangeSettings();
  if (!replaced.empty()) {
    char shown[1024];
    Message("The settings file " + std::string(PathForMessage(path, shown, sizeof shown)) +
            " held values the game cannot use; their defaults replace them: " + replaced + ".");
  }
  // With no device found, the primary Direct3D one is assumed, so -1 does not reach the saved file
  // and the choice is not made again at the next start.
  if (!ChooseDefault3DDevice()) {
    Settings.API = 0;
    Settings.Device = 0;
  }
  // Writing back creates a missing file and adds keys it lacked. Lines the reader did not
  // recognise, and comments the player added, are lost. With a null path this does nothing.
  SaveSettingsFile(path);
  if (Settings.RealSize) ObjectScale = 1.0f;
}

// Returns 1 when the file was written. A failure is reported once for a path, and the settings in
// memory stay as they are.
int SaveSettingsFile(const char* path) {
  if (!path) return 0;
  std::string text = FormatSettings();
  // Cleared so that an error left over from an earlier call is not reported as the cause.
  errno = 0;
  if (WinWriteFileAtomic(path, text.data(), text.size())) {
    // Forgetting the path after a success lets a later failure on it be reported again.
    if (FailedSavePath == path) FailedSavePath.clear();
    return 1;
  }
  // Taken at once, because the calls that build the message may change errno.
  const int error = errno;
  if (FailedSavePath != path) {
    FailedSavePath = path;
    char shown[1024];
    Message("The settings cannot be saved to " + std::string(PathForMessage(path, shown, sizeof shown)) + ": " +
            (error ? std::strerror(error) : "the file cannot be written") + ".");
  }
  return 0;
}

void LoadSettings() {
  char path[FILE_PATH_MAX];
  if (SettingsFileName(path, sizeof path)) {
    LoadSettingsFile(path);
  } else {
    LoadSettingsFile(nullptr);  // defaults only; there is nowhere to write
  }
}

int SaveSettings() {
  char path[FILE_PATH_MAX];
  // The path is worked out anew at each save, so it is the file that was loaded as long as
  // CommandLine has not changed in between.
  if (!SettingsFileName(path, sizeof path)) return 0;
  return SaveSettingsFile(path);
}
