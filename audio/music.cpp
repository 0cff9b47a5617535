// Music: playlists, cues, stings, fades and the in-flight choice.
#include "audio/music.h"

#include <cstring>

#include "audio/audio_system.h"
#include "audio/sound_effects.h"
#include "core/base/random.h"
#include "core/base/timer.h"

// Plays one music stream and one sting at a time through SNDLIB, keeping the state in Music.
// MusicCue turns a cue into a sting or a playlist row; MusicPlayList orders the tracks, opens the
// first and replaces the old stream. When a track ends, MusicTrackEnded opens the next one itself
// for museum rows, but for the flight row leaves a flag that MusicTick acts on. A sting stops the
// music without closing it, and StingEnded starts it again. Entry points call one another while
// holding the guard.
const MusicPlaylist MusicPlaylists[4] = {
    {0, {{"dolomite.wav", "QuorinStomp.wav", "tuxedo.wav", "atrain.wav", "opus.wav"}, {}, {}}},
    {1, {{"tuxedo.wav", "BigBandBoogie.wav", "harlem.wav", "FlyingHigh.wav", "jersey.wav"}, {}, {}}},
    {2, {{"atrain.wav", "perdidio.wav", "Overboard.wav", "Zatarain.wav", "daddy.wav"}, {}, {}}},
    {3,
     {{"vrn_1a.wav", "vrn_2a.wav", "vrn_3a.wav", "vrn_4a.wav"},
      {"vrn_1b.wav", "vrn_2b.wav", "vrn_3b.wav", "vrn_4b.wav"},
      {"Vrn_win1.wav", "Vrn_win2.wav"}}},
};

// MusicCue looks entries up by position and does not read the first number, so the order must
// match the cue values. A sting name takes precedence over the row; an entry with row -1 and no
// name starts nothing.
const MusicCueEntry MusicCueTable[kMusicCueCount] = {
    {0, -1, nullptr},           {1, -1, nullptr},           {2, 1, nullptr},
    {3, 1, nullptr},            {4, 2, nullptr},            {5, 0, nullptr},
    {6, 2, nullptr},            {7, 2, nullptr},            {8, -1, "p47_e.wav"},
    {9, -1, "p47_w.wav"},       {10, -1, "p47_c.wav"},      {11, 2, nullptr},
    {12, -1, "109_w.wav"},      {13, -1, "109_c.wav"},      {14, -1, "109_e.wav"},
    {15, 2, nullptr},           {16, -1, "p51_w.wav"},      {17, -1, "p51_e.wav"},
    {18, -1, "p51_c.wav"},      {19, 2, nullptr},           {20, -1, "262_w.wav"},
    {21, -1, "262_e.wav"},      {22, -1, "262_c.wav"},      {23, 2, nullptr},
    {24, -1, "P38_w.wav"},      {25, -1, "P38_e.wav"},      {26, -1, "P38_c.wav"},
    {27, 2, nullptr},           {28, -1, "spit_w.wav"},     {29, -1, "spit_e.wav"},
    {30, -1, "spit_c.wav"},     {31, 2, nullptr},           {32, -1, "190_w.wav"},
    {33, -1, "190_e.wav"},      {34, -1, "190_c.wav"},
};

namespace {
MusicState InitialMusic() {
  MusicState m{};
  // Zero is a real row and column, so "none" has to be -1.
  m.musicVoice = m.stingVoice = -1;
  m.currentRow = m.currentColumn = m.currentMode = -1;
  m.currentCue = -1;
  return m;
}
}  // namespace

MusicState Music = InitialMusic();
MusicFlightServices MusicFlight = {};

