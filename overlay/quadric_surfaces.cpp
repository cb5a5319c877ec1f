// The quadric-surface plots: six surfaces of the second degree drawn as meshes, hidden parts
// removed by painting the mesh's faces from the farthest to the nearest.
//
// Every surface is given by its parameters (angle and height, or the two plane coordinates), so
// a mesh line runs exactly to the surface's rim and never samples outside it. A face is filled
// black and outlined, which rubs out whatever lies behind it; a face turned away from the viewer
// is outlined in the darker underside colour. Without a coprocessor the plots use a coarse mesh
// unless the viewer asked for the fine one at the title card, and a key pressed while a plot
// draws is looked at between its lines.
#include <algorithm>
#include <array>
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
#include "pc/console.h"

namespace lumo::overlay {

namespace {

constexpr double kPi = 3.14159265358979;
// The floating-point operations behind one mesh point (its trigonometry and the view's turn,
// tilt and scale) and behind one face (its depth and the way it faces).
constexpr uint32_t kPointOps = 800;
constexpr uint32_t kFaceOps = 12;
// Faces painted between two looks at the keyboard.
constexpr size_t kFacesPerLine = 24;
constexpr double kAspect = 1.37;

struct Vec3 {
  double x;
  double y;
  double z;
};

// One smooth piece of a surface over the unit square of its parameters.
using Patch = std::function<Vec3(double u, double v)>;

struct Surface {
  std::string caption;
  std::vector<Patch> patches;
  int uLines;  // mesh lines of the fine form along each parameter
  int vLines;
  double tiltDegrees;  // how far the viewer looks down on it
  uint16_t colour;     // the outer side
  uint16_t underside;
};

double Around(double u) {
  return 2 * kPi * u;
}

std::vector<Surface> Surfaces() {
  return {
      {"QUADRIC SURFACES - THE ELLIPSOID",
       {[](double u, double v) {
         const double lat = kPi * (v - 0.5);
         return Vec3{1.3 * std::cos(lat) * std::cos(Around(u)),
                     0.8 * std::cos(lat) * std::sin(Around(u)), 0.75 * std::sin(lat)};
       }},
       36,
       18,
       25,
       14,
       12},
      {"QUADRIC SURFACES - THE HYPERBOLOID OF ONE SHEET",
       {[](double u, double v) {
         const double s = 2.6 * (v - 0.5);
         return Vec3{0.55 * std::cosh(s) * std::cos(Around(u)),
                     0.45 * std::cosh(s) * std::sin(Around(u)), 1.1 * std::sinh(s)};
       }},
       32,
       20,
       18,
       11,
       14},
      {"QUADRIC SURFACES - THE HYPERBOLOID OF TWO SHEETS",
       {[](double u, double v) {
          const double s = 1.5 * v;
          return Vec3{0.8 * std::sinh(s) * std::cos(Around(u)),
                      0.8 * std::sinh(s) * std::sin(Around(u)), 0.6 * std::cosh(s)};
        },
        [](double u, double v) {
          const double s = 1.5 * v;
          return Vec3{0.8 * std::sinh(s) * std::cos(-Around(u)),
                      0.8 * std::sinh(s) * std::sin(-Around(u)), -0.6 * std::cosh(s)};
        }},
       32,
       10,
       20,
       10,
       11},
      {"QUADRIC SURFACES - THE ELLIPTIC PARABOLOID",
       {[](double u, double v) {
         return Vec3{1.3 * v * std::cos(Around(u)), 0.8 * v * std::sin(Around(u)), 1.8 * v * v};
       }},
       32,
       14,
       32,
       13,
       11},
      {"QUADRIC SURFACES - THE HYPERBOLIC PARABOLOID",
       {[](double u, double v) {
         const double x = 2 * u - 1;
         const double y = 2 * v - 1;
         return Vec3{x, y, 0.8 * (x * x - y * y)};
       }},
       24,
       24,
       30,
       12,
       14},
      {"QUADRIC SURFACES - THE ELLIPTIC CONE",
       {[](double u, double v) {
         const double s = 2 * v - 1;
         return Vec3{1.0 * s * std::cos(Around(u)), 0.6 * s * std::sin(Around(u)), 1.3 * s};
       }},
       32,
       20,
       18,
       9,
       10},
  };
}

struct ScreenPoint {
  double x;
  double y;
  double depth;  // larger is farther from the viewer
};

struct Face {
  std::array<ScreenPoint, 4> corners;
  double depth;
  bool turnedAway;
};

struct SurfacePlot {
  const Surface& surface;
  int uLines;
  int vLines;
  double turn = 30 * kDegreesToRadians;
  double tilt;
  int16_t width = 0;
  int16_t height = 0;

