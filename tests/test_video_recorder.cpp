// The video recorder, decoded back with the same libraries: a frame for every retrace whose
// picture changed, each stamped on the monitor's refresh grid, and the last picture held to the
// end of the run, in every format the extension can choose.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <filesystem>
#include <vector>

#include "host/video/video_recorder.h"

namespace lumo {
namespace {

// Synthetic frames are recorded to a temporary file, decoded again, and compared by size and
// timestamp. DecodeVideo converts the timestamps back to retrace numbers, so the same expected
// list serves every container whatever its time base. The recorder needs Open first, then
// OnRetrace in time order, then Finish, and only after that is the file complete enough to decode.
struct Decoded {
  int width = 0, height = 0;
  std::vector<int64_t> pts;  // in retraces
};

Decoded DecodeVideo(const std::string& path, int refreshHz) {
  Decoded out;
  AVFormatContext* container = nullptr;
  // If the file cannot be opened the result stays empty, and the caller's size and timestamp
  // checks fail.
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(container, nullptr);
  const AVStream* stream = container->streams[0];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, stream->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto receive = [&] {
    // One packet may yield no frame or several, so the decoder is drained after each packet.
    while (avcodec_receive_frame(codec, frame) == 0) {
      out.width = frame->width;
      out.height = frame->height;
      const AVRational grid{1, refreshHz};
      // Rescaling rounds to the nearest retrace. With a millisecond time base at 70 Hz, a stamp of
      // 29 becomes 2.03 and so retrace 2.
      out.pts.push_back(av_rescale_q(frame->best_effort_timestamp, stream->time_base, grid));
    }
  };
  while (av_read_frame(container, packet) >= 0) {
    avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    receive();
  }
  // A null packet tells the decoder that the input has ended, so it releases the frames it still
  // holds; without it the last ones would be missing.
  avcodec_send_packet(codec, nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&container);
  return out;
}

uint64_t RetraceMicros(int64_t index, int hz) {
  // Truncates to whole microseconds: retrace 5 at 70 Hz is 71428. The recorder has to bring such
  // times back onto the grid.
  return static_cast<uint64_t>(index) * 1000000u / static_cast<uint64_t>(hz);
}

class VideoFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(VideoFormats, ChangedRetracesBecomeFramesOnTheRefreshGrid) {
  const int hz = 70;
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::string("lumo_video_test.") + GetParam()))
          .string();
  VideoRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open({path, 640, 480, hz}, error)) << error;
  std::vector<uint8_t> pixels(640 * 350, 0);
  PaletteType palette;
  for (int i = 0; i < 16; ++i) palette.colors[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  // Pictures change at retraces 0, 1, 2 and 5; 3, 4, 6, 7 and 8 repeat the one before.
  for (int64_t retrace = 0; retrace < 9; ++retrace) {
    // Each change lights a pixel not lit before, such as index 3500 at retrace 5, so the picture
    // really differs from the last one.
    if (retrace <= 2 || retrace == 5) pixels[static_cast<size_t>(retrace) * 700] = 15;
    recorder.OnRetrace(FrameView{pixels.data(), 640, 350, palette}, RetraceMicros(retrace, hz));
  }
  ASSERT_TRUE(recorder.Finish(RetraceMicros(9, hz), error)) << error;
  const Decoded video = DecodeVideo(path, hz);
  std::remove(path.c_str());
  EXPECT_EQ(video.width, 640);
  EXPECT_EQ(video.height, 480);
  // The first four stamps are the changes. The 9 comes from Finish, which holds the last picture
  // to the end of the run.
  EXPECT_EQ(video.pts, (std::vector<int64_t>{0, 1, 2, 5, 9}));
}

INSTANTIATE_TEST_SUITE_P(Extensions, VideoFormats, ::testing::Values("mp4", "webm", "mkv"));

TEST(VideoFormatFor, ChoosesByExtensionAndRefusesOthers) {
  EXPECT_EQ(VideoFormatFor("a.MP4"), VideoFormat::Mp4);
  // The dot in the directory name must not be taken for the start of the extension.
  EXPECT_EQ(VideoFormatFor("dir.x/show.webm"), VideoFormat::WebM);
  EXPECT_EQ(VideoFormatFor("show.mkv"), VideoFormat::Mkv);
  EXPECT_FALSE(VideoFormatFor("show.gif"));
  // A bare name without a dot has no extension, even when it spells one.
  EXPECT_FALSE(VideoFormatFor("mp4"));
}

}  // namespace
}  // namespace lumo
