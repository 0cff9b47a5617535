// Regions as lists of disjoint rectangles: enough for dirty areas and clips,
// which hold a few dozen rectangles at most.
#include <algorithm>

#include "platform/gdi/gdi.h"

namespace gdi {

// Does set arithmetic on pixel areas held as lists of rectangles whose right and bottom edges are
// exclusive. The list must stay free of empty and overlapping rectangles: Area and EqualsRect rely
// on it, and so does drawing that visits each clipped pixel once. Union and Subtract keep it so by
// splitting rectangles with Cut, while the Intersect methods keep the non-empty overlaps. Pieces
// are not merged again, so a region can hold more rectangles than its shape needs.
Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.Empty()) return {0, 0, 0, 0};
  return r;
}

namespace {

// The parts of a that lie outside b (up to four rectangles).
void Cut(const Rect& a, const Rect& b, std::vector<Rect>* out) {
  const Rect i = Intersect(a, b);
  if (i.Empty()) {
    out->push_back(a);
    return;
  }
  // The strips above and below take the full width and the side pieces only the rows between, so
  // none overlap. Cutting (2, 3, 5, 7) out of (0, 0, 10, 10) leaves areas 30, 30, 8 and 20, which
  // is 100 - 12.
  if (a.top < i.top) out->push_back({a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out->push_back({a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out->push_back({a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out->push_back({i.right, i.top, a.right, i.bottom});
}

}  // namespace

Region::Region(const Rect& rect) {
  if (!rect.Empty()) rects_.push_back(rect);
}

Rect Region::Box() const {
  if (rects_.empty()) return {0, 0, 0, 0};
  Rect b = rects_[0];
  for (const Rect& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool Region::Touches(const Rect& rect) const {
  for (const Rect& r : rects_)
    if (!gdi::Intersect(r, rect).Empty()) return true;
  return false;
}

int64_t Region::Area() const {
  int64_t a = 0;
  for (const Rect& r : rects_) a += int64_t(r.Width()) * r.Height();
  return a;
}

bool Region::EqualsRect(const Rect& rect) const {
  if (rect.Empty()) return rects_.empty();
  // The same bounding box is not enough, as the region may have holes. With disjoint rectangles,
  // an equal area as well means that the box is filled.
  const Rect b = Box();
  return b.left == rect.left && b.top == rect.top && b.right == rect.right && b.bottom == rect.bottom &&
         Area() == int64_t(rect.Width()) * rect.Height();
}

bool Region::Contains(int32_t x, int32_t y) const {
  for (const Rect& r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

void Region::Union(const Rect& rect) {
  if (rect.Empty()) return;
  // Trims the new rectangle by each one already held, and adds just what is left. With (0, 0, 10,
  // 10) present, adding (5, 0, 15, 10) appends (10, 0, 15, 10); a rectangle already covered runs
  // out of pieces and changes nothing.
  std::vector<Rect> pieces{rect}, next;
  for (const Rect& r : rects_) {
    next.clear();
    for (const Rect& p : pieces) Cut(p, r, &next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Union(const Region& other) {
  for (const Rect& r : other.rects_) Union(r);
}

void Region::Intersect(const Rect& rect) {
  std::vector<Rect> kept;
  for (const Rect& r : rects_) {
    const Rect i = gdi::Intersect(r, rect);
    if (!i.Empty()) kept.push_back(i);
  }
  rects_.swap(kept);
}

void Region::Intersect(const Region& other) {
  // Overlaps of two disjoint sets are disjoint themselves, so no trimming is needed.
  std::vector<Rect> kept;
  for (const Rect& r : rects_)
    for (const Rect& o : other.rects_) {
      const Rect i = gdi::Intersect(r, o);
      if (!i.Empty()) kept.push_back(i);
    }
  rects_.swap(kept);
}

void Region::Subtract(const Rect& rect) {
  if (rect.Empty()) return;
  std::vector<Rect> kept;
  for (const Rect& r : rects_) Cut(r, rect, &kept);
  rects_.swap(kept);
}

void Region::Subtract(const Region& other) {
  for (const Rect& r : other.rects_) Subtract(r);
}

void Region::Offset(int32_t dx, int32_t dy) {
  // Moving all rectangles by the same amount keeps them disjoint.
  for (Rect& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

}  // namespace gdi
