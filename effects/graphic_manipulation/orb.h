// The orb's palette step and its locals, open to the tests. The step and the turn counter are
// 16-bit, as the effect was written for a 16-bit machine.
#pragma once

#include <cstdint>

#include "pc/console.h"

namespace lumo {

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

}  // namespace lumo
