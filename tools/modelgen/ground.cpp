/*
 * Turns the sizes of one parameter set into a mesh of a vehicle, gun, building, bridge or tree.
 * The public functions pick a builder by the "kind" word; that builder starts an empty model,
 * registers its bitmaps, adds a root node named by the type, then hangs child nodes and faces on
 * the numbers returned by Node, so a parent has to be made before its children. Node pivots and
 * face corners are both given in model space, with y up from the ground, z ahead and boxes as
 * centre and half sizes. Faces may go straight onto group nodes such as Gun_Grp, because AddModel
 * in main.cpp moves them off afterwards.
 */
#include "tools/modelgen/ground.h"

#include <cmath>

namespace modelgen {
namespace {

// The burnt name is built from the skin actually chosen, so a file that sets only "skin" also
// changes its wreck: "TankGrey" gives "TankGreyBurnt" unless "damaged_skin" says otherwise.
std::string Skin(const Params& p, bool damaged, const std::string& fallback) {
  std::string s = p.Text("skin", fallback);
  return damaged ? p.Text("damaged_skin", s + "Burnt") : s;
}

void Wheels(Model& m, int node, float length, float width, float radius, int axles, int bitmap) {
  for (int a = 0; a < axles; ++a) {
    // Axles spread evenly from 0.4 of the length ahead to 0.4 behind: three on a length of 6.9
    // stand at 2.76, 0 and -2.76. A single axle stays at the front position, and the test keeps
    // the division by axles - 1 away from zero.
    float z = length * 0.4f - (axles > 1 ? length * 0.8f * float(a) / float(axles - 1) : 0.0f);
    for (int sign : {-1, 1}) {
      // The centre is one radius up, so the wheel rests on y = 0.
      V3 c{float(sign) * width * 0.5f, radius, z};
      m.Cylinder(node, c - V3{radius * 0.3f, 0, 0}, c + V3{radius * 0.3f, 0, 0}, radius, 8, bitmap);
    }
  }
}

// The pitching gun of a mount: Gun_Grp at the trunnion, a barrel along
// `dir` reaching `length` ahead (and `breech` behind), the muzzle point.
void AimedBarrel(Model& m, int mount, V3 trunnion, V3 dir, float length, float breech, float radius, int bitmap) {
  int g = m.Node("Gun_Grp", mount, trunnion);
  // Only the direction of `dir` counts; normalising it makes `length` and `breech` true distances
  // from the trunnion.
  V3 muzzle = trunnion + Normalised(dir) * length;
  m.Cylinder(g, trunnion - Normalised(dir) * breech, muzzle, radius, 8, bitmap);
  m.Node("FlmPnt_Ctr", g, muzzle);
}

Model Tank(const Params& p, bool wreck) {
  Model m;
  std::string type = p.Text("type", "TANK");
  float l = p.Number("length", 7.3f), w = p.Number("width", 3.7f), h = p.Number("height", 3.1f);
  float gun = p.Number("gun_length", 6.3f);
  int skin = m.Bitmap(Skin(p, wreck, "TankGrey"));
  int track = m.Bitmap("TankTrack");
  int metal = m.Bitmap("Metal");
  int root = m.Node(type, -1, {});
  // With the default height of 3.1 the tracks are 0.93 high and the hull roof lies at 1.86; the
  // turret fills the rest.
  float trackH = h * 0.3f, hullTop = h * 0.6f;
  int hull = m.Node("Hull", root, {0, 0, 0});
  // Two rings of four corners in the same order, nose then tail. The upper front edge lies behind
  // the lower one (0.38 against 0.5 of the length), which slopes the front plate.
  m.Hull(hull, {{{-w * 0.35f, trackH * 0.6f, l * 0.5f}, {w * 0.35f, trackH * 0.6f, l * 0.5f},
                 {w * 0.35f, hullTop * 0.85f, l * 0.38f}, {-w * 0.35f, hullTop * 0.85f, l * 0.38f}},
                {{-w * 0.35f, trackH * 0.6f, -l * 0.5f}, {w * 0.35f, trackH * 0.6f, -l * 0.5f},
                 {w * 0.35f, hullTop, -l * 0.45f}, {-w * 0.35f, hullTop, -l * 0.45f}}},
         skin);
  for (int sign : {-1, 1}) {
    int t = m.Node(sign < 0 ? "TrackLft" : "TrackRgt", root, {float(sign) * w * 0.38f, 0, 0});
    m.Box(t, {float(sign) * w * 0.38f, trackH * 0.5f + 0.05f, 0}, {w * 0.12f, trackH * 0.5f, l * 0.48f}, track);
  }
  // The turret turns about its pivot ("turret": Turret_Grp, or TurretTop_Grp
  // for the open mounts, or none for a gun in the hull front); the gun
  // pitches about its trunnion.
  std::string turretName = p.Text("turret", "Turret_Grp");
  // The turret's corners and the trunnion are all offsets from this pivot, so moving it back 0.4
  // for a wreck takes the gun along.
  V3 tp{0, hullTop, wreck ? -0.4f : 0.0f};
  // `th` is half the turret's height: (3.1 - 1.86) * 0.5 = 0.62, so its roof at hullTop + 2 * th
  // comes out at the "height" of the file.
  float tw = w * 0.32f, th = (h - hullTop) * 0.5f;
  int turret = root;
  // Without a turret the gun hangs from the root and starts at the upper edge of the sloped front
  // plate, the same 0.85 and 0.38 as in the hull corners.
  V3 trunnion{0, hullTop * 0.85f, l * 0.38f};
  if (turretName != "none") {
    turret = m.Node(turretName, root, tp);
    m.Hull(turret, {{tp + V3{-tw, 0, l * 0.18f}, tp + V3{tw, 0, l * 0.18f}, tp + V3{tw * 0.85f, th * 2, l * 0.15f},
                     tp + V3{-tw * 0.85f, th * 2, l * 0.15f}},
                    {tp + V3{-tw, 0, -l * 0.22f}, tp + V3{tw, 0, -l * 0.22f}, tp + V3{tw * 0.85f, th * 2, -l * 0.2f},
                     tp + V3{-tw * 0.85f, th * 2, -l * 0.2f}}},
           skin);
    // Half way up the turret's front, at the z of its lower front edge.
    trunnion = tp + V3{0, th, l * 0.18f};
  } else {
    // A casemate over the hull.
    m.Box(root, {0, hullTop + th * 0.6f, -l * 0.05f}, {w * 0.33f, th * 0.6f, l * 0.35f}, skin);
  }
  if (p.Number("crew_cockpit", 0)) {
    int c = m.Node("Cockpit", root, {0, hullTop, -l * 0.1f});
    m.Box(c, {0, hullTop + 0.1f, -l * 0.1f}, {w * 0.2f, 0.1f, l * 0.1f}, skin);
  }
  int g = m.Node("Gun_Grp", turret, trunnion);
  // "gun_length" is measured ahead from the trunnion. A wreck's muzzle drops 0.6, and the barrels
  // and flame points below follow since they are placed from it.
  V3 muzzle = trunnion + V3{0, wreck ? -0.6f : 0.0f, gun};
  if (p.Text("flashes", "one") == "quad") {
    // Four barrels, a muzzle point each.
    const char* points[] = {"FlmPnt_LftBot", "FlmPnt_LftTop", "FlmPnt_RgtBot", "FlmPnt_RgtTop"};
    for (int k = 0; k < 4; ++k) {
      // The order must match `points`: the first two are left, and odd numbers are top, so k = 2
      // gives (0.15, -0.15), the right bottom barrel.
      V3 o{k < 2 ? -0.15f : 0.15f, (k % 2) ? 0.15f : -0.15f, 0};
      m.Cylinder(g, trunnion + o, muzzle + o, 0.04f, 6, metal);
      m.Node(points[k], g, muzzle + o);
    }
  } else {
    m.Cylinder(g, trunnion, muzzle, 0.09f, 8, metal);
    m.Node("FlmPnt_Ctr", g, muzzle);
  }
  return m;
}

// A towed gun: split trail, wheels, a shield; the top carriage turns
// (TurretTop_Grp) and the barrel pitches.
Model Artillery(const Params& p, bool wreck) {
  Model m;
  std::string type = p.Text("type", "GUN");
  float gun = p.Number("gun_length", 4.0f), trail = p.Number("trail", 4.0f);
  int skin = m.Bitmap(Skin(p, wreck, "TankOlive"));
  int metal = m.Bitmap("Metal");
  int tyre = m.Bitmap("Tyre");
  int root = m.Node(type, -1, {});
  int carriage = m.Node("Carriage", root, {});
  for (int sign : {-1, 1})
    m.Box(carriage, {float(sign) * 0.4f, 0.2f, -trail * 0.5f}, {0.1f, 0.1f, trail * 0.5f}, skin);
  // With one axle the length hardly matters: the wheels stand at z = 0.04.
  Wheels(m, carriage, 0.1f, 1.8f, 0.55f, 1, tyre);
  V3 pivot{0, 0.8f, 0.2f};
  int top = m.Node("TurretTop_Grp", root, pivot);
  m.Box(top, pivot + V3{0, 0.2f, 0}, {0.5f, 0.2f, 0.6f}, skin);
  m.Box(top, pivot + V3{0, 0.6f, 0.5f}, {1.0f, 0.5f, 0.03f}, skin);  // shield
  // The wreck's barrel swings aside and down; at the default length its muzzle ends about 0.17
  // above the ground.
  AimedBarrel(m, top, pivot + V3{0, 0.5f, 0.1f}, wreck ? V3{0.2f, -0.3f, 1} : V3{0, 0.3f, 1}, gun, 0.8f, 0.08f, metal);
  return m;
}

Model Truck(const Params& p, bool wreck) {
  Model m;
  std::string type = p.Text("type", "TRUCK");
  float l = p.Number("length", 6.9f), w = p.Number("width", 2.2f), h = p.Number("height", 2.8f);
  int skin = m.Bitmap(Skin(p, wreck, "TruckOlive"));
  int canvas = m.Bitmap(wreck ? "TruckBurnt" : "Canvas");
  int tyre = m.Bitmap("Tyre");
  int glass = m.Bitmap("Glass");
  int root = m.Node(type, -1, {});
  float r = p.Number("wheel_diameter", 1.0f) * 0.5f;
  int chassis = m.Node("Chassis", root, {});
  m.Box(chassis, {0, r + 0.15f, 0}, {w * 0.45f, 0.12f, l * 0.5f}, skin);
  Wheels(m, chassis, l, w * 0.85f, r, int(p.Number("axles", 3)), tyre);
  int cab = m.Node("Cab", root, {0, r, l * 0.25f});
  m.Box(cab, {0, r + 0.9f, l * 0.38f}, {w * 0.45f, 0.35f, l * 0.12f}, skin);  // bonnet
  m.Box(cab, {0, r + 1.0f, l * 0.18f}, {w * 0.48f, h * 0.3f - 0.1f, l * 0.09f}, skin);
  // The cab's front is at 0.27 of the length (0.18 + 0.09); the glass sits slightly ahead at 0.275
  // so that the two do not share a plane.
  m.Quad(cab, {-w * 0.4f, r + 1.2f, l * 0.275f}, {w * 0.4f, r + 1.2f, l * 0.275f}, {w * 0.4f, r + 1.7f, l * 0.275f},
         {-w * 0.4f, r + 1.7f, l * 0.275f}, glass, {0, 0, 1});
  int bed = m.Node("Bed", root, {0, r, -l * 0.2f});
  if (!wreck) m.Box(bed, {0, h * 0.62f, -l * 0.2f}, {w * 0.5f, h * 0.35f, l * 0.3f}, canvas);
  m.Box(bed, {0, r + 0.45f, -l * 0.2f}, {w * 0.5f, 0.25f, l * 0.3f}, skin);
  return m;
}

Model Flak(const Params& p, bool wreck) {
  Model m;
  std::string type = p.Text("type", "FLAK");
  float gun = p.Number("gun_length", 4.9f), span = p.Number("platform", 6.0f);
  int skin = m.Bitmap(Skin(p, wreck, "FlakGrey"));
  int metal = m.Bitmap("Metal");
  int root = m.Node(type, -1, {});
  int cross = m.Node("Platform", root, {});
  // A flak tower carries the gun on its roof.
  float tower = p.Number("tower_height", 0), side = p.Number("tower_width", 0);
  // A height of 0 means no tower. The platform and pivot add `tower` either way, so the same code
  // sets the gun on the ground or on the roof.
  if (tower > 0) {
    int t = m.Node("Tower", root, {});
    int concrete = m.Bitmap(wreck ? "StoneBurnt" : "Stone");
    m.Box(t, {0, tower * 0.5f, 0}, {side * 0.5f, tower * 0.5f, side * 0.5f}, concrete);
  }
  m.Box(cross, {0, tower + 0.25f, 0}, {span * 0.5f, 0.15f, 0.25f}, skin);
  m.Box(cross, {0, tower + 0.25f, 0}, {0.25f, 0.15f, span * 0.5f}, skin);
  V3 pivot{0, tower + 0.5f, 0};
  int base = m.Node("Base_Grp", root, pivot);
  m.Box(base, pivot + V3{0, 0.5f, 0}, {0.6f, 0.5f, 0.8f}, skin);
  m.Box(base, pivot + V3{0, 1.2f, 1.0f}, {1.1f, 0.6f, 0.04f}, skin);  // shield
  // An intact gun points up at 45 degrees: a length of 4.9 puts the muzzle about 3.46 ahead of and
  // above the trunnion.
  AimedBarrel(m, base, pivot + V3{0, 1.2f, 0.2f}, wreck ? V3{0.3f, -0.2f, 1} : V3{0, 0.7f, 0.7f}, gun, 1.0f, 0.09f,
              metal);
  return m;
}

Model Building(const Params& p, bool destroyed) {
  Model m;
  std::string type = p.Text("type", "BUILDING");
  float w = p.Number("width", 30), h = p.Number("height", 35), d = p.Number("depth", 10);
  float body = p.Number("body_height", h * 0.5f);
  int wall = m.Bitmap(Skin(p, destroyed, "Stone"));
  int roof = m.Bitmap(destroyed ? "Rubble" : p.Text("roof", "RoofSlate"));
  int root = m.Node(type, -1, {});
  int walls = m.Node("Walls", root, {});
  float wh = destroyed ? body * 0.35f : body;
  m.Box(walls, {0, wh * 0.5f, 0}, {w * 0.5f, wh * 0.5f, d * 0.5f}, wall);
  int r = m.Node("Roof", root, {0, wh, 0});
  if (!destroyed) {
    // A ridge roof over the body.
    V3 a{-w * 0.5f, body, -d * 0.5f}, b{w * 0.5f, body, -d * 0.5f}, c{w * 0.5f, body, d * 0.5f},
        e{-w * 0.5f, body, d * 0.5f};
    V3 r0{-w * 0.5f, body + d * 0.45f, 0}, r1{w * 0.5f, body + d * 0.45f, 0};
    // The two slopes list their corners in mirrored order, so their windings are opposite; the
    // last argument gives the outward direction.
    m.Quad(r, a, b, r1, r0, roof, {0, 1, -1});
    m.Quad(r, e, c, r1, r0, roof, {0, 1, 1});
    m.Tri(r, a, e, r0, roof, {-1, 0, 0});
    m.Tri(r, b, c, r1, roof, {1, 0, 0});
  } else {
    m.Box(r, {0, wh + 0.5f, 0}, {w * 0.45f, 0.5f, d * 0.45f}, roof);
  }
  int towers = int(p.Number("towers", 2));
  for (int t = 0; t < towers; ++t) {
    // Two towers on a width of 30 stand at -15 and 15. One tower is centred, which also avoids
    // dividing by zero.
    float x = towers == 1 ? 0 : -w * 0.5f + w * float(t) / float(towers - 1);
    int n = m.Node(t == 0 ? "TowerLft" : "TowerRgt", root, {x, 0, 0});
    // The spire's tip is at "height": with 35 and a depth of 10 the shaft ends at 29 and the cone
    // covers the last 6. A ruin keeps a stump of half the body height, above its walls at 0.35.
    float th = destroyed ? body * 0.5f : h - d * 0.6f;
    m.Cylinder(n, {x, 0, 0}, {x, th, 0}, d * 0.35f, 8, wall);
    if (!destroyed) m.Cone(n, {x, th, 0}, {x, h, 0}, d * 0.42f, 8, roof);
  }
  return m;
}

Model Bridge(const Params& p, bool destroyed) {
  Model m;
  std::string type = p.Text("type", "BRIDGE");
  std::string style = p.Text("style", "stone");
  float l = p.Number("length", 55), h = p.Number("height", 10), w = p.Number("width", 7);
  int spans = int(p.Number("spans", 3));
  int pierBm = m.Bitmap(destroyed ? "StoneBurnt" : style == "wood" ? "Wood" : "Stone");
  // Style "mixed" gives a steel deck on stone piers.
  int deckBm = m.Bitmap(destroyed ? "Rubble" : style == "stone" ? "Stone" : style == "wood" ? "Wood" : "Steel");
  int root = m.Node(type, -1, {});
  // The deck runs along z; the gap of a destroyed bridge is its middle span.
  int deck = m.Node("Deck", root, {0, h, 0});
  float spanLen = l / float(spans);
  for (int s = 0; s < spans; ++s) {
    // Integer division picks the gap: span 1 of 3, span 2 of 4, and the whole deck when there is
    // just one span.
    if (destroyed && s == spans / 2) continue;
    float z0 = -l * 0.5f + spanLen * float(s), z1 = z0 + spanLen;
    // The deck is 1 thick with its top at "height"; the parapets stand 1 high on it.
    m.Box(deck, {0, h - 0.5f, (z0 + z1) * 0.5f}, {w * 0.5f, 0.5f, spanLen * 0.5f}, deckBm);
    for (int sign : {-1, 1})
      m.Box(deck, {float(sign) * (w * 0.5f - 0.2f), h + 0.5f, (z0 + z1) * 0.5f}, {0.2f, 0.5f, spanLen * 0.5f},
            style == "mixed" ? deckBm : pierBm);
  }
  int piers = m.Node("Piers", root, {});
  // Piers stand only where two spans meet, so numbering starts at 1 and the ends have none. Each
  // reaches from the ground to h - 1, the underside of the deck, and a destroyed bridge keeps them
  // all.
  for (int s = 1; s < spans; ++s) {
    float z = -l * 0.5f + spanLen * float(s);
    if (style == "wood") {
      for (int sign : {-1, 1})
        m.Box(piers, {float(sign) * w * 0.35f, h * 0.5f - 0.5f, z}, {0.25f, h * 0.5f - 0.5f, 0.25f}, pierBm);
    } else {
      m.Box(piers, {0, h * 0.5f - 0.5f, z}, {w * 0.5f, h * 0.5f - 0.5f, 1.2f}, pierBm);
    }
  }
  if (style == "mixed" && !destroyed) {
    // Steel trusses over the spans.
    int truss = m.Node("Truss", root, {0, h, 0});
    for (int s = 0; s < spans; ++s)
      for (int sign : {-1, 1}) {
        float z0 = -l * 0.5f + spanLen * float(s), z1 = z0 + spanLen;
        V3 a{float(sign) * w * 0.5f, h, z0}, b{float(sign) * w * 0.5f, h, z1};
        V3 top{float(sign) * w * 0.5f, h + 4.0f, (z0 + z1) * 0.5f};
        // Passing `top` twice folds the four-cornered plate into a triangle, 4 high over the
        // middle of the span.
        m.Plate(truss, a, b, top, top, deckBm);
      }
  }
  return m;
}

}  // namespace

// A kind not matched here, or none, builds a tank.
Model BuildVehicle(const Params& p, bool wreck) {
  std::string kind = p.Text("kind", "tank");
  if (kind == "truck") return Truck(p, wreck);
  if (kind == "flak") return Flak(p, wreck);
  if (kind == "artillery") return Artillery(p, wreck);
  return Tank(p, wreck);
}

Model BuildStructure(const Params& p, bool destroyed) {
  return p.Text("kind", "building") == "bridge" ? Bridge(p, destroyed) : Building(p, destroyed);
}

Model BuildTree(const Params& p, int level) {
  Model m;
  float h = p.Number("height", 18), r = p.Number("crown_radius", 3);
  int bitmap = m.Bitmap(p.Text("skin", "PineTree"));
  int root = m.Node(p.Text("type", "TREE"), -1, {});
  // The tree draw uses the first child of the root.
  int mesh = m.Node("PineMesh", root, {});
  // The far level is two crossed upright panels, 2 * r wide and the full height.
  if (level >= 2) {
    m.Plate(mesh, {-r, 0, 0}, {r, 0, 0}, {r, h, 0}, {-r, h, 0}, bitmap);
    m.Plate(mesh, {0, 0, -r}, {0, 0, r}, {0, h, r}, {0, h, -r}, bitmap);
    return m;
  }
  int sides = level == 0 ? 8 : 5;
  // The trunk ends at 0.3 of the height, inside the lowest cone, which starts at 0.2, so no gap
  // shows between them.
  m.Cylinder(mesh, {0, 0, 0}, {0, h * 0.3f, 0}, r * 0.12f, sides, bitmap);
  int tiers = level == 0 ? 3 : 2;
  for (int t = 0; t < tiers; ++t) {
    // Each tier starts 0.25 of the height higher, is a quarter of `r` narrower and rises through
    // 0.7 of what remains above it. For a height of 18 the tiers run from 3.6 to 13.68, 8.1 to
    // 15.03 and 12.6 to 16.38, overlapping each other.
    float y0 = h * (0.2f + 0.25f * float(t)), rr = r * (1.0f - 0.25f * float(t));
    m.Cone(mesh, {0, y0, 0}, {0, y0 + h * (0.8f - 0.25f * float(t)) * 0.7f, 0}, rr, sides, bitmap);
  }
  return m;
}

}  // namespace modelgen
