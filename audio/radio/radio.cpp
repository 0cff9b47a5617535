// The radio's kind table, message slots, queue and playback.
#include "audio/radio/radio.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "audio/audio_system.h"
#include "audio/effect_table.h"
#include "audio/sound_effects.h"
#include "core/base/timer.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"

// The voice of the player's aircraft type (and the channel given).
static RadioVoiceInfo RadioVoiceOfPlayer(int channel);

// The row index equals the kind, because Compose indexes the table directly with it. The columns
// are the kind, its script file, how long a message may wait in the queue, its priority when room
// is short, the cached script, the time it was last said and the shortest gap before it is said
// again, all times in milliseconds. Kind 15, for example, expires after 8000 ms, may not repeat
// within 4000 ms and, with priority 3, may push out a queued message. The script and the last time
// are filled in at run time and cleared by RadioShutdown.
RadioKind RadioKinds[kRadioKindCount + 1] = {
    {0, nullptr, 0, 0, nullptr, 0, 0},
    {1, "about_to_crash.vo", 4000, 2, nullptr, 0, 30000},
    {2, "pilot_bailout.vo", 4000, 3, nullptr, 0, 6000},
    {3, "bombs_away.vo", 2000, 1, nullptr, 0, 6000},
    {4, "close_combat.vo", 7000, 2, nullptr, 0, 4000},
    {5, "close_obj.vo", 7000, 2, nullptr, 0, 4000},
    {6, "congratulations.vo", 4000, 1, nullptr, 0, 6000},
    {7, "friendly_fire.vo", 6000, 2, nullptr, 0, 6000},
    {8, "flak_warning.vo", 6000, 3, nullptr, 0, 60000},
    {9, "damage_flak.vo", 6000, 2, nullptr, 0, 5000},
    {10, "damage_air.vo", 6000, 2, nullptr, 0, 4000},
    {11, "about_to_crash.vo", 6000, 2, nullptr, 0, 4000},
    {12, "damage_specific.vo", 6000, 2, nullptr, 0, 4000},
    {13, "maneuver_command.vo", 6000, 2, nullptr, 0, 6000},
    {14, "pilot_reports.vo", 8000, 2, nullptr, 0, 6000},
    {15, "low_fuel.vo", 8000, 3, nullptr, 0, 4000},
    {16, "wing_attack.vo", 4000, 2, nullptr, 0, 4000},
    {17, "wing_attack_class.vo", 4000, 2, nullptr, 0, 4000},
    {18, "target_request.vo", 5000, 2, nullptr, 0, 4000},
    {19, "target_update.vo", 9000, 2, nullptr, 0, 4000},
    {20, "wing_crash.vo", 8000, 2, nullptr, 0, 4000},
    {21, "reply_ok.vo", 8000, 1, nullptr, 0, 2000},
    {22, "reply_no.vo", 8000, 1, nullptr, 0, 3000},
    {23, "gc_coordinates.vo", 8000, 2, nullptr, 0, 6000},
    {24, "gc_no.vo", 6000, 1, nullptr, 0, 4000},
    {25, "b_reports.vo", 8000, 2, nullptr, 0, 12000},
    {26, "b_helpme.vo", 8000, 3, nullptr, 0, 6000},
    {27, "b_wing_crash.vo", 8000, 2, nullptr, 0, 6000},
    {28, "ct_goodluck.vo", 10000, 1, nullptr, 0, 6000},
    {29, "ct_runway.vo", 8000, 2, nullptr, 0, 6000},
    {30, "ct_takeoff.vo", 8000, 2, nullptr, 0, 3000},
    {31, "ct_takeoff_fail.vo", 8000, 2, nullptr, 0, 8000},
    {32, "ct_landing_fail.vo", 8000, 2, nullptr, 0, 10000},
    {33, "takeoff_landing.vo", 8000, 2, nullptr, 0, 10000},
    {34, "warn_obj.vo", 6000, 2, nullptr, 0, 4000},
    {35, "mission_triggers.vo", 30000, 2, nullptr, 0, 8000},
    {36, "tally_ho.vo", 6000, 2, nullptr, 0, 6000},
    {37, "victory_air.vo", 4000, 1, nullptr, 0, 6000},
    {38, "victory_ground.vo", 3000, 1, nullptr, 0, 6000},
    {39, "waypoint.vo", 3000, 2, nullptr, 0, 4000},
    {40, "waypoint.vo", 3000, 2, nullptr, 0, 4000},
};

