// The cockpit family: the panel with its gauges, each gauge a face and one
// or more needles turning about the gauge's centre (the needle node's pivot),
// the stick, the canopy frame; the instrument insets, the sight and the
// padlock arrow. Cockpit axes are those of the aircraft, the eye at the
// origin.
#include <algorithm>
#include <cmath>

#include "tools/modelgen/dials.h"
#include "tools/modelgen/ground.h"

namespace modelgen {
namespace {

// Tangent of half the flight's main view's vertical field of view (44
// degrees).
constexpr float kCockpitViewTan = 0.40402622f;

struct Gauge {
  const char* face;
  std::vector<const char*> needles;
  float x, y;  // on the panel, metres from its centre
};

// The P-51 panel: the needles the cockpit animation turns.
const std::vector<Gauge>& PanelGauges() {
  static const std::vector<Gauge> gauges = {
      {"AirSpeedFace", {"AirSpeedNdl"}, -0.16f, 0.08f},
      {"AltimeterFace", {"AltimeterTTNdl", "AltimeterHNdl", "AltimeterTNdl"}, -0.16f, -0.04f},
      {"ArtifHorizonFace", {"ArtifHorizonNdl"}, 0.0f, 0.08f},
      {"RadioCompasFace", {"RadioCompasNdlS", "RadioCompasNdlL"}, 0.0f, -0.04f},
      {"VsiFace", {"VSINdl"}, 0.16f, 0.08f},
      {"TachFace", {"TachNdl"}, 0.16f, -0.04f},
      {"TurnNBankFace", {"TurnNBankNdl"}, -0.08f, 0.02f},
      {"ManifoldFace", {"ManifoldNdl"}, 0.08f, 0.02f},
      {"ClockFace", {"ClockHNdl", "ClockMNdl", "ClockSNdl"}, -0.26f, 0.02f},
      {"CarbAirFace", {"CarbAirNdl"}, 0.26f, 0.08f},
      {"OilPressFace", {"OilPressNdl"}, 0.26f, -0.02f},
      {"TempFace", {"TempNdl"}, 0.26f, -0.1f},
      {"FuelPressFace", {"FuelPressNdl"}, 0.08f, -0.12f},
      {"SuctionFace", {"SuctionNdl"}, -0.08f, -0.12f},
      {"FuelFaceLft", {"FuelLftNdl"}, -0.18f, -0.2f},
      {"FuelFaceRgt", {"FuelRgtNdl"}, 0.18f, -0.2f},
  };
  return gauges;
}

// A gauge: its face picture on a square plate, the needles in front of it.
// The face is painted on the scale the family's first needle turns through
// (dials.h). The artificial horizon's needle is its card instead: the
// square of sky and ground that turns with the bank and shifts with the
// pitch behind the fixed aircraft symbol.
void AddGauge(Model& m, const std::string& type, int parent, V3 centre, float radius, const std::string& face,
              const std::vector<std::string>& needles, int needleBm) {
  int f = m.Node(face, parent, centre);
  const int faceBm = m.Bitmap(DialFaceFor(type, needles.empty() ? face : needles[0]));
  m.PicturePlate(f, centre + V3{-radius, -radius, 0}, centre + V3{radius, -radius, 0},
                 centre + V3{radius, radius, 0}, centre + V3{-radius, radius, 0}, faceBm);
  if (needles.size() == 1 && needles[0] == "ArtifHorizonNdl") {
    const float h = radius * 0.7f;
    const V3 c = centre + V3{0, 0, -0.002f};
    int card = m.Node(needles[0], f, centre);
    m.PicturePlate(card, c + V3{-h, -h, 0}, c + V3{h, -h, 0}, c + V3{h, h, 0}, c + V3{-h, h, 0},
                   m.Bitmap(kHorizonCard));
    // The symbol: two wings and a dot on the card's centre line at rest.
    int sym = m.Node("HorizonSymbol", f, centre);
    const V3 s = centre + V3{0, 0, -0.004f};
    const float t = radius * 0.035f;
    for (float side : {-1.0f, 1.0f}) {
      const float x0 = side * radius * 0.15f, x1 = side * radius * 0.55f;
      m.Quad(sym, s + V3{std::min(x0, x1), -t, 0}, s + V3{std::max(x0, x1), -t, 0}, s + V3{std::max(x0, x1), t, 0},
             s + V3{std::min(x0, x1), t, 0}, needleBm, {0, 0, -1});
    }
    m.Quad(sym, s + V3{-2 * t, -2 * t, 0}, s + V3{2 * t, -2 * t, 0}, s + V3{2 * t, 2 * t, 0}, s + V3{-2 * t, 2 * t, 0},
           needleBm, {0, 0, -1});
    return;
  }
  for (size_t i = 0; i < needles.size(); ++i) {
    int n = m.Node(needles[i], f, centre);
    // Needles point up at rest and sit just in front of the face. The hands
    // that turn slowest are the shortest: the clock's hour hand, the
    // altimeter's ten-thousands and hundred-thousands pointers.
    const std::string& id = needles[i];
    const float share = id == "ClockHNdl" ? 0.55f : id == "AltimeterTTNdl" ? 0.4f : id == "AltimeterTNdl" ? 0.6f : 0.85f;
    float l = radius * share, w = radius * (id == "ClockSNdl" ? 0.035f : 0.06f), z = -0.002f * float(i + 1);
    V3 c = centre + V3{0, 0, z};
    m.Quad(n, c + V3{-w, -w, 0}, c + V3{w, -w, 0}, c + V3{w * 0.3f, l, 0}, c + V3{-w * 0.3f, l, 0}, needleBm,
           {0, 0, -1});
  }
}

}  // namespace

// The panel gauges of a family's parameter file: "gauges" lists one word a
// gauge, its needles joined by commas; without it, the P-51 panel.
std::vector<std::vector<std::string>> FamilyGauges(const Params& p) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& word : p.Words("gauges")) {
    std::vector<std::string> needles;
    size_t from = 0;
    for (size_t comma; (comma = word.find(',', from)) != std::string::npos; from = comma + 1)
      needles.push_back(word.substr(from, comma - from));
    needles.push_back(word.substr(from));
    out.push_back(needles);
  }
  return out;
}

