// Fixtures of the control tests: skins made of named cells (one colour per
// region, so a picture shows which part was drawn where), a screen whose
// procedure writes down every notification its controls send, a clock the
// test moves, and helpers that drive the controls through queued input.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "gui/controls/hotspot_button.h"
#include "tests/gui/gui_fixture.h"

namespace guitest {

struct Cell {
  std::string name;
  int w, h;
};

// The colour a region is painted in: a stable mix of its name, never white.
inline uint32_t CellColour(const std::string& name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  return (h & 0x7F7F7F) | 0x202020;
}

// The nine parts of frame row `row` (0..3) in cells of `edge` pixels.
inline std::vector<Cell> FrameCells(int row, int edge) {
  static const char* names[4][9] = {
      {"LEFT", "RGHT", "TOP", "BTTM", "TL", "TR", "BL", "BR", "FILL"},
      {"LEF1", "RGT1", "TOP1", "BTM1", "TL1", "TR1", "BL1", "BR1", "FIL1"},
      {"LEF2", "RGT2", "TOP2", "BTM2", "TL2", "TR2", "BL2", "BR2", "FIL2"},
      {"LEF3", "RGT3", "TOP3", "BTM3", "TL3", "TR3", "BL3", "BR3", "FIL3"}};
  std::vector<Cell> cells;
  for (const char* n : names[row]) cells.push_back({n, edge, edge});
  return cells;
}

class Controls : public FrontEnd {
 protected:
  // Writes "<name>.bmp" (or the given file name) and its ".RGN": the cells
  // stand side by side in one row, each filled with its colour; a cell named
  // "" is a gap of that size.
  void Skin(const std::string& file, const std::vector<Cell>& cells) {
    int width = 0, height = 1;
    for (const Cell& c : cells) {
      width += c.w;
      height = std::max(height, c.h);
    }
    std::vector<RegionRecord> regions;
    std::vector<std::pair<int, const Cell*>> at;
    int x = 0;
    for (const Cell& c : cells) {
      if (!c.name.empty()) {
        regions.push_back({c.name.c_str(), x, 0, x + c.w, c.h});
        at.push_back({x, &c});
      }
      x += c.w;
    }
    File(file, Bmp(width, height, [&](int px, int py) {
           for (const auto& [x0, c] : at)
             if (px >= x0 && px < x0 + c->w && py < c->h) return CellColour(c->name);
           return 0x404040u;
         }));
    const size_t dot = file.find_last_of('.');
    File(file.substr(0, dot) + ".RGN", Rgn(regions));
  }
  // The frames of the lists, edits and dialogs: four rows of nine parts,
  // the highlight and shadow cells and the drop arrows, one skin per name.
  void FrameSkins(const std::vector<const char*>& files) {
    std::vector<Cell> frames;
    for (int row = 0; row < 4; ++row) {
      const std::vector<Cell> r = FrameCells(row, 8);
      frames.insert(frames.end(), r.begin(), r.end());
    }
    frames.insert(frames.end(), {{"HIGH", 8, 8}, {"LOW", 8, 8}, {"LOW3", 8, 8}, {"ARW1", 16, 16}, {"ARW2", 16, 16}});
    for (const char* file : files) Skin(file, frames);
  }
  void ScrollSkin(int s = 16) {
    std::vector<Cell> cells;
    for (const char* n : {"V1U", "V1D", "V2U", "V2D", "H1U", "H1D", "H2U", "H2D", "TMB", "DARK", "LGHT", "DRK3", "LGT3",
                          "V1U3", "V1D3", "V2U3", "V2D3", "H1U3", "H1D3", "H2U3", "H2D3", "TMB3"})
      cells.push_back({n, s, s});
    Skin("SCROLL.BMP", cells);
  }
  // Opens a screen whose root writes down what reaches it.
  void OpenScreen() {
    Notes.clear();
    Now = 1000;
    GUIClock = [] { return Now; };
    ASSERT_EQ(GUIOpen(NoteProc, 0), 1);
  }
  // One frame after the clock moved on by ms.
  static void Tick(uint32_t ms = 67) {
    Now += ms;
    GUIFrame();
  }
  static void Press(int x, int y) {
    PushMouse(1, x, y);
    GUIFrame();
  }
  static void Release(int x, int y) {
    PushMouse(2, x, y);
    GUIFrame();
  }
  static void Move(int x, int y) {
    PushMouse(9, x, y);
    GUIFrame();
  }
  static void Key(int scan, int mods = 0) {
    PushKey(scan, mods, true);
    PushKey(scan, mods, false);
    GUIFrame();
  }
  static void Type(const std::string& keys) {
    for (char c : keys) Key(ScanOf(c));
  }
  static int ScanOf(char c) {
    static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
    static const int starts[] = {2, 16, 30, 44};
    if (c == ' ') return 57;
    for (int r = 0; r < 4; ++r)
      for (int i = 0; rows[r][i]; ++i)
        if (rows[r][i] == c) return starts[r] + i;
    return 0;
  }

  struct Note {
    uint32_t msg;
    uintptr_t a, b;
  };
  static inline std::vector<Note> Notes;
  static inline uint32_t Now = 1000;
  // What the screen answers; a test may replace it (for example to move a
  // scroll bar as an owner does). Return -1 to fall through to the default.
  static inline int32_t (*Answer)(GUIWindow*, uint32_t, uintptr_t, uintptr_t) = nullptr;
  static int32_t NoteProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
    if (msg == GUIMSG_OPEN) return 1;
    if (msg != GUIMSG_PAINT && msg != GUIMSG_DRAWTEXT && msg != GUIMSG_MOUSEMOVE && msg != GUIMSG_CHILDCAPTURE &&
        msg != GUIMSG_CHILDPRESSED && msg != GUIMSG_FIT && msg != GUIMSG_SETFOCUS && msg != GUIMSG_KILLFOCUS)
      Notes.push_back({msg, a, b});
    if (Answer) {
      const int32_t r = Answer(w, msg, a, b);
      if (r >= 0) return r;
    }
    return w->HandleMessage(msg, a, b);
  }
  static int Count(uint32_t msg) {
    int n = 0;
    for (const Note& note : Notes) n += note.msg == msg;
    return n;
  }
  static const Note* Last(uint32_t msg) {
    for (auto it = Notes.rbegin(); it != Notes.rend(); ++it)
      if (it->msg == msg) return &*it;
    return nullptr;
  }
  void TearDown() override {
    Answer = nullptr;
    FrontEnd::TearDown();
  }
};

}  // namespace guitest