RadioState* Radio = nullptr;
RadioServices RadioHooks = {};

namespace {

constexpr int kSilentKind = 40;  // kind 39 without a caption

// Owns the memory that Radio points into; RadioShutdown nulls Radio before releasing it.
std::unique_ptr<RadioState> gState;
std::unique_ptr<RadioSampleIndex> gIndex;
// Scripts by file name: two kinds share about_to_crash.vo and waypoint.vo.
std::map<std::string, std::unique_ptr<VoiceScript>> gScripts;
// Raised when a message ends or is stopped, and consumed by the next unpaused RadioTick, which
// then plays the closing click.
int gMessageEnded = 0;

// The library mutex, then the radio lock; released in reverse.
class RadioLocks {
 public:
  // The order must be the same everywhere: two threads taking the pair in opposite orders could
  // wait for each other forever.
  RadioLocks() {
    SNDLIB_GetMutex();
    RadioLock().lock();
  }
  ~RadioLocks() {
    RadioLock().unlock();
    SNDLIB_ReleaseMutex();
  }
};

uint32_t Now() { return static_cast<uint32_t>(TimerMilliseconds()); }

int PlayerPosition() { return RadioHooks.playerPosition ? RadioHooks.playerPosition() : -1; }

// Pushes the slot on the free list without unlinking it from the queue, so callers must detach it
// first. It does nothing while Radio is null.
void FreeEntry(RadioQueueEntry* e) {
  if (!e || !Radio) return;
  e->next = Radio->freeList;
  Radio->freeList = e;
}

// Only the fields that the script run and CaptionPrefix build on are reset here; Compose sets the
// rest. The first pause must be zeroed because a reused slot still holds the pause of its last
// message.
RadioQueueEntry* TakeFree() {
  RadioQueueEntry* e = Radio->freeList;
  if (!e) return nullptr;
  Radio->freeList = e->next;
  e->next = nullptr;
  e->text.samples.count = 0;
  e->text.samples.entries[0].pauseMs = 0;
  e->text.caption[0] = 0;
  e->text.captionLength = 0;
  return e;
}

// All slots in use: a kind of priority 2 or 3 pushes out the oldest queued
// message, one of priority 1 waits for nobody.
void MakeRoom(int priority) {
  if (priority < 2 || !Radio->queue) return;
  RadioQueueEntry* oldest = Radio->queue;
  Radio->queue = oldest->next;
  FreeEntry(oldest);
}

void ResolveVoiceSample(const char* name, SoundLibResourceSpec* out) { AudioBankPath(AudioBankVoice, name, out); }

// Caches the script in the row and in gScripts, which owns it, so kinds that share a file share
// one parsed copy. A failed load leaves null in both places, so the next request tries again.
const VoiceScript* ScriptOf(RadioKind& row) {
  if (row.loadedScript) return row.loadedScript;
  auto& slot = gScripts[row.script];
  if (!slot) slot = LoadVoiceScript(row.script);
  row.loadedScript = slot.get();
  return row.loadedScript;
}

// Stops the current message's voice and frees its entry.
void StopCurrent() {
  // The entry can be freed before the voice is closed because the caller holds the locks, so no
  // other thread can take the slot meanwhile.
  RadioQueueEntry* e = Radio->current;
  if (!e) return;
  gMessageEnded = 1;
  FreeEntry(e);
  Radio->current = nullptr;
  // The callback is removed before the close so that closing does not report an end for a message
  // already dropped. A nonzero answer skips the close.
  if (SNDLIB_SetMIXCallback(Radio->voice, nullptr, 1) == 0) SNDLIB_CloseDOStream(Radio->voice);
}

// 1 when the entry plays; the caption goes to the log first.
int StartMessage(RadioQueueEntry* e) {
  if (e->text.samples.count <= 0) return 0;
  // This comes before the volume and silence tests, so a message that is not to be heard still
  // shows its caption once it reaches the queue head.
  if (Settings.Captions && e->text.caption[0] && RadioHooks.addCaption)
    RadioHooks.addCaption(e->text.caption, e->captionColour);
  // Returning 0 makes StartQueueHead free the entry and go on to the next one.
  if (Audio.voiceVolume == 0 || e->silent) return 0;
  SoundLibVoiceParams params{};
  // The voice starts as -1 and is read back after the open call for use in the callback, start and
  // close calls.
  params.voice = -1;
  params.bufferWord = 0x4000;
  std::strcpy(params.group, "SNDLIB_NOGROUP");
  params.priority = params.priorityFloor = 0x1600000;
  params.volume = MIDIVolToMIXVol(Audio.voiceVolume);
  params.word84 = 100;
  SoundLibStreamInfo info{};
  if (SNDLIB_OpenDOMultiStream(&e->text.samples, &params, &info) != 0) {
    AudioLog("Radio: the message of kind %d could not be opened\n", e->kindRow ? e->kindRow->kind : 0);
    return 0;
  }
  // The callback is set before the start so that even a very short message reports its end. If it
  // fires at once on the library's thread, it waits for the locks until StartQueueHead has made
  // the entry current.
  SNDLIB_SetMIXCallback(params.voice, RadioMessageEnded, 1);
  if (SNDLIB_StartDOVoice(params.voice, 1) != 0) {
    SNDLIB_CloseDOStream(params.voice);
    return 0;
  }
  Radio->voice = params.voice;
  PlayEffect(RADIO_ON, PlayerEntity, 0, 0.0f);
  return 1;
}

// The queue head becomes current when it starts; a head that cannot start
// is dropped and the next one tried.
void StartQueueHead() {
  // Needs the locks held. It does nothing while a message is current, so at most one message
  // plays.
  while (!Radio->current && Radio->queue) {
    RadioQueueEntry* head = Radio->queue;
    Radio->queue = head->next;
    head->next = nullptr;
    if (StartMessage(head)) {
      Radio->current = head;
      // The play limit in RadioTick counts from here, not from when the message was asked for.
      Radio->currentStartMs = Now();
      return;
    }
    FreeEntry(head);
  }
}

void Enqueue(RadioQueueEntry* e) {
  // The walk passes entries of equal or higher priority, so equals keep their order of arrival: a
  // 2 added to 3, 2, 1 lands between the 2 and the 1.
  RadioQueueEntry** link = &Radio->queue;
  while (*link && (*link)->priority >= e->priority) link = &(*link)->next;
  e->next = *link;
  *link = e;
  // With nothing playing, the head starts at once instead of waiting for the next tick. The entry
  // may already be freed when this returns.
  StartQueueHead();
}

const char* SpeakerName(int channel, SimEntity* speaker) {
  // Without a given speaker, the channel is taken as a position in the player's flight: channel 1
  // reads members[0]. The caller has already limited it to 1..4.
  if (!speaker && PlayerEntity && PlayerEntity->owningGroup) {
    auto* flight = dynamic_cast<GroupEntity*>(PlayerEntity->owningGroup);
    if (flight && flight->members && channel <= flight->memberCount) speaker = flight->members[channel - 1];
  }
  auto* a = dynamic_cast<AircraftEntity*>(speaker);
  // A null speaker or one that is not an aircraft gives no name, and the caption then has no
  // prefix.
  if (!a) return nullptr;
  return NetworkGame && a->mpCallSign[0] ? a->mpCallSign : a->callSign;
}

void CaptionPrefix(RadioQueueEntry* e, int channel, SimEntity* speaker) {
  char* caption = e->text.caption;
  // Channels 5 and 9 match no branch below and keep the empty caption from TakeFree. The colon
  // that ends each prefix matters later: AppendCaptionText drops a comma that would follow it.
  const char* name = channel >= 1 && channel <= 4 ? SpeakerName(channel, speaker) : nullptr;
  if (name) std::snprintf(caption, kRadioCaptionBytes, "%s:", name);
  else if (channel == 6) std::strcpy(caption, "Ground Control:");
  else if (channel == 7) std::strcpy(caption, "Control Tower:");
  else if (channel == 8) std::strcpy(caption, "Bomber:");
  e->text.captionLength = int32_t(std::strlen(caption));
}

// A space followed by another space or by a comma goes.
void TidyCaption(char* caption) {
  // Works in place, since the output never gets ahead of the input. "Turn  ,left" becomes
  // "Turn,left": the first space is followed by a space, the second by a comma.
  char* out = caption;
  for (const char* in = caption; *in; ++in)
    if (!(in[0] == ' ' && (in[1] == ' ' || in[1] == ','))) *out++ = *in;
  *out = 0;
}

// Turns a request into a queued entry: it checks the repeat interval, takes a slot, runs the
// script into it and enqueues it. The count must not exceed nine, the size of the entry's argument
// array; both callers see to that.
int Compose(int kind, int channel, const int32_t* args, int count, SimEntity* speaker, int silent) {
  // RadioSay passes its kind on unchecked, so this test guards the table index for it.
  if (kind < 1 || kind > kRadioKindCount) return 0;
  RadioKind& row = RadioKinds[kind];
  // The same time serves the interval test, the expiry and the last-said mark. In that mark 0
  // means never said, so a clock reading of 0 is stored as 1. A kind with a 6000 ms interval said
  // at 10000 is refused until 16000.
  const uint32_t now = Now();
  // A kind not said yet is not held back: the clock starts with the
  // program, and a flight begun at once would lose its first calls.
  if (row.lastSaidMs && now < row.lastSaidMs + row.minIntervalMs) return 0;
  RadioLocks locks;
  RadioQueueEntry* e = TakeFree();
  if (!e) {
    MakeRoom(row.priority);
    e = TakeFree();
  }
  if (!e) return 0;
  const VoiceScript* script = ScriptOf(row);
  if (!script) {
    // The slot goes back to the free list on this path; otherwise each failed load would cost one
    // of the ten.
    FreeEntry(e);
    return 0;
  }
  const RadioVoiceInfo voice = RadioVoiceOfPlayer(channel);
  e->captionColour = channel == PlayerPosition() ? kRadioOwnColour : kRadioOtherColour;
  CaptionPrefix(e, channel, speaker);
  e->silent = silent;
  e->kindRow = &row;
  e->channel = channel;
  // Every entry gets the same queue priority, so messages play in order of arrival. The row's own
  // priority counts only in MakeRoom.
  e->priority = 2;
  e->argCount = count;
  for (int i = 0; i < count; ++i) e->args[i] = args[i];
  RunVoiceScript(&e->text, *script, gIndex.get(), voice, args, count, Audio.useVoiceLite, ResolveVoiceSample);
  uint32_t life = uint32_t(row.lifetimeMs);
  // Voice 2 gets 30 percent more waiting time: 4000 ms becomes 5200.
  if (voice.voice == 2) life = uint32_t(double(life) * 1.3);
  e->expiresMs = now + life;
  e->attempts = 0;
  // Kind 40 runs the same script as kind 39, so its caption is built and then dropped here.
  if (kind == kSilentKind) e->text.caption[0] = 0;
  else TidyCaption(e->text.caption);
  // Measured again because clearing or tidying may have shortened the text.
  e->text.captionLength = int32_t(std::strlen(e->text.caption));
  // Only a message that found its place holds back the next of its kind.
  row.lastSaidMs = now ? now : 1;
  Enqueue(e);
  return 1;
}

bool Ready() { return Audio.audioOpen && Audio.radioReady && Radio; }

}  // namespace

