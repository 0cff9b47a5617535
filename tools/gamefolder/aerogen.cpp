// aerogen: the aerodynamic data files of the aircraft types, computed from a
// few public figures per type (data/tables/aircraft.txt).
//
//   aerogen <aircraft.txt> <output folder>
//
// Writes <NAME>_aero.txt per type: the keys the entity-data reader knows,
// each followed by its values as decimal tokens. Units: feet, square feet,
// slugs, slug ft^2, mph. The coefficient tables are body-axis coefficients
// (X forward, Z down: CZ is negative when the wing lifts), one value per
// angle-of-attack breakpoint -10, -5 .. 45 degrees (the CM tables at -6, -3
// .. 27 degrees):
//   CX, CZ, CM   5 tables for elevator -24, -12, 0, 12, 24 degrees
//   CxFlap/CzFlap 6 increment tables for flaps 0, 16.7, 33.4 .. 83.5 degrees
//   CLB, CNB     7 tables for |sideslip| 0, 5 .. 30 degrees
//   CLda .. CNrdr 7 tables for sideslip -30, -20 .. 30 degrees, per unit of
//                normalised control (full aileron 20, full rudder 25 degrees)
// Lift follows the finite-wing lift slope up to CLmax, then falls toward the
// flat-plate value; drag is the polar CD0 + CL^2 / (pi e AR) plus separation
// drag past the stall; the pitching moment falls with alpha (stable) and
// breaks nose-down at the stall.
//   .prop    advance ratio 0 .. 3 and propeller efficiency (best from 0.5
//            to 1.5, where the aircraft fly)
//   .engine  altitude 0 .. 30000 ft and the horsepower of one piston engine
//            at full throttle (a jet: the fraction of sea-level thrust): the
//            rated power at sea level falling by a fifth to the
//            full-throttle height (the supercharger's work), then with air
//            density
//   .casKI   indicated and calibrated airspeed, mph
//   .Cdamp   the inertia coefficients c1..c9 of the rigid-body rate
//            equations (no product of inertia)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kG = 32.17;

struct Type {
  std::string name;
  double S, b, chord, weight, length, propD, rpm;
  int kind;
  double critAlt, clMax, cd0, e, cm0, cmAlpha, cmDelta, aileron, cmq;
  double elv[2], ail[2], rud[2];
  double hp;  // rated horsepower of one piston engine
};

double Smooth(double t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return t * t * (3 - 2 * t);
}

struct Polar {
  const Type& t;
  double ar, slope, alpha0 = -1.5;  // slope per degree
  explicit Polar(const Type& type) : t(type) {
    ar = t.b * t.b / t.S;
    slope = 2 * kPi * ar / (2 + std::sqrt(ar * ar + 4)) * kPi / 180.0;
  }
  double StallAlpha() const { return alpha0 + t.clMax / slope; }
  // The flow holds CLmax from the stall to the next 5-degree breakpoint of
  // the tables, so the tables (read by linear steps between breakpoints)
  // carry the wing's full maximum lift.
  double SeparationStart() const { return 5.0 * std::ceil(StallAlpha() / 5.0); }
  // 0 before the separation, rising to 1 ten degrees past it (either sign).
  double Separation(double alpha) const {
    double pos = Smooth((alpha - SeparationStart()) / 10.0);
    double neg = Smooth((alpha0 - 0.7 * t.clMax / slope - alpha) / 10.0);
    return pos > neg ? pos : neg;
  }
  double Lift(double alpha) const {
    double linear = slope * (alpha - alpha0);
    double cap = alpha > alpha0 ? t.clMax : -0.7 * t.clMax;
    if (std::fabs(linear) > std::fabs(cap)) linear = cap;
    double s = Separation(alpha);
    double plate = 1.05 * std::sin(2 * alpha * kPi / 180.0);
    return linear * (1 - s) + plate * s;
  }
  double Drag(double alpha, double cl) const {
    double a = alpha * kPi / 180.0;
    return t.cd0 + cl * cl / (kPi * t.e * ar) + 1.2 * std::sin(a) * std::sin(a) * Separation(alpha);
  }
};

double AlphaAt(int i) { return (i - 2) * 5.0; }

// Body axes from lift and drag.
double BodyX(double alpha, double cl, double cd) {
  double a = alpha * kPi / 180.0;
  return -cd * std::cos(a) + cl * std::sin(a);
}
double BodyZ(double alpha, double cl, double cd) {
  double a = alpha * kPi / 180.0;
  return -cl * std::cos(a) - cd * std::sin(a);
}

using Table = std::vector<double>;  // 12 values

