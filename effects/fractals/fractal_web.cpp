// A fractal web: a random landscape over a triangle, built by midpoint displacement and drawn as
// a wire mesh seen at a slant from above. Each side of the triangle is cut into 2^level intervals;
// every pass halves the spacing and shrinks the displacement range. The triangle is folded into a
// table half its width: points beyond the middle column are stored upside down in the cells above
// the diagonal, which the other half never uses. One call draws one picture and returns without
// looking at the keyboard.
#include "effects/fractals/fractal_web.h"

#include <cmath>
#include <numbers>
#include <string>

#include "effects/common/random_draws.h"
#include "effects/fractals/fractals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr double kTurnAngle = 0.40105438131;
constexpr int16_t kNoPreviousPoint = -999;

// The angle of the vector (a, b), with the quadrant fixed up by hand.
double AngleOf(double a, double b) {
  if (a == 0.0) return b > 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
  const double angle = std::atan(b / a);
  return a < 0.0 ? angle + std::numbers::pi : angle;
}

int16_t ToPixel(double value) {
  return Wrap16(Round(value));
}

}  // namespace

int16_t IntPower(int16_t b, int16_t n) {
  int16_t product = 1;
  for (int16_t k = 1; k <= n; ++k) product = Wrap16(int32_t{product} * b);
  return product;
}

double RealPower(double x, int16_t n) {
  double product = 1.0;
  for (int16_t k = 1; k <= n; ++k) product *= x;
  return product;
}

WebCell FoldedCell(int16_t n, int16_t i, int16_t j) {
  const int16_t half = static_cast<int16_t>(n / 2);
  if (j <= half) return {i, j};
  return {static_cast<int16_t>(n - i), static_cast<int16_t>(n + 1 - j)};
}

std::vector<WebPolyline> WebPolylines(int16_t n) {
  std::vector<WebPolyline> polylines;
  for (int16_t i = 0; i <= n; ++i) {
    WebPolyline& line = polylines.emplace_back();
    for (int16_t j = 0; j <= i; ++j) line.push_back({i, j});
  }
  for (int16_t j = 0; j <= n; ++j) {
    WebPolyline& line = polylines.emplace_back();
    for (int16_t i = j; i <= n; ++i) line.push_back({i, j});
  }
  for (int16_t k = 0; k <= n; ++k) {
    WebPolyline& line = polylines.emplace_back();
    for (int16_t j = 0; j <= n - k; ++j) line.push_back({static_cast<int16_t>(k + j), j});
  }
  return polylines;
}

int16_t FractalWebState::GetHeight(int16_t i, int16_t j) const {
  const WebCell cell = FoldedCell(n, i, j);
  return heightTable[static_cast<size_t>(cell.row)][static_cast<size_t>(cell.column)];
}

void FractalWebState::PutHeight(int16_t i, int16_t j, int16_t height) {
  const WebCell cell = FoldedCell(n, i, j);
  heightTable[static_cast<size_t>(cell.row)][static_cast<size_t>(cell.column)] = height;
}

void FractalWebState::SetUpWeb() {
  // 2 + (1 + 2 + ... + 2^(level-1)) - 1 is 2^level, the intervals along each side.
  int16_t intervals = 2;
  for (int16_t k = 1; k <= level; ++k)
    intervals = Wrap16(intervals + IntPower(2, static_cast<int16_t>(k - 1)));
  n = Wrap16(intervals - 1);
  half = static_cast<int16_t>(n / 2);
  turnAngle = kTurnAngle;
  tiltAngle = 1.2 * kTurnAngle;
}

int16_t FractalWebState::Midpoint(int16_t a, int16_t b) {
  const int16_t mean = static_cast<int16_t>(Wrap16(a + b) / 2);
  const auto spread = static_cast<uint16_t>(range / 2);
  return Wrap16(mean + Random(spread) - range / 4);
}

