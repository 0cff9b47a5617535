// The in-flight menu's tactical map is the editor's tiled map of the 24
// theatre tiles; the menu's icons follow it when its arrow keys scroll it.
#pragma once

// Fills the in-flight menu's map slot and the tiled map's scroll notice.
void InstallInFlightMap();
