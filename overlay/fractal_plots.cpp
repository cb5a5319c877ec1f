// The fractal plots: the Mandelbrot set, a Julia set and a dive into the Mandelbrot set's
// seahorse valley, each coloured by how fast its points escape.
//
// The plots load a ramp of fifteen colours that runs round the colour wheel, so the escape
// bands shade into each other, and put the saved palette back when they end. The fine form plots
// every pixel; the coarse one, which a machine without a coprocessor uses unless the viewer
// asked otherwise, plots 4x4 blocks. The arithmetic is charged to the emulated clock as the
// coprocessor's (or its software emulation's) work, so a plot takes the time it took on the
// machine being emulated. The dive zooms in over several frames and then cycles the ramp until a
// key is pressed.
#include <array>
#include <cmath>
#include <string>

#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "overlay/sequences.h"
#include "pc/console.h"

namespace lumo::overlay {

namespace {

// The floating-point work of one iteration (three products and five sums; the escape test is a
// comparison), of the set-up of a point, and of the test that finds points of the main cardioid and
// bulb at once.
constexpr uint32_t kIterationOps = 8;
constexpr uint32_t kPointOps = 6;
constexpr uint32_t kInteriorTestOps = 10;
constexpr int kDiveFrames = 4;
constexpr int kDiveIterations = 56;
constexpr uint16_t kCycleDelayMs = 60;

// Levels 0..3 of red, green and blue for entries 1..15: dark blue through cyan, white, yellow
// and red to magenta, which leads back to blue when the ramp is cycled.
constexpr std::array<std::array<uint8_t, 3>, 15> kRampLevels = {{{0, 0, 1},
                                                                 {0, 0, 2},
                                                                 {0, 1, 3},
                                                                 {0, 2, 3},
                                                                 {1, 3, 3},
                                                                 {2, 3, 3},
                                                                 {3, 3, 3},
                                                                 {3, 3, 2},
                                                                 {3, 3, 1},
                                                                 {3, 3, 0},
                                                                 {3, 2, 0},
                                                                 {3, 1, 0},
                                                                 {3, 0, 0},
                                                                 {2, 0, 1},
                                                                 {1, 0, 2}}};

struct FractalView {
  double centreX;
  double centreY;
  double width;  // of the plane shown across the drawing area
  bool julia;
  int maxIterations;
  double juliaX = 0;  // the constant of the Julia set
  double juliaY = 0;
};

struct FractalPlot {
  const FractalView& view;
  int block;
  int16_t width = 0;
  int16_t height = 0;

  FractalPlot(const FractalView& v, int blockSize) : view(v), block(blockSize) {
    const AreaSize area = ViewportSize();
    width = area.width;
    height = area.height;
  }

  // Points of the main cardioid and of the bulb left of it never escape.
  static bool InMainCardioidOrBulb(double x, double y) {
    const double q = (x - 0.25) * (x - 0.25) + y * y;
    return q * (q + x - 0.25) <= 0.25 * y * y || (x + 1) * (x + 1) + y * y <= 0.0625;
  }

  // The point's arithmetic is charged in one report when it is done: nothing is drawn or read
  // between its parts, so the clock sees the same time and the same retraces either way.
  int Escape(double x, double y) const {
    uint32_t ops = kPointOps;
    if (!view.julia) {
      ops += kInteriorTestOps;
      if (InMainCardioidOrBulb(x, y)) {
        ChargeFloatOps(ops);
        return view.maxIterations;
      }
    }
    double zx = view.julia ? x : 0;
    double zy = view.julia ? y : 0;
    const double cx = view.julia ? view.juliaX : x;
    const double cy = view.julia ? view.juliaY : y;
    int n = 0;
    while (n < view.maxIterations && zx * zx + zy * zy <= 4.0) {
      const double nextX = zx * zx - zy * zy + cx;
      zy = 2 * zx * zy + cy;
      zx = nextX;
      ++n;
    }
    ChargeFloatOps(ops + static_cast<uint32_t>(n) * kIterationOps);
    return n;
  }

