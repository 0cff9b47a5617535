// Interleaved rounds of two measured sides: each round measures both (the
// order alternating from round to round, so warm-up, clock steps and load
// fall on both alike), and the ratio is reported as its median over the
// rounds with the lowest and highest round beside it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench_rounds {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Rounds {
  std::vector<double> a, b;  // one figure of each side per round

  // Runs `rounds` rounds of measureA() and measureB(), A first in even rounds.
  template <typename A, typename B>
  void Run(int rounds, A measureA, B measureB) {
    for (int r = 0; r < rounds; ++r) {
      if (r % 2 == 0) {
        a.push_back(measureA());
        b.push_back(measureB());
      } else {
        b.push_back(measureB());
        a.push_back(measureA());
      }
    }
  }
  std::vector<double> Ratios() const {
    std::vector<double> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) out.push_back(b[i] != 0.0 ? a[i] / b[i] : 0.0);
    return out;
  }
  double MedianRatio() const { return Median(Ratios()); }
  double LowestRatio() const {
    auto r = Ratios();
    return r.empty() ? 0.0 : *std::min_element(r.begin(), r.end());
  }
  double HighestRatio() const {
    auto r = Ratios();
    return r.empty() ? 0.0 : *std::max_element(r.begin(), r.end());
  }
  // "ratio <label>: median (lowest .. highest over n rounds)".
  void PrintRatio(const char* label) const {
    std::printf("ratio %s: %.3f  (%.3f .. %.3f over %zu rounds)\n", label, MedianRatio(), LowestRatio(),
                HighestRatio(), Ratios().size());
  }
};

}  // namespace bench_rounds
