// Bars, 3D bars, filled polygons and the flood fill.
//
// Every fill goes through the span writer (SpanFill), which clips and applies the current fill
// style and reports each span, so the clock can show a big fill spreading. Polygons are filled by
// the even-odd rule at pixel centres, then outlined; the flood fill walks spans with an explicit
// stack and a mark per pixel, so its memory is bounded by the screen whatever the shape of the
// region.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/internal/kernel_state.h"

namespace lumo {

namespace kernel {

namespace {

// The flood fill tests sixteen pixels at a time: a pixel is open when its page byte is not the
// border colour and its mark is not the current generation. A window of sixteen may reach past
// the end of a row; the page and mark memory have room for that, and the pixels past the span
// are masked off. The result is a 16-bit mask, bit 0 the leftmost pixel.
inline Bytes16 Load16(const uint8_t* bytes) {
  Bytes16 v;
  std::memcpy(&v, bytes, 16);
  return v;
}

// The first `count` pixels (1..16) of a window.
inline uint32_t FirstPixels(int64_t count) {
  return count >= 16 ? 0xFFFFu : (1u << count) - 1u;
}

// The pixels of row `y` that the flood fill may take: not yet reached and not of the border
// colour.
struct FloodRegion {
  KernelState& s;
  ClipRect bounds;
  uint8_t border;
  // Copies of the compared bytes, kept apart from the state the fill stores into.
  Bytes16 borderBytes = BroadcastBytes(border);
  Bytes16 markBytes = BroadcastBytes(s.markGeneration);

  const uint8_t* PageRow(int64_t y) const { return s.page + static_cast<size_t>(y) * kScreenWidth; }
  const uint8_t* MarkRow(int64_t y) const {
    return s.marks.data() + static_cast<size_t>(y) * kScreenWidth;
  }

  bool Open(int64_t x, int64_t y) const {
    const size_t index = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x);
    return s.marks[index] != s.markGeneration && s.page[index] != border;
  }
  // The open pixels among x .. x + 15 of the rows given.
  uint32_t OpenSixteen(const uint8_t* page, const uint8_t* marks, int64_t x) const {
    const Bytes16 closed =
        EqualBytes(Load16(page + x), borderBytes) | EqualBytes(Load16(marks + x), markBytes);
    return ~ByteSigns(closed) & 0xFFFFu;
  }

  // The first pixel left of `x` in row y that is closed or outside, plus one.
  int64_t LeftEnd(int64_t x, int64_t y) const {
    const uint8_t* page = PageRow(y);
    const uint8_t* marks = MarkRow(y);
    for (; x - 16 >= bounds.x1; x -= 16) {
      const uint32_t closed = ~OpenSixteen(page, marks, x - 16) & 0xFFFFu;
      if (closed != 0) return x - 16 + (31 - std::countl_zero(closed)) + 1;
    }
    while (x > bounds.x1 && Open(x - 1, y)) --x;
    return x;
  }
  // The first pixel right of `x` in row y that is closed or outside, minus one.
  int64_t RightEnd(int64_t x, int64_t y) const {
    const uint8_t* page = PageRow(y);
    const uint8_t* marks = MarkRow(y);
    for (int64_t from = x + 1; from <= bounds.x2; from += 16) {
      const uint32_t closed = ~OpenSixteen(page, marks, from) & FirstPixels(bounds.x2 - from + 1);
      if (closed != 0) return from + std::countr_zero(closed) - 1;
    }
    return bounds.x2;
  }

