// The aircraft builder. Every type is made from the same parts, sized by its
// parameter file: a fuselage lofted through cross-sections, a tapered wing
// with dihedral and sweep in an inner and an outer panel, a tail, a canopy,
// propellers or jet nacelles, gear legs with wheels, and the named points
// the program binds behaviour to (tyre contacts, gun muzzles, exhausts,
// flame points, hardpoints, lights).
#include "tools/modelgen/aircraft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace modelgen {
namespace {

// Radians per degree, pi / 180.
constexpr float kDeg = 0.017453292f;

// Cross-sections of the fuselage: position along the length from the nose,
// width and height as fractions of the largest, and the centre's height as
// a fraction of the largest height.
struct Station {
  // lift is a fraction of the largest height, not of the section's own: 0.12 on a fuselage 1.5
  // high raises the last section's centre by 0.18.
  float at, width, height, lift;
};
// Section and FusePoint count on six stations and divide by the gap between neighbours, so a table
// needs exactly six entries with at rising strictly from 0 to 1.
constexpr Station kPistonStations[] = {{0.00f, 0.42f, 0.45f, 0.00f}, {0.08f, 0.85f, 0.82f, 0.00f},
                                       {0.28f, 1.00f, 1.00f, 0.02f}, {0.55f, 0.90f, 0.92f, 0.04f},
                                       {0.80f, 0.50f, 0.60f, 0.08f}, {1.00f, 0.14f, 0.30f, 0.12f}};
// Differs from the piston table in the first two stations, which make a finer nose. It also serves
// piston types whose engine count is not 1, as these have no propeller on the nose.
constexpr Station kJetStations[] = {{0.00f, 0.20f, 0.22f, 0.00f}, {0.10f, 0.75f, 0.75f, 0.00f},
                                    {0.28f, 1.00f, 1.00f, 0.02f}, {0.55f, 0.90f, 0.92f, 0.04f},
                                    {0.80f, 0.50f, 0.60f, 0.08f}, {1.00f, 0.14f, 0.30f, 0.12f}};
// Where the front, centre and aft fuselage groups meet.
constexpr float kFrontEnd = 0.28f, kCentreEnd = 0.55f;

// The sign convention of the whole builder: -1 is the left side at negative x, +1 the right.
std::string Side(int sign) { return sign < 0 ? "Lft" : "Rgt"; }
// A name written for the left side, for the given side.
std::string Sided(std::string name, int sign) {
  // Replaces the first "Lft" alone, and just for the right side: "FlapLft" becomes "FlapRgt". A
  // name without "Lft" comes back unchanged, so an unsided part keeps one name on both sides.
  size_t at = name.find("Lft");
  if (sign > 0 && at != std::string::npos) name.replace(at, 3, "Rgt");
  return name;
}
// Pads to two digits, as the numbered node names need: 2 gives "02".
std::string Two(int n) {
  char s[16];
  std::snprintf(s, sizeof s, "%02d", n);
  return s;
}

// Collects one aircraft in m. The constructor turns the parameters into dimensions and registers
// the bitmaps, and Build then adds the parts. Coordinates have x to the right, y up and z toward
// the nose. A child node's position is given in these same model coordinates, not relative to its
// parent, so a part and its pivot can share one point.
struct Builder {
  // Held by reference: the parameters must outlive the builder.
  const Params& p;
  // 0 is the finest level. Higher values give round parts fewer sides, and level 2 also gives
  // fuselage parts fewer rings.
  int detail;
  bool damaged;
  Model m;

  std::string type;
  // semi is half the span, cr and ct are the wing chords at the centreline and the tip, and zLE is
  // the leading edge at the centreline. yGround is the height of the ground under the main wheels,
  // normally negative as the origin lies inside the aircraft.
  float span, semi, length, fw, fh, taper, cr, ct, tanDihedral, tanSweep, wingY, zNose, zLE, yGround;
  float propR, wheelR, track, tailSpan, finHeight;
  int sides, engines, blades;
  bool jet, noseGear, noGear, twinBoom, bomber, crewed, pulseJet;
  // Bitmap indices that m handed out. They are valid for this model alone, which is why the shadow
  // registers its own bitmap.
  int skin, glass, metal, tyre, blade, disc, mark, dark, overlay;

  // The order matters: later defaults use earlier results, such as the track and tail span from
  // the span, the chords from the taper, and the ground height from the wheel and propeller radii.
  explicit Builder(const Params& params, int d, bool dam) : p(params), detail(d), damaged(dam) {
    type = p.Text("type", "PLANE");
    span = p.Number("span", 11);
    semi = span * 0.5f;
    length = p.Number("length", 9.5f);
    fw = p.Number("fuselage_width", 1.0f);
    fh = p.Number("fuselage_height", 1.5f);
    taper = p.Number("taper", 0.5f);
    float area = p.Number("wing_area", 20);
    // Solves the area of a tapered wing, span * (cr + ct) / 2, for the root chord. With the
    // defaults 2 * 20 / (11 * 1.5) = 2.42, and the tip chord is 1.21. The span must not be zero.
    cr = 2.0f * area / (span * (1.0f + taper));
    ct = cr * taper;
    tanDihedral = std::tan(p.Number("dihedral", 5) * kDeg);
    tanSweep = std::tan(p.Number("sweep", 0) * kDeg);
    // The wing height is a fraction of the fuselage height: -0.3 of 1.5 puts the wing 0.45 below
    // the axis.
    wingY = p.Number("wing_height", -0.3f) * fh;
    // Sets the model's origin at this fraction of the length behind the nose. With the defaults
    // the nose is at z = 3.61, the tail end at -5.89 and the wing's leading edge at 1.045.
    zNose = length * p.Number("nose_at", 0.38f);
    zLE = zNose - length * p.Number("wing_at", 0.27f);
    engines = int(p.Number("engines", 1));
    jet = p.Text("engine", "piston") == "jet";
    blades = int(p.Number("blades", 3));
    propR = p.Number("prop_diameter", 3.0f) * 0.5f;
    wheelR = p.Number("wheel_diameter", 0.7f) * 0.5f;
    track = p.Number("track", span * 0.3f);
    noseGear = p.Text("gear", "tail") == "nose";
    noGear = p.Text("gear", "tail") == "none";
    crewed = p.Number("crew", 1) != 0;
    pulseJet = p.Number("pulse_jet", 0) != 0;
    twinBoom = p.Number("twin_boom", 0) != 0;
    bomber = p.Number("bomber", 0) != 0;
    tailSpan = p.Number("tail_span", span * 0.36f);
    // Two fallbacks: without a fin height the fin takes 0.42 of the overall height, so the default
    // 3.8 gives about 1.6.
    finHeight = p.Number("fin_height", p.Number("height", 3.8f) * 0.42f);
    // Room for the lower half of the fuselage and most of a wheel: 0.75 + 0.42 = 1.17 with the
    // defaults. A single nose propeller also needs its blades off the ground, and 1.5 + 0.3 = 1.8
    // then wins. A "ground_clearance" in the file replaces the result.
    float clearance = fh * 0.5f + wheelR * 1.2f;
    if (!jet && engines == 1) clearance = std::max(clearance, propR + 0.3f);
    yGround = -p.Number("ground_clearance", clearance);
    sides = detail == 0 ? 10 : detail == 1 ? 8 : 6;
    std::string skinName = p.Text("skin", type + "Skin");
    // A damaged model takes its skin from a second picture with "Dam" added to the name; Wing and
    // the fuselage builders add the dark damage patches.
    skin = m.Bitmap(damaged ? skinName + "Dam" : skinName);
    glass = m.Bitmap("Glass");
    metal = m.Bitmap("Metal");
    tyre = m.Bitmap("Tyre");
    blade = m.Bitmap("PropBlade");
    disc = m.Bitmap(jet ? "JetExhaust" : "PropDisc");
    mark = m.Bitmap(p.Text("marking", "USStar"));
    dark = m.Bitmap("Scorch");
    overlay = m.Bitmap("CockpitOverlay");
  }

