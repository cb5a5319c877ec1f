// The curves of radius 0 to 3, pixel by pixel: outlines, fills and arcs so small that every
// rounding of the quadrant walker shows, written out as the 7x7 pictures they must light around
// their centre ('#' the outline colour, 'o' the fill, '.' untouched).
#include <string>

#include "tests/kernel/graphics_fixture.h"

namespace lumo::testing {
namespace {

// Draws very small curves through the graphics kernel and compares the visible frame with
// hand-written pictures, one table row per curve. For each row the test clears the screen, sets
// the two colours, lets Draw make the kernel call, and has PictureAroundTheCentre turn the pixels
// back into letters. The colours set in the test and those decoded there must agree, or every
// comparison fails. A second check counts lit pixels over the whole page, since the picture sees
// just the 7x7 window. The rows share one screen, so each depends on the clear before it.
enum class Kind { kEllipse, kFillEllipse, kArc, kCircle };

// The rows fill this by position, so the order of the fields matters. Some fields are ignored for
// some kinds and then serve just the failure trace.
struct SmallCurve {
  Kind kind;
  // Degrees, counted anticlockwise from the right: 0 to 90 is the upper right quarter, and 270 to
  // 90 runs through 0 and gives the right half. Draw passes them for Ellipse and Arc; the
  // FillEllipse and Circle rows carry 0 to 360 for the trace.
  int16_t start, end;
  // Arc and Circle take xRadius alone, and the kernel flattens them: radius 3 reaches three pixels
  // sideways but two up and down, although its row says 3,3. Their pictures follow the flattened
  // height, not yRadius.
  uint16_t xRadius, yRadius;
  // The seven literals join into one string of 49 characters without line breaks. The pixel at
  // offset (dx, dy) from the centre is character (dy + 3) * 7 + dx + 3, so the centre itself is
  // character 24.
  const char* picture;  // seven rows of seven, top to bottom
};

// The centre must stay at least three pixels from every edge of the frame, because the window
// around it is read without a bounds check.
constexpr int16_t kX = 100;
constexpr int16_t kY = 100;

// Sets no colours or fill style itself; the caller must have done so. FillEllipse draws its rim in
// the current colour and its inside in the fill colour, which is why its pictures hold both
// letters.
void Draw(const SmallCurve& curve) {
  switch (curve.kind) {
    case Kind::kEllipse:
      Ellipse(kX, kY, curve.start, curve.end, curve.xRadius, curve.yRadius);
      break;
    case Kind::kFillEllipse:
      FillEllipse(kX, kY, curve.xRadius, curve.yRadius);
      break;
    case Kind::kArc:
      Arc(kX, kY, curve.start, curve.end, curve.xRadius);
      break;
    case Kind::kCircle:
      Circle(kX, kY, curve.xRadius);
      break;
  }
}

const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::kEllipse:
      return "Ellipse";
    case Kind::kFillEllipse:
      return "FillEllipse";
    case Kind::kArc:
      return "Arc";
    case Kind::kCircle:
      return "Circle";
  }
  // Reached just for a value that is none of the enumerators; it gives the function a result on
  // that path too.
  return "?";
}

// What lies around the centre, in the picture's letters.
std::string PictureAroundTheCentre() {
  const FrameView frame = VisibleFrame();
  std::string picture;
  // Rows outside, columns inside, top to bottom: the same order as the literals, so the two
  // strings can be compared directly.
  for (int y = kY - 3; y <= kY + 3; ++y) {
    for (int x = kX - 3; x <= kX + 3; ++x) {
      // One byte per pixel, row after row. With y = 97 and x = 97, the first one read is 97 *
      // width + 97.
      const uint8_t colour = frame.pixels[static_cast<size_t>(y * frame.width + x)];
      // 14 and 2 are the numbers the test gives to SetColor and SetFillStyle; change them
      // together. Any other colour becomes '?', which no picture contains, so a wrong colour fails
      // instead of passing as untouched.
      picture += colour == 14 ? '#' : colour == 2 ? 'o' : colour == 0 ? '.' : '?';
    }
  }
  return picture;
}

// The picture as its seven rows, for a failure message a reader can see.
std::string AsRows(const std::string& picture) {
  std::string rows;
  // Cuts every seven characters, the width of the window; a different window size needs a
  // different step here.
  for (size_t row = 0; row < picture.size(); row += 7) rows += "  " + picture.substr(row, 7) + "\n";
  return rows;
}

