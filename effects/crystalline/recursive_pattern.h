// The recursive square and circle fractal: its argument rows and the size stepping the effect and
// its tests share.
#pragma once

#include <array>
#include <cstdint>

namespace lumo {

// One row of arguments of RecursivePattern, in its argument order.
struct RecursivePatternRow {
  int16_t spread;
  int16_t diamondMax;
  int16_t shapeMax;
  int16_t minSize;
  int16_t diamondSize;
  int16_t shapeSize;
  int16_t diamondStep;
  int16_t shapeStep;
  int16_t halving;
  bool openFigures;
  bool noSquares;
  bool withCircles;
};

inline constexpr int kRecursivePatternRuns = 13;
// The thirteen rows in show order; call k of the show uses row k - 1.
const std::array<RecursivePatternRow, kRecursivePatternRuns>& RecursivePatternRows();

void RecursivePattern(int16_t spread, int16_t diamondMax, int16_t shapeMax, int16_t minSize,
                      int16_t diamondSize, int16_t shapeSize, int16_t diamondStep,
                      int16_t shapeStep, int16_t halving, bool openFigures, bool noSquares,
                      bool withCircles);

// Steps a running size in 16 bits; the step turns to -1 when the size lands exactly on `max` and
// to +1 when it lands exactly on 1.
void AdvancePatternSize(int16_t& size, int16_t& step, int16_t max);

// Whether a shape of size s centred at (x, y) is drawn: it must be larger than `minSize` and its
// size box must lie strictly inside the screen whose largest coordinates are maxX and maxY.
bool PatternShapeFits(int16_t x, int16_t y, int16_t s, int16_t minSize, int16_t maxX, int16_t maxY);

}  // namespace lumo
