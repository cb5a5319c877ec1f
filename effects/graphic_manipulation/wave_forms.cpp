// Wave forms: four stages, each plotting a pair of trigonometric curves across the drawing area
// over a pair of thick axes, pass after pass in new colours until a key is pressed. Every sample
// is a zero-length line in the thick style, so the curves are three pixels wide. Near the poles
// of the tangent, cotangent, secant and cosecant the samples land far outside the drawing area and
// are clipped away; nothing is clamped.
#include "effects/graphic_manipulation/wave_forms.h"

#include <cmath>

#include "effects/common/random_draws.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

double SineWave(int16_t i) {
  return 100.0 * std::sin(i / 20.0);
}
double CosineWave(int16_t i) {
  return 50.0 * std::cos(i / 20.0);
}
double Cotangent(int16_t i) {
  return 30.0 * std::cos(i / 29.0) / std::sin(i / 29.0);
}
double Tangent(int16_t i) {
  return 30.0 * std::sin(i / 29.0) / std::cos(i / 29.0);
}
double Cosecant(int16_t i) {
  return 50.0 * (1.0 / std::sin(i / 20.0));
}
double SmallSine(int16_t i) {
  return 50.0 * std::sin(i / 20.0);
}
double Secant(int16_t i) {
  return 50.0 * (1.0 / std::cos(i / 20.0));
}

constexpr std::array<WaveStage, kWaveStages> kStages{{
    {"SINE AND COSINE WAVE FORMS", SineWave, CosineWave},
    {"TANGENT AND COTANGENT WAVE FORMS", Cotangent, Tangent},
    {"COSECANT WITH CORRESPONDING SINE WAVE FORM", Cosecant, SmallSine},
    {"SECANT WITH CORRESPONDING COSINE WAVE FORM", Secant, CosineWave},
}};

void PlotSample(int16_t i, int16_t row, int16_t colour) {
  SetColor(static_cast<uint16_t>(colour));
  MoveTo(i, row);
  LineTo(i, row);
}

void RunStage(const WaveStage& stage, WaveColours& colours) {
  DrawWaveAxes();
  colours.previousA = 1;
  do {
    colours.PickWaveColours();
    colours.previousA = colours.colourA;
    for (int16_t i = 1; i <= GetMaxX() - 1; ++i) {
      const int16_t y1 = WaveRow(stage.curve1(i));
      const int16_t y2 = WaveRow(stage.curve2(i));
      PlotSample(i, y1, colours.colourA);
      PlotSample(i, y2, colours.colourB);
    }
  } while (!KeyPressed());
  CheckQuitKey();
  ClearDevice();
}

}  // namespace

void WaveColours::PickWaveColours() {
  do {
    colourA = static_cast<int16_t>(RandomColour());
    colourB = static_cast<int16_t>(RandomColour());
  } while (colourA == previousA || colourA == colourB);
}

const std::array<WaveStage, kWaveStages>& WaveStages() {
  return kStages;
}

int16_t WaveRow(double value) {
  // Half of GetMaxY as a real: the curves sit half a pixel below the axis at GetMaxY div 2.
  return Wrap16(Round(GetMaxY() / 2.0 + value));
}

void DrawWaveAxes() {
  SetColor(1);
  SetLineStyle(kSolidLine, 0, kThickWidth);
  const auto midY = static_cast<int16_t>(GetMaxY() / 2);
  const auto axisX = static_cast<int16_t>(GetMaxX() / 2 - 4);
  Line(1, midY, GetMaxX(), midY);
  Line(axisX, 1, axisX, GetMaxY());
}

void WaveForms() {
  WaveColours colours;
  for (const WaveStage& stage : kStages) {
    ShowCaption(stage.caption);
    RunStage(stage, colours);
  }
}

}  // namespace lumo
