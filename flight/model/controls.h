// Control input and buffet: where an aircraft's stick, throttle and rudder
// come from (the player's devices, a frozen stick when the player's pilot is
// out, the computer pilot, or nothing), the manual and assisted control
// laws that move the control positions with a rate-limited lag, the wheel
// brakes of the computer pilots, and the three-channel view shake.
#pragma once

#include <cstdint>

#include "core/input/key_commands.h"
#include "flight/model/flight_records.h"

// The joystick state: roll (positive right), pitch (positive pull),
// throttle (-256 full power, +256 idle) and rudder (positive right),
// -256..256 each.
using StickInput = JoystickStateRecord;

// The stick response: a dead zone to 24, then 0.3 per step to 174, then
// 2.625 per step; truncated toward zero.
int32_t StickResponse(int32_t axis);
// Throttle lever position of a throttle axis value.
float ThrottleTarget(int32_t axis);
// One lag step of a control position toward its target at rate k (1/s).
float LagControl(float position, float target, float rate, float dt);

void ApplyControlInputs(SimEntity* aircraft, float dt);
void ManualControls(SimEntity* aircraft, int32_t roll, int32_t pitch, int32_t throttle, int32_t rudder,
                    float flapSetting, float slatTarget, float dt);
void AssistedControls(SimEntity* aircraft, int32_t roll, int32_t pitch, int32_t throttle, int32_t rudder,
                      float flapSetting, float slatTarget, float dt);
// The stick of a player whose pilot is out: centred while the pilot is
// stunned, else a random deflection drawn once and then held.
StickInput* FreezeStickOfIncapacitatedPilot(StickInput* out, SimEntity* aircraft);
// Forgets the held deflection (a new flight).
void ResetFrozenStick();

int32_t StartBuffet(SimEntity* aircraft, float duration, float amplitude, float frequency, int32_t channel);
void BuffetTick(SimEntity* aircraft, float dt);
// The view shake of buffet channel 1 (radians): amplitude x sin(2 pi x
// frequency x time left) while the channel runs, else 0. The cockpit, the
// sight and the outside views all shake by it.
float BuffetShake(const SimEntity* aircraft);

// Brake pressures (percent) and wheel friction coefficients.
void ComputeWheelBrakes(SimEntity* aircraft, float dt, float* leftFriction, float* rightFriction, float rudder);
