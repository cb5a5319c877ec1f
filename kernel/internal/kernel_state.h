// The kernel's one state value and its write path, shared by the rasteriser files.
//
// Every primitive computes its shape in absolute screen coordinates without clipping, then hands
// pixels or horizontal spans to the writers here, which clip to the current clip rectangle and
// apply the write mode or the fill pattern. The few fast paths that store into page memory
// themselves are listed where the write path begins below; each clips once for its whole shape
// rather than once a pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "kernel/arithmetic.h"
#include "kernel/cost.h"
#include "kernel/graphics.h"

// Nothing of the kernel's insides is seen outside the library, so calls between its files are
// direct and may be inlined.
#pragma GCC visibility push(hidden)

namespace lumo::kernel {

// The work hook SetWorkHook installed and the meter that charges reports inline (cost.h). A
// report is an add and a compare; the call sits out of line so the hot paths keep no room for it.
extern constinit thread_local WorkHook workHook;
extern constinit thread_local WorkMeter meter;
[[gnu::cold, gnu::noinline]] void CallWorkHook(Work what, uint32_t count);
[[gnu::cold, gnu::noinline]] void CallWorkHook(Work first, uint32_t firstCount, Work then,
                                               uint32_t thenCount);

inline uint64_t CostNs(Work what) {
  return meter.costNs[static_cast<size_t>(what)];
}

inline void Report(Work what, uint32_t count = 1) {
  const uint64_t then = meter.nowNs + CostNs(what) * count;
  if (then < meter.deadlineNs) [[likely]] {
    meter.nowNs = then;
  } else {
    CallWorkHook(what, count);
  }
}

// `firstCount` units of `first` followed by `thenCount` of `then`, with nothing drawn between
// them (a call and its pixel, a span and its pixels, a row's pixels and their merge): one compare
// for both.
inline void Report(Work first, uint32_t firstCount, Work then, uint32_t thenCount) {
  const uint64_t after = meter.nowNs + CostNs(first) * firstCount + CostNs(then) * thenCount;
  if (after < meter.deadlineNs) [[likely]] {
    meter.nowNs = after;
  } else {
    CallWorkHook(first, firstCount, then, thenCount);
  }
}

inline constexpr int kScreenWidth = 640;
inline constexpr int kTallestScreen = 350;
inline constexpr int kMostPages = 4;
inline constexpr size_t kLargestPage = size_t{kScreenWidth} * kTallestScreen;

// The page memory and the pixel marks, fixed in size. Both end in room for a 16-byte read that
// starts on the last row.
inline constexpr size_t kReadSlack = 16;
inline constexpr size_t kPageMemoryBytes = kMostPages * kLargestPage + kReadSlack;
inline constexpr size_t kMarkMemoryBytes = kLargestPage + kReadSlack;

// A rectangle in absolute screen coordinates; both corners are inside it. Empty when x1 > x2 or
// y1 > y2.
struct ClipRect {
  int x1 = 0;
  int y1 = 0;
  int x2 = -1;
  int y2 = -1;
  bool Contains(int64_t x, int64_t y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  bool Empty() const { return x1 > x2 || y1 > y2; }
};

// The clip rectangle as single plots see it: relative to the viewport origin, with `origin` the
// viewport's top-left byte on the active page. A point is inside when its offsets from the
// corner, taken unsigned, are below the counts, so a plot is two compares and a store. Counts
// are zero when the rectangle is empty.
struct PlotWindow {
  uint8_t* origin = nullptr;
  int64_t left = 0;
  int64_t top = 0;
  uint64_t columns = 0;
  uint64_t rows = 0;
};

// The line a primitive strokes with: colour, write mode, the 16-bit style mask (high bit first)
// and whether it is three pixels thick.
struct LinePen {
  uint8_t colour = 15;
  bool xorMode = false;
  uint16_t mask = 0xFFFF;
  bool thick = false;
  // Pixels already toggled in this call are left alone, so a polyline in XOR mode toggles each
  // pixel once even where its segments meet or overlap.
  bool toggleOnce = false;
};

struct KernelState {
  bool active = false;
  int16_t mode = kEgaHighMode;
  int width = kScreenWidth;
  int height = kTallestScreen;
  int pageCount = 2;
  std::span<uint8_t> memory;  // bound to the thread's pages by BindPages
  uint16_t activePage = 0;
  uint16_t visualPage = 0;
  uint8_t* page = nullptr;  // the active page

