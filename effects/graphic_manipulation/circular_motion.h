// One point of the circular motion, open to the tests: each variant's start, step rule, colour
// range and what it does between blocks.
#pragma once

#include <cstdint>

#include "effects/common/turn_tables.h"

namespace lumo {

inline constexpr int kCircularVariants = 9;

// The moving point of one circular-motion variant (1 to 9; other numbers are taken as the nearest
// of them) and its radius. Coordinates are 16-bit screen pixels: every update is computed in 32
// bits and keeps the low 16.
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
  using Turn = ExtendedTurn;
  // The two angles of step i's rule (the same angle twice where the rule has one).
  struct StepTurns {
    Turn first;
    Turn second;
  };

  StepTurns TurnsOf(uint16_t i) const;
  void Walk(long double yAngleCos, long double xAngleTerm, int xSign, uint16_t c);
  void Coupled(const Turn& theta);
  void CoupledBack(const Turn& phi);
  void Plot(uint16_t c) const;
};

// Round (to nearest, halves to even) for a product held in extended precision, as a 32-bit value;
// products beyond the 32-bit range keep their low 32 bits.
int32_t RoundExtended(long double v);

}  // namespace lumo
