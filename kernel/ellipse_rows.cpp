// The rows of an ellipse inside a wedge: its outline runs, and its fill with the outline on top.
//
// Each first-quadrant row the walk visits stands for two rows on the screen, above and below the
// centre, and each of those holds two runs of outline, right of the centre and mirrored left of
// it; a partial arc keeps the parts of them inside its wedge. Most runs are a pixel or two, so
// what a run costs is what counts: rows are known to be inside the clip before anything is
// written, and columns are clipped only when the outline crosses a side of the clip rectangle.
#include <algorithm>
#include <cstdint>

#include "kernel/internal/curves.h"

namespace lumo::kernel {

namespace {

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

}  // namespace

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

template uint32_t DrawOutline(KernelState& s, int64_t cx, int64_t cy, const NarrowRegion& region,
                              const Wedge& wedge, uint8_t colour);
template uint32_t DrawOutline(KernelState& s, int64_t cx, int64_t cy, const WideRegion& region,
                              const Wedge& wedge, uint8_t colour);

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

template uint32_t FillAndOutline(KernelState& s, int64_t cx, int64_t cy, const NarrowRegion& region,
                                 const Wedge& wedge, uint8_t colour);
template uint32_t FillAndOutline(KernelState& s, int64_t cx, int64_t cy, const WideRegion& region,
                                 const Wedge& wedge, uint8_t colour);

}  // namespace lumo::kernel
