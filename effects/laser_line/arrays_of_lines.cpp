// Arrays of lines: a frame, two sweeps of 34 lines from the top and the left edge, and five fans
// from the bottom edge, drawn as a fixed picture without looking at the keyboard. The fans are
// the one paced drawing here, a line every 10 ms, and the last one draws only its odd lines but
// keeps the pace of every step. The wait for a key at the end flushes first, so whatever was typed
// while the picture grew is discarded.
#include <cstdint>

#include "effects/laser_line/laser_line.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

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
