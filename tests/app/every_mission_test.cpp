// Every mission the game folder carries (single missions, the front end's
// quick flight and war-room missions, the campaigns' missions, the network
// mission, the museum's test flights) flown by the real program for a
// minute of game time on each 3D back end. The fixed frame step lets the
// flight run faster than real time; under the sanitizers a leak or a bad
// access makes the exit code non-zero. One case per mission and back end,
// so ctest runs them side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/game_install.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;

struct Mission {
  std::string folder;  // "missions" or "campaigns"
  std::string file;
};
void PrintTo(const Mission& m, std::ostream* out) { *out << m.folder << "/" << m.file; }

// The game time after which the mission ends itself: the earliest time
// check of a trigger that ends the flight, or 0 when none does.
float OwnEndTime(const std::string& text) {
  float earliest = 0.0f;
  size_t at = 0;
  while ((at = text.find(".Trigger", at)) != std::string::npos) {
    const size_t end = text.find(".EndTrigger", at);
    const std::string trigger = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const size_t time = trigger.find(".TIME");
    if (trigger.find(".ENDSIM") == std::string::npos || time == std::string::npos) continue;
    const float t = std::strtof(trigger.c_str() + time + 5, nullptr);
    if (t > 0.0f && (earliest == 0.0f || t < earliest)) earliest = t;
  }
  return earliest;
}

// The game folder's missions, in name order: what the program could be
// asked to fly.
std::vector<Mission> GameMissions() {
  std::vector<Mission> found;
  for (const char* folder : {"missions", "campaigns"}) {
    const fs::path dir = fs::path(VARNHOLD_GAME_DIR) / "data" / folder;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".mis" || ext == ".tst" || ext == ".mpm") found.push_back({folder, entry.path().filename().string()});
    }
  }
  std::sort(found.begin(), found.end(), [](const Mission& a, const Mission& b) { return a.file < b.file; });
  return found;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EveryMission : public ::testing::TestWithParam<std::tuple<char, Mission>> {
 protected:
  void SetUp() override {
    root = UniqueTempPath("vh_every_mission");
    MakeGameInstall(root, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
    // The board library and the loose files beside the program.
    for (const auto& entry : fs::directory_iterator(fs::path(VARNHOLD_GAME_DIR) / "bin"))
      fs::copy_file(entry.path(), root / "bin" / entry.path().filename(), fs::copy_options::skip_existing);
    // The sound banks, so the flight plays its sounds as a player's would.
    for (const auto& entry : fs::directory_iterator(fs::path(VARNHOLD_GAME_DIR) / "data"))
      if (entry.path().extension() == ".elb") fs::create_symlink(entry.path(), root / "data" / entry.path().filename());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  RunResult Run(const std::string& environment, const std::string& arguments) {
    return RunCommand("cd '" + (root / "bin").string() + "' && " + environment +
                      " VARNHOLD_TRACE=1 timeout 1200 ./varnhold " + arguments);
  }
  fs::path root;
};

TEST_P(EveryMission, FliesAMinuteAndEndsCleanly) {
  const auto& [api, mission] = GetParam();
  // The command line names missions by their ".mis" name: the others (and
  // the campaigns') are flown from the missions folder under one.
  std::string name = mission.file.substr(0, mission.file.rfind('.'));
  const fs::path source = fs::path(VARNHOLD_GAME_DIR) / "data" / mission.folder / mission.file;
  if (mission.folder != "missions" || mission.file.substr(mission.file.size() - 4) != ".mis") {
    name += "_flown";
    fs::copy_file(source, root / "data" / "missions" / (name + ".mis"));
  }
  // The first run writes the settings' defaults; then the case's back end.
  RunResult first = Run("VARNHOLD_EXIT_AFTER_FRAMES=2", "");
  ASSERT_EQ(first.status, 0) << first.output;
  std::string ini = Slurp(root / "bin" / "vrn.ini");
  const std::string key = ".API                     ";
  const size_t at = ini.find(key);
  ASSERT_NE(at, std::string::npos) << ini;
  ini[at + key.size()] = api;
  std::ofstream(root / "bin" / "vrn.ini", std::ios::binary) << ini;

  const RunResult run = Run("VARNHOLD_FIXED_STEP=0.05 VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS=60", "-M" + name);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("No 3D device"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("could not be read"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(name + ".mis:"), std::string::npos) << run.output;  // the reader's complaints
  EXPECT_NE(run.output.find("varnhold: EnterFlightMode"), std::string::npos) << run.output;
  // A whole minute flown, or the mission flown to the end its own trigger
  // gives it (the campaigns' short samples) and left through its results.
  const float ownEnd = OwnEndTime(Slurp(source));
  const int flown = ownEnd > 0.0f && ownEnd < 60.0f ? int(ownEnd) / 10 * 10 : 60;
  if (flown > 0)
    EXPECT_NE(run.output.find("varnhold: FlightTime " + std::to_string(flown) + "\n"), std::string::npos) << run.output;
  if (flown < 60) EXPECT_NE(run.output.find("varnhold: LeaveFlightMode"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("varnhold: End"), std::string::npos) << run.output;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<char, Mission>>& info) {
  static const char* kApi[] = {"Direct3D", "Glide", "OpenGL"};
  std::string name = std::string(kApi[std::get<0>(info.param) - '0']) + "_" + std::get<1>(info.param).file;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(GameFolder, EveryMission,
                         ::testing::Combine(::testing::Values('0', '1', '2'), ::testing::ValuesIn(GameMissions())),
                         CaseName);

}  // namespace
