// Compresses and expands the same mixed data (model-like floats, text,
// bitmap-like pixels) with our codec and the packaged one (libstorm), and
// prints speed, compressed sizes and their ratios. Both sides run the same
// work: the same callback pair, an output buffer reserved before the clock
// starts, the check of the output after it stops.
//
//   dcl_bench [rounds]    (default 9)
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/rounds.h"
#include "platform/dcl/dcl.h"
#include "tests/support/dcl_corpora.h"

namespace {

using dclcorpus::BitmapLike;
using dclcorpus::Bytes;
using dclcorpus::ModelLike;
using dclcorpus::Pair;
using dclcorpus::TextLike;
using dclcorpus::WriteCb;

unsigned ReadCb(char* buf, unsigned* size, void* param) {
  auto* p = static_cast<Pair*>(param);
  size_t n = std::min<size_t>(*size, p->in->size() - p->at);
  if (n) std::memcpy(buf, p->in->data() + p->at, n);
  p->at += n;
  return static_cast<unsigned>(n);
}

// One call of either side through the same callback pair, into an output
// buffer reserved before the clock starts; the output is checked after.
using Coder = unsigned (*)(Pair* p, char* work, unsigned type);

unsigned OurImplode(Pair* p, char* work, unsigned type) {
  unsigned dict = 4096;
  return dcl::Implode(ReadCb, WriteCb, work, p, &type, &dict);
}
unsigned StormImplode(Pair* p, char* work, unsigned type) {
  unsigned dict = 4096;
  return implode(ReadCb, WriteCb, work, p, &type, &dict);
}
unsigned OurExplode(Pair* p, char* work, unsigned) { return dcl::Explode(ReadCb, WriteCb, work, p); }
unsigned StormExplode(Pair* p, char* work, unsigned) { return explode(ReadCb, WriteCb, work, p); }

// Seconds of one call (the best of `calls` calls, so one preempted call
// does not count), the output left in *out.
double Time(Coder coder, const Bytes& in, unsigned type, size_t reserve, std::vector<char>& work, Bytes* out,
            int calls) {
  double best = 1e30;
  for (int i = 0; i < calls; ++i) {
    Pair p(&in);
    p.out.reserve(reserve);
    auto start = std::chrono::steady_clock::now();
    coder(&p, work.data(), type);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    out->swap(p.out);
  }
  return best;
}

}  // namespace

// Implode and explode of each corpus through the callback interface on both
// sides, in interleaved rounds; the speed ratios are ours over libstorm's
// (above 1: ours is faster), with their lowest and highest round.
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 9;
  struct Corpus {
    const char* name;
    Bytes data;
    unsigned type;
  } corpora[] = {{"model", ModelLike(1 << 20), dcl::kBinary},
                 {"text", TextLike(1 << 20), dcl::kAscii},
                 {"bitmap", BitmapLike(1 << 20), dcl::kBinary}};
  std::vector<char> work(65536);
  std::printf("1 MB corpora, %d interleaved rounds, best of 3 calls a side a round, callback interface on both sides\n",
              rounds);
#if defined(VARNHOLD_SANITIZE)
  std::printf("(sanitizer build: figures are not representative)\n");
#endif
  std::printf("%-7s %11s %11s %7s %9s %9s %9s %9s\n", "data", "ours bytes", "storm bytes", "size", "imp MB/s",
              "storm", "exp MB/s", "storm");
  size_t oursTotal = 0, theirsTotal = 0;
  bool allOk = true;
  for (auto& c : corpora) {
    const double mb = static_cast<double>(c.data.size()) / 1e6;
    Bytes ours, theirs, back, theirBack;
    bench_rounds::Rounds imp, exp;
    // The two sides compress the same input and expand the same stream
    // (ours, which both read).
    imp.Run(rounds, [&] { return Time(OurImplode, c.data, c.type, c.data.size(), work, &ours, 3); },
            [&] { return Time(StormImplode, c.data, c.type, c.data.size(), work, &theirs, 3); });
    exp.Run(rounds, [&] { return Time(OurExplode, ours, 0, c.data.size(), work, &back, 3); },
            [&] { return Time(StormExplode, ours, 0, c.data.size(), work, &theirBack, 3); });
    // Ours into a caller's buffer, as the resource manager expands members
    // (the packaged library has no such form).
    Bytes into(c.data.size());
    double intoBest = 1e30;
    size_t produced = 0;
    for (int r = 0; r < 3 * rounds; ++r) {
      auto start = std::chrono::steady_clock::now();
      dcl::ExplodeInto(ours.data(), ours.size(), into.data(), into.size(), &produced);
      intoBest = std::min(intoBest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const bool ok = back == c.data && theirBack == c.data && into == c.data;
    allOk = allOk && ok;
    oursTotal += ours.size();
    theirsTotal += theirs.size();
    std::printf("%-7s %11zu %11zu %7.4f %9.1f %9.1f %9.1f %9.1f%s\n", c.name, ours.size(), theirs.size(),
                static_cast<double>(ours.size()) / static_cast<double>(theirs.size()),
                mb / bench_rounds::Median(imp.a), mb / bench_rounds::Median(imp.b), mb / bench_rounds::Median(exp.a),
                mb / bench_rounds::Median(exp.b), ok ? "" : "  ROUND TRIP FAILED");
    // Times, so storm over ours is our speed-up.
    bench_rounds::Rounds impSpeed{imp.b, imp.a}, expSpeed{exp.b, exp.a};
    std::string label = std::string(c.name) + " implode speed, ours / storm";
    impSpeed.PrintRatio(label.c_str());
    label = std::string(c.name) + " explode speed, ours / storm";
    expSpeed.PrintRatio(label.c_str());
    std::printf("%s explode into a buffer (ours): %.1f MB/s\n", c.name, mb / intoBest);
  }
  std::printf("total size ratio (ours / storm): %.4f\n",
              static_cast<double>(oursTotal) / static_cast<double>(theirsTotal));
  return allOk ? 0 : 1;
}
