// The worm and the wriggling mass: their locals, the worm's run table and the mass's moves, for
// the effects and their tests.
#pragma once

#include <cstdint>

#include "kernel/graphics.h"

namespace lumo {

// One circle of a worm step: the centre moves by a random offset below each range in the given
// direction (+1 or -1) from the head.
struct WormCircle {
  int16_t xSign;
  uint16_t xRange;
  int16_t ySign;
  uint16_t yRange;
  uint16_t radius;
};

// A run of the worm: how many steps, and which circle each step draws. In a run with two
// variants each step draws e = Random(3) + 1 and takes the first circle when bit e of
// `firstWhen` is set; a run with one variant draws no e.
struct WormRun {
  int16_t steps;
  bool twoVariants;
  uint8_t firstWhen;
  WormCircle first;
  WormCircle second;
};

// The run for a head at (x, y) and a direction choice d (1..3), from the first matching region.
const WormRun& ChooseWormRun(int16_t x, int16_t y, int16_t d);

// The locals of one Worm call and its nested operations.
struct WormCrawl {
  int16_t maxX = 0;
  int16_t maxY = 0;
  int16_t x = 0;  // the head: the centre of the last circle drawn
  int16_t y = 0;
  uint16_t colour = 1;
  uint16_t previousColour = 1;
  int16_t circleCount = 0;
  int16_t d = 0;
  int16_t e = 0;

  void SetUp();
  void PickNewColour();
  // One pass: a palette flicker, a possible screen restart, then one whole run of circles.
  void Pass();

 private:
  void ReadHead();
  void Step(const WormRun& run);
};

// Where one step of the mass moves the point (x, y) for the angle a and the variant v (0..3).
PointType WriggleMove(PointType point, int16_t a, uint16_t v);

// The locals of one WrigglingMass call and its nested operation.
struct WrigglingMassState {
  int16_t x = 0;
  int16_t y = 0;
  int8_t paletteTick = 0;
  int32_t pointCount = 0;

  void SetUp();
  // One pass of the loop: both counters advance, then one step with a fresh random angle.
  void Pass();
  void WriggleStep(int16_t a);
};

}  // namespace lumo