  // --- wing geometry ---
  float Chord(float s) const { return cr + (ct - cr) * (s / semi); }
  // s is the distance from the centreline, 0 to semi, without a sign. Positive sweep moves the
  // leading edge back as s grows.
  float WingLE(float s) const { return zLE - tanSweep * s; }
  float WingY(float s) const { return wingY + tanDihedral * s; }
  // f is the fraction of the local chord behind the leading edge. Negative values lie ahead of the
  // wing, where slats, muzzles and nacelle fronts are placed. The sign affects x alone, so both
  // wings mirror exactly.
  V3 WingPoint(int sign, float s, float f) const { return {float(sign) * s, WingY(s), WingLE(s) - f * Chord(s)}; }
  // A section of five points covering the chord from f0 to f1, in the order front, upper, rear
  // top, rear bottom, lower. Every rib has this count and order, so two ribs can be joined point
  // by point. The thickness falls from 15 percent of the chord at the centreline to 10 at the tip.
  // The last factor thins parts that start far back: a flap from f0 = 0.75 keeps 0.475 of it.
  Ring Airfoil(int sign, float s, float f0, float f1) const {
    float c = Chord(s), t = c * (0.15f - 0.05f * s / semi) * (1.0f - 0.7f * f0);
    V3 le = WingPoint(sign, s, f0), te = WingPoint(sign, s, f1);
    // The thickest point lies 30 percent along the part's own range, not along the whole chord, so
    // a flap or slat gets a rounded shape of its own.
    float fa = f0 + 0.3f * (f1 - f0);
    V3 mid = WingPoint(sign, s, fa);
    return {le, mid + V3{0, t * 0.5f, 0}, te + V3{0, t * 0.06f, 0}, te - V3{0, t * 0.06f, 0},
            mid - V3{0, t * 0.3f, 0}};
  }
  // Used for fixed wing, tips, flaps, ailerons and slats alike. Panels that share an edge must be
  // given the same s or f there, or a gap opens.
  void WingPanel(int node, int sign, float s0, float s1, float f0, float f1, int bitmap) {
    m.Hull(node, {Airfoil(sign, s0, f0, f1), Airfoil(sign, s1, f0, f1)}, bitmap);
  }

  // --- fuselage ---
  Ring Section(float at, float scaleW, float scaleH, float xShift = 0) const {
    // Must choose the same table as FusePoint, or parts placed on the surface would not fit the
    // hull.
    const Station* st = jet || engines != 1 ? kJetStations : kPistonStations;
    // Finds the pair of stations around at; the limit holds i at 4, so i + 1 is still the last
    // station. For at = 0.5 the search stops at i = 2, between 0.28 and 0.55, and t is 0.22 / 0.27
    // = 0.81.
    size_t i = 0;
    while (i + 2 < 6 && st[i + 1].at < at) ++i;
    float t = (at - st[i].at) / (st[i + 1].at - st[i].at);
    // Outside the range 0 to 1 the size stays that of the end station, while the centre's z still
    // follows at.
    t = std::min(std::max(t, 0.0f), 1.0f);
    float w = (st[i].width + (st[i + 1].width - st[i].width) * t) * fw * 0.5f * scaleW;
    float h = (st[i].height + (st[i + 1].height - st[i].height) * t) * fh * 0.5f * scaleH;
    float y = (st[i].lift + (st[i + 1].lift - st[i].lift) * t) * fh;
    V3 centre{xShift, y, zNose - at * length};
    return Ellipse(centre, {1, 0, 0}, w, {0, 1, 0}, h, sides);
  }
  // Builds one stretch of fuselage with both end rings exactly at from and to. Neighbouring parts
  // that share a boundary value therefore get matching rings.
  void FuselagePart(int node, float from, float to, float scaleW = 1, float scaleH = 1, float xShift = 0) {
    std::vector<Ring> rings;
    // Two rings at the coarsest level, otherwise three. The hull runs straight between them, so a
    // station in between does not add a ring of its own.
    int steps = detail == 2 ? 1 : 2;
    for (int k = 0; k <= steps; ++k)
      rings.push_back(Section(from + (to - from) * float(k) / float(steps), scaleW, scaleH, xShift));
    m.Hull(node, rings, skin);
  }
  // A point relative to the section at this place: side and up count in half widths and half
  // heights, so (at, -1, 0) is on the left flank and up = 1 at the top. Values past 1 stand clear
  // of the skin. The height is measured from y = 0 and leaves out the lift that Section adds.
  V3 FusePoint(float at, float side, float up) const {
    const Station* st = jet || engines != 1 ? kJetStations : kPistonStations;
    size_t i = 0;
    while (i + 2 < 6 && st[i + 1].at < at) ++i;
    float t = std::min(std::max((at - st[i].at) / (st[i + 1].at - st[i].at), 0.0f), 1.0f);
    float w = (st[i].width + (st[i + 1].width - st[i].width) * t) * fw * 0.5f;
    float h = (st[i].height + (st[i + 1].height - st[i].height) * t) * fh * 0.5f;
    return {side * w, up * h, zNose - at * length};
  }
  float AtOf(float z) const { return (zNose - z) / length; }

  // --- parts ---
  int Point(const std::string& name, int parent, V3 at) { return m.Node(name, parent, at); }

  // A national insignia painted on a part: the whole marking picture on
  // the node's own mesh, drawn whatever the squadron; on a wing (normal up)
  // with the picture's top toward the nose.
  void Insignia(int node, V3 centre, V3 normal, float size) {
    // A mostly vertical normal means a wing; otherwise the sign of its x picks the fuselage side.
    // size is half the picture's edge.
    if (std::fabs(normal.y) > 0.7f) {
      // The plate stands 0.02 off the given point, because two surfaces in one plane would flicker
      // against each other.
      V3 off = centre + normal * 0.02f, right{size, 0, 0}, up{0, 0, size};
      m.PicturePlate(node, off - right - up, off + right - up, off + right + up, off - right + up, mark);
    } else {
      SidePicture(node, centre, normal.x < 0 ? -1.0f : 1.0f, size, size, mark);
    }
  }

  // A picture on a fuselage side (normal along x), read the right way up
  // and the right way round from that side: its left edge toward the nose
  // on the left side (seen from the left the nose points left), toward the
  // tail on the right.
  void SidePicture(int node, V3 centre, float sign, float halfWidth, float halfHeight, int bitmap) {
    // Lifted 0.02 outward from the side. Both half sizes are measured from the centre.
    V3 off = centre + V3{sign * 0.02f, 0, 0};
    V3 right{0, 0, sign < 0 ? -halfWidth : halfWidth}, up{0, halfHeight, 0};
    m.PicturePlate(node, off - right - up, off + right - up, off + right + up, off - right + up, bitmap);
  }

  // The markings of a fuselage side (or a boom): the insignia on its part,
  // then the squadron codes, one node a squadron of the set ("mark_US01"
  // .. "mark_US10", shown for the aircraft's squadron only) under the part
  // of the fuselage they lie on (so that it is drawn before them).
  void SideMarkings(int insigniaPart, V3 insignia, int parent, V3 codes, float sign, float size,
                    const std::string& set) {
    Insignia(insigniaPart, insignia, {sign, 0, 0}, size);
    // All ten nodes lie at the same place, so they are meant to be shown one at a time.
    for (int nn = 1; nn <= 10; ++nn) {
      char name[32], code[16];
      // For set "GE", number 3, left side, this gives the node "mark_GE03_Lft_Grp" and the picture
      // "CodeGE03".
      std::snprintf(name, sizeof name, "mark_%s%02d_%s_Grp", set.c_str(), nn, sign < 0 ? "Lft" : "Rgt");
      std::snprintf(code, sizeof code, "Code%s%02d", set.c_str(), nn);
      int n = m.Node(name, parent, codes);
      SidePicture(n, codes, sign, size * 0.8f, size * 0.5f, m.Bitmap(code));
    }
  }

  // Kill marks under the cockpit, one node each ("Kill01Lft_Grp" ..
  // "Kill20Rgt_Grp", shown up to the pilot's tally), in rows of ten.
  void KillMarks(int parent, float sign, const std::string& set) {
    const int bm = m.Bitmap(set == "GE" ? "KillBar" : "KillCross");
    const float s = fh * 0.035f;
    for (int k = 1; k <= 20; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "Kill%02d%s_Grp", k, sign < 0 ? "Lft" : "Rgt");
      // k counts from 1: marks 1 to 10 fill row 0 and mark 11 starts row 1 right below mark 1.
      // Columns run toward the tail on both sides. A mark is 2s wide and the step is 2.4s, which
      // leaves a gap of 0.4s.
      const int row = (k - 1) / 10, col = (k - 1) % 10;
      V3 at = FusePoint(0.3f, sign, 0.2f) + V3{0, -float(row) * s * 2.4f, -float(col) * s * 2.4f};
      int n = m.Node(name, parent, at);
      SidePicture(n, at, sign, s, s, bm);
    }
  }

