// Self-similar patterns of diamonds, squares and circles: a shape at the centre of the screen,
// four smaller copies around it, four around each of those, and so on until a copy is too small
// or leaves the screen. The size of the central shapes swings up and down frame after frame and
// nothing is ever cleared, so the frames pile up. All the arithmetic is 16-bit and wraps, which is
// what lets a size that overshoots its turning value come round again much later.
#include "effects/crystalline/recursive_pattern.h"

#include "effects/crystalline/crystalline.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr bool kYes = true;
constexpr bool kNo = false;

constexpr std::array<RecursivePatternRow, kRecursivePatternRuns> kRows{{
    {2, 75, 50, 11, 1, 49, 1, 1, 1, kNo, kNo, kNo},
    {2, 75, 50, 11, 1, 49, 1, 1, 1, kNo, kNo, kNo},
    {2, 40, 40, 1, 1, 1, 1, 1, 1, kNo, kNo, kNo},
    {2, 50, 50, 1, 1, 1, 1, 1, 1, kYes, kYes, kYes},
    {1, 75, 75, 1, 1, 1, 1, 1, 1, kNo, kNo, kNo},
    {5, 75, 50, 1, 10, 111, 1, 1, 1, kNo, kYes, kNo},
    {1, 110, 110, 1, 1, 1, 1, 1, 2, kNo, kNo, kNo},
    {1, 110, 110, 1, 1, 1, 1, 1, 2, kNo, kNo, kYes},
    {1, 160, 160, 11, 11, 11, 11, 11, 2, kNo, kYes, kNo},
    {2, 75, 50, 1, 1, 49, 1, 1, 1, kNo, kYes, kNo},
    {2, 75, 50, 1, 1, 49, 1, 1, 1, kYes, kNo, kNo},
    {-3, 3, 3, 3, 3, 3, 3, 3, 1, kNo, kNo, kYes},
    {1, 3, 3, 3, 3, 3, 3, 3, 1, kYes, kNo, kNo},
}};

// A diamond's or circle's child is so small when not halving that it never shows: the divisor
// is 1226, not 3, and no size that fits on the screen survives it.
constexpr int16_t kUnhalvedRoundDivisor = 1226;
constexpr int16_t kUnhalvedSquareDivisor = 3;

int16_t Add(int16_t a, int16_t b) {
  return Wrap16(int32_t{a} + b);
}
int16_t Sub(int16_t a, int16_t b) {
  return Wrap16(int32_t{a} - b);
}
int16_t Mul(int16_t a, int16_t b) {
  return Wrap16(int32_t{a} * b);
}

// The arguments and locals of one RecursivePattern call, with its three recursive drawers.
struct PatternRun {
  RecursivePatternRow args;
  int16_t maxX = GetMaxX();
  int16_t maxY = GetMaxY();
  int16_t cx = static_cast<int16_t>(maxX / 2);
  int16_t cy = static_cast<int16_t>(maxY / 2);
  uint16_t maxColor = GetMaxColor();

  bool Fits(int16_t x, int16_t y, int16_t s) const {
    return PatternShapeFits(x, y, s, args.minSize, maxX, maxY);
  }

  int16_t RoundChildSize(int16_t s) const {
    return static_cast<int16_t>(args.halving == 1 ? s / 2 : s / kUnhalvedRoundDivisor);
  }

  void DrawDiamonds(int16_t x, int16_t y, int16_t s) {
    if (!Fits(x, y, s)) return;
    MoveTo(Add(x, s), y);
    LineTo(x, Add(y, s));
    LineTo(Sub(x, s), y);
    LineTo(x, Sub(y, s));
    LineTo(Add(x, s), y);
    const int16_t d = Mul(args.spread, s);
    const int16_t c = RoundChildSize(s);
    DrawDiamonds(x, Add(y, d), c);
    DrawDiamonds(x, Sub(y, d), c);
    DrawDiamonds(Sub(x, d), y, c);
    DrawDiamonds(Add(x, d), y, c);
  }

