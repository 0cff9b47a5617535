// The sound of the flight: fills the sound slots of the world events, the
// weapons, the damage model, the views, the triggers and the session with
// the effects of the audio module, gives the audio module its listener
// (the main view), and installs the ambient, engine and music sound with
// what they read of the flight, the views, the missions and the airfields.
#pragma once

void InstallAudioServices();

// The audio service of a flight frame: gun loops whose owner stopped firing
// end, then AudioTick.
void FlightAudioTick();
