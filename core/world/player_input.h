// The world's answers to the input layer: the player's entity and side, the
// target the player selected (the chat's "targeted player" choice and its
// name), the posting of the chat's world events, and the stick of a vehicle
// the player drives.
#pragma once

struct DriveInput;

// The player's selected target is an aircraft (0 without a target).
int PlayerTargetIsAircraft();
// The network call sign of the player's selected aircraft target; null
// when the target is no aircraft or carries no call sign.
const char* PlayerTargetName();
// The frame's joystick axes and button 1 for a player-driven vehicle.
int ReadPlayerDriveInput(DriveInput* input);

// Fills the input layer's world slots and the vehicles' stick slot.
void InstallPlayerInputServices();
