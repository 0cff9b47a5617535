// Figures of the resource index: mounting an archive of many members, and
// finding and loading one member by name (the name index compares the
// 30-bit key of the first five characters before the name).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arkpress/SQS.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"

namespace {

std::filesystem::path MakeArchive(int members) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vh_res_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> file = arkpress::encodeSQSHeader(members);
  int32_t offset = int32_t(16 + 48 * members);
  for (int i = 0; i < members; ++i) {
    arkpress::SQSEntity e;
    e.name = "MISSION" + std::to_string(i) + ".MIS";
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
BENCHMARK(BM_MountArchive)->Arg(100)->Arg(5000);

void BM_LoadMember(benchmark::State& state) {
  InitMemoryPools();
  std::filesystem::path dir = MakeArchive(5000);
  MountResources(Pattern(dir).c_str());
  int i = 0;
  for (auto _ : state) {
    std::string name = "mission" + std::to_string(i++ % 5000) + ".mis";
    int32_t size = 0;
    void* data = LoadResource(name.c_str(), &size, nullptr, 1);
    benchmark::DoNotOptimize(data);
    FreeBlock(data);
  }
  UnmountAllResources();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadMember);

void BM_FindItem(benchmark::State& state) {
  InitMemoryPools();
  std::filesystem::path dir = MakeArchive(5000);
  MountResources(Pattern(dir).c_str());
  ResourceQuery query{};
  int i = 0;
  for (auto _ : state) {
    std::snprintf(query.name, sizeof query.name, "MISSION%d.MIS", i++ % 5000);
    query.current = nullptr;
    benchmark::DoNotOptimize(FindResourceItem(&query));
  }
  UnmountAllResources();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FindItem);

}  // namespace

BENCHMARK_MAIN();
