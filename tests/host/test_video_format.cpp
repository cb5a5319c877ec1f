// The H.264 level each size takes at the monitor's 70 Hz and at the constant rates: the lowest
// whose frame size and macroblock rate hold it, and the highest for the largest sizes; the rates
// the levels allow, and the level that also allows a rate; and the pixel shapes that show the
// stored sizes at 4:3.
#include <gtest/gtest.h>

#include <tuple>

#include "host/video_format.h"

namespace lumo {
namespace {

struct LevelCase {
  int width, height, fps, level;
};

class H264Levels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(H264Levels, TheLowestLevelThatHoldsTheSize) {
  const LevelCase& test = GetParam();
  EXPECT_EQ(H264Level(test.width, test.height, test.fps), test.level);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, H264Levels,
    ::testing::Values(LevelCase{640, 480, 70, 31}, LevelCase{960, 720, 70, 32},
                      LevelCase{960, 720, 30, 31}, LevelCase{1280, 960, 70, 42},
                      LevelCase{1280, 960, 30, 32}, LevelCase{1920, 1440, 70, 51},
                      LevelCase{1280, 700, 70, 42}, LevelCase{2560, 1400, 70, 52},
                      LevelCase{2560, 1400, 30, 50}, LevelCase{2880, 2160, 70, 52},
                      LevelCase{3840, 2880, 70, 60}, LevelCase{5120, 3840, 70, 61},
                      LevelCase{7680, 5760, 70, 62}));

struct ShapeCase {
  int width, height;
  SampleAspect aspect;
  int multiple;
};

class StoredShapes : public ::testing::TestWithParam<ShapeCase> {};

// Each stored pixel's shape makes the picture 4:3; only whole multiples of the source repeat it.
TEST_P(StoredShapes, SampleAspectAndSourceMultiple) {
  const ShapeCase& test = GetParam();
  const SampleAspect aspect = SampleAspectOf(test.width, test.height);
  EXPECT_EQ(aspect.across, test.aspect.across);
  EXPECT_EQ(aspect.down, test.aspect.down);
  EXPECT_EQ(SourceMultiple(test.width, test.height), test.multiple);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StoredShapes,
    ::testing::Values(ShapeCase{1920, 1440, {1, 1}, 0}, ShapeCase{640, 350, {35, 48}, 1},
                      ShapeCase{1280, 700, {35, 48}, 2}, ShapeCase{1920, 1050, {35, 48}, 3},
                      ShapeCase{2560, 1400, {35, 48}, 4}, ShapeCase{1280, 702, {117, 160}, 0},
                      ShapeCase{1300, 700, {28, 39}, 0}));

// The High profile's rate and buffer of a level, a quarter above table A-1's figures; a level
// between the table's rows takes the next one up.
TEST(H264LevelRates, HighProfileFigures) {
  const std::tuple<int, int64_t, int64_t> cases[] = {{32, 25000000, 25000000},
                                                     {42, 62500000, 78125000},
                                                     {51, 300000000, 300000000},
                                                     {52, 300000000, 300000000},
                                                     {62, 1000000000, 1000000000}};
  for (const auto& [level, rate, buffer] : cases) {
    SCOPED_TRACE(level);
    EXPECT_EQ(H264LevelRates(level).bitsPerSecond, rate);
    EXPECT_EQ(H264LevelRates(level).bufferBits, buffer);
  }
}

// A level for a rate is never below the one the size takes, and the lowest above it whose rate is
// enough: a race of two 1280x700 screens at 60 frames a second takes 4.2 by its size, but its two
// screens' 62.5 Mbit/s each need 5.0; four need 5.1; beyond every level, the highest.
TEST(H264LevelWithRate, TheSizesLevelOrTheFirstWithTheBits) {
  const std::tuple<int, int, int, int64_t, int> cases[] = {{2560, 748, 60, 0, 42},
                                                           {2560, 748, 60, 62500000, 42},
                                                           {2560, 748, 60, 125000000, 50},
                                                           {2560, 1496, 60, 250000000, 51},
                                                           {640, 480, 70, 2000000000, 62}};
  for (const auto& [width, height, fps, bits, level] : cases) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height << " " << bits);
    EXPECT_EQ(H264LevelWithRate(width, height, fps, bits), level);
  }
}

}  // namespace
}  // namespace lumo