namespace {

constexpr int kFlightRow = 3;
// Outside the real columns 0 to 2, so it differs from whatever MusicTick chooses and forces a new
// playlist.
constexpr int kNoColumn = 3;
constexpr int32_t kFlyInView = 12;
constexpr int kStingEndedCue = 6;

// The library mutex, then the music lock.
class MusicGuard {
 public:
  // Guards nest, for example when MusicCue calls MusicPlayList, so both locks must let the owning
  // thread enter again. Keep this order everywhere, with release in reverse, or two threads could
  // each hold one lock and wait for the other.
  MusicGuard() {
    SNDLIB_GetMutex();
    MusicLock().lock();
  }
  ~MusicGuard() {
    MusicLock().unlock();
    SNDLIB_ReleaseMutex();
  }
  MusicGuard(const MusicGuard&) = delete;
  MusicGuard& operator=(const MusicGuard&) = delete;
};

uint32_t Now() { return static_cast<uint32_t>(TimerMilliseconds()); }

void FillParams(SoundLibVoiceParams* p, uint8_t volume, bool singleTrack) {
  std::memset(p, 0, sizeof *p);
  std::strcpy(p->group, "SNDLIB_NOGROUP");
  p->priority = p->priorityFloor = 400 << 16;
  p->volume = MIDIVolToMIXVol(volume);
  p->word84 = 100;
  p->word20 = 1;
  p->bufferWord = 0x8000;
  // A list of one track gets no MusicTrackEnded callback in MusicPlayList, so repeating it depends
  // on this field.
  if (singleTrack) p->loopList = 1;
}

bool BankFor(int row) { return row == kFlightRow ? Audio.musicBankOpen : Audio.museumBankOpen; }

void CloseSting() {
  if (!Music.stingPlaying) return;
  // The callback goes first so that closing a cut-off sting cannot run StingEnded, which would
  // restart the music and mark the sting as finished.
  SNDLIB_SetMIXCallback(Music.stingVoice, nullptr, 1);
  SNDLIB_CloseDOStream(Music.stingVoice);
  Music.stingPlaying = 0;
}

void CloseMusicStream() {
  SNDLIB_SetMIXCallback(Music.musicVoice, nullptr, 1);
  SNDLIB_CloseDOStream(Music.musicVoice);
  Music.musicPlaying = 0;
  Music.musicPaused = 0;
}

bool Playing(int16_t voice) {
  int32_t status = 0;
  // A failed query counts as not playing, so MusicPlayList closes such a voice instead of fading
  // it.
  return SNDLIB_GetDOVoiceStatus(voice, &status) == 0 && status == kVoicePlaying;
}

// Opens the track at the current position and fades it in (unless the
// music is paused); the stream is kept either way until it fails.
void OpenCurrentTrack(int bankKind) {
  SoundLibResourceSpec path;
  AudioBankPath(bankKind, Music.trackList[Music.trackPosition], &path);
  FillParams(&Music.params, Music.flightMusic ? Audio.musicVolume : Audio.museumMusicVolume, false);
  SoundLibStreamInfo info;
  if (SNDLIB_OpenDOStream(&path, &Music.params, &info) != 0) {
    Music.musicPlaying = 0;
    return;
  }
  Music.musicVoice = Music.params.voice;
  SNDLIB_SetMIXCallback(Music.musicVoice, MusicTrackEnded, 1);
  // The new stream stays open but silent; MusicResume starts it.
  if (Music.musicPaused) return;
  if (SNDLIB_FadeInDOVoice(Music.musicVoice, 1, 1000) != 0) {
    SNDLIB_CloseDOStream(Music.musicVoice);
    Music.musicPlaying = 0;
    return;
  }
  AudioLog("Playing music track %d:'%s'\n", Music.trackPosition, Music.trackList[Music.trackPosition]);
}

}  // namespace

// Takes no lock and closes no stream, so call it only when nothing is open; the voice numbers are
// lost.
void MusicReset() { Music = InitialMusic(); }

void MusicPlayList(int row, int mode, int column, uint8_t volume, int quick) {
  if (!Audio.audioOpen || row < 0 || row > 3) return;
  MusicGuard guard;
  if (!BankFor(row)) return;
  // Zero volume ends the sting but leaves the music stream alone.
  if (volume == 0) {
    CloseSting();
    return;
  }
  // The same list is already open, perhaps stopped by a sting, so its voice is started again and
  // the track order is kept.
  if (Music.musicPlaying && Music.currentRow == row && Music.currentColumn == column && Music.currentMode == mode) {
    CloseSting();
    SNDLIB_StartDOVoice(Music.musicVoice, 1);
    return;
  }
  // Rows 0 to 2 fill only column 0, so their other columns fall back to it.
  if (column < 0 || column > 2 || !MusicPlaylists[row].tracks[column][0]) column = 0;
  const char* const* tracks = MusicPlaylists[row].tracks[column];
  int n = 0;
  while (n < 5 && tracks[n]) ++n;
  if (mode == MusicSequential) {
    for (int i = 0; i < n; ++i) Music.trackList[i] = tracks[i];
  } else {
    // Drawn without repetition: take the k-th remaining, put the last
    // remaining in its place.
    int remaining[5];
    for (int i = 0; i < n; ++i) remaining[i] = i;
    int out = 0;
    // With four tracks and draws 1, 0, 0, 0: track 1 is taken and 3 fills its place, leaving 0, 3,
    // 2; then 0 is taken, leaving 2, 3; then 2 and 3. The order is 1, 0, 2, 3. Each draw must lie
    // in 0 to i - 1.
    for (int i = n; i >= 1; --i) {
      const int k = RandomScaled(i);
      Music.trackList[out++] = tracks[remaining[k]];
      remaining[k] = remaining[i - 1];
    }
  }
  Music.trackCount = n;
  Music.trackPosition = 0;
  SoundLibResourceSpec path;
  AudioBankPath(row == kFlightRow ? AudioBankMusic : AudioBankMuseum, Music.trackList[0], &path);
  FillParams(&Music.params, volume, n == 1);
  SoundLibStreamInfo info;
  // The new stream is opened before the old ones are touched, so a failure here leaves the current
  // music and sting sounding.
  if (SNDLIB_OpenDOStream(&path, &Music.params, &info) != 0) return;
  const int16_t voice = Music.params.voice;
  CloseSting();
  if (Music.musicPlaying) {
    // Without this the fading track's end would still call MusicTrackEnded.
    SNDLIB_SetMIXCallback(Music.musicVoice, nullptr, 1);
    // A playing track fades out; a paused one would never end by itself,
    // so it is closed.
    if (Playing(Music.musicVoice)) SNDLIB_FadeOutDOVoice(Music.musicVoice, 1000);
    else SNDLIB_CloseDOStream(Music.musicVoice);
    Music.musicPlaying = 0;
  }
  if (n > 1) SNDLIB_SetMIXCallback(voice, MusicTrackEnded, 1);
  if (SNDLIB_FadeInDOVoice(voice, 1, quick ? 500 : 1000) != 0) {
    SNDLIB_CloseDOStream(voice);
    Music.musicPlaying = 0;
    return;
  }
  // The row, column and mode are recorded only once the fade-in has begun, so a failed start is
  // not taken for the current list.
  Music.musicVoice = voice;
  Music.musicPlaying = 1;
  Music.currentMode = mode;
  Music.currentColumn = column;
  Music.currentRow = row;
  Music.musicPaused = 0;
}

