// What the panorama shell, the war room and the museum reach of the spine:
// the mode stack, the flight's start, the mission editor's reset, the shell's
// sounds and its movies. Installed at start-up with the other slots.
#pragma once

void InstallShellServices();
