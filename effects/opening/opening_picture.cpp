// The opening picture: an airliner seen head-on, and a rocket that climbs into it.
//
// The airliner is drawn call for call in outline colour 4 and flood-filled part by part, around a
// fuselage centred on the screen; every other coordinate is a constant, and the two sides are
// deliberately not exact mirrors. The rocket is cut into two image boxes (body and flame) that
// climb by four PutImage operations a step with no delay, so it is on screen only between the copy
// and the XOR of each step and flickers as it rises. Then the screen bursts into pixels and
// "WHOOPS !!" is written across it. Nothing here looks at the keyboard before the final wait.
#include <cstdint>

#include "effects/common/random_draws.h"
#include "effects/common/rounded_rectangle.h"
#include "effects/opening/opening.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr uint16_t kOutline = 4;
constexpr uint16_t kBlue = 1;
constexpr uint16_t kRed = 4;
constexpr uint16_t kBrown = 6;
constexpr uint16_t kLightGrey = 7;
constexpr uint16_t kDarkGrey = 8;

void FillAt(int16_t x, int16_t y, uint16_t colour) {
  SetFillStyle(kSolidFill, colour);
  FloodFill(x, y, kOutline);
}

// The airliner's drawing, with the fuselage centre (a, b) as its one computed position.
struct Airliner {
  int16_t a = static_cast<int16_t>(GetMaxX() / 2);
  int16_t b = static_cast<int16_t>(GetMaxY() / 2);

  // Offsets from the fuselage centre.
  int16_t X(int dx) const { return Wrap16(a + dx); }
  int16_t Y(int dy) const { return Wrap16(b + dy); }

  void Draw() const {
    SetColor(kOutline);
    Fuselage();
    Nose();
    CockpitWindows();
    SideWindows();
    FillAt(a, Y(-20), kRed);
    LeftWing();
    RightWing();
    TailFin();
    Tailplanes();
    Engine(200, 196);
    Engine(438, 433);
  }

  void Fuselage() const { Circle(a, b, 50); }

  void Nose() const {
    SetColor(kOutline);
    Circle(a, Y(10), 20);
    FillAt(a, Y(10), kBlue);
  }

  void CockpitWindows() const {
    RoundedRectangle(X(-16), Y(-16), 12, 10, 2);
    RoundedRectangle(X(4), Y(-16), 12, 10, 2);
  }

  // A slanted four-sided window on each side; `side` is -1 for the left and +1 for the right.
  void SideWindow(int side) const {
    Line(X(20 * side), Y(-15), X(30 * side), Y(-15));
    Line(X(24 * side), Y(-7), X(34 * side), Y(-7));
    Line(X(20 * side), Y(-15), X(24 * side), Y(-7));
    Line(X(30 * side), Y(-15), X(34 * side), Y(-7));
  }

  void SideWindows() const {
    SideWindow(-1);
    SideWindow(+1);
  }

  void LeftWing() const {
    Line(X(-50), Y(10), 10, 170);
    Line(X(-40), Y(25), 7, 173);
    Arc(10, 173, 90, 180, 4);
    FillAt(X(-45), Y(20), kBlue);

    SetLineStyle(kDottedLine, 0, kNormalWidth);
    Line(X(-45), Y(20), 107, 180);
    Line(X(-45), Y(15), 167, 180);
    Line(259, Y(10), 259, Y(24));
    SetLineStyle(kSolidLine, 0, kNormalWidth);

    Line(10, 165, 10, 169);
    Line(10, 174, 10, 180);
    Line(10, 165, 16, 170);
    Line(10, 180, 16, 175);

    Arc(65, 183, 120, 35, 7);
    FillAt(65, 183, kRed);
    Arc(95, 185, 120, 35, 7);
    FillAt(95, 185, kRed);
    Ellipse(128, 184, 180, 0, 5, 7);
    FillAt(128, 189, kRed);
    Ellipse(168, 188, 180, 0, 5, 7);
    FillAt(168, 192, kRed);
    Ellipse(235, 195, 180, 0, 5, 7);
    FillAt(235, 198, kRed);
  }

  void RightWing() const {
    Line(X(50), Y(10), 629, 170);
    Line(X(40), Y(25), 633, 173);
    Arc(629, 173, 0, 90, 4);
    FillAt(X(45), Y(20), kBlue);

    SetLineStyle(kDottedLine, 0, kNormalWidth);
    Line(X(45), Y(20), 529, 180);
    Line(X(45), Y(15), 469, 180);
    Line(379, Y(10), 379, Y(24));
    SetLineStyle(kSolidLine, 0, kNormalWidth);

    Line(629, 165, 629, 169);
    Line(629, 174, 629, 180);
    Line(629, 165, 623, 170);
    Line(629, 180, 623, 175);

    // The outermost pod's arc ends at 55 degrees, where its left twin ends at 35.
    Arc(574, 183, 120, 55, 7);
    FillAt(574, 183, kRed);
    Arc(544, 185, 120, 35, 7);
    FillAt(544, 185, kRed);
    Ellipse(511, 184, 180, 0, 5, 7);
    FillAt(511, 188, kRed);
    Ellipse(471, 188, 180, 0, 5, 7);
    FillAt(471, 192, kRed);
    Ellipse(404, 195, 180, 0, 5, 7);
    FillAt(404, 198, kRed);
  }