  // Adds a group with two branches, the solid spinner and blades, and the swept disc, so that
  // either can be shown without the other. All the pivots lie on the hub, so a turn about z keeps
  // the propeller centred.
  void Propeller(const std::string& groupName, const std::string& bladesName, const std::string& effectGroup,
                 const std::string& effect, int parent, V3 hub, int bladeCount) {
    int props = m.Node(groupName, parent, hub);
    int spin = m.Node(bladesName, props, hub);
    m.Cone(spin, hub - V3{0, 0, 0.1f}, hub + V3{0, 0, propR * 0.3f}, propR * 0.14f, sides, metal);
    for (int k = 0; k < bladeCount; ++k) {
      // Spreads the blades evenly over a full turn, three at 0, 120 and 240 degrees. dir points
      // along the blade and across lies at right angles to it in the disc's plane.
      float a = 6.2831853f * float(k) / float(bladeCount);
      V3 dir{std::cos(a), std::sin(a), 0};
      V3 across{-dir.y, dir.x, 0};
      V3 root = hub + dir * (propR * 0.12f), tip = hub + dir * propR;
      float w = propR * 0.08f;
      // A blade is a hull between two flat diamonds, one at 12 percent of the radius inside the
      // spinner and one at the tip, narrowed to 60 percent.
      m.Hull(spin, {{root - across * w, root + V3{0, 0, 0.04f}, root + across * w, root - V3{0, 0, 0.04f}},
                    {tip - across * (w * 0.6f), tip + V3{0, 0, 0.02f}, tip + across * (w * 0.6f), tip - V3{0, 0, 0.02f}}},
             blade);
    }
    int eg = m.Node(effectGroup, props, hub);
    int e = m.Node(effect, eg, hub);
    // The disc swept by the blades, seen from both sides.
    V3 c = hub + V3{0, 0, 0.05f};
    // Twelve sides at every detail level, independent of sides.
    Ring r = Ellipse(c, {1, 0, 0}, propR, {0, 1, 0}, propR, 12);
    for (size_t k = 0; k < r.size(); ++k) {
      m.Tri(e, c, r[k], r[(k + 1) % r.size()], disc, {0, 0, 1});
      m.Tri(e, c, r[k], r[(k + 1) % r.size()], disc, {0, 0, -1});
    }
  }

  // Reads the member track for the leg's place, which is how TwinBoom moves it under a boom. The
  // nodes nest as strut, shock, wheel and contact point, each under the part that carries it.
  void Gear(int sign, int parent) {
    std::string s = Side(sign);
    float x = float(sign) * track * 0.5f;
    float sw = std::fabs(x);
    V3 top = WingPoint(sign, sw, 0.35f) - V3{0, 0.05f, 0};
    // The wheel's centre is one radius above the ground, so the tyre just touches yGround, where
    // the contact point is put.
    V3 wheel{x, yGround + wheelR, top.z};
    int g = m.Node("GearMain" + s + "_Grp", parent, top);
    int strut = m.Node("GearMainStrut" + s + "_Grp", g, top);
    // Box takes a centre and half sizes: the midpoint with half the height difference spans the
    // leg from wing to wheel centre.
    m.Box(strut, (top + wheel) * 0.5f, {0.06f, (top.y - wheel.y) * 0.5f, 0.06f}, metal);
    int shock = m.Node("GearMainShock" + s + "_Grp", strut, wheel);
    int w = m.Node("GearMainWheel" + s, shock, wheel);
    m.Cylinder(w, wheel - V3{wheelR * 0.35f, 0, 0}, wheel + V3{wheelR * 0.35f, 0, 0}, wheelR, sides, tyre);
    Point("GearMainTirePnt" + s, w, {x, yGround, wheel.z});
    // The door on the leg, the open bay and its closed cover in the wing.
    int door = m.Node("GearMainDoor" + s + "01", g, top);
    // The door stands 0.1 outboard of the leg and ends at the top of the wheel.
    V3 o{float(sign) * 0.1f, 0, 0};
    m.Plate(door, top + o + V3{0, 0, 0.25f}, top + o - V3{0, 0, 0.25f}, wheel + o + V3{0, wheelR, -0.25f},
            wheel + o + V3{0, wheelR, 0.25f}, skin);
    // The bay lies inboard of the leg, where the wheel folds.
    V3 bay = WingPoint(sign, std::max(sw - wheelR, 0.1f), 0.35f);
    int b = m.Node("GearMainBay" + s, parent, bay);
    m.Box(b, bay + V3{0, 0.02f, 0}, {wheelR, 0.05f, wheelR}, dark);
    // The closed cover is a sibling of the open bay, not its child, so the two can be switched
    // separately. It lies just below the bay and faces down.
    int cls = m.Node("GearMainBay" + s + "Cls", parent, bay);
    V3 lo = bay - V3{0, 0.06f, 0};
    m.Quad(cls, lo + V3{-wheelR, 0, -wheelR}, lo + V3{wheelR, 0, -wheelR}, lo + V3{wheelR, 0, wheelR},
           lo + V3{-wheelR, 0, wheelR}, skin, {0, -1, 0});
  }

  void TailGear(int parent) {
    float at = 0.9f;
    V3 top = FusePoint(at, 0, -1.0f) + V3{0, 0.05f, 0};
    float zMain = WingPoint(-1, track * 0.5f, 0.35f).z;
    // A tailwheel aircraft stands nose up, so in the model's own axes the ground rises toward the
    // tail. At 11 degrees and 5 behind the main wheels it is 0.97 higher: -1.8 becomes about
    // -0.83. Without this the tail wheel would hang far below the real ground line.
    float groundHere = yGround + std::tan(p.Number("ground_angle", 11) * kDeg) * (zMain - top.z);
    float r = wheelR * 0.45f;
    V3 wheel{0, groundHere + r, top.z - 0.1f};
    int g = m.Node("GearTail_Grp", parent, top);
    int strut = m.Node("GearTailStrut_Grp", g, top);
    // The lower limit keeps a visible strut, 0.1 long, when the tail already sits close to the
    // ground.
    m.Box(strut, (top + wheel) * 0.5f, {0.04f, std::max((top.y - wheel.y) * 0.5f, 0.05f), 0.04f}, metal);
    int w = m.Node("GearTailWheel", strut, wheel);
    m.Cylinder(w, wheel - V3{r * 0.4f, 0, 0}, wheel + V3{r * 0.4f, 0, 0}, r, sides, tyre);
    Point("GearTailTirePnt", w, {0, groundHere, wheel.z});
    int bay = m.Node("GearTailBay", parent, top);
    m.Box(bay, top + V3{0, 0.05f, 0}, {0.15f, 0.04f, 0.25f}, dark);
    for (int sign : {-1, 1}) {
      int d = m.Node("GearTailDoor" + Side(sign), g, top);
      V3 o{float(sign) * 0.12f, -0.02f, 0};
      m.Plate(d, top + o + V3{0, 0, 0.2f}, top + o - V3{0, 0, 0.2f}, top + o - V3{0, 0.25f, 0.2f},
              top + o - V3{0, 0.25f, -0.2f}, skin);
    }
  }

  void NoseGear(int parent) {
    // Starts slightly inside the belly so that the strut's upper end is hidden.
    V3 top = FusePoint(0.12f, 0, -0.9f);
    float r = wheelR * 0.8f;
    // Uses yGround directly, with no slope as in TailGear: with a nose wheel the aircraft stands
    // level, and all three contact points have the same height.
    V3 wheel{0, yGround + r, top.z};
    int g = m.Node("GearNose_Grp", parent, top);
    int strut = m.Node("GearNoseStrut_Grp", g, top);
    m.Box(strut, (top + wheel) * 0.5f, {0.05f, (top.y - wheel.y) * 0.5f, 0.05f}, metal);
    int shock = m.Node("GearNoseShock_Grp", strut, wheel);
    int w = m.Node("GearNoseWheel", shock, wheel);
    m.Cylinder(w, wheel - V3{r * 0.35f, 0, 0}, wheel + V3{r * 0.35f, 0, 0}, r, sides, tyre);
    Point("GearMainTirePntCtr", w, {0, yGround, wheel.z});
    int door = m.Node("GearNoseDoor", parent, top);
    m.Plate(door, top + V3{0.12f, 0, 0.3f}, top + V3{0.12f, 0, -0.3f}, top + V3{0.12f, -0.4f, -0.3f},
            top + V3{0.12f, -0.4f, 0.3f}, skin);
  }