  ViewPortType view{0, 0, kScreenWidth - 1, kTallestScreen - 1, true};
  ClipRect clip{0, 0, kScreenWidth - 1, kTallestScreen - 1};
  PlotWindow plot{nullptr, 0, 0, kScreenWidth, kTallestScreen};

  uint8_t colour = 15;
  uint8_t background = 0;
  LineSettingsType line;
  uint16_t lineMask = 0xFFFF;
  bool xorMode = false;
  FillSettingsType fill;
  FillPatternType userPattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  PaletteType palette;
  TextSettingsType text;
  int16_t cpX = 0;
  int16_t cpY = 0;
  ArcCoordsType arc;
  int16_t result = kGraphOk;
  PaletteObserver paletteObserver = nullptr;

  // One mark per pixel, valid when equal to markGeneration: which pixels an XOR polyline has
  // toggled, or which a flood fill has reached.
  std::span<uint8_t> marks;
  uint8_t markGeneration = 0;
};

// The kernel's state, one per thread: each thread that runs a show draws on its own pages. It is
// constant-initialised, so a thread reaches it without a guard (initial-exec, see
// docs/ARCHITECTURE.md); its pages are bound when graphics first start or close on the thread.
extern constinit thread_local KernelState state;
inline KernelState& State() {
  return state;
}

// Gives the thread's state its page memory and marks if it has none yet.
void BindPages(KernelState& s);

// Recomputes the active page pointer and the clip rectangle after a mode, page or viewport change.
void RefreshDerived(KernelState& s);

// Starts a fresh set of marks (all pixels unmarked).
inline void BeginMarks(KernelState& s) {
  if (++s.markGeneration == 0) {
    std::fill(s.marks.begin(), s.marks.end(), uint8_t{0});
    s.markGeneration = 1;
  }
}

// ---- The write path ----
//
// The writers are WritePixel, WriteRun and SpanFill. Code elsewhere stores into page memory
// itself only where a per-pixel clip test would cost more than the drawing, and only after
// clipping once for the whole shape:
//  - the line walker (WalkThin, raster_lines.cpp) steps a pointer over the steps it has already
//    cut to the clip rectangle, with PenPixel and StyleDraws for the write mode and the style;
//  - text (StrokeInside) steps a pointer along the strokes of a glyph whose box is inside the clip;
//  - ellipse outlines (ellipse_rows.cpp) write the runs of rows already known to be inside the
//    clip rectangle, clipping columns only when the outline crosses a side of it;
//  - PutPixel tests its point against the plot window; GetImage copies and PutImage combines
//    whole rows already cut to the screen or the clip rectangle;
//  - ClearDevice and ClearViewPort clear whole rows, and InitGraph every page;
//  - the flood fill reads the page and stores its own marks; its spans go through SpanFill.

// Sets `count` bytes to `value`. Runs of outlines and spans of fills are mostly a few dozen
// pixels, shorter than a call to memset is worth, so they are written as 16-byte stores (8 or 4
// for the shortest) with the last one overlapping the one before it.
inline void FillBytes(uint8_t* out, size_t count, uint8_t value) {
  if (count > 256) {
    std::memset(out, value, count);
  } else if (count >= 16) {
    const Bytes16 block = BroadcastBytes(value);
    for (size_t i = 0; i + 16 < count; i += 16) std::memcpy(out + i, &block, 16);
    std::memcpy(out + count - 16, &block, 16);
  } else if (count >= 8) {
    const uint64_t word = 0x0101010101010101ull * value;
    std::memcpy(out, &word, 8);
    std::memcpy(out + count - 8, &word, 8);
  } else if (count >= 4) {
    const uint32_t word = 0x01010101u * value;
    std::memcpy(out, &word, 4);
    std::memcpy(out + count - 4, &word, 4);
  } else if (count > 0) {
    out[0] = value;
    out[count - 1] = value;
    if (count == 3) out[1] = value;
  }
}

// Repeats the 8-byte `period` over `count` bytes, element 0 at out[0].
inline void FillPeriod(uint8_t* out, size_t count, const uint8_t (&period)[8]) {
  uint64_t word = 0;
  std::memcpy(&word, period, 8);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) std::memcpy(out + i, &word, 8);
  for (; i < count; ++i) out[i] = period[i & 7u];
}

// The write mode: what a pixel holds after a line in `colour` crosses it. In XOR mode the line
// toggles the colour's bits, so drawing it twice puts the pixel back.
inline uint8_t PenPixel(uint8_t pixel, uint8_t colour, bool xorMode) {
  return xorMode ? static_cast<uint8_t>(pixel ^ colour) : colour;
}

// The line style: whether step t of a line (0 at its first step) is drawn. The 16-bit mask
// repeats along the line, its high bit first.
inline bool StyleDraws(uint16_t mask, int64_t t) {
  return ((mask >> (15u - (static_cast<unsigned>(t) & 15u))) & 1u) != 0;
}

// One pixel of an outline: clipped, then put in the pen's write mode (toggled at most once per
// call when the pen asks for it).
inline void WritePixel(KernelState& s, int64_t x, int64_t y, const LinePen& pen) {
  if (!s.clip.Contains(x, y)) return;
  const size_t index = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x);
  if (pen.xorMode && pen.toggleOnce) {
    if (s.marks[index] == s.markGeneration) return;
    s.marks[index] = s.markGeneration;
  }
  s.page[index] = PenPixel(s.page[index], pen.colour, pen.xorMode);
}

