// The arithmetic behind the ellipse, circle and orbit effects, open to the tests.
//
// The entry points of ellipse_effects.h build their locals from these pieces: the web's aspect
// scaling and its fifteen points, the tunnel's pillar table, the orb's palette step, one point of
// the circular motion and one pass of the flower's palette cycling. Integers are 16-bit where the
// effects were written for a 16-bit machine, and wrap the way that machine wrapped them.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/graphics.h"
#include "pc/console.h"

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

// ---- The orb ----

// The palette step that follows p: up by 8, back to 8 once it reaches 188.
constexpr int16_t NextOrbStep(int16_t p) {
  const int16_t next = static_cast<int16_t>(p + 8);
  return next >= 188 ? int16_t{8} : next;
}

// What SetPalette receives for step p: its low byte as a signed byte, so steps of 128 or more
// arrive negative and are ignored.
constexpr int OrbPaletteArgument(int16_t p) {
  return Wrap8(p);
}

// The locals of the orb: the turn within a stage and the palette step.
struct Orb {
  // A red flood about the centre, bounded only by colour 4, and a black disc cut out of it.
  void StartStage();
  // Moves the palette step on and shows it in entry 4.
  void StepPalette();
  // One turn: the palette step, the centre fill, the showers of pixels and a closing circle.
  void Turn();
  // A fresh draw each turn: short stages are likely, and none outlasts turn 687.
  bool StageEnds() const;

  int16_t i = 0;
  int16_t p = 4;
};

// ---- The circular motion ----

inline constexpr int kCircularVariants = 9;

// The moving point of one circular-motion variant (1 to 9; other numbers are taken as the nearest
// of them) and its radius. Coordinates are 16-bit
// screen pixels: every update is computed in 32 bits and keeps the low 16.
struct CircularMotionPoint {
  explicit CircularMotionPoint(int variantNumber);

  // The start point and the start radius.
  void Start();
  // One step of point i of a block in colour c: moves and plots the point by the variant's rule.
  // The radius is not changed; Grow does that after the step.
  void Step(uint16_t i, uint16_t c);
  void Grow();
  // The random colour of the next point.
  uint16_t DrawColour() const;
  // What the variant does between blocks: move the point back towards the middle, change a
  // palette entry, both, or nothing.
  void AfterBlock();

  int variant;
  int16_t x = 0;
  int16_t y = 0;
  double r = 0;

 private:
  void Walk(long double yAngleCos, long double xAngleTerm, int xSign, uint16_t c);
  void Coupled(long double theta);
  void CoupledBack(long double phi);
  void Plot(uint16_t c) const;
};

// Round (to nearest, halves to even) for a product held in extended precision, as a 32-bit value;
// products beyond the 32-bit range keep their low 32 bits.
int32_t RoundExtended(long double v);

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