  // Gun muzzles, hardpoints and other points named in the parameter file,
  // placed by the pattern of their names.
  V3 NamedPoint(const std::string& name) const {
    // The side comes from the name: -1 left, 1 right, 0 for neither, which puts fuselage points on
    // the centreline.
    int sign = name.find("Lft") != std::string::npos ? -1 : name.find("Rgt") != std::string::npos ? 1 : 0;
    int number = 0;
    for (char c : name)
      if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
    // The digits of the whole name run together and the last two are kept, so "WingLftGunExst02"
    // gives 2. A name without digits gives 0.
    number %= 100;
    if (name.rfind("Wing", 0) == 0) {
      // Root guns sit at 22 percent of the half span, the others at 28 plus 5 for each number: gun
      // 02 at 38 percent. The muzzle is 5 percent of the chord ahead of the leading edge.
      float s = semi * (name.find("Root") != std::string::npos ? 0.22f : 0.28f + 0.05f * float(number));
      return WingPoint(sign ? sign : -1, s, -0.05f);
    }
    if (name.rfind("FuseFntGunExst", 0) == 0) return FusePoint(0.06f, 0.25f * float(sign), 0.8f);
    // The exact name must be tested before the prefix below, which it matches as well. The same
    // holds for "HpvtCtr" before "Hpvt".
    if (name == "FuseCtrGunExst") return {0, 0, zNose + 0.3f};
    if (name.rfind("FuseCtrGunExst", 0) == 0)
      return FusePoint(0.02f, 0.3f * float(sign), number == 1 ? 0.3f : -0.2f) + V3{0, 0, 0.2f};
    if (name == "HpvtCtr") return FusePoint(0.35f, 0, -1.05f);
    if (name.rfind("Hpvt", 0) == 0) {
      // Pylon 01 hangs at 30 percent of the half span and each further one 8 percent farther out;
      // without a number it goes to 35 percent.
      float s = semi * (number ? 0.22f + 0.08f * float(number) : 0.35f);
      return WingPoint(sign, s, 0.3f) - V3{0, 0.15f, 0};
    }
    if (name.rfind("Rpvt", 0) == 0) {
      float s = semi * (0.45f + 0.04f * float(number));
      return WingPoint(sign, s, 0.4f) - V3{0, 0.12f, 0};
    }
    // A name that fits no pattern lands at the model's origin. A new family of points needs its
    // own case above.
    return {};
  }
  int PointParent(const std::string& name, int wingRootL, int wingRootR, int front, int centre) const {
    // Hardpoints and rails belong to the wing although their names lack "Wing"; the centre
    // hardpoint is the exception and stays with the fuselage. The parent decides what the point
    // moves or disappears with.
    bool wing = name.rfind("Wing", 0) == 0 || (name.rfind("Fuse", 0) != 0 && name != "HpvtCtr");
    if (!wing) return name.rfind("FuseFnt", 0) == 0 ? front : centre;
    return name.find("Lft") != std::string::npos ? wingRootL : wingRootR;
  }

  void Canopy(int parent) {
    // The canopy runs from 0.30 to 0.50 of the length, inside the centre fuselage part at both
    // ends.
    float at0 = kFrontEnd + 0.02f, at1 = kCentreEnd - 0.05f;
    float h = fh * p.Number("canopy_height", 0.35f);
    auto ring = [&](float at, float scale) {
      // The ellipse is centred near the top of the fuselage, so its lower half is buried and the
      // visible upper half makes the bubble. h is therefore the height above that centre, not the
      // full height of the ring.
      V3 top = FusePoint(at, 0, 0.92f);
      return Ellipse(top, {1, 0, 0}, fw * 0.32f * scale, {0, 1, 0}, h * scale, sides);
    };
    int group = m.Node("Canopy_Grp", parent, FusePoint(at0, 0, 1));
    int g = m.Node("CanopyGlass", group, FusePoint(at0, 0, 1));
    // Four rings: small at the front, nearly full 0.04 farther back, full, then closing to 0.3 at
    // the rear.
    m.Hull(g, {ring(at0, 0.2f), ring(at0 + 0.04f, 0.9f), ring(at1 - 0.04f, 1.0f), ring(at1, 0.3f)}, glass);
    int frame = m.Node("CanopyFrameMov", parent, FusePoint(at0 + 0.08f, 0, 1));
    for (float at : {at0 + 0.08f, at1 - 0.05f}) {
      V3 c = FusePoint(at, 0, 0.92f) + V3{0, h, 0};
      m.Box(frame, c, {fw * 0.3f, 0.03f, 0.03f}, metal);
    }
    int rfl = m.Node("CanopyFrameMovRfl", parent, FusePoint(at0 + 0.08f, 0, 1));
    // The scale of 1.02 puts the reflection shell just outside the glass, whose widest ring is
    // 1.0. The hinged parts below use 1.03 to lie outside both.
    m.Hull(rfl, {ring(at0 + 0.08f, 1.02f), ring(at1 - 0.04f, 1.02f)}, glass, false, false);
    int fnt = m.Node("CanopyFrameFntRfl", parent, FusePoint(at0, 0, 1));
    m.Hull(fnt, {ring(at0, 0.25f), ring(at0 + 0.04f, 0.95f)}, glass, false, false);
    // Hinged canopies name their moving glass and frames.
    for (const std::string& name : p.Words("canopy_parts")) {
      // The names come from the parameter file, and "Rfl" in a name selects glass; the others
      // become metal.
      int n = m.Node(name, parent, FusePoint(at0 + 0.1f, 0, 1));
      m.Hull(n, {ring(at0 + 0.1f, 1.03f), ring(at1 - 0.06f, 1.03f)}, name.find("Rfl") != std::string::npos ? glass : metal,
             false, false);
    }
    if (p.Number("aft_canopy_frame", 0)) {
      int aft = m.Node("CanopyFrameAftRfl", parent, FusePoint(at1, 0, 1));
      m.Hull(aft, {ring(at1 - 0.04f, 0.95f), ring(at1, 0.3f)}, glass, false, false);
    }
    // The overlays shown on the glass when the cockpit is hit.
    const char* overlays[][2] = {{"Crack_Front_Grp", "CrackFront"}, {"Crack_L_Grp", "CrackLft"},
                                 {"Crack_R_Grp", "CrackRgt"},       {"Blood_L_Grp", "BloodLft"},
                                 {"Blood_R_Grp", "BloodRgt"},       {"Oil_Grp", "OilFilm"}};
    // The six plates share one position in front of the pilot, each in a group of its own, so each
    // can be shown by itself.
    for (auto& o : overlays) {
      int og = m.Node(o[0], parent, FusePoint(at0, 0, 1));
      int on = m.Node(o[1], og, FusePoint(at0, 0, 1));
      V3 c = FusePoint(at0 + 0.03f, 0, 0.92f) + V3{0, h * 0.6f, 0};
      m.Plate(on, c + V3{-fw * 0.25f, -h * 0.3f, 0}, c + V3{fw * 0.25f, -h * 0.3f, 0},
              c + V3{fw * 0.25f, h * 0.3f, 0}, c + V3{-fw * 0.25f, h * 0.3f, 0}, overlay);
    }
  }

  void Cockpit(int parent) {
    // The seat is the reference for everything here: the pilot, head, sight point and optional
    // panel are offsets from it.
    V3 seat = FusePoint(kFrontEnd + 0.12f, 0, 0.2f);
    int c = m.Node("Cockpit", parent, seat);
    m.Box(c, seat, {fw * 0.3f, fh * 0.25f, length * 0.06f}, dark);
    int s = m.Node("Seat", parent, seat);
    m.Box(s, seat + V3{0, 0.1f, -0.3f}, {0.22f, 0.3f, 0.05f}, metal);
    int pilot = m.Node("Pilot_Grp", parent, seat);
    m.Box(pilot, seat + V3{0, 0.25f, -0.15f}, {0.2f, 0.25f, 0.12f}, dark);
    // The head has its own pivot under the pilot's group, so it can turn without the body.
    int head = m.Node("PilotHead", pilot, seat + V3{0, 0.65f, -0.15f});
    m.Box(head, seat + V3{0, 0.65f, -0.15f}, {0.11f, 0.13f, 0.12f}, dark);
    Point("Target", parent, seat + V3{0, 0.75f, 0.6f});
    std::string sGroup = p.Text("s_group", "");
    if (!sGroup.empty()) {
      int sg = m.Node(sGroup, parent, seat + V3{0, 0.45f, 0.5f});
      m.Box(sg, seat + V3{0, 0.45f, 0.5f}, {fw * 0.28f, 0.05f, 0.08f}, dark);
    }
  }