void MusicTrackEnded(int32_t voice) {
  MusicGuard guard;
  // Ignores a late call for a voice that has since been replaced or closed.
  if (!Audio.audioOpen || voice != Music.musicVoice || !Music.musicPlaying || Music.trackCount <= 0) return;
  Music.trackPosition = (Music.trackPosition + 1) % Music.trackCount;
  if (Music.currentRow == kFlightRow) {
    Music.nextTrackPending = 1;
    return;
  }
  OpenCurrentTrack(AudioBankMuseum);
}

void MusicTick() {
  if (!Audio.audioOpen) return;
  MusicGuard guard;
  if (!Audio.musicBankOpen) return;
  // A waiting track uses up this tick; the variant is chosen on a later one.
  if (Music.nextTrackPending) {
    Music.nextTrackPending = 0;
    OpenCurrentTrack(AudioBankMusic);
    return;
  }
  const int state = MusicFlight.playerPilotState ? MusicFlight.playerPilotState() : 0;
  // Counts calm ticks in a row; one tick in another state starts again from zero. Without a state
  // service the state is 0, which is calm.
  if (state == 0 || state == 1 || state == 3 || state == 4) ++Music.calmCount;
  else Music.calmCount = 0;
  const uint32_t now = Now();
  const AudioListener listener = CurrentListener();
  // View mode 12 may choose on every tick; otherwise only half-second ticks count, at least 4000
  // ms after the last change.
  const bool choose = listener.viewMode == kFlyInView ||
                      (IntervalTickFlags[kTickHalfSecond] && now - Music.lastVariantChangeMs >= 4000);
  if (!choose) return;
  int column;
  // Fewer than 10 calm ticks select column 1. After that it is column 0 while objectives are open
  // or no service can tell, and column 2 once they are not.
  if (Music.calmCount < 10) column = 1;
  else column = !MusicFlight.objectivesOpen || MusicFlight.objectivesOpen() ? 0 : 2;
  if (column == Music.currentColumn) return;
  MusicPlayList(kFlightRow, MusicShuffle, column, Audio.musicVolume, 0);
  // Stamped even if the playlist failed to open, so outside view mode 12 the next try waits 4
  // seconds.
  Music.lastVariantChangeMs = now;
  Music.flightMusic = 1;
  Music.musicPaused = 0;
  Music.nextTrackPending = 0;
}

void MusicRefreshFlightVariant() {
  if (!Audio.audioOpen) return;
  MusicGuard guard;
  // Makes the next choice count as a change even if the column is the same. The call below still
  // obeys the timing rules of MusicTick, so the switch may come later.
  Music.currentColumn = kNoColumn;
  MusicTick();
}

void MusicStartFlight() {
  if (!Audio.audioOpen) return;
  MusicGuard guard;
  // Flight music already running is not restarted; only the volumes are brought up to date.
  if (Music.flightMusic && Music.musicPlaying) {
    SNDLIB_SetDOVoiceVolume(Music.musicVoice, Audio.musicVolume);
    if (Music.stingPlaying) SNDLIB_SetDOVoiceVolume(Music.stingVoice, Audio.museumMusicVolume);
    return;
  }
  Music.currentCue = -1;
  // Holds MusicTick off for 4 seconds outside view mode 12, so the opening tracks are heard first.
  Music.lastVariantChangeMs = Now();
  Music.flightMusic = 1;
  Music.musicPaused = 0;
  Music.currentColumn = kNoColumn;
  MusicPlayList(kFlightRow, MusicSequential, 2, Audio.musicVolume, 1);
}

