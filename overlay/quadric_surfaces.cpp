// The quadric-surface plots: six surfaces of the second degree drawn as meshes seen from above
// and to the side, with hidden lines removed by a floating horizon.
//
// Each surface is a height field z = f(x, y) over a square grid (the closed surfaces show their
// upper half). Grid lines are drawn from the front row to the back; a piece of a line is visible
// only where it rises above, or falls below, everything drawn before it in that screen column,
// which is the whole of the floating-horizon method. Without a coprocessor the plots use a coarse
// grid and coarse columns unless the viewer asked for the fine ones at the title card.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "overlay/sequences.h"
#include "pc/clock.h"
#include "pc/console.h"

namespace lumo::overlay {

namespace {

struct Surface {
  std::string caption;
  std::function<double(double x, double y)> height;  // NaN where the surface has no point
  double extent;                                     // the grid spans -extent..extent
  double zGain;                                      // how tall the heights look against the plane
  uint16_t colour;
};

// Fine and coarse forms: grid lines per side, and the step in screen columns between samples.
struct Resolution {
  int gridLines;
  int columnStep;
  uint64_t sampleCostUs;  // the floating-point work of one sample on the emulated coprocessor
};
constexpr Resolution kFine{41, 1, 40};
constexpr Resolution kCoarse{15, 4, 40};

double Root(double v) {
  return v >= 0 ? std::sqrt(v) : std::numeric_limits<double>::quiet_NaN();
}

std::vector<Surface> Surfaces() {
  return {
      {"QUADRIC SURFACES - THE ELLIPSOID",
       [](double x, double y) { return 1.2 * Root(1 - x * x / 1.0 - y * y / 0.7); }, 1.0, 1.0, 14},
      {"QUADRIC SURFACES - THE HYPERBOLOID OF ONE SHEET",
       [](double x, double y) { return Root(x * x + y * y - 0.25); }, 1.6, 0.8, 11},
      {"QUADRIC SURFACES - THE HYPERBOLOID OF TWO SHEETS",
       [](double x, double y) { return Root(1 + x * x + y * y); }, 1.6, 0.8, 10},
      {"QUADRIC SURFACES - THE ELLIPTIC PARABOLOID",
       [](double x, double y) { return 0.5 * (x * x + 1.6 * y * y); }, 1.5, 0.8, 13},
      {"QUADRIC SURFACES - THE HYPERBOLIC PARABOLOID",
       [](double x, double y) { return 0.6 * (x * x - y * y); }, 1.5, 1.0, 12},
      {"QUADRIC SURFACES - THE ELLIPTIC CONE",
       [](double x, double y) { return Root(x * x + 2.0 * y * y); }, 1.4, 0.8, 9},
  };
}

struct SurfacePlot {
  const Surface& surface;
  Resolution resolution;
  int16_t width = 0;
  int16_t height = 0;
  std::vector<int> upper;  // highest screen row drawn so far per column (smaller is higher)
  std::vector<int> lower;
  // The view: turned about the vertical axis, then tilted towards the viewer; then scaled and
  // moved so the surface fills the middle of the drawing area.
  double turn = 30 * kDegreesToRadians;
  double tilt = 30 * kDegreesToRadians;
  double scale = 1;
  double offsetX = 0;
  double offsetY = 0;

  SurfacePlot(const Surface& s, Resolution r) : surface(s), resolution(r) {
    const AreaSize area = ViewportSize();
    width = area.width;
    height = area.height;
    upper.assign(static_cast<size_t>(width), std::numeric_limits<int>::max());
    lower.assign(static_cast<size_t>(width), std::numeric_limits<int>::min());
    FitToDrawingArea();
  }

  struct ScreenPoint {
    double x;
    double y;
    bool valid;
  };

  // The view of a point before it is scaled: across the screen, and down it.
  ScreenPoint View(double x, double y, double z) const {
    const double depth = x * std::sin(turn) + y * std::cos(turn);
    const double across = x * std::cos(turn) - y * std::sin(turn);
    return {across, depth * std::sin(tilt) - z * surface.zGain * std::cos(tilt), true};
  }

  ScreenPoint Project(double x, double y) const {
    const double z = surface.height(x, y);
    if (std::isnan(z)) return {0, 0, false};
    const ScreenPoint v = View(x, y, z);
    return {offsetX + v.x * scale, offsetY + v.y * scale, true};
  }

