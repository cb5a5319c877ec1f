// Circles, arcs, ellipses, filled ellipses and sectors, all from one quadrant walker.
//
// An ellipse with radii a, b is the set of pixels (x, y) around its centre with
// (2x)^2 (2b+1)^2 + (2y)^2 (2a+1)^2 <= (2a+1)^2 (2b+1)^2; its outline is the pixels of that set
// with a 4-neighbour outside it. Row by row the set is one span, so a fill is a span per row and
// covers exactly its outline. The walker visits only the rows of the first quadrant whose mirror
// rows are inside the clip, stepping each row's half-width from the last by additions (and
// measuring it afresh where it jumps), so huge radii cost what their visible rows cost. Arcs keep
// the outline pixels inside an angular wedge through the exact first and last pixels, which is also
// what GetArcCoords reports.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <type_traits>
#include <utility>

#include "kernel/internal/kernel_state.h"

namespace lumo {

namespace kernel {

namespace {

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
bool VisibleRows(int64_t cy, int64_t b, const ClipRect& clip, int64_t& first, int64_t& last) {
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

int64_t Cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
  return ux * vy - uy * vx;
}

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

// The smallest v of [lo, hi] for which holds(v) is true, or hi when none is; holds is false up
// to some point and true from there. The search starts at a guess and doubles its steps away from
// it, so a guess a row or two off costs a few probes rather than a whole bisection.
template <typename Holds>
int64_t FirstHolding(int64_t lo, int64_t hi, int64_t guess, Holds&& holds) {
  auto test = [&](int64_t v) { return v >= hi || holds(v); };
  int64_t from = lo, to = hi;  // the answer lies in [from, to]
  guess = std::clamp(guess, lo, hi);
  if (test(guess)) {
    to = guess;
    for (int64_t step = 1; to - step >= lo; step *= 2) {
      if (!test(to - step)) {
        from = to - step + 1;
        break;
      }
      to -= step;
    }
  } else {
    from = guess + 1;
    for (int64_t step = 1;; step *= 2) {
      const int64_t probe = from - 1 + step;
      if (probe >= hi) break;
      if (test(probe)) {
        to = probe;
        break;
      }
      from = probe + 1;
    }
  }
  while (from < to) {
    const int64_t mid = from + (to - from) / 2;
    if (test(mid)) {
      to = mid;
    } else {
      from = mid + 1;
    }
  }
  return from;
}

// The largest v of [lo, hi] for which holds(v) is true, or lo when none is; holds is true up to
// some point and false from there.
template <typename Holds>
int64_t LastHolding(int64_t lo, int64_t hi, int64_t guess, Holds&& holds) {
  return -FirstHolding(-hi, -lo, -guess, [&](int64_t v) { return holds(-v); });
}

// Where arcs start and end on the outline: the first pixel at or after an angle and the last at
// or before one, in counter-clockwise order. Angles are parametric (x = a cos t, y = b sin t),
// which for an aspect-corrected circle is the angle seen on the monitor.
template <typename Region>
struct OutlineOrder {
  const Region& region;

  // The direction of angle `degrees` of the first quadrant, worked out once per search.
  struct Direction {
    double c;
    double s;
    explicit Direction(int degrees)
        : c(std::cos(degrees * std::numbers::pi / 180.0)),
          s(std::sin(degrees * std::numbers::pi / 180.0)) {
      if (degrees == 0) c = 1, s = 0;
      if (degrees == 90) c = 0, s = 1;
    }
  };

  // Whether the direction of pixel (x, y) is at or past `direction` (sign > 0), or at or before
  // it (sign < 0).
  bool Beyond(const Direction& direction, int64_t x, int64_t y, int sign) const {
    const double cross = direction.c * static_cast<double>(y * region.a) -
                         direction.s * static_cast<double>(x * region.b);
    return sign > 0 ? cross >= 0 : cross <= 0;
  }