RadioVoiceInfo RadioVoiceOfPlayer(int channel) {
  RadioVoiceInfo v{0, channel, 0};
  // Without a player or a type the name is empty, matches nothing below, and the default voice 0
  // stays.
  const char* type = PlayerEntity && PlayerEntity->type ? PlayerEntity->type->name : "";
  static const char* const kGerman[] = {"BF109", "ME262", "FW190", "AR234", "HE111", "JU88", "V1"};
  // Names must match exactly. These types get voice 2 or 3 depending on the setting; the number
  // later picks the sample column in Sound and the letter in ExpandSampleName.
  for (const char* g : kGerman)
    if (std::strcmp(type, g) == 0) v = {Settings.voiceNatural ? 2 : 3, channel, 2};
  if (std::strcmp(type, "SPITFIRE") == 0) v = {1, channel, 1};
  return v;
}

const RadioSampleIndex* RadioSamples() { return gIndex.get(); }

int RadioSay(int kind, int channel, int forceSpeech, int count, const int32_t* args) {
  if (!Ready() || channel < 1 || channel > 9) return 0;
  if (RadioHooks.cinemaRunning && RadioHooks.cinemaRunning()) return 0;
  if (count < 0 || !args) count = 0;
  // Too many arguments are cut to nine here, while RadioSayFromEvent refuses a message whose count
  // is out of range.
  if (count > kRadioMaxParameters) count = kRadioMaxParameters;
  const int flightSize = RadioHooks.playerFlightAircraft ? RadioHooks.playerFlightAircraft() : 0;
  // A player alone in his flight does not hear his own lines unless TalkToSelf is set or the
  // caller forces speech. The message is still queued so that its caption can appear.
  const int silent = !Settings.TalkToSelf && !forceSpeech && flightSize <= 1 && channel == PlayerPosition();
  return Compose(kind, channel, args, count, nullptr, silent);
}

