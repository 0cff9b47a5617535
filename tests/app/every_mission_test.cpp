// Every mission the game folder carries (single missions, the front end's
// quick flight and war-room missions, the campaigns' missions, the network
// mission, the museum's test flights) flown by the real program for a
// minute of game time on each 3D back end. The fixed frame step lets the
// flight run faster than real time; under the sanitizers a leak or a bad
// access makes the exit code non-zero. What the flight showed is read from
// the program's own count of it (frames presented, objects the scene drew,
// sound mixed through SDL's dummy driver), so a mission that loads and
// shows nothing fails. One case per mission and back end, so ctest runs
// them side by side; the program run whole flies a few of them at a time
// itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/flight_shown.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;

struct Mission {
  std::string folder;  // "missions" or "campaigns", or a folder of the tests' own data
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

using Case = std::tuple<char, Mission>;

std::string CaseName(const Case& c) {
  static const char* kApi[] = {"Direct3D", "Glide", "OpenGL"};
  std::string name = std::string(kApi[std::get<0>(c) - '0']) + "_" + std::get<1>(c).file;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (char api : {'0', '1', '2'})
    for (const Mission& m : GameMissions()) cases.push_back({api, m});
  return cases;
}

// One case's flight in a game installation of its own.
struct Flight {
  std::string name;     // the mission's name on the command line
  fs::path source;      // the mission file
  std::string problem;  // the back end was not the case's
  RunResult run;
};

Flight Fly(const Case& c) {
  const auto& [api, mission] = c;
  Flight f;
  const fs::path root = UniqueTempPath(("vh_every_mission_" + CaseName(c)).c_str());
  // A player's installation (as MakeGameInstall lays it out), the program
  // linked rather than copied: a copy's file, open for writing while
  // another case's flight starts, would be held open by that flight and
  // could not be run ("text file busy").
  fs::create_directories(root / "bin");
  fs::create_directories(root / "data" / "missions");
  for (const auto& entry : fs::directory_iterator(VARNHOLD_GAME_DIR))
    if (entry.path().extension() == ".sqi") fs::create_symlink(entry.path(), root / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(fs::path(VARNHOLD_GAME_DIR) / "data" / "missions"))
    if (entry.path().extension() == ".mis")
      fs::create_symlink(entry.path(), root / "data" / "missions" / entry.path().filename());
  std::error_code linked;
  fs::create_hard_link(VARNHOLD_PROGRAM, root / "bin" / "varnhold", linked);
  if (linked) {
    static std::mutex copying;
    std::lock_guard<std::mutex> lock(copying);
    fs::copy_file(VARNHOLD_PROGRAM, root / "bin" / "varnhold");
  }
  // The board library and the loose files beside the program; the sound
  // banks, so the flight plays its sounds as a player's would.
  for (const auto& entry : fs::directory_iterator(fs::path(VARNHOLD_GAME_DIR) / "bin"))
    fs::copy_file(entry.path(), root / "bin" / entry.path().filename(), fs::copy_options::skip_existing);
  for (const auto& entry : fs::directory_iterator(fs::path(VARNHOLD_GAME_DIR) / "data"))
    if (entry.path().extension() == ".elb") fs::create_symlink(entry.path(), root / "data" / entry.path().filename());
  auto run = [&](const std::string& environment, const std::string& arguments) {
    return RunCommand("cd '" + (root / "bin").string() + "' && " + environment +
                      " VARNHOLD_TRACE=1 timeout 1200 ./varnhold " + arguments);
  };
  // The command line names missions by their ".mis" name: the others (and
  // the campaigns') are flown from the missions folder under one.
  f.name = mission.file.substr(0, mission.file.rfind('.'));
  f.source = fs::path(mission.folder).is_absolute() ? fs::path(mission.folder) / mission.file
                                                    : fs::path(VARNHOLD_GAME_DIR) / "data" / mission.folder / mission.file;
  if (mission.folder != "missions" || mission.file.substr(mission.file.size() - 4) != ".mis") {
    f.name += "_flown";
    fs::copy_file(f.source, root / "data" / "missions" / (f.name + ".mis"));
  }
  // The case's back end; the program takes the defaults for the rest.
  std::ofstream(root / "bin" / "vrn.ini") << ".API " << api << "\n";
  // SDL's dummy sound driver: the mix runs and is counted, headless.
  f.run = run("SDL_AUDIODRIVER=dummy VARNHOLD_FIXED_STEP=0.05 VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS=60", "-M" + f.name);
  if (Slurp(root / "bin" / "vrn.ini").find(std::string(".API                     ") + api + "\n") == std::string::npos)
    f.problem = "the back end was not kept: " + Slurp(root / "bin" / "vrn.ini");
  std::error_code ec;
  fs::remove_all(root, ec);
  return f;
}

// The flights of every case that runs in this process, a few at a time
// from the first case on: one case under ctest flies alone, the whole
// program flies them side by side instead of one after the other.
class FlightPool {
 public:
  static FlightPool& Get() {
    static FlightPool pool;
    return pool;
  }
  Flight Wait(const Case& c) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::string name = CaseName(c);
    if (!flights_.count(name)) flights_[name] = std::async(std::launch::async, [c, this] {
      Slot slot(*this);
      return Fly(c);
    });
    std::shared_future<Flight> f = flights_[name];
    lock.unlock();
    return f.get();
  }