  // Where the parametric point of a direction falls, a guess at where a search ends.
  int64_t GuessX(const Direction& direction) const {
    return static_cast<int64_t>(static_cast<double>(region.a) * direction.c);
  }
  int64_t GuessY(const Direction& direction) const {
    return static_cast<int64_t>(static_cast<double>(region.b) * direction.s);
  }

  // The first first-quadrant pixel whose angle is at least `degrees` (0..90).
  Pixel FirstQuadrantFirst(int degrees) const {
    if (degrees == 0) return {region.a, 0};  // every whole outline starts here
    const Direction direction(degrees);
    const int64_t y = FirstHolding(0, region.b, GuessY(direction), [&](int64_t row) {
      return Beyond(direction, region.RowStart(row), row, +1);
    });
    const int64_t x = LastHolding(region.RowStart(y), region.HalfWidth(y), GuessX(direction),
                                  [&](int64_t column) { return Beyond(direction, column, y, +1); });
    return {x, y};
  }

  // The last first-quadrant pixel whose angle is at most `degrees` (0..90).
  Pixel FirstQuadrantLast(int degrees) const {
    if (degrees == 90) return {0, region.b};
    const Direction direction(degrees);
    const int64_t y = LastHolding(0, region.b, GuessY(direction), [&](int64_t row) {
      return Beyond(direction, region.HalfWidth(row), row, -1);
    });
    const int64_t x =
        FirstHolding(region.RowStart(y), region.HalfWidth(y), GuessX(direction),
                     [&](int64_t column) { return Beyond(direction, column, y, -1); });
    return {x, y};
  }

  // degrees in 0..359.
  Pixel FirstAtOrAfter(int degrees) const {
    if (degrees < 90) return FirstQuadrantFirst(degrees);
    if (degrees < 180) {
      const Pixel p = FirstQuadrantLast(180 - degrees);
      return {-p.x, p.y};
    }
    if (degrees < 270) {
      const Pixel p = FirstQuadrantFirst(degrees - 180);
      return {-p.x, -p.y};
    }
    const Pixel p = FirstQuadrantLast(360 - degrees);
    return {p.x, -p.y};
  }

  // degrees in 1..360.
  Pixel LastAtOrBefore(int degrees) const {
    if (degrees <= 90) return FirstQuadrantLast(degrees);
    if (degrees <= 180) {
      const Pixel p = FirstQuadrantFirst(180 - degrees);
      return {-p.x, p.y};
    }
    if (degrees <= 270) {
      const Pixel p = FirstQuadrantLast(degrees - 180);
      return {-p.x, -p.y};
    }
    const Pixel p = FirstQuadrantFirst(360 - degrees);
    return {p.x, -p.y};
  }
};

// An arc's angles made canonical: start in 0..359, span 0..359, or the whole outline.
struct ArcAngles {
  int start = 0;
  int span = 0;
  bool whole = true;

  ArcAngles(int startAngle, int endAngle) {
    whole = endAngle - startAngle >= 360;
    start = ((startAngle % 360) + 360) % 360;
    int end = ((endAngle % 360) + 360) % 360;
    if (end < start) end += 360;
    span = end - start;
  }
  int End() const { return start + span; }
};

// The wedge of an arc on this ellipse, from its exact first and last pixels.
template <typename Region>
Wedge ArcWedge(const Region& region, const ArcAngles& angles) {
  const OutlineOrder<Region> order{region};
  Wedge wedge;
  wedge.start = order.FirstAtOrAfter(angles.start);
  if (angles.whole) {
    wedge.kind = Wedge::Kind::Full;
    wedge.end = wedge.start;
    return wedge;
  }
  const int end = angles.End() % 360;
  wedge.end = order.LastAtOrBefore(end == 0 ? 360 : end);
  const int64_t cross = Cross(wedge.start.x, wedge.start.y, wedge.end.x, wedge.end.y);
  const int64_t dot = wedge.start.x * wedge.end.x + wedge.start.y * wedge.end.y;
  if (cross > 0) {
    wedge.kind = Wedge::Kind::Convex;
  } else if (cross < 0) {
    // A short arc whose last pixel comes before its first holds no pixel but the first.
    wedge.kind = angles.span <= 180 ? Wedge::Kind::Single : Wedge::Kind::Reflex;
  } else if (dot > 0) {
    wedge.kind = angles.span <= 180 ? Wedge::Kind::Single : Wedge::Kind::Full;
  } else {
    wedge.kind = Wedge::Kind::HalfPlane;
  }
  if (wedge.kind == Wedge::Kind::Single) wedge.end = wedge.start;
  return wedge;
}

// An ellipse with a zero radius is a segment along the other axis; its arcs cover the range of
// the parametric point over the angles.
struct FlatArc {
  Pixel start, end;
  int64_t lo = 0, hi = 0;  // along the non-zero axis
  bool vertical = false;

