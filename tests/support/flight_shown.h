// What a flight of the real program put before the player, read from the
// program's own count of it (VARNHOLD_TRACE's "FlightShown frames ..."
// line, written after each "FlightTime" line and when the flight is left),
// and the bounds a flight that shows its mission keeps: a frame for every
// fixed step, the player's aircraft or cockpit in nearly all of them, the
// mission's aircraft, vehicles or stores in a fair share of them, and sound.
// A run that loads a mission and draws nothing fails these, where its trace
// lines and exit code alone would pass.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace flighttest {

// One "FlightShown" line's counts, all -1 when there was none.
struct FlightShown {
  long long frames = -1, objectFrames = -1, mostObjects = -1, movingFrames = -1, playerFrames = -1,
            soundFrames = -1, audibleSoundFrames = -1;
  // Where the line ends in the output (npos when there was none).
  size_t end = std::string::npos;
};

inline const char* const kShownKey = "varnhold: FlightShown ";

// The first whole "FlightShown" line at or after `from`.
inline FlightShown ShownFrom(const std::string& output, size_t from) {
  FlightShown s;
  const std::string key = kShownKey;
  const size_t at = output.find(key, from);
  if (at == std::string::npos) return s;
  const size_t eol = output.find('\n', at);
  if (eol == std::string::npos) return s;  // still being written
  const std::string line = output.substr(at + key.size(), eol - at - key.size());
  if (std::sscanf(line.c_str(),
                  "frames %lld objectFrames %lld mostObjects %lld movingFrames %lld playerFrames %lld soundFrames %lld "
                  "audibleSoundFrames %lld",
                  &s.frames, &s.objectFrames, &s.mostObjects, &s.movingFrames, &s.playerFrames, &s.soundFrames,
                  &s.audibleSoundFrames) != 7)
    return FlightShown{};
  s.end = eol + 1;
  return s;
}

// The last "FlightShown" line of the output.
inline FlightShown LastShown(const std::string& output) {
  const size_t at = output.rfind(kShownKey);
  return at == std::string::npos ? FlightShown{} : ShownFrom(output, at);
}

// The game time the flight had flown when the count ending at `end` was
// written: the last "FlightTime" line of that flight before it (0 when the
// flight was left before its first ten seconds).
inline float FlownSeconds(const std::string& output, size_t end) {
  const std::string before = output.substr(0, end);
  const size_t entered = before.rfind("varnhold: EnterFlightMode\n");
  const std::string key = "varnhold: FlightTime ";
  const size_t at = before.rfind(key);
  if (at == std::string::npos || (entered != std::string::npos && at < entered)) return 0.0f;
  return float(std::atof(before.c_str() + at + key.size()));
}

// Whether the run is expected to have mixed sound (a session with an audio
// device; a run on SDL's dummy driver mixes as one with a device does).
enum class Sound { Mixed, NotChecked };

// What is missing from a flight of at least `seconds` game time: "" when it
// showed a frame for every step, the player's aircraft (or its cockpit) in
// nearly all of them, the mission's aircraft, vehicles or stores in a fair
// share of them, and sound.
inline std::string NotShown(const FlightShown& s, float seconds, Sound sound = Sound::Mixed) {
  if (s.frames < 0) return "no count of the frames shown";
  // One frame a fixed step of 0.05 s: at least 20 a second, 1200 in a
  // minute (the start's fly-in runs at a quarter of the time, so a flight
  // shows more frames than it has steps). A flight shows one frame at least.
  const long long steps = std::lround(20.0f * seconds);
  if (s.frames < 1 || s.frames < steps - 1)
    return "frames shown: " + std::to_string(s.frames) + ", fewer than the " + std::to_string(steps) + " steps";
  // The player flies the mission: its aircraft, from outside, or its
  // cockpit or sight from inside, is in 19 frames of 20 at least.
  if (s.playerFrames * 20 < s.frames * 19)
    return "the player's aircraft or cockpit shown in " + std::to_string(s.playerFrames) + " of " +
           std::to_string(s.frames) + " frames";
  // The fly-in circles the player's aircraft for its first 90 frames or so,
  // and then the mission's aircraft, vehicles and stores come and go: they
  // are drawn in one frame of twenty at least. The fixed world's bridges and
  // buildings alone are not a mission's.
  if (s.mostObjects < 1 || s.movingFrames * 20 < s.frames)
    return "aircraft, vehicles or stores drawn in " + std::to_string(s.movingFrames) + " of " +
           std::to_string(s.frames) + " frames (any object in " + std::to_string(s.objectFrames) + ", at most " +
           std::to_string(s.mostObjects) + " in one)";
  // Sound is mixed, and at least half of it is not silence.
  if (sound == Sound::Mixed && (s.soundFrames <= 0 || s.audibleSoundFrames * 2 < s.soundFrames))
    return "sound frames mixed: " + std::to_string(s.soundFrames) + ", audible " +
           std::to_string(s.audibleSoundFrames);
  return "";
}

// What is missing from the last flight of a finished run, by its last count
// and the game time it had flown then.
inline std::string LastFlightNotShown(const std::string& output, Sound sound = Sound::Mixed) {
  const FlightShown s = LastShown(output);
  return NotShown(s, s.end == std::string::npos ? 0.0f : FlownSeconds(output, s.end), sound);
}

}  // namespace flighttest
