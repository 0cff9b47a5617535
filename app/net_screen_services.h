// The network screens in the program: their slots in the net core, the
// host's mission file dialog, the network briefing on the editor's screen,
// and the multiplayer war room they go back to.
#pragma once

void InstallNetScreenServices();
