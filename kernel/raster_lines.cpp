// Straight lines and the outlines built from them: Line, LineTo, Rectangle, DrawPoly.
//
// A line is stepped along its major axis from the end with the smaller major coordinate, so
// A->B and B->A light the same pixels; the minor coordinate of step t is the exact rounding of
// t*dMinor/dMajor. Because that offset has a closed form, the walker starts and stops at the
// first and last steps inside the clip rectangle: a line from -32768 to 32767 costs what its
// visible part costs, and clipping changes neither the pixels nor where the style pattern falls.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "kernel/internal/kernel_state.h"

namespace lumo {

namespace kernel {

namespace {

// The stepping of one line in canonical form: major coordinate a0 + t for t in 0..dm, minor
// coordinate b0 + sign * Offset(t).
struct LineWalk {
  int64_t a0 = 0;
  int64_t b0 = 0;
  int64_t dm = 0;  // major extent, >= 0
  int64_t db = 0;  // minor extent, absolute, <= dm
  int64_t sign = 1;

  int64_t Offset(int64_t t) const { return dm == 0 ? 0 : (2 * t * db + dm) / (2 * dm); }
  // Offset(t) and the remainder of its division, which the walk steps on from; most walks start
  // at the first step, where no division is needed.
  void StartAt(int64_t t, int64_t& offset, int64_t& remainder) const {
    if (t == 0 || dm == 0) {
      offset = 0;
      remainder = dm;
      return;
    }
    const int64_t numerator = 2 * t * db + dm;
    offset = numerator / (2 * dm);
    remainder = numerator % (2 * dm);
  }
  int64_t Minor(int64_t t) const { return b0 + sign * Offset(t); }

