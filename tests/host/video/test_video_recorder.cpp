// The video recorder, decoded back with the same libraries: a frame for every retrace whose
// picture changed, each stamped on the monitor's refresh grid, and the last picture held to the
// end of the run, in every format the extension can choose; pictures of colour numbers too.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <unistd.h>

#include "host/scaler.h"
#include "host/video/player_recorder.h"
#include "host/video/video_recorder.h"

namespace lumo {
namespace {

struct Decoded {
  int width = 0, height = 0;
  AVRational aspect{0, 1};                      // the stream's sample aspect
  std::vector<int64_t> pts;                     // in retraces
  std::vector<std::vector<uint32_t>> pictures;  // each frame as 0xRRGGBB
};

uint8_t Clamp(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The frame's pixels as 0xRRGGBB: RGB frames as they are, 4:2:0 ones through the limited-range
// SMPTE 170M matrix the recorder tags them with.
std::vector<uint32_t> FrameRgb(const AVFrame* frame) {
  std::vector<uint32_t> out;
  for (int y = 0; y < frame->height; ++y) {
    for (int x = 0; x < frame->width; ++x) {
      if (frame->format == AV_PIX_FMT_BGR0) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, frame->data[0] + y * frame->linesize[0] + x * 4, 4);
        out.push_back(pixel & 0xFFFFFFu);
        continue;
      }
      const double luma = 1.164 * (frame->data[0][y * frame->linesize[0] + x] - 16);
      const double cb = frame->data[1][y / 2 * frame->linesize[1] + x / 2] - 128;
      const double cr = frame->data[2][y / 2 * frame->linesize[2] + x / 2] - 128;
      out.push_back(uint32_t{Clamp(luma + 1.596 * cr)} << 16 |
                    uint32_t{Clamp(luma - 0.813 * cr - 0.391 * cb)} << 8 |
                    Clamp(luma + 2.018 * cb));
    }
  }
  return out;
}

Decoded DecodeVideo(const std::string& path, int refreshHz) {
  Decoded out;
  AVFormatContext* container = nullptr;
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(container, nullptr);
  const AVStream* stream = container->streams[0];
  out.aspect = stream->sample_aspect_ratio;
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, stream->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto receive = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      out.width = frame->width;
      out.height = frame->height;
      const AVRational grid{1, refreshHz};
      out.pts.push_back(av_rescale_q(frame->best_effort_timestamp, stream->time_base, grid));
      out.pictures.push_back(FrameRgb(frame));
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
  return out;
}

uint64_t RetraceMicros(int64_t index, int hz) {
  return static_cast<uint64_t>(index) * 1000000u / static_cast<uint64_t>(hz);
}

class VideoFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(VideoFormats, ChangedRetracesBecomeFramesOnTheRefreshGrid) {
  const int hz = 70;
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::string("lumo_video_test.") + GetParam()))
          .string();
  VideoRecorder recorder;
  ASSERT_TRUE(recorder.Open({path, 640, 480, hz}).ok());
  std::vector<uint8_t> pixels(640 * 350, 0);
  PaletteType palette;
  for (int i = 0; i < 16; ++i) palette.colors[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  // Pictures change at retraces 0, 1, 2 and 5; 3, 4, 6, 7 and 8 repeat the one before.
  for (int64_t retrace = 0; retrace < 9; ++retrace) {
    if (retrace <= 2 || retrace == 5) pixels[static_cast<size_t>(retrace) * 700] = 15;
    recorder.OnRetrace(FrameView{pixels.data(), 640, 350, palette}, RetraceMicros(retrace, hz));
  }
  ASSERT_TRUE(recorder.Finish(RetraceMicros(9, hz)).ok());
  const Decoded video = DecodeVideo(path, hz);
  std::remove(path.c_str());
  EXPECT_EQ(video.width, 640);
  EXPECT_EQ(video.height, 480);
  EXPECT_EQ(video.pts, (std::vector<int64_t>{0, 1, 2, 5, 9}));
}

INSTANTIATE_TEST_SUITE_P(Extensions, VideoFormats, ::testing::Values("mp4", "webm", "mkv"),
                         [](const auto& test) { return std::string(test.param); });

// A screen the tests change between retraces, and what the sharp scaler makes of it.
struct Screen {
  std::vector<uint8_t> pixels;
  int height = 350;
  PaletteType palette;
  Screen() : pixels(640 * 350) {
    palette.colors = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  }
  FrameView View() const { return FrameView{pixels.data(), 640, height, palette}; }
  std::vector<uint32_t> Scaled(int width, int outHeight) const {
    SharpBilinearScaler scaler;
    scaler.Resize(640, height, width, outHeight);
    std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(outHeight));
    scaler.Scale(View(), argb.data(), static_cast<size_t>(width));
    for (uint32_t& pixel : argb) pixel &= 0xFFFFFFu;
    return argb;
  }
};