  FlatArc(int64_t a, int64_t b, const ArcAngles& angles) : vertical(a == 0) {
    const int64_t radius = vertical ? b : a;
    auto along = [&](int degrees) {
      const double t = degrees * std::numbers::pi / 180.0;
      return static_cast<int64_t>(
          std::lround(static_cast<double>(radius) * (vertical ? std::sin(t) : std::cos(t))));
    };
    auto point = [&](int degrees) {
      const int64_t v = along(degrees);
      return vertical ? Pixel{0, v} : Pixel{v, 0};
    };
    start = point(angles.start);
    end = angles.whole ? start : point(angles.End());
    if (angles.whole) {
      lo = -radius;
      hi = radius;
      return;
    }
    lo = std::min(along(angles.start), along(angles.End()));
    hi = std::max(along(angles.start), along(angles.End()));
    // The extremes of the axis inside the range.
    const int top = vertical ? 90 : 0;
    for (int extreme = top; extreme <= angles.End(); extreme += 180) {
      if (extreme < angles.start) continue;
      const int64_t v = along(extreme);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
};

// Outline runs are a pixel to three on all but the flattest stretches of an outline; those are
// written without going through the sizes a fill span may take.
inline void WriteOutlineRun(uint8_t* out, size_t count, uint8_t colour) {
  if (count <= 3) {
    out[0] = colour;
    out[count / 2] = colour;
    out[count - 1] = colour;
    return;
  }
  FillBytes(out, count, colour);
}

// Writes an outline's runs in one colour and counts their pixels. Columns are clipped only when
// the outline crosses a side of the clip rectangle.
template <bool kClipColumns>
struct OutlineRuns {
  const ClipRect clip;  // a copy: the byte stores may alias anything reached through the state
  const uint8_t colour;
  int64_t written = 0;

  void operator()(uint8_t* row, int64_t x1, int64_t x2) {
    if constexpr (kClipColumns) {
      x1 = std::max<int64_t>(x1, clip.x1);
      x2 = std::min<int64_t>(x2, clip.x2);
    }
    if (x1 > x2) return;
    WriteOutlineRun(row + x1, static_cast<size_t>(x2 - x1 + 1), colour);
    written += x2 - x1 + 1;
  }

  // The two runs of a row, [lo, hi] and [-hi, leftEnd] from the centre, kept to the `count`
  // spans of the row that a wedge holds.
  void InSpans(uint8_t* row, int64_t cx, const int64_t (&spans)[2][2], int count, int64_t lo,
               int64_t hi, int64_t leftEnd) {
    for (int i = 0; i < count; ++i) {
      (*this)(row, cx + std::max(lo, spans[i][0]), cx + std::min(hi, spans[i][1]));
      (*this)(row, cx + std::max(-hi, spans[i][0]), cx + std::min(leftEnd, spans[i][1]));
    }
  }
};

// The outline pixels of the region inside the wedge, in rows [first, last], clipped to the clip
// rectangle; the columns are clipped only when the outline crosses a side of it. Most runs are a
// pixel or two, so the cost of a run is what counts. Returns the pixels written.
template <bool kClipColumns, bool kWhole, typename Region>
[[gnu::noinline]] uint32_t DrawRing(const KernelState& s, int64_t cx, int64_t cy,
                                    const Region& region, const Wedge& wedge, int64_t first,
                                    int64_t last, uint8_t colour) {
  // Copies, since the byte stores below may alias anything reached through `s`.
  const ClipRect clip = s.clip;
  uint8_t* const page = s.page;
  OutlineRuns<kClipColumns> run{clip, colour};
  auto rowAt = [&](int64_t row) -> uint8_t* {
    return row < clip.y1 || row > clip.y2 ? nullptr : page + row * kScreenWidth;
  };
  // The two runs of one row, [lo, hi] and [-hi, leftEnd] from the centre; an arc keeps the part
  // of each inside the wedge, whose spans on the row are worked out once for both.
  WedgeRows upper(wedge, first, 1), lower(wedge, -first, -1);
  auto row = [&](uint8_t* out, WedgeRows& rows, int64_t lo, int64_t hi, int64_t leftEnd) {
    if constexpr (kWhole) {
      if (out == nullptr) return;
      run(out, cx + lo, cx + hi);
      run(out, cx - hi, cx + leftEnd);
    } else {
      if (out != nullptr) {
        int64_t spans[2][2];
        const int count = rows.Spans(-hi, hi, spans);
        run.InSpans(out, cx, spans, count, lo, hi, leftEnd);
      }
      rows.Step();
    }
  };
  WalkQuadrant(region, first, last, [&](int64_t y, int64_t lo, int64_t hi) {
    uint8_t* const up = rowAt(cy - y);
    uint8_t* const down = y == 0 ? nullptr : rowAt(cy + y);
    // Where the outline is steep, each row holds one pixel a side.
    if (kWhole && !kClipColumns && lo == hi && hi != 0 && up != nullptr && down != nullptr) {
      up[cx + hi] = colour;
      up[cx - hi] = colour;
      down[cx + hi] = colour;
      down[cx - hi] = colour;
      run.written += 4;
      return;
    }
    // The left run stops short of the centre column, which the right run holds.
    const int64_t leftEnd = lo == 0 ? -1 : -lo;
    row(up, upper, lo, hi, leftEnd);
    row(down, lower, lo, hi, leftEnd);
  });
  return static_cast<uint32_t>(run.written);
}

// Draws the outline pixels of the region inside the wedge; returns the pixels written.
template <typename Region>
uint32_t DrawOutline(KernelState& s, int64_t cx, int64_t cy, const Region& region,
                     const Wedge& wedge, uint8_t colour) {
  int64_t first = 0, last = 0;
  if (!VisibleRows(cy, region.b, s.clip, first, last)) return 0;
  const bool clipColumns = cx - region.a < s.clip.x1 || cx + region.a > s.clip.x2;
  if (wedge.kind == Wedge::Kind::Full) {
    if (clipColumns) return DrawRing<true, true>(s, cx, cy, region, wedge, first, last, colour);
    return DrawRing<false, true>(s, cx, cy, region, wedge, first, last, colour);
  }
  if (clipColumns) return DrawRing<true, false>(s, cx, cy, region, wedge, first, last, colour);
  return DrawRing<false, false>(s, cx, cy, region, wedge, first, last, colour);
}

// Fills the whole region with the current fill, a span per row.
template <typename Region>
[[gnu::noinline]] void FillRows(KernelState& s, int64_t cx, int64_t cy, const Region& region,
                                int64_t first, int64_t last) {
  const SpanFill fill(s, s.clip);
  WalkQuadrant(region, first, last, [&](int64_t y, int64_t /*lo*/, int64_t hi) {
    fill(cy - y, cx - hi, cx + hi);
    if (y != 0) fill(cy + y, cx - hi, cx + hi);
  });
}

// Fills the region inside a partial wedge with the current fill and draws its outline pixels
// there on top, row by row, so each row's wedge spans serve both. Returns the outline pixels
// written.
template <bool kClipColumns, typename Region>
[[gnu::noinline]] uint32_t FillWedgeRows(KernelState& s, int64_t cx, int64_t cy,
                                         const Region& region, const Wedge& wedge, int64_t first,
                                         int64_t last, uint8_t colour) {
  const SpanFill fill(s, s.clip);
  // Copies, since the byte stores below may alias anything reached through `s`.
  const ClipRect clip = s.clip;
  uint8_t* const page = s.page;
  OutlineRuns<kClipColumns> run{clip, colour};
  auto row = [&](int64_t screenRow, const WedgeRows& rows, int64_t lo, int64_t hi,
                 int64_t leftEnd) {
    int64_t spans[2][2];
    const int count = rows.Spans(-hi, hi, spans);
    for (int i = 0; i < count; ++i) fill(screenRow, cx + spans[i][0], cx + spans[i][1]);
    if (screenRow < clip.y1 || screenRow > clip.y2) return;
    run.InSpans(page + screenRow * kScreenWidth, cx, spans, count, lo, hi, leftEnd);
  };
  WedgeRows upper(wedge, first, 1), lower(wedge, -first, -1);
  WalkQuadrant(region, first, last, [&](int64_t y, int64_t lo, int64_t hi) {
    // The left run stops short of the centre column, which the right run holds.
    const int64_t leftEnd = lo == 0 ? -1 : -lo;
    row(cy - y, upper, lo, hi, leftEnd);
    if (y != 0) row(cy + y, lower, lo, hi, leftEnd);
    upper.Step();
    lower.Step();
  });
  return static_cast<uint32_t>(run.written);
}

// Fills the region inside the wedge with the current fill and draws its outline pixels on top;
// returns the outline pixels written.
template <typename Region>
uint32_t FillAndOutline(KernelState& s, int64_t cx, int64_t cy, const Region& region,
                        const Wedge& wedge, uint8_t colour) {
  int64_t first = 0, last = 0;
  if (!VisibleRows(cy, region.b, s.clip, first, last)) return 0;
  if (wedge.kind == Wedge::Kind::Full) {
    FillRows(s, cx, cy, region, first, last);
    return DrawOutline(s, cx, cy, region, wedge, colour);
  }
  const bool clipColumns = cx - region.a < s.clip.x1 || cx + region.a > s.clip.x2;
  if (clipColumns) return FillWedgeRows<true>(s, cx, cy, region, wedge, first, last, colour);
  return FillWedgeRows<false>(s, cx, cy, region, wedge, first, last, colour);
}

struct ArcResult {
  Pixel start, end;
};

// The outline of an arc in the current colour, three rings wide for thick lines.
ArcResult StrokeArc(KernelState& s, int64_t cx, int64_t cy, int64_t a, int64_t b,
                    const ArcAngles& angles, bool filled) {
  const uint8_t colour = s.colour;
  if (a == 0 || b == 0) {
    const FlatArc flat(a, b, angles);
    if (filled) {
      for (int64_t v = flat.lo; v <= flat.hi; ++v) {
        if (flat.vertical) {
          FillSpan(s, cy - v, cx, cx);
        } else {
          FillSpan(s, cy, cx + v, cx + v);
        }
      }
    }
    const int written = flat.vertical ? 0 : WriteRun(s, cy, cx + flat.lo, cx + flat.hi, colour);
    uint32_t count = static_cast<uint32_t>(written);
    if (flat.vertical) {
      for (int64_t v = std::max(flat.lo, cy - s.clip.y2); v <= std::min(flat.hi, cy - s.clip.y1);
           ++v) {
        count += static_cast<uint32_t>(WriteRun(s, cy - v, cx, cx, colour));
      }
    }
    kernel::Report(Work::LinePixel, count);
    return {flat.start, flat.end};
  }
  auto draw = [&](auto region) {
    using Region = decltype(region);
    const Wedge wedge = ArcWedge(region, angles);
    uint32_t count = filled ? FillAndOutline(s, cx, cy, region, wedge, colour)
                            : DrawOutline(s, cx, cy, region, wedge, colour);
    if (s.line.thickness == kThickWidth) {
      count += DrawOutline(s, cx, cy, Region(a + 1, b + 1), wedge, colour);
      if (a >= 2 && b >= 2) count += DrawOutline(s, cx, cy, Region(a - 1, b - 1), wedge, colour);
    }
    kernel::Report(Work::LinePixel, count);
    return ArcResult{wedge.start, wedge.end};
  };
  constexpr int64_t kNarrowLimit = 20000;  // (2r+3)^4 stays below 2^63
  if (a < kNarrowLimit && b < kNarrowLimit) return draw(EllipseRegion<int64_t>(a, b));
  return draw(EllipseRegion<Wide>(a, b));
}

void RecordArc(KernelState& s, int16_t x, int16_t y, const ArcResult& arc) {
  s.arc.x = x;
  s.arc.y = y;
  s.arc.xStart = Wrap16(x + arc.start.x);
  s.arc.yStart = Wrap16(y - arc.start.y);
  s.arc.xEnd = Wrap16(x + arc.end.x);
  s.arc.yEnd = Wrap16(y - arc.end.y);
}

uint16_t AspectCorrected(uint16_t radius) {
  return static_cast<uint16_t>(uint32_t{radius} * 7750u / 10000u);
}

void DrawArc(int16_t x, int16_t y, int startAngle, int endAngle, uint16_t xRadius,
             uint16_t yRadius) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  const ArcResult arc = StrokeArc(s, AbsX(s, x), AbsY(s, y), xRadius, yRadius,
                                  ArcAngles(startAngle, endAngle), false);
  RecordArc(s, x, y, arc);
}

void DrawSector(int16_t x, int16_t y, int startAngle, int endAngle, uint16_t xRadius,
                uint16_t yRadius) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  const int64_t cx = AbsX(s, x), cy = AbsY(s, y);
  const ArcResult arc =
      StrokeArc(s, cx, cy, xRadius, yRadius, ArcAngles(startAngle, endAngle), true);
  const LinePen pen = CurrentPen(s, false);
  uint32_t stepped = StrokeLine(s, cx, cy, cx + arc.start.x, cy - arc.start.y, pen);
  stepped += StrokeLine(s, cx, cy, cx + arc.end.x, cy - arc.end.y, pen);
  kernel::Report(Work::LinePixel, stepped);
  RecordArc(s, x, y, arc);
}

}  // namespace

}  // namespace kernel

using kernel::KernelState;
using kernel::State;

void Circle(int16_t x, int16_t y, uint16_t radius) {
  kernel::DrawArc(x, y, 0, 360, radius, kernel::AspectCorrected(radius));
}

void Arc(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t radius) {
  kernel::DrawArc(x, y, startAngle, endAngle, radius, kernel::AspectCorrected(radius));
}

void Ellipse(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t xRadius,
             uint16_t yRadius) {
  kernel::DrawArc(x, y, startAngle, endAngle, xRadius, yRadius);
}

void GetArcCoords(ArcCoordsType& coords) {
  coords = State().arc;
}

void FillEllipse(int16_t x, int16_t y, uint16_t xRadius, uint16_t yRadius) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  kernel::StrokeArc(s, kernel::AbsX(s, x), kernel::AbsY(s, y), xRadius, yRadius,
                    kernel::ArcAngles(0, 360), true);
}

void Sector(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t xRadius,
            uint16_t yRadius) {
  kernel::DrawSector(x, y, startAngle, endAngle, xRadius, yRadius);
}

void PieSlice(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t radius) {
  kernel::DrawSector(x, y, startAngle, endAngle, radius, kernel::AspectCorrected(radius));
}

}  // namespace lumo
