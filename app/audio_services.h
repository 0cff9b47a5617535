// The sound of the flight: fills the sound slots of the world events, the
// weapons, the damage model, the views, the triggers and the session with
// the effects of the audio module, and gives the audio module its listener
// (the main view).
#pragma once

void InstallAudioServices();

// The audio service of a flight frame: gun loops whose owner stopped firing
// end, then AudioTick.
void FlightAudioTick();