// A horizontal run of an outline in one colour, clipped; reports nothing (the caller counts).
// Returns the number of pixels written.
inline int WriteRun(KernelState& s, int64_t y, int64_t x1, int64_t x2, uint8_t colour) {
  if (y < s.clip.y1 || y > s.clip.y2) return 0;
  if (x1 < s.clip.x1) x1 = s.clip.x1;
  if (x2 > s.clip.x2) x2 = s.clip.x2;
  if (x1 > x2) return 0;
  uint8_t* row = s.page + static_cast<size_t>(y) * kScreenWidth;
  FillBytes(row + x1, static_cast<size_t>(x2 - x1 + 1), colour);
  return static_cast<int>(x2 - x1 + 1);
}

// The 8x8 cells of the predefined fill styles 0..11.
inline constexpr FillPatternType kFillCells[12] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // horizontal lines
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // light slashes
    {0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87},  // thick slashes
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // thick back-slashes
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // light back-slashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // light hatch
    {0xC3, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0xC3, 0x81},  // heavy cross-hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaving lines
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // widely spaced dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // closely spaced dots
};

// The cells of a fill style; style 0 is all clear and 12 is the user's pattern.
inline const FillPatternType& FillCells(const KernelState& s, uint16_t style) {
  if (style == kUserFill) return s.userPattern;
  return kFillCells[style < 12 ? style : kSolidFill];
}

// A row of `count` pixels from column x1 in the pattern row `cells`.
void FillPatternRun(uint8_t* out, size_t count, int64_t x1, uint8_t cells, uint8_t colour);

// Horizontal spans of a fill in the current fill style, clipped to `bounds`. Patterns are
// anchored to absolute screen coordinates; a set bit draws the fill colour, a clear bit colour 0.
// Each span is reported, its pixels as `what`. The settings are read once for a whole fill: the
// byte stores of a span could be taken for writes to the state, so spans that read the state
// would read it again after every store. Fills are made of many short spans, so this is inline.
class SpanFill {
 public:
  SpanFill(const KernelState& s, const ClipRect& bounds, Work what = Work::FillPixel)
      : page_(s.page),
        bounds_(bounds),
        cells_(FillCells(s, s.fill.pattern)),
        colour_(static_cast<uint8_t>(s.fill.color)),
        what_(what) {}

