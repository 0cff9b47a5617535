// The map of the whole world painted from the terrain's far pictures (one
// 8-bit BMP "x%03d_y%03d.bmp" a tile of 4004 world units, see
// tools/terraingen): x east, z north, north at the top of the map.
#pragma once

#include <string>

#include "tools/uigen/canvas.h"

namespace ui {

// Where the far pictures are; empty: the maps are painted from noise.
void SetTerrainFolder(const std::string& folder);
bool HaveTerrain();
// The airbase table ("Airbases" n, then ".Airbase" name tile-x tile-z x z
// side ... lines, coordinates written with a thousands comma); false when
// it cannot be read.
bool SetAirbaseTable(const std::string& path);
// Marks every airbase on the part (column, row) of the map: a runway along
// x in a ring of its side's colour (blue Allied, red Axis), its name beside
// it on parts large enough for text.
void DrawAirbases(Canvas& c, int column, int row, int columns, int rows);

// Paints the part (column, row) of a map of columns x rows canvases of the
// canvas's size; false when a far picture cannot be read.
bool PaintTerrainMap(Canvas& c, int column, int row, int columns, int rows);

}  // namespace ui
