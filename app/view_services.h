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

// The parachute of an object: a parachute among the local effects whose
// owner is the object, or the object itself when it is one; null when none.
SimEntity* FindParachuteOf(SimEntity* subject);
// The owner id of a released store or a callback object (a parachute's
// pilot, a fragment's aircraft); 0 for anything else.
uint32_t OwnerIdOf(const SimEntity* entity);
// The player's bail-out: the parachutes still tied to the main view's
// subject let go (so the view finds the new one), then the crew leaves.
void BailOutPlayer();
