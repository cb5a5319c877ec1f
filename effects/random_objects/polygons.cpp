// Polygons filled with FillPoly: regular ones, twisted little ones, nine-point and three-point
// random ones.
//
// A regular polygon steps its vertices by 360 div n whole degrees, so sizes that do not divide
// 360 stop short of closing evenly. A twisted polygon takes its running integer angle as radians,
// so successive vertices jump about the circle; it keeps walking (and drawing random steps) until
// the angle passes 361 but stores only the vertices it draws. TwistedPolygons and SimplePolygons
// change palette entries every frame and put the saved palette back after the key. The regular
// vertices compute in x87 extended precision, with its cosines and sines from the build's tables,
// so every build of the show places them alike.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "effects/common/extended.h"
#include "effects/common/random_draws.h"
#include "effects/common/turn_tables.h"
#include "effects/random_objects/figures.h"
#include "effects/random_objects/random_objects.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr double kPiOver360 = 0.008726646259971648;

template <int Capacity>
void FillPolygon(const PolygonPoints<Capacity>& polygon, int16_t colour, int16_t pattern) {
  SetColor(static_cast<uint16_t>(colour));
  SetFillStyle(static_cast<uint16_t>(pattern), static_cast<uint16_t>(colour));
  FillPoly(std::span<const PointType>(polygon.points.data(), static_cast<size_t>(polygon.count)));
}

int16_t RoundToPixel(double value) {
  return Wrap16(Round(value));
}

// Round, halves to even, for a value computed in extended precision.
int16_t RoundToPixel(long double value) {
  const long double below = std::floor(value);
  const long double fraction = value - below;
  long double nearest = below;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(below, 2.0L) != 0.0L)) nearest += 1;
  // nearest is whole: llrint converts it without the cast's switch of the x87 rounding mode.
  return Wrap16(static_cast<int64_t>(std::llrint(nearest)));
}

// Every vertex of a regular polygon is in the degree table.
static_assert(kMaxRegularPolygonPoints <= kTabledPolygonSides);

}  // namespace

PolygonPoints<kMaxRegularPolygonPoints> RegularPolygonVertices(int16_t cx, int16_t cy,
                                                               int16_t radius, int16_t n) {
  PolygonPoints<kMaxRegularPolygonPoints> polygon;
  if (n < 1 || n > kMaxRegularPolygonPoints) return polygon;
  const int step = 360 / n;
  for (int k = 1; k <= n; ++k) {
    // Each product of a 64-bit cosine by a 16-bit radius and each sum with a 16-bit centre is
    // rounded once to 64 bits, as the x87 rounds it.
    const ExtendedTurn& turn = *DegreeTurn(k * step);
    polygon.points[static_cast<size_t>(k - 1)] = {
        RoundToPixel(ExtendedSum(ExtendedProduct(turn.cos, radius), cx)),
        RoundToPixel(ExtendedSum(ExtendedProduct(turn.sin, radius), cy))};
  }
  polygon.count = n;
  return polygon;
}

PolygonPoints<kMaxTwistedPolygonPoints> TwistedPolygonVertices(
    int16_t form, int16_t cx, int16_t cy, int16_t radius, int16_t n,
    const std::function<uint16_t()>& random360) {
  PolygonPoints<kMaxTwistedPolygonPoints> polygon;
  if (n < 1) return polygon;
  const int kept = n < kMaxTwistedPolygonPoints ? n : kMaxTwistedPolygonPoints;
  int16_t a = 0;
  // The walk runs to its end whatever n is, since every step takes a random value; the vertices
  // past the ones drawn are computed and dropped rather than stored.
  while (a <= 361) {
    a = Wrap16(a + (random360() + 50) / n);
    const auto theta = static_cast<float>(a + kPiOver360);
    const double sine = std::sin(static_cast<double>(theta));
    const double cosine = std::cos(static_cast<double>(theta));
    const PointType vertex =
        form == 1 ? PointType{RoundToPixel(sine * radius + cx), RoundToPixel(cosine * radius + cy)}
                  : PointType{RoundToPixel(cx - sine * radius), RoundToPixel(cy - cosine * radius)};
    if (polygon.count < kept) polygon.points[static_cast<size_t>(polygon.count++)] = vertex;
  }
  return polygon;
}