  void operator()(int64_t y, int64_t x1, int64_t x2) const {
    if (y < bounds_.y1 || y > bounds_.y2) return;
    if (x1 < bounds_.x1) x1 = bounds_.x1;
    if (x2 > bounds_.x2) x2 = bounds_.x2;
    if (x1 > x2) return;
    const auto count = static_cast<size_t>(x2 - x1 + 1);
    uint8_t* out = page_ + static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x1);
    const uint8_t cells = cells_[static_cast<size_t>(y) & 7u];
    if (cells == 0xFF || cells == 0x00) {
      FillBytes(out, count, cells == 0 ? 0 : colour_);
    } else {
      FillPatternRun(out, count, x1, cells, colour_);
    }
    Report(Work::FillSpan, 1, what_, static_cast<uint32_t>(count));
  }

 private:
  uint8_t* page_;
  ClipRect bounds_;
  FillPatternType cells_;
  uint8_t colour_;
  Work what_;
};

// One span of a fill.
inline void FillSpanIn(KernelState& s, const ClipRect& bounds, int64_t y, int64_t x1, int64_t x2,
                       Work what = Work::FillPixel) {
  SpanFill(s, bounds, what)(y, x1, x2);
}
inline void FillSpan(KernelState& s, int64_t y, int64_t x1, int64_t x2) {
  FillSpanIn(s, s.clip, y, x1, x2);
}

// ---- Shared strokes ----

// A straight line between absolute points, stepped from the end with the smaller major
// coordinate so both directions light the same pixels. Walks only the part inside the clip.
// Returns the pixels stepped.
uint32_t StrokeLine(KernelState& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                    const LinePen& pen);

// A thin solid line in copy mode whose every step is known to lie inside the clip: the steps of
// StrokeLine's walk (from the end with the smaller major coordinate, a step exactly halfway taking
// the farther pixel) as a 32-bit midpoint loop with nothing to clip. Text draws most of its short
// strokes so, where the checks of a clipped line cost more than its pixels. Returns the pixels
// stepped.
inline uint32_t StrokeInside(uint8_t* page, int x1, int y1, int x2, int y2, uint8_t colour) {
  const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
  if (xMajor ? x1 > x2 : y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dm = xMajor ? x2 - x1 : y2 - y1;
  const int minorDelta = xMajor ? y2 - y1 : x2 - x1;
  const int dn = std::abs(minorDelta);
  const ptrdiff_t majorStep = xMajor ? 1 : kScreenWidth;
  const ptrdiff_t minorStep = (minorDelta < 0 ? -1 : 1) * (xMajor ? kScreenWidth : 1);
  uint8_t* out = page + static_cast<ptrdiff_t>(y1) * kScreenWidth + x1;
  if (dm <= 2) {
    // Most strokes of text are two or three pixels, too few for a loop's exit to be predicted.
    // The middle one is half the extent across on, rounded up, as a tie takes the farther pixel;
    // a one-step stroke has none, and writes its end twice.
    uint8_t* middle = dm == 0 ? out : out + majorStep + ((dn + 1) >> 1) * minorStep;
    out[0] = colour;
    *middle = colour;
    out[dm * majorStep + dn * minorStep] = colour;
    return static_cast<uint32_t>(dm + 1);
  }
  // The last step is written on its own, so the pointer never steps past the stroke's end.
  int decision = 2 * dn - dm;
  for (int t = 0; t < dm; ++t) {
    *out = colour;
    out += majorStep;
    if (decision >= 0) {
      out += minorStep;
      decision -= 2 * dm;
    }
    decision += 2 * dn;
  }
  *out = colour;
  return static_cast<uint32_t>(dm + 1);
}

// The pen of the current line settings in the given write mode. Inline: returned from another
// file, the six-byte pen went through the stack in pieces and was read back whole, a stall that
// cost more than stepping a short line.
inline LinePen CurrentPen(const KernelState& s, bool xorMode) {
  LinePen pen;
  pen.colour = s.colour;
  pen.xorMode = xorMode;
  pen.mask = s.lineMask;
  pen.thick = s.line.thickness == kThickWidth;
  return pen;
}

// A closed or open polyline through absolute points in the current line settings.
void StrokePolyline(KernelState& s, const std::vector<int64_t>& xs, const std::vector<int64_t>& ys,
                    bool xorMode);

// Absolute coordinate of a viewport-relative one.
inline int64_t AbsX(const KernelState& s, int64_t x) {
  return s.view.x1 + x;
}
inline int64_t AbsY(const KernelState& s, int64_t y) {
  return s.view.y1 + y;
}

}  // namespace lumo::kernel

#pragma GCC visibility pop
