// The packed changes between frames: whatever the change, applying it to the frame before gives
// the frame after, and a damaged change is refused rather than written past the frame.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/video/frame_delta.h"

namespace lumo {
namespace {

struct DeltaCase {
  std::string name;
  size_t count;
  std::vector<size_t> changed;  // pixels that differ; empty with `all` for every pixel
  bool all;
  bool fromNothing;  // against all zeros (a segment's first frame)
  PixelKind kind = PixelKind::PaletteIndex;
  uint8_t flip = 0;  // what a changed pixel is XORed with; 0: it moves on by 5
};

class FrameDelta : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(FrameDelta, ApplyingTheChangeGivesTheNewFrame) {
  const DeltaCase& test = GetParam();
  const bool numbers = test.kind == PixelKind::ColourNumber;
  const unsigned values = numbers ? 64 : 16;
  std::mt19937 random(7);
  std::vector<uint8_t> before(test.count), after;
  for (uint8_t& pixel : before) {
    pixel = static_cast<uint8_t>(test.fromNothing ? 0u : random() % values);
  }
  after = before;
  if (test.all) {
    for (uint8_t& pixel : after) pixel = static_cast<uint8_t>(random() % values);
  }
  for (const size_t at : test.changed) {
    after[at] = test.flip != 0 ? static_cast<uint8_t>(after[at] ^ test.flip)
                               : static_cast<uint8_t>((after[at] + 5) % values);
  }
  std::vector<uint8_t> packed;
  PackFrameDelta(after.data(), test.fromNothing ? nullptr : before.data(), test.count, packed,
                 test.kind);
  std::vector<uint8_t> rebuilt = before;
  ASSERT_TRUE(ApplyFrameDelta(packed, rebuilt.data(), rebuilt.size(), test.kind));
  EXPECT_EQ(rebuilt, after);
  // Palette indices take half a byte, colour numbers a byte, and a few changed pixels a record.
  if (test.all) {
    EXPECT_LE(packed.size(), (numbers ? test.count : test.count / 2) + 8);
  } else if (test.changed.size() <= 2) {
    EXPECT_LE(packed.size(), 2 * (4 + (numbers ? 16u : 8u)));
  }
}

constexpr PixelKind kNumbers = PixelKind::ColourNumber;

INSTANTIATE_TEST_SUITE_P(
    Changes, FrameDelta,
    ::testing::Values(
        DeltaCase{"nothing", 640 * 350, {}, false, false},
        DeltaCase{"one_pixel", 640 * 350, {640 * 200 + 17}, false, false},
        DeltaCase{"first_and_last", 640 * 350, {0, 640 * 350 - 1}, false, false},
        DeltaCase{"odd_tail", 37, {36}, false, false},
        DeltaCase{"every_pixel", 640 * 350, {}, true, false},
        DeltaCase{"first_frame", 640 * 3, {5, 700}, true, true},
        DeltaCase{"one_short_row", 5, {0, 4}, false, true},
        // A race's picture: colour numbers, whose top two bits a palette index does not have.
        DeltaCase{"numbers_nothing", 1280 * 374, {}, false, false, kNumbers},
        DeltaCase{"numbers_one_pixel", 1280 * 374, {1280 * 100 + 641}, false, false, kNumbers},
        DeltaCase{
            "numbers_top_bits_only", 1280 * 3, {0, 17, 1280 + 5}, false, false, kNumbers, 0x30},
        DeltaCase{"numbers_odd_tail", 37, {36}, false, false, kNumbers},
        DeltaCase{"numbers_every_pixel", 1280 * 374, {}, true, false, kNumbers},
        DeltaCase{"numbers_first_frame", 1280 * 3, {5, 700}, true, true, kNumbers}),
    [](const ::testing::TestParamInfo<DeltaCase>& param) { return param.param.name; });

TEST(FrameDelta, DamagedChangesAreRefused) {
  std::vector<uint8_t> pixels(64, 3);
  const std::vector<std::vector<uint8_t>> damaged = {
      {0x80},           // a varint cut short
      {5, 0},           // more unchanged chunks than the frame has
      {0, 1, 0x11},     // a changed chunk with one byte of its eight
      {0, 9, 0, 0, 0},  // more changed chunks than the frame has
  };
  for (const std::vector<uint8_t>& packed : damaged) {
    std::vector<uint8_t> copy = pixels;
    EXPECT_FALSE(ApplyFrameDelta(packed, copy.data(), copy.size())) << packed.size();
  }
  // A chunk of colour numbers takes sixteen bytes: eight are a damaged one.
  std::vector<uint8_t> copy = pixels;
  EXPECT_FALSE(ApplyFrameDelta({0, 1, 1, 2, 3, 4, 5, 6, 7, 8}, copy.data(), copy.size(),
                               PixelKind::ColourNumber));
}

}  // namespace
}  // namespace lumo
