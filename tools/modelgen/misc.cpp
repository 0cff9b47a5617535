// Stores, rounds, effect and marker models, and the frame figures
// (soldier, deer, parachutist): each frame is a root node of its own, the
// frames following one another as siblings f0, f1, ...
#include "tools/modelgen/misc.h"

#include <algorithm>
#include <cmath>

namespace modelgen {
namespace {

constexpr float kPi = 3.14159265f;

void Fins(Model& m, int node, float z, float span, float chord, int bitmap) {
  for (int k = 0; k < 4; ++k) {
    float a = kPi * 0.5f * float(k) + kPi * 0.25f;
    V3 d{std::cos(a), std::sin(a), 0};
    m.Plate(node, d * 0.02f + V3{0, 0, z}, d * span + V3{0, 0, z}, d * span + V3{0, 0, z - chord},
            d * 0.02f + V3{0, 0, z - chord}, bitmap);
  }
}

// A box limb from a joint, swung by `angle` about the x axis.
void Limb(Model& m, int node, V3 joint, float length, float half, float angle, int bitmap) {
  V3 dir{0, -std::cos(angle), std::sin(angle)};
  V3 end = joint + dir * length;
  m.Hull(node, {Ellipse(joint, {1, 0, 0}, half, Normalised(Cross({1, 0, 0}, dir)), half, 4),
                Ellipse(end, {1, 0, 0}, half, Normalised(Cross({1, 0, 0}, dir)), half, 4)},
         bitmap);
}

void Soldier(Model& m, int node, float phase, bool lying, int bitmap) {
  float swing = std::sin(phase) * 0.7f;
  if (lying) {
    m.Box(node, {0, 0.15f, 0}, {0.2f, 0.12f, 0.85f}, bitmap);
    m.Box(node, {0, 0.15f, 0.95f}, {0.11f, 0.11f, 0.12f}, bitmap);
    return;
  }
  m.Box(node, {0, 1.2f, 0}, {0.2f, 0.3f, 0.12f}, bitmap);     // body
  m.Box(node, {0, 1.65f, 0}, {0.11f, 0.12f, 0.11f}, bitmap);  // head
  for (int sign : {-1, 1}) {
    Limb(m, node, {float(sign) * 0.1f, 0.9f, 0}, 0.9f, 0.07f, swing * float(sign), bitmap);
    Limb(m, node, {float(sign) * 0.27f, 1.45f, 0}, 0.6f, 0.05f, -swing * float(sign), bitmap);
  }
}

}  // namespace

Model BuildStore(const Params& p) {
  Model m;
  std::string shape = p.Text("shape", "bomb");
  float l = p.Number("length", 1.0f), d = p.Number("diameter", 0.3f);
  int skin = m.Bitmap(p.Text("skin", "StoreOlive"));
  int root = m.Node(p.Text("type", "STORE"), -1, {});
  float r = d * 0.5f;
  if (shape == "bomb" || shape == "rocket") {
    V3 nose{0, 0, l * 0.5f}, tail{0, 0, -l * 0.5f};
    m.Hull(root, {Ellipse(tail + V3{0, 0, l * 0.15f}, {1, 0, 0}, r * 0.6f, {0, 1, 0}, r * 0.6f, 8),
                  Ellipse(tail + V3{0, 0, l * 0.35f}, {1, 0, 0}, r, {0, 1, 0}, r, 8),
                  Ellipse(nose - V3{0, 0, l * 0.2f}, {1, 0, 0}, r, {0, 1, 0}, r, 8)},
           skin, true, false);
    m.Cone(root, nose - V3{0, 0, l * 0.2f}, nose, r, 8, skin);
    Fins(m, root, tail.z + l * 0.2f, shape == "bomb" ? r * 1.4f : r * 2.5f, l * 0.2f, skin);
    if (shape == "rocket") m.Node("RocketFlm", root, tail);
  } else if (shape == "droptank") {
    m.Hull(root, {Ellipse({0, 0, -l * 0.5f}, {1, 0, 0}, r * 0.2f, {0, 1, 0}, r * 0.2f, 8),
                  Ellipse({0, 0, -l * 0.2f}, {1, 0, 0}, r, {0, 1, 0}, r, 8),
                  Ellipse({0, 0, l * 0.25f}, {1, 0, 0}, r, {0, 1, 0}, r, 8),
                  Ellipse({0, 0, l * 0.5f}, {1, 0, 0}, r * 0.3f, {0, 1, 0}, r * 0.3f, 8)},
           skin);
  } else if (shape == "pod") {
    m.Cylinder(root, {0, 0, -l * 0.5f}, {0, 0, l * 0.3f}, r, 8, skin);
    m.Cylinder(root, {0, 0, l * 0.3f}, {0, 0, l * 0.5f}, r * 0.2f, 5, skin);
  } else if (shape == "mount") {
    m.Box(root, {0, d * 0.5f, 0}, {0.06f, d * 0.5f, l * 0.5f}, skin);
  } else if (shape == "case") {
    // A three-sided tube: the first mesh of the root, few vertices (the
    // game draws many copies of it in one batch).
    Ring a = Ellipse({0, 0, -l * 0.5f}, {1, 0, 0}, r, {0, 1, 0}, r, 3);
    Ring b = Ellipse({0, 0, l * 0.5f}, {1, 0, 0}, r, {0, 1, 0}, r, 3);
    m.Hull(root, {a, b}, skin, false, false);
  } else if (shape == "marker") {
    // A diamond turned towards the camera by the marker draw.
    m.Plate(root, {0, -l * 0.5f, 0}, {l * 0.35f, 0, 0}, {0, l * 0.5f, 0}, {-l * 0.35f, 0, 0}, skin);
  } else if (shape == "quad") {
    m.Plate(root, {-l * 0.5f, -l * 0.5f, 0}, {l * 0.5f, -l * 0.5f, 0}, {l * 0.5f, l * 0.5f, 0},
            {-l * 0.5f, l * 0.5f, 0}, skin);
  } else if (shape == "sprite") {  // one picture over the whole quad (a flash turned to the eye)
    m.PicturePlate(root, {-l * 0.5f, -l * 0.5f, 0}, {l * 0.5f, -l * 0.5f, 0}, {l * 0.5f, l * 0.5f, 0},
                   {-l * 0.5f, l * 0.5f, 0}, skin);
  } else if (shape == "flat") {  // a shadow on the ground, facing up
    m.Quad(root, {-r, 0, -l * 0.5f}, {r, 0, -l * 0.5f}, {r, 0, l * 0.5f}, {-r, 0, l * 0.5f}, skin, {0, 1, 0});
  } else if (shape == "ufo") {
    m.Cone(root, {0, 0, 0}, {0, d, 0}, l * 0.5f, 12, skin);
    m.Cone(root, {0, 0, 0}, {0, -d * 0.3f, 0}, l * 0.5f, 12, skin);
  } else {  // a round
    m.Box(root, {0, 0, 0}, {r, r, l * 0.5f}, skin);
  }
  return m;
}

Model BuildFigure(const Params& p) {
  Model m;
  std::string kind = p.Text("kind", "soldier");
  int frames = int(p.Number("frames", 1));
  int skin = m.Bitmap(p.Text("skin", "USTroop"));
  for (const std::string& extra : p.Words("other_skins")) m.Bitmap(extra);
  for (int f = 0; f < frames; ++f) {
    int node = m.Node("f" + std::to_string(f), -1, {});
    float phase = 2.0f * kPi * float(f) / 10.0f;
    if (kind == "soldier") {
      // f15..f25 are the dying frames: the figure falls over by the last.
      Soldier(m, node, phase, f >= 18 && f <= 25, skin);
    } else if (kind == "deer") {
      bool down = f >= 10;
      float s = std::sin(phase * 1.4f) * 0.6f;
      m.Box(node, {0, down ? 0.3f : 0.95f, 0}, {0.2f, 0.22f, 0.6f}, skin);
      if (!down) {
        m.Box(node, {0, 1.35f, 0.65f}, {0.08f, 0.25f, 0.08f}, skin);
        m.Box(node, {0, 1.55f, 0.8f}, {0.09f, 0.09f, 0.16f}, skin);
        for (int sign : {-1, 1})
          for (float z : {-0.5f, 0.5f}) Limb(m, node, {float(sign) * 0.12f, 0.8f, z}, 0.8f, 0.04f, s * float(sign), skin);
      }
    } else {  // parachutist: falling, the canopy opening from frame 3, landing from 10
      Soldier(m, node, 0.0f, f >= 12, skin);
      if (f >= 3 && f < 12) {
        float open = std::min(float(f - 2) / 3.0f, 1.0f);
        m.Cone(node, {0, 5.0f, 0}, {0, 5.0f + 1.5f * open, 0}, 0.5f + 3.0f * open, 10, skin);
        for (int sign : {-1, 1}) m.Box(node, {float(sign) * 1.2f * open, 3.4f, 0}, {0.01f, 1.6f, 0.01f}, skin);
      }
    }
  }
  return m;
}

}  // namespace modelgen