  void FitToDrawingArea() {
    double left = std::numeric_limits<double>::max();
    double right = -left;
    double top = left;
    double bottom = -left;
    const double e = surface.extent;
    constexpr int kProbe = 24;
    for (int i = 0; i <= kProbe; ++i) {
      for (int j = 0; j <= kProbe; ++j) {
        const double x = -e + 2 * e * i / kProbe;
        const double y = -e + 2 * e * j / kProbe;
        const double z = surface.height(x, y);
        if (std::isnan(z)) continue;
        const ScreenPoint v = View(x, y, z);
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
      }
    }
    if (right <= left || bottom <= top) return;
    scale = std::min(0.85 * width / (right - left), 0.85 * height / (bottom - top));
    offsetX = width / 2.0 - (left + right) / 2 * scale;
    offsetY = height / 2.0 - (top + bottom) / 2 * scale;
  }

  // How many samples a grid line needs: one per step of columns or rows it covers on the screen.
  int SamplesBetween(double x0, double y0, double x1, double y1) const {
    const ScreenPoint a = View(x0, y0, 0);
    const ScreenPoint b = View(x1, y1, 0);
    const double span = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) * scale;
    return std::max(2, static_cast<int>(span / resolution.columnStep) + 1);
  }

  // Whether the row at this column lies on or outside what has been drawn there.
  bool Visible(int column, int row) const {
    const auto c = static_cast<size_t>(column);
    return row <= upper[c] || row >= lower[c];
  }

  void Record(int column, int row) {
    const auto c = static_cast<size_t>(column);
    upper[c] = std::min(upper[c], row);
    lower[c] = std::max(lower[c], row);
  }

  // Draws one grid line, given as a path from `from` to `to` in the surface's plane, walking the
  // screen columns it covers so that each column's horizon decides what is seen.
  void DrawGridLine(double x0, double y0, double x1, double y1) {
    const ScreenPoint a = Project(x0, y0);
    const ScreenPoint b = Project(x1, y1);
    const int samples =
        std::max(2, static_cast<int>(std::abs((a.valid && b.valid) ? b.x - a.x : width) /
                                     resolution.columnStep) +
                        1);
    std::vector<std::pair<int, int>> seen;  // columns and rows to record once the line is done
    bool havePrevious = false;
    int previousX = 0;
    int previousY = 0;
    for (int i = 0; i <= samples; ++i) {
      const double t = static_cast<double>(i) / samples;
      const ScreenPoint p = Project(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
      ChargeMicros(resolution.sampleCostUs);
      if (!p.valid || p.x < 0 || p.x >= width) {
        havePrevious = false;
        continue;
      }
      const int px = static_cast<int>(p.x);
      const int py = static_cast<int>(std::lround(p.y));
      const bool visible = Visible(px, py);
      if (visible && havePrevious) {
        Line(static_cast<int16_t>(previousX), static_cast<int16_t>(previousY),
             static_cast<int16_t>(px), static_cast<int16_t>(py));
      }
      seen.emplace_back(px, py);
      havePrevious = visible;
      previousX = px;
      previousY = py;
    }
    for (const auto& [column, row] : seen) Record(column, row);
  }

  void Draw() {
    SetColor(surface.colour);
    const int lines = resolution.gridLines;
    const double e = surface.extent;
    for (int k = 0; k < lines; ++k) {
      // Front to back: the row nearest the viewer first, then its cross lines up to the next row.
      const double y = -e + 2 * e * k / (lines - 1);
      DrawGridLine(-e, -y, e, -y);
      if (k + 1 < lines) {
        const double yNext = -e + 2 * e * (k + 1) / (lines - 1);
        for (int j = 0; j < lines; ++j) {
          const double x = -e + 2 * e * j / (lines - 1);
          DrawGridLine(x, -y, x, -yNext);
        }
      }
    }
  }
};

}  // namespace

void QuadricSurfacePlots() {
  const bool coarse = NoCoprocessor == 1 && HiresPlots == 0;
  for (const Surface& surface : Surfaces()) {
    ShowCaption(surface.caption + (coarse ? " (LOW RESOLUTION)" : ""));
    SurfacePlot plot(surface, coarse ? kCoarse : kFine);
    plot.Draw();
    WaitKeyOrQuit();
  }
}

}  // namespace lumo::overlay