  // The steps whose minor coordinate lies in [lo, hi], within [tLo, tHi]; false when none.
  bool MinorRange(int64_t lo, int64_t hi, int64_t& tLo, int64_t& tHi) const {
    // Offsets allowed, as the walk sees them (offset grows with t).
    const int64_t offLo = sign > 0 ? lo - b0 : b0 - hi;
    const int64_t offHi = sign > 0 ? hi - b0 : b0 - lo;
    // The offsets of the first and the last step, 0 and db, need no division.
    const int64_t firstOffset = tLo == 0 ? 0 : Offset(tLo);
    const int64_t lastOffset = tHi == dm ? db : Offset(tHi);
    if (offHi < offLo || firstOffset > offHi || lastOffset < offLo) return false;
    // Most lines lie inside the clip across their minor axis and keep both ends.
    if (firstOffset >= offLo && lastOffset <= offHi) return true;
    // The offset only grows, a step at a time, so the steps with an allowed offset are a range
    // whose ends come from Offset(t) = floor((2 t db + dm) / (2 dm)) solved for t; db > 0 here,
    // since a constant offset is wholly in or out.
    tLo = std::max(tLo, CeilDiv(2 * dm * offLo - dm, 2 * db));
    tHi = std::min(tHi, FloorDiv(2 * dm * offHi + dm - 1, 2 * db));
    return tLo <= tHi;
  }
};

// The walk over steps [tStart, tEnd]: `plot(major, minor, t)` for each step.
template <typename Plot>
void Walk(const LineWalk& walk, int64_t tStart, int64_t tEnd, Plot&& plot) {
  const int64_t twoDm = 2 * walk.dm;
  const int64_t twoDb = 2 * walk.db;
  int64_t offset = 0, remainder = 0;
  walk.StartAt(tStart, offset, remainder);
  for (int64_t t = tStart; t <= tEnd; ++t) {
    plot(walk.a0 + t, walk.b0 + walk.sign * offset, t);
    remainder += twoDb;
    if (remainder >= twoDm) {
      remainder -= twoDm;
      ++offset;
    }
  }
}

// The fast path: a thin line in one colour, every step inside the clip, written by stepping a
// pointer.
template <bool kXor, bool kStyled, bool kThick = false>
void WalkThin(KernelState& s, const LineWalk& walk, bool xMajor, int64_t tStart, int64_t tEnd,
              const LinePen& pen) {
  const int64_t twoDm = 2 * walk.dm;
  const int64_t twoDb = 2 * walk.db;
  int64_t offset = 0, remainder = 0;
  walk.StartAt(tStart, offset, remainder);
  const int64_t major = walk.a0 + tStart;
  const int64_t minor = walk.b0 + walk.sign * offset;
  const int64_t x = xMajor ? major : minor;
  const int64_t y = xMajor ? minor : major;
  uint8_t* out = s.page + y * kScreenWidth + x;
  const ptrdiff_t majorStep = xMajor ? 1 : kScreenWidth;
  const ptrdiff_t minorStep = static_cast<ptrdiff_t>(xMajor ? walk.sign * kScreenWidth : walk.sign);
  const uint8_t colour = pen.colour;
  const ptrdiff_t across = xMajor ? kScreenWidth : 1;
  for (int64_t t = tStart; t <= tEnd; ++t) {
    if (!kStyled || StyleDraws(pen.mask, t)) {
      *out = PenPixel(*out, colour, kXor);
      if (kThick) {
        out[-across] = colour;
        out[across] = colour;
      }
    }
    out += majorStep;
    remainder += twoDb;
    if (remainder >= twoDm) {
      remainder -= twoDm;
      out += minorStep;
    }
  }
}

// A line in canonical form, cut to the steps that can light a pixel inside the clip.
struct ClippedLine {
  LineWalk walk;
  bool xMajor = true;
  int64_t tLo = 0;
  int64_t tHi = 0;
  int64_t minorLo = 0;  // the clip across the minor axis, widened by a thick line's neighbours
  int64_t minorHi = 0;
};

// False when no step of the line comes near the clip.
bool ClipLine(const KernelState& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
              const LinePen& pen, ClippedLine& line) {
  const bool xMajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
  if (xMajor ? x1 > x2 : y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  LineWalk& walk = line.walk;
  line.xMajor = xMajor;
  walk.a0 = xMajor ? x1 : y1;
  walk.b0 = xMajor ? y1 : x1;
  walk.dm = xMajor ? x2 - x1 : y2 - y1;
  const int64_t minorDelta = xMajor ? y2 - y1 : x2 - x1;
  walk.db = std::llabs(minorDelta);
  walk.sign = minorDelta < 0 ? -1 : 1;

  const int64_t majorLo = xMajor ? s.clip.x1 : s.clip.y1;
  const int64_t majorHi = xMajor ? s.clip.x2 : s.clip.y2;
  // A thick line lights its neighbours across the minor axis, so steps just outside count too.
  const int64_t spread = pen.thick ? 1 : 0;
  line.minorLo = (xMajor ? s.clip.y1 : s.clip.x1) - spread;
  line.minorHi = (xMajor ? s.clip.y2 : s.clip.x2) + spread;

  line.tLo = std::max<int64_t>(0, majorLo - walk.a0);
  line.tHi = std::min<int64_t>(walk.dm, majorHi - walk.a0);
  return line.tLo <= line.tHi && walk.MinorRange(line.minorLo, line.minorHi, line.tLo, line.tHi);
}

// A thin line in one write mode: every step it keeps is inside the clip.
void StrokeThin(KernelState& s, const ClippedLine& line, const LinePen& pen, bool styled) {
  const LineWalk& walk = line.walk;
  const bool xMajor = line.xMajor;
  const int64_t tLo = line.tLo, tHi = line.tHi;
  if (pen.xorMode) {
    if (styled) {
      WalkThin<true, true>(s, walk, xMajor, tLo, tHi, pen);
    } else {
      WalkThin<true, false>(s, walk, xMajor, tLo, tHi, pen);
    }
  } else if (styled) {
    WalkThin<false, true>(s, walk, xMajor, tLo, tHi, pen);
  } else {
    WalkThin<false, false>(s, walk, xMajor, tLo, tHi, pen);
  }
}

}  // namespace

uint32_t StrokeLine(KernelState& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                    const LinePen& pen) {
  if (s.clip.Empty()) return 0;
  ClippedLine line;
  if (!ClipLine(s, x1, y1, x2, y2, pen, line)) return 0;
  const LineWalk& walk = line.walk;
  const bool xMajor = line.xMajor;
  const int64_t tLo = line.tLo, tHi = line.tHi;
  const auto stepped = static_cast<uint32_t>(tHi - tLo + 1);

  const bool styled = pen.mask != 0xFFFF;
  if (!pen.thick && !pen.toggleOnce) {
    StrokeThin(s, line, pen, styled);
    return stepped;
  }
  // A thick copy-mode line whose neighbours are inside the clip at both ends has them inside all
  // the way, since the minor coordinate is monotonic.
  const int64_t minorFirst = walk.Minor(tLo), minorLast = walk.Minor(tHi);
  if (pen.thick && !pen.xorMode && !styled && std::min(minorFirst, minorLast) > line.minorLo + 1 &&
      std::max(minorFirst, minorLast) < line.minorHi - 1) {
    WalkThin<false, false, true>(s, walk, xMajor, tLo, tHi, pen);
    return stepped;
  }
  Walk(walk, tLo, tHi, [&](int64_t major, int64_t minor, int64_t t) {
    if (!StyleDraws(pen.mask, t)) return;
    const int64_t x = xMajor ? major : minor;
    const int64_t y = xMajor ? minor : major;
    WritePixel(s, x, y, pen);
    if (pen.thick) {
      if (xMajor) {
        WritePixel(s, x, y - 1, pen);
        WritePixel(s, x, y + 1, pen);
      } else {
        WritePixel(s, x - 1, y, pen);
        WritePixel(s, x + 1, y, pen);
      }
    }
  });
  return stepped;
}

void StrokePolyline(KernelState& s, const std::vector<int64_t>& xs, const std::vector<int64_t>& ys,
                    bool xorMode) {
  LinePen pen = CurrentPen(s, xorMode);
  if (xorMode) {
    pen.toggleOnce = true;
    BeginMarks(s);
  }
  uint32_t stepped = 0;
  if (xs.size() == 1) {
    WritePixel(s, xs[0], ys[0], pen);
    stepped = 1;
  }
  for (size_t i = 1; i < xs.size(); ++i) {
    stepped += StrokeLine(s, xs[i - 1], ys[i - 1], xs[i], ys[i], pen);
  }
  kernel::Report(Work::LinePixel, stepped);
}

}  // namespace kernel

using kernel::KernelState;
using kernel::State;

namespace {

void DrawLine(KernelState& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  kernel::Report(Work::KernelCall);
  kernel::LinePen pen = kernel::CurrentPen(s, s.xorMode);
  if (pen.xorMode && pen.thick) {
    pen.toggleOnce = true;
    kernel::BeginMarks(s);
  }
  const uint32_t stepped = kernel::StrokeLine(s, kernel::AbsX(s, x1), kernel::AbsY(s, y1),
                                              kernel::AbsX(s, x2), kernel::AbsY(s, y2), pen);
  kernel::Report(Work::LinePixel, stepped);
}

}  // namespace

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  DrawLine(State(), x1, y1, x2, y2);
}

void MoveTo(int16_t x, int16_t y) {
  State().cpX = x;
  State().cpY = y;
}

void MoveRel(int16_t dx, int16_t dy) {
  KernelState& s = State();
  s.cpX = Wrap16(int64_t{s.cpX} + dx);
  s.cpY = Wrap16(int64_t{s.cpY} + dy);
}

void LineTo(int16_t x, int16_t y) {
  KernelState& s = State();
  DrawLine(s, s.cpX, s.cpY, x, y);
  s.cpX = x;
  s.cpY = y;
}

void LineRel(int16_t dx, int16_t dy) {
  KernelState& s = State();
  LineTo(Wrap16(int64_t{s.cpX} + dx), Wrap16(int64_t{s.cpY} + dy));
}

int16_t GetX() {
  return State().cpX;
}
int16_t GetY() {
  return State().cpY;
}

void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  const int64_t left = kernel::AbsX(s, x1), right = kernel::AbsX(s, x2);
  const int64_t top = kernel::AbsY(s, y1), bottom = kernel::AbsY(s, y2);
  kernel::StrokePolyline(s, {left, right, right, left, left}, {top, top, bottom, bottom, top},
                         s.xorMode);
}

void DrawPoly(std::span<const PointType> points) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  std::vector<int64_t> xs, ys;
  xs.reserve(points.size());
  ys.reserve(points.size());
  for (const PointType& p : points) {
    xs.push_back(kernel::AbsX(s, p.x));
    ys.push_back(kernel::AbsY(s, p.y));
  }
  kernel::StrokePolyline(s, xs, ys, s.xorMode);
}

}  // namespace lumo
