// uigen: the front end's pictures. Skins with their region files, the
// shell's panoramas, backdrops and item bitmaps, cursors, headers, the
// museum's pictures, the editor's icons and maps, and the renderer's
// texture twins of the skins used in flight.
//
//   uigen [--terrain <far picture folder> [--airbases <airbases.dat>]]
//         <output folder> <face folder> <source>...
//
// With --terrain the maps (styles map and maptile) are painted from the
// terrain's far pictures, with --airbases the airbases marked on them.
//
// Source lines (fields split at blanks, a label in double quotes):
//   skin     <file> <profile> <w> <h> <rrggbb> ["label"]
//   picture  <file> <w> <h> <rrggbb> <style> ["label"]
//   item     <highlighted file> <normal file> <w> <h> <rrggbb> "label"
//            [at <x> <y> <hit x> <hit y> <hit w> <hit h>]  (placed: cut
//            from the room picture above it, at x, y where the shell draws
//            it, with its hit box in the same coordinates)
//   cursor   <file> <style>
//     spot   <x> <y> <w> <h> "label"     (indented: a labelled place on the
//                                        picture or panorama above it)
// "skin3d" and "picture3d" also write the texture twin "3d<file>" (8-bit,
// see canvas.h). Every skin gets the region file "<base>.RGN":
//   0       count (uint32)
//   4 + 40i name (4 bytes, NUL-padded), reserved 0, x0, y0, x1, y1, x2, y2,
//           x3, y3 (int32 each); the region is (x0, y0)-(x2, y2); x1 = x2,
//           y1 = y0, x3 = x0, y3 = y2 (the other two corners)
// Profiles give the regions a control reads and paint them:
//   button     NORM SEL DIS CHCK SLCK DSCK (w x h each), MASK, ANCH; a
//              face narrower than 90 has a 90 x 50 face before them, in
//              the top-left corner a text button shows
//   framebutton  the four frame rows and the button's regions
//   check      NORM CHCK DS DSCK (w x h)
//   cascade    a menu row's arrow: NORM SEL DIS CHCK SLCK DSCK, MASK
//   checkbutton  a menu check row's box, ticked in CHCK SLCK DSCK: the
//              button's regions, ANCH the whole face
//   frame      four rows of nine frame parts (w x h a row's block)
//   menubar    one face of w x h, drawn whole, with the nine frame parts
//              of row 0 on its edges
//   panel      the frame rows and STUD
//   list       the frame rows, HIGH LOW LOW3, ARW1 ARW2
//   scroll     V1U V1D V2U V2D H1U H1D H2U H2D TMB DARK LGHT DRK3 LGT3 and
//              the disabled V1U3 .. TMB3 (w x w)
//   slider     MINV FILV MAXV KNBV HITV and MINH FILH MAXH KNBH HITH
//   separator  MINH FILH MAXH MINV FILV MAXV
//   bar        a header bar (the header picture, labelled): MINH and MAXH
//              its two halves, FILH a slice of its plain left edge
//   knobN      a dial of N positions: NORM DIS SEL1..SELN, HIT1..HITN
//   toggleN    a lever of N positions, regions as knobN
//   arrowsN    N arrow buttons (2: plus and minus, 4: left, right, up,
//              down), side by side, or stacked and in a cross when the
//              face is taller than wide: NORM SEL1..SELN, HIT1..HITN
//   tabs       DTAB UTAB
//   mask       MASK NORM SEL
// Every colour but the transparent white is kept off pure white.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/uigen/canvas.h"
#include "tools/uigen/paint.h"
#include "tools/uigen/terrain_map.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      out.push_back(line.substr(i + 1, (end == std::string::npos ? line.size() : end) - i - 1));
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

struct Entry {
  std::vector<std::string> fields;
  std::vector<ui::Spot> spots;
  int line = 0;
  std::string source;
};

bool Read(const std::string& path, std::vector<Entry>& out) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "Cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos && line.find('"') > hash) line.resize(hash);
    std::vector<std::string> f = Split(line);
    if (f.empty()) continue;
    if (f[0] == "spot") {
      if (out.empty() || f.size() < 6) {
        std::fprintf(stderr, "%s:%d: a spot needs x, y, w, h and a label after a picture\n", path.c_str(), number);
        return false;
      }
      out.back().spots.push_back({std::atoi(f[1].c_str()), std::atoi(f[2].c_str()), std::atoi(f[3].c_str()),
                                  std::atoi(f[4].c_str()), f[5]});
      continue;
    }
    out.push_back({f, {}, number, path});
  }
  return true;
}