void MusicCue(int cue, int force) {
  if (!Audio.audioOpen) return;
  MusicGuard guard;
  // A negative cue changes no sound, but the next real cue no longer counts as a repeat.
  if (cue < 0) {
    Music.currentCue = cue;
    return;
  }
  if (Music.musicPaused) return;
  if ((Music.musicPlaying || Music.stingPlaying) && cue == Music.currentCue && !force) return;
  Music.currentCue = cue;
  // The first cue after a sting has run out is replaced by cue 6, which plays row 2. currentCue
  // keeps the cue that was asked for, so repeating it is still ignored.
  if (Music.stingEnded) {
    Music.stingEnded = 0;
    cue = kStingEndedCue;
  }
  if (cue >= kMusicCueCount) return;
  const MusicCueEntry& entry = MusicCueTable[cue];
  if (entry.sting) {
    MusicPlaySting(entry.sting);
  } else if (entry.row >= 0 && Audio.museumBankOpen) {
    Music.flightMusic = 0;
    MusicPlayList(entry.row, MusicShuffle, 0, Audio.museumMusicVolume, 0);
  }
}

void MusicPlaySting(const char* name) {
  if (!Audio.audioOpen) return;
  MusicGuard guard;
  if (!Audio.museumBankOpen) return;
  CloseSting();
  SoundLibResourceSpec path;
  AudioBankPath(AudioBankMuseum, name, &path);
  // Separate from Music.params, which belongs to the music stream.
  SoundLibVoiceParams params;
  FillParams(&params, Audio.museumMusicVolume, false);
  SoundLibStreamInfo info;
  if (SNDLIB_OpenDOStream(&path, &params, &info) != 0) return;
  const int16_t sting = params.voice;
  SNDLIB_SetMIXCallback(sting, StingEnded, 1);
  // Stopped, not closed, so that StingEnded can start it again.
  if (Music.musicPlaying && Playing(Music.musicVoice)) SNDLIB_StopDOVoice(Music.musicVoice);
  if (SNDLIB_StartDOVoice(sting, 1) != 0) {
    // The sting did not start: its stream goes, and so does the music it
    // stopped (a later cue starts music afresh), so that no stream is left
    // open with nothing to close it.
    SNDLIB_SetMIXCallback(sting, nullptr, 1);
    SNDLIB_CloseDOStream(sting);
    if (Music.musicPlaying) CloseMusicStream();
    return;
  }
  Music.stingVoice = sting;
  Music.stingPlaying = 1;
  Music.stingEnded = 0;
}

void StingEnded(int32_t voice) {
  MusicGuard guard;
  Music.stingPlaying = 0;
  Music.stingEnded = 1;
  if (voice == Music.stingVoice && Music.musicPlaying) SNDLIB_StartDOVoice(Music.musicVoice, 1);
}

void MusicStop() {
  if (!Audio.audioOpen) return;
  MusicGuard guard;
  if (!Audio.musicBankOpen && !Audio.museumBankOpen) return;
  if (Music.musicPlaying) CloseMusicStream();
  CloseSting();
}

void MusicPause() {
  if (!Audio.audioOpen) return;
  MusicGuard guard;
  // A paused track still counts as playing, so MusicResume can find it, while MusicCue drops cues
  // until then. A sting is not paused.
  if (Music.musicPlaying && !Music.musicPaused) {
    SNDLIB_StopDOVoice(Music.musicVoice);
    Music.musicPaused = 1;
  }
}

void MusicResume() {
  if (!Audio.audioOpen) return;
  MusicGuard guard;
  if (Music.musicPlaying && Music.musicPaused) {
    SNDLIB_StartDOVoice(Music.musicVoice, 1);
    Music.musicPaused = 0;
  }
}

void MusicApplyVolume() {
  if (!Audio.audioOpen) return;
  MusicGuard guard;
  // The music volume follows flightMusic, while stings use the museum volume even in flight.
  if (Music.musicPlaying)
    SNDLIB_SetDOVoiceVolume(Music.musicVoice, Music.flightMusic ? Audio.musicVolume : Audio.museumMusicVolume);
  if (Music.stingPlaying) SNDLIB_SetDOVoiceVolume(Music.stingVoice, Audio.museumMusicVolume);
}

void InstallMusic() {
  AudioPeers.musicStop = MusicStop;
  AudioPeers.musicPause = MusicPause;
  AudioPeers.musicResume = MusicResume;
  AudioPeers.musicApplyVolume = MusicApplyVolume;
  AudioPeers.musicTick = MusicTick;
}
