// Figures of the resource index: mounting an archive of many members, and
// finding and loading one member by name (the name index compares the
// 30-bit key of the first five characters before the name). The members'
// names spread over many prefixes, as the game folder's do (missions,
// models, tiles, textures, sounds), and the timed loops look up names made
// before the clock starts.
//
// Each figure is measured in kRepetitions runs, the runs of all figures
// interleaved in random order, and printed as their mean, median, lowest
// and highest with the spread (standard deviation and its ratio to the mean).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arkpress/SQS.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"

namespace {

constexpr int kRepetitions = 9;

double Lowest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Highest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Repeated runs reported by their statistics only, the lowest and highest beside them.
void Repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("lowest", Lowest)
      ->ComputeStatistics("highest", Highest);
}

// Member i's name: one of a dozen prefixes of different lengths, then a
// number, then an extension.
std::string MemberName(int i) {
  static const char* const prefixes[] = {"MISSION", "P51", "B17G", "TILE_", "SKY", "FW190A", "TEX",
                                         "ME262", "SPITFIRE", "FLAK", "SND", "MAP"};
  static const char* const extensions[] = {".MIS", ".K7D", ".BMP", ".WAV"};
  return std::string(prefixes[i % 12]) + std::to_string(i / 12) + extensions[(i / 12) % 4];
}

// The names of `count` members in a scattered order, lower-cased as the
// game asks for them.
std::vector<std::string> LookupNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    std::string name = MemberName((i * 7919) % count);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  return names;
}

std::filesystem::path MakeArchive(int members) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vh_res_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> file = arkpress::encodeSQSHeader(members);
  int32_t offset = int32_t(16 + 48 * members);
  for (int i = 0; i < members; ++i) {
    arkpress::SQSEntity e;
    e.name = MemberName(i);
    e.unpackedSize = e.storedSize = 64;
    e.offset = offset + 64 * i;
    uint8_t raw[48];
    arkpress::encodeSQSEntity(e, raw);
    file.insert(file.end(), raw, raw + 48);
  }
  file.resize(file.size() + size_t(64) * size_t(members), 'x');
  std::ofstream(dir / "bench.sqs", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                           std::streamsize(file.size()));
  return dir;
}

std::string Pattern(const std::filesystem::path& dir) {
  std::string s = "C:" + (dir / "*.sqs").string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

void BM_MountArchive(benchmark::State& state) {
  InitMemoryPools();
  std::filesystem::path dir = MakeArchive(int(state.range(0)));
  for (auto _ : state) {
    MountResources(Pattern(dir).c_str());
    state.PauseTiming();
    UnmountAllResources();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MountArchive)->Arg(100)->Arg(5000)->Apply(Repeated);

void BM_LoadMember(benchmark::State& state) {
  InitMemoryPools();
  std::filesystem::path dir = MakeArchive(5000);
  MountResources(Pattern(dir).c_str());
  const std::vector<std::string> names = LookupNames(5000);
  size_t i = 0;
  for (auto _ : state) {
    int32_t size = 0;
    void* data = LoadResource(names[i++ % names.size()].c_str(), &size, nullptr, 1);
    benchmark::DoNotOptimize(data);
    FreeBlock(data);
  }
  UnmountAllResources();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadMember)->Apply(Repeated);

void BM_FindItem(benchmark::State& state) {
  InitMemoryPools();
  std::filesystem::path dir = MakeArchive(5000);
  MountResources(Pattern(dir).c_str());
  std::vector<ResourceQuery> queries(5000);
  const std::vector<std::string> names = LookupNames(5000);
  for (size_t k = 0; k < queries.size(); ++k)
    std::snprintf(queries[k].name, sizeof queries[k].name, "%s", names[k].c_str());
  size_t i = 0;
  for (auto _ : state) {
    ResourceQuery& query = queries[i++ % queries.size()];
    query.current = nullptr;
    benchmark::DoNotOptimize(FindResourceItem(&query));
  }
  UnmountAllResources();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FindItem)->Apply(Repeated);

}  // namespace

// The runs of the figures interleave unless the command line says otherwise.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
