// Saturn and its moons: a fixed picture painted once over a random star field, then a key.
//
// The planet is a filled oval with thick banding arcs; its rings are open ellipse arcs in yellow
// whose back halves are left out where the planet hides them, and the bands between them are
// flooded from seeds on the planet's centre line, each fill bounded by the ring colour alone.
// Seven moons follow, shaded with arcs or speckled with random pits, so only the stars and the
// speckles differ from one showing to the next.
#include "effects/common/random_draws.h"
#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr uint16_t kBrown = 6;
constexpr uint16_t kRed = 4;
constexpr uint16_t kLightRed = 12;
constexpr uint16_t kGrey = 7;
constexpr uint16_t kDarkGrey = 8;
constexpr uint16_t kYellow = 14;

void FilledOval(int16_t x, int16_t y, uint16_t xr, uint16_t yr, uint16_t c) {
  SetColor(c);
  Ellipse(x, y, 0, 360, xr, yr);
  SetFillStyle(kSolidFill, c);
  FloodFill(x, y, c);
}

// Four pixels scattered about (x, y), one in each quarter; each x offset is drawn before its y.
void Speckle(int16_t x, int16_t y, int sx, int sy, uint16_t c) {
  const int signs[4][2] = {{+1, -1}, {-1, +1}, {+1, +1}, {-1, -1}};
  for (const auto& sign : signs) {
    const int dx = Random(static_cast<uint16_t>(sx));
    const int dy = Random(static_cast<uint16_t>(sy));
    PutPixel(Wrap16(x + sign[0] * dx), Wrap16(y + sign[1] * dy), c);
  }
}

// The locals of the picture: the screen centre, taken before the caption frame is drawn.
struct SaturnPicture {
  void Paint() const {
    Stars();
    Planet();
    Rings();
    RingedMoon();
    CrateredMoon();
    FilledOval(620, 190, 15, 10, kGrey);
    SmallRedMoon();
    SmallDarkMoon();
    LargerDarkMoon();
    LargeRedMoon();
  }

  static void Stars() {
    // Colours 0 to 14: some stars are invisible and none is white.
    for (int n = 0; n < 500; ++n) {
      const int16_t x = RandomBelow(639);
      const int16_t y = RandomBelow(349);
      const auto c = static_cast<uint16_t>(Random(GetMaxColor()));
      PutPixel(x, y, c);
    }
  }

  void Planet() const {
    FilledOval(cx, cy, 118, 90, kLightRed);
    SetLineStyle(kSolidLine, 0, kThickWidth);
    SetColor(kRed);
    Ellipse(cx, Wrap16(cy - 55), 180, 360, 95, 5);
    Ellipse(cx, Wrap16(cy - 57), 192, 350, 95, 5);
    Ellipse(cx, Wrap16(cy + 55), 192, 350, 95, 5);
    Ellipse(cx, Wrap16(cy + 57), 192, 350, 95, 5);
    Ellipse(cx, cy, 180, 360, 118, 10);
    Ellipse(cx, Wrap16(cy + 2), 180, 360, 118, 10);
  }

  // Each ring leaves out its back part, which lies behind the planet.
  void Rings() const {
    SetLineStyle(kSolidLine, 0, kNormalWidth);
    SetColor(kYellow);
    for (uint16_t yr = 20; yr <= 24; ++yr) Ellipse(cx, cy, 131, 49, 180, yr);
    Ellipse(cx, cy, 122, 58, 220, 20);
    SetFillStyle(kSolidFill, kBrown);
    FloodFill(119, 175, kYellow);
    SetFillStyle(kSolidFill, kBrown);
    FloodFill(500, 175, kYellow);
    Ellipse(cx, cy, 120, 57, 230, 20);
    Ellipse(cx, cy, 119, 61, 245, 20);
    SetFillStyle(kSolidFill, kYellow);
    FloodFill(83, 174, kYellow);
    SetFillStyle(kSolidFill, kYellow);
    FloodFill(557, 174, kYellow);
  }

  static void RingedMoon() {
    FilledOval(370, 10, 15, 10, kBrown);
    SetLineStyle(kSolidLine, 0, kThickWidth);
    SetColor(kYellow);
    Ellipse(370, 10, 180, 0, 15, 2);
    SetLineStyle(kSolidLine, 0, kNormalWidth);
    Ellipse(370, 18, 35, 140, 15, 3);
    Ellipse(370, 5, 35, 140, 15, 3);
  }

  static void CrateredMoon() {
    FilledOval(320, 220, 15, 10, kGrey);
    SetColor(kDarkGrey);
    Circle(325, 219, 5);
    PutPixel(325, 219, kDarkGrey);
    for (int n = 0; n < 12; ++n) Speckle(320, 220, 13, 8, kDarkGrey);
  }

  static void SmallRedMoon() {
    FilledOval(470, 100, 8, 6, kLightRed);
    SetColor(kDarkGrey);
    Arc(470, 100, 90, 215, 8);
    Arc(470, 100, 100, 215, 7);
    Arc(470, 100, 125, 215, 6);
  }

  static void SmallDarkMoon() {
    FilledOval(170, 110, 8, 6, kDarkGrey);
    SetColor(kGrey);
    Arc(170, 110, 80, 255, 8);
    for (uint16_t r = 7; r >= 3; --r) Arc(170, 110, 125, 215, r);
  }

  static void LargerDarkMoon() {
    struct CrescentArc {
      int16_t start, end;
      uint16_t radius;
    };
    constexpr CrescentArc kCrescent[] = {{85, 270, 20},  {95, 265, 19},  {100, 260, 18},
                                         {105, 255, 17}, {115, 245, 16}, {125, 235, 15},
                                         {135, 225, 14}};
    FilledOval(50, 160, 22, 16, kDarkGrey);
    SetColor(kGrey);
    for (const CrescentArc& arc : kCrescent) Arc(50, 160, arc.start, arc.end, arc.radius);
  }

  static void LargeRedMoon() {
    FilledOval(150, 240, 62, 50, kRed);
    for (int n = 0; n < 52; ++n) Speckle(150, 240, 55, 50, 0);
  }

  int16_t cx = static_cast<int16_t>(GetMaxX() / 2);
  int16_t cy = static_cast<int16_t>(GetMaxY() / 2);
};

}  // namespace

void SaturnAndMoons() {
  const SaturnPicture picture;
  ShowCaption("SATURN AND A MOON OR TWO OUT FOR AN ORBIT");
  picture.Paint();
  WaitKeyOrQuit();
}

}  // namespace lumo
