// Bars, fill patterns, polygons, flood fill and images.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tests/kernel/graphics_fixture.h"

namespace lumo::testing {
namespace {

// Each test draws through the kernel's calls and then reads the page back pixel by pixel, by
// colour count or as a whole copy. Drawing calls take viewport-relative coordinates while At takes
// screen coordinates, so a test that moves the viewport adds its corner to find where a pixel
// should be. Colour, fill and viewport are shared kernel state that stays in force between calls,
// which makes the order of the setters part of each case. Tests that count work install a hook
// just before the measured call and remove it afterwards.
class FillTest : public KernelTest {};

// The outline colour 9 differs from the fill colour 4, so a bar that drew a border would show up
// in Count(9). Both corners belong to the bar: columns 10 to 15 and rows 20 to 23 give 6 by 4
// pixels.
TEST_F(FillTest, BarFillsInclusiveCornersInAnyOrderWithoutOutline) {
  SetColor(9);
  SetFillStyle(kSolidFill, 4);
  const std::array<std::array<int16_t, 4>, 4> corners{
      {{10, 20, 15, 23}, {15, 23, 10, 20}, {15, 20, 10, 23}, {10, 23, 15, 20}}};
  for (const auto& c : corners) {
    ClearDevice();
    Bar(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(Count(4), 6u * 4u);
    EXPECT_EQ(Count(9), 0u);
    EXPECT_EQ(At(10, 20), 4);
    EXPECT_EQ(At(15, 23), 4);
  }
}

TEST_F(FillTest, PatternsAreAnchoredToTheScreenNotTheViewport) {
  for (uint16_t style = kEmptyFill; style <= kCloseDotFill; ++style) {
    SCOPED_TRACE(::testing::Message() << "style " << style);
    // Undoes the viewport left by the previous style; without it the direct bar would be shifted
    // by (5, 3).
    SetViewPort(0, 0, 639, 349, true);
    ClearDevice();
    SetFillStyle(style, 6);
    Bar(13, 7, 60, 50);
    const std::vector<uint8_t> direct = Page();
    ClearDevice();
    SetViewPort(5, 3, 200, 100, true);
    // The same screen rectangle seen from the viewport's corner: 13 - 5 = 8 and 7 - 3 = 4. Neither
    // offset is a multiple of 8, so a pattern anchored to the viewport would come out shifted.
    Bar(8, 4, 55, 47);
    EXPECT_EQ(Page(), direct);
  }
}

TEST_F(FillTest, EachStyleHasItsOwnCell) {
  std::vector<std::vector<uint8_t>> cells;
  for (uint16_t style = kEmptyFill; style <= kCloseDotFill; ++style) {
    SetFillStyle(style, 6);
    // No clear is needed between styles, because a bar also writes its pattern's clear bits, as
    // colour 0. If it did not, the cells after the solid one would stay solid and the comparisons
    // below would fail.
    Bar(0, 0, 7, 7);
    std::vector<uint8_t> cell;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) cell.push_back(At(x, y));
    }
    for (uint8_t pixel : cell) EXPECT_TRUE(pixel == 0 || pixel == 6) << "style " << style;
    cells.push_back(cell);
  }
  EXPECT_EQ(cells[kEmptyFill], std::vector<uint8_t>(64, 0));
  EXPECT_EQ(cells[kSolidFill], std::vector<uint8_t>(64, 6));
  for (size_t i = 0; i < cells.size(); ++i) {
    for (size_t j = i + 1; j < cells.size(); ++j) EXPECT_NE(cells[i], cells[j]) << i << " " << j;
  }
}

TEST_F(FillTest, UserPatternByteKIsRowKHighBitLeftmost) {
  const FillPatternType pattern{0x80, 0x01, 0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF};
  SetFillPattern(pattern, 11);
  FillSettingsType settings;
  GetFillSettings(settings);
  EXPECT_EQ(settings.pattern, kUserFill);
  // Sixteen pixels each way from a multiple of 8, so that every pattern row and column is seen
  // twice.
  Bar(16, 8, 31, 23);
  for (int y = 8; y <= 23; ++y) {
    for (int x = 16; x <= 31; ++x) {
      // Row 9 uses byte 1, which is 0x01: its only set bit is reached when 7 - x % 8 is 0, so just
      // columns 23 and 31 are lit.
      const bool set = ((pattern[static_cast<size_t>(y % 8)] >> (7 - x % 8)) & 1) != 0;
      ASSERT_EQ(At(x, y), set ? 11 : 0) << x << "," << y;
    }
  }
}

TEST_F(FillTest, FillStyleAboveElevenIsRefused) {
  SetFillStyle(kHatchFill, 3);
  // The refused call asks for colour 5 as well, so the checks below show that neither the pattern
  // nor the colour was taken over.
  SetFillStyle(kUserFill, 5);
  EXPECT_EQ(GraphResult(), kGraphError);
  FillSettingsType settings;
  GetFillSettings(settings);
  EXPECT_EQ(settings.pattern, kHatchFill);
  EXPECT_EQ(settings.color, 3);
  SetFillStyle(kSolidFill, 16 + 7);  // colours keep their low four bits
  GetFillSettings(settings);
  EXPECT_EQ(settings.color, 7);
}

TEST_F(FillTest, Bar3DDrawsFaceOutlineAndDepth) {
  SetColor(15);
  SetFillStyle(kSolidFill, 2);
  Bar3D(60, 40, 20, 80, 8, true);  // reversed corners are put in order
  EXPECT_EQ(At(40, 60), 2);
  // A depth of 8 goes 8 pixels right and 6 up, which takes the face's corner (60, 40) to (68, 34)
  // and (20, 40) to (28, 34).
  EXPECT_EQ(At(20, 40), 15);
  EXPECT_EQ(At(60, 80), 15);
  EXPECT_EQ(At(68, 34), 15);  // the far top-right corner of the depth
  EXPECT_EQ(At(28, 34), 15);  // the top face
  ClearDevice();
  Bar3D(20, 40, 60, 80, 8, false);
  EXPECT_EQ(At(68, 34), 15);
  // Without the top, the back left corner is no longer drawn, while (68, 34) stays lit as part of
  // the side.
  EXPECT_EQ(At(28, 34), 0);
}

TEST_F(FillTest, FillPolyUsesEvenOddAndStaysInsideItsOutline) {
  // A five-pointed star drawn in one stroke: its centre pentagon is outside by even-odd.
  const std::array<PointType, 5> star{{{300, 60}, {360, 260}, {200, 130}, {400, 130}, {240, 260}}};
  SetColor(15);
  SetFillStyle(kSolidFill, 2);
  FillPoly(star);
  EXPECT_EQ(At(300, 170), 0);
  EXPECT_EQ(At(300, 90), 2);
  const size_t filled = Count(2);
  SetFillStyle(kSolidFill, 3);
  // The flood from outside repaints whatever it reaches that is not 15. Polygon fill lying beyond
  // the outline, or reachable through a gap in it, would turn from 2 to 3 and lower the count.
  FloodFill(0, 0, 15);
  EXPECT_EQ(Count(2), filled);
}

// The larger shapes use the extremes of int16_t: one side of the huge square spans 65535, more
// than that type can hold, so edge arithmetic has to be wider than the coordinates.
TEST_F(FillTest, DegeneratePolygonsFinishAndStayOnScreen) {
  const std::vector<std::vector<PointType>> polygons{
      {},
      {{10, 10}},
      {{10, 10}, {10, 10}, {10, 10}},
      {{10, 10}, {50, 10}, {50, 10}, {10, 10}},
      {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}},
      {{0, 0}, {32767, 100}, {0, 200}, {0, 200}, {-32768, 100}},
  };
  SetViewPort(50, 50, 150, 150, true);
  for (const auto& polygon : polygons) {
    SCOPED_TRACE(::testing::Message() << polygon.size() << " points");
    FillPoly(polygon);
  }
  for (const auto& [x, y] : Lit()) ASSERT_TRUE(x >= 50 && x <= 150 && y >= 50 && y <= 150);
  EXPECT_EQ(At(100, 100), 15);  // the huge square covers the viewport
}

