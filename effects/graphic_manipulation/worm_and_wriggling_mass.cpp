// The worm and the wriggling mass. The worm is a chain of small filled circles, each a few pixels
// from the one before, crawling in runs whose direction is chosen once per run from where its
// head is, so a long run along an edge can carry it well away before it turns. The mass is one
// point on a random walk driven by the sine and cosine of whole-number angles taken as radians,
// leaving a pixel trail in random colours. Both flicker the palette as they go and start their
// screen afresh after a fixed count, without leaving the loop.
#include <cmath>

#include "effects/common/random_draws.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "effects/graphic_manipulation/worm_and_wriggling_mass.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr const char* kWormCaption = "AND ITS THE WORM....";
constexpr const char* kMassCaption = "A WRIGGLING, PULSATING MASS OF WHO KNOWS WHAT";
constexpr int16_t kWormRestartCount = 3500;
constexpr int32_t kMassRestartCount = 60000;
constexpr int8_t kMassPaletteTicks = 45;

constexpr uint8_t When(int e) {
  return static_cast<uint8_t>(1u << e);
}

// The regions are fixed drawing-area coordinates; they do not follow the drawing area's size.
constexpr WormRun kBottomRight{83, true, When(2), {-1, 6, -1, 5, 9}, {-1, 9, -1, 7, 6}};
constexpr WormRun kTopRight{86, true, When(1), {-1, 3, +1, 7, 8}, {-1, 9, +1, 7, 7}};
constexpr WormRun kTopLeft{88, true, When(3), {+1, 4, +1, 6, 5}, {+1, 9, +1, 7, 8}};
constexpr WormRun kBottomLeft{72, true, When(1), {+1, 5, -1, 5, 5}, {+1, 9, -1, 7, 7}};
constexpr WormRun kRightEdge{67, true, When(2), {-1, 6, +1, 5, 10}, {-1, 9, -1, 7, 9}};
constexpr WormRun kLeftEdge{79, true, When(1), {+1, 8, +1, 4, 6}, {+1, 9, -1, 7, 7}};
constexpr WormRun kBottomEdge{80, true, When(2) | When(3), {+1, 4, -1, 7, 5}, {-1, 9, -1, 7, 8}};
constexpr WormRun kTopEdge{99, true, When(2), {+1, 3, +1, 5, 6}, {-1, 9, +1, 7, 9}};
constexpr WormRun kUpRight{15, false, 0, {+1, 10, -1, 10, 10}, {}};
constexpr WormRun kDownRight{15, false, 0, {+1, 5, +1, 9, 6}, {}};
constexpr WormRun kDownLeft{15, false, 0, {-1, 10, +1, 6, 11}, {}};

int16_t Offset(int16_t from, int16_t sign, uint16_t range) {
  return Wrap16(int32_t{from} + sign * int32_t{Random(range)});
}

}  // namespace

const WormRun& ChooseWormRun(int16_t x, int16_t y, int16_t d) {
  if (x >= 610 && y >= 320) return kBottomRight;
  if (x >= 610 && y < 30) return kTopRight;
  if (x < 30 && y < 30) return kTopLeft;
  if (x < 30 && y >= 320) return kBottomLeft;
  if (x >= 610) return kRightEdge;
  if (x < 30) return kLeftEdge;
  if (y >= 320) return kBottomEdge;
  if (y < 30) return kTopEdge;
  if (d == 1) return kUpRight;
  if (d == 2) return kDownRight;
  return kDownLeft;
}

void WormCrawl::PickNewColour() {
  uint16_t c = 0;
  do {
    c = RandomColour();
  } while (c == previousColour);
  colour = c;
  previousColour = c;
  SetColor(c);
}

void WormCrawl::ReadHead() {
  ArcCoordsType coords;
  GetArcCoords(coords);
  x = coords.x;
  y = coords.y;
}

void WormCrawl::SetUp() {
  maxX = GetMaxX();
  maxY = GetMaxY();
  ShowCaption(kWormCaption);
  previousColour = 1;
  PickNewColour();
  const auto midX = static_cast<int16_t>(maxX / 2);
  const auto midY = static_cast<int16_t>(maxY / 2);
  Circle(midX, midY, 8);
  SetFillStyle(kSolidFill, colour);
  FloodFill(midX, midY, colour);
  ReadHead();
  circleCount = 0;
}