  void Mark(int64_t y, int64_t x1, int64_t x2) {
    FillBytes(s.marks.data() + static_cast<size_t>(y) * kScreenWidth + x1,
              static_cast<size_t>(x2 - x1 + 1), s.markGeneration);
  }
};

// A pixel to fill from, and the span of the row it was found from. That span was filled before
// the seed was pushed, so a scan of that row may pass over it.
struct Seed {
  int16_t x;
  int16_t y;
  int16_t fromRow;
  int16_t fromLeft;
  int16_t fromRight;
};

// A span just filled, which seeds are found from.
struct Span {
  int16_t row;
  int16_t left;
  int16_t right;
};

// Pushes the first pixel of every open run of row y within [x1, x2], left to right, as seeds
// found from `from`.
void PushRuns(const FloodRegion& region, std::vector<Seed>& stack, int64_t y, int64_t x1,
              int64_t x2, const Span& from) {
  if (y < region.bounds.y1 || y > region.bounds.y2 || x1 > x2) return;
  const int16_t fromRow = from.row, fromLeft = from.left, fromRight = from.right;
  const uint8_t* page = region.PageRow(y);
  const uint8_t* marks = region.MarkRow(y);
  const auto row = static_cast<int16_t>(y);
  uint32_t before = 0;  // 1 when the pixel left of the window is open
  for (int64_t x = x1; x <= x2; x += 16) {
    const uint32_t open = region.OpenSixteen(page, marks, x) & FirstPixels(x2 - x + 1);
    for (uint32_t starts = open & ~((open << 1) | before); starts != 0; starts &= starts - 1) {
      stack.push_back(
          {static_cast<int16_t>(x + std::countr_zero(starts)), row, fromRow, fromLeft, fromRight});
    }
    before = open >> 15;
  }
}

// Where an edge of a polygon crosses the current row, stepped from row to row.
//
// The crossing with row y is x = xa + (y - ya) dx / dy, which moves by the same fraction every
// row, so it is kept exactly as whole + remainder / divisor (0 <= remainder < divisor) and
// stepped by additions. Rows sort their crossings by `order`, a double within 2^-34 of x; two
// crossings it could put the wrong way round lie inside the same gap between whole numbers, or
// are equal, so they round to the same pixels and give the same spans.
struct EdgeCrossing {
  int64_t bottom;  // the first row the edge does not own
  int64_t divisor;
  int64_t whole;
  int64_t remainder;
  int64_t wholeStep;
  int64_t remainderStep;
  double inverse;
  double order;

  void NextRow() {
    // The carry is as likely as not, so it is added rather than branched on.
    remainder += remainderStep;
    const int64_t carry = remainder >= divisor ? 1 : 0;
    remainder -= carry * divisor;
    whole += wholeStep + carry;
    Order();
  }
  void Order() { order = static_cast<double>(whole) + static_cast<double>(remainder) * inverse; }
  int64_t Ceil() const { return remainder > 0 ? whole + 1 : whole; }
  int64_t Floor() const { return whole; }
};

// One edge of a polygon, from vertex a to the next vertex. It owns the rows from its upper end
// up to, not including, its lower end, so a vertex shared by two edges is counted once.
struct PolygonEdge {
  int64_t top;     // first row owned
  int64_t bottom;  // first row not owned
  int64_t xa, ya;  // vertex a
  int64_t dx, dy;  // to the next vertex

  EdgeCrossing CrossingAt(int64_t y) const {
    EdgeCrossing c{};
    c.bottom = bottom;
    c.divisor = dy < 0 ? -dy : dy;
    c.inverse = 1.0 / static_cast<double>(c.divisor);
    const int64_t perRow = dy < 0 ? -dx : dx;  // dx / dy over a positive divisor
    const int64_t numerator = (y - ya) * perRow;
    const int64_t quotient = FloorDiv(numerator, c.divisor);
    c.whole = xa + quotient;
    c.remainder = numerator - quotient * c.divisor;
    c.wholeStep = FloorDiv(perRow, c.divisor);
    c.remainderStep = perRow - c.wholeStep * c.divisor;
    c.Order();
    return c;
  }
};

// A block on the stack that a fill's tables are carved from, front to back and never given back
// until the fill returns; what does not fit comes from the heap.
struct TableArena {
  alignas(std::max_align_t) std::array<std::byte, 4096> block;
  size_t used = 0;

  void* Take(size_t bytes, size_t alignment) {
    const size_t start = (used + alignment - 1) / alignment * alignment;
    if (start + bytes > block.size()) return ::operator new(bytes);
    used = start + bytes;
    return block.data() + start;
  }
  void Give(void* memory) {
    const auto* bytes = static_cast<std::byte*>(memory);
    if (bytes < block.data() || bytes >= block.data() + block.size()) ::operator delete(memory);
  }
};

template <typename T>
struct ArenaAllocator {
  using value_type = T;
  TableArena* arena;

  explicit ArenaAllocator(TableArena& a) : arena(&a) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}  // NOLINT: rebinding
  T* allocate(size_t count) { return static_cast<T*>(arena->Take(count * sizeof(T), alignof(T))); }
  void deallocate(T* memory, size_t) { arena->Give(memory); }
  template <typename U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena == other.arena;
  }
};

