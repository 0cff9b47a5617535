// Palette pictures: median-cut palettes, the byte-code compressor, key
// frames and vector-quantised frames.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "tools/moviegen/moviegen.h"

namespace moviegen {

// The dimensions are widened to size_t before multiplying, so a large picture does not overflow
// 32-bit arithmetic. Every pixel starts out black.
RgbImage MakeImage(int32_t width, int32_t height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.assign(size_t(width) * size_t(height) * 3, 0);
  return image;
}

// Averages the squared error over all channel bytes together. If every byte is off by one, the
// mean is 1 and the result is about 48.1 dB.
double Psnr(const RgbImage& a, const RgbImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  // Leaves before the division below, which would otherwise have a zero error under it. Two empty
  // pictures end here as well.
  if (sum == 0) return 99.0;
  const double mse = sum / double(a.rgb.size());
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

RgbImage FromPixels16(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, const MoviePixelFormat& f) {
  RgbImage image = MakeImage(width, height);
  // Repeats the top bits of the value in the low bits, so full scale stays full scale. With 5
  // bits, 31 becomes 248 | 7 = 255, where a plain shift would stop at 248; with 6 bits the shifts
  // are 2 and 4.
  auto widen = [](uint32_t v, int bits) { return uint8_t(bits >= 8 ? v : (v << (8 - bits)) | (v >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0))); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint16_t p;
      // Rows are pitch bytes apart, which may be more than 2 * width. Copying the two bytes avoids
      // an unaligned read when the buffer or pitch is odd.
      std::memcpy(&p, pixels + size_t(y) * size_t(pitch) + 2 * size_t(x), 2);
      uint8_t* o = image.At(x, y);
      o[0] = widen((p >> f.redShift) & ((1u << f.redBits) - 1), f.redBits);
      o[1] = widen((p >> f.greenShift) & ((1u << f.greenBits) - 1), f.greenBits);
      o[2] = widen((p >> f.blueShift) & ((1u << f.blueBits) - 1), f.blueBits);
    }
  return image;
}

// ---- Byte-code compression: greedy longest matches through hash chains.

namespace {
// Output of the compressor together with its backlog of literals: bytes from literalStart up to
// the current position are passed over but not yet written. Whoever writes them must move
// literalStart on.
struct ByteCodeOut {
  std::vector<uint8_t> out;
  const uint8_t* data;
  size_t literalStart = 0;  // first literal not yet written

