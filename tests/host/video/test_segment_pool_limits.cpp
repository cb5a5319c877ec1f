// The segment pool's share of a memory budget: its encoders and both queues fit in the budget
// with room left for the rest of the process, there is always at least one encoder and never
// more than the cores, and a larger budget never runs fewer.
#include <gtest/gtest.h>

#include <string>

#include "host/video/pool_budget.h"
#include "host/video/video_recorder.h"

namespace lumo {
namespace {

struct BudgetCase {
  VideoFormat format;
  int width, height;
};

class PoolBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(PoolBudget, EncodersAndQueuesFitTheBudget) {
  const BudgetCase& test = GetParam();
  int before = 0;
  for (const size_t megabytes : {64, 256, 512, 1024, 2048, 8192, 65536}) {
    for (const int cores : {1, 2, 15, 64}) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB on " + std::to_string(cores) + " cores");
      const size_t budget = megabytes << 20;
      const PoolLimits limits =
          LimitsForMemory(test.format, test.width, test.height, budget, cores);
      EXPECT_GE(limits.workers, 1);
      EXPECT_LE(limits.workers, cores);
      EXPECT_GE(limits.queuedBytes, size_t{1} << 20);
      EXPECT_GE(limits.outputBytes, size_t{1} << 20);
      if (limits.workers > 1) {
        // Room for the show and the libraries besides: at least 128 MB.
        EXPECT_LE(static_cast<size_t>(limits.workers) *
                          EncoderMemory(test.format, test.width, test.height) +
                      limits.queuedBytes + limits.outputBytes,
                  budget - (size_t{128} << 20));
      }
      if (cores == 64) {
        EXPECT_GE(limits.workers, before);
        before = limits.workers;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Videos, PoolBudget,
                         ::testing::Values(BudgetCase{VideoFormat::Mp4, 1280, 700},
                                           BudgetCase{VideoFormat::WebM, 1280, 700},
                                           BudgetCase{VideoFormat::Mkv, 1280, 700},
                                           BudgetCase{VideoFormat::Mp4, 2560, 1400},
                                           BudgetCase{VideoFormat::WebM, 7680, 5760}));

// The default budget keeps several encoders of the default picture at work.
TEST(PoolBudget, TheDefaultBudgetRunsSeveralEncoders) {
  for (const VideoFormat format : {VideoFormat::Mp4, VideoFormat::WebM, VideoFormat::Mkv}) {
    SCOPED_TRACE(static_cast<int>(format));
    EXPECT_GE(LimitsForMemory(format, kDefaultVideoWidth, kDefaultVideoHeight,
                              kDefaultVideoMemoryBytes, 15)
                  .workers,
              4);
  }
}

}  // namespace
}  // namespace lumo
