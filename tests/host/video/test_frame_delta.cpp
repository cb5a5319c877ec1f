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
};

class FrameDelta : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(FrameDelta, ApplyingTheChangeGivesTheNewFrame) {
  const DeltaCase& test = GetParam();
  std::mt19937 random(7);
  std::vector<uint8_t> before(test.count), after;
  for (uint8_t& pixel : before) pixel = test.fromNothing ? 0 : static_cast<uint8_t>(random() % 16);
  after = before;
  if (test.all) {
    for (uint8_t& pixel : after) pixel = static_cast<uint8_t>(random() % 16);
  }
  for (const size_t at : test.changed) after[at] = static_cast<uint8_t>((after[at] + 5) % 16);
  std::vector<uint8_t> packed;
  PackFrameDelta(after.data(), test.fromNothing ? nullptr : before.data(), test.count, packed);
  std::vector<uint8_t> rebuilt = before;
  ASSERT_TRUE(ApplyFrameDelta(packed, rebuilt.data(), rebuilt.size()));
  EXPECT_EQ(rebuilt, after);
  if (test.all) {
    EXPECT_LE(packed.size(), test.count / 2 + 8);
  } else if (test.changed.size() <= 2) {
    EXPECT_LE(packed.size(), 2 * (4 + 8u));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FrameDelta,
    ::testing::Values(DeltaCase{"nothing", 640 * 350, {}, false, false},
                      DeltaCase{"one_pixel", 640 * 350, {640 * 200 + 17}, false, false},
                      DeltaCase{"first_and_last", 640 * 350, {0, 640 * 350 - 1}, false, false},
                      DeltaCase{"odd_tail", 37, {36}, false, false},
                      DeltaCase{"every_pixel", 640 * 350, {}, true, false},
                      DeltaCase{"first_frame", 640 * 3, {5, 700}, true, true},
                      DeltaCase{"one_short_row", 5, {0, 4}, false, true}),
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
}

}  // namespace
}  // namespace lumo