int RadioSayFromEvent(int kind, int channel, SimEntity* speaker, int count, const int32_t* args) {
  if (!Ready() || kind < 1 || kind > kRadioKindCount || channel < 1 || channel > 9) return 0;
  // A null array is accepted only with a count of 0.
  if (count < 0 || count > kRadioMaxArguments || (count && !args)) return 0;
  return Compose(kind, channel, args, count, speaker, 0);
}

void EncodeRadioEvent(const RadioEvent& e, uint8_t out[kRadioEventBytes]) {
  // Nine words of four bytes fill the 36-byte event exactly, in the machine's own byte order.
  const int32_t words[9] = {e.kind, e.channel, e.count, int32_t(e.sender), e.args[0], e.args[1], e.args[2], e.args[3],
                            e.args[4]};
  std::memcpy(out, words, sizeof words);
}

int RadioInitBuffers() {
  // A second call changes nothing, so messages already queued survive it.
  if (Audio.radioReady && Radio) return 1;
  {
    RadioLocks locks;
    gState = std::make_unique<RadioState>();
    // Radio must be set before the slots are freed below, as FreeEntry ignores calls while it is
    // null.
    Radio = gState.get();
    std::memset(Radio, 0, sizeof *Radio);
    Radio->voice = -1;
    // Pushing from last to first leaves slot 0 at the head of the free list.
    for (int i = kRadioSlots - 1; i >= 0; --i) FreeEntry(&Radio->slots[i]);
    Radio->lastTickMs = Now();
    gMessageEnded = 0;
  }
  if (!gIndex) gIndex = LoadSampleIndex("voicesounds.bin");
  if (!gIndex) AudioLog("Radio: the sample index voicesounds.bin is missing; captions only\n");
  Audio.radioReady = 1;
  return 1;
}

