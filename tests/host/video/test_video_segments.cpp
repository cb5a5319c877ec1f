// The video's segments, chapters and constant rates, read back with FFmpeg's own demuxer: the
// same bytes whatever the size of the encoder pool, a chapter and a keyframe at each item, the
// frame counts of --video-fps and --cfr, and no file at all when nothing was shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/video/video_recorder.h"
#include "tests/support/video_script.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::kVideoHz;
using testing::MovingBarScript;
using testing::ProbeVideo;
using testing::RecordScript;
using testing::RetraceMicros;
using testing::VideoProbe;

constexpr int kHz = kVideoHz;

fs::path TempPath(const std::string& name) {
  return testing::VideoTempPath("segments", name);
}

class VideoSegments : public ::testing::TestWithParam<const char*> {};

// A fixed cut into segments and one thread per encoder: the pool's size cannot show in the file,
// neither in a long video nor in a short one cut into pieces.
TEST_P(VideoSegments, SameBytesWithOneFourAndEveryEncoder) {
  for (const int64_t lastRetrace : {1000, 300}) {
    SCOPED_TRACE(lastRetrace);
    const testing::VideoScript script = MovingBarScript(lastRetrace);
    std::vector<std::vector<char>> files;
    for (const int encoders : {1, 4, 0}) {
      SCOPED_TRACE(encoders);
      const fs::path path = TempPath(std::to_string(encoders) + "." + GetParam());
      VideoSettings settings{path.string(), 320, 240, kHz};
      settings.encoders = encoders;
      const Status recorded = RecordScript(settings, script);
      ASSERT_TRUE(recorded) << recorded.error();
      files.push_back(FileBytes(path));
      fs::remove(path);
    }
    ASSERT_GT(files[0].size(), 1000u);
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_TRUE(files[0] == files[2]);
  }
}

// Each chapter lands on a keyframe at its own start, and no run between keyframes is longer than
// the container's longest segment.
TEST_P(VideoSegments, ChaptersStartOnKeyframes) {
  const testing::VideoScript script = MovingBarScript();
  const fs::path path = TempPath(std::string("chapters.") + GetParam());
  const Status recorded = RecordScript(VideoSettings{path.string(), 320, 240, kHz}, script);
  ASSERT_TRUE(recorded) << recorded.error();
  const VideoProbe probe = ProbeVideo(path, kHz);
  fs::remove(path);
  ASSERT_EQ(probe.chapters.size(), script.chapters.size());
  for (size_t i = 0; i < script.chapters.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(probe.chapters[i].second, script.chapters[i].second);
    // A chapter starts at the first retrace on or after the item's start.
    EXPECT_EQ(probe.chapters[i].first, script.chapters[i].first);
    EXPECT_NE(std::find(probe.keyframes.begin(), probe.keyframes.end(), probe.chapters[i].first),
              probe.keyframes.end());
  }
  const int64_t longest = std::string(GetParam()) == "mkv" ? kHz : 5 * kHz;
  for (size_t i = 1; i < probe.keyframes.size(); ++i) {
    EXPECT_LE(probe.keyframes[i] - probe.keyframes[i - 1], longest) << probe.keyframes[i];
  }
  EXPECT_LE(script.endRetrace - probe.keyframes.back(), longest + 10);
}

class ShortVideos : public ::testing::TestWithParam<const char*> {};

// A video shorter than ten seconds is spread over pieces of about an eighth of it (310 ticks:
// 39 or more), each from a keyframe of its own, and still has each chapter on a keyframe.
TEST_P(ShortVideos, AreCutIntoPiecesOfAnEighth) {
  const testing::VideoScript script = MovingBarScript(300);
  const fs::path path = TempPath(std::string("short.") + GetParam());
  const Status recorded = RecordScript(VideoSettings{path.string(), 320, 240, kHz}, script);
  ASSERT_TRUE(recorded) << recorded.error();
  const VideoProbe probe = ProbeVideo(path, kHz);
  fs::remove(path);
  ASSERT_EQ(probe.chapters.size(), 2u);
  for (const auto& [start, title] : probe.chapters) {
    EXPECT_NE(std::find(probe.keyframes.begin(), probe.keyframes.end(), start),
              probe.keyframes.end())
        << title;
  }
  EXPECT_GE(probe.keyframes.size(), 7u);
  for (size_t i = 1; i < probe.keyframes.size(); ++i) {
    const int64_t piece = probe.keyframes[i] - probe.keyframes[i - 1];
    EXPECT_GE(piece, 39) << probe.keyframes[i];
    EXPECT_LT(piece, 2 * 39) << probe.keyframes[i];
  }
}

INSTANTIATE_TEST_SUITE_P(LossyContainers, ShortVideos, ::testing::Values("mp4", "webm"),
                         [](const auto& test) { return std::string(test.param); });

INSTANTIATE_TEST_SUITE_P(Containers, VideoSegments, ::testing::Values("mp4", "webm", "mkv"),
                         [](const auto& test) { return std::string(test.param); });

// --video-fps gives every frame up to the end at the constant rate, --cfr every retrace.
struct RateCase {
  int fps;
  bool everyRetrace;
  int ticksPerSecond;
  size_t frames;  // for a run of 1010 retraces, 14.43 s
};

class VideoRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(VideoRates, ConstantRateFilesHaveEveryFrame) {
  const RateCase rate = GetParam();
  const fs::path path = TempPath("rate.mkv");
  VideoSettings settings{path.string(), 160, 120, kHz};
  settings.fps = rate.fps;
  settings.everyRetrace = rate.everyRetrace;
  const Status recorded = RecordScript(settings, MovingBarScript());
  ASSERT_TRUE(recorded) << recorded.error();
  const VideoProbe probe = ProbeVideo(path, rate.ticksPerSecond);
  fs::remove(path);
  EXPECT_EQ(probe.rate.num, rate.ticksPerSecond);
  EXPECT_EQ(probe.rate.den, 1);
  ASSERT_EQ(probe.pts.size(), rate.frames);
  for (size_t i = 0; i < probe.pts.size(); ++i) {
    ASSERT_EQ(probe.pts[i], static_cast<int64_t>(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, VideoRates,
                         ::testing::Values(RateCase{60, false, 60, 866},  // 1010 * 60 / 70
                                           RateCase{50, false, 50, 722},
                                           RateCase{30, false, 30, 433},
                                           RateCase{0, true, 70, 1010}));

TEST(VideoRecorder, NothingShownLeavesNoFile) {
  const fs::path path = TempPath("empty.mp4");
  VideoRecorder recorder;
  ASSERT_TRUE(recorder.Open(VideoSettings{path.string(), 320, 240, kHz}).ok());
  const Status finished = recorder.Finish(RetraceMicros(10));
  EXPECT_FALSE(finished);
  EXPECT_FALSE(finished.error().empty());
  EXPECT_FALSE(fs::exists(path));
  // Only this file's temporaries: the other video tests, run at the same time, write theirs here.
  const std::string temporary = "." + path.filename().string();
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    EXPECT_NE(entry.path().filename().string().rfind(temporary, 0), 0u) << entry.path();
  }
}

}  // namespace
}  // namespace lumo
