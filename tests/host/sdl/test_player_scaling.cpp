// The player's sharp-bilinear scaler: whole-number scales repeat pixels exactly, other scales blend
// only where an output pixel straddles two source pixels, indices stay in range whatever the
// sizes, and colours come out through the palette (colour 6 of the default palette is brown).
// Rescaling only the rows a change reaches gives the pixels of a whole rescale, and the picture's
// place in a window is the largest 4:3 rectangle, never narrower than the source when it fits.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/png_image.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_title.h"
#include "kernel/graphics.h"

namespace lumo {
namespace {

TEST(SharpBilinearAxis, WholeNumberScalesRepeatEachPixelWithoutBlending) {
  for (int in : {200, 350, 640}) {
    for (int factor : {1, 2, 3, 4}) {
      SCOPED_TRACE(::testing::Message() << in << " x" << factor);
      const std::vector<AxisStep> steps = SharpBilinearAxis(in, in * factor);
      ASSERT_EQ(steps.size(), static_cast<size_t>(in * factor));
      for (size_t o = 0; o < steps.size(); ++o) {
        ASSERT_EQ(steps[o].first, o / static_cast<size_t>(factor)) << o;
        ASSERT_EQ(steps[o].weight, 0) << o;
      }
    }
  }
}

TEST(SharpBilinearAxis, OtherScalesBlendOnlyAtPixelEdgesAndStayInRange) {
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
      if (s.first == s.second) {
        ASSERT_EQ(s.weight, 0) << o;
      }
      if (o > 0) {
        ASSERT_GE(s.first, steps[o - 1].first) << o;
      }
      if (s.weight != 0) ++blends;
    }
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
  const std::vector<uint8_t> pixels(640 * 200, 15);
  SharpBilinearScaler scaler;
  scaler.Resize(640, 350, 10, 10);
  std::vector<uint32_t> out(100, 7);
  scaler.Scale(FrameOf(pixels, 640, 200), out.data(), 10);
  EXPECT_EQ(out, std::vector<uint32_t>(100, 7));
}

struct PlaceCase {
  int windowWidth, windowHeight;
  PicturePlace place;
};

TEST(PlacePicture, FillsTheLargestFourByThreeRectangleButKeepsEveryColumn) {
  const PlaceCase cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {800, 600, {0, 0, 800, 600}},
      {960, 720, {0, 0, 960, 720}},
      {1280, 960, {0, 0, 1280, 960}},
      {1000, 500, {167, 0, 666, 500}},
      {1024, 600, {112, 0, 800, 600}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {3840, 2160, {480, 0, 2880, 2160}},
      {800, 1000, {0, 200, 800, 600}},
      {700, 350, {30, 0, 640, 350}},
      {640, 200, {0, 0, 640, 200}},
      {600, 300, {100, 0, 400, 300}},
      {1, 1, {0, 0, 1, 1}},
      {0, 0, {0, 0, 1, 1}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.windowWidth << "x" << c.windowHeight);
    const PicturePlace place = PlacePicture(c.windowWidth, c.windowHeight, 640);
    EXPECT_EQ(place.x, c.place.x);
    EXPECT_EQ(place.y, c.place.y);
    EXPECT_EQ(place.width, c.place.width);
    EXPECT_EQ(place.height, c.place.height);
  }
}

// The title is one function of the whole state, so a speed change while recording still names the
// recording, and a pause shows with both.
TEST(WindowTitle, NamesPauseTheRecordingAndTheLatestMessage) {
  const struct {
    PlayerState state;
    const char* title;
  } cases[] = {
      {{false, "", ""}, "Lumo"},
      {{true, "", ""}, "Lumo — paused"},
      {{false, "", "speed 486"}, "Lumo — speed 486"},
      {{true, "", "capture/lumo0003.png"}, "Lumo — paused — capture/lumo0003.png"},
      {{false, "capture/lumo0001.mp4", ""},
       "Lumo — recording capture/lumo0001.mp4 (Ctrl+F7 stops)"},
      {{false, "capture/lumo0001.mp4", "speed 486"},
       "Lumo — recording capture/lumo0001.mp4 (Ctrl+F7 stops) — speed 486"},
      {{true, "capture/lumo0001.mp4", "capture/lumo0004.png"},
       "Lumo — paused — recording capture/lumo0001.mp4 (Ctrl+F7 stops) — capture/lumo0004.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(WindowTitle(c.state), c.title);
  }
}

uint32_t Channel(uint32_t pixel, int shift) {
  return (pixel >> shift) & 0xFFu;
}

// Every pixel against the blend of its four source pixels worked out channel by channel, for
// every pair of colours side by side and one above the other, at a size that blends both ways
// and rows wide enough for the four-pixel blends.
TEST(SharpBilinearScaler, BlendsEachChannelAsTheAxisTablesSay) {
  constexpr int kWidth = 16 * 16;
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * 2);
  for (int i = 0; i < kWidth; ++i) {
    pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 16);
    pixels[static_cast<size_t>(kWidth + i)] = static_cast<uint8_t>(i % 16);
  }
  const FrameView frame = FrameOf(pixels, kWidth, 2);
  const int outWidth = kWidth * 5 / 2;
  const int outHeight = 5;
  SharpBilinearScaler scaler;
  scaler.Resize(kWidth, 2, outWidth, outHeight);
  std::vector<uint32_t> out(static_cast<size_t>(outWidth) * outHeight);
  scaler.Scale(frame, out.data(), static_cast<size_t>(outWidth));
  const std::vector<AxisStep> columns = SharpBilinearAxis(kWidth, outWidth);
  const std::vector<AxisStep> rows = SharpBilinearAxis(2, outHeight);
  const auto rgb = [&](int x, int y) {
    const Rgb c = EgaColourToRgb(frame.palette.colors[pixels[static_cast<size_t>(y * kWidth + x)]]);
    return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  };
  const auto mix = [](uint32_t a, uint32_t b, uint32_t w) { return (a * (256 - w) + b * w) >> 8; };
  for (int y = 0; y < outHeight; ++y) {
    for (int x = 0; x < outWidth; ++x) {
      const AxisStep& cx = columns[static_cast<size_t>(x)];
      const AxisStep& cy = rows[static_cast<size_t>(y)];
      const uint32_t got = out[static_cast<size_t>(y * outWidth + x)];
      ASSERT_EQ(got >> 24, 0xFFu) << x << "," << y;
      for (int shift : {0, 8, 16}) {
        const uint32_t top = mix(Channel(rgb(cx.first, cy.first), shift),
                                 Channel(rgb(cx.second, cy.first), shift), cx.weight);
        const uint32_t bottom = mix(Channel(rgb(cx.first, cy.second), shift),
                                    Channel(rgb(cx.second, cy.second), shift), cx.weight);
        ASSERT_EQ(Channel(got, shift), mix(top, bottom, cy.weight))
            << x << "," << y << " channel at bit " << shift;
      }
    }
  }
}