// Only the rows that changed are scaled again; the lossless file shows that every frame is still
// the whole picture, through a few changed rows, a palette change and the 640x200 mode and back.
TEST(VideoRecorder, LosslessFramesAreTheScaledPicturesWhateverChanged) {
  const int hz = 70;
  const std::string path =
      (std::filesystem::temp_directory_path() / "lumo_video_rows.mkv").string();
  VideoRecorder recorder;
  ASSERT_TRUE(recorder.Open({path, 960, 720, hz}).ok());
  Screen screen;
  std::mt19937 random(3);
  for (uint8_t& pixel : screen.pixels) pixel = static_cast<uint8_t>(random() % 16);
  std::vector<std::vector<uint32_t>> expected;
  auto retrace = [&](int64_t index) {
    recorder.OnRetrace(screen.View(), RetraceMicros(index, hz));
    expected.push_back(screen.Scaled(960, 720));
  };
  retrace(0);
  for (int x = 0; x < 640; ++x) screen.pixels[101 * 640 + x] = 15;  // one row
  retrace(1);
  screen.pixels[0] = 14;  // the first and the last row
  screen.pixels[349 * 640 + 639] = 13;
  retrace(2);
  screen.palette.colors[15] = 4;  // no pixel changes, only a colour
  retrace(3);
  screen.height = 200;  // the 640x200 mode shows the first 200 rows of the page
  retrace(4);
  screen.height = 350;
  screen.pixels[200 * 640 + 5] = 1;
  retrace(5);
  ASSERT_TRUE(recorder.Finish(RetraceMicros(6, hz)).ok());
  const Decoded video = DecodeVideo(path, hz);
  std::remove(path.c_str());
  ASSERT_EQ(video.pictures.size(), expected.size() + 1);  // and the last held to the end
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(video.pictures[i] == expected[i]) << "frame " << i;
  }
}

// A picture of colour numbers (a race's, 1280x374, each side with its own palette): every frame
// of the lossless file is the sharp scaler's picture of it, through a change of only the two top
// bits that a palette index lacks, a screen of palette indices between and back; each stored
// pixel has the shape it was given.
TEST(VideoRecorder, ColourNumberFramesAreTheirScaledPictures) {
  const int hz = 60;
  const std::string path =
      (std::filesystem::temp_directory_path() / "lumo_video_numbers.mkv").string();
  VideoRecorder recorder;
  VideoSettings settings{path, 2560, 748, hz};
  settings.sampleAspect = SampleAspect{35, 48};
  ASSERT_TRUE(recorder.Open(settings).ok());
  std::vector<uint8_t> numbers(1280 * 374);
  std::mt19937 random(5);
  for (uint8_t& pixel : numbers) pixel = static_cast<uint8_t>(random() % 64);
  const FrameView race{numbers.data(), 1280, 374, PaletteType{}, PixelKind::ColourNumber};
  Screen screen;
  std::vector<std::vector<uint32_t>> expected;
  auto scaled = [](const FrameView& view) {
    SharpBilinearScaler scaler;
    scaler.Resize(view.width, view.height, 2560, 748);
    std::vector<uint32_t> argb(2560 * 748);
    scaler.Scale(view, argb.data(), 2560);
    for (uint32_t& pixel : argb) pixel &= 0xFFFFFFu;
    return argb;
  };
  auto retrace = [&](const FrameView& view, int64_t index) {
    recorder.OnRetrace(view, RetraceMicros(index, hz));
    expected.push_back(scaled(view));
  };
  retrace(race, 0);
  numbers[100 * 1280 + 700] ^= 0x30;  // the same low four bits
  numbers[373 * 1280 + 1279] ^= 0x20;
  retrace(race, 1);
  retrace(screen.View(), 2);
  retrace(race, 3);
  ASSERT_TRUE(recorder.Finish(RetraceMicros(4, hz)).ok());
  const Decoded video = DecodeVideo(path, hz);
  std::remove(path.c_str());
  EXPECT_EQ(video.aspect.num, 35);
  EXPECT_EQ(video.aspect.den, 48);
  ASSERT_EQ(video.pictures.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(video.pictures[i] == expected[i]) << "frame " << i;
  }
}

