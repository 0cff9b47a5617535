// Writes the stress mission of the frame-rate benchmark from its source
// (data/stress/stress_mission.txt): flights of each side in a grid, the two
// sides facing each other, each side patrolling the meeting point, the
// player leading the first flight.
//
//   stressgen <source> <mission file>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One "side" line of the source: five words split at white space, in this order, so no value can
// hold a space. Write copies them into the mission text as they stand.
struct Side {
  std::string side, type, loadOut, nation, callSign;
};

// The initial values stand for keys the source leaves out. The zero aircraft count and the empty
// side list are not usable defaults; Read refuses them at its end.
struct Source {
  int aircraft = 0, flight = 4;
  double x = 0, y = 0, z = 0, spacing = 500, apart = 9000;
  std::vector<Side> sides;
};

// Returns false at the first line it cannot use, with *error set and *s possibly half filled. Keys
// may come in any order; a repeated key overwrites its value, but a repeated "side" adds another
// side.
bool Read(const char* path, Source* s, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot open the source";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The comment is cut off before the words are read, so a line holding nothing else counts as
    // blank below.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    bool ok = true;
    if (key == "aircraft") {
      ok = static_cast<bool>(words >> s->aircraft) && s->aircraft > 0 && s->aircraft <= 400;
    } else if (key == "flight") {
      ok = static_cast<bool>(words >> s->flight) && s->flight >= 1 && s->flight <= 4;
    } else if (key == "centre") {
      // A stream converts to bool only explicitly, so the assignment needs the cast. Words after
      // the last value are ignored.
      ok = static_cast<bool>(words >> s->x >> s->y >> s->z);
    } else if (key == "spacing") {
      ok = static_cast<bool>(words >> s->spacing) && s->spacing > 0;
    } else if (key == "apart") {
      ok = static_cast<bool>(words >> s->apart) && s->apart > 0;
    } else if (key == "side") {
      Side side;
      ok = static_cast<bool>(words >> side.side >> side.type >> side.loadOut >> side.nation >> side.callSign);
      if (ok) s->sides.push_back(side);
    } else {
      ok = false;
    }
    if (!ok) {
      *error = "line " + std::to_string(number) + ": \"" + line + "\" is not understood";
      return false;
    }
  }
  // Checked after the loop because missing keys show only at the end of the source. Write indexes
  // sides[0] and sides[1], so exactly two are required.
  if (s->aircraft <= 0 || s->sides.size() != 2) {
    *error = "the source needs an aircraft count and two sides";
    return false;
  }
  return true;
}

void Place(std::ostream& out, const char* indent, double x, double y, double z, double yaw, double speed) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s.PositionX %.2f\n%s.PositionY %.2f\n%s.PositionZ %.2f\n%s.Yaw %.5f\n%s.Speed %.4f\n", indent, x,
                indent, y, indent, z, indent, yaw, indent, speed);
  out << text;
}

