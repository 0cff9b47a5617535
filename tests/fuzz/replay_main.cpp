// Replays a fuzz entry point over a folder of seed inputs.
//
// Each seed is run as it stands, then as every one of its first 256 prefixes
// (truncated input is the commonest real-world damage), then as 64 copies with
// a few bytes flipped by a fixed-seed generator, so every run sees the same
// inputs. Any crash, sanitizer report or hang fails the test.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

uint32_t NextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

void RunOne(const std::vector<uint8_t>& bytes) {
  // Copy into an exactly-sized heap block so ASan sees reads past the end.
  std::vector<uint8_t> copy(bytes);
  LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> seeds;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec)) {
    if (entry.is_regular_file()) seeds.push_back(entry.path());
  }
  if (ec || seeds.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", argv[1]);
    return 1;
  }
  std::sort(seeds.begin(), seeds.end());
  RunOne({});
  uint32_t state = 0x2545F491u;
  size_t runs = 1;
  for (const auto& path : seeds) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RunOne(seed);
    ++runs;
    for (size_t n = 0; n < seed.size() && n < 256; ++n) {
      RunOne(std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n)));
      ++runs;
    }
    for (int round = 0; round < 64 && !seed.empty(); ++round) {
      std::vector<uint8_t> mutated(seed);
      int flips = 1 + static_cast<int>(NextRandom(state) % 4);
      for (int f = 0; f < flips; ++f) {
        size_t at = NextRandom(state) % mutated.size();
        mutated[at] ^= static_cast<uint8_t>(1u << (NextRandom(state) % 8));
      }
      RunOne(mutated);
      ++runs;
    }
  }
  std::printf("%zu inputs from %zu seeds replayed\n", runs, seeds.size());
  return 0;
}