// A frame changed in one band of rows: the output rows OutputRowsOf names, drawn alone by
// ScaleRows, equal a whole rescale, and no output row outside them changed.
TEST(SharpBilinearScaler, RescalingTheChangedRowsEqualsAWholeRescale) {
  std::mt19937 random(19);  // fixed seed: a failure repeats
  // Widening stores runs of columns two, four or eight pixels at a time, or one by one beyond.
  const std::pair<int, int> sizes[] = {{640, 350}, {960, 720},   {800, 600}, {1440, 1080},
                                       {466, 350}, {2880, 2160}, {5200, 400}};
  for (const auto& [outWidth, outHeight] : sizes) {
    std::vector<uint8_t> pixels(640 * 350);
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() % 16);
    SharpBilinearScaler scaler;
    scaler.Resize(640, 350, outWidth, outHeight);
    const auto size = static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight);
    std::vector<uint32_t> before(size);
    scaler.Scale(FrameOf(pixels, 640, 350), before.data(), static_cast<size_t>(outWidth));
    for (int trial = 0; trial < 6; ++trial) {
      const int first = static_cast<int>(random() % 350);
      const int last = std::min(349, first + static_cast<int>(random() % 4));
      SCOPED_TRACE(::testing::Message()
                   << outWidth << "x" << outHeight << " rows " << first << ".." << last);
      for (int y = first; y <= last; ++y) {
        for (int x = 0; x < 640; ++x) pixels[static_cast<size_t>(y * 640 + x)] ^= 9;
      }
      const FrameView frame = FrameOf(pixels, 640, 350);
      std::vector<uint32_t> whole(size);
      scaler.Scale(frame, whole.data(), static_cast<size_t>(outWidth));
      const RowSpan rows = scaler.OutputRowsOf(first, last);
      ASSERT_GT(rows.count, 0);
      std::vector<uint32_t> partial = before;
      const auto start = static_cast<size_t>(rows.first) * static_cast<size_t>(outWidth);
      scaler.ScaleRows(frame, rows, partial.data() + start, static_cast<size_t>(outWidth));
      ASSERT_EQ(partial, whole);
      before = whole;
    }
  }
}

TEST(SharpBilinearScaler, RowsOutsideThePictureDrawNothing) {
  const std::vector<uint8_t> pixels(4 * 4, 15);
  SharpBilinearScaler scaler;
  scaler.Resize(4, 4, 8, 8);
  EXPECT_EQ(scaler.OutputRowsOf(4, 9), RowSpan{});
  EXPECT_EQ(scaler.OutputRowsOf(-5, -1), RowSpan{});
  EXPECT_EQ(scaler.OutputRowsOf(-5, 0), (RowSpan{0, 2}));
  EXPECT_EQ(scaler.OutputRowsOf(3, 70), (RowSpan{6, 2}));
  std::vector<uint32_t> out(64, 7);
  scaler.ScaleRows(FrameOf(pixels, 4, 4), RowSpan{6, 3}, out.data(), 8);
  scaler.ScaleRows(FrameOf(pixels, 4, 4), RowSpan{-1, 2}, out.data(), 8);
  EXPECT_EQ(out, std::vector<uint32_t>(64, 7));
}

}  // namespace
}  // namespace lumo
