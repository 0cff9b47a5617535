// What uigen paints: skins and their regions, pictures in their styles,
// shell items and cursors (see uigen.cpp for the source lines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/uigen/canvas.h"

namespace ui {

struct Region {
  std::string name;
  int x0, y0, x1, y1;  // x1, y1 exclusive
};

struct Spot {
  int x, y, w, h;
  std::string label;
};

// The region file bytes (layout in uigen.cpp).
std::vector<uint8_t> EncodeRegions(const std::vector<Region>& regions);

bool PaintSkin(const std::string& profile, int w, int h, uint32_t colour, const std::string& label, Canvas* out,
               std::vector<Region>* regions);
bool PaintPicture(const std::string& style, int w, int h, uint32_t colour, const std::string& label,
                  const std::vector<Spot>& spots, const std::string& file, Canvas* out);
void PaintItem(int w, int h, uint32_t colour, const std::string& label, bool highlighted, Canvas* out);
// An item of a room seen from where the shell draws it: the backdrop's own
// pixels under its bitmap (at `at`, w x h), so the item hides nothing the
// backdrop shows. `hit` is where the room answers a click, in the same
// coordinates. A labelled item lights its label's plate where the plate
// lies inside both; an item without a label is a lamp in the part of the
// bitmap the hit box leaves free, lit when highlighted (where no lamp fits,
// a frame lights round the hit box).
void PaintPlacedItem(const Canvas& backdrop, Spot at, Spot hit, const std::string& label, bool highlighted,
                     Canvas* out);
bool PaintCursor(const std::string& style, Canvas* out);

}  // namespace ui