  // Writes pending literals in groups of 4 until fewer than 4 are left.
  void FlushLiterals(size_t upTo) {
    while (upTo - literalStart >= 4) {
      // 112 bytes is the longest run, giving command 0xFB; one group more would produce 0xFC,
      // which belongs to the closing command. With 118 bytes pending, this writes 112, then 4, and
      // leaves 2 for the next command to carry.
      const size_t n = std::min<size_t>((upTo - literalStart) / 4 * 4, 112);
      out.push_back(uint8_t(0xE0 | (n / 4 - 1)));
      out.insert(out.end(), data + literalStart, data + literalStart + n);
      literalStart += n;
    }
  }
};
}  // namespace

// Walks the input once, taking the longest match found at each position or else leaving the byte
// as a pending literal. Each match command also carries the 0 to 3 literals that FlushLiterals
// could not group. The header stores the size in 24 bits, high byte first, so the input must be
// shorter than 16777216 bytes.
std::vector<uint8_t> ByteCodeCompress(const uint8_t* data, size_t size) {
  ByteCodeOut w;
  w.data = data;
  w.out = {0x10, 0xFB, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
  // Both limits come from the longest command below: 17 bits of distance less one reach 131072,
  // and 10 bits of length less five reach 1028.
  constexpr size_t kWindow = 131072, kMaxRun = 1028;
  constexpr int kChain = 48;
  // head holds the latest position for each hash and prev the one before it with the same hash, so
  // a chain runs from near to far and ends at -1.
  std::vector<int32_t> head(1 << 16, -1), prev(size, -1);
  auto hash = [data](size_t i) { return (uint32_t(data[i]) * 2654435761u ^ uint32_t(data[i + 1]) << 8 ^ data[i + 2]) & 0xFFFF; };
  auto insert = [&](size_t i) {
    // The hash reads three bytes, so the last two positions are never entered. The search below
    // has the same guard.
    if (i + 2 >= size) return;
    const uint32_t h = hash(i);
    prev[i] = head[h];
    head[h] = int32_t(i);
  };
  size_t i = 0;
  while (i < size) {
    size_t bestLength = 0, bestDistance = 0;
    if (i + 2 < size) {
      // Position i is not in the chains yet, so every candidate lies before it and the distance is
      // at least 1. Different bytes can share a hash, which is why the length is measured from the
      // first byte.
      int32_t candidate = head[hash(i)];
      for (int k = 0; k < kChain && candidate >= 0 && i - size_t(candidate) <= kWindow; ++k) {
        const size_t c = size_t(candidate);
        size_t length = 0;
        const size_t limit = std::min(kMaxRun, size - i);
        while (length < limit && data[c + length] == data[i + length]) ++length;
        // Only a strictly longer match replaces the best one, so among equal lengths the nearest
        // wins, and short distances fit the smaller commands.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = i - c;
        }
        candidate = prev[c];
      }
    }
    // Which command can carry the match.
    const size_t d = bestDistance;
    // Kinds 1, 2 and 3 take 2, 3 and 4 bytes, tried from the cheapest. A short match that is too
    // far away stays literal: length 3 at distance 2000 fits none of them.
    int kind = 0;
    if (bestLength >= 3 && bestLength <= 10 && d <= 1024) kind = 1;
    else if (bestLength >= 4 && bestLength <= 67 && d <= 16384) kind = 2;
    else if (bestLength >= 5 && d <= kWindow) kind = 3;
    if (!kind) {
      insert(i);
      ++i;
      continue;
    }
    w.FlushLiterals(i);
    // At most 3 after the flush, so the count fits the two bits each command has for it.
    const size_t literals = i - w.literalStart;
    const size_t dm = d - 1;
    if (kind == 1) {
      // Distance 300, length 5 and one literal give dm = 299 = 0x12B, hence the bytes 0x29 and
      // 0x2B. The top bit stays clear, which sets this kind apart from the other commands.
      w.out.push_back(uint8_t(((dm >> 8) & 3) << 5 | (bestLength - 3) << 2 | literals));
      w.out.push_back(uint8_t(dm));
    } else if (kind == 2) {
      w.out.push_back(uint8_t(0x80 | (bestLength - 4)));
      w.out.push_back(uint8_t(literals << 6 | ((dm >> 8) & 0x3F)));
      w.out.push_back(uint8_t(dm));
    } else {
      const size_t rm = bestLength - 5;
      // Bit 4 is the top bit of the distance, bits 2 and 3 are the top of the length, and the low
      // bits are the literal count.
      w.out.push_back(uint8_t(0xC0 | ((dm >> 16) & 1) << 4 | ((rm >> 8) & 3) << 2 | literals));
      w.out.push_back(uint8_t(dm >> 8));
      w.out.push_back(uint8_t(dm));
      w.out.push_back(uint8_t(rm));
    }
    // The carried literals follow the command bytes and come before the match in the decoded data.
    w.out.insert(w.out.end(), data + w.literalStart, data + i);
    // Positions inside the match are entered too, so later matches can start in the middle of it.
    for (size_t k = 0; k < bestLength; ++k) insert(i + k);
    i += bestLength;
    w.literalStart = i;
  }
  w.FlushLiterals(size);
  // The closing command is written even with no literals left; empty input gives the five header
  // bytes and 0xFC.
  w.out.push_back(uint8_t(0xFC | (size - w.literalStart)));
  w.out.insert(w.out.end(), data + w.literalStart, data + size);
  return w.out;
}

// ---- Palettes.

namespace {
struct Box {
  std::vector<uint32_t> colours;  // 15-bit colours with their counts
};
// Keeps the top five bits of each channel, red highest: (255, 128, 0) becomes 32256. BuildPalette
// and MapToPalette must share this layout, since both index tables of 32768 entries with it.
uint32_t Key15(const uint8_t* p) { return uint32_t(p[0] >> 3) << 10 | uint32_t(p[1] >> 3) << 5 | (p[2] >> 3); }
}  // namespace

// Boxes are formed from 15-bit colours, but the sums keep all 8 bits, so a palette entry is the
// true average of its pixels. The palette has room for 256 entries, so colours must not exceed
// that.
Palette BuildPalette(const std::vector<const RgbImage*>& images, int32_t colours) {
  std::vector<uint64_t> histogram(32768, 0);
  std::vector<std::array<uint64_t, 3>> sums(32768, {0, 0, 0});
  for (const RgbImage* image : images)
    for (size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
      const uint32_t k = Key15(&image->rgb[i]);
      ++histogram[k];
      for (int c = 0; c < 3; ++c) sums[k][size_t(c)] += image->rgb[i + size_t(c)];
    }
  std::vector<Box> boxes(1);
  for (uint32_t k = 0; k < 32768; ++k)
    if (histogram[k]) boxes[0].colours.push_back(k);
  auto channel = [](uint32_t k, int c) { return int((k >> (10 - 5 * c)) & 31); };
  while (int32_t(boxes.size()) < colours) {
    // Split the box with the widest channel range (weighted by pixels).
    int best = -1, bestChannel = 0;
    double bestScore = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].colours.size() < 2) continue;
      uint64_t pixels = 0;
      for (uint32_t k : boxes[b].colours) pixels += histogram[k];
      for (int c = 0; c < 3; ++c) {
        int lo = 31, hi = 0;
        for (uint32_t k : boxes[b].colours) {
          lo = std::min(lo, channel(k, c));
          hi = std::max(hi, channel(k, c));
        }
        const double score = double(hi - lo) * std::sqrt(double(pixels));
        if (score > bestScore) {
          bestScore = score;
          best = int(b);
          bestChannel = c;
        }
      }
    }
    // No score above zero means that no box holds two different colours, so the palette may end up
    // with fewer entries than asked for.
    if (best < 0) break;
    std::vector<uint32_t>& cs = boxes[size_t(best)].colours;
    std::sort(cs.begin(), cs.end(), [&](uint32_t a, uint32_t b) { return channel(a, bestChannel) < channel(b, bestChannel); });
    uint64_t total = 0, half = 0;
    for (uint32_t k : cs) total += histogram[k];
    size_t split = 0;
    while (split + 1 < cs.size() && (half += histogram[cs[split]]) < total / 2) ++split;
    ++split;
    Box other;
    other.colours.assign(cs.begin() + long(split), cs.end());
    cs.resize(split);
    boxes.push_back(std::move(other));
  }
  Palette palette;
  palette.count = int32_t(boxes.size());
  for (size_t b = 0; b < boxes.size(); ++b) {
    uint64_t n = 0, s[3] = {0, 0, 0};
    for (uint32_t k : boxes[b].colours) {
      n += histogram[k];
      for (int c = 0; c < 3; ++c) s[c] += sums[k][size_t(c)];
    }
    // A box without pixels, as when no images are given, becomes black instead of dividing by
    // zero.
    for (int c = 0; c < 3; ++c) palette.rgb[b][c] = uint8_t(n ? s[c] / n : 0);
  }
  return palette;
}