  void TailFin() const {
    Line(a, Y(-40), 319, 45);
    Line(X(-10), Y(-38), 317, 45);
    Line(X(10), Y(-38), 321, 45);
    Arc(319, 47, 35, 125, 4);
    FillAt(X(-5), Y(-50), kBlue);
  }

  void Tailplanes() const {
    Line(X(-34), Y(-28), 181, 140);
    Line(X(-44), Y(-22), 181, 140);
    Line(X(-44), Y(-18), 181, 140);
    FillAt(X(-45), Y(-25), kBlue);

    Line(X(34), Y(-28), 458, 140);
    Line(X(44), Y(-22), 458, 140);
    Line(X(44), Y(-18), 458, 140);
    FillAt(X(44), Y(-24), kBlue);
  }

  // A dark grey ring round a light grey hub, with a small rounded intake above and a strut below.
  // The right engine's intake starts one pixel further left of its centre than the left one's.
  static void Engine(int16_t x, int16_t intakeX) {
    Circle(x, 215, 25);
    Circle(x, 212, 18);
    FillAt(x, 229, kDarkGrey);
    Circle(x, 211, 9);
    FillAt(x, 211, kLightGrey);
    RoundedRectangle(intakeX, 190, 9, 7, 2);
    Line(x, 225, x, 234);
  }
};

// The rocket's climb: box A holds the body, box B the flame below it; both rise a pixel a step.
struct RocketClimb {
  static constexpr int16_t kBoxLeft = 290;
  static constexpr int16_t kBoxRight = 360;
  static constexpr int16_t kBodyTop = 260;
  static constexpr int16_t kFlameTop = 331;
  static constexpr int16_t kFlameBottom = 349;
  static constexpr int kSteps = 48;

  uint32_t bodySize = ImageSize(kBoxLeft, kBodyTop, kBoxRight, kFlameTop);
  uint32_t flameSize = ImageSize(kBoxLeft, kFlameTop, kBoxRight, kFlameBottom);
  MemBlock body;
  MemBlock flame;
  int16_t ya = kBodyTop;
  int16_t yb = kFlameTop;

  static void DrawRocket() {
    SetColor(kOutline);
    Line(320, 330, 320, 290);
    Line(335, 330, 335, 290);
    Line(320, 330, 335, 330);
    Line(320, 290, 335, 290);

    Line(320, 295, 299, 325);
    Line(320, 325, 299, 325);
    Line(335, 295, 355, 325);
    Line(335, 325, 355, 325);

    Ellipse(327, 290, 0, 180, 8, 27);
    FillAt(321, 329, kBrown);

    SetColor(kOutline);
    Ellipse(327, 340, 0, 360, 4, 9);
    FillAt(327, 340, kRed);

    SetColor(kOutline);
    Line(327, 296, 327, 325);
  }

  void TakeBoxes() {
    body = GetMem(bodySize);
    flame = GetMem(flameSize);
    GetImage(kBoxLeft, kBodyTop, kBoxRight, kFlameTop, body.get());
    GetImage(kBoxLeft, kFlameTop, kBoxRight, kFlameBottom, flame.get());
    // XOR with its own image takes the drawn rocket off its start place.
    PutImage(kBoxLeft, kBodyTop, body.get(), kXorPut);
    PutImage(kBoxLeft, kFlameTop, flame.get(), kXorPut);
  }

  void Climb() {
    for (int step = 0; step < kSteps; ++step) {
      PutImage(kBoxLeft, ya, body.get(), kCopyPut);
      PutImage(kBoxLeft, yb, flame.get(), kOrPut);
      PutImage(kBoxLeft, ya, body.get(), kXorPut);
      PutImage(kBoxLeft, yb, flame.get(), kAndPut);
      ya = Wrap16(ya - 1);
      yb = Wrap16(yb - 1);
    }
  }

  void GiveBoxesBack() {
    FreeMem(body, bodySize);
    FreeMem(flame, flameSize);
  }
};

void Burst(int count, uint16_t colour) {
  for (int i = 0; i < count; ++i) {
    const PointType at = RandomPoint(639, 349);
    PutPixel(at.x, at.y, colour);
  }
}

}  // namespace

void DrawAirliner() {
  Airliner{}.Draw();
}

void RocketWhoops() {
  const auto mid = static_cast<int16_t>(GetMaxX() / 2);
  RocketClimb rocket;
  RocketClimb::DrawRocket();
  rocket.TakeBoxes();
  rocket.Climb();
  rocket.GiveBoxesBack();
  ClearDevice();
  FullScreenViewport();
  // The black pixels last put out most of the coloured ones again.
  Burst(5000, 4);
  Burst(1000, 14);
  Burst(1000, 15);
  Burst(19100, 0);
  SetTextStyle(kTriplexFont, kHorizontalText, 9);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(mid, 130, "WHOOPS !!");
}

void OpeningPicture() {
  DrawAirliner();
  Delay(100);
  RocketWhoops();
  WaitKeyOrQuit();
}

}  // namespace lumo
