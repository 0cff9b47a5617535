// The views' questions answered by the rooms above them: the cinema, the
// pilot, the network game, the type tests of the camera distances, the
// joystick hat, the parachute and the pilot's head of the bail-out view, the
// bail-out itself, the owner of a released weapon, the target window's unit
// name and clock, the edit mode's selection and the in-flight overlay's
// field of view. Filled by the spine at start-up.
#pragma once

#include <cstdint>

class SimEntity;

void InstallViewServices();