std::vector<uint8_t> MapToPalette(const RgbImage& image, Palette& palette) {
  // The table is built on the first call and kept in the palette, which is why the palette is not
  // const. After changing palette.rgb, clear nearest, or the old mapping stays in use.
  if (palette.nearest.empty()) {
    palette.nearest.resize(32768);
    for (uint32_t k = 0; k < 32768; ++k) {
      // Each 15-bit colour stands for a cell 8 values wide per channel, so its middle is compared:
      // 31 becomes 252. Between equally near entries the lower index wins.
      const int r = int((k >> 10) << 3 | 4), g = int(((k >> 5) & 31) << 3 | 4), b = int((k & 31) << 3 | 4);
      int best = 0, bestD = 1 << 30;
      for (int i = 0; i < palette.count; ++i) {
        const int dr = r - palette.rgb[i][0], dg = g - palette.rgb[i][1], db = b - palette.rgb[i][2];
        const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestD) {
          bestD = d;
          best = i;
        }
      }
      palette.nearest[k] = uint8_t(best);
    }
  }
  std::vector<uint8_t> indices(size_t(image.width) * size_t(image.height));
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = palette.nearest[Key15(&image.rgb[3 * i])];
  return indices;
}

std::vector<uint8_t> EncodeKeyFrame(const std::vector<uint8_t>& indices, int32_t width, int32_t height,
                                    const Palette& palette) {
  // A 12-byte header with little-endian 16-bit fields. The count needs both bytes, because 256
  // colours are stored as 0 and 1.
  std::vector<uint8_t> body = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 0, 0,
                               uint8_t(palette.count), uint8_t(palette.count >> 8), 0, 0, 0, 0};
  for (int i = 0; i < palette.count; ++i) body.insert(body.end(), palette.rgb[i], palette.rgb[i] + 3);
  const std::vector<uint8_t> picture = ByteCodeCompress(indices.data(), indices.size());
  body.insert(body.end(), picture.begin(), picture.end());
  return body;
}

