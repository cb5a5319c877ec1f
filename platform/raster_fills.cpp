// Bars, 3D bars, filled polygons and the flood fill.
//
// Every fill goes through FillSpan, which clips and applies the current fill style, one span per
// row, so the clock can show a big fill spreading. Polygons are filled by the even-odd rule at
// pixel centres, then outlined; the flood fill walks spans with an explicit stack and a mark per
// pixel, so its memory is bounded by the screen whatever the shape of the region.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/kernel_state.h"

namespace lumo {

namespace kernel {

namespace {

// The span of row `y` that the flood fill may take around column `x`: pixels not yet reached and
// not of the border colour.
struct FloodRegion {
  KernelState& s;
  ClipRect bounds;
  uint8_t border;

  bool Open(int64_t x, int64_t y) const {
    const size_t index = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x);
    return s.marks[index] != s.markGeneration && s.page[index] != border;
  }
  void Mark(int64_t y, int64_t x1, int64_t x2) {
    uint16_t* marks = s.marks.data() + static_cast<size_t>(y) * kScreenWidth;
    std::fill(marks + x1, marks + x2 + 1, s.markGeneration);
  }
};

struct Seed {
  int16_t x;
  int16_t y;
};

// Pushes the first pixel of every open run of row y within [x1, x2].
void PushRuns(FloodRegion& region, std::vector<Seed>& stack, int64_t y, int64_t x1, int64_t x2) {
  if (y < region.bounds.y1 || y > region.bounds.y2) return;
  bool inRun = false;
  for (int64_t x = x1; x <= x2; ++x) {
    const bool open = region.Open(x, y);
    if (open && !inRun) stack.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    inRun = open;
  }
}

}  // namespace

}  // namespace kernel

using kernel::KernelState;
using kernel::State;

void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  int64_t left = kernel::AbsX(s, std::min(x1, x2)), right = kernel::AbsX(s, std::max(x1, x2));
  int64_t top = kernel::AbsY(s, std::min(y1, y2)), bottom = kernel::AbsY(s, std::max(y1, y2));
  top = std::max<int64_t>(top, s.clip.y1);
  bottom = std::min<int64_t>(bottom, s.clip.y2);
  for (int64_t y = top; y <= bottom; ++y) kernel::FillSpan(s, y, left, right);
}

void Bar3D(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t depth, bool top) {
  KernelState& s = State();
  const int16_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int16_t upper = std::min(y1, y2), lower = std::max(y1, y2);
  Bar(left, upper, right, lower);
  // The depth goes up at three quarters of the way it goes right, which reads as 45 degrees on
  // the EGA's tall pixels.
  const int64_t dx = depth;
  const int64_t dy = depth * 3 / 4;
  const int64_t l = kernel::AbsX(s, left), r = kernel::AbsX(s, right);
  const int64_t t = kernel::AbsY(s, upper), b = kernel::AbsY(s, lower);
  kernel::StrokePolyline(s, {l, r, r, l, l}, {t, t, b, b, t}, false);
  if (depth == 0) return;
  kernel::StrokePolyline(s, {r, r + dx, r + dx}, {b, b - dy, t - dy}, false);
  if (top) {
    kernel::StrokePolyline(s, {l, l + dx, r + dx, r}, {t, t - dy, t - dy, t}, false);
  } else {
    kernel::StrokePolyline(s, {r, r + dx}, {t, t - dy}, false);
  }
}

void FillPoly(std::span<const PointType> points) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  if (points.empty()) return;
  std::vector<int64_t> xs, ys;
  xs.reserve(points.size() + 1);
  ys.reserve(points.size() + 1);
  for (const PointType& p : points) {
    xs.push_back(kernel::AbsX(s, p.x));
    ys.push_back(kernel::AbsY(s, p.y));
  }
  const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
  const int64_t firstRow = std::max<int64_t>(*minY, s.clip.y1);
  const int64_t lastRow = std::min<int64_t>(*maxY, s.clip.y2);
  const size_t n = xs.size();
  std::vector<double> crossings;
  for (int64_t y = firstRow; y <= lastRow; ++y) {
    crossings.clear();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = i + 1 == n ? 0 : i + 1;
      const int64_t ya = ys[i], yb = ys[j];
      if (ya == yb) continue;
      // Each edge owns the rows from its upper end up to, not including, its lower end, so a
      // vertex shared by two edges is counted once.
      if (y < std::min(ya, yb) || y >= std::max(ya, yb)) continue;
      crossings.push_back(static_cast<double>(xs[i]) +
                          static_cast<double>((y - ya) * (xs[j] - xs[i])) /
                              static_cast<double>(yb - ya));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const double from = std::ceil(crossings[k]);
      const double to = std::floor(crossings[k + 1]);
      if (from <= to) {
        kernel::FillSpan(s, y, static_cast<int64_t>(from), static_cast<int64_t>(to));
      }
    }
  }
  xs.push_back(xs.front());
  ys.push_back(ys.front());
  kernel::StrokePolyline(s, xs, ys, false);
}

void FloodFill(int16_t x, int16_t y, uint16_t border) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  const kernel::ClipRect bounds{s.view.x1, s.view.y1, s.view.x2, s.view.y2};
  const int64_t seedX = kernel::AbsX(s, x), seedY = kernel::AbsY(s, y);
  if (!bounds.Contains(seedX, seedY)) return;
  kernel::BeginMarks(s);
  kernel::FloodRegion region{s, bounds, static_cast<uint8_t>(border & 15u)};
  if (!region.Open(seedX, seedY)) return;
  // Each pixel is pushed at most once from the row above and once from the row below, so the
  // stack never holds more than two entries a pixel.
  std::vector<kernel::Seed> stack;
  stack.reserve(1024);
  stack.push_back({static_cast<int16_t>(seedX), static_cast<int16_t>(seedY)});
  while (!stack.empty()) {
    const kernel::Seed seed = stack.back();
    stack.pop_back();
    if (!region.Open(seed.x, seed.y)) continue;
    int64_t left = seed.x, right = seed.x;
    while (left > bounds.x1 && region.Open(left - 1, seed.y)) --left;
    while (right < bounds.x2 && region.Open(right + 1, seed.y)) ++right;
    region.Mark(seed.y, left, right);
    kernel::FillSpanIn(s, bounds, seed.y, left, right, Work::FloodPixel);
    kernel::PushRuns(region, stack, seed.y - 1, left, right);
    kernel::PushRuns(region, stack, seed.y + 1, left, right);
  }
}

}  // namespace lumo