  void DrawSquares(int16_t x, int16_t y, int16_t s) {
    if (!Fits(x, y, s)) return;
    if (!args.openFigures) {
      MoveTo(Add(x, s), Sub(y, s));
      LineTo(Add(x, s), Add(y, s));
      LineTo(Sub(x, s), Add(y, s));
      LineTo(Sub(x, s), Sub(y, s));
      LineTo(Add(x, s), Sub(y, s));
    } else {
      // Three sides of a slanted figure, open at the top and reaching below the size box.
      MoveTo(Add(x, s), Sub(y, s));
      LineTo(Add(x, s), Add(y, Mul(2, s)));
      LineTo(Sub(x, s), Add(y, Mul(3, s)));
      LineTo(Sub(x, s), Sub(y, s));
    }
    const int16_t d = Mul(args.spread, s);
    const int16_t c = static_cast<int16_t>(args.halving == 1 ? s / 2 : s / kUnhalvedSquareDivisor);
    DrawSquares(x, Sub(y, d), c);
    DrawSquares(x, Add(y, d), c);
    DrawSquares(Add(x, d), y, c);
    DrawSquares(Sub(x, d), y, c);
  }

  void DrawCircles(int16_t x, int16_t y, int16_t s) {
    if (!Fits(x, y, s)) return;
    Circle(x, y, static_cast<uint16_t>(s));
    const int16_t d = Mul(args.spread, s);
    const int16_t c = RoundChildSize(s);
    const PointType children[] = {{x, Add(y, d)}, {x, Sub(y, d)}, {Sub(x, d), y}, {Add(x, d), y}};
    for (const PointType child : children) {
      // Every child takes its own colour, drawn even when the child turns out not to fit.
      SetColor(Random(maxColor));
      DrawCircles(child.x, child.y, c);
    }
  }

  void DrawFrame() {
    SetColor(Random(maxColor));
    if (!args.openFigures) {
      DrawDiamonds(cx, cy, args.diamondSize);
      AdvancePatternSize(args.diamondSize, args.diamondStep, args.diamondMax);
    }
    SetColor(Random(maxColor));
    if (!args.noSquares) {
      DrawSquares(cx, cy, args.shapeSize);
      AdvancePatternSize(args.shapeSize, args.shapeStep, args.shapeMax);
    }
    // Circles share the squares' running size and colour, and step it once more.
    if (args.withCircles) {
      DrawCircles(cx, cy, args.shapeSize);
      AdvancePatternSize(args.shapeSize, args.shapeStep, args.shapeMax);
    }
  }
};

}  // namespace

const std::array<RecursivePatternRow, kRecursivePatternRuns>& RecursivePatternRows() {
  return kRows;
}

void AdvancePatternSize(int16_t& size, int16_t& step, int16_t max) {
  size = Add(size, step);
  if (size == max) step = -1;
  if (size == 1) step = 1;
}

bool PatternShapeFits(int16_t x, int16_t y, int16_t s, int16_t minSize, int16_t maxX,
                      int16_t maxY) {
  return !(s <= minSize || Add(x, s) >= maxX || Sub(x, s) <= 0 || Add(y, s) >= maxY ||
           Sub(y, s) <= 0);
}

void RecursivePattern(int16_t spread, int16_t diamondMax, int16_t shapeMax, int16_t minSize,
                      int16_t diamondSize, int16_t shapeSize, int16_t diamondStep,
                      int16_t shapeStep, int16_t halving, bool openFigures, bool noSquares,
                      bool withCircles) {
  PatternRun run{{spread, diamondMax, shapeMax, minSize, diamondSize, shapeSize, diamondStep,
                  shapeStep, halving, openFigures, noSquares, withCircles}};
  do {
    run.DrawFrame();
  } while (!KeyPressed());
  CheckQuitKey();
  ClearDevice();
}

void RecursiveFractal(int call) {
  const RecursivePatternRow& row = kRows.at(static_cast<size_t>(call - 1));
  RecursivePattern(row.spread, row.diamondMax, row.shapeMax, row.minSize, row.diamondSize,
                   row.shapeSize, row.diamondStep, row.shapeStep, row.halving, row.openFigures,
                   row.noSquares, row.withCircles);
}

}  // namespace lumo
