// The mission world clear that the main loop, the war room, the debrief,
// the quick missions and the editor run before a mission is read.
#pragma once

// Clears the whole mission world: its objects and waypoints, the editor's
// icons (the fixed world's stay), the flight and division names and
// counts, the player.
void ClearMissionWorld();