  // Builds the tailplanes and the fin from ribs at 0.86 of the length. Fixed surfaces take the
  // first 70 percent of the chord and the control surfaces the rest.
  void Tail(int aft) {
    float at = 0.86f;
    V3 root = FusePoint(at, 0, 0.6f);
    float chord = p.Number("tail_chord", length * 0.11f);
    // Tailplanes with elevators behind their hinge line.
    for (int sign : {-1, 1}) {
      std::string s = Side(sign);
      int h = m.Node("Hstab" + s + "_Grp", aft, root);
      float half = tailSpan * 0.5f;
      // x is the distance from the centreline, f0 and f1 are fractions of this rib's chord c. The
      // front edge does not depend on c when f0 is 0, so the tailplane's leading edge is straight
      // across and the taper comes off the rear.
      auto rib = [&](float x, float f0, float f1, float c) {
        float t = c * 0.1f;
        V3 le = root + V3{float(sign) * x, 0, -f0 * c}, te = root + V3{float(sign) * x, 0, -f1 * c};
        V3 mid = Lerp(le, te, 0.3f);
        return Ring{le, mid + V3{0, t * 0.5f, 0}, te, mid - V3{0, t * 0.5f, 0}};
      };
      m.Hull(h, {rib(0.1f, 0, 0.7f, chord), rib(half, 0, 0.7f, chord * 0.6f)}, skin);
      // The pivot is on the hinge line at the inner end, 70 percent of the chord back, where the
      // fixed part ends. The elevator must turn about this point to stay attached.
      int e = m.Node("Elevator" + s, h, root + V3{float(sign) * 0.1f, 0, -0.7f * chord});
      m.Hull(e, {rib(0.1f, 0.7f, 1.0f, chord), rib(half, 0.7f, 1.0f, chord * 0.6f)}, skin);
    }
    // Fin and rudder.
    V3 base = FusePoint(at, 0, 0.9f);
    int fin = m.Node("Vstab_Grp", aft, base);
    auto finRib = [&](float y, float f0, float f1, float c) {
      float t = c * 0.08f;
      // The added term rakes the front edge back with height: nothing at the base and 0.3 of the
      // rib's chord at the top.
      V3 le = base + V3{0, y, -f0 * c + (y / finHeight) * -0.3f * c}, te = base + V3{0, y, -f1 * c};
      V3 mid = Lerp(le, te, 0.3f);
      return Ring{le, mid + V3{t * 0.5f, 0, 0}, te, mid - V3{t * 0.5f, 0, 0}};
    };
    float finChord = chord * 1.2f;
    m.Hull(fin, {finRib(0, 0, 0.7f, finChord), finRib(finHeight, 0, 0.7f, finChord * 0.55f)}, skin);
    // The rudder's pivot lies on the fin's rear edge at the base, and the rudder is a child of the
    // fin, so it goes wherever the fin goes.
    int rudder = m.Node("Rudder_Grp", fin, base + V3{0, 0, -0.7f * finChord});
    m.Hull(rudder, {finRib(0, 0.7f, 1.0f, finChord), finRib(finHeight, 0.7f, 1.0f, finChord * 0.55f)}, skin);
    Point("VstbLight", fin, base + V3{0, finHeight, -0.5f * finChord});
    // The text is the first part of the node names; empty means no mark. The picture does not
    // depend on it.
    std::string swastika = p.Text("tail_mark", "");
    if (!swastika.empty()) {
      int tm = m.Bitmap("GETailMark");
      for (int sign : {-1, 1}) {
        // Set 0.06 off the fin's middle plane on each side, with the normal pointing outward.
        V3 c = base + V3{float(sign) * 0.06f, finHeight * 0.5f, -0.45f * finChord};
        int n = m.Node(swastika + "_" + Side(sign) + "_Grp", fin, c);
        float q = finHeight * 0.18f;
        m.Quad(n, c + V3{0, -q, -q}, c + V3{0, -q, q}, c + V3{0, q, q}, c + V3{0, q, -q}, tm, {float(sign), 0, 0});
      }
    }
  }

  // Stations are fractions of the half span, one nacelle for each on this side. An empty list
  // makes none, whatever the engine count says.
  void WingEngines(int sign, int wingRoot) {
    std::vector<float> at = p.Numbers("engine_stations");
    for (size_t i = 0; i < at.size(); ++i) {
      float s = at[i] * semi;
      std::string sd = Side(sign);
      // The first station's propeller names carry no number and the second's get "02". Just two
      // stations a side can be told apart this way.
      std::string n = i ? "02" : "";
      V3 front = WingPoint(sign, s, -0.45f) - V3{0, 0.1f, 0};
      V3 back = WingPoint(sign, s, jet ? 0.9f : 0.6f) - V3{0, 0.1f, 0};
      float r = p.Number("nacelle_radius", jet ? 0.45f : 0.6f);
      if (jet) {
        int group = m.Node("Engine" + sd + "_Grp", wingRoot, front);
        int j = m.Node("Jet_Grp", group, front);
        // Lowered after the nodes are made, so the pivots stay at the wing while the tube and its
        // exhaust points hang 0.6 of the radius below.
        front.y -= r * 0.6f;
        back.y -= r * 0.6f;
        m.Cylinder(j, front, back, r, sides, skin);
        Point("EngineExst" + sd, j, back);
        Point("Eng" + sd + "01Flm", j, back + V3{0, r, 0.3f});
      } else {
        // The nacelle runs from 45 percent of the chord ahead of the wing to 60 percent behind the
        // leading edge, widest at 30 percent of its own length.
        int nac = m.Node("Nacelle" + sd + Two(int(i) + 1), wingRoot, front);
        m.Hull(nac, {Ellipse(front, {1, 0, 0}, r * 0.7f, {0, 1, 0}, r * 0.7f, sides),
                     Ellipse(Lerp(front, back, 0.3f), {1, 0, 0}, r, {0, 1, 0}, r, sides),
                     Ellipse(back, {1, 0, 0}, r * 0.3f, {0, 1, 0}, r * 0.3f, sides)},
               skin);
        Propeller("Props" + sd + n + "_Grp", "Prop3D" + sd + n + "_Grp", "PropEffect" + sd + n + "_Grp",
                  "PropEffect" + sd + n, nac, front + V3{0, 0, 0.15f}, blades);
        // The exhaust names follow another pattern than the propellers: no number for the first
        // station, "1" for the second.
        Point(i ? "EngineExst" + sd + "1" : "EngineExst" + sd, nac, Lerp(front, back, 0.4f) + V3{0, r, 0});
        if (i == 0) Point("Eng" + sd + "01Flm", nac, Lerp(front, back, 0.5f) + V3{0, r, 0});
      }
    }
  }