TEST_F(FillTest, FloodFillStopsAtTheBorderColourAndNotAtOthers) {
  SetColor(9);
  Rectangle(100, 100, 200, 150);
  SetColor(4);
  Line(120, 110, 180, 110);  // another colour inside: filled over
  SetFillStyle(kSolidFill, 12);
  FloodFill(150, 130, 9);
  // The interior is columns 101 to 199 by rows 101 to 149. Reaching the full count means the line
  // in colour 4 was painted over, and the border count below shows that the outline kept all its
  // pixels.
  EXPECT_EQ(Count(12), 99u * 49u);
  EXPECT_EQ(Count(9), 2u * 101 + 2u * 49);
  EXPECT_EQ(At(99, 130), 0);
}

// Neighbouring pixels of this line touch only at their corners, so a fill that also stepped
// diagonally would slip between them into the lower left half.
TEST_F(FillTest, FloodFillDoesNotLeakThroughADiagonalLine) {
  SetColor(9);
  Line(0, 0, 349, 349);
  SetFillStyle(kSolidFill, 5);
  FloodFill(300, 10, 9);
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < y; ++x) ASSERT_EQ(At(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(At(639, 349), 5);
}

TEST_F(FillTest, FloodFillSeedsThatFillNothing) {
  SetColor(9);
  Rectangle(100, 100, 200, 150);
  SetViewPort(50, 50, 250, 250, true);
  SetFillStyle(kSolidFill, 12);
  // Viewport (50, 50) is screen (100, 100), the rectangle's own corner. In the third call x = 201
  // is screen column 251, one past the viewport's right side.
  FloodFill(50, 50, 9);  // on the border
  FloodFill(-1, 10, 9);  // outside the viewport
  FloodFill(201, 10, 9);
  EXPECT_EQ(Count(12), 0u);
  FloodFill(0, 0, 9);  // inside the viewport, outside the rectangle: stops at the viewport
  EXPECT_EQ(At(49, 49), 0);
  EXPECT_EQ(At(251, 251), 0);
  EXPECT_EQ(At(250, 250), 12);
  EXPECT_EQ(At(150, 130), 0);
}

TEST_F(FillTest, FloodFillInTheBorderColourOrAPatternFinishes) {
  SetColor(9);
  Circle(320, 175, 100);
  SetFillStyle(kSolidFill, 9);
  // Every pixel painted here takes on the border colour, so the fill cannot tell its own work from
  // the circle's edge by colour, yet it must still finish.
  FloodFill(320, 175, 9);
  EXPECT_EQ(At(320, 175), 9);
  SetFillStyle(kWideDotFill, 9);
  FloodFill(0, 0, 3);  // the whole screen, with a pattern that writes the border colour
  EXPECT_EQ(At(639, 349), 0);
}

TEST_F(FillTest, ImageOperationsCombineSourceAndPage) {
  struct Case {
    uint16_t op;
    uint8_t (*expect)(uint8_t page, uint8_t image);
  };
  const Case cases[] = {
      {kCopyPut, [](uint8_t, uint8_t v) { return v; }},
      {kXorPut, [](uint8_t d, uint8_t v) { return static_cast<uint8_t>(d ^ v); }},
      {kOrPut, [](uint8_t d, uint8_t v) { return static_cast<uint8_t>(d | v); }},
      {kAndPut, [](uint8_t d, uint8_t v) { return static_cast<uint8_t>(d & v); }},
      {kNotPut, [](uint8_t, uint8_t v) { return static_cast<uint8_t>(~v & 15); }},
  };
  // The image holds every colour once; the page under it every colour in another order.
  for (int i = 0; i < 16; ++i) PutPixel(static_cast<int16_t>(i), 0, static_cast<uint16_t>(i));
  std::vector<uint8_t> image(ImageSize(0, 0, 15, 0));
  // Four header bytes and then one byte per pixel. The header holds sizes, not last indices: 16
  // columns and 1 row.
  ASSERT_EQ(image.size(), 4u + 16u);
  GetImage(0, 0, 15, 0, image.data());
  EXPECT_EQ(image[0], 16);
  EXPECT_EQ(image[2], 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "op " << c.op);
    for (int i = 0; i < 16; ++i) {
      // Painted afresh for each operation, since the previous one changed this row. Multiplying by
      // 7, which is odd, makes the sixteen values a permutation: 3, 10, 1 and so on.
      PutPixel(static_cast<int16_t>(100 + i), 50, static_cast<uint16_t>((i * 7 + 3) % 16));
    }
    PutImage(100, 50, image.data(), c.op);
    for (int i = 0; i < 16; ++i) {
      const auto page = static_cast<uint8_t>((i * 7 + 3) % 16);
      EXPECT_EQ(At(100 + i, 50), c.expect(page, static_cast<uint8_t>(i))) << "pixel " << i;
    }
  }
}

