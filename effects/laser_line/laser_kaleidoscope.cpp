// "MY KALEIDOSCOPE": a title page and a bouncing line that leaves a trail of its last N positions.
//
// The line's two ends bounce about the screen independently; each step draws it with its mirror
// images in four colours and erases, in colour 0, the position drawn N steps earlier, so N sets
// how full the picture grows. Speeds and colours are renewed after short random lives. The line
// only glides and bounces: it never jumps between its move and its draw. A trail length the fixed
// 300-entry trail cannot hold is refused, and the call returns without drawing or reading a key.
#include "effects/common/random_draws.h"
#include "effects/laser_line/laser_engines.h"
#include "effects/laser_line/laser_line.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

int16_t RandomSpeed() {
  return static_cast<int16_t>(Random(36) - 18);
}

}  // namespace

bool BounceWithin(int16_t& v, int16_t& d, int16_t limit) {
  const int t = v + d;
  if (t < 1 || t > limit) {
    d = Wrap16(-d);
    return true;
  }
  v = static_cast<int16_t>(t);
  return false;
}

void LaserKaleidoscopeState::SetUp() {
  FullScreenViewport();
  cur = 0;
  colourLife = 0;
  speedLife = 0;
  xm = static_cast<int16_t>(GetMaxX() - 2);
  // The bottom band keeps clear of as many rows as the text style in force is high.
  ym = Wrap16(GetMaxY() - TextHeight("M") - 7);
  // Everything starts at the top-left corner; an end stuck at 0 turns round and leaves as soon as
  // its speed is positive.
  line = TrailSegment{};
  for (int16_t i = 0; i < trailLength; ++i) trail[static_cast<size_t>(i)] = line;
  NewColours();
}

void LaserKaleidoscopeState::NewColours() {
  for (auto& colour : colours) colour = RandomColour();
  colourLife = static_cast<int16_t>((Random(5) + 1) * 3);
}

void LaserKaleidoscopeState::NewSpeeds() {
  dX1 = RandomSpeed();
  dX2 = RandomSpeed();
  dY1 = RandomSpeed();
  dY2 = RandomSpeed();
  speedLife = static_cast<int16_t>((Random(4) + 1) * 2);
}

void LaserKaleidoscopeState::Move() {
  BounceWithin(line.x1, dX1, xm);
  BounceWithin(line.x2, dX2, xm);
  BounceWithin(line.y1, dY1, ym);
  BounceWithin(line.y2, dY2, ym);
}

void LaserKaleidoscopeState::Step() {
  TrailSegment& oldest = trail[static_cast<size_t>(cur)];
  DrawMirrored(oldest, {0, 0, 0, 0});
  if (colourLife == 0) NewColours();
  if (speedLife == 0) NewSpeeds();
  Move();
  DrawMirrored(line, colours);
  oldest = line;
  cur = static_cast<int16_t>(cur + 1 == trailLength ? 0 : cur + 1);
  --colourLife;
  --speedLife;
}

void LaserKaleidoscopeState::DrawMirrored(const TrailSegment& s,
                                          const std::array<uint16_t, 4>& lineColours) const {
  SetColor(lineColours[0]);
  Line(s.x1, s.y1, s.x2, s.y2);
  SetColor(lineColours[1]);
  Line(Wrap16(xm - s.x1), s.y1, Wrap16(xm - s.x2), s.y2);
  SetColor(lineColours[2]);
  Line(s.x1, Wrap16(ym - s.y1), s.x2, Wrap16(ym - s.y2));
  SetColor(lineColours[3]);
  Line(Wrap16(xm - s.x1), Wrap16(ym - s.y1), Wrap16(xm - s.x2), Wrap16(ym - s.y2));
}

void MyKaleidoscopeTitle() {
  const auto mid = static_cast<int16_t>(GetMaxX() / 2);
  ShowCaption("");
  SetTextJustify(kCentreText, kTopText);
  SetColor(4);
  SetTextStyle(kTriplexFont, kHorizontalText, 6);
  OutTextXY(mid, 100, "MY KALEIDOSCOPE");
  SetTextJustify(kCentreText, kTopText);
  SetColor(1);
  SetTextStyle(kTriplexFont, kHorizontalText, 3);
  OutTextXY(mid, 170, "OF LASER LINE PERSUASION");
  SetTextJustify(kCentreText, kTopText);
  SetColor(2);
  SetTextStyle(kSmallFont, kHorizontalText, 5);
  OutTextXY(mid, 220, "THERE ARE SIX VERSIONS OF VARYING SIZES");
  OutTextXY(mid, 240, "AND EACH WILL RUN INFINITELY UNTIL A KEY IS PRESSED");
  OutTextXY(mid, 260, "AS WITH ANY POINT IN THIS DEMO ESCAPE WILL EXIT TO DOS");
  WaitKeyOrQuit();
  ClearDevice();
}

void LaserKaleidoscope(int16_t trailLength) {
  if (!TrailLengthFits(trailLength)) return;
  ClearViewPort();
  LaserKaleidoscopeState state(trailLength);
  state.SetUp();
  do {
    state.Step();
  } while (!KeyPressed());
  CheckQuitKey();
}

}  // namespace lumo