  // Builds one side from sRoot outward: an inner panel to sMid, an outer panel to the tip, and the
  // moving surfaces behind them. With twin booms it starts at the boom, because TwinBoom makes the
  // panel between the pod and the boom itself.
  void Wing(int sign, int parentForWing) {
    std::string s = Side(sign);
    float sRoot = twinBoom ? p.Number("boom_station", 0.3f) * semi : fw * 0.35f;
    float sMid = semi * (twinBoom ? 0.7f : 0.5f);
    int wing = m.Node("Wing" + s + "_Grp", parentForWing, WingPoint(sign, sRoot, 0));
    // Stays -1 with twin booms, where no root node is made here; parts of the inner panel then
    // hang directly on the wing group.
    int inner = -1;
    if (!twinBoom) {
      inner = m.Node("WingRoot" + s + "_Grp", wing, WingPoint(sign, sRoot, 0));
      // Covers the front 75 percent of the chord. The rear quarter is left open for the flaps and
      // ailerons, which start at the same 0.75.
      WingPanel(inner, sign, sRoot, sMid, 0, 0.75f, skin);
    } else {
      WingPanel(wing, sign, sRoot, sMid, 0, 0.75f, skin);
    }
    int innerOrWing = inner >= 0 ? inner : wing;
    int tip = m.Node("WingTip" + s + "_Grp", wing, WingPoint(sign, sMid, 0));
    WingPanel(tip, sign, sMid, semi, 0, 0.75f, skin);
    // A fixed strip behind the last 5 percent of the span; the aileron ends where it begins.
    WingPanel(tip, sign, semi * 0.95f, semi, 0.75f, 1.0f, skin);
    // The flap group holds the flap parts, each a share of the inner span;
    // "A/B" nests part B in group A. Names are written for the left side.
    int flapGroup = m.Node("Flap" + s + "_Grp", innerOrWing, WingPoint(sign, sRoot, 0.75f));
    std::vector<std::string> parts = p.Words("flap_parts");
    if (parts.empty()) parts = {"FlapLft"};
    for (size_t k = 0; k < parts.size(); ++k) {
      // Splits the inner span evenly. With sRoot 0.35, sMid 2.75 and two parts, the first runs
      // from 0.35 to 1.55 and the second from there to 2.75.
      float a = sRoot + (sMid - sRoot) * float(k) / float(parts.size());
      float b = sRoot + (sMid - sRoot) * float(k + 1) / float(parts.size());
      int parent = flapGroup;
      std::string path = parts[k];
      // Takes one name off the front of the path at each pass and makes it the parent of the next.
      // "A/B/C" makes group A, group B inside it, and leaves C as the part that gets the panel.
      for (size_t slash; (slash = path.find('/')) != std::string::npos; path = path.substr(slash + 1))
        parent = m.Node(Sided(path.substr(0, slash), sign), parent, WingPoint(sign, a, 0.75f));
      int flap = m.Node(Sided(path, sign), parent, WingPoint(sign, a, 0.75f));
      WingPanel(flap, sign, a, b, 0.75f, 1.0f, skin);
    }
    int ail = m.Node("Aileron" + s, tip, WingPoint(sign, sMid, 0.75f));
    WingPanel(ail, sign, sMid, semi * 0.95f, 0.75f, 1.0f, skin);
    Point("WingLight" + s, tip, WingPoint(sign, semi, 0.3f));
    Point("WingTip" + s + "Flm", tip, WingPoint(sign, semi * 0.8f, 0.5f));
    Point("WingRoot" + s + "FlmAft", innerOrWing, WingPoint(sign, sRoot + 0.3f, 1.0f));
    // Raised by 7 percent of the chord to clear the upper surface: at 0.78 of the half span the
    // wing is 11.1 percent thick, about 5.6 of it above the middle.
    Insignia(tip, WingPoint(sign, semi * 0.78f, 0.4f) + V3{0, Chord(semi * 0.78f) * 0.07f, 0}, {0, 1, 0},
             Chord(semi * 0.78f) * 0.3f);
    // Slats cover a strip from 8 percent of the chord ahead of the wing back to its leading edge.
    // "single" puts one on the outer panel; "double" adds one inboard. Other values make none.
    std::string slats = p.Text("slats", "none");
    if (slats == "single") {
      int g = m.Node("Slat" + s + "_Grp", tip, WingPoint(sign, sMid, -0.02f));
      int sl = m.Node("Slat" + s, g, WingPoint(sign, sMid, -0.02f));
      WingPanel(sl, sign, sMid + 0.2f, semi * 0.9f, -0.08f, 0.0f, skin);
    } else if (slats == "double") {
      for (int k = 1; k <= 2; ++k) {
        // The inner slat starts 0.5 outside the root and ends at sMid, where the outer one begins.
        // Each hangs on the panel it belongs to.
        float a = k == 1 ? sRoot + 0.5f : sMid, b = k == 1 ? sMid : semi * 0.9f;
        int g = m.Node("Slat" + s + Two(k) + "_Grp", k == 1 ? innerOrWing : tip, WingPoint(sign, a, -0.02f));
        int sl = m.Node("Slat" + s + Two(k), g, WingPoint(sign, a, -0.02f));
        WingPanel(sl, sign, a, b, -0.08f, 0.0f, skin);
      }
    }
    // TwinBoom calls Gear itself with another track and makes its own propellers, so both steps
    // are skipped for that layout.
    if (!twinBoom && !noGear) Gear(sign, innerOrWing);
    if (engines > 1 && !twinBoom) WingEngines(sign, innerOrWing);
    if (damaged) {
      int d = m.Node("Wing" + s + "Dam", innerOrWing, WingPoint(sign, sRoot + 0.6f, 0.3f));
      // 8 percent of the root chord lifts the patch clear of the upper surface, which rises at
      // most 7.5 percent of the chord there.
      V3 c = WingPoint(sign, sRoot + 0.6f, 0.35f) + V3{0, Chord(sRoot) * 0.08f, 0};
      m.Quad(d, c + V3{-0.3f, 0, -0.25f}, c + V3{0.3f, 0, -0.25f}, c + V3{0.3f, 0, 0.25f}, c + V3{-0.3f, 0, 0.25f},
             dark, {0, 1, 0});
    }
  }

  void Bomber(int centre, int aft) {
    // The bay's centre is at 0.36 of the length, just inside the belly.
    V3 bay = FusePoint(kFrontEnd + 0.08f, 0, -0.85f);
    int g = m.Node("Bombay_Grp", centre, bay);
    int b = m.Node("BombayBay", g, bay);
    m.Box(b, bay + V3{0, 0.2f, 0}, {fw * 0.3f, 0.15f, length * 0.08f}, dark);
    // The bay doors: one door a side, or (split) a lower and an upper door
    // a side in one group that the bay animation drives.
    bool split = p.Text("bay_doors", "pair") == "split";
    int doors = m.Node("BombayDoors_Grp", centre, bay);
    for (int sign : {-1, 1}) {
      for (int half = 0; half < (split ? 2 : 1); ++half) {
        std::string name = "BombayDoor" + Side(sign) + (split ? (half ? "Upper" : "Lower") : "") + "_Grp";
        // w is half a door's width. Both layouts cover the belly from the centreline to 0.3 of the
        // fuselage width, the half width of the bay.
        float w = fw * (split ? 0.075f : 0.15f);
        // A single door is centred at w. Of a split pair, "Upper" is centred at w and "Lower" at
        // 3w: with w = 0.075 of the width they cover 0 to 0.15 and 0.15 to 0.30.
        V3 e = bay + V3{float(sign) * (split ? w * (half ? 1.0f : 3.0f) : w), -0.02f, 0};
        int d = m.Node(name, doors, e);
        m.Quad(d, e + V3{-w, 0, -length * 0.08f}, e + V3{w, 0, -length * 0.08f}, e + V3{w, 0, length * 0.08f},
               e + V3{-w, 0, length * 0.08f}, skin, {0, -1, 0});
      }
    }
    // up is passed to FusePoint: 1 puts the turret on the fuselage top, -1 on the belly.
    struct Turret {
      const char* ring;
      const char* guns;
      float at, up;
      int parent;
    };
    for (const Turret& t : {Turret{"TurretTop_Grp", "GunsTurretTop_Grp", kFrontEnd + 0.02f, 1.0f, centre},
                            Turret{"TurretBot_Grp", "GunsTurretBot_Grp", kCentreEnd - 0.05f, -1.0f, centre}}) {
      V3 c = FusePoint(t.at, 0, t.up);
      int r = m.Node(t.ring, t.parent, c);
      m.Cylinder(r, c - V3{0, 0.2f, 0}, c + V3{0, 0.2f, 0}, fw * 0.25f, sides, metal);
      // The guns are a child of the ring with the same pivot, so they can be raised separately
      // while following the ring's turn.
      int guns = m.Node(t.guns, r, c);
      for (float x : {-0.1f, 0.1f}) m.Cylinder(guns, c + V3{x, 0, 0}, c + V3{x, 0, 1.2f}, 0.03f, 4, metal);
    }
    V3 tail = FusePoint(1.0f, 0, 0);
    int tg = m.Node("GunsTail_Grp", aft, tail);
    // These barrels point backward, toward negative z, unlike those of the turrets.
    for (float x : {-0.08f, 0.08f}) m.Cylinder(tg, tail + V3{x, 0, 0}, tail + V3{x, 0, -1.0f}, 0.03f, 4, metal);
  }

  // The flying bomb's pulse jet: a tube on a pylon above the tail, its
  // exhaust point at the open end.
  void PulseJet(int aft) {
    // Both ends stand 0.55 of the fuselage height above the local top. The rear end reaches 12
    // percent of the length past the tail.
    V3 front = FusePoint(0.62f, 0, 1.0f) + V3{0, fh * 0.55f, 0};
    V3 back = FusePoint(1.0f, 0, 1.0f) + V3{0, fh * 0.55f, -length * 0.12f};
    int j = m.Node("Jet_Grp", aft, front);
    float r = p.Number("jet_radius", 0.3f);
    m.Hull(j, {Ellipse(front, {1, 0, 0}, r * 1.2f, {0, 1, 0}, r, sides), Ellipse(Lerp(front, back, 0.3f), {1, 0, 0}, r, {0, 1, 0}, r, sides),
               Ellipse(back, {1, 0, 0}, r * 0.7f, {0, 1, 0}, r * 0.7f, sides)},
           metal);
    // The pylon reaches 0.6 of the fuselage height below the tube's axis, more than the 0.55 gap,
    // so its foot ends inside the fuselage.
    m.Box(j, Lerp(front, back, 0.2f) - V3{0, fh * 0.3f, 0}, {0.05f, fh * 0.3f, 0.15f}, metal);
    Point("V1EngineExhaust01", j, back);
  }

