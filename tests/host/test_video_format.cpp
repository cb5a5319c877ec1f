// The H.264 level each 4:3 size takes at the monitor's 70 Hz and at the constant rates: the
// lowest whose frame size and macroblock rate hold it, and the highest for the largest sizes.
#include <gtest/gtest.h>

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
                      LevelCase{2880, 2160, 70, 52}, LevelCase{3840, 2880, 70, 60},
                      LevelCase{5120, 3840, 70, 61}, LevelCase{7680, 5760, 70, 62}));

}  // namespace
}  // namespace lumo
