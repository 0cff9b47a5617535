// The part codes of the aircraft damage model and the services it asks of
// later subsystems (fragments, sounds, status texts, messages, radio
// reports), with the two helpers that play a damage sound and log a damage
// message through them. The gun losses and the damage model both use these.
//
// A part code holds one or two group bits in its high half and a serial
// number (0..51) in its low byte.
#pragma once

#include <cstdint>

class SimEntity;

using DamagePartCode = uint32_t;

namespace PartCode {
constexpr DamagePartCode LeftWing = 0x20000000, LeftWingTip = 0x20000001, LeftWingRoot = 0x20000002;
constexpr DamagePartCode RightWing = 0x10000003, RightWingTip = 0x10000004, RightWingRoot = 0x10000005;
constexpr DamagePartCode FrontFuselage = 0x80000006, FrontFuselageAfterTop = 0x80000007, CockpitTop = 8;
constexpr DamagePartCode LeftBoomWithWing = 0x20000009, RightBoomWithWing = 0x1000000a;
constexpr DamagePartCode LeftBoom = 0x8000000b, RightBoom = 0x8000000c;
constexpr DamagePartCode LeftBoomFront = 0x8000000d, RightBoomFront = 0x8000000e;
constexpr DamagePartCode AftFuselage = 0x4000000f, LeftBoomAft = 0x40000010, RightBoomAft = 0x40000011;
constexpr DamagePartCode Fin = 0x2012, LeftFin = 0x2013, RightFin = 0x2014;
constexpr DamagePartCode CentreTailplane = 0x1015, LeftTailplane = 0x1016, RightTailplane = 0x1017;
constexpr DamagePartCode LeftAileron = 0x2000018, RightAileron = 0x2000019;
constexpr DamagePartCode Elevator = 0x80001a, LeftElevator = 0x80001b, RightElevator = 0x80001c;
constexpr DamagePartCode Rudder = 0x40001d, LeftRudder = 0x40001e, RightRudder = 0x40001f;
constexpr DamagePartCode LeftFlap = 0x1000020, RightFlap = 0x1000021;
constexpr DamagePartCode CentreEngine = 0x4000022, LeftInnerEngine = 0x4000023, LeftOuterEngine = 0x4000024;
constexpr DamagePartCode RightInnerEngine = 0x4000025, RightOuterEngine = 0x4000026, JetEngine = 0x4000027;
constexpr DamagePartCode LeftMainGear = 0x8028, RightMainGear = 0x8029, NoseGear = 0x802a, TailGear = 0x802b;
constexpr DamagePartCode Canopy = 0x10002c, Pilot = 0x800002e, GunnerStation = 0x402f;
constexpr DamagePartCode OilSystem = 0x40030, CoolantSystem = 0x20031, FuelTank = 0x80032, Propeller = 0x33;
}  // namespace PartCode

// Services of later subsystems; an empty slot does nothing.
struct DamageServices {
  // A falling piece of the aircraft for that part, lasting `seconds`.
  SimEntity* (*spawnPartFragment)(SimEntity* aircraft, DamagePartCode code, float seconds);
  void (*playEffect)(int effect, SimEntity* entity, float argument);
  // The 3-s status line of the cockpit (the text layer's status texts).
  void (*setStatusText)(int id);
  // A line of the in-flight message log.
  void (*addMessage)(const char* text, uint32_t colour);
  // The specific-damage radio report (kind 12) about a part group.
  void (*radioDamageReport)(SimEntity* aircraft, int what);
  // 1 when the aircraft's model has that node.
  int (*modelHasNode)(SimEntity* aircraft, int node);
};
extern DamageServices DamageHooks;

// Sound effects the damage model plays.
constexpr int EffectRivetPop = 24;
constexpr int EffectHitCanopy = 63;
constexpr int EffectHitCockpit = 64;

// Plays a sound effect on the aircraft, with the extra argument some
// effects take (without a damage service, through the world events' sound
// slot, which takes no argument).
void PlayDamageEffect(int effect, SimEntity* entity, float argument);
// A line of the in-flight message log (the world events' message slot
// without a damage service).
void AddDamageMessage(const char* text, uint32_t colour);
