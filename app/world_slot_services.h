// What the world below the scene shows through it: the chat entry's lines
// and the cockpit test of the joystick hat (input), the message log lines of
// the world events and the damage model, the damage model's status texts
// and its model-node test, the pilots' status line; and the pilots' own
// services from the damage model and the world events.
#pragma once

void InstallWorldSlotServices();
