// Circles, arcs and scribbles: two random loops and two fixed pictures.
//
// Diamonds and Scribbles draw one random figure a frame until a key is waiting. TotallyTubular and
// ArcsAndPartialEllipses draw a fixed picture step by step without looking at the keyboard and
// then wait for a key, whose flush discards whatever was typed while they drew.
#include <cstdint>

#include "effects/common/random_draws.h"
#include "effects/random/random_effects.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

void DrawDiamond(int16_t x, int16_t y, int16_t s, uint16_t colour) {
  SetColor(colour);
  MoveTo(Wrap16(x + s), y);
  LineTo(x, Wrap16(y + s));
  LineTo(Wrap16(x - s), y);
  LineTo(x, Wrap16(y - s));
  LineTo(Wrap16(x + s), y);
}

void DrawScribble(int16_t x, int16_t y, int16_t s, uint16_t colour) {
  // p and q come from x alone but serve as y values too; that mix of axes is the scribble.
  const int16_t m = Wrap16(x + s / 2);
  const int16_t p = Wrap16(x + x / 8);
  const int16_t q = Wrap16(p + x / 2);
  const int16_t right = Wrap16(x + s);
  SetColor(colour);
  Line(x, y, right, y);
  Line(right, y, p, q);
  Line(m, p, p, q);
  Line(m, p, q, q);
  Line(q, q, x, y);
}

void Diamonds() {
  ShowCaption("DIAMONDS ANYONE ..??");
  do {
    const PointType centre = RandomPoint(GetMaxX(), GetMaxY());
    const int16_t s = RandomBelow(30);
    DrawDiamond(centre.x, centre.y, s, RandomColour());
  } while (!KeyPressed());
  CheckQuitKey();
}

void Scribbles() {
  ShowCaption("HOW FAST CAN YOU SCRIBBLE ..??");
  do {
    const PointType anchor = RandomPoint(GetMaxX(), GetMaxY());
    const int16_t s = RandomBelow(300);
    DrawScribble(anchor.x, anchor.y, s, RandomColour());
  } while (!KeyPressed());
  CheckQuitKey();
}

void TotallyTubular() {
  ShowCaption("JUST....TOTALLY TUBULAR");
  for (int16_t i = 1; i <= 180; ++i) {
    SetColor(RandomColour());
    Circle(i, i, static_cast<uint16_t>(i));
  }
  for (int16_t i = 1; i <= 180; ++i) {
    SetColor(RandomColour());
    Circle(static_cast<int16_t>(640 - i), i, static_cast<uint16_t>(i));
  }
  WaitKeyOrQuit();
}

void ArcsAndPartialEllipses() {
  ShowCaption("ARCS AND PARTIAL ELLIPSES WITH CONNECTING LINE OR TWO");
  constexpr int16_t cx = 290;
  constexpr int16_t cy = 260;
  for (int16_t k = 1; k <= 100; ++k) {
    SetColor(static_cast<uint16_t>(Random(14) + 1));
    const auto arcReach = static_cast<int16_t>(2 * k - 1);
    Arc(cx, cy, 0, arcReach, static_cast<uint16_t>(arcReach));
    const auto ellipseRadius = static_cast<uint16_t>(2 * k);
    Ellipse(cx, cy, 0, k, ellipseRadius, ellipseRadius);
    // The chord joins the ends of the ellipse just drawn, not those of the arc.
    ArcCoordsType ends;
    GetArcCoords(ends);
    Line(ends.xStart, ends.yStart, ends.xEnd, ends.yEnd);
  }
  WaitKeyOrQuit();
}

}  // namespace lumo