// Copies move rows in blocks of 16 or 32 pixels with an overlapping last block, so every width
// around a block's must land exactly: each pixel its image byte's low four bits, nothing beside
// the image touched, and each row reported on its own. The last rows run past the right edge.
TEST_F(FillTest, CopiedImagesLandPixelForPixelAtEveryWidth) {
  // Static so that the hook, a lambda without captures, can name it; it therefore has to be zeroed
  // before each measured copy.
  static uint32_t rowReports = 0;
  for (const int width : {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 639, 640}) {
    SCOPED_TRACE(::testing::Message() << "width " << width);
    // The last position pushes about half the image off the screen: width 17 starts at column 631,
    // so 9 columns show and 8 are cut.
    for (const int left : {0, 7, 640 - (width + 1) / 2}) {
      SCOPED_TRACE(::testing::Message() << "left " << left);
      constexpr int kRows = 3;
      // The header is low byte first: width 640 is stored as 0x80, 0x02.
      std::vector<uint8_t> image{static_cast<uint8_t>(width & 0xFF),
                                 static_cast<uint8_t>(width >> 8), kRows, 0};
      for (int i = 0; i < width * kRows; ++i) image.push_back(static_cast<uint8_t>(i * 37 + 5));
      SetFillStyle(kSolidFill, 9);
      Bar(0, 0, 639, 349);
      rowReports = 0;
      // Installed after the background bar, so only the copy's reports are counted.
      SetWorkHook([](Work what, uint32_t) { rowReports += what == Work::ImagePixel; });
      PutImage(static_cast<int16_t>(left), 20, image.data(), kCopyPut);
      SetWorkHook(nullptr);
      EXPECT_EQ(rowReports, static_cast<uint32_t>(kRows));
      const int shown = std::min(width, 640 - left);
      for (int y = 19; y <= 20 + kRows; ++y) {
        for (int x = 0; x < 640; ++x) {
          const bool inside = y >= 20 && y < 20 + kRows && x >= left && x < left + shown;
          // Source rows are a full width apart even when the right part is cut off.
          const int i = (y - 20) * width + (x - left);
          const int expected = inside ? image[static_cast<size_t>(4 + i)] & 15 : 9;
          if (At(x, y) != expected) {
            ADD_FAILURE() << "pixel " << x << "," << y << " is " << int{At(x, y)};
            break;
          }
        }
      }
    }
  }
}

