// Where arcs start and end: the exact first and last outline pixels of an arc's angles.
//
// Angles are parametric (x = a cos t, y = b sin t), which for an aspect-corrected circle is the
// angle seen on the monitor. The ends are found by a search along the outline that starts at the
// parametric point, so they are pixels the outline really holds; those two pixels bound the
// wedge an arc draws and are what GetArcCoords reports. An ellipse with a zero radius is a
// segment, whose ends come from the parametric point directly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "kernel/internal/curves.h"

namespace lumo::kernel {

namespace {

int64_t Cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
  return ux * vy - uy * vx;
}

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

}  // namespace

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

template Wedge ArcWedge(const NarrowRegion& region, const ArcAngles& angles);
template Wedge ArcWedge(const WideRegion& region, const ArcAngles& angles);

FlatArc::FlatArc(int64_t a, int64_t b, const ArcAngles& angles) : vertical(a == 0) {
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

}  // namespace lumo::kernel
