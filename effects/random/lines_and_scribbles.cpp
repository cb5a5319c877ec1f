// Lines, arcs and scribbles: two random loops and three fixed pictures.
//
// Diamonds and Scribbles draw one random figure a frame until a key is waiting. TotallyTubular,
// ArcsAndPartialEllipses and ArraysOfLines draw a fixed picture step by step without looking at
// the keyboard and then wait for a key, whose flush discards whatever was typed while they drew.
// ArraysOfLines is the one paced drawing here: its fans grow with a 10 ms delay a line.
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

namespace {

// One fan from a point on the bottom edge to points beyond the right edge, a line every 10 ms.
void Fan(uint16_t colour, int16_t fromX, int rise) {
  const int16_t maxX = GetMaxX();
  const int16_t maxY = GetMaxY();
  for (int i = 1; i <= 51; ++i) {
    SetColor(colour);
    Line(fromX, maxY, Wrap16(maxX + i), Wrap16(rise * i));
    Delay(10);
  }
}

}  // namespace

void ArraysOfLines() {
  ShowCaption("ARRAYS OF LINES AND THAT SORT OF THING");
  const int16_t maxX = GetMaxX();
  const int16_t maxY = GetMaxY();
  // The right and bottom sides fall outside the drawing viewport and are clipped away.
  SetColor(6);
  Line(0, 0, maxX, 0);
  Line(maxX, 0, maxX, maxY);
  Line(maxX, maxY, 0, maxY);
  Line(0, maxY, 0, 0);
  for (int i = 1; i <= 34; ++i) {
    SetColor(1);
    Line(Wrap16(19 * i), 0, Wrap16(maxX - 20 * i), Wrap16(10 * i));
  }
  for (int i = 1; i <= 34; ++i) {
    SetColor(4);
    Line(0, Wrap16(19 * i), Wrap16(10 * i), Wrap16(maxX - 26 * i));
  }
  const auto fanX = static_cast<int16_t>(maxX / 2 + 43);
  Fan(14, fanX, 13);
  Fan(5, static_cast<int16_t>(maxX / 2 + 50), 12);
  Fan(2, fanX, 11);
  Fan(4, fanX, 10);
  // The last fan draws only its odd lines but keeps the pace of every step.
  for (int i = 1; i <= 51; ++i) {
    if (i % 2 == 1) {
      SetColor(12);
      Line(fanX, maxY, Wrap16(maxX + i), Wrap16(19 * i));
    }
    Delay(10);
  }
  WaitKeyOrQuit();
}

}  // namespace lumo