// A video shorter than a segment is encoded in pieces, each from the changes before it applied
// to a screen of its own: every frame is still the whole picture, in a piece that starts after a
// palette change, in the 640x200 mode, and one that starts with a small change.
TEST(VideoRecorder, LosslessPiecesStartFromTheWholePicture) {
  const int hz = 70;
  const std::string path =
      (std::filesystem::temp_directory_path() / "lumo_video_pieces.mkv").string();
  VideoRecorder recorder;
  ASSERT_TRUE(recorder.Open({path, 960, 720, hz}).ok());
  Screen screen;
  std::mt19937 random(5);
  for (uint8_t& pixel : screen.pixels) pixel = static_cast<uint8_t>(random() % 16);
  std::vector<std::vector<uint32_t>> expected;
  auto retrace = [&](int64_t index) {
    recorder.OnRetrace(screen.View(), RetraceMicros(index, hz));
    expected.push_back(screen.Scaled(960, 720));
  };
  // 61 ticks in pieces of 21 (at least 17, a quarter second): from 0, 21 and 42.
  retrace(0);
  for (int x = 0; x < 640; ++x) screen.pixels[101 * 640 + x] = 15;
  retrace(20);
  screen.pixels[0] = 14;
  retrace(21);
  screen.palette.colors[15] = 4;
  retrace(30);
  screen.height = 200;
  retrace(35);
  screen.pixels[150 * 640 + 7] = 3;
  retrace(44);
  screen.height = 350;
  screen.pixels[200 * 640 + 5] = 1;
  retrace(50);
  screen.pixels[349 * 640 + 639] = 13;
  retrace(59);
  ASSERT_TRUE(recorder.Finish(RetraceMicros(60, hz)).ok());
  const Decoded video = DecodeVideo(path, hz);
  std::remove(path.c_str());
  ASSERT_EQ(video.pictures.size(), expected.size() + 1);  // and the last held to the end
  EXPECT_EQ(video.pts, (std::vector<int64_t>{0, 20, 21, 30, 35, 44, 50, 59, 60}));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(video.pictures[i] == expected[i]) << "frame " << i;
  }
}

// The 4:2:0 formats keep the colours: wide bars of every palette colour decode close to them.
TEST(VideoRecorder, FourTwoZeroFramesKeepEveryColour) {
  const int hz = 70;
  const std::string path =
      (std::filesystem::temp_directory_path() / "lumo_video_bars.mp4").string();
  VideoRecorder recorder;
  ASSERT_TRUE(recorder.Open({path, 960, 720, hz}).ok());
  Screen screen;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x)
      screen.pixels[static_cast<size_t>(y) * 640 + x] = static_cast<uint8_t>(x / 40);
  }
  recorder.OnRetrace(screen.View(), 0);
  ASSERT_TRUE(recorder.Finish(RetraceMicros(2, hz)).ok());
  const Decoded video = DecodeVideo(path, hz);
  std::remove(path.c_str());
  ASSERT_FALSE(video.pictures.empty());
  const std::vector<uint32_t> expected = screen.Scaled(960, 720);
  for (int bar = 0; bar < 16; ++bar) {
    const size_t at = 360 * 960 + static_cast<size_t>(bar * 60 + 30);  // the middle of the bar
    for (int shift : {16, 8, 0}) {
      const int got = static_cast<int>((video.pictures[0][at] >> shift) & 0xFF);
      const int want = static_cast<int>((expected[at] >> shift) & 0xFF);
      EXPECT_NEAR(got, want, 8) << "colour " << bar << ", channel shift " << shift;
    }
  }
}

TEST(VideoFormatFor, ChoosesByExtensionAndRefusesOthers) {
  EXPECT_EQ(VideoFormatFor("a.MP4"), VideoFormat::Mp4);
  EXPECT_EQ(VideoFormatFor("dir.x/show.webm"), VideoFormat::WebM);
  EXPECT_EQ(VideoFormatFor("show.mkv"), VideoFormat::Mkv);
  EXPECT_FALSE(VideoFormatFor("show.gif"));
  EXPECT_FALSE(VideoFormatFor("mp4"));
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// Ctrl+F7's recordings: the first free number, never a file already there, the title while it
// goes, and a video as long as the emulated time between the two presses.
TEST(PlayerRecorder, NumbersNewFilesAndNeverReplacesOne) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lumo_player_rec_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    std::FILE* taken = std::fopen((dir / "lumo0000.mp4").c_str(), "wb");
    std::fputs("mine", taken);
    std::fclose(taken);
  }
  PlayerRecorder recorder(dir.string());
  EXPECT_EQ(recorder.Title(), "Lumo");
  Screen screen;
  const uint64_t start = 5000000;
  ASSERT_TRUE(recorder.Toggle(start, 70).ok());
  EXPECT_EQ(recorder.Path(), (dir / "lumo0001.mp4").string());
  EXPECT_NE(recorder.Title().find("recording " + recorder.Path()), std::string::npos);
  for (int64_t retrace = 0; retrace < 140; ++retrace) {
    screen.pixels[static_cast<size_t>(retrace)] = 15;
    recorder.OnRetrace(screen.View(), start + RetraceMicros(retrace, 70));
  }
  ASSERT_TRUE(recorder.Toggle(start + 2000000, 70).ok());
  EXPECT_EQ(recorder.Title(), "Lumo");
  ASSERT_TRUE(recorder.Toggle(start + 3000000, 70).ok());
  EXPECT_EQ(recorder.Path(), (dir / "lumo0002.mp4").string());
  recorder.Stop(start + 3500000);

  std::ifstream taken(dir / "lumo0000.mp4");
  std::string contents;
  taken >> contents;
  EXPECT_EQ(contents, "mine");
  const Decoded first = DecodeVideo((dir / "lumo0001.mp4").string(), 70);
  ASSERT_FALSE(first.pts.empty());
  EXPECT_EQ(first.pts.front(), 0);
  EXPECT_EQ(first.pts.back(), 140);  // two seconds of retraces, the last picture held to the end
  EXPECT_EQ(first.pts.size(), 141u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumo
