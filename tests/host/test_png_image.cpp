// The PNG encoder, read back through libpng: the 64 EGA colours against the rgbRGB rule, the
// file's header and palette, every pixel of a patterned frame, and the 4:3 stretch.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "host/png_image.h"
#include "host/scaler.h"

namespace lumo {
namespace {

struct DecodedPng {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = 0;
  std::vector<Rgb> palette;
  std::vector<uint8_t> indices;                        // one byte per pixel (three for RGB)
  png_uint_32 pixelsPerUnitX = 0, pixelsPerUnitY = 0;  // the pHYs chunk, 0 when absent
};

struct ReadCursor {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

void ReadFromVector(png_structp png, png_bytep data, png_size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  ASSERT_LE(cursor->at + length, cursor->bytes->size());
  std::memcpy(data, cursor->bytes->data() + cursor->at, length);
  cursor->at += length;
}

DecodedPng Decode(const std::vector<uint8_t>& bytes) {
  DecodedPng out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ReadCursor cursor{&bytes};
  png_set_read_fn(png, &cursor, ReadFromVector);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.bitDepth = png_get_bit_depth(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  for (int i = 0; i < count; ++i)
    out.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  int unit = 0;
  png_get_pHYs(png, info, &out.pixelsPerUnitX, &out.pixelsPerUnitY, &unit);
  png_set_packing(png);  // one index per byte
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  out.indices.resize(rowBytes * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    png_read_row(png, out.indices.data() + static_cast<size_t>(y) * rowBytes, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

struct TestFrame {
  std::vector<uint8_t> pixels;
  FrameView view;
  TestFrame(int width, int height) : pixels(static_cast<size_t>(width) * height) {
    // Each row and column contributes, so a swapped nibble or a skipped row changes the result.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x * 7 + y * 3) % 16);
      }
    }
    view.pixels = pixels.data();
    view.width = width;
    view.height = height;
    view.palette.colors = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  }
};

// The rgbRGB rule written out channel by channel: the lower bit of a channel is worth two
// thirds (AA), the upper one a third (55).
Rgb ReferenceRgb(int c) {
  auto channel = [c](int twoThirdsBit, int oneThirdBit) {
    return static_cast<uint8_t>(((c >> twoThirdsBit) & 1) * 0xAA + ((c >> oneThirdBit) & 1) * 0x55);
  };
  return Rgb{channel(2, 5), channel(1, 4), channel(0, 3)};
}

TEST(EgaColourToRgb, AllSixtyFourColoursFollowTheRgbRgbRule) {
  for (int c = 0; c < 64; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(EgaColourToRgb(static_cast<uint8_t>(c)), ReferenceRgb(c));
  }
}

TEST(EgaColourToRgb, KnownColoursOfTheDefaultPalette) {
  struct Case {
    uint8_t ega;
    Rgb rgb;
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0x00}},  {1, {0x00, 0x00, 0xAA}},  {4, {0xAA, 0x00, 0x00}},
      {20, {0xAA, 0x55, 0x00}}, {7, {0xAA, 0xAA, 0xAA}},  {56, {0x55, 0x55, 0x55}},
      {57, {0x55, 0x55, 0xFF}}, {62, {0xFF, 0xFF, 0x55}}, {63, {0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ega));
    EXPECT_EQ(EgaColourToRgb(c.ega), c.rgb);
  }
}

TEST(EncodePng, IndexedFourBitImageHoldsEveryPixelAndThePalette) {
  TestFrame frame(640, 350);
  frame.pixels[5] = 0x1B;  // only the low four bits count
  const DecodedPng png = Decode(EncodePng(frame.view));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 350);
  EXPECT_EQ(png.bitDepth, 4);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(png.palette.size(), 16u);
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(png.palette[i], EgaColourToRgb(frame.view.palette.colors[i]));
  frame.pixels[5] = 0x0B;
  EXPECT_EQ(png.indices, frame.pixels);
}

TEST(EncodePng, OddWidthKeepsTheLastPixel) {
  TestFrame frame(7, 3);
  const DecodedPng png = Decode(EncodePng(frame.view));
  ASSERT_EQ(png.width, 7);
  EXPECT_EQ(png.indices, frame.pixels);
}

// The 4:3 picture is the player's scaler output, row for row; both screen modes fill it.
TEST(EncodePng, AspectGoesThroughTheSharpScalerToFourByThree) {
  for (int height : {350, 200}) {
    SCOPED_TRACE(height);
    TestFrame frame(640, height);
    const DecodedPng png = Decode(EncodePng(frame.view, true));
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    ASSERT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    std::vector<uint32_t> expected(640 * 480);
    SharpBilinearScaler scaler;
    scaler.Resize(640, height, 640, 480);
    scaler.Scale(frame.view, expected.data(), 640);
    for (size_t i = 0; i < expected.size(); ++i) {
      const uint8_t rgb[3] = {static_cast<uint8_t>(expected[i] >> 16),
                              static_cast<uint8_t>(expected[i] >> 8),
                              static_cast<uint8_t>(expected[i])};
      ASSERT_EQ(0, std::memcmp(png.indices.data() + i * 3, rgb, 3)) << "pixel " << i;
    }
  }
}

// Viewers that honour pHYs show the screen at 4:3: 48:35 in the 350-line mode, 12:5 at 200.
TEST(EncodePng, ScreenSizedPicturesCarryThePixelShape) {
  struct Case {
    int height;
    png_uint_32 x, y;
  };
  for (const Case& c : {Case{350, 48, 35}, Case{200, 12, 5}}) {
    SCOPED_TRACE(c.height);
    TestFrame frame(640, c.height);
    const DecodedPng png = Decode(EncodePng(frame.view));
    EXPECT_EQ(png.pixelsPerUnitX, c.x);
    EXPECT_EQ(png.pixelsPerUnitY, c.y);
    EXPECT_EQ(Decode(EncodePng(frame.view, true)).pixelsPerUnitX, 0u);
  }
}

TEST(EncodePng, SameFrameGivesTheSameBytes) {
  TestFrame frame(640, 350);
  EXPECT_EQ(EncodePng(frame.view), EncodePng(frame.view));
}

TEST(EncodePng, EmptyFrameGivesNoImage) {
  EXPECT_TRUE(EncodePng(FrameView{}).empty());
}

TEST(WritePng, ReportsAPathThatCannotBeWritten) {
  TestFrame frame(640, 350);
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", frame.view));
}

}  // namespace
}  // namespace lumo
