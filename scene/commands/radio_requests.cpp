// The requests for the position of enemy aircraft and ground targets, and
// the radio slots of the player's commands.
#include <cmath>
#include <cstring>

#include "core/base/random.h"
#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "audio/radio/radio.h"
#include "scene/reports/radio_reports.h"
#include "scene/commands/radio_commands.h"
#include "scene/text/text_layer.h"
#include "scene/views/view_commands.h"
#include "scene/views/views.h"

namespace {

void StatusOnLayer(const char* text, float seconds) { TextLayerSetStatusLine(GameTextLayer, text, seconds); }
void MessageOnLayer(const char* text, uint32_t colour) { TextLayerAddMessage(GameTextLayer, text, colour); }

// The argument array holds five words whatever count is, the unnamed ones filled with 0, so the
// receiver can read up to five. Without a radioSay hook the call is silent.
void Say(int kind, int channel, int count, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0,
         int32_t a4 = 0) {
  const int32_t args[5] = {a0, a1, a2, a3, a4};
  if (RadioCommandHooks.radioSay) RadioCommandHooks.radioSay(kind, channel, 1, count, args);
}

// Gives -1 when no hook is installed; the requests below still pass that value on as the channel.
int PlayerChannel() {
  return RadioCommandHooks.playerFlightPosition ? RadioCommandHooks.playerFlightPosition(PlayerEntity, 0) : -1;
}

// A null target or a null counter counts as 0. The requests rely on this: a count above 0 proves
// that the target exists and may be dereferenced.
int Count(int (*counter)(SimEntity*), SimEntity* target) { return target && counter ? counter(target) : 0; }

SimEntity* Nearest(SimEntity* (*search)()) { return search ? search() : nullptr; }

int CategoryOf(SimEntity* e) { return RadioEntityCategory(e); }
int BroadCategoryOf(SimEntity* e) { return RadioEntityBroadCategory(RadioEntityCategory(e)); }
int ClockCodeOf(SimEntity* from, SimEntity* to) { return ClockPositionCode(from, to); }

}  // namespace

// The initialiser is positional, so its order must follow the fields of the struct. The last two
// entries start as null, which is why callers test a hook before they call it.
RadioCommandServices RadioCommandHooks = {
    RadioSay, RadioBroadcast, FlightVoiceChannel, PlayerFlightPosition, PickRandomWingman, CountFlightAircraft,
    CountGroupVehicles, FlightCallsignCodes, CategoryOf, BroadCategoryOf, ClockCodeOf,
    FindNearestEnemyObjective, FindNearestEnemyGround, RadioReportContact, StatusOnLayer, MessageOnLayer, nullptr,
    nullptr,
};

// Plays a whole exchange: the player asks, ground control answers with the coordinates or a
// refusal, and the player acknowledges with code 2 or 3 to match. The calls are made in the order
// of the dialogue.
void RadioRequestTargetCoordinates() {
  SimEntity* target = FindNearestEnemyToPlayer(0);
  const int me = PlayerChannel();
  Say(RadioKindTargetRequest, me, 1, 1);
  const int n = Count(RadioCommandHooks.countFlightAircraft, target);
  int ack = 3;
  if (n > 0 && PlayerEntity) {
    const float d = Distance3D(PlayerEntity->position, target->position);
    const float y = target->position[1];
    int height, distance;
    // Side 2 hears height in steps of 500 units and distance in thousands; the others get both
    // scaled by 3.275 first. The casts cut off the fraction: a height of 2600 gives 5 for side 2
    // (5.2) and 8 for the others (8.515).
    if (PlayerEntity->side == 2) {
      height = int(y * 0.002f);
      distance = int(d) / 1000;
    } else {
      height = int(y * 3.275f * 0.001f);
      distance = int(float(int(d)) * 3.275f / 5280.0f);
    }
    float azimuth = 0;
    RelativeBearing(PlayerEntity, target, &azimuth, nullptr);
    // The azimuth is relative to the nose, so the yaw is added to make it a heading in the world
    // before it is cut into sectors.
    const float bearing = PlayerEntity->yaw + azimuth;
    Say(RadioKindGcCoordinates, GroundControlChannel, 5, 1, MapGridSquare(target, nullptr), AngleToSector(bearing, 72),
        height, distance);
    ack = 2;
  } else {
    Say(RadioKindGcNo, GroundControlChannel, 1, 1);
  }
  Say(RadioKindReplyOk, me, 1, ack);
}

void RadioRequestGroundTargetCoordinates() {
  const int me = PlayerChannel();
  Say(RadioKindTargetRequest, me, 1, 3);
  SimEntity* target = Nearest(RadioCommandHooks.findNearestEnemyObjective);
  // The wider search runs only when no objective was found at all. An objective whose group counts
  // 0 vehicles still leads to the refusal.
  if (!target) target = Nearest(RadioCommandHooks.findNearestEnemyGround);
  const int n = Count(RadioCommandHooks.countGroupVehicles, target);
  int ack = 3;
  if (n > 0) {
    // The leading 0 marks the ground form, where the aircraft request sends 1; bearing, height and
    // distance are left at 0.
    Say(RadioKindGcCoordinates, GroundControlChannel, 5, 0, MapGridSquare(target, nullptr), 0, 0, 0);
    ack = 1;
  } else {
    Say(RadioKindGcNo, GroundControlChannel, 1, 0);
  }
  Say(RadioKindReplyOk, me, 1, ack);
}

namespace {

// The network form: a wingman reports the contact, or says he has none.
void RequestFromWingman(SimEntity* target, int requestArgument, int (*counter)(SimEntity*), int contactAck) {
  if (!ViewNetworkGame()) return;
  SimEntity* wingman = nullptr;
  const int position =
      RadioCommandHooks.pickRandomWingman ? RadioCommandHooks.pickRandomWingman(0, &wingman, 0) : -1;
  const int me = PlayerChannel();
  Say(RadioKindTargetRequest, me, 1, requestArgument);
  // The request has already gone out by now, so without a wingman it simply stays unanswered.
  if (position == -1) return;
  int ack;
  if (Count(counter, target) > 0) {
    if (RadioCommandHooks.radioReportContact) RadioCommandHooks.radioReportContact(wingman, target, 1, 1);
    ack = contactAck;
  } else {
    Say(RadioKindReplyNo, position, 1, 3);
    ack = 9;
  }
  Say(RadioKindReplyOk, me, 1, ack);
}

}  // namespace

void RadioRequestTargetNet() {
  // Tested here as well as in the helper, because the target search is an argument and would
  // otherwise run before the helper could refuse.
  if (!ViewNetworkGame()) return;
  RequestFromWingman(FindNearestEnemyToPlayer(1), 2, RadioCommandHooks.countFlightAircraft, 2);
}

void RadioRequestGroundTargetNet() {
  if (!ViewNetworkGame()) return;
  RequestFromWingman(Nearest(RadioCommandHooks.findNearestEnemyGround), 4, RadioCommandHooks.countGroupVehicles, 1);
}