  // Makes the three fuselage groups first, since the engine, cockpit, tail and gear need them as
  // parents, then the wings, and last the named points, which need the wing roots.
  void Conventional(int root) {
    int front = m.Node("FuseFnt_Grp", root, FusePoint(0.0f, 0, 0));
    FuselagePart(front, 0.0f, kFrontEnd);
    int centre = m.Node("FuseCtr_Grp", root, FusePoint(kFrontEnd, 0, 0));
    FuselagePart(centre, kFrontEnd, kCentreEnd);
    int aft = m.Node("FuseAft_Grp", root, FusePoint(kCentreEnd, 0, 0));
    FuselagePart(aft, kCentreEnd, 1.0f);
    int top = m.Node("FuseFntTop", front, FusePoint(0.15f, 0, 1));
    m.Box(top, FusePoint(0.18f, 0, 0.95f), {fw * 0.25f, 0.04f, length * 0.08f}, skin);
    // Nose engine parts exist for a single piston engine or for a jet. Piston types with several
    // engines get theirs from WingEngines.
    if (!jet && engines == 1) {
      // The hub stands 0.05 ahead of the nose on the centreline, so the spinner does not cut into
      // the front ring.
      V3 hub{0, FusePoint(0.0f, 0, 0).y, zNose + 0.05f};
      Propeller("Props_Grp", "Prop3D_Grp", "PropEffect_Grp", "PropEffect", front, hub, blades);
      V3 eng = FusePoint(0.12f, 0, 0);
      int ef = m.Node("EngineFntNsp", front, eng);
      m.Box(ef, eng, {fw * 0.3f, fh * 0.3f, length * 0.05f}, metal);
      int ea = m.Node("EngineAftNsp", front, eng - V3{0, 0, length * 0.1f});
      m.Box(ea, eng - V3{0, 0, length * 0.1f}, {fw * 0.3f, fh * 0.3f, length * 0.04f}, metal);
      if (p.Number("engine_block", 0)) {
        int en = m.Node("EngineNsp", front, eng);
        m.Box(en, eng + V3{0, 0.1f, 0}, {fw * 0.32f, fh * 0.2f, length * 0.08f}, metal);
      }
      for (int sign : {-1, 1}) Point("EngineExst" + Side(sign), front, FusePoint(0.14f, float(sign), 0.2f));
    } else if (jet) {
      V3 eng = FusePoint(0.12f, 0, 0);
      int ef = m.Node("EngineFntNsp", front, eng);
      m.Box(ef, eng, {fw * 0.3f, fh * 0.3f, length * 0.05f}, metal);
      int ea = m.Node("EngineAftNsp", front, eng);
      m.Box(ea, eng - V3{0, 0, 0.4f}, {fw * 0.3f, fh * 0.3f, length * 0.04f}, metal);
    }
    // The flame points lie 0.02 to 0.03 of the length inside their own part, close to its joint
    // with the next one.
    Point("FuseFntFlmAft", front, FusePoint(kFrontEnd - 0.02f, 0, 0.5f));
    Point("FuseCtrFlmAft", centre, FusePoint(kCentreEnd - 0.02f, 0, 0.3f));
    Point("FuseAftFlmFnt", aft, FusePoint(kCentreEnd + 0.03f, 0, 0.3f));
    if (crewed) {
      Cockpit(centre);
      Canopy(centre);
      int ant = m.Node("Antenna_Grp", centre, FusePoint(kCentreEnd - 0.03f, 0, 1));
      V3 a = FusePoint(kCentreEnd - 0.03f, 0, 1);
      m.Box(ant, a + V3{0, 0.25f, 0}, {0.02f, 0.25f, 0.08f}, metal);
    }
    if (pulseJet) PulseJet(aft);
    std::string set = p.Text("marking_set", "US");
    for (int sign : {-1, 1}) {
      // The insignia at 0.66 lies on the aft part, the codes at 0.5 on the centre part; each must
      // stay within the range of its parent.
      SideMarkings(aft, FusePoint(0.66f, float(sign), 0), centre, FusePoint(0.5f, float(sign), 0), float(sign),
                   fh * 0.3f, set);
      KillMarks(centre, float(sign), set);
    }
    Tail(aft);
    if (noseGear)
      NoseGear(front);
    else if (!noGear)
      TailGear(aft);
    if (bomber) Bomber(centre, aft);
    int wingL = -1, wingR = -1;
    Wing(-1, root);
    // Looked up by name because Wing returns nothing; this works only after Wing has made the
    // node. A wrong order would hand an invalid parent to the points below.
    wingL = m.NodeIndex("WingRootLft_Grp");
    Wing(1, root);
    wingR = m.NodeIndex("WingRootRgt_Grp");
    for (const std::string& name : p.Words("points"))
      Point(name, PointParent(name, wingL, wingR, front, centre), NamedPoint(name));
    // The names decide the side; all guns of a side share the root muzzle position. The barrel
    // runs 0.8 forward from there.
    for (const std::string& name : p.Words("wing_guns")) {
      int parent = name.find("Lft") != std::string::npos ? wingL : wingR;
      V3 at = NamedPoint(name.find("Lft") != std::string::npos ? "WingRootLftGunExst01" : "WingRootRgtGunExst01");
      int g = m.Node(name, parent, at);
      m.Cylinder(g, at, at + V3{0, 0, 0.8f}, 0.06f, 5, metal);
    }
    if (damaged) {
      int d = m.Node("FuseCtrDam", centre, FusePoint(0.45f, -1, 0));
      // A factor of 1.02 puts the patch just outside the left flank, so it does not sink into the
      // skin.
      V3 c = FusePoint(0.45f, -1.02f, 0.1f);
      m.Quad(d, c + V3{0, -0.25f, -0.35f}, c + V3{0, -0.25f, 0.35f}, c + V3{0, 0.25f, 0.35f}, c + V3{0, 0.25f, -0.35f},
             dark, {-1, 0, 0});
    }
  }

