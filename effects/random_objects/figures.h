// The figures the random objects are built from, open to the tests: nested rounded rectangles,
// diamonds, scribbles, polygons and cuspids. Coordinates are 16-bit and wrap, as the effects were
// written for a 16-bit machine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "kernel/graphics.h"

namespace lumo {

// ---- Rounded rectangles ----

// 35 rounded rectangles, each 10 pixels further in, then a wait for a key.
void NestedRoundedRectangles(int16_t r);

// ---- Diamonds and scribbles ----

void DrawDiamond(int16_t x, int16_t y, int16_t s, uint16_t colour);
void DrawScribble(int16_t x, int16_t y, int16_t s, uint16_t colour);

// ---- Polygons ----

inline constexpr int kMaxRegularPolygonPoints = 11;
inline constexpr int kMaxTwistedPolygonPoints = 8;

// The vertices of a polygon and how many of them are in use.
template <int Capacity>
struct PolygonPoints {
  std::array<PointType, Capacity> points{};
  int count = 0;
};

// Vertex k (1..n) at k * (360 div n) degrees about the centre; no vertices for n outside
// 1..kMaxRegularPolygonPoints.
PolygonPoints<kMaxRegularPolygonPoints> RegularPolygonVertices(int16_t cx, int16_t cy,
                                                               int16_t radius, int16_t n);
// Walks the twisted polygon's running angle, taking one value of `random360` (0..359) per vertex
// until the angle passes 361, and keeps the first n vertices (at most kMaxTwistedPolygonPoints).
PolygonPoints<kMaxTwistedPolygonPoints> TwistedPolygonVertices(
    int16_t form, int16_t cx, int16_t cy, int16_t radius, int16_t n,
    const std::function<uint16_t()>& random360);
void RegularPolygon(int16_t cx, int16_t cy, int16_t radius, int16_t n, int16_t colour,
                    int16_t pattern);
void TwistedPolygon(int16_t form, int16_t cx, int16_t cy, int16_t radius, int16_t n, int16_t colour,
                    int16_t pattern);

// ---- Cuspids ----

void DrawCuspid(int16_t x, int16_t y, int16_t r, uint16_t colour, bool encased);

}  // namespace lumo
