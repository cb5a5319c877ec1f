// The random draws the effect groups share: a value below a bound as a coordinate, a colour from
// 1 to GetMaxColor, one that differs from the last, and a point. C++ leaves the order of a call's
// arguments open, so the effects take every draw into a local of its own, in the order the
// generator must be read, before they pass the values on.
#pragma once

#include <cstdint>

#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

// Random(n) for a 16-bit signed bound, as the 16-bit signed value the kernel calls take.
inline int16_t RandomBelow(int n) {
  return static_cast<int16_t>(Random(static_cast<uint16_t>(n)));
}

// Random(GetMaxColor) + 1: never the background colour 0.
inline uint16_t RandomColour() {
  return static_cast<uint16_t>(Random(GetMaxColor()) + 1);
}

// A random colour from 1 to GetMaxColor that is not `previous`.
inline uint16_t PickFreshColour(uint16_t previous) {
  uint16_t c = 0;
  do {
    c = RandomColour();
  } while (c == previous || c == 0);
  return c;
}

// A point with x drawn before y.
inline PointType RandomPoint(int xBound, int yBound) {
  const int16_t x = RandomBelow(xBound);
  const int16_t y = RandomBelow(yBound);
  return {x, y};
}

}  // namespace lumo