uint32_t Colour(const std::string& s) { return ui::Opaque(uint32_t(std::strtoul(s.c_str(), nullptr, 16))); }

std::string Base(const std::string& file) {
  const size_t dot = file.find_last_of('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) { return gen::WriteFile(path, bytes); }

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--terrain") {
    ui::SetTerrainFolder(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc >= 3 && std::string(argv[1]) == "--airbases") {
    if (!ui::SetAirbaseTable(argv[2])) {
      std::fprintf(stderr, "Cannot read the airbase table %s\n", argv[2]);
      return 1;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: uigen [--terrain <folder> [--airbases <file>]] <output folder> <face folder> <source>...\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!ui::InitText(argv[2])) return 1;
  std::vector<Entry> entries;
  // The last room picture painted: placed items are cut from it.
  ui::Canvas room;
  for (int i = 3; i < argc; ++i)
    if (!Read(argv[i], entries)) return 1;

  for (const Entry& e : entries) {
    const std::vector<std::string>& f = e.fields;
    const std::string& kind = f[0];
    auto need = [&](size_t n) {
      if (f.size() >= n) return true;
      std::fprintf(stderr, "%s:%d: %s needs %zu fields\n", e.source.c_str(), e.line, kind.c_str(), n);
      return false;
    };
    const bool twin = kind.size() > 2 && kind.compare(kind.size() - 2, 2, "3d") == 0;
    const std::string base = twin ? kind.substr(0, kind.size() - 2) : kind;
    ui::Canvas canvas;
    if (base == "skin") {
      if (!need(6)) return 1;
      std::vector<ui::Region> regions;
      if (!ui::PaintSkin(f[2], std::atoi(f[3].c_str()), std::atoi(f[4].c_str()), Colour(f[5]),
                         f.size() > 6 ? f[6] : "", &canvas, &regions)) {
        std::fprintf(stderr, "%s:%d: unknown skin profile %s\n", e.source.c_str(), e.line, f[2].c_str());
        return 1;
      }
      if (!Write(folder + "/" + Base(f[1]) + ".RGN", ui::EncodeRegions(regions))) return 1;
    } else if (base == "picture") {
      if (!need(6)) return 1;
      if (!ui::PaintPicture(f[5], std::atoi(f[2].c_str()), std::atoi(f[3].c_str()), Colour(f[4]),
                            f.size() > 6 ? f[6] : "", e.spots, f[1], &canvas)) {
        std::fprintf(stderr, "%s:%d: unknown picture style %s\n", e.source.c_str(), e.line, f[5].c_str());
        return 1;
      }
      if (f[5] == "room") room = canvas;
    } else if (kind == "item") {
      if (!need(7)) return 1;
      const int w = std::atoi(f[3].c_str()), h = std::atoi(f[4].c_str());
      const bool placed = f.size() >= 14 && f[7] == "at";
      if (placed && room.width <= 1) {
        std::fprintf(stderr, "%s:%d: a placed item needs a room picture before it\n", e.source.c_str(), e.line);
        return 1;
      }
      auto number = [&](size_t i) { return std::atoi(f[i].c_str()); };
      for (int lit = 1; lit >= 0; --lit) {
        ui::Canvas item;
        if (placed)
          ui::PaintPlacedItem(room, {number(8), number(9), w, h, ""}, {number(10), number(11), number(12), number(13), ""},
                              f[6], lit != 0, &item);
        else
          ui::PaintItem(w, h, Colour(f[5]), f[6], lit != 0, &item);
        if (!Write(folder + "/" + f[lit ? 1 : 2], ui::EncodeBMP24(item))) return 1;
      }
      continue;
    } else if (base == "cursor") {
      if (!need(3) || !ui::PaintCursor(f[2], &canvas)) {
        std::fprintf(stderr, "%s:%d: unknown cursor style\n", e.source.c_str(), e.line);
        return 1;
      }
    } else {
      std::fprintf(stderr, "%s:%d: unknown kind %s\n", e.source.c_str(), e.line, kind.c_str());
      return 1;
    }
    if (!Write(folder + "/" + f[1], ui::EncodeBMP24(canvas))) return 1;
    if (twin && !gen::WriteBMP8(folder + "/3d" + f[1], ui::ToTexture(canvas))) return 1;
  }
  return 0;
}
