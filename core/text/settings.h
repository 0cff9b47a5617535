// Settings: the block of user options and the settings file "vrn.ini".
//
// File layout (written in table order, read in any order):
//   two "// " comment lines and a blank line, then one line per key:
//     .<Name padded to 23 columns> <value>
//   with booleans "Yes"/"No", integers "%d", floats "%f" and strings in
//   double quotes; a section header is written "\n[<Name>]\n\n".
// Reading: a line whose first word begins with "." names a key (letter case
// ignored); the next word is its value. Unknown keys, other lines and
// "//" comments are ignored; the file is rewritten whole after reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SettingsBlock {
  int32_t StickSensitivity;
  int32_t StickDeadZone;
  int32_t UseForceFeedback;
  int32_t FFGain;
  int32_t FFGun;
  int32_t FFRocket;
  int32_t FFCollision;
  int32_t FFFlightModel;
  int32_t MegsOfTextureMem;
  int32_t DirectionIndicator;
  int32_t SnapViewHat;
  int32_t SkipOpening;
  int32_t AutoLockCamera;
  int32_t UseStickyViewKeys;
  int32_t TargetBoxDisplayed;
  int32_t UnlimitedGuns;
  int32_t UnlimitedWeapons;
  int32_t UnlimitedFuel;
  int32_t RealSize;
  int32_t StartWithInstruments;
  int32_t GermanMarkings;
  int32_t NumScrollLines;
  float NumSecondsDisplayText;
  int32_t FontSize;
  int32_t Invulnerable;
  int32_t CulturalDetail;
  int32_t NumDeer;
  int32_t Clouds3D;  // key "3DClouds"
  int32_t Shadows;
  int32_t LensFlare;
  int32_t BlackOut;
  int32_t WhiteOut;
  int32_t Gore;
  int32_t CloudLayers;
  float Gamma;
  float GunneryDifficulty;
  int32_t EffectDetail;
  int32_t TextShadow;
  int32_t SpinInView;
  int32_t ShowDebrief;
  float P38SeatXOffset, P38SeatYOffset, P38SeatZOffset;
  float ME109SeatXOffset, ME109SeatYOffset, ME109SeatZOffset;
  float ME262SeatXOffset, ME262SeatYOffset, ME262SeatZOffset;
  float SpitfireSeatXOffset, SpitfireSeatYOffset, SpitfireSeatZOffset;
  float P51SeatXOffset, P51SeatYOffset, P51SeatZOffset;
  float P47SeatXOffset, P47SeatYOffset, P47SeatZOffset;
  float FW190SeatXOffset, FW190SeatYOffset, FW190SeatZOffset;
  int32_t SmallPopUps;
  int32_t PopUpCorner;
  int32_t PopUp1;
  int32_t PopUp2;
  int32_t PopUp3;
  int32_t ObjectDetail;
  int32_t TerrainDetail;
  int32_t PlayerRevive;
  int32_t MidAirCollision;
  int32_t EnemyCollisionOnly;
  int32_t Flak;
  int32_t FlightModelLevel;
  int32_t ActiveMouse;
  int32_t ButtonMapping;
  // [MultiPlayer]
  char CallSign[30];
  char GameTitle[80];
  int32_t TCPDirectQuery;
  char TCPDirectQueryAddress[16];
  char TCPBroadcastAddress[16];
  char TCPPort[20];
  int32_t IPXDirectQuery;
  char IPXDirectQueryAddress[21];
  int32_t NoMinFPS;
  int32_t HiFiDR;
  // [3DGraphics]
  int32_t API;  // -1 choose, 0 Direct3D, 1 Glide, 2 OpenGL
  int32_t Device;
  int32_t Width;
  int32_t Height;
  int32_t ColorDepth;
  int32_t ZBufferDepth;
  int32_t VSync;
  // [Sound]
  int32_t museumMusicVolume;
  int32_t SimEffectVolume;
  int32_t SimEngineVolume;
  int32_t SimMusicVolume;
  int32_t SimVoiceVolume;
  int32_t voiceNatural;
  int32_t Captions;
  int32_t EngineSound;
  int32_t SingleEngineSound;
  int32_t ComplexEngineSound;
  int32_t MildLanguage;
  int32_t TalkToSelf;
  int32_t TargetUpdateFreq;
  // Values without a key, set by LoadSettings only.
  int32_t TerrainPreloadLevel;
  // Nonzero: no movies are played (the museum's video question clears it).
  int32_t MoviesDisabled;
};

extern SettingsBlock Settings;

// Scale of models, shape tables and collision sizes: 1.65, or 1.0 once a
// LoadSettings has seen RealSize on.
extern float ObjectScale;

enum SettingsKeyType : int32_t {
  SETTINGS_BOOL = 1,
  SETTINGS_INT2 = 2,
  SETTINGS_INT = 3,
  SETTINGS_INT16 = 4,
  SETTINGS_FLOAT = 5,
  SETTINGS_STRING = 6,
  SETTINGS_SECTION = 8,
};

struct SettingsKey {
  const char* name;
  int32_t type;
  void* storage;  // null for section headers
  int32_t size;   // characters of a string, terminator included
};

constexpr int SETTINGS_KEY_COUNT = 108;
extern const SettingsKey SettingsKeys[SETTINGS_KEY_COUNT];

// A 3D device as the graphics library lists it.
struct Settings3DDevice {
  int32_t api;    // 0 Direct3D, 1 Glide, 2 OpenGL
  int32_t index;  // device index within the back end
};
// Lists up to `max` devices into `out`: the count, or -1 when the list
// cannot be had. The graphics start-up installs it; without one no device
// can be chosen.
using Settings3DDeviceLister = int (*)(Settings3DDevice* out, int max);
void SetSettings3DDeviceLister(Settings3DDeviceLister lister);

// Defaults, read the settings file, device check, rewrite the file.
void LoadSettings();
// Writes the settings file; also the function to call at exit. 1 on success.
int SaveSettings();
// The settings file: the program folder and "vrn.ini", or the alternate
// name in the gauge-test mode. 0 when it does not fit.
int SettingsFileName(char* out, size_t size);

// LoadSettings and SaveSettings on a named file.
void LoadSettingsFile(const char* path);
int SaveSettingsFile(const char* path);

// Pieces of the above, for callers that hold the text themselves.
void SetSettingsDefaults();
void ReadSettingsText(const char* data, size_t size);  // over the current values
// Values the program cannot use (a back end it does not have, a gamma that
// whitens the screen, a volume past the mixer's scale) go back to their
// defaults. Returns the replaced keys with what they held (".API 7,
// .Gamma 1e+30"), empty when every value was sound.
std::string ReplaceOutOfRangeSettings();
// Where the settings messages go (one line each); null: the error stream.
using SettingsMessageHandler = void (*)(const char* text);
void SetSettingsMessageHandler(SettingsMessageHandler handler);
std::string FormatSettings();

// Cuts the next token from a settings line (see settings.cpp); null when
// there is none.
char* IniNextToken(char** cursor);

// When API is -1, picks a device from the lister. True when API is now set.
int ChooseDefault3DDevice();