void FractalWebState::SubdivideColumns() {
  const int16_t h = halfSpacing;
  for (int16_t j = 0; j + h <= n - h; j = Wrap16(j + spacing)) {
    for (int16_t i = Wrap16(j + h); i <= n - h; i = Wrap16(i + spacing)) {
      PutHeight(i, j, Midpoint(GetHeight(Wrap16(i - h), j), GetHeight(Wrap16(i + h), j)));
    }
  }
}

void FractalWebState::SubdivideRows() {
  const int16_t h = halfSpacing;
  for (int16_t i = n; i >= spacing; i = Wrap16(i - spacing)) {
    for (int16_t j = h; j <= i - h; j = Wrap16(j + spacing)) {
      PutHeight(i, j, Midpoint(GetHeight(i, Wrap16(j - h)), GetHeight(i, Wrap16(j + h))));
    }
  }
}

void FractalWebState::SubdivideDiagonals() {
  const int16_t h = halfSpacing;
  for (int16_t d = 0; d + h <= n - h; d = Wrap16(d + spacing)) {
    for (int16_t j = h; d + j <= n - h; j = Wrap16(j + spacing)) {
      const int16_t i = Wrap16(d + j);
      PutHeight(i, j,
                Midpoint(GetHeight(Wrap16(i - h), Wrap16(j - h)),
                         GetHeight(Wrap16(i + h), Wrap16(j + h))));
    }
  }
}

void FractalWebState::BuildLandscape() {
  for (int16_t pass = 1; pass <= level; ++pass) {
    range = Wrap16(Round(10000.0 / RealPower(1.8, pass)));
    halfSpacing = static_cast<int16_t>(n / IntPower(2, pass));
    spacing = Wrap16(2 * halfSpacing);
    SubdivideColumns();
    SubdivideRows();
    SubdivideDiagonals();
  }
}

void FractalWebState::SetWebScales() {
  xScale = 0.09;
  yScale = 0.03;
  zScale = 0.07;
}

PointType FractalWebState::ScreenPoint(double x, double y, double z) const {
  x *= xScale;
  y *= yScale;
  z *= zScale;
  // Turn about the vertical axis, then tilt towards the viewer; the tilted x is not needed.
  double r = std::sqrt(x * x + y * y);
  double theta = AngleOf(x, y);
  x = r * std::cos(theta + turnAngle);
  y = r * std::sin(theta + turnAngle);
  r = std::sqrt(x * x + z * z);
  theta = AngleOf(x, z);
  z = r * std::sin(theta - tiltAngle);
  return {ToPixel(1.4 * y), Wrap16(50 - Round(0.7 * z))};
}

void FractalWebState::PlotWebPoint(double x, double y, double z) {
  const PointType point = ScreenPoint(x, y, z);
  // A polyline starts with a dot in colour 1, whatever colour its lines take.
  if (previousX == kNoPreviousPoint) {
    PutPixel(point.x, point.y, 1);
  } else {
    Line(previousPx, previousPy, point.x, point.y);
  }
  previousPx = point.x;
  previousPy = point.y;
  previousX = point.x;
}

void FractalWebState::DrawWeb() {
  for (const WebPolyline& polyline : WebPolylines(n)) {
    SetColor(RandomColour());
    previousX = kNoPreviousPoint;
    for (const WebGridPoint point : polyline) {
      const double y = 10000.0 * point.j / n;
      const double x = 10000.0 * point.i / n - y / 2.0;
      PlotWebPoint(x, y, GetHeight(point.i, point.j));
    }
  }
}

void FractalWeb(int16_t level) {
  FractalWebState web(level);
  ClearDevice();
  // The level is written into a one-character text, as the caption always had room for one digit.
  ShowCaption("A FRACTAL WEB AT LEVEL " + IntToStr(level).substr(0, 1));
  web.SetUpWeb();
  web.BuildLandscape();
  web.SetWebScales();
  web.DrawWeb();
}

}  // namespace lumo
