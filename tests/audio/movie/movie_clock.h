// A virtual clock for the movie player's two threads. The playing thread
// (the one that installed the clock) moves time on when it sleeps; the
// audio thread's sleeps wait for that time, and the playing thread goes on
// only once the audio thread is asleep again, so every run interleaves the
// same way. While sound plays through a manual sound buffer, each step of
// time consumes the bytes the device would have played in it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/movie/movie_player.h"

class MovieVirtualClock {
 public:
  // params: the movie's block, or null for whichever movie plays.
  explicit MovieVirtualClock(MovieParams* params = nullptr) : params_(params), player_(std::this_thread::get_id()) {
    Current() = this;
    TheMovieServices.ticks = [] { return Current()->Now(); };
    TheMovieServices.sleep = [](int32_t ms) { Current()->Sleep(ms); };
  }
  ~MovieVirtualClock() {
    TheMovieServices.ticks = nullptr;
    TheMovieServices.sleep = nullptr;
    Current() = nullptr;
  }
  uint32_t Now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  // Sound the manual buffer gave out, 16-bit stereo.
  std::vector<int16_t> played;
  int32_t sampleRate = 22050;

 private:
  static MovieVirtualClock*& Current() {
    static MovieVirtualClock* clock = nullptr;
    return clock;
  }
  MovieParams* Params() { return params_ ? params_ : MoviePlaying(); }
  bool Stopping() {
    MovieParams* params = Params();
    MoviePlayer* p = params ? params->player : nullptr;
    return !p || p->threadRun.load() == 0;
  }
  void Sleep(int32_t ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() == player_) {
      if (ms <= 0) return;
      now_ += uint32_t(ms);
      Consume(ms);
      changed_.notify_all();
      // On once the audio thread has run what was due and sleeps again.
      changed_.wait(lock, [&] { return (audioAsleep_ && audioWake_ > now_) || Stopping(); });
      return;
    }
    audioSeen_ = true;
    audioAsleep_ = true;
    audioWake_ = now_ + uint32_t(ms);
    changed_.notify_all();
    // The stop request wakes the thread at once (it is polled: the stopper
    // does not know this clock).
    while (now_ < audioWake_ && !Stopping()) changed_.wait_for(lock, std::chrono::milliseconds(1));
    audioAsleep_ = false;
  }
  void Consume(int32_t ms) {
    MovieParams* params = Params();
    ds::Buffer* buffer = params ? params->soundBuffer : nullptr;
    if (!buffer) return;
    elapsedMs_ += uint64_t(ms);
    const uint64_t due = elapsedMs_ * uint64_t(sampleRate) / 1000 * 4;
    std::vector<uint8_t> bytes(size_t(due - consumed_));
    buffer->Consume(bytes.data(), bytes.size());
    consumed_ = due;
    const size_t at = played.size();
    played.resize(at + bytes.size() / 2);
    std::memcpy(played.data() + at, bytes.data(), bytes.size());
  }
  MovieParams* params_;
  std::thread::id player_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint32_t now_ = 1000;
  uint32_t audioWake_ = 0;
  bool audioAsleep_ = false, audioSeen_ = false;
  uint64_t elapsedMs_ = 0, consumed_ = 0;
};