void RadioShutdown() {
  {
    RadioLocks locks;
    if (Radio) {
      // Stopping comes first because it still needs the state. With Radio null before the locks
      // are released, a late end callback finds nothing to do.
      StopCurrent();
      Radio = nullptr;
    }
    gState.reset();
    for (RadioKind& row : RadioKinds) {
      // These pointers lead into gScripts and must be cleared along with it, or ScriptOf would
      // return freed scripts.
      row.loadedScript = nullptr;
      row.lastSaidMs = 0;
    }
    gScripts.clear();
    gIndex.reset();
    gMessageEnded = 0;
  }
  Audio.radioReady = 0;
}

void RadioTick() {
  if (!Ready()) return;
  RadioLocks locks;
  const uint32_t now = Now();
  // Unsigned subtraction gives the right step even when the millisecond counter wraps.
  const uint32_t d = now - Radio->lastTickMs;
  Radio->lastTickMs = now;
  // While paused, both clocks move along with the time: a message with 4000 ms left still has 4000
  // after any number of paused ticks.
  if (Radio->paused) {
    Radio->currentStartMs += d;
    for (RadioQueueEntry* e = Radio->queue; e; e = e->next) e->expiresMs += d;
    return;
  }
  int ended = gMessageEnded;
  gMessageEnded = 0;
  // Keeps the queue moving if the end callback never comes. StopCurrent raises the flag itself, so
  // it is cleared again here to keep the click from also sounding on the next tick.
  if (Radio->current && now - Radio->currentStartMs > kRadioPlayLimitMs) {
    StopCurrent();
    ended = 1;
    gMessageEnded = 0;
  }
  for (RadioQueueEntry** link = &Radio->queue; *link;) {
    RadioQueueEntry* e = *link;
    // The signed difference works across a counter wrap: an expiry of 5 against a time of
    // 0xFFFFFFFB leaves 10 ms.
    if (int32_t(e->expiresMs - now) <= 0) {
      *link = e->next;
      FreeEntry(e);
    } else {
      link = &e->next;
    }
  }
  StartQueueHead();
  if (ended) PlayEffect(RADIO_OFF, PlayerEntity, 0, 0.0f);
}