void Put(std::FILE* f, const char* key, const std::vector<Table>& rows) {
  std::fprintf(f, "%s\n", key);
  for (const Table& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) std::fprintf(f, "%s%.5g", i ? " " : "  ", r[i]);
    std::fprintf(f, "\n");
  }
}

void PutValue(std::FILE* f, const char* key, double v) { std::fprintf(f, "%s %.6g\n", key, v); }

Table Constant(double v) { return Table(12, v); }

bool Write(const Type& t, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "aerogen: cannot write %s\n", path.c_str());
    return false;
  }
  Polar p(t);
  double mass = t.weight / kG;
  std::fprintf(f, "// %s: aerodynamic data made by aerogen from data/tables/aircraft.txt.\n", t.name.c_str());
  std::fprintf(f, "// Aspect ratio %.2f, lift slope %.4f per degree, stall at %.1f degrees.\n", p.ar, p.slope,
               p.StallAlpha());
  PutValue(f, ".S", t.S);
  PutValue(f, ".b", t.b);
  PutValue(f, ".cBar", t.chord);
  PutValue(f, ".weight", mass);
  PutValue(f, ".propD", t.propD);
  // Propeller efficiency over advance ratio J = V / (n D). The flight model
  // takes n from the engine's turns (no reduction gear), so a fighter
  // climbs near J = 0.4 and reaches its top speed near J = 1.0 to 1.2: the
  // constant-speed propeller keeps its best efficiency, about 0.85, over
  // that range, and has a usable static value for the take-off. Past
  // J = 1.5 (a steep dive) it falls away to windmilling at J = 3.
  Table j, eta;
  for (int i = 0; i <= 10; ++i) {
    double x = 0.3 * i;
    j.push_back(x);
    double y = 0.3 + 0.55 * (1 - std::exp(-x / 0.25));
    if (x > 1.5) y *= 1 - std::pow((x - 1.5) / 1.5, 2);
    eta.push_back(y < 0 ? 0 : y);
  }
  Put(f, ".prop", {j, eta});
  PutValue(f, ".maxRPM", t.rpm);
  Table alt, frac;
  for (int i = 0; i < 6; ++i) {
    double h = 6000.0 * i;
    auto sigma = [](double ft) { return std::pow(1 - 6.875e-6 * ft, 4.256); };
    double v = t.kind == 2 ? std::pow(sigma(h), 0.8) : h <= t.critAlt ? 1.0 - 0.2 * h / t.critAlt : 0.8 * std::pow(sigma(h) / sigma(t.critAlt), 1.1);
    alt.push_back(h);
    frac.push_back(t.kind == 2 ? v : v * t.hp);
  }
  Put(f, ".engine", {alt, frac});
  Table ias, cas;
  for (int i = 0; i < 8; ++i) {
    ias.push_back(100.0 * i);
    cas.push_back(100.0 * i * (1 - 0.012 * i / 7.0));
  }
  Put(f, ".casKI", {ias, cas});
  // Elevator families.
  const double elevators[5] = {-24, -12, 0, 12, 24};
  std::vector<Table> cx, cz, cm;
  for (double de : elevators) {
    Table x, z, m;
    for (int i = 0; i < 12; ++i) {
      double a = AlphaAt(i);
      double cl = p.Lift(a) + 0.006 * de;
      double cd = p.Drag(a, cl) + 0.00003 * de * de;
      x.push_back(BodyX(a, cl, cd));
      z.push_back(BodyZ(a, cl, cd));
      double am = (i - 2) * 3.0;
      double moment = t.cm0 + t.cmAlpha * am * kPi / 180.0 + t.cmDelta * de - 0.25 * p.Separation(am);
      m.push_back(moment);
    }
    cx.push_back(x);
    cz.push_back(z);
    cm.push_back(m);
  }
  Put(f, ".CX", cx);
  // Flap increments: lift up to 0.6 at 50 degrees, drag 0.0015 per degree.
  std::vector<Table> cxf, czf;
  for (int k = 0; k < 6; ++k) {
    double df = 16.7 * k;
    double dcl = 0.6 * std::sin(kPi / 2 * std::fmin(df, 50.0) / 50.0);
    double dcd = 0.0015 * df;
    Table x, z;
    for (int i = 0; i < 12; ++i) {
      double a = AlphaAt(i), keep = 1 - p.Separation(a);
      x.push_back(k ? BodyX(a, dcl * keep, dcd) : 0.0);
      z.push_back(k ? BodyZ(a, dcl * keep, dcd) : 0.0);
    }
    cxf.push_back(x);
    czf.push_back(z);
  }
  Put(f, ".CxFlap", cxf);
  PutValue(f, ".CYB", -0.02);
  PutValue(f, ".CYdr", 0.003);
  Put(f, ".CZ", cz);
  Put(f, ".CzFlap", czf);
  Put(f, ".CM", cm);
  // Lateral families.
  std::vector<Table> clb, cnb, clda, cnda, clrdr, cnrdr;
  for (int k = 0; k < 7; ++k) {
    double beta = 5.0 * k, side = -30.0 + 10.0 * k;
    Table lb, nb, la, na, lr, nr;
    for (int i = 0; i < 12; ++i) {
      double a = AlphaAt(i), s = p.Separation(a);
      lb.push_back(-0.0015 * beta * (1 + a / 30.0) * (1 - 0.5 * s));
      nb.push_back(0.0016 * beta * (1 - 0.6 * Smooth((a - 15) / 25.0)));
      double fade = (1 - 0.6 * s) * (1 - 0.2 * std::fabs(side) / 30.0);
      la.push_back(-t.aileron * fade);
      na.push_back(0.15 * t.aileron * fade * (1 + a / 20.0));
      lr.push_back(0.004 * (1 - 0.5 * s));
      nr.push_back(-0.03 * (1 - 0.5 * Smooth((a - 15) / 25.0)) * (1 - 0.2 * std::fabs(side) / 30.0));
    }
    clb.push_back(lb);
    cnb.push_back(nb);
    clda.push_back(la);
    cnda.push_back(na);
    clrdr.push_back(lr);
    cnrdr.push_back(nr);
  }
  Put(f, ".CLB", clb);
  Put(f, ".CLda", clda);
  Put(f, ".CLrdr", clrdr);
  Put(f, ".CNB", cnb);
  Put(f, ".CNda", cnda);
  Put(f, ".CNrdr", cnrdr);
  PutValue(f, ".VStabCL", 0);
  PutValue(f, ".VStabCN", 0);
  // Rate derivatives (the flight model replaces most with its own tables).
  Put(f, ".CXq", {Constant(-0.3)});
  Put(f, ".CYR", std::vector<Table>(7, Constant(0.88)));
  Put(f, ".CYP", std::vector<Table>(7, Constant(-0.05)));
  Put(f, ".Czq", {Constant(-12.0)});
  Put(f, ".CLR", std::vector<Table>(7, Constant(0.12)));
  PutValue(f, ".CLP", -0.375);
  PutValue(f, ".CMq", t.cmq);
  Put(f, ".CNR", std::vector<Table>(7, Constant(-0.38)));
  Put(f, ".CNP", std::vector<Table>(7, Constant(-0.05)));
  // Moments of inertia from radii of gyration: roll about the length axis
  // (Izz here), pitch about the lateral axis (Ixx), yaw about the vertical
  // axis (Iyy).
  double roll = mass * std::pow(0.25 * t.b / 2, 2);
  double pitch = mass * std::pow(0.38 * t.length / 2, 2);
  double yaw = mass * std::pow(0.39 * (t.b + t.length) / 4, 2);
  double gamma = roll * yaw;
  Table damp = {(pitch - yaw) * yaw / gamma, 0, yaw / gamma, 0, (yaw - roll) / pitch, 0, 1 / pitch,
                roll * (roll - pitch) / gamma, roll / gamma};
  Put(f, ".Cdamp", {damp});
  PutValue(f, ".Ixx", pitch);
  PutValue(f, ".Iyy", yaw);
  PutValue(f, ".Izz", roll);
  PutValue(f, ".Iprop", t.kind == 2 ? 0.0 : 0.05 * mass * std::pow(t.propD / 2, 2) / 10.0);
  std::fprintf(f, ".ELV %g %g\n.AIL %g %g\n.RUD %g %g\n", t.elv[0], t.elv[1], t.ail[0], t.ail[1], t.rud[0], t.rud[1]);
  bool ok = std::ferror(f) == 0;
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "aerogen: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: aerogen <aircraft.txt> <output folder>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "aerogen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream s(line);
    Type t;
    if (!(s >> t.name >> t.S >> t.b >> t.chord >> t.weight >> t.length >> t.propD >> t.rpm >> t.kind >>
          t.critAlt >> t.clMax >> t.cd0 >> t.e >> t.cm0 >> t.cmAlpha >> t.cmDelta >> t.aileron >> t.cmq >>
          t.elv[0] >> t.elv[1] >> t.ail[0] >> t.ail[1] >> t.rud[0] >> t.rud[1] >> t.hp) ||
        t.S <= 0 || t.b <= 0 || t.weight <= 0 || t.length <= 0 || t.e <= 0 || t.clMax <= 0) {
      std::fprintf(stderr, "aerogen: %s line %d is not an aircraft line\n", argv[1], number);
      return 1;
    }
    if (!Write(t, std::string(argv[2]) + "/" + t.name + "_aero.txt")) return 1;
  }
  return 0;
}
