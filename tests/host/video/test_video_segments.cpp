// The video's segments, chapters and constant rates, read back with FFmpeg's own demuxer: the
// same bytes whatever the size of the encoder pool, a chapter and a keyframe at each item, the
// frame counts of --video-fps and --cfr, and no file at all when nothing was shown.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/video/video_recorder.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

constexpr int kHz = 70;

uint64_t RetraceMicros(int64_t index) {
  return static_cast<uint64_t>(index) * 1000000u / kHz;
}

fs::path TempPath(const std::string& name) {
  return fs::temp_directory_path() / ("lumo_segments_" + std::to_string(getpid()) + "_" + name);
}

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A short show: a moving bar, a colour change and three items, the second 13 s long, so that
// the lossy formats also cut it after ten seconds and FFV1 every second.
struct Script {
  std::vector<std::pair<int64_t, std::string>> chapters{
      {0, "first"}, {40, "second"}, {950, "third"}};
  int64_t lastRetrace = 1000;
  int64_t endRetrace = 1010;
};

Status Record(const VideoSettings& settings, const Script& script) {
  VideoRecorder recorder;
  if (Status opened = recorder.Open(settings); !opened) return opened;
  std::vector<uint8_t> pixels(640 * 350, 1);
  PaletteType palette;
  palette.colors = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  size_t next = 0;
  for (int64_t retrace = 0; retrace <= script.lastRetrace; ++retrace) {
    if (next < script.chapters.size() && script.chapters[next].first == retrace) {
      recorder.StartChapter(script.chapters[next].second, RetraceMicros(retrace));
      ++next;
    }
    // The picture changes on two retraces of every three.
    if (retrace % 3 != 2) {
      const int x = static_cast<int>(retrace * 7 % 600);
      for (int y = 100; y < 140; ++y) pixels[static_cast<size_t>(y * 640 + x)] = 14;
    }
    if (retrace == 500) palette.colors[1] = 9;
    recorder.OnRetrace(FrameView{pixels.data(), 640, 350, palette}, RetraceMicros(retrace));
  }
  return recorder.Finish(RetraceMicros(script.endRetrace));
}

struct Probe {
  std::vector<std::pair<int64_t, std::string>> chapters;  // start in the stream's ticks, title
  std::vector<int64_t> pts;                               // every packet, in 1/rate
  std::vector<int64_t> keyframes;
  AVRational rate{0, 1};
};

Probe ProbeFile(const fs::path& path, int ticksPerSecond) {
  Probe probe;
  AVFormatContext* container = nullptr;
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return probe;
  avformat_find_stream_info(container, nullptr);
  const AVRational grid{1, ticksPerSecond};
  for (unsigned i = 0; i < container->nb_chapters; ++i) {
    const AVChapter* chapter = container->chapters[i];
    const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
    probe.chapters.emplace_back(av_rescale_q(chapter->start, chapter->time_base, grid),
                                title != nullptr ? title->value : "");
  }
  const AVStream* stream = container->streams[0];
  probe.rate = stream->avg_frame_rate;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(container, packet) >= 0) {
    if (packet->stream_index == 0) {
      const int64_t tick = av_rescale_q(packet->pts, stream->time_base, grid);
      probe.pts.push_back(tick);
      if (packet->flags & AV_PKT_FLAG_KEY) probe.keyframes.push_back(tick);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&container);
  return probe;
}

class VideoSegments : public ::testing::TestWithParam<const char*> {};

// A fixed cut into segments and one thread per encoder: the pool's size cannot show in the file.
TEST_P(VideoSegments, SameBytesWithOneFourAndEveryEncoder) {
  const Script script;
  std::vector<std::vector<char>> files;
  for (const int encoders : {1, 4, 0}) {
    SCOPED_TRACE(encoders);
    const fs::path path = TempPath(std::to_string(encoders) + "." + GetParam());
    VideoSettings settings{path.string(), 320, 240, kHz};
    settings.encoders = encoders;
    const Status recorded = Record(settings, script);
    ASSERT_TRUE(recorded) << recorded.error();
    files.push_back(Bytes(path));
    fs::remove(path);
  }
  ASSERT_GT(files[0].size(), 1000u);
  EXPECT_TRUE(files[0] == files[1]);
  EXPECT_TRUE(files[0] == files[2]);
}

// Each chapter lands on a keyframe at its own start, and no run between keyframes is longer than
// the container's longest segment.
TEST_P(VideoSegments, ChaptersStartOnKeyframes) {
  const Script script;
  const fs::path path = TempPath(std::string("chapters.") + GetParam());
  const Status recorded = Record(VideoSettings{path.string(), 320, 240, kHz}, script);
  ASSERT_TRUE(recorded) << recorded.error();
  const Probe probe = ProbeFile(path, kHz);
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
  const int64_t longest = std::string(GetParam()) == "mkv" ? kHz : 10 * kHz;
  for (size_t i = 1; i < probe.keyframes.size(); ++i) {
    EXPECT_LE(probe.keyframes[i] - probe.keyframes[i - 1], longest) << probe.keyframes[i];
  }
  EXPECT_LE(script.endRetrace - probe.keyframes.back(), longest + 10);
}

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
  const Status recorded = Record(settings, Script{});
  ASSERT_TRUE(recorded) << recorded.error();
  const Probe probe = ProbeFile(path, rate.ticksPerSecond);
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
