// The world's answers to the input layer: the player's entity and side, the
// target the player selected (the chat's "targeted player" choice and its
// name), the posting of the chat's world events, and the stick of a vehicle
// the player drives.
#pragma once

struct DriveInput;

// Fills the input layer's world slots and the vehicles' stick slot.
void InstallPlayerInputServices();