  // Points that never escape are black; the rest run through the ramp, round and round.
  uint16_t ColourOf(int iterations) const {
    if (iterations >= view.maxIterations) return 0;
    return static_cast<uint16_t>(iterations % 15 + 1);
  }

  // One row of blocks, drawn as runs of one colour.
  void DrawRow(int row, double y, double step) const {
    int runStart = 0;
    uint16_t runColour = 0;
    for (int column = 0; column <= width; column += block) {
      const uint16_t colour =
          column < width ? ColourOf(Escape(view.centreX + (column - width / 2.0) * step, y)) : 0;
      if (column > 0 && (column >= width || colour != runColour)) {
        SetFillStyle(kSolidFill, runColour);
        Bar(static_cast<int16_t>(runStart), static_cast<int16_t>(row),
            static_cast<int16_t>(column - 1), static_cast<int16_t>(row + block - 1));
        runStart = column;
      }
      runColour = colour;
    }
  }

  void Draw() const {
    // Pixels are 1.37 times as tall as wide on the 4:3 screen.
    const double step = view.width / width;
    const double rowStep = step * 1.37;
    for (int row = 0; row < height; row += block) {
      DrawRow(row, view.centreY - (row - height / 2.0) * rowStep, step);
      LookAtKeysBetweenLines();
    }
  }
};

void LoadRamp() {
  for (size_t i = 0; i < kRampLevels.size(); ++i) {
    const auto& [red, green, blue] = kRampLevels[i];
    SetPalette(static_cast<uint16_t>(i + 1), EgaColour(red, green, blue));
  }
}

// Turns the ramp one step a frame until a key is pressed, so the bands flow inwards.
void CycleRampUntilKey() {
  FlushKeyboard();
  for (size_t shift = 1; !KeyPressed(); ++shift) {
    for (size_t i = 0; i < kRampLevels.size(); ++i) {
      const auto& [red, green, blue] = kRampLevels[(i + shift) % kRampLevels.size()];
      SetPalette(static_cast<uint16_t>(i + 1), EgaColour(red, green, blue));
    }
    Delay(kCycleDelayMs);
  }
  CheckQuitKey();
}

void Plot(const FractalView& view, int block) {
  const FractalPlot plot(view, block);
  plot.Draw();
}

void Dive(int block) {
  // From the valley between the cardioid and the bulb down to its seahorse tails.
  constexpr double kFirstWidth = 0.25;
  constexpr double kLastWidth = 0.03;
  for (int frame = 0; frame < kDiveFrames; ++frame) {
    const double t = static_cast<double>(frame) / (kDiveFrames - 1);
    const FractalView view{-0.7436, 0.1318, kFirstWidth * std::pow(kLastWidth / kFirstWidth, t),
                           false, kDiveIterations};
    Plot(view, block);
  }
}

}  // namespace

void FractalPlots() {
  const bool coarse = NoCoprocessor == 1 && HiresPlots == 0;
  const int block = coarse ? 4 : 1;
  const std::string form = coarse ? " (LOW RESOLUTION)" : "";
  ShowCaption("THE MANDELBROT SET" + form);
  LoadRamp();
  Plot({-0.6, 0.0, 3.4, false, 60}, block);
  WaitKeyOrQuit();
  SetAllPalette(SavedPalette);
  ShowCaption("A JULIA SET OF THE MANDELBROT FAMILY" + form);
  LoadRamp();
  Plot({0.0, 0.0, 3.2, true, 60, -0.8, 0.156}, block);
  WaitKeyOrQuit();
  SetAllPalette(SavedPalette);
  ShowCaption("DEEP IN THE MANDELBROT SET'S SEAHORSE VALLEY" + form);
  LoadRamp();
  Dive(block);
  CycleRampUntilKey();
  SetAllPalette(SavedPalette);
  SetFillStyle(kSolidFill, GetMaxColor());
}

}  // namespace lumo::overlay
