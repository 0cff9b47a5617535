// Radio messages: the 40 message kinds, the ten message slots and their
// queue, playback as a multi-sample stream of the audio library with a click
// before and after, captions in the message log, pause, cancellation and the
// network form of a message.
//
// A message is asked for by kind, speaker channel and up to five integer
// arguments; the kind's voice script turns them into phrases and a caption.
// Channels: 1..4 the members of the player's flight by position, 5 and 9
// unnamed, 6 ground control, 7 the control tower, 8 a bomber.
//
// The game thread and the library's callback thread share the queue: every
// access takes the library mutex and then the radio lock, in that order.
#pragma once

#include <cstdint>

#include "audio/radio/voice_script.h"

class SimEntity;

constexpr int kRadioKindCount = 40;
constexpr int kRadioSlots = 10;
constexpr int kRadioMaxArguments = 5;   // of a message from the network
constexpr int kRadioMaxParameters = 9;  // of a message said here
constexpr uint32_t kRadioPlayLimitMs = 30000;
constexpr int kRadioEventBytes = 36;
// Caption colours: the player's own lines, everybody else's.
constexpr uint32_t kRadioOwnColour = 0xFFFF6633u;
constexpr uint32_t kRadioOtherColour = 0xFF00FF00u;

struct RadioKind {
  int32_t kind;
  const char* script;
  int32_t lifetimeMs;
  int32_t priority;  // 1..3
  const VoiceScript* loadedScript;
  uint32_t lastSaidMs;
  uint32_t minIntervalMs;
};
// Rows 1..40 (row 0 is empty).
extern RadioKind RadioKinds[kRadioKindCount + 1];

struct RadioQueueEntry {
  RadioKind* kindRow;
  uint32_t expiresMs;
  RadioMessageText text;  // the sample list and the caption
  uint32_t captionColour;
  int32_t priority;
  int32_t attempts;
  int32_t channel;
  int32_t silent;  // 1: the caption only, nothing is played
  int32_t argCount;  // the arguments the message was asked with
  int32_t args[9];
  RadioQueueEntry* next;
};

struct RadioState {
  RadioQueueEntry* current;
  RadioQueueEntry* queue;
  RadioQueueEntry* freeList;
  uint32_t currentStartMs;
  uint32_t lastTickMs;
  int32_t paused;
  int16_t voice;
  RadioQueueEntry slots[kRadioSlots];
};
// Null until RadioInitBuffers.
extern RadioState* Radio;

// What the radio asks of the rooms above it; an empty member answers 0 (or
// -1 for a position) and shows nothing.
struct RadioServices {
  // Adds a caption line to the flight's message log.
  void (*addCaption)(const char* text, uint32_t colour);
  // 1 while a mission's cinema intro runs.
  int (*cinemaRunning)();
  // The player's position in his flight (1..4), -1 when he has none.
  int (*playerPosition)();
  // The living aircraft of the player's flight (0..4).
  int (*playerFlightAircraft)();
};
extern RadioServices RadioHooks;

// Asks for a message with up to nine arguments: 1 when it was queued (or shown as a caption only), 0
// when it was refused: the audio closed, the radio not ready, a channel
// outside 1..9, a cinema running, the kind said too recently, no room, its
// script missing. A refused message does not hold back its kind.
int RadioSay(int kind, int channel, int forceSpeech, int count, const int32_t* args);
// The same from a peer (never silent), with the speaking entity when known.
int RadioSayFromEvent(int kind, int channel, SimEntity* speaker, int count, const int32_t* args);
// The 36-byte radio world event {kind, channel, count, sender id, args[5]};
// the dispatcher drops one whose count is outside 0..5 or whose sender is
// not the peer's, RadioSayFromEvent one whose kind or channel is wrong.
struct RadioEvent {
  int32_t kind, channel, count;
  uint32_t sender;
  int32_t args[kRadioMaxArguments];
};
void EncodeRadioEvent(const RadioEvent& event, uint8_t out[kRadioEventBytes]);

// Life cycle and service (from the audio module's slots and the session).
int RadioInitBuffers();
void RadioShutdown();
void RadioTick();
void RadioPause();
void RadioResume();
void RadioFlush();
void RadioCancelChannel(int channel);
// End callback of a message's voice (the library's thread).
void RadioMessageEnded(int32_t voice);

// The loaded sample index, null before RadioInitBuffers.
const RadioSampleIndex* RadioSamples();

// Fills the audio module's radio slots (flush, pause, resume, tick, buffers).
void InstallRadio();
