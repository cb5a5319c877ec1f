// What the curve files share: the angles of an arc, its wedge, and the two drawers of rows.
//
// The arc ends (arc_ends.cpp) turn an arc's angles into a wedge through its exact first and last
// pixels; the rows (ellipse_rows.cpp) draw the outline or the fill of a region inside a wedge;
// raster_curves.cpp holds the entry points that put them together. The templates are compiled
// once, in their own files, for the two regions of ellipse.h only.
#pragma once

#include <cstdint>

#include "kernel/internal/ellipse.h"
#include "kernel/internal/kernel_state.h"
#include "kernel/internal/wedge.h"

#pragma GCC visibility push(hidden)

namespace lumo::kernel {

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
Wedge ArcWedge(const Region& region, const ArcAngles& angles);
extern template Wedge ArcWedge(const NarrowRegion& region, const ArcAngles& angles);
extern template Wedge ArcWedge(const WideRegion& region, const ArcAngles& angles);

// An ellipse with a zero radius is a segment along the other axis; its arcs cover the range of
// the parametric point over the angles.
struct FlatArc {
  Pixel start, end;
  int64_t lo = 0, hi = 0;  // along the non-zero axis
  bool vertical = false;

  FlatArc(int64_t a, int64_t b, const ArcAngles& angles);
};

// Draws the outline pixels of the region inside the wedge; returns the pixels written.
template <typename Region>
uint32_t DrawOutline(KernelState& s, int64_t cx, int64_t cy, const Region& region,
                     const Wedge& wedge, uint8_t colour);
extern template uint32_t DrawOutline(KernelState& s, int64_t cx, int64_t cy,
                                     const NarrowRegion& region, const Wedge& wedge,
                                     uint8_t colour);
extern template uint32_t DrawOutline(KernelState& s, int64_t cx, int64_t cy,
                                     const WideRegion& region, const Wedge& wedge, uint8_t colour);

// Fills the region inside the wedge with the current fill and draws its outline pixels on top;
// returns the outline pixels written.
template <typename Region>
uint32_t FillAndOutline(KernelState& s, int64_t cx, int64_t cy, const Region& region,
                        const Wedge& wedge, uint8_t colour);
extern template uint32_t FillAndOutline(KernelState& s, int64_t cx, int64_t cy,
                                        const NarrowRegion& region, const Wedge& wedge,
                                        uint8_t colour);
extern template uint32_t FillAndOutline(KernelState& s, int64_t cx, int64_t cy,
                                        const WideRegion& region, const Wedge& wedge,
                                        uint8_t colour);

}  // namespace lumo::kernel

#pragma GCC visibility pop
