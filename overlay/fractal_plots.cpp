// The fractal plots: the Mandelbrot set, a Julia set and a dive into the Mandelbrot set's edge,
// each coloured by how fast its points escape.
//
// The picture is built row by row in square blocks: 2x2 pixels in the fine form, 4x4 in the coarse
// one that a machine without a coprocessor uses unless the viewer asked otherwise. The iteration
// count is charged to the emulated clock as the coprocessor's work, so the plots take the time
// they took on the machine being emulated. Like the show's other fixed pictures, a plot runs to its
// end, and keys typed meanwhile are dropped by the wait that follows it.
#include <complex>
#include <string>

#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "overlay/sequences.h"
#include "pc/clock.h"
#include "pc/console.h"

namespace lumo::overlay {

namespace {

// The emulated cost of one iteration (a complex square and add) on the coprocessor.
constexpr uint64_t kIterationCostUs = 1;

struct FractalView {
  std::string caption;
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

  int Escape(double x, double y) const {
    std::complex<double> z = view.julia ? std::complex<double>(x, y) : 0.0;
    const std::complex<double> c =
        view.julia ? std::complex<double>(view.juliaX, view.juliaY) : std::complex<double>(x, y);
    int n = 0;
    while (n < view.maxIterations && std::norm(z) <= 4.0) {
      z = z * z + c;
      ++n;
    }
    ChargeMicros(static_cast<uint64_t>(n) * kIterationCostUs);
    return n;
  }

  // Points that never escape are black; the rest cycle through the fifteen colours.
  uint16_t ColourOf(int iterations) const {
    if (iterations >= view.maxIterations) return 0;
    return static_cast<uint16_t>(iterations % 15 + 1);
  }

  void Draw() const {
    // Pixels are 1.37 times as tall as wide on the 4:3 screen.
    const double step = view.width / width;
    const double rowStep = step * 1.37;
    for (int row = 0; row < height; row += block) {
      const double y = view.centreY - (row - height / 2.0) * rowStep;
      for (int column = 0; column < width; column += block) {
        const double x = view.centreX + (column - width / 2.0) * step;
        SetFillStyle(kSolidFill, ColourOf(Escape(x, y)));
        Bar(static_cast<int16_t>(column), static_cast<int16_t>(row),
            static_cast<int16_t>(column + block - 1), static_cast<int16_t>(row + block - 1));
      }
    }
  }
};

}  // namespace

void FractalPlots() {
  const bool coarse = NoCoprocessor == 1 && HiresPlots == 0;
  const FractalView views[] = {
      {"THE MANDELBROT SET", -0.6, 0.0, 3.4, false, 60},
      {"A JULIA SET OF THE MANDELBROT FAMILY", 0.0, 0.0, 3.2, true, 60, -0.8, 0.156},
      {"DEEP IN THE MANDELBROT SET'S SEAHORSE VALLEY", -0.7436, 0.1318, 0.012, false, 150},
  };
  for (const FractalView& view : views) {
    ShowCaption(view.caption + (coarse ? " (LOW RESOLUTION)" : ""));
    const FractalPlot plot(view, coarse ? 4 : 2);
    plot.Draw();
    WaitKeyOrQuit();
  }
  SetFillStyle(kSolidFill, GetMaxColor());
}

}  // namespace lumo::overlay
