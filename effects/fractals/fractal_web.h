// The fractal web's landscape, its folded height table and its projection, for the effect and its
// tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kernel/graphics.h"

namespace lumo {

inline constexpr int kHeightRows = 129;
inline constexpr int kHeightColumns = 65;

// b to the power n by n multiplications in 16 bits; 1 when n <= 0.
int16_t IntPower(int16_t b, int16_t n);
// x to the power n by n multiplications.
double RealPower(double x, int16_t n);

// The table cell that holds grid point (i, j) of a web with n intervals a side.
struct WebCell {
  int16_t row = 0;
  int16_t column = 0;
};
WebCell FoldedCell(int16_t n, int16_t i, int16_t j);

// A grid point (i, j) of the triangle, 0 <= j <= i <= n.
struct WebGridPoint {
  int16_t i = 0;
  int16_t j = 0;
};
using WebPolyline = std::vector<WebGridPoint>;
// The polylines of the web in drawing order: rows of i, columns of j, then the diagonals.
std::vector<WebPolyline> WebPolylines(int16_t n);

// The locals of one FractalWeb call and the operations nested in it.
struct FractalWebState {
  int16_t level = 1;
  int16_t n = 0;
  int16_t half = 0;
  std::array<std::array<int16_t, kHeightColumns>, kHeightRows> heightTable{};
  // The pass under way: spacing, half spacing and displacement range.
  int16_t spacing = 0;
  int16_t halfSpacing = 0;
  int16_t range = 0;
  double turnAngle = 0.0;
  double tiltAngle = 0.0;
  double xScale = 0.0;
  double yScale = 0.0;
  double zScale = 0.0;
  int16_t previousPx = 0;
  int16_t previousPy = 0;
  int16_t previousX = -999;

  explicit FractalWebState(int16_t webLevel) : level(webLevel) {}

  int16_t GetHeight(int16_t i, int16_t j) const;
  void PutHeight(int16_t i, int16_t j, int16_t height);
  void SetUpWeb();
  void BuildLandscape();
  void SubdivideColumns();
  void SubdivideRows();
  void SubdivideDiagonals();
  void SetWebScales();
  // The screen point of world coordinates (x, y, z), relative to the drawing area.
  PointType ScreenPoint(double x, double y, double z) const;
  void PlotWebPoint(double x, double y, double z);
  void DrawWeb();

 private:
  int16_t Midpoint(int16_t a, int16_t b);
};

}  // namespace lumo
