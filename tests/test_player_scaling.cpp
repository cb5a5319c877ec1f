// The player's sharp-bilinear scaler: whole-number scales repeat pixels exactly, other scales blend
// only where an output pixel straddles two source pixels, indices stay in range whatever the
// sizes, and colours come out through the palette (colour 6 of the default palette is brown).
#include <gtest/gtest.h>

#include <vector>

#include "host/sdl/sdl_display.h"
#include "kernel/graphics.h"

namespace lumo {
namespace {

// The scaler is tested at two levels. SharpBilinearAxis turns a source and an output length into
// one step per output pixel, holding two source indices and a blend weight, and the first tests
// check those tables alone. The later tests run whole pictures through SharpBilinearScaler, where
// Resize fixes the sizes before Scale converts palette indices to 32-bit colours.
TEST(SharpBilinearAxis, WholeNumberScalesRepeatEachPixelWithoutBlending) {
  for (int in : {200, 350, 640}) {
    for (int factor : {1, 2, 3, 4}) {
      SCOPED_TRACE(::testing::Message() << in << " x" << factor);
      const std::vector<AxisStep> steps = SharpBilinearAxis(in, in * factor);
      ASSERT_EQ(steps.size(), static_cast<size_t>(in * factor));
      for (size_t o = 0; o < steps.size(); ++o) {
        // Integer division gives the repeated pixel: at 200 x3, outputs 0 to 2 come from source 0
        // and output 599 from source 199.
        ASSERT_EQ(steps[o].first, o / static_cast<size_t>(factor)) << o;
        ASSERT_EQ(steps[o].weight, 0) << o;
      }
    }
  }
}

TEST(SharpBilinearAxis, OtherScalesBlendOnlyAtPixelEdgesAndStayInRange) {
  // Besides ordinary enlargements, the sizes cover shrinking (350 to 300), a scale just above one
  // (640 to 641), and a single pixel as source or as output.
  const std::pair<int, int> sizes[] = {{640, 933}, {350, 719},  {640, 1707}, {350, 300},
                                       {640, 641}, {200, 1080}, {1, 5},      {640, 1}};
  for (const auto& [in, out] : sizes) {
    SCOPED_TRACE(::testing::Message() << in << " -> " << out);
    const std::vector<AxisStep> steps = SharpBilinearAxis(in, out);
    ASSERT_EQ(steps.size(), static_cast<size_t>(out));
    int blends = 0;
    for (size_t o = 0; o < steps.size(); ++o) {
      const AxisStep& s = steps[o];
      ASSERT_LT(s.first, in);
      ASSERT_LT(s.second, in);
      ASSERT_LE(s.weight, 256);
      ASSERT_TRUE(s.second == s.first || s.second == s.first + 1) << o;
      // With no second neighbour, as at the last source pixel, there is nothing to blend with and
      // the weight must be 0.
      if (s.first == s.second) {
        ASSERT_EQ(s.weight, 0) << o;
      }
      if (o > 0) {
        ASSERT_GE(s.first, steps[o - 1].first) << o;
      }
      if (s.weight != 0) ++blends;
    }
    // Shrinking is left out because it may skip source pixels: 640 to 1 has a single step, which
    // cannot be both the first and the last pixel.
    if (out >= in) {
      // Scaling up, each edge between two source pixels is crossed by at most one output pixel.
      EXPECT_LE(blends, in - 1);
      EXPECT_EQ(steps.front().first, 0);
      EXPECT_EQ(steps.back().first, in - 1);
    }
  }
}

FrameView FrameOf(const std::vector<uint8_t>& pixels, int width, int height) {
  FrameView frame;
  // The view only borrows the vector's storage, so the pixels must outlive the frame.
  frame.pixels = pixels.data();
  frame.width = width;
  frame.height = height;
  const uint8_t defaults[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (size_t i = 0; i < 16; ++i) frame.palette.colors[i] = defaults[i];
  return frame;
}

TEST(SharpBilinearScaler, DoublesAPictureThroughItsPaletteAndKeepsThePitch) {
  const std::vector<uint8_t> pixels = {6, 15, 1, 0};  // 2 x 2
  const FrameView frame = FrameOf(pixels, 2, 2);
  SharpBilinearScaler scaler;
  scaler.Resize(2, 2, 4, 4);
  // The pitch counts pixels, not bytes. At 6 for a picture 4 wide, each row ends in two spare
  // pixels that Scale must leave alone.
  constexpr size_t kPitch = 6;
  std::vector<uint32_t> out(4 * kPitch, 0x12345678u);
  scaler.Scale(frame, out.data(), kPitch);
  const uint32_t brown = 0xFFAA5500u, white = 0xFFFFFFFFu, blue = 0xFF0000AAu, black = 0xFF000000u;
  const uint32_t expected[4][4] = {{brown, brown, white, white},
                                   {brown, brown, white, white},
                                   {blue, blue, black, black},
                                   {blue, blue, black, black}};
  for (size_t y = 0; y < 4; ++y) {
    for (size_t x = 0; x < 4; ++x) {
      EXPECT_EQ(out[y * kPitch + x], expected[y][x]) << x << "," << y;
    }
    EXPECT_EQ(out[y * kPitch + 4], 0x12345678u) << "padding of row " << y;
  }
}

TEST(SharpBilinearScaler, ABlendLiesBetweenItsTwoColours) {
  const std::vector<uint8_t> pixels = {0, 15};  // black, white
  const FrameView frame = FrameOf(pixels, 2, 1);
  SharpBilinearScaler scaler;
  // Each output pixel covers 0.4 of a source pixel, so output 2 spans 0.8 to 1.2 and is the one
  // that straddles the edge at 1.0.
  scaler.Resize(2, 1, 5, 1);
  std::vector<uint32_t> out(5, 0);
  scaler.Scale(frame, out.data(), 5);
  EXPECT_EQ(out.front(), 0xFF000000u);
  EXPECT_EQ(out.back(), 0xFFFFFFFFu);
  const uint32_t middle = out[2];
  EXPECT_GT(middle & 0xFFu, 0u);
  EXPECT_LT(middle & 0xFFu, 0xFFu);
  EXPECT_EQ((middle >> 16) & 0xFFu, middle & 0xFFu) << "grey: the channels blend alike";
}

TEST(SharpBilinearScaler, AFrameOfAnotherSizeIsIgnored) {
  // The frame has 200 rows while the scaler is set for 350. Scaling it anyway would read past the
  // end of the vector, so the output must keep its filler of 7.
  const std::vector<uint8_t> pixels(640 * 200, 15);
  SharpBilinearScaler scaler;
  scaler.Resize(640, 350, 10, 10);
  std::vector<uint32_t> out(100, 7);
  scaler.Scale(FrameOf(pixels, 640, 200), out.data(), 10);
  EXPECT_EQ(out, std::vector<uint32_t>(100, 7));
}

}  // namespace
}  // namespace lumo
