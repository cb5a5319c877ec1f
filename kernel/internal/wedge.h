// The wedge of an arc: the pixels whose direction from the centre lies between the arc's first
// and last pixels, and the spans it keeps of each row.
//
// The two half-planes that bound a wedge cross each row at x = (c y + k) / alpha, so as the
// ellipse walk moves a row at a time their limits step by additions too; a row never costs a
// division. A wedge wider than a half turn is the whole row minus the gap between its ends, so
// a row may hold two spans.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "kernel/arithmetic.h"
#include "kernel/internal/ellipse.h"

#pragma GCC visibility push(hidden)

namespace lumo::kernel {

// The pixels around the centre whose direction lies between the first and the last pixel of an
// arc, counter-clockwise.
struct Wedge {
  enum class Kind { Full, Convex, HalfPlane, Reflex, Single };
  Kind kind = Kind::Full;
  Pixel start;
  Pixel end;
};

// floor((c y + k) / d), d > 0, for rows y stepping by one in a fixed direction: the quotient and
// remainder move by the same amounts every row, so a row costs additions, not a division.
struct SteppedQuotient {
  int64_t quotient = 0;
  int64_t remainder = 0;  // 0 <= remainder < divisor
  int64_t quotientStep = 0;
  int64_t remainderStep = 0;
  int64_t divisor = 1;

  SteppedQuotient() = default;
  SteppedQuotient(int64_t c, int64_t k, int64_t d, int64_t y, int64_t dy) : divisor(d) {
    const int64_t numerator = c * y + k;
    quotient = FloorDiv(numerator, d);
    remainder = numerator - quotient * d;
    quotientStep = FloorDiv(c * dy, d);
    remainderStep = c * dy - quotientStep * d;
  }

  // Whether the remainder carries is as good as random from row to row, so it is worked out
  // without a branch.
  void Step() {
    remainder += remainderStep;
    const int64_t carry = static_cast<int64_t>(remainder >= divisor);
    quotient += quotientStep + carry;
    remainder -= divisor & -carry;
  }
};

// The x of a row that satisfy alpha x <= c y + k, as a bound that follows the rows.
struct RowLimit {
  int sign = 0;  // alpha's: an upper bound, a lower bound, or a test of the whole row
  SteppedQuotient bound;

  RowLimit() = default;
  RowLimit(int64_t alpha, int64_t c, int64_t k, int64_t y, int64_t dy)
      : sign(alpha > 0 ? 1 : (alpha < 0 ? -1 : 0)),
        bound(c, k, alpha == 0 ? 1 : std::abs(alpha), y, dy) {}

  // Narrows [lo, hi] to the x of the current row within the limit.
  void Apply(int64_t& lo, int64_t& hi) const {
    if (sign > 0) {
      hi = std::min(hi, bound.quotient);
    } else if (sign < 0) {
      lo = std::max(lo, -bound.quotient);
    } else if (bound.quotient < 0) {
      hi = lo - 1;
    }
  }
  void Step() { bound.Step(); }
};

// The spans of a wedge on successive rows y, y + dy, ... (y upwards from the centre). The
// half-planes bounding a wedge cross each row at x = (c y + k) / alpha, so their limits step.
class WedgeRows {
 public:
  WedgeRows(const Wedge& wedge, int64_t y, int64_t dy) : wedge_(wedge), y_(y), dy_(dy) {
    const Pixel& start = wedge.start;
    const Pixel& end = wedge.end;
    switch (wedge.kind) {
      case Wedge::Kind::Convex:
        first_ = RowLimit(start.y, start.x, 0, y, dy);
        second_ = RowLimit(-end.y, -end.x, 0, y, dy);
        break;
      case Wedge::Kind::HalfPlane:
        first_ = RowLimit(start.y, start.x, 0, y, dy);
        break;
      case Wedge::Kind::Reflex:
        // The limits of the gap the wedge leaves out.
        first_ = RowLimit(end.y, end.x, -1, y, dy);
        second_ = RowLimit(-start.y, -start.x, -1, y, dy);
        break;
      case Wedge::Kind::Full:
      case Wedge::Kind::Single:
        break;
    }
  }

  // The x of [lo, hi] in the current row that the wedge holds, as up to two spans; returns how
  // many.
  [[gnu::always_inline]] int Spans(int64_t lo, int64_t hi, int64_t spans[2][2]) const {
    int64_t first = lo, last = hi;
    switch (wedge_.kind) {
      case Wedge::Kind::Full:
        break;
      case Wedge::Kind::Convex:
        first_.Apply(first, last);
        second_.Apply(first, last);
        break;
      case Wedge::Kind::HalfPlane:
        first_.Apply(first, last);
        break;
      case Wedge::Kind::Single:
        if (y_ != wedge_.start.y) return 0;
        first = std::max(lo, wedge_.start.x);
        last = std::min(hi, wedge_.start.x);
        break;
      case Wedge::Kind::Reflex: {
        int64_t outLo = lo, outHi = hi;
        first_.Apply(outLo, outHi);
        second_.Apply(outLo, outHi);
        if (outLo > outHi) break;
        int count = 0;
        if (lo <= outLo - 1) {
          spans[count][0] = lo;
          spans[count][1] = outLo - 1;
          ++count;
        }
        if (outHi + 1 <= hi) {
          spans[count][0] = outHi + 1;
          spans[count][1] = hi;
          ++count;
        }
        return count;
      }
    }
    if (first > last) return 0;
    spans[0][0] = first;
    spans[0][1] = last;
    return 1;
  }

  void Step() {
    y_ += dy_;
    first_.Step();
    second_.Step();
  }

 private:
  const Wedge& wedge_;
  int64_t y_;
  int64_t dy_;
  RowLimit first_;
  RowLimit second_;
};

}  // namespace lumo::kernel

#pragma GCC visibility pop
