// The arithmetic behind the ellipse and circle effects, open to the tests.
//
// The web, the tunnel and the flower build their locals from these pieces: the web's aspect
// scaling and its fifteen points, the tunnel's pillar table and one pass of the flower's palette
// cycling. Integers are 16-bit where the effects were written for a 16-bit machine, and wrap the
// way that machine wrapped them.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/graphics.h"

namespace lumo {

// ---- The elliptical web ----

inline constexpr int kWebPoints = 15;

// v * xAsp div yAsp in 32-bit arithmetic (v sign-extended, the aspect pair zero-extended), the
// quotient truncated towards zero and cut to 16 bits: the vertical length that looks as long as
// the horizontal length v. A zero yAsp, which no mode reports, scales to 0.
int16_t AspectScale(int16_t v, uint16_t xAsp, uint16_t yAsp);

// The first radius, counting up from cy, whose aspect-scaled length reaches within 20 pixels of
// the bottom of a drawing area `height` pixels high (height being y2 - y1 of the viewport).
int16_t WebBaseRadius(int16_t cy, int16_t height, uint16_t xAsp, uint16_t yAsp);

// Fifteen points 24 degrees apart from 0 degrees, on an ellipse stretched 1.52 times wider and
// 1.52 times flatter than the circle of radius r about (cx, cy).
std::array<PointType, kWebPoints> WebPoints(int16_t cx, int16_t cy, int16_t r, uint16_t xAsp,
                                            uint16_t yAsp);

// ---- The tunnel ----

inline constexpr int kTunnelPillars = 9;

// One pair of pillars: both centres lie `offset` pixels left and right of the screen centre.
struct TunnelPillar {
  int16_t offset = 0;
  uint16_t xRadius = 0;
  uint16_t yRadius = 0;
  bool operator==(const TunnelPillar&) const = default;
};

// The nine pairs in drawing order: each pair stands 16 pixels further out than the last for the
// first five, then 22, and grows taller by the same step.
std::array<TunnelPillar, kTunnelPillars> TunnelPillars();

// ---- The flower's palette cycling ----

// The palette index k and the two 32-bit bounds of the cycling, and one pass over them.
struct FlowerPaletteCycle {
  // Pass m: SetPalette(k, j) for j from L1 to L2, k counting up from where the last pass left it.
  void Pass();

  int16_t k = 2;
  int32_t l1 = 1;
  int32_t l2 = 16;
};

}  // namespace lumo
