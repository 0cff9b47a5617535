// The requests for the position of enemy aircraft and ground targets, and
// the radio layer's geometry and flight counts in the least form they need.
#include <cmath>
#include <cstring>

#include "core/base/random.h"
#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "scene/commands/radio_commands.h"
#include "scene/text/text_layer.h"
#include "scene/views/view_commands.h"
#include "scene/views/views.h"

namespace {

void StatusOnLayer(const char* text, float seconds) { TextLayerSetStatusLine(GameTextLayer, text, seconds); }
void MessageOnLayer(const char* text, uint32_t colour) { TextLayerAddMessage(GameTextLayer, text, colour); }

GroupEntity* GroupOf(const SimEntity* e) {
  return e && e->owningGroup ? dynamic_cast<GroupEntity*>(e->owningGroup) : nullptr;
}

int Alive(SimEntity* e) {
  if (!e || e->IsDestroyed()) return 0;
  auto* a = dynamic_cast<AircraftEntity*>(e);
  return !a || !a->controller || a->controller->PilotStatus() != 0;
}

void Say(int kind, int channel, int count, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0,
         int32_t a4 = 0) {
  const int32_t args[5] = {a0, a1, a2, a3, a4};
  if (RadioCommandHooks.radioSay) RadioCommandHooks.radioSay(kind, channel, 1, count, args);
}

int PlayerChannel() {
  return RadioCommandHooks.playerFlightPosition ? RadioCommandHooks.playerFlightPosition(PlayerEntity, 0) : -1;
}

int Count(int (*counter)(SimEntity*), SimEntity* target) { return target && counter ? counter(target) : 0; }

SimEntity* Nearest(SimEntity* (*search)()) { return search ? search() : nullptr; }

}  // namespace

RadioCommandServices RadioCommandHooks = {
    nullptr, RadioBroadcast, nullptr, PlayerFlightPosition, PickRandomWingman, CountFlightAircraft,
    CountGroupVehicles, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, StatusOnLayer,
    MessageOnLayer, nullptr, nullptr,
};

int AngleToSector(float angle, int sectors) {
  if (sectors <= 0) return 1;
  const float width = kTwoPi / float(sectors);
  float a = std::fmod(angle + 0.5f * width, kTwoPi);
  if (a < 0) a += kTwoPi;
  int s = int(a / width) + 1;
  return s > sectors ? sectors : s;
}

int MapGridSquare(const SimEntity* e, int* subSquare) {
  const float a = e->position[0] / 20020.0f;
  const float b = (152152.0f - e->position[2]) / 20020.0f;
  const int square = int(std::trunc(a)) + 12 * int(std::trunc(b)) + 1;
  if (subSquare)
    *subSquare = 3 * int(std::trunc(3.0f * (a - std::trunc(a)))) + int(std::trunc(3.0f * (b - std::trunc(b)))) + 1;
  return square;
}

void RelativeBearing(const SimEntity* e, const SimEntity* other, float* azimuth, float* elevation) {
  const float dx = other->position[0] - e->position[0], dy = other->position[1] - e->position[1],
              dz = other->position[2] - e->position[2];
  const float flat = std::sqrt(dx * dx + dz * dz);
  const bool same = dx == 0 && dy == 0 && dz == 0;
  if (azimuth) *azimuth = same ? 0.0f : std::atan2(dx, dz) - e->yaw;
  if (elevation) *elevation = same ? 0.0f : std::atan2(dy, flat);
}

int PlayerFlightPosition(SimEntity* aircraft, int bomberAs8) {
  GroupEntity* flight = GroupOf(PlayerEntity);
  if (!aircraft || !flight || !flight->members || aircraft->Category() != CategoryAircraft || !Alive(aircraft))
    return -1;
  for (int i = 0; i < flight->memberCount && i < 4; ++i)
    if (flight->members[i] == aircraft) {
      if (bomberAs8 && ViewHooks.isBomber && ViewHooks.isBomber(aircraft)) return 8;
      return i + 1;
    }
  return -1;
}

int PickRandomWingman(int includePlayer, SimEntity** out, int nearOnly) {
  if (out) *out = nullptr;
  GroupEntity* flight = GroupOf(PlayerEntity);
  if (!flight || !flight->members) return -1;
  int positions[4], n = 0;
  for (int i = 0; i < flight->memberCount && i < 4; ++i) {
    SimEntity* m = flight->members[i];
    if (!m || m->Category() != CategoryAircraft || !Alive(m)) continue;
    if (m == PlayerEntity && !includePlayer) continue;
    if (nearOnly && Distance3D(m->position, PlayerEntity->position) > PadlockSearchRadius) continue;
    positions[n++] = i;
  }
  if (!n) return -1;
  const int pick = positions[RandomOneToN(n) - 1];
  if (out) *out = flight->members[pick];
  return pick + 1;
}

int CountFlightAircraft(SimEntity* e) {
  GroupEntity* g = GroupOf(e);
  if (!g || !g->members) return 0;
  int n = 0;
  for (int i = 0; i < g->memberCount && n < 4; ++i)
    if (g->members[i] && g->members[i]->Category() == CategoryAircraft && Alive(g->members[i])) ++n;
  return n;
}

int CountGroupVehicles(SimEntity* e) {
  if (!e) return 0;
  GroupEntity* g = GroupOf(e);
  if (e->Category() == CategoryStructure || !g || !g->members) return 1;
  int n = 0;
  for (int i = 0; i < g->memberCount && n < 4; ++i)
    if (g->members[i] && g->members[i]->Category() == CategoryVehicle && Alive(g->members[i])) ++n;
  return n;
}

int RadioBroadcast(int kind, int channel, int count, const int32_t* args) {
  if (channel < 1 || channel > 9) return channel;
  uint8_t payload[36] = {};
  if (count < 0) count = 0;
  if (count > 5) count = 5;
  SetEventWord(payload, 0, kind);
  SetEventWord(payload, 1, channel);
  SetEventWord(payload, 2, count);
  SetEventWord(payload, 3, PlayerEntity ? int32_t(PlayerEntity->id) : -1);
  for (int i = 0; i < count; ++i) SetEventWord(payload, 4 + i, args[i]);
  return PostWorldEvent(sizeof payload, EventRadioMessage, payload, WorldEventAll);
}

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
    if (PlayerEntity->side == 2) {
      height = int(y * 0.002f);
      distance = int(d) / 1000;
    } else {
      height = int(y * 3.275f * 0.001f);
      distance = int(float(int(d)) * 3.275f / 5280.0f);
    }
    float azimuth = 0;
    RelativeBearing(PlayerEntity, target, &azimuth, nullptr);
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
  if (!target) target = Nearest(RadioCommandHooks.findNearestEnemyGround);
  const int n = Count(RadioCommandHooks.countGroupVehicles, target);
  int ack = 3;
  if (n > 0) {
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
  if (!ViewNetworkGame()) return;
  RequestFromWingman(FindNearestEnemyToPlayer(1), 2, RadioCommandHooks.countFlightAircraft, 2);
}

void RadioRequestGroundTargetNet() {
  if (!ViewNetworkGame()) return;
  RequestFromWingman(Nearest(RadioCommandHooks.findNearestEnemyGround), 4, RadioCommandHooks.countGroupVehicles, 1);
}
