// lumo-capture --beside --video, decoded back: the race's video has one frame rate whatever the
// sides' retraces, a frame for every time of its grid up to the race's end and the figures held
// after it, the size of the sides side by side with their strips, and each stored pixel a side's
// shape, and an MP4 the bits of every side. In a lossless file each side's half of a frame is,
// pixel for pixel, that machine's own video at the same emulated time.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lumo {
namespace {

namespace fs = std::filesystem;

constexpr int kFps = 60;
constexpr int kSideWidth = 1280;  // the default size, per side
constexpr int kSideHeight = 700;
constexpr int kStopSeconds = 6;
constexpr int kFinalSeconds = 5;  // the figures' hold after the race's end

// A decoded video: its shape and its frames' times, and the pictures of the frames asked for.
struct Video {
  int width = 0, height = 0;
  AVRational aspect{0, 1};
  std::vector<int64_t> pts;                          // in frames of 1/kFps s
  std::map<int64_t, std::vector<uint8_t>> pictures;  // by frame, 4 bytes a pixel, rows packed
};

void Keep(const AVFrame* frame, Video& video) {
  std::vector<uint8_t> pixels(static_cast<size_t>(frame->width) * 4 *
                              static_cast<size_t>(frame->height));
  for (int y = 0; y < frame->height; ++y) {
    std::memcpy(pixels.data() + static_cast<size_t>(y) * frame->width * 4,
                frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                static_cast<size_t>(frame->width) * 4);
  }
  video.pictures[video.pts.back()] = std::move(pixels);
}

// The lossless (BGR0) file at `path`, keeping the pictures of the frames in `wanted`.
Video Decode(const fs::path& path, const std::set<int64_t>& wanted) {
  Video video;
  AVFormatContext* container = nullptr;
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return video;
  avformat_find_stream_info(container, nullptr);
  const AVStream* stream = container->streams[0];
  video.aspect = stream->sample_aspect_ratio;
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, stream->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const auto receive = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      video.width = frame->width;
      video.height = frame->height;
      video.pts.push_back(
          av_rescale_q(frame->best_effort_timestamp, stream->time_base, AVRational{1, kFps}));
      if (wanted.count(video.pts.back()) && frame->format == AV_PIX_FMT_BGR0) Keep(frame, video);
    }
  };
  while (av_read_frame(container, packet) >= 0) {
    avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    receive();
  }
  avcodec_send_packet(codec, nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&container);
  return video;
}

// Whether the side's screen in the race's picture, its top-left corner at column `left`, holds
// the single video's picture.
bool HalfIsAlone(const std::vector<uint8_t>& race, int raceWidth, int left,
                 const std::vector<uint8_t>& alone) {
  const size_t rowBytes = static_cast<size_t>(kSideWidth) * 4;
  for (size_t y = 0; y < static_cast<size_t>(kSideHeight); ++y) {
    const uint8_t* raceRow =
        race.data() + (y * static_cast<size_t>(raceWidth) + static_cast<size_t>(left)) * 4;
    if (std::memcmp(raceRow, alone.data() + y * rowBytes, rowBytes) != 0) return false;
  }
  return true;
}

std::string Capture() {
  const char* dir = std::getenv("LUMO_BIN_DIR");
  return (dir != nullptr ? fs::path(dir) : fs::path(LUMO_BIN_DIR)).string() + "/lumo-capture";
}

struct RaceCase {
  const char* name;
  const char* left;
  const char* right;  // a 70 Hz VGA beside the other VGA, or beside a 60 Hz EGA
};

class RaceVideo : public ::testing::TestWithParam<RaceCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lumo-race-video-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(RaceVideo, EachHalfIsItsMachinesOwnVideoOnOneFrameRate) {
  const RaceCase c = GetParam();
  const std::string run =
      Capture() + " --quiet --hold 2 --stop-after " + std::to_string(kStopSeconds) + " --machine ";
  const fs::path race = dir_ / "race.mkv";
  ASSERT_EQ(
      std::system(
          (run + c.left + " --beside " + c.right + " --cfr --video " + race.string()).c_str()),
      0);
  // Every tenth of a second is a retrace of 60 Hz and of 70 Hz alike, so there the race's
  // sample and a single video's constant-rate frame show the same retrace.
  std::set<int64_t> wanted;
  for (int64_t frame = 0; frame < kStopSeconds * kFps; frame += kFps / 2) wanted.insert(frame);
  const Video composed = Decode(race, wanted);
  EXPECT_EQ(composed.width, 2 * kSideWidth);
  EXPECT_EQ(composed.height, 2 * 374);  // two rows for each of the picture's 350 and 24
  EXPECT_EQ(composed.aspect.num, 35);   // each stored pixel as a side's: 1280x700 shown at 4:3
  EXPECT_EQ(composed.aspect.den, 48);
  // A frame on every tick from 0, to the end of the race and the figures after it.
  ASSERT_GE(composed.pts.size(), static_cast<size_t>((kStopSeconds + kFinalSeconds) * kFps));
  EXPECT_LE(composed.pts.size(), static_cast<size_t>((kStopSeconds + kFinalSeconds) * kFps + 1));
  for (size_t i = 0; i < composed.pts.size(); ++i) {
    ASSERT_EQ(composed.pts[i], static_cast<int64_t>(i));
  }
  for (const auto& [machine, left] : {std::pair{c.left, 0}, {c.right, kSideWidth}}) {
    SCOPED_TRACE(machine);
    const fs::path single = dir_ / (std::string(machine) + ".mkv");
    ASSERT_EQ(std::system((run + machine + " --video-fps 60 --video " + single.string()).c_str()),
              0);
    const Video alone = Decode(single, wanted);
    ASSERT_EQ(alone.width, kSideWidth);
    ASSERT_EQ(alone.height, kSideHeight);
    for (const int64_t frame : wanted) {
      ASSERT_TRUE(composed.pictures.count(frame) && alone.pictures.count(frame)) << frame;
      EXPECT_TRUE(
          HalfIsAlone(composed.pictures.at(frame), composed.width, left, alone.pictures.at(frame)))
          << "frame " << frame;
    }
  }
}

// Two sides share one H.264 stream: it declares (and keeps to) a level whose rate is what both
// machines' own videos may take together, 5.0 where the picture's size alone takes 4.2.
TEST(RaceVideoLevel, HasTheBitsOfBothSides) {
  const fs::path path =
      fs::temp_directory_path() / ("lumo-race-level-" + std::to_string(::getpid()) + ".mp4");
  ASSERT_EQ(
      std::system(
          (Capture() + " --quiet --beside pc8088 --stop-after 2 --video " + path.string()).c_str()),
      0);
  AVFormatContext* container = nullptr;
  ASSERT_EQ(avformat_open_input(&container, path.c_str(), nullptr, nullptr), 0);
  avformat_find_stream_info(container, nullptr);
  EXPECT_EQ(container->streams[0]->codecpar->level, 50);
  avformat_close_input(&container);
  fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Pairs, RaceVideo,
                         ::testing::Values(RaceCase{"vga_pc8088", "vga", "pc8088"},
                                           RaceCase{"vga_ega128", "vga", "ega128"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lumo
