// Background music: four playlists (three for the front end and the
// museum, one for flight), cues from the shell's screens, one-shot stings
// for the aircraft exhibit pages, and in flight a choice between calm,
// action and victory music. One music stream and one sting stream at most;
// tracks fade in and out.
//
// Every operation takes the library mutex and then the music lock, and does
// nothing while the library is closed. The end callbacks run on the
// library's thread; the in-flight next track is opened on the game thread.
#pragma once

#include <cstdint>

#include "audio/library/soundlib.h"

struct MusicPlaylist {
  int32_t rowId;
  const char* tracks[3][5];
};
extern const MusicPlaylist MusicPlaylists[4];

struct MusicCueEntry {
  int32_t cue;
  int32_t row;         // -1 none, or 0..3 when no sting
  const char* sting;   // a sting's file, or null
};
constexpr int kMusicCueCount = 35;
extern const MusicCueEntry MusicCueTable[kMusicCueCount];

enum MusicMode : int { MusicShuffle = 0, MusicSequential = 1 };

struct MusicState {
  int32_t musicPlaying, musicPaused, stingPlaying, stingEnded, nextTrackPending;
  int32_t flightMusic;
  int16_t musicVoice, stingVoice;
  int32_t currentRow, currentColumn, currentMode;
  const char* trackList[5];
  int32_t trackCount, trackPosition;
  int32_t currentCue;
  uint32_t lastVariantChangeMs;
  int32_t calmCount;
  SoundLibVoiceParams params;
};
extern MusicState Music;

// What the flight music reads of the higher floors (empty: calm, and the
// objectives open).
struct MusicFlightServices {
  int (*playerPilotState)();  // the player's pilot brain state, -1 none
  int (*objectivesOpen)();
};
extern MusicFlightServices MusicFlight;

void MusicPlayList(int row, int mode, int column, uint8_t volume, int quick);
void MusicCue(int cue, int force);
void MusicPlaySting(const char* name);
void MusicStop();
void MusicPause();
void MusicResume();
void MusicApplyVolume();
void MusicTick();
void MusicStartFlight();
void MusicRefreshFlightVariant();
void MusicTrackEnded(int32_t voice);
void StingEnded(int32_t voice);
// Forgets the state of the last run (tests).
void MusicReset();
// Fills the audio module's music slots.
void InstallMusic();
