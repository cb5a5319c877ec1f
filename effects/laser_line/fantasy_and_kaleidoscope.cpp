// The laser-line fantasy, the kaleidoscope title page and the kaleidoscope.
//
// Both effects run one engine: a line whose ends glide at fixed speeds is drawn at every step with
// its mirror images in the two axes through a mirror centre and in the centre itself, so each sweep
// paints a fan reflected four ways, and a random number of sweeps pile up before the picture is
// cleared. The fantasy mirrors about the caption frame's top-left corner, so only the parts that
// glide past the frame's left and top edges come back into view; the kaleidoscope mirrors about
// the screen centre in a viewport with clipping off, and only the screen edge cuts its lines.
#include <string>

#include "effects/common/random_draws.h"
#include "effects/laser_line/laser_engines.h"
#include "effects/laser_line/laser_line.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr const char* kFantasyCaption =
    "A TRIFFLE OF LASER LINE FANTASY FROM THE OTHER SIDE OF INFINITY";

int16_t RandomSpeed() {
  return static_cast<int16_t>(Random(16) - 8);
}

}  // namespace

void LaserLineEngine::Run() {
  Start();
  do {
    Sweep();
  } while (!KeyPressed());
  End();
}

void LaserLineEngine::Start() {
  Randomize();
  sweepsLeft = 0;
  xMax = static_cast<int16_t>(GetMaxX() / 2);
  yMax = static_cast<int16_t>(GetMaxY() / 2);
  // The fantasy draws in the caption frame each new picture opens; the kaleidoscope puts the
  // origin at the screen centre once and lets the lines run to the screen edge.
  if (look == LaserLook::Kaleidoscope) SetViewPort(xMax, yMax, GetMaxX(), GetMaxY(), false);
}

void LaserLineEngine::Sweep() {
  if (sweepsLeft == 0) NewPicture();
  NewSweep();
  while (stepsLeft > 0 && !KeyPressed()) {
    if (look == LaserLook::Kaleidoscope) Delay(5);
    Step();
  }
  // A sweep cut short by a key is still one sweep of the picture.
  --sweepsLeft;
}

void LaserLineEngine::NewPicture() {
  if (look == LaserLook::Fantasy) {
    ShowCaption(kFantasyCaption);
    sweepsLeft = static_cast<uint16_t>(Random(44) + 6);
  } else {
    ClearDevice();
    sweepsLeft = static_cast<uint16_t>(Random(24) + 6);
  }
}

void LaserLineEngine::NewSweep() {
  x1 = static_cast<int16_t>(Random(static_cast<uint16_t>(xMax + 1)));
  y1 = static_cast<int16_t>(Random(static_cast<uint16_t>(yMax + 1)));
  x2 = static_cast<int16_t>(Random(static_cast<uint16_t>(xMax + 1)));
  y2 = static_cast<int16_t>(Random(static_cast<uint16_t>(yMax + 1)));
  dX1 = RandomSpeed();
  dY1 = RandomSpeed();
  dX2 = RandomSpeed();
  dY2 = RandomSpeed();
  stepsLeft = static_cast<uint16_t>(Random(120) + 5);
  SetColor(RandomColour());
}

void LaserLineEngine::Step() {
  // The start points themselves are never drawn: the first line is one step along.
  x1 = Wrap16(x1 + dX1);
  y1 = Wrap16(y1 + dY1);
  x2 = Wrap16(x2 + dX2);
  y2 = Wrap16(y2 + dY2);
  DrawMirrored();
  --stepsLeft;
}

void LaserLineEngine::DrawMirrored() const {
  Line(Wrap16(-x1), Wrap16(-y1), Wrap16(-x2), Wrap16(-y2));
  Line(Wrap16(-x1), y1, Wrap16(-x2), y2);
  Line(x1, Wrap16(-y1), x2, Wrap16(-y2));
  Line(x1, y1, x2, y2);
}

void LaserLineEngine::End() const {
  // The fantasy lets any key, Esc included, just move the show on.
  if (look == LaserLook::Fantasy) {
    FlushKeyboard();
  } else {
    CheckQuitKey();
  }
}

void LaserLineFantasy() {
  LaserLineEngine engine(LaserLook::Fantasy);
  engine.Run();
}

void KaleidoscopeTitle() {
  const auto mid = static_cast<int16_t>(GetMaxX() / 2);
  ShowCaption("");
  SetTextJustify(kCentreText, kTopText);
  SetColor(4);
  SetTextStyle(kTriplexFont, kHorizontalText, 6);
  OutTextXY(mid, 100, "KALEIDOSCOPE");
  SetTextJustify(kCentreText, kTopText);
  SetColor(1);
  SetTextStyle(kTriplexFont, kHorizontalText, 3);
  OutTextXY(mid, 170, "AFTER A ROUTINE BY A FELLOW LINE ARTIST");
  SetTextJustify(kCentreText, kTopText);
  SetColor(2);
  SetTextStyle(kTriplexFont, kHorizontalText, 3);
  OutTextXY(mid, 200, "FIRST SEEN IN A HOBBY PROGRAMMING MAGAZINE");
  WaitKeyOrQuit();
  ClearDevice();
}

void Kaleidoscope() {
  LaserLineEngine engine(LaserLook::Kaleidoscope);
  engine.Run();
}

}  // namespace lumo
