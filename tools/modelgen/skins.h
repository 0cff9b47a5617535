// The bitmaps the models name: aircraft skins by side, national markings,
// vehicle, building and cockpit surfaces, painted from one line each of
// the texture list and written as 8-bit palettised BMP files.
//
// Texture list line: name size pattern colourFrom colourTo [seed]
//   size     square, a power of two from 8 to 256
//   pattern  what is painted (see PatternNames)
//   colours  RRGGBB; most patterns shade between the two
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modelgen {

struct TextureLine {
  std::string name;
  int size = 64;
  std::string pattern;
  uint32_t from = 0, to = 0;
  uint32_t seed = 1;
};

// The lines of a texture list; false with a message naming the bad line.
bool ReadTextureList(const std::string& path, std::vector<TextureLine>& lines, std::string& error);
// The BMP file of one line: 14-byte file header, 40-byte info header,
// 256 palette entries, then size rows of size bytes, bottom row first. Palette
// entry 0 is the key colour FF00FF (transparent parts of markings).
bool PaintTexture(const TextureLine& line, std::vector<uint8_t>& bmp, std::string& error);
const char* PatternNames();

}  // namespace modelgen