Model BuildCockpit(const Params& p, int detail, bool damaged) {
  Model m;
  int panel = m.Bitmap(damaged ? "CockpitPanelDam" : "CockpitPanel");
  int needle = m.Bitmap("GaugeNeedle");
  int frame = m.Bitmap(p.Text("frame_skin", "CockpitFrame"));
  int glass = m.Bitmap(damaged ? "GlassCracked" : "Glass");
  const std::string type = p.Text("type", "P51");
  int root = m.Node(type + "Cockpit", -1, {});
  float dist = p.Number("panel_distance", 0.75f), drop = p.Number("panel_drop", -0.2f);
  V3 pc{0, drop, dist};
  int pn = m.Node("Panel", root, pc);
  m.Quad(pn, pc + V3{-0.4f, -0.4f, 0.01f}, pc + V3{0.4f, -0.4f, 0.01f}, pc + V3{0.4f, 0.2f, 0.01f},
         pc + V3{-0.4f, 0.2f, 0.01f}, panel, {0, 0, -1});
  struct Placed {
    std::string face;
    std::vector<std::string> needles;
    float x, y, r;  // on the panel, from its centre
  };
  std::vector<Placed> placed;
  std::vector<std::vector<std::string>> gauges = FamilyGauges(p);
  if (gauges.empty()) {
    // Plates a little narrower than the 0.08 m between its columns, so that
    // neighbours stand apart.
    for (const Gauge& g : PanelGauges())
      placed.push_back({g.face, std::vector<std::string>(g.needles.begin(), g.needles.end()), g.x, g.y, 0.036f});
  } else {
    // Rows of gauges from the top of the panel down: seven a row, or eight
    // closer together for a panel of more than three rows.
    const size_t across = gauges.size() > 21 ? 8 : 7;
    const float pitch = across == 8 ? 0.095f : 0.105f;
    for (size_t k = 0; k < gauges.size(); ++k) {
      float x = (float(k % across) - float(across - 1) * 0.5f) * pitch, y = 0.15f - float(k / across) * pitch;
      std::string faceName = gauges[k][0];
      size_t ndl = faceName.find("Ndl");
      faceName = (ndl != std::string::npos ? faceName.substr(0, ndl) : faceName) + "Face";
      placed.push_back({faceName, gauges[k], x, y, 0.045f});
    }
  }
  // The layout hangs from just below the panel's top edge, level with the
  // eye. The flight's main view sees 22 degrees below its axis and 4/3 of
  // that to each side: a layout reaching lower or wider than that (less a
  // margin) is shrunk about its top centre until every gauge is inside the
  // picture.
  const float hang = 0.195f, down = dist * kCockpitViewTan * 0.92f, side = down * 4.0f / 3.0f;
  float top = -1e9f, bottom = 1e9f, wide = 0;
  for (const Placed& g : placed) {
    top = std::max(top, g.y + g.r);
    bottom = std::min(bottom, g.y - g.r);
    wide = std::max(wide, std::fabs(g.x) + g.r);
  }
  float shrink = 1;
  if (!placed.empty()) {
    const float reach = -(pc.y + hang) + (top - bottom);  // below the eye
    if (reach > down) shrink = (down + pc.y + hang) / (top - bottom);
    if (wide > side) shrink = std::min(shrink, side / wide);
  }
  for (const Placed& g : placed) {
    const float x = g.x * shrink, y = hang + (g.y - top) * shrink;
    AddGauge(m, type, pn, pc + V3{x, y, 0}, g.r * shrink, g.face, g.needles, needle);
  }
  if (p.Text("controls", "stick") == "yoke") {
    // A control column that pitches, the wheel on it that rolls.
    // The wheel sits low, below the panel's gauges.
    V3 base{0, -0.8f, 0.45f}, hub{0, -0.45f, 0.42f};
    int yoke = m.Node("Yoke_Grp", root, base);
    m.Cylinder(yoke, base, hub, 0.02f, 6, frame);
    int wheel = m.Node("Wheel_Grp", yoke, hub);
    m.Box(wheel, hub, {0.15f, 0.02f, 0.02f}, frame);
    for (float x : {-0.15f, 0.15f}) m.Box(wheel, hub + V3{x, 0.05f, 0}, {0.02f, 0.06f, 0.02f}, frame);
  } else {
    // The stick rises from the floor between the knees.
    V3 base{0, -0.75f, 0.35f};
    int stick = m.Node("Stick_Grp", root, base);
    m.Cylinder(stick, base, base + V3{0, 0.4f, 0.02f}, 0.015f, 6, frame);
  }
  int frames = m.Node("CanopyFrame", root, {});
  for (float x : {-0.45f, 0.45f}) m.Box(frames, {x, 0.15f, 0.55f}, {0.02f, 0.35f, 0.02f}, frame);
  m.Box(frames, {0, 0.5f, 0.2f}, {0.45f, 0.02f, 0.02f}, frame);
  if (detail == 0) {
    // The glass ahead is the canopy's reflecting part: the aircraft's own
    // callbacks draw it see-through in the translucent pass only.
    int ws = m.Node("CanopyFrameMovRfl", root, {0, 0.2f, 0.6f});
    m.Quad(ws, {-0.3f, 0.0f, 0.65f}, {0.3f, 0.0f, 0.65f}, {0.3f, 0.35f, 0.55f}, {-0.3f, 0.35f, 0.55f}, glass,
           {0, 0, -1});
  }
  // The reflector sight's reticle on the line of sight, just above the
  // panel: the cockpit's callbacks move this node with the sight's lag.
  int sight = m.Node("Target", root, {0, 0.15f, 0.6f});
  m.PicturePlate(sight, {-0.04f, -0.01f, 0.6f}, {0.04f, -0.01f, 0.6f}, {0.04f, 0.07f, 0.6f}, {-0.04f, 0.07f, 0.6f},
                 m.Bitmap("SightReticle"));
  // Built around the pilot's eye; the game puts the eye at the family's eye
  // point above and behind the cockpit root.
  std::vector<float> eye = p.Numbers("eye_point");
  if (eye.size() == 3) m.Shift({eye[0], eye[1], eye[2]});
  return m;
}

