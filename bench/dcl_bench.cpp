// Compresses and expands the same mixed data (model-like floats, text,
// bitmap-like pixels) with our codec and the packaged one (libstorm), and
// prints speed, compressed sizes and their ratios.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dcl/dcl.h"
#include "tests/support/dcl_corpora.h"

namespace {

using dclcorpus::Bytes;
using dclcorpus::Next;
using dclcorpus::Pair;
using dclcorpus::WriteCb;

Bytes ModelLike(size_t n) {
  Bytes b;
  uint32_t s = 1;
  while (b.size() < n) {
    float v[10] = {static_cast<float>(Next(s) % 4000) * 0.01f, static_cast<float>(Next(s) % 900) * 0.1f,
                   static_cast<float>(Next(s) % 4000) * -0.01f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                   static_cast<float>(Next(s) % 256) / 256.0f, static_cast<float>(Next(s) % 256) / 256.0f};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(v);
    b.insert(b.end(), p, p + sizeof v);
  }
  b.resize(n);
  return b;
}

Bytes TextLike(size_t n) {
  static const char* words[] = {".Entity ", "Flight ", "waypoint ", "1200.0 ", "altitude ", "// escort\n",
                                "Rhine ", "bridge ", "P-51 ", "Bf 109 ", "0.25 ", ".EndEntity\n"};
  std::string t;
  uint32_t s = 2;
  while (t.size() < n) t += words[Next(s) % 12];
  t.resize(n);
  return Bytes(t.begin(), t.end());
}

Bytes BitmapLike(size_t n) {
  Bytes b(n);
  uint32_t s = 3;
  for (size_t i = 0; i < n; ++i) {
    size_t x = i % 256, y = i / 256;
    b[i] = static_cast<uint8_t>((x / 16 + y / 16) % 7 * 30 + (Next(s) % 17 == 0 ? Next(s) % 4 : 0));
  }
  return b;
}

unsigned ReadCb(char* buf, unsigned* size, void* param) {
  auto* p = static_cast<Pair*>(param);
  size_t n = std::min<size_t>(*size, p->in->size() - p->at);
  if (n) std::memcpy(buf, p->in->data() + p->at, n);
  p->at += n;
  return static_cast<unsigned>(n);
}

template <typename F>
double Seconds(int rounds, F&& f) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

}  // namespace

int main() {
  struct Corpus {
    const char* name;
    Bytes data;
    unsigned type;
  } corpora[] = {{"model", ModelLike(1 << 20), dcl::kBinary},
                 {"text", TextLike(1 << 20), dcl::kAscii},
                 {"bitmap", BitmapLike(1 << 20), dcl::kBinary}};
  const int rounds = 5;
  std::vector<char> work(65536);
  std::printf("%-7s %12s %12s %7s %10s %10s %10s %10s\n", "data", "ours bytes", "storm bytes", "ratio",
              "imp MB/s", "storm imp", "exp MB/s", "storm exp");
  size_t oursTotal = 0, theirsTotal = 0;
  for (auto& c : corpora) {
    double mb = static_cast<double>(c.data.size()) / 1e6;
    Bytes ours;
    double tImp = Seconds(rounds, [&] { dcl::ImplodeBuffer(c.data.data(), c.data.size(), c.type, 4096, ours); });
    Bytes theirs;
    double tStormImp = Seconds(rounds, [&] {
      Pair p(&c.data);
      unsigned type = c.type, dict = 4096;
      implode(ReadCb, WriteCb, work.data(), &p, &type, &dict);
      theirs.swap(p.out);
    });
    Bytes back;
    double tExp = Seconds(rounds, [&] { dcl::ExplodeBuffer(ours.data(), ours.size(), back); });
    bool ok = back == c.data;
    double tStormExp = Seconds(rounds, [&] {
      Pair p(&ours);
      explode(ReadCb, WriteCb, work.data(), &p);
      ok = ok && p.out == c.data;
    });
    oursTotal += ours.size();
    theirsTotal += theirs.size();
    std::printf("%-7s %12zu %12zu %7.4f %10.1f %10.1f %10.1f %10.1f%s\n", c.name, ours.size(), theirs.size(),
                static_cast<double>(ours.size()) / static_cast<double>(theirs.size()), mb / tImp, mb / tStormImp,
                mb / tExp, mb / tStormExp, ok ? "" : "  ROUND TRIP FAILED");
  }
  std::printf("total size ratio (ours / storm): %.4f\n",
              static_cast<double>(oursTotal) / static_cast<double>(theirsTotal));
  return 0;
}