void RegularPolygon(int16_t cx, int16_t cy, int16_t radius, int16_t n, int16_t colour,
                    int16_t pattern) {
  FillPolygon(RegularPolygonVertices(cx, cy, radius, n), colour, pattern);
}

void TwistedPolygon(int16_t form, int16_t cx, int16_t cy, int16_t radius, int16_t n, int16_t colour,
                    int16_t pattern) {
  const auto polygon = TwistedPolygonVertices(form, cx, cy, radius, n, [] { return Random(360); });
  FillPolygon(polygon, colour, pattern);
}

void MultiSidedObjects() {
  ShowCaption("MULTI-SIDED OBJECTS - PENTAGONS, HEXAGONS, OCTAGONS ETC.");
  do {
    const PointType centre = RandomPoint(GetMaxX(), GetMaxY());
    const auto radius = static_cast<int16_t>(RandomBelow(55) + 10);
    const auto sides = static_cast<int16_t>(RandomBelow(9) + 3);
    const auto colour = static_cast<int16_t>(RandomColour());
    RegularPolygon(centre.x, centre.y, radius, sides, colour, kSolidFill);
  } while (!KeyPressed());
  CheckQuitKey();
}

namespace {

// Five twisted polygons of one form; form 1 takes a random fill pattern, form 2 fills solid.
void TwistedBatch(int16_t form) {
  const int16_t mx = GetMaxX();
  const int16_t my = GetMaxY();
  for (int i = 0; i < 5; ++i) {
    const PointType centre = RandomPoint(mx, my);
    const auto radius = static_cast<int16_t>(RandomBelow(35) + 5);
    const auto points = static_cast<int16_t>(RandomBelow(6) + 3);
    // Colour 16 reaches the kernel, which keeps four bits: it draws as 0.
    const auto colour = static_cast<int16_t>(RandomBelow(16) + 1);
    const auto pattern = form == 1 ? static_cast<int16_t>(RandomBelow(11) + 1) : int16_t{1};
    TwistedPolygon(form, centre.x, centre.y, radius, points, colour, pattern);
  }
}

}  // namespace

void TwistedPolygons() {
  ShowCaption("A COUNTLESS NUMBER OF TWISTED AND TORTURED LITTLE POLYGONS");
  do {
    TwistedBatch(1);
    TwistedBatch(2);
    TwistedBatch(1);
    TwistedBatch(2);
    const int entry = Random(16) + 1;
    const int value = Random(65) + 16;
    SetPalette(entry, value);
  } while (!KeyPressed());
  CheckQuitKey();
  SetAllPalette(SavedPalette);
  ClearDevice();
}

void ComplexFilledPolygons() {
  ShowCaption("AND OF COURSE WHO COULD GO WITHOUT COMPLEX FILLED POLYGONS");
  do {
    // Colour 0 is possible: a black polygon cuts a hole into the picture.
    const auto colour = static_cast<uint16_t>(Random(static_cast<uint16_t>(GetMaxColor() + 1)));
    const auto pattern = static_cast<uint16_t>(Random(11) + 1);
    SetFillStyle(pattern, colour);
    SetColor(colour);
    std::array<PointType, 9> points;
    for (PointType& point : points) point = RandomPoint(GetMaxX(), GetMaxY());
    FillPoly(points);
  } while (!KeyPressed());
  CheckQuitKey();
}

void SimplePolygons() {
  ShowCaption("NOT TO FORGET SIMPLE POLYGONS, MERE 3 POINTERS AT THAT");
  do {
    const uint16_t colour = RandomColour();
    SetFillStyle(kSolidFill, colour);
    SetColor(colour);
    std::array<PointType, 3> points;
    for (PointType& point : points) point = RandomPoint(GetMaxX(), GetMaxY());
    FillPoly(points);
    const int entry = Random(GetMaxColor()) + 1;
    const int value = Random(65) + 1;
    SetPalette(entry, value);
  } while (!KeyPressed());
  CheckQuitKey();
  SetAllPalette(SavedPalette);
}

}  // namespace lumo