 private:
  FlightPool() {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    free_ = int(std::min(6u, cores / 2));
    std::set<std::string> selected;
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
      const ::testing::TestSuite* suite = unit->GetTestSuite(i);
      for (int j = 0; j < suite->total_test_count(); ++j) {
        const ::testing::TestInfo* info = suite->GetTestInfo(j);
        const std::string n = info->name();
        if (info->should_run() && n.find('/') != std::string::npos) selected.insert(n.substr(n.find('/') + 1));
      }
    }
    for (const Case& c : AllCases())
      if (selected.count(CaseName(c)))
        flights_[CaseName(c)] = std::async(std::launch::async, [c, this] {
          Slot slot(*this);
          return Fly(c);
        });
  }
  // A place among the flights running at once.
  struct Slot {
    explicit Slot(FlightPool& p) : pool(p) {
      std::unique_lock<std::mutex> lock(pool.slots_);
      pool.changed_.wait(lock, [&] { return pool.free_ > 0; });
      --pool.free_;
    }
    ~Slot() {
      std::lock_guard<std::mutex> lock(pool.slots_);
      ++pool.free_;
      pool.changed_.notify_one();
    }
    FlightPool& pool;
  };
  std::mutex mutex_, slots_;
  std::condition_variable changed_;
  int free_ = 1;
  std::map<std::string, std::shared_future<Flight>> flights_;
};

using flighttest::LastShown;
using flighttest::NotShown;

class EveryMission : public ::testing::TestWithParam<Case> {};

TEST_P(EveryMission, FliesAMinuteAndEndsCleanly) {
  const Flight f = FlightPool::Get().Wait(GetParam());
  const RunResult& run = f.run;
  EXPECT_TRUE(f.problem.empty()) << f.problem;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("No 3D device"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("could not be read"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(f.name + ".mis:"), std::string::npos) << run.output;  // the reader's complaints
  EXPECT_NE(run.output.find("varnhold: EnterFlightMode"), std::string::npos) << run.output;
  // A whole minute flown, or the mission flown to the end its own trigger
  // gives it (the campaigns' short samples) and left through its results.
  const float ownEnd = OwnEndTime(Slurp(f.source));
  const int flown = ownEnd > 0.0f && ownEnd < 60.0f ? int(ownEnd) / 10 * 10 : 60;
  if (flown > 0) {
    EXPECT_NE(run.output.find("varnhold: FlightTime " + std::to_string(flown) + "\n"), std::string::npos) << run.output;
  }
  if (flown < 60) {
    EXPECT_NE(run.output.find("varnhold: LeaveFlightMode"), std::string::npos) << run.output;
  }
  EXPECT_NE(run.output.find("varnhold: End"), std::string::npos) << run.output;
  // What the flight showed, up to its last ten seconds or its own end.
  if (flown > 0) {
    EXPECT_EQ(NotShown(LastShown(run.output), flown < 60 ? ownEnd : 60.0f), "") << run.output;
  }
}

// A mission of no aircraft, vehicles or objects loads, flies its minute and
// ends cleanly, as an empty world may: what it shows is what tells it from
// a mission, and the checks above find it empty.
TEST(EveryMissionChecks, FindNoPlayerShownInAFlightOfAnEmptyWorld) {
  const char* data = std::getenv("VARNHOLD_TEST_DATA");
  const Flight f = Fly({'2', Mission{(fs::path(data ? data : "tests/data") / "app").string(), "empty_world.mis"}});
  ASSERT_EQ(f.run.status, 0) << f.run.output;
  ASSERT_NE(f.run.output.find("varnhold: FlightTime 60\n"), std::string::npos) << f.run.output;
  // Frames are shown, of the ground, the sky and the fixed world (its
  // buildings, and the airfields' own traffic), and sound is mixed; no
  // player's aircraft or cockpit is ever drawn.
  const flighttest::FlightShown shown = LastShown(f.run.output);
  EXPECT_GE(shown.frames, 1200) << f.run.output;
  EXPECT_GT(shown.objectFrames, 0) << f.run.output;
  EXPECT_GT(shown.soundFrames, 0) << f.run.output;
  EXPECT_EQ(shown.playerFrames, 0) << f.run.output;
  EXPECT_NE(NotShown(shown, 60).find("the player's aircraft or cockpit shown in 0 of"), std::string::npos)
      << NotShown(shown, 60);
}

INSTANTIATE_TEST_SUITE_P(GameFolder, EveryMission,
                         ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

}  // namespace