// Codes the picture without loss in 4x4 blocks, each an index into a codebook of motion vectors,
// raw blocks and four-colour blocks. Width and height must be multiples of 4, and both pictures
// must hold width * height indices.
std::vector<uint8_t> EncodeVqFrame(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& current,
                                   int32_t width, int32_t height, int32_t searchRange) {
  std::vector<std::pair<int32_t, int32_t>> vectors;
  std::map<std::pair<int32_t, int32_t>, uint32_t> vectorIndex;
  std::vector<std::array<uint8_t, 16>> raw;
  std::vector<std::array<uint8_t, 8>> quads;
  std::map<std::array<uint8_t, 16>, uint32_t> rawIndex, quadIndex;
  struct Choice {
    int kind;  // 0 vector, 1 raw, 2 quad
    uint32_t index;
  };
  std::vector<Choice> choices;
  auto matches = [&](int bx, int by, int dx, int dy) {
    const int sx = bx + dx, sy = by + dy;
    // Source blocks must lie wholly inside the previous picture; this also keeps the comparison
    // within its buffer.
    if (sx < 0 || sy < 0 || sx + 4 > width || sy + 4 > height) return false;
    for (int r = 0; r < 4; ++r)
      if (std::memcmp(&current[size_t(by + r) * size_t(width) + size_t(bx)],
                      &previous[size_t(sy + r) * size_t(width) + size_t(sx)], 4) != 0)
        return false;
    return true;
  };
  // Changes only when a vector is found, so it survives blocks coded as raw or quad and carries
  // over from one row of blocks to the next.
  std::pair<int32_t, int32_t> lastVector{0, 0};
  for (int by = 0; by < height; by += 4)
    for (int bx = 0; bx < width; bx += 4) {
      bool found = false;
      std::pair<int32_t, int32_t> v{0, 0};
      // The vector of the block before first: neighbours tend to move alike.
      for (auto candidate : {std::pair<int32_t, int32_t>{0, 0}, lastVector}) {
        if (matches(bx, by, candidate.first, candidate.second)) {
          v = candidate;
          found = true;
          break;
        }
      }
      for (int dy = -searchRange; dy <= searchRange && !found; ++dy)
        for (int dx = -searchRange; dx <= searchRange && !found; ++dx)
          if (matches(bx, by, dx, dy)) {
            v = {dx, dy};
            found = true;
          }
      if (found) {
        lastVector = v;
        // Equal vectors share one entry, so a still picture needs just (0, 0). Raw and quad blocks
        // are shared the same way.
        auto it = vectorIndex.find(v);
        if (it == vectorIndex.end()) {
          it = vectorIndex.emplace(v, uint32_t(vectors.size())).first;
          vectors.push_back(v);
        }
        choices.push_back({0, it->second});
        continue;
      }
      std::array<uint8_t, 16> block;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) block[size_t(4 * r + c)] = current[size_t(by + r) * size_t(width) + size_t(bx + c)];
      std::vector<uint8_t> distinct(block.begin(), block.end());
      std::sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      if (distinct.size() <= 4) {
        auto it = quadIndex.find(block);
        if (it == quadIndex.end()) {
          std::array<uint8_t, 8> q{};
          // Missing colours are filled with the last one: 7 and 9 become 7, 9, 9, 9. The find
          // below returns the first hit, so a selector never points at the filling.
          for (size_t i = 0; i < 4; ++i) q[i] = distinct[std::min(i, distinct.size() - 1)];
          uint32_t w = 0;
          for (int p = 0; p < 16; ++p) {
            const uint32_t sel = uint32_t(std::find(q.begin(), q.begin() + 4, block[size_t(p)]) - q.begin());
            // Two bits per pixel, with the top left pixel in the highest pair.
            w |= sel << (2 * (15 - p));
          }
          std::memcpy(&q[4], &w, 4);
          it = quadIndex.emplace(block, uint32_t(quads.size())).first;
          quads.push_back(q);
        }
        choices.push_back({2, it->second});
      } else {
        auto it = rawIndex.find(block);
        if (it == rawIndex.end()) {
          it = rawIndex.emplace(block, uint32_t(raw.size())).first;
          raw.push_back(block);
        }
        choices.push_back({1, it->second});
      }
    }
  const size_t total = vectors.size() + raw.size() + quads.size();
  if (total > 4096 || vectors.size() > 65535) return {};
  // Finds the fewest bits that can number all entries, at least one: 5 entries need 3 bits, and
  // 4096 need 12.
  int bits = 1;
  while ((size_t(1) << bits) < total) ++bits;
  auto u16 = [](std::vector<uint8_t>& b, size_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  std::vector<uint8_t> body;
  u16(body, vectors.size());
  u16(body, raw.size());
  u16(body, quads.size());
  u16(body, size_t(bits));
  body.insert(body.end(), 4, 0);
  // 10-bit values, LSB first, padded to a multiple of 4 bytes.
  const size_t vectorBytes = ((20 * vectors.size() + 31) / 8) & ~size_t(3);
  std::vector<uint8_t> area(vectorBytes + 4, 0);
  for (size_t i = 0; i < 2 * vectors.size(); ++i) {
    // Horizontal part first, then vertical. The mask keeps ten bits of two's complement, so -1 is
    // stored as 1023 and searchRange must stay within 511.
    const uint32_t value = uint32_t(i & 1 ? vectors[i / 2].second : vectors[i / 2].first) & 0x3FF;
    for (int b = 0; b < 10; ++b)
      if (value >> b & 1) area[(10 * i + size_t(b)) / 8] |= uint8_t(1 << ((10 * i + size_t(b)) % 8));
  }
  body.insert(body.end(), area.begin(), area.begin() + long(vectorBytes));
  for (const auto& r : raw) body.insert(body.end(), r.begin(), r.end());
  for (const auto& q : quads) body.insert(body.end(), q.begin(), q.end());
  std::vector<uint8_t> indexBytes((choices.size() * size_t(bits) + 7) / 8 + 4, 0);
  size_t bit = 0;
  for (const Choice& c : choices) {
    // The three kinds share one numbering in the order their entries were written above. With 3
    // vectors and 2 raw blocks, the first quad is 5. The offsets are known only once all blocks
    // are chosen, hence the separate choices list.
    const uint32_t index = c.kind == 0 ? c.index
                           : c.kind == 1 ? uint32_t(vectors.size()) + c.index
                                         : uint32_t(vectors.size() + raw.size()) + c.index;
    for (int b = 0; b < bits; ++b, ++bit)
      if (index >> b & 1) indexBytes[bit / 8] |= uint8_t(1 << (bit % 8));
  }
  body.insert(body.end(), indexBytes.begin(), indexBytes.end());
  return body;
}

}  // namespace moviegen
