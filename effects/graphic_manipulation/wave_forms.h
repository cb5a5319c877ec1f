// The wave forms' colour choice and curves, for the effect and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lumo {

// The three colours the wave stages share.
struct WaveColours {
  int16_t colourA = 0;
  int16_t colourB = 0;
  int16_t previousA = 1;

  // Draws pairs until colour A differs from the previous pass's colour A and from colour B.
  void PickWaveColours();
};

// One stage: its caption and its two curves as functions of the sample index.
struct WaveStage {
  const char* caption;
  double (*curve1)(int16_t i);
  double (*curve2)(int16_t i);
};
inline constexpr int kWaveStages = 4;
const std::array<WaveStage, kWaveStages>& WaveStages();

// The screen row of a curve value: the low 16 bits of the rounded value below the axis.
int16_t WaveRow(double value);

void DrawWaveAxes();

}  // namespace lumo
