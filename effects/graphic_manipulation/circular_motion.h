// One point of the circular motion, open to the tests: each variant's start, step rule, colour
// range and what it does between blocks.
#pragma once

#include <array>
#include <cstdint>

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
  // The cosine and sine of one angle of a step, in extended precision.
  struct Turn {
    long double cos = 0;
    long double sin = 0;
  };
  // The two angles of step i's rule (the same angle twice where the rule has one).
  struct StepTurns {
    Turn first;
    Turn second;
  };
  // A step's angles depend on i alone, and blocks repeat the same few hundred values of i, so
  // the extended-precision sines and cosines of each are computed once, on the first block.
  static constexpr uint16_t kRememberedSteps = 256;

  const StepTurns& TurnsOf(uint16_t i);
  void Walk(long double yAngleCos, long double xAngleTerm, int xSign, uint16_t c);
  void Coupled(const Turn& theta);
  void CoupledBack(const Turn& phi);
  void Plot(uint16_t c) const;

  std::array<StepTurns, kRememberedSteps> remembered{};
  std::array<bool, kRememberedSteps> isRemembered{};
  StepTurns scratch;  // the angles of a step beyond those remembered
};

// Round (to nearest, halves to even) for a product held in extended precision, as a 32-bit value;
// products beyond the 32-bit range keep their low 32 bits.
int32_t RoundExtended(long double v);

}  // namespace lumo