TEST_F(FillTest, PutImageIsClippedPixelByPixel) {
  SetFillStyle(kSolidFill, 7);
  Bar(0, 0, 19, 19);
  std::vector<uint8_t> image(ImageSize(0, 0, 19, 19));
  GetImage(0, 0, 19, 19, image.data());
  ClearDevice();
  SetViewPort(100, 100, 110, 110, true);
  // The 20 by 20 image covers screen 95 to 114 each way, so only the viewport's 11 by 11 pixels
  // may change.
  PutImage(-5, -5, image.data(), kCopyPut);
  EXPECT_EQ(Count(7), 11u * 11u);
  PutImage(-32768, 32767, image.data(), kXorPut);
  PutImage(32767, -32768, image.data(), kCopyPut);
  EXPECT_EQ(Count(7), 11u * 11u);
}

TEST_F(FillTest, GetImageOffTheScreenReadsZero) {
  SetFillStyle(kSolidFill, 7);
  Bar(0, 0, 639, 349);
  std::vector<uint8_t> image(ImageSize(-2, -2, 1, 1));
  GetImage(-2, -2, 1, 1, image.data());
  // After the header come two rows above the screen, then two rows whose first two pixels lie left
  // of it.
  const std::vector<uint8_t> expected{4, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 0, 0, 7, 7};
  EXPECT_EQ(image, expected);
  // This area is 65536 by 65536, or 2^32 pixels, and its size is reported as 0.
  EXPECT_EQ(ImageSize(-32768, -32768, 32767, 32767), 0u);
}

TEST_F(FillTest, PixelsClipAndKeepFourBits) {
  SetViewPort(10, 10, 20, 20, true);
  PutPixel(0, 0, 16 + 3);
  PutPixel(-1, 0, 5);
  PutPixel(11, 0, 5);
  EXPECT_EQ(At(10, 10), 3);
  EXPECT_EQ(Count(5), 0u);
  EXPECT_EQ(GetPixel(0, 0), 3);
  EXPECT_EQ(GetPixel(-100, -100), 0);
}

TEST_F(FillTest, LongOperationsReportSpanBySpan) {
  static std::array<uint32_t, static_cast<size_t>(Work::Count)> reports;
  reports.fill(0);
  SetWorkHook([](Work what, uint32_t) { ++reports[static_cast<size_t>(what)]; });
  Bar(10, 10, 100, 59);
  EXPECT_EQ(reports[static_cast<size_t>(Work::KernelCall)], 1u);
  // Rows 10 to 59 make 50 spans, one report each.
  EXPECT_EQ(reports[static_cast<size_t>(Work::FillSpan)], 50u);
  reports.fill(0);
  ClearDevice();
  EXPECT_EQ(reports[static_cast<size_t>(Work::ClearPixel)], 350u);
  reports.fill(0);
  // The clear above left no border pixels, so each of the 350 rows is filled as one span.
  FloodFill(5, 5, 15);
  EXPECT_EQ(reports[static_cast<size_t>(Work::FillSpan)], 350u);
  SetWorkHook(nullptr);
}

}  // namespace
}  // namespace lumo::testing