Model BuildInset(const std::string& type, const std::string& rootName, const std::vector<std::string>& needles) {
  Model m;
  int needle = m.Bitmap("GaugeNeedle");
  int root = m.Node(rootName, -1, {});
  // The inset draws the close-up about the origin, scaled up to 3.5 times,
  // two metres ahead of its camera with the far plane at 2.4: centred on
  // the origin, a 0.04 m gauge fills its place in the pop-up.
  AddGauge(m, type, root, {0, 0, 0}, 0.04f, rootName + "Face", needles, needle);
  return m;
}

Model BuildSight() {
  Model m;
  int bm = m.Bitmap("SightReticle");
  int root = m.Node("Sight", -1, {});
  int r = m.Node("Reticle", root, {});
  // The whole reticle picture across the 0.1 m plate.
  m.PicturePlate(r, {-0.05f, -0.05f, 0.6f}, {0.05f, -0.05f, 0.6f}, {0.05f, 0.05f, 0.6f}, {-0.05f, 0.05f, 0.6f},
                 bm);
  return m;
}

Model BuildArrow() {
  Model m;
  int bm = m.Bitmap("PadlockArrow");
  int root = m.Node("Arrow", -1, {});
  int a = m.Node("ArrowHead", root, {});
  m.Tri(a, {-0.03f, 0, 0}, {0.03f, 0, 0}, {0, 0, 0.08f}, bm, {0, 1, 0});
  m.Tri(a, {-0.03f, 0, 0}, {0.03f, 0, 0}, {0, 0, 0.08f}, bm, {0, -1, 0});
  m.Box(a, {0, 0, -0.04f}, {0.01f, 0.005f, 0.04f}, bm);
  return m;
}

}  // namespace modelgen