  SurfacePlot(const Surface& s, bool coarse)
      : surface(s),
        uLines(coarse ? std::max(8, s.uLines / 3) : s.uLines),
        vLines(coarse ? std::max(4, s.vLines / 3) : s.vLines),
        tilt(s.tiltDegrees * kDegreesToRadians) {
    const AreaSize area = ViewportSize();
    width = area.width;
    height = area.height;
  }

  // Turned about the upright axis, then seen from above by the tilt; y grows down the screen.
  ScreenPoint View(const Vec3& p) const {
    const double across = p.x * std::cos(turn) - p.y * std::sin(turn);
    const double away = p.x * std::sin(turn) + p.y * std::cos(turn);
    const double up = p.z * std::cos(tilt) + away * std::sin(tilt);
    return {across, -up, away * std::cos(tilt) - p.z * std::sin(tilt)};
  }

  // The mesh points of one patch, row by row along v, each row uLines + 1 points.
  std::vector<ScreenPoint> MeshPoints(const Patch& patch) const {
    std::vector<ScreenPoint> points;
    for (int j = 0; j <= vLines; ++j) {
      for (int i = 0; i <= uLines; ++i) {
        points.push_back(
            View(patch(static_cast<double>(i) / uLines, static_cast<double>(j) / vLines)));
        ChargeFloatOps(kPointOps);
      }
      LookAtKeysBetweenLines();
    }
    return points;
  }

  // The scale and shift that make the whole surface fill the middle of the drawing area; a screen
  // pixel is 1.37 times as tall as it is wide.
  struct Fit {
    double scale = 1;
    double midX = 0;
    double midY = 0;
  };
  Fit FitToDrawingArea(const std::vector<std::vector<ScreenPoint>>& meshes) const {
    double left = std::numeric_limits<double>::max();
    double right = -left;
    double top = left;
    double bottom = -left;
    for (const std::vector<ScreenPoint>& mesh : meshes) {
      for (const ScreenPoint& p : mesh) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
      }
    }
    return {std::min(0.9 * width / (right - left), 0.9 * height * kAspect / (bottom - top)),
            (left + right) / 2, (top + bottom) / 2};
  }

  ScreenPoint Place(ScreenPoint p, const Fit& fit) const {
    return {width / 2.0 + (p.x - fit.midX) * fit.scale,
            height / 2.0 + (p.y - fit.midY) * fit.scale / kAspect, p.depth};
  }

  std::vector<Face> Faces() const {
    std::vector<std::vector<ScreenPoint>> meshes;
    for (const Patch& patch : surface.patches) meshes.push_back(MeshPoints(patch));
    const Fit fit = FitToDrawingArea(meshes);
    std::vector<Face> faces;
    for (const std::vector<ScreenPoint>& mesh : meshes) {
      const auto at = [&](int i, int j) {
        return Place(mesh[static_cast<size_t>(j * (uLines + 1) + i)], fit);
      };
      for (int j = 0; j < vLines; ++j) {
        for (int i = 0; i < uLines; ++i) {
          Face face{{at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, 0, false};
          // The sign of the outline's area on the screen tells which side of the face is seen.
          double area = 0;
          for (size_t k = 0; k < 4; ++k) {
            const ScreenPoint& a = face.corners[k];
            const ScreenPoint& b = face.corners[(k + 1) % 4];
            area += a.x * b.y - b.x * a.y;
            face.depth += a.depth / 4;
          }
          face.turnedAway = area > 0;
          faces.push_back(face);
          ChargeFloatOps(kFaceOps);
        }
      }
    }
    return faces;
  }

  void Paint(const Face& face) const {
    std::array<PointType, 4> corners;
    for (size_t k = 0; k < 4; ++k) {
      corners[k] = {static_cast<int16_t>(std::lround(face.corners[k].x)),
                    static_cast<int16_t>(std::lround(face.corners[k].y))};
    }
    SetColor(face.turnedAway ? surface.underside : surface.colour);
    FillPoly(corners);
  }

  void Draw() const {
    std::vector<Face> faces = Faces();
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Face& a, const Face& b) { return a.depth > b.depth; });
    SetFillStyle(kSolidFill, 0);
    for (size_t k = 0; k < faces.size(); ++k) {
      Paint(faces[k]);
      if (k % kFacesPerLine == kFacesPerLine - 1) LookAtKeysBetweenLines();
    }
  }
};

}  // namespace

void QuadricSurfacePlots() {
  const bool coarse = NoCoprocessor == 1 && HiresPlots == 0;
  for (const Surface& surface : Surfaces()) {
    ShowCaption(surface.caption + (coarse ? " (LOW RESOLUTION)" : ""));
    const SurfacePlot plot(surface, coarse);
    plot.Draw();
    WaitKeyOrQuit();
  }
  SetFillStyle(kSolidFill, GetMaxColor());
}

}  // namespace lumo::overlay