  // The twin-boom layout: a central pod, two booms carrying the engines,
  // main gear, fins and outer wings, a centre tailplane between the booms.
  void TwinBoom(int root) {
    // One pod takes the place of the front and centre parts and ends at 0.60 of the length. This
    // layout has a nose wheel and a crew whatever the parameters "gear" and "crew" say.
    int centre = m.Node("FuseCtr_Grp", root, FusePoint(0, 0, 0));
    FuselagePart(centre, 0.0f, kCentreEnd + 0.05f);
    int top = m.Node("FuseFntTop", centre, FusePoint(0.15f, 0, 1));
    m.Box(top, FusePoint(0.18f, 0, 0.95f), {fw * 0.25f, 0.04f, length * 0.06f}, skin);
    Cockpit(centre);
    Canopy(centre);
    // The set is fixed to "US" in this layout; "marking_set" is read by Conventional alone.
    for (int sign : {-1, 1}) KillMarks(centre, float(sign), "US");
    Point("FuseCtrFlmAft", centre, FusePoint(kCentreEnd - 0.02f, 0, 0.3f));
    NoseGear(centre);
    // Must be read as Wing reads it, with the same key and default, so that the outer wing starts
    // exactly at the boom.
    float sB = p.Number("boom_station", 0.3f) * semi;
    float boomR = p.Number("boom_radius", 0.55f);
    for (int sign : {-1, 1}) {
      std::string s = Side(sign);
      int innerWing = m.Node("WingRoot" + s + "_Grp", root, WingPoint(sign, fw * 0.4f, 0));
      WingPanel(innerWing, sign, fw * 0.4f, sB, 0, 0.8f, skin);
      Point("WingRoot" + s + "FlmAft", innerWing, WingPoint(sign, sB * 0.6f, 1.0f));
      int all = m.Node("Fuse" + s + "All_Grp", root, WingPoint(sign, sB, 0));
      int boom = m.Node("Fuse" + s + "_Grp", all, WingPoint(sign, sB, 0));
      float x = float(sign) * sB;
      // The boom runs from 22 percent of the length ahead of the wing, through the wing's trailing
      // edge, to the same z as the end of the fuselage length, rising 0.2 at the tail.
      V3 nose{x, WingY(sB), WingLE(sB) + length * 0.22f};
      V3 mid{x, WingY(sB), WingLE(sB) - Chord(sB)};
      V3 tail{x, WingY(sB) + 0.2f, zNose - length};
      int bf = m.Node("Fuse" + s + "Fnt_Grp", boom, nose);
      m.Hull(bf, {Ellipse(nose, {1, 0, 0}, boomR * 0.6f, {0, 1, 0}, boomR * 0.6f, sides),
                  Ellipse(Lerp(nose, mid, 0.3f), {1, 0, 0}, boomR, {0, 1, 0}, boomR * 1.1f, sides),
                  Ellipse(mid, {1, 0, 0}, boomR * 0.8f, {0, 1, 0}, boomR * 0.9f, sides)},
             skin);
      Propeller("Props" + s + "_Grp", "Prop3D" + s + "_Grp", "PropEffect" + s + "_Grp", "PropEffect" + s, bf,
                nose + V3{0, 0, 0.1f}, blades);
      Point("EngineExst" + s, bf, Lerp(nose, mid, 0.5f) + V3{0, boomR, 0});
      Point("Eng" + s + "01Flm", bf, Lerp(nose, mid, 0.4f) + V3{0, boomR, 0});
      int ba = m.Node("Fuse" + s + "Aft_Grp", boom, mid);
      // Begins with the same ellipse that ends the front half, so the two hulls meet without a
      // step.
      m.Hull(ba, {Ellipse(mid, {1, 0, 0}, boomR * 0.8f, {0, 1, 0}, boomR * 0.9f, sides),
                  Ellipse(tail, {1, 0, 0}, boomR * 0.35f, {0, 1, 0}, boomR * 0.45f, sides)},
             skin);
      // The boom's fin with its rudder.
      V3 fb = tail + V3{0, 0.1f, 0.4f};
      int fin = m.Node("Vstab" + s, ba, fb);
      float c = length * 0.12f;
      m.Box(fin, fb + V3{0, finHeight * 0.4f, 0}, {0.05f, finHeight * 0.5f, c * 0.35f}, skin);
      // The rudder's pivot is at the fin box's rear face, 0.35c behind its middle. The rudder box,
      // centred 0.5c back with a half depth of 0.15c, starts at that same face.
      int rg = m.Node("Rudder" + s + "_Grp", fin, fb - V3{0, 0, c * 0.35f});
      int r = m.Node("Rudder" + s, rg, fb - V3{0, 0, c * 0.35f});
      m.Box(r, fb + V3{0, finHeight * 0.4f, -c * 0.5f}, {0.04f, finHeight * 0.45f, c * 0.15f}, skin);
      SideMarkings(ba, Lerp(mid, tail, 0.3f) + V3{float(sign) * boomR * 0.6f, 0, 0}, ba,
                   Lerp(mid, tail, 0.55f) + V3{float(sign) * boomR * 0.45f, 0, 0}, float(sign), boomR * 0.5f, "US");
      // Main gear under the boom.
      float saveTrack = track;
      // Gear places the leg at half the track, so twice the boom's distance puts it under the
      // boom: 2 * 1.65 = 3.3. The old value is restored afterwards because track is a member.
      track = 2 * sB;
      Gear(sign, bf);
      track = saveTrack;
      Wing(sign, all);
    }
    // The tailplane's half width is the boom distance, so it spans from boom to boom. The elevator
    // box below begins at its rear face: 0.75 - 0.25 = 0.5 behind the middle.
    V3 t{0, WingY(sB) + 0.3f, zNose - length + 0.8f};
    int hs = m.Node("HstabCtr_Grp", root, t);
    m.Box(hs, t, {sB, 0.05f, 0.5f}, skin);
    int el = m.Node("Elevator", hs, t - V3{0, 0, 0.5f});
    m.Box(el, t - V3{0, 0, 0.75f}, {sB, 0.04f, 0.25f}, skin);
    Point("FuseAftFlmFnt", hs, t);
    // The boom nodes are found by name and exist only once the loop above has run.
    int al = m.Node("AntennaLft_Grp", m.NodeIndex("FuseLftAft_Grp"), t + V3{-sB, 0.4f, 0});
    m.Box(al, t + V3{-sB, 0.4f, 0.5f}, {0.02f, 0.2f, 0.05f}, metal);
    int ar = m.Node("AntennaRgt_Grp", m.NodeIndex("FuseRgtAft_Grp"), t + V3{sB, 0.4f, 0});
    m.Box(ar, t + V3{sB, 0.4f, 0.5f}, {0.02f, 0.2f, 0.05f}, metal);
    for (const std::string& name : p.Words("points")) Point(name, centre, NamedPoint(name));
    if (damaged) {
      int d = m.Node("FuseCtrDam", centre, FusePoint(0.35f, -1, 0));
      V3 c = FusePoint(0.35f, -1.02f, 0.1f);
      m.Quad(d, c + V3{0, -0.2f, -0.3f}, c + V3{0, -0.2f, 0.3f}, c + V3{0, 0.2f, 0.3f}, c + V3{0, 0.2f, -0.3f}, dark,
             {-1, 0, 0});
    }
  }

  // Small parts a type names beyond the common set ("Name@Anchor"): a
  // panel at the anchor node's pivot; a left-side name also makes its
  // right-side twin at the mirrored anchor.
  void ExtraParts() {
    // Runs last in Build, because an anchor must already be a node to be found.
    for (const std::string& entry : p.Words("extra_parts")) {
      size_t at = entry.find('@');
      // Without "@" the whole entry is the name and the anchor is the aircraft's root node.
      std::string name = entry.substr(0, at), anchor = at == std::string::npos ? type : entry.substr(at + 1);
      bool sided = name.find("Lft") != std::string::npos;
      for (int sign : sided ? std::vector<int>{-1, 1} : std::vector<int>{0}) {
        // For the right side both name and anchor are turned over; an anchor without "Lft" then
        // serves both twins.
        std::string n = sign > 0 ? Sided(name, 1) : name, a = sign > 0 ? Sided(anchor, 1) : anchor;
        int parent = m.NodeIndex(a);
        // An unknown anchor is not an error: the part goes to node 0, the root.
        if (parent < 0) parent = 0;
        V3 c = m.Pivot(parent) - V3{0, 0.08f, 0};
        int node = m.Node(n, parent, c);
        bool bay = n.find("Bay") != std::string::npos;
        m.Box(node, c, {0.25f, 0.03f, 0.3f}, bay ? dark : skin);
      }
    }
  }

  Model Build() {
    // The root must be the first node, as ExtraParts falls back on index 0.
    int root = m.Node(type, -1, {});
    if (twinBoom)
      TwinBoom(root);
    else
      Conventional(root);
    ExtraParts();
    return m;
  }
};

}  // namespace

// The builder is a temporary that lives for this one call; the model is returned by value and does
// not depend on it.
Model BuildAircraft(const Params& p, int detail, bool damaged) { return Builder(p, detail, damaged).Build(); }

Model BuildAircraftShadow(const Params& p, bool simple) {
  // Used for its dimensions alone, with no damage. Build is not called, and the builder's own
  // model is dropped.
  Builder b(p, 2, false);
  Model s;
  int bitmap = s.Bitmap("Shadow");
  int root = s.Node(b.type + "Shadow", -1, {});
  int n = s.Node("ShadowOutline", root, {});
  V3 up{0, 1, 0};
  // Drops the height, so dihedral has no effect and the whole outline lies in the plane y = 0.
  auto flat = [](V3 v) { return V3{v.x, 0, v.z}; };
  // Fuselage: a long diamond, or with the nose and tail tapered.
  float hw = b.fw * 0.5f, zn = b.zNose, zt = b.zNose - b.length;
  // The simple form is one rectangle from nose to tail. The other uses three pieces, widening over
  // the first 10 percent of the length and narrowing after 60 percent, plus a strip for the
  // tailplane.
  if (simple) {
    s.Quad(n, {-hw, 0, zn}, {hw, 0, zn}, {hw, 0, zt}, {-hw, 0, zt}, bitmap, up);
  } else {
    float z1 = zn - b.length * 0.1f, z2 = zn - b.length * 0.6f;
    s.Quad(n, {-hw * 0.5f, 0, zn}, {hw * 0.5f, 0, zn}, {hw, 0, z1}, {-hw, 0, z1}, bitmap, up);
    s.Quad(n, {-hw, 0, z1}, {hw, 0, z1}, {hw, 0, z2}, {-hw, 0, z2}, bitmap, up);
    s.Quad(n, {-hw, 0, z2}, {hw, 0, z2}, {hw * 0.2f, 0, zt}, {-hw * 0.2f, 0, zt}, bitmap, up);
    float ts = b.tailSpan * 0.5f, tz = zt + b.length * 0.14f;
    s.Quad(n, {-ts, 0, tz}, {ts, 0, tz}, {ts, 0, tz - b.length * 0.08f}, {-ts, 0, tz - b.length * 0.08f}, bitmap, up);
  }
  for (int sign : {-1, 1}) {
    // Each wing runs from the centreline to the tip at full chord, with sweep and taper taken from
    // WingPoint, and so overlaps the fuselage piece.
    V3 a = flat(b.WingPoint(sign, 0, 0)), c = flat(b.WingPoint(sign, b.semi, 0));
    V3 d = flat(b.WingPoint(sign, b.semi, 1)), e = flat(b.WingPoint(sign, 0, 1));
    s.Quad(n, a, c, d, e, bitmap, up);
  }
  return s;
}

}  // namespace modelgen