void Write(std::ostream& out, const Source& s) {
  out << ".Mission\t\t0.1\n\n.TimeNDate\n.Hour\t14\n.Minute\t0\n\n.Visibility  1\n.Revives  0\n.CDay  0\n\n";
  // Rounds up: 10 aircraft in flights of 4 give (10 + 3) / 4 = 3 flights, the last with 2 members.
  const int flights = (s.aircraft + s.flight - 1) / s.flight;
  const int perRow = 5;
  // Flights and aircraft draw from one tag sequence: flight 1 takes tag 1, its four members 2 to
  // 5, and the next flight 6.
  int tag = 1, made = 0;
  for (int f = 0; f < flights; ++f) {
    const int sideIndex = f % 2;
    const Side& side = s.sides[sideIndex];
    const int slot = f / 2;  // this flight's place in its side's grid
    const double toward = sideIndex == 0 ? 1.0 : -1.0;
    // Columns run from -2 to 2 about the centre: with a spacing of 500, x offsets of -1000 to
    // 1000.
    const double fx = s.x + (slot % perRow - perRow / 2) * s.spacing;
    // The first side stands at lower z with yaw 0, the second at higher z with yaw 180. Later rows
    // lie farther from the meeting point: with the defaults slot 0 is 4500 away and slot 5 is
    // 5000.
    const double fz = s.z - toward * (s.apart / 2 + (slot / perRow) * s.spacing);
    const double fy = s.y + (slot % 3) * 50.0;
    const double yaw = sideIndex == 0 ? 0.0 : 180.0;
    out << ".Aggregate\n.Type Flight\n.TagIdentifier " << tag++ << "\n";
    Place(out, "", fx, fy, fz, yaw, 110.0);
    out << ".Side = " << side.side << "\n.Nation\t " << side.nation << "\n.Info\n.SquadName " << side.callSign
        << " \n.EndSquadName \n.FlightName " << slot + 1 << " \n.EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n"
        << ".EndInfo\n";
    // made counts across all flights, so the last flight stops short when the total is reached.
    for (int m = 0; m < s.flight && made < s.aircraft; ++m, ++made) {
      out << ".Entity\n\t.TypeName " << side.type << "\n\t.TagIdentifier " << tag++ << "\n";
      if (made == 0)
        out << "\t.IsPlayer\n";
      else
        out << "\t.PlaneAI  0\n";
      // The waypoint number is the side's set, 1 or 2, and must match the sets written after the
      // flights.
      out << "\t.PlaneWayPoints\t" << sideIndex + 1 << "\n\t.Callsign  " << side.callSign << f + 1 << "_" << m + 1
          << "\n\t.FuelPercent \t 100.000000\n\t.Skill\tVeteran\n";
      // Members echelon back from the leader, 50 m apart.
      const double back = 50.0 * m;
      // The offset in z is away from the side's heading, so the third wingman is 150 to the side
      // and 150 behind on both sides.
      Place(out, "\t", fx + back, fy, fz - toward * back, yaw, 110.0);
      out << "\t.Pitch 0.00000\n\t.Roll 0.00000\n\t.Side = " << side.side << "\n\t.WeaponLoadOut  " << side.loadOut
          << "\n.EndEntity\n";
    }
    out << ".EndAggregate\n";
  }
  // Both sets hold the same point, one set for each side.
  for (int set = 1; set <= 2; ++set) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "\n.WayPoint\n.Set  %d\n.ID  1\n.Posx  %.0f\n.Posy  %.0f\n.Posz  %.0f\n.Type \tLocation\n"
                  ".TargetSpeed \t130.0\n.TargetID   0\n.Action \tCAP\n.ActionInfo\n.Radius\t\t4000\n.Time\t\t\t600\n"
                  ".Altitude\t\t%.0f\n.EndActionInfo\n.Notes\n\n.EndNotes\n.EndWayPoint\n",
                  set, s.x, s.y, s.z, s.y);
    out << text;
  }
  out << "\n.MissionSummary\n" << s.aircraft << " aircraft meet over the hills: the frame-rate benchmark's mission.\n"
      << ".EndMissionSummary\n.EndMission\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: stressgen <source> <mission file>\n");
    return 2;
  }
  Source source;
  std::string error;
  if (!Read(argv[1], &source, &error)) {
    std::fprintf(stderr, "stressgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // The mission is composed in memory before any file is opened.
  std::ostringstream text;
  Write(text, source);
  // Written whole or not at all: a half-written mission is never left.
  const std::string temporary = std::string(argv[2]) + ".part";
  {
    // Binary mode keeps the line ends as written on Windows too. The block closes the stream
    // before the rename.
    std::ofstream out(temporary, std::ios::binary);
    out << text.str();
    // Output is buffered, so a failed write may show only at the flush.
    if (!out.flush()) {
      std::fprintf(stderr, "stressgen: cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "stressgen: cannot write %s\n", argv[2]);
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
