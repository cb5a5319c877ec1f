// What players, sites and strict decoders read from a video's stream: the stored shape and the
// 4:3 it is shown at, a first frame at the very start with no edit list, and an H.264 stream
// whose bits never overrun the buffer and rate of the level it declares, even on pictures of
// pure noise cut into many segments.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/video/video_recorder.h"
#include "host/video_format.h"
#include "tests/support/video_script.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using testing::ItemsScript;
using testing::kVideoHz;
using testing::ProbeVideo;
using testing::RecordScript;
using testing::VideoProbe;

constexpr int kHz = kVideoHz;

fs::path TempPath(const std::string& name) {
  return testing::VideoTempPath("shape", name);
}

Status Record(const VideoSettings& settings, int frames, int framesPerItem, bool noise) {
  return RecordScript(settings, ItemsScript(frames, framesPerItem, noise));
}

// Every edit list of an MP4's tracks: (entries, the first entry's media time).
std::vector<std::pair<uint32_t, int64_t>> EditLists(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto word = [&](size_t at) {
    return static_cast<uint32_t>(
        static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
        static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
  };
  std::vector<std::pair<uint32_t, int64_t>> lists;
  for (size_t at = bytes.find("elst"); at != std::string::npos && at + 24 <= bytes.size();
       at = bytes.find("elst", at + 4)) {
    const bool wide = bytes[at + 4] == 1;  // version 1: 64-bit durations and times
    const uint32_t entries = word(at + 8);
    const size_t time = at + 12 + (wide ? 8 : 4);
    const int64_t media = wide ? static_cast<int64_t>(uint64_t{word(time)} << 32 | word(time + 4))
                               : static_cast<int32_t>(word(time));
    lists.emplace_back(entries, media);
  }
  return lists;
}

struct ShapeCase {
  const char* name;
  int width, height;
  AVRational sampleAspect;
};

class StoredShapes : public ::testing::TestWithParam<ShapeCase> {};

// Players show the picture 4:3 by its sample aspect, and the first frame is at 0 in every
// format, with one plain edit (or none) in the MP4.
TEST_P(StoredShapes, ShowAt4By3AndStartAtZero) {
  const ShapeCase& shape = GetParam();
  for (const char* extension : {"mp4", "webm"}) {
    SCOPED_TRACE(extension);
    const fs::path path = TempPath(std::string(shape.name) + "." + extension);
    VideoSettings settings;
    settings.path = path.string();
    settings.width = shape.width;
    settings.height = shape.height;
    ASSERT_TRUE(Record(settings, 20, 10, false));
    const VideoProbe stream = ProbeVideo(path);
    // The WebM keeps a display width in whole pixels (1867 for 1866.7): 4:3 within a pixel.
    const double shown = shape.width * av_q2d(stream.sampleAspect) / shape.height;
    EXPECT_NEAR(shown, 4.0 / 3.0, 1.0 / shape.height);
    if (std::string(extension) == "mp4") {
      EXPECT_EQ(av_cmp_q(stream.sampleAspect, shape.sampleAspect), 0)
          << stream.sampleAspect.num << ":" << stream.sampleAspect.den;
    }
    EXPECT_EQ(stream.startTime, 0);
    ASSERT_FALSE(stream.seconds.empty());
    EXPECT_EQ(stream.seconds.front(), 0.0);
    if (std::string(extension) == "mp4") {
      for (const auto& [entries, mediaTime] : EditLists(path)) {
        EXPECT_EQ(entries, 1u);
        EXPECT_EQ(mediaTime, 0);
      }
    }
    fs::remove(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, StoredShapes,
                         ::testing::Values(ShapeCase{"default", kDefaultVideoWidth,
                                                     kDefaultVideoHeight, AVRational{35, 48}},
                                           ShapeCase{"four_times", 2560, 1400, AVRational{35, 48}},
                                           ShapeCase{"square", 960, 720, AVRational{1, 1}}),
                         [](const auto& test) { return std::string(test.param.name); });

struct LevelCase {
  const char* name;
  int width, height, level;
};

class LevelLimits : public ::testing::TestWithParam<LevelCase> {};

// A decoder of the declared level takes the stream in through a buffer of the level's size at
// the level's rate, and starts once it is full: no frame may find fewer bits in it than it has.
TEST_P(LevelLimits, NoisePicturesStayWithinTheDeclaredLevel) {
  const LevelCase& test = GetParam();
  const fs::path path = TempPath(std::string(test.name) + ".mp4");
  VideoSettings settings;
  settings.path = path.string();
  settings.width = test.width;
  settings.height = test.height;
  ASSERT_TRUE(Record(settings, 96, 24, true));
  const VideoProbe stream = ProbeVideo(path);
  fs::remove(path);
  EXPECT_EQ(stream.level, test.level);
  const H264RateLimits limits = H264LevelRates(stream.level);
  ASSERT_GE(stream.bits.size(), 96u);  // and the last picture again at the end
  auto filled = static_cast<double>(limits.bufferBits);
  double busiest = 0;
  for (size_t i = 0; i < stream.bits.size(); ++i) {
    if (i > 0) {
      filled +=
          static_cast<double>(limits.bitsPerSecond) * (stream.seconds[i] - stream.seconds[i - 1]);
      filled = std::min(filled, static_cast<double>(limits.bufferBits));
    }
    busiest = std::max(busiest, static_cast<double>(stream.bits[i]));
    ASSERT_LE(static_cast<double>(stream.bits[i]), filled) << "frame " << i;
    filled -= static_cast<double>(stream.bits[i]);
  }
  // The noise asks for far more than the level gives, so the limits were what held it.
  EXPECT_GT(busiest * kHz, static_cast<double>(limits.bitsPerSecond) / 4);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LevelLimits,
                         ::testing::Values(LevelCase{"l32_960x720", 960, 720, 32},
                                           LevelCase{"l42_1280x960", 1280, 960, 42},
                                           LevelCase{"l42_1280x700", 1280, 700, 42},
                                           LevelCase{"l52_2560x1400", 2560, 1400, 52}),
                         [](const auto& test) { return std::string(test.param.name); });

// The rate limits hold the noise back row by row: the bytes must still be the same run after run,
// whatever threads the encoders keep.
TEST(LimitedRates, NoiseMakesTheSameBytesEveryRun) {
  for (const char* extension : {"mp4", "webm"}) {
    SCOPED_TRACE(extension);
    std::vector<std::string> runs;
    for (int run = 0; run < 3; ++run) {
      const fs::path path = TempPath("again" + std::to_string(run) + "." + extension);
      VideoSettings settings;
      settings.path = path.string();
      settings.width = 960;
      settings.height = 720;
      ASSERT_TRUE(Record(settings, 60, 30, true));
      std::ifstream in(path, std::ios::binary);
      runs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      fs::remove(path);
    }
    EXPECT_FALSE(runs[0].empty());
    EXPECT_TRUE(runs[0] == runs[1] && runs[1] == runs[2]);
  }
}

}  // namespace
}  // namespace lumo