// Fills rows [firstRow, lastRow] of a polygon by the even-odd rule at pixel centres, keeping a
// table of the edges that cross the row so each row costs what its own edges cost.
void FillPolygonRows(KernelState& s, const std::vector<int64_t>& xs, const std::vector<int64_t>& ys,
                     int64_t firstRow, int64_t lastRow) {
  if (firstRow > lastRow) return;
  const size_t n = xs.size();
  // The edge tables of the show's small polygons fit in a block on the stack: a fill is called
  // tens of thousands of times a second, and two heap allocations each cost more than its rows
  // with some allocators (a third of the time in the browser's). Larger ones spill to the heap.
  TableArena tables;
  std::vector<PolygonEdge, ArenaAllocator<PolygonEdge>> edges{ArenaAllocator<PolygonEdge>(tables)};
  edges.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t j = i + 1 == n ? 0 : i + 1;
    if (ys[i] == ys[j]) continue;
    const int64_t top = std::min(ys[i], ys[j]), bottom = std::max(ys[i], ys[j]);
    if (bottom <= firstRow || top > lastRow) continue;
    edges.push_back({top, bottom, xs[i], ys[i], xs[j] - xs[i], ys[j] - ys[i]});
  }
  std::sort(edges.begin(), edges.end(),
            [](const PolygonEdge& p, const PolygonEdge& q) { return p.top < q.top; });
  // The edges crossing the current row, kept in the order of their crossings. From one row to
  // the next that order changes only where edges cross, so sorting by insertion finds it all but
  // in place, with branches that go the same way almost every time. The crossings are kept by
  // value, so a row's stepping and sorting read one small block of memory.
  std::vector<EdgeCrossing, ArenaAllocator<EdgeCrossing>> active{
      ArenaAllocator<EdgeCrossing>(tables)};
  active.reserve(edges.size());
  const SpanFill fill(s, s.clip);
  size_t next = 0;
  for (int64_t y = firstRow; y <= lastRow; ++y) {
    while (next < edges.size() && edges[next].top <= y) {
      active.push_back(edges[next++].CrossingAt(y));
    }
    std::erase_if(active, [y](const EdgeCrossing& e) { return e.bottom <= y; });
    for (size_t k = 1; k < active.size(); ++k) {
      if (!(active[k - 1].order > active[k].order)) continue;
      const EdgeCrossing e = active[k];
      size_t at = k;
      for (; at > 0 && active[at - 1].order > e.order; --at) active[at] = active[at - 1];
      active[at] = e;
    }
    for (size_t k = 0; k + 1 < active.size(); k += 2) {
      const int64_t from = active[k].Ceil();
      const int64_t to = active[k + 1].Floor();
      if (from <= to) fill(y, from, to);
    }
    for (EdgeCrossing& e : active) e.NextRow();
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
  const kernel::SpanFill fill(s, s.clip);
  for (int64_t y = top; y <= bottom; ++y) fill(y, left, right);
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
  kernel::FillPolygonRows(s, xs, ys, firstRow, lastRow);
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
  // The stack is kept from one fill to the next, so a fill seldom allocates.
  thread_local std::vector<kernel::Seed> stack;
  stack.clear();
  const auto row = static_cast<int16_t>(seedY);
  stack.push_back({static_cast<int16_t>(seedX), row, row, 1, 0});
  while (!stack.empty()) {
    const kernel::Seed seed = stack.back();
    stack.pop_back();
    if (!region.Open(seed.x, seed.y)) continue;
    const int64_t left = region.LeftEnd(seed.x, seed.y);
    const int64_t right = region.RightEnd(seed.x, seed.y);
    region.Mark(seed.y, left, right);
    kernel::FillSpanIn(s, bounds, seed.y, left, right, Work::FloodPixel);
    // Every pixel of the span the seed came from is reached, so the scan of that row skips it;
    // the pixels on either side give the same seeds in the same order as a scan of the whole.
    const kernel::Span span{seed.y, static_cast<int16_t>(left), static_cast<int16_t>(right)};
    for (const int64_t next : {seed.y - 1, seed.y + 1}) {
      if (next == seed.fromRow) {
        kernel::PushRuns(region, stack, next, left, std::min<int64_t>(right, seed.fromLeft - 1),
                         span);
        kernel::PushRuns(region, stack, next, std::max<int64_t>(left, seed.fromRight + 1), right,
                         span);
      } else {
        kernel::PushRuns(region, stack, next, left, right, span);
      }
    }
  }
}

}  // namespace lumo
