// The sounds of the GUI: the press click of every window and the clicks of
// the controls (switches, knobs, check boxes, sliders) play through the
// sound effects at the listener. The spine calls this at start-up.
#pragma once

void InstallControlSounds();