void WormCrawl::Step(const WormRun& run) {
  circleCount = Wrap16(circleCount + 1);
  PickNewColour();
  const WormCircle* circle = &run.first;
  if (run.twoVariants) {
    e = static_cast<int16_t>(Random(3) + 1);
    if ((run.firstWhen & When(e)) == 0) circle = &run.second;
  }
  const int16_t cx = Offset(x, circle->xSign, circle->xRange);
  const int16_t cy = Offset(y, circle->ySign, circle->yRange);
  Circle(cx, cy, circle->radius);
  ReadHead();
  // Filled in its own colour and bounded by its own outline, over whatever lay beneath.
  SetFillStyle(kSolidFill, colour);
  FloodFill(x, y, colour);
}

void WormCrawl::Pass() {
  // Indices 16 and 17 and values of 128 and more are refused by the kernel; 0 and 1 never change.
  const auto index = static_cast<int>(Random(16) + 2);
  SetPalette(index, static_cast<int>(Random(128) + 2));
  circleCount = Wrap16(circleCount + 1);
  if (circleCount > kWormRestartCount) {
    circleCount = 0;
    ClearDevice();
    ShowCaption(kWormCaption);
  }
  PickNewColour();
  ReadHead();
  d = static_cast<int16_t>(Random(3) + 1);
  const WormRun& run = ChooseWormRun(x, y, d);
  for (int16_t step = 0; step < run.steps; ++step) Step(run);
}

void Worm() {
  WormCrawl worm;
  worm.SetUp();
  do {
    worm.Pass();
  } while (!KeyPressed());
  CheckQuitKey();
  SetAllPalette(SavedPalette);
}

PointType WriggleMove(PointType point, int16_t a, uint16_t v) {
  const double angle = a;
  const int32_t sinA = Round(std::sin(angle));
  const int32_t cosA = Round(std::cos(angle));
  const int32_t wideSin = Round(std::sin(angle) / 0.9);
  const int32_t wideCos = Round(std::cos(angle) / 0.9);
  const int16_t x = point.x;
  const int16_t y = point.y;
  int repetitions = 2;
  int32_t dy = 0;
  int32_t dx = 0;
  if (x > 629 && y > 339) {
    dy = -sinA;
    dx = -cosA;
  } else if (x < 20 && y < 20) {
    dy = 3 + cosA;
    dx = 3 + sinA;
  } else if (x < 20) {
    dy = sinA;
    dx = 1 + cosA;
  } else if (x > 629) {
    dy = sinA;
    dx = -cosA;
  } else if (y < 20) {
    dy = 1 + sinA;
    dx = -cosA;
  } else if (y > 339) {
    // The arc tangent of the angle itself, which rounds to 2 for every angle the mass uses.
    dy = -1 - Round(std::atan(angle));
    dx = -cosA;
  } else if (v == 1) {
    dy = -wideSin;
    dx = -wideCos;
  } else if (v == 2) {
    dy = wideSin;
    dx = wideCos;
  } else if (v == 3) {
    dy = -wideCos;
    dx = -wideSin;
  } else {
    repetitions = 3;
    dy = wideCos;
    dx = wideSin;
  }
  for (int k = 0; k < repetitions; ++k) {
    point.y = Wrap16(int32_t{point.y} + dy);
    point.x = Wrap16(int32_t{point.x} + dx);
  }
  return point;
}

void WrigglingMassState::SetUp() {
  x = static_cast<int16_t>(GetMaxX() / 2);
  y = static_cast<int16_t>(GetMaxY() / 2);
  ShowCaption(kMassCaption);
  PutPixel(x, y, 4);
}

void WrigglingMassState::WriggleStep(int16_t a) {
  const uint16_t v = Random(4);
  const uint16_t c = RandomColour();
  paletteTick = Wrap8(paletteTick + 1);
  pointCount = Wrap32(int64_t{pointCount} + 1);
  if (paletteTick > kMassPaletteTicks) {
    // Index 16 is refused by the kernel; values 64 to 67 reach the adapter as 0 to 3.
    const auto index = static_cast<int>(Random(GetMaxColor()) + 2);
    SetPalette(index, static_cast<int>(Random(66) + 2));
    paletteTick = 0;
  }
  if (pointCount > kMassRestartCount) {
    ClearDevice();
    ShowCaption(kMassCaption);
    pointCount = 0;
  }
  const PointType moved = WriggleMove({x, y}, a, v);
  x = moved.x;
  y = moved.y;
  PutPixel(x, y, c);
}

void WrigglingMassState::Pass() {
  paletteTick = Wrap8(paletteTick + 1);
  pointCount = Wrap32(int64_t{pointCount} + 1);
  WriggleStep(static_cast<int16_t>(Random(350) + 30));
}

void WrigglingMass() {
  WrigglingMassState mass;
  mass.SetUp();
  do {
    mass.Pass();
  } while (!KeyPressed());
  CheckQuitKey();
  SetAllPalette(SavedPalette);
  ClearDevice();
}

}  // namespace lumo