void RadioMessageEnded(int32_t voice) {
  RadioLocks locks;
  // A callback for a voice that is no longer current is ignored, so it cannot free the message
  // that followed.
  if (!Radio || !Radio->current || voice != Radio->voice) return;
  FreeEntry(Radio->current);
  Radio->current = nullptr;
  // The callback only raises the flag; the click and the next message are left to RadioTick.
  gMessageEnded = 1;
}

void RadioPause() {
  if (!Ready()) return;
  RadioLocks locks;
  // Pausing needs a message that is playing; with none, the queue's expiry times keep running.
  if (!Radio->current || Radio->paused) return;
  Radio->paused = 1;
  if (SNDLIB_StopDOVoice(Radio->voice) != 0) {
    // A voice that cannot be stopped costs its message, but the pause stays in force until
    // RadioResume.
    FreeEntry(Radio->current);
    Radio->current = nullptr;
  }
}

void RadioResume() {
  if (!Ready()) return;
  RadioLocks locks;
  if (Radio->current && Radio->paused && SNDLIB_StartDOVoice(Radio->voice, 1) != 0) {
    // A message that cannot be restarted is dropped and the queue's next one takes its place.
    FreeEntry(Radio->current);
    Radio->current = nullptr;
    Radio->paused = 0;
    StartQueueHead();
  }
  Radio->paused = 0;
}

void RadioFlush() {
  if (!Ready()) return;
  RadioLocks locks;
  // Stopping a playing message raises the ended flag, so the closing click still follows on a
  // later tick.
  StopCurrent();
  while (RadioQueueEntry* e = Radio->queue) {
    Radio->queue = e->next;
    FreeEntry(e);
  }
}

void RadioCancelChannel(int channel) {
  // A pilot outside the player's flight has no channel to silence.
  if (!Ready() || channel < 1 || channel > 9) return;
  RadioLocks locks;
  // The player's own channel silences the whole radio, not just his lines.
  if (channel == PlayerPosition()) {
    RadioFlush();
    return;
  }
  if (Radio->current && Radio->current->channel == channel) StopCurrent();
  // Queued messages are not unlinked here; their expiry is set to now, which the pass in RadioTick
  // counts as over.
  for (RadioQueueEntry* e = Radio->queue; e; e = e->next)
    if (e->channel == channel) e->expiresMs = Now();
}

void InstallRadio() {
  AudioPeers.radioFlush = RadioFlush;
  AudioPeers.radioPause = RadioPause;
  AudioPeers.radioResume = RadioResume;
  AudioPeers.radioTick = RadioTick;
  // The lambda only drops the result of RadioInitBuffers.
  AudioPeers.radioInitBuffers = [] { RadioInitBuffers(); };
}