using SmallCurveTest = KernelTest;

TEST_F(SmallCurveTest, RadiiUpToThreeLightExactlyTheirPixels) {
  // A radius of 0 still lights the centre line: 0,0 is one pixel and 3,0 is a row of seven. Fills
  // with a zero radius have no inside, so they show '#' alone. The flattening of circles shows in
  // matching pictures: Circle 1 equals Ellipse 1,0, Circle 2 equals Ellipse 2,1 and Circle 3
  // equals Ellipse 3,2. That is also why an Arc of radius 1 from 0 to 90 is just the centre and
  // the pixel to its right.
  const SmallCurve curves[] = {
      {Kind::kEllipse, 0, 360, 0, 0,
       "......."
       "......."
       "......."
       "...#..."
       "......."
       "......."
       "......."},
      {Kind::kEllipse, 0, 360, 1, 0,
       "......."
       "......."
       "......."
       "..###.."
       "......."
       "......."
       "......."},
      {Kind::kEllipse, 0, 360, 0, 1,
       "......."
       "......."
       "...#..."
       "...#..."
       "...#..."
       "......."
       "......."},
      {Kind::kEllipse, 0, 360, 1, 1,
       "......."
       "......."
       "..###.."
       "..#.#.."
       "..###.."
       "......."
       "......."},
      {Kind::kEllipse, 0, 360, 2, 1,
       "......."
       "......."
       "..###.."
       ".#...#."
       "..###.."
       "......."
       "......."},
      {Kind::kEllipse, 0, 360, 1, 2,
       "......."
       "...#..."
       "..#.#.."
       "..#.#.."
       "..#.#.."
       "...#..."
       "......."},
      {Kind::kEllipse, 0, 360, 2, 2,
       "......."
       "..###.."
       ".#...#."
       ".#...#."
       ".#...#."
       "..###.."
       "......."},
      {Kind::kEllipse, 0, 360, 3, 1,
       "......."
       "......."
       ".#####."
       "#.....#"
       ".#####."
       "......."
       "......."},
      {Kind::kEllipse, 0, 360, 3, 2,
       "......."
       ".#####."
       "#.....#"
       "#.....#"
       "#.....#"
       ".#####."
       "......."},
      {Kind::kEllipse, 0, 360, 2, 3,
       "..###.."
       ".#...#."
       ".#...#."
       ".#...#."
       ".#...#."
       ".#...#."
       "..###.."},
      {Kind::kEllipse, 0, 360, 3, 3,
       "..###.."
       ".#...#."
       "#.....#"
       "#.....#"
       "#.....#"
       ".#...#."
       "..###.."},
      {Kind::kEllipse, 0, 360, 0, 3,
       "...#..."
       "...#..."
       "...#..."
       "...#..."
       "...#..."
       "...#..."
       "...#..."},
      {Kind::kEllipse, 0, 360, 3, 0,
       "......."
       "......."
       "......."
       "#######"
       "......."
       "......."
       "......."},
      {Kind::kFillEllipse, 0, 360, 0, 0,
       "......."
       "......."
       "......."
       "...#..."
       "......."
       "......."
       "......."},
      {Kind::kFillEllipse, 0, 360, 1, 0,
       "......."
       "......."
       "......."
       "..###.."
       "......."
       "......."
       "......."},
      {Kind::kFillEllipse, 0, 360, 0, 1,
       "......."
       "......."
       "...#..."
       "...#..."
       "...#..."
       "......."
       "......."},
      {Kind::kFillEllipse, 0, 360, 1, 1,
       "......."
       "......."
       "..###.."
       "..#o#.."
       "..###.."
       "......."
       "......."},
      {Kind::kFillEllipse, 0, 360, 2, 1,
       "......."
       "......."
       "..###.."
       ".#ooo#."
       "..###.."
       "......."
       "......."},
      {Kind::kFillEllipse, 0, 360, 1, 2,
       "......."
       "...#..."
       "..#o#.."
       "..#o#.."
       "..#o#.."
       "...#..."
       "......."},
      {Kind::kFillEllipse, 0, 360, 2, 2,
       "......."
       "..###.."
       ".#ooo#."
       ".#ooo#."
       ".#ooo#."
       "..###.."
       "......."},
      {Kind::kFillEllipse, 0, 360, 3, 1,
       "......."
       "......."
       ".#####."
       "#ooooo#"
       ".#####."
       "......."
       "......."},
      {Kind::kFillEllipse, 0, 360, 3, 2,
       "......."
       ".#####."
       "#ooooo#"
       "#ooooo#"
       "#ooooo#"
       ".#####."
       "......."},
      {Kind::kFillEllipse, 0, 360, 2, 3,
       "..###.."
       ".#ooo#."
       ".#ooo#."
       ".#ooo#."
       ".#ooo#."
       ".#ooo#."
       "..###.."},
      {Kind::kFillEllipse, 0, 360, 3, 3,
       "..###.."
       ".#ooo#."
       "#ooooo#"
       "#ooooo#"
       "#ooooo#"
       ".#ooo#."
       "..###.."},
      {Kind::kFillEllipse, 0, 360, 0, 3,
       "...#..."
       "...#..."
       "...#..."
       "...#..."
       "...#..."
       "...#..."
       "...#..."},
      {Kind::kFillEllipse, 0, 360, 3, 0,
       "......."
       "......."
       "......."
       "#######"
       "......."
       "......."
       "......."},
      {Kind::kArc, 0, 90, 3, 3,
       "......."
       "...###."
       "......#"
       "......#"
       "......."
       "......."
       "......."},
      {Kind::kArc, 90, 180, 3, 3,
       "......."
       ".###..."
       "#......"
       "#......"
       "......."
       "......."
       "......."},
      {Kind::kArc, 45, 225, 3, 3,
       "......."
       ".#####."
       "#......"
       "#......"
       "#......"
       "......."
       "......."},
      {Kind::kArc, 0, 180, 2, 2,
       "......."
       "......."
       "..###.."
       ".#...#."
       "......."
       "......."
       "......."},
      {Kind::kArc, 270, 90, 2, 2,
       "......."
       "......."
       "...##.."
       ".....#."
       "...##.."
       "......."
       "......."},
      {Kind::kArc, 0, 90, 1, 1,
       "......."
       "......."
       "......."
       "...##.."
       "......."
       "......."
       "......."},
      {Kind::kArc, 180, 360, 1, 1,
       "......."
       "......."
       "......."
       "..###.."
       "......."
       "......."
       "......."},
      {Kind::kArc, 0, 45, 3, 3,
       "......."
       "......."
       "......#"
       "......#"
       "......."
       "......."
       "......."},
      {Kind::kCircle, 0, 360, 1, 1,
       "......."
       "......."
       "......."
       "..###.."
       "......."
       "......."
       "......."},
      {Kind::kCircle, 0, 360, 2, 2,
       "......."
       "......."
       "..###.."
       ".#...#."
       "..###.."
       "......."
       "......."},
      {Kind::kCircle, 0, 360, 3, 3,
       "......."
       ".#####."
       "#.....#"
       "#.....#"
       "#.....#"
       ".#####."
       "......."},
  };
  for (const SmallCurve& curve : curves) {
    // Many rows share the same kind, so angles and radii are needed to tell which one failed.
    SCOPED_TRACE(::testing::Message()
                 << NameOf(curve.kind) << " " << curve.start << ".." << curve.end << " radii "
                 << curve.xRadius << "," << curve.yRadius);
    // Pixels left by the previous curve would show up in this picture and in the count below.
    ClearDevice();
    SetColor(14);
    SetFillStyle(kSolidFill, 2);
    Draw(curve);
    const std::string drawn = PictureAroundTheCentre();
    // An EXPECT rather than an ASSERT, so one bad curve does not hide the results of those after
    // it. The left side is a std::string, so the text is compared and not the pointers.
    EXPECT_EQ(drawn, curve.picture) << "drawn:\n"
                                    << AsRows(drawn) << "wanted:\n"
                                    << AsRows(curve.picture);
    // Nothing is drawn beyond the picture: the centre's 7x7 holds every lit pixel.
    EXPECT_EQ(Lit().size(), Inside(Lit(), kX - 3, kY - 3, kX + 3, kY + 3).size());
  }
}

}  // namespace
}  // namespace lumo::testing
