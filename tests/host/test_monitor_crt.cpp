// The crt monitor model and the monitor choice. The sharp choice must give the sharp scaler's
// bytes exactly (every output that does not ask for crt stays as it was). The crt model must
// redraw changed rows exactly as a whole redraw does, keep its taps in range at any size, show
// its scan-line gaps only where the output has room for them (deeper on the VGA tube than on the
// EGA one), show each of the 64 colours at its level after the tube's gamma, soften a pixel's
// edges without dimming it, and stripe a white field only when the mask is asked for. On every
// monitor a picture of colour numbers (a race's) looks as the same picture of palette indices
// does, and colours beyond any one palette keep their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "host/ega_colour.h"
#include "host/monitor.h"
#include "host/monitor_crt.h"
#include "host/scaler.h"
#include "kernel/graphics.h"

namespace lumo {
namespace {

FrameView FrameOf(const std::vector<uint8_t>& pixels, int width, int height) {
  FrameView frame;
  frame.pixels = pixels.data();
  frame.width = width;
  frame.height = height;
  const uint8_t defaults[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (size_t i = 0; i < 16; ++i) frame.palette.colors[i] = defaults[i];
  return frame;
}

std::vector<uint8_t> RandomPixels(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() & 15u);
  return pixels;
}

uint32_t Green(uint32_t argb) {
  return (argb >> 8) & 0xFFu;
}

TEST(MonitorScaler, SharpGivesTheSharpScalersBytes) {
  const std::vector<uint8_t> pixels = RandomPixels(640, 350, 29);
  const FrameView frame = FrameOf(pixels, 640, 350);
  for (const auto& [width, height] : {std::pair{640, 480}, {960, 720}, {1440, 1080}, {1000, 750}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    std::vector<uint32_t> expected(static_cast<size_t>(width) * height);
    std::vector<uint32_t> got(expected.size());
    SharpBilinearScaler sharp;
    sharp.Resize(640, 350, width, height);
    sharp.Scale(frame, expected.data(), static_cast<size_t>(width));
    MonitorScaler monitor;
    monitor.Resize(640, 350, width, height);
    monitor.Scale(frame, got.data(), static_cast<size_t>(width));
    EXPECT_EQ(got, expected);
  }
}

struct KindCase {
  MonitorChoice monitor;
  int sourceWidth, sourceHeight, outWidth, outHeight;
};

class PixelKinds : public ::testing::TestWithParam<KindCase> {};

// The same scaler takes palette indices, then their colour numbers, then the indices again: the
// colours are worked out anew at each change of kind, and the pixels agree every time.
TEST_P(PixelKinds, ColourNumbersLookAsTheirPaletteIndicesDo) {
  const KindCase c = GetParam();
  const std::vector<uint8_t> indices = RandomPixels(c.sourceWidth, c.sourceHeight, 41);
  FrameView byIndex = FrameOf(indices, c.sourceWidth, c.sourceHeight);
  // Colours with the top bits set, which the four bits of an index cannot hold.
  const uint8_t palette[16] = {0, 17, 34, 51, 9, 27, 45, 63, 36, 18, 54, 6, 40, 48, 33, 24};
  for (size_t i = 0; i < 16; ++i) byIndex.palette.colors[i] = palette[i];
  std::vector<uint8_t> numbers(indices.size());
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = palette[indices[i]];
  FrameView byNumber = FrameOf(numbers, c.sourceWidth, c.sourceHeight);
  byNumber.kind = PixelKind::ColourNumber;
  const auto size = static_cast<size_t>(c.outWidth) * static_cast<size_t>(c.outHeight);
  MonitorScaler scaler;
  scaler.Choose(c.monitor);
  scaler.Resize(c.sourceWidth, c.sourceHeight, c.outWidth, c.outHeight);
  std::vector<uint32_t> first(size), second(size), third(size);
  scaler.Scale(byIndex, first.data(), static_cast<size_t>(c.outWidth));
  scaler.Scale(byNumber, second.data(), static_cast<size_t>(c.outWidth));
  scaler.Scale(byIndex, third.data(), static_cast<size_t>(c.outWidth));
  EXPECT_EQ(second, first);
  EXPECT_EQ(third, first);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, PixelKinds,
    ::testing::Values(KindCase{{}, 1280, 374, 2560, 748}, KindCase{{}, 1280, 504, 1920, 756},
                      KindCase{{}, 640, 350, 960, 720},
                      KindCase{{MonitorKind::Crt, CrtTube::Vga, false}, 1280, 374, 2560, 748},
                      KindCase{{MonitorKind::Crt, CrtTube::Ega, true}, 640, 350, 1440, 1080}));

// Every one of the 64 colours, side by side in one picture, is its own colour at a whole scale.
TEST(PixelKinds, EachOfTheSixtyFourColoursKeepsItsOwn) {
  std::vector<uint8_t> numbers(64 * 2);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<uint8_t>(i % 64);
  FrameView frame = FrameOf(numbers, 64, 2);
  frame.kind = PixelKind::ColourNumber;
  SharpBilinearScaler sharp;
  sharp.Resize(64, 2, 128, 4);
  std::vector<uint32_t> out(128 * 4);
  sharp.Scale(frame, out.data(), 128);
  for (uint8_t colour = 0; colour < 64; ++colour) {
    const Rgb rgb = EgaColourToRgb(colour);
    const uint32_t expected = 0xFF000000u | uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b;
    EXPECT_EQ(out[3 * 128 + 2 * colour + 1], expected) << int{colour};
  }
}

TEST(MonitorKind, ParsesTheTwoNamesOnly) {
  EXPECT_EQ(ParseMonitorKind("sharp"), MonitorKind::Sharp);
  EXPECT_EQ(ParseMonitorKind("crt"), MonitorKind::Crt);
  EXPECT_EQ(ParseMonitorKind("CRT"), std::nullopt);
  EXPECT_EQ(ParseMonitorKind(""), std::nullopt);
  EXPECT_EQ(TubeOfDriver(kDriverVga), CrtTube::Vga);
  EXPECT_EQ(TubeOfDriver(kDriverEga), CrtTube::Ega);
}

struct CrtCase {
  CrtTube tube;
  bool mask;
  int sourceHeight;
  int width, height;
};

class CrtScalerCases : public ::testing::TestWithParam<CrtCase> {};

// A frame changed in one band: the rows OutputRowsOf names, drawn alone, equal a whole redraw,
// and no row outside them changed.
TEST_P(CrtScalerCases, RedrawingTheChangedRowsEqualsAWholeRedraw) {
  const CrtCase c = GetParam();
  std::vector<uint8_t> pixels = RandomPixels(640, c.sourceHeight, 7);
  CrtScaler scaler;
  scaler.SetTube(c.tube);
  scaler.SetMask(c.mask);
  scaler.Resize(640, c.sourceHeight, c.width, c.height);
  const auto pitch = static_cast<size_t>(c.width);
  std::vector<uint32_t> partial(pitch * static_cast<size_t>(c.height));
  scaler.Scale(FrameOf(pixels, 640, c.sourceHeight), partial.data(), pitch);
  const std::vector<uint32_t> before = partial;
  const int first = c.sourceHeight / 3, last = first + 4;
  for (int y = first; y <= last; ++y) {
    for (int x = 0; x < 640; ++x) {
      uint8_t& p = pixels[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
      p = static_cast<uint8_t>((p + 5) & 15);
    }
  }
  const FrameView changed = FrameOf(pixels, 640, c.sourceHeight);
  const RowSpan rows = scaler.OutputRowsOf(first, last);
  ASSERT_GT(rows.count, 0);
  scaler.ScaleRows(changed, rows, partial.data() + static_cast<size_t>(rows.first) * pitch, pitch);
  std::vector<uint32_t> whole(partial.size());
  scaler.Scale(changed, whole.data(), pitch);
  EXPECT_EQ(partial, whole);
  for (int y = 0; y < c.height; ++y) {
    if (y >= rows.first && y < rows.first + rows.count) continue;
    const auto row = static_cast<size_t>(y) * pitch;
    ASSERT_TRUE(std::equal(before.begin() + static_cast<long>(row),
                           before.begin() + static_cast<long>(row + pitch),
                           whole.begin() + static_cast<long>(row)))
        << "row " << y << " changed outside the band";
  }
}

TEST_P(CrtScalerCases, TapsStayInRangeAndMoveForward) {
  const CrtCase c = GetParam();
  CrtScaler scaler;
  scaler.SetTube(c.tube);
  scaler.Resize(640, c.sourceHeight, c.width, c.height);
  const std::vector<CrtRowTap>& taps = scaler.RowTaps();
  ASSERT_EQ(taps.size(), static_cast<size_t>(c.height));
  for (size_t y = 0; y < taps.size(); ++y) {
    const CrtRowTap& t = taps[y];
    ASSERT_LT(t.second, c.sourceHeight) << y;
    ASSERT_LE(t.first, t.second) << y;
    ASSERT_LE(t.firstWeight + t.secondWeight, 256) << y;
    if (y > 0) {
      ASSERT_GE(t.first, taps[y - 1].first) << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CrtScalerCases,
                         ::testing::Values(CrtCase{CrtTube::Vga, false, 350, 1440, 1080},
                                           CrtCase{CrtTube::Vga, false, 350, 2880, 2160},
                                           CrtCase{CrtTube::Vga, false, 350, 960, 720},
                                           CrtCase{CrtTube::Ega, false, 350, 1000, 750},
                                           CrtCase{CrtTube::Ega, true, 350, 1440, 1080},
                                           CrtCase{CrtTube::Vga, true, 200, 1440, 1080},
                                           CrtCase{CrtTube::Ega, false, 200, 960, 720},
                                           CrtCase{CrtTube::Vga, false, 350, 640, 480},
                                           CrtCase{CrtTube::Vga, false, 350, 320, 240},
                                           CrtCase{CrtTube::Vga, false, 350, 64, 48},
                                           CrtCase{CrtTube::Ega, false, 350, 3840, 2880}));

// The green of each output row of a white field, in the middle column.
std::vector<uint32_t> WhiteFieldRows(CrtTube tube, int width, int height) {
  const std::vector<uint8_t> pixels(640 * 350, 15);
  CrtScaler scaler;
  scaler.SetTube(tube);
  scaler.Resize(640, 350, width, height);
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  scaler.Scale(FrameOf(pixels, 640, 350), out.data(), static_cast<size_t>(width));
  std::vector<uint32_t> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(Green(out[static_cast<size_t>(y) * width + static_cast<size_t>(width / 2)]));
  }
  return rows;
}

TEST(CrtScaler, GapsShowOnlyWhereTheOutputHasRoomForThem) {
  struct Case {
    CrtTube tube;
    int width, height;
    uint32_t darkestAtLeast, darkestAtMost;
  };
  // Rows of a white field: even where a row is about two lines' worth or less, gaps from three
  // rows a line, deeper on the VGA tube.
  const Case cases[] = {
      {CrtTube::Vga, 640, 480, 250, 255},   {CrtTube::Vga, 960, 720, 230, 255},
      {CrtTube::Vga, 1440, 1080, 100, 200}, {CrtTube::Vga, 2880, 2160, 60, 160},
      {CrtTube::Ega, 2880, 2160, 150, 215},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.tube == CrtTube::Vga ? "vga " : "ega ") << c.width << "x" << c.height);
    const std::vector<uint32_t> rows = WhiteFieldRows(c.tube, c.width, c.height);
    // The picture's own first and last rows see only one neighbour; look inside them.
    const auto inner = std::vector<uint32_t>(rows.begin() + 8, rows.end() - 8);
    EXPECT_EQ(*std::max_element(inner.begin(), inner.end()), 255u);
    const uint32_t darkest = *std::min_element(inner.begin(), inner.end());
    EXPECT_GE(darkest, c.darkestAtLeast);
    EXPECT_LE(darkest, c.darkestAtMost);
  }
}

TEST(CrtScaler, EachColourShowsAtItsLevelAfterTheTubesGamma) {
  // At 640x480 there are no gaps, so a flat field shows the colour itself.
  std::vector<uint8_t> pixels(640 * 350, 1);
  for (uint8_t colour = 0; colour < 64; ++colour) {
    FrameView frame = FrameOf(pixels, 640, 350);
    frame.palette.colors[1] = colour;
    CrtScaler scaler;
    scaler.Resize(640, 350, 640, 480);
    std::vector<uint32_t> out(640 * 480);
    scaler.Scale(frame, out.data(), 640);
    const uint32_t pixel = out[240 * 640 + 320];
    const int levels[3] = {((colour >> 2) & 1) * 2 + ((colour >> 5) & 1),
                           ((colour >> 1) & 1) * 2 + ((colour >> 4) & 1),
                           (colour & 1) * 2 + ((colour >> 3) & 1)};
    for (int channel = 0; channel < 3; ++channel) {
      const double expected = 255.0 * std::pow(levels[channel] / 3.0, 2.5 / 2.25);
      const auto got = static_cast<double>((pixel >> (16 - 8 * channel)) & 0xFFu);
      EXPECT_NEAR(got, expected, 1.0) << "colour " << int{colour} << " channel " << channel;
    }
    EXPECT_EQ(pixel >> 24, 0xFFu);
  }
}

TEST(CrtScaler, APixelsEdgesSoftenButItsMiddleKeepsItsLevel) {
  std::vector<uint8_t> pixels(640 * 350, 0);
  for (int y = 0; y < 350; ++y) pixels[static_cast<size_t>(y) * 640 + 320] = 15;
  CrtScaler scaler;
  scaler.Resize(640, 350, 2880, 2160);
  std::vector<uint32_t> out(2880 * 2160);
  scaler.Scale(FrameOf(pixels, 640, 350), out.data(), 2880);
  // The row of a line's middle: 4.5 output columns a pixel, the white one from column 1440.
  const size_t row = static_cast<size_t>(scaler.RowTaps().size() / 2);
  size_t brightest = 0;
  for (size_t y = row; y < row + 7; ++y) {
    if (Green(out[y * 2880 + 1442]) > Green(out[brightest * 2880 + 1442])) brightest = y;
  }
  const uint32_t* line = out.data() + brightest * 2880;
  EXPECT_EQ(Green(line[1442]), 255u);
  EXPECT_EQ(Green(line[1430]), 0u);
  EXPECT_EQ(Green(line[1455]), 0u);
  int between = 0;
  for (size_t x = 1430; x < 1455; ++x) between += Green(line[x]) > 0 && Green(line[x]) < 255;
  EXPECT_GE(between, 2);
}

TEST(CrtScaler, TheMaskStripesAWhiteFieldOnlyWhenAskedFor) {
  const std::vector<uint8_t> pixels(640 * 350, 15);
  for (const bool mask : {false, true}) {
    SCOPED_TRACE(mask ? "mask" : "no mask");
    CrtScaler scaler;
    scaler.SetMask(mask);
    scaler.Resize(640, 350, 640, 480);
    std::vector<uint32_t> out(640 * 480);
    scaler.Scale(FrameOf(pixels, 640, 350), out.data(), 640);
    for (size_t x = 300; x < 306; ++x) {
      const uint32_t p = out[240 * 640 + x];
      const uint32_t channels[3] = {(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu};
      for (size_t c = 0; c < 3; ++c) {
        const bool passed = !mask || c == x % 3;
        EXPECT_EQ(channels[c] == 255u, passed) << "column " << x << " channel " << c;
      }
    }
  }
}

}  // namespace
}  // namespace lumo
