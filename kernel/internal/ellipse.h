// An ellipse as a set of pixels, and the walk over its rows that every curve is drawn from.
//
// An ellipse with radii a, b is the set of pixels (x, y) around its centre with
// (2x)^2 (2b+1)^2 + (2y)^2 (2a+1)^2 <= (2a+1)^2 (2b+1)^2; its outline is the pixels of that set
// with a 4-neighbour outside it. Row by row the set is one span, so a fill is a span per row and
// covers exactly its outline. The walker visits only the rows of the first quadrant whose mirror
// rows are inside the clip, stepping each row's half-width from the last by additions and
// measuring it afresh where it jumps, so huge radii cost what their visible rows cost.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "kernel/internal/kernel_state.h"

#pragma GCC visibility push(hidden)

namespace lumo::kernel {

// Big enough for (2a+1)^2 (2b+1)^2 at any radius the show can pass.
__extension__ using Wide = __int128;

struct Pixel {
  int64_t x = 0;
  int64_t y = 0;  // upwards from the centre
};

// The arithmetic is 64-bit while (2a+1)^2 (2b+1)^2 fits, and 128-bit for bigger radii.
template <typename Number>
struct EllipseRegion {
  int64_t a = 0;
  int64_t b = 0;
  Number a2 = 1;  // (2a+1)^2
  Number b2 = 1;  // (2b+1)^2
  Number ab = 1;

  EllipseRegion(int64_t xRadius, int64_t yRadius) : a(xRadius), b(yRadius) {
    a2 = Number{2 * a + 1} * (2 * a + 1);
    b2 = Number{2 * b + 1} * (2 * b + 1);
    ab = a2 * b2;
  }

  bool Inside(int64_t x, int64_t y) const {
    return Number{4} * x * x * b2 + Number{4} * y * y * a2 <= ab;
  }

  // The largest x with (x, y) inside, or -1 when the row is outside the ellipse.
  int64_t HalfWidth(int64_t y) const {
    if (y < 0) y = -y;
    if (y > b) return -1;
    // The room is positive for every row up to b, so truncation is the floor.
    const double room = static_cast<double>(ab - Number{4} * y * y * a2);
    auto x = static_cast<int64_t>(std::sqrt(room / (4.0 * static_cast<double>(b2))));
    x = std::clamp<int64_t>(x, 0, a);
    while (x < a && Inside(x + 1, y)) ++x;
    while (x > 0 && !Inside(x, y)) --x;
    return x;
  }

  // How far (x, y) is inside: ab - 4x^2 b2 - 4y^2 a2, not negative exactly when Inside(x, y).
  Number Room(int64_t x, int64_t y) const {
    return ab - Number{4} * x * x * b2 - Number{4} * y * y * a2;
  }

  // The leftmost outline pixel of row y >= 0 in the first quadrant (the rightmost is HalfWidth).
  int64_t RowStart(int64_t y) const { return std::min(HalfWidth(y), HalfWidth(y + 1) + 1); }
};

// The half-widths of successive rows going up from the centre. Room(x, y) changes by a sum that
// is itself a running count when y or x steps by one, so a row costs a few additions; a row
// that narrows by many pixels at once is measured directly, so a huge ellipse costs no more than
// its visible rows.
template <typename Region>
struct RowWalker {
  using Number = std::remove_cvref_t<decltype(std::declval<Region>().ab)>;
  static constexpr int kMostSteps = 16;

  // The walker keeps its own copies of the numbers it steps with: the rasterisers store bytes,
  // which the compiler must assume may change anything reached through a reference.
  const Region& region;
  const int64_t top;        // b, the last row inside
  const Number upCostStep;  // 8 a2
  const Number inGainStep;  // 8 b2
  int64_t y;
  int64_t x;      // HalfWidth(y)
  Number room;    // Room(x, y)
  Number upCost;  // Room(x, y) - Room(x, y + 1) = 4 a2 (2y + 1)
  Number inGain;  // Room(x - 1, y) - Room(x, y) = 4 b2 (2x - 1)

  RowWalker(const Region& r, int64_t row)
      : region(r),
        top(r.b),
        upCostStep(Number{8} * r.a2),
        inGainStep(Number{8} * r.b2),
        y(row),
        x(r.HalfWidth(row)) {
    room = x < 0 ? Number{-1} : r.Room(x, y);
    upCost = Number{4} * r.a2 * (2 * y + 1);
    inGain = Number{4} * r.b2 * (2 * x - 1);
  }

  void Up() {
    room -= upCost;
    upCost += upCostStep;
    ++y;
    if (y > top) {
      x = -1;
      return;
    }
    // x = 0 is inside every row up to b, so the steps stop there at the latest.
    for (int step = 0; room < 0 && step < kMostSteps; ++step) {
      room += inGain;
      inGain -= inGainStep;
      --x;
    }
    if (room < 0) [[unlikely]] {
      x = region.HalfWidth(y);
      room = region.Room(x, y);
      inGain = Number{4} * region.b2 * (2 * x - 1);
    }
  }
};

// Visits the first-quadrant rows y of [first, last] as visit(y, lo, hi): hi the half-width of
// the row, lo its leftmost outline pixel.
template <typename Region, typename Visit>
void WalkQuadrant(const Region& region, int64_t first, int64_t last, Visit&& visit) {
  RowWalker<Region> rows(region, first);
  for (int64_t y = first; y <= last; ++y) {
    const int64_t hi = rows.x;
    rows.Up();
    visit(y, std::min(hi, rows.x + 1), hi);
  }
}

// The first-quadrant rows whose upper or lower mirror row lies in [clipTop, clipBottom].
inline bool VisibleRows(int64_t cy, int64_t b, const ClipRect& clip, int64_t& first,
                        int64_t& last) {
  const int64_t upperLo = std::max<int64_t>(0, cy - clip.y2);
  const int64_t upperHi = std::min<int64_t>(b, cy - clip.y1);
  const int64_t lowerLo = std::max<int64_t>(0, clip.y1 - cy);
  const int64_t lowerHi = std::min<int64_t>(b, clip.y2 - cy);
  const bool upper = upperLo <= upperHi;
  const bool lower = lowerLo <= lowerHi;
  if (!upper && !lower) return false;
  first = upper && lower ? std::min(upperLo, lowerLo) : (upper ? upperLo : lowerLo);
  last = upper && lower ? std::max(upperHi, lowerHi) : (upper ? upperHi : lowerHi);
  return true;
}

// The two regions every curve is drawn with: 64-bit below kNarrowLimit, where (2r+3)^4 stays
// below 2^63 even for the ring outside a thick outline, and 128-bit above.
inline constexpr int64_t kNarrowLimit = 20000;
using NarrowRegion = EllipseRegion<int64_t>;
using WideRegion = EllipseRegion<Wide>;

}  // namespace lumo::kernel

#pragma GCC visibility pop
