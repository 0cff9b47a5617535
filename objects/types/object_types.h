// Starts the object types: registers every draw, animation, choice and
// damage-effects callback under the names of the model binding's tables and
// fills the core's slots for soldiers, troops, the UFO, parachute replicas
// and the root-offset bake, and the weapons' slots for what a round does to
// a vehicle or a figure.
#pragma once

void InstallObjectTypes();
