// The picture at a key is what the viewer saw: for a handful of items, slow-drawing ones among
// them, each PNG of --out equals the frame of a lossless video of the same run that was on screen
// when the key was read, so no drawing done after the last retrace leaks into it. The colourful
// items' pictures are also checked to be lit and many-coloured, not a frame caught dark.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lumo::capture {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG's pixels as 0xRRGGBB, through libpng's simplified reader.
std::vector<uint32_t> DecodePng(const fs::path& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string bytes = ReadText(path);
  std::vector<uint32_t> pixels;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return pixels;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return pixels;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  }
  return pixels;
}

// The frames of an RGB video that were on screen at each of the given times (in seconds, in
// order): the last frame that starts at or before each.
std::vector<std::vector<uint32_t>> FramesShownAt(const fs::path& path,
                                                 const std::vector<double>& times) {
  std::vector<std::vector<uint32_t>> shown(times.size());
  AVFormatContext* container = nullptr;
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return shown;
  avformat_find_stream_info(container, nullptr);
  const AVStream* stream = container->streams[0];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, stream->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto receive = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      if (frame->format != AV_PIX_FMT_BGR0) continue;
      const double at =
          static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base);
      std::vector<uint32_t> pixels;
      for (int y = 0; y < frame->height; ++y) {
        for (int x = 0; x < frame->width; ++x) {
          uint32_t pixel = 0;
          std::memcpy(&pixel, frame->data[0] + y * frame->linesize[0] + x * 4, 4);
          pixels.push_back(pixel & 0xFFFFFFu);
        }
      }
      // Half a millisecond of slack for the container's millisecond clock.
      for (size_t i = 0; i < times.size(); ++i) {
        if (at <= times[i] + 0.0005) shown[i] = pixels;
      }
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
  return shown;
}

// The value of a number field of a log line, or -1.
double Field(const std::string& line, const std::string& name) {
  const size_t at = line.find("\"" + name + "\":");
  return at == std::string::npos ? -1 : std::stod(line.substr(at + name.size() + 3));
}

struct KeyItem {
  const char* item;
  bool colourful;  // must be lit and show many colours
};

class KeyPictures : public ::testing::TestWithParam<KeyItem> {};

TEST_P(KeyPictures, EqualTheFrameOnScreenWhenTheKeyWasRead) {
  const fs::path dir = fs::path(LUMO_BIN_DIR).parent_path() / "key-pictures" /
                       (std::string(GetParam().item) + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string command = std::string(LUMO_BIN_DIR) + "/lumo-capture --quiet --hold 2 --from " +
                              GetParam().item + " --to " + GetParam().item +
                              " --aspect --size 640x480 --out " + (dir / "pictures").string() +
                              " --video " + (dir / "show.mkv").string() + " --log " +
                              (dir / "show.jsonl").string() + " 2>" + (dir / "stderr").string();
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(dir / "stderr");

  // The n-th key read is the n-th picture. The span's video starts at its first item, on a grid
  // of retraces counted from there (at the default machine's 70 Hz); keys arrive at retraces, so
  // the retrace before a read lies a whole number of periods after the key's arrival.
  constexpr double kHz = 70;
  double spanStart = -1, pressed = 0;
  std::vector<double> reads;
  std::istringstream log(ReadText(dir / "show.jsonl"));
  for (std::string line; std::getline(log, line);) {
    const double t = Field(line, "t");
    if (spanStart < 0 && line.find("\"event\":\"item\"") != std::string::npos) spanStart = t;
    if (line.find("\"event\":\"key-pressed\"") != std::string::npos) pressed = t;
    if (line.find("\"event\":\"key-read\"") != std::string::npos) {
      const double retrace = pressed + std::floor((t - pressed) * kHz + 1e-6) / kHz;
      reads.push_back(std::round((retrace - spanStart) * kHz) / kHz);
    }
  }
  std::vector<fs::path> pictures;
  // A lettered picture belongs to a key no item read: it has no key-read to be timed by.
  for (const auto& entry : fs::directory_iterator(dir / "pictures")) {
    if (std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[4])) == 0 &&
        entry.path().filename().string()[4] != '-') {
      continue;
    }
    pictures.push_back(entry.path());
  }
  std::sort(pictures.begin(), pictures.end());
  ASSERT_FALSE(pictures.empty());
  ASSERT_EQ(pictures.size(), reads.size());
  const std::vector<std::vector<uint32_t>> frames = FramesShownAt(dir / "show.mkv", reads);
  for (size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(pictures[i].filename().string());
    int width = 0, height = 0;
    const std::vector<uint32_t> picture = DecodePng(pictures[i], width, height);
    ASSERT_EQ(picture.size(), 640u * 480u);
    ASSERT_EQ(frames[i].size(), picture.size()) << "no video frame at " << reads[i] << " s";
    size_t differing = 0;
    for (size_t p = 0; p < picture.size(); ++p) differing += picture[p] != frames[i][p];
    EXPECT_EQ(differing, 0u) << "pixels unlike the frame on screen at " << reads[i] << " s";
    if (GetParam().colourful) {
      size_t lit = 0;
      std::set<uint32_t> colours;
      for (uint32_t pixel : picture) {
        lit += pixel != 0;
        colours.insert(pixel);
      }
      EXPECT_GT(lit, picture.size() * 3 / 4) << "the picture is dark";
      EXPECT_GE(colours.size(), 10u) << "the picture has lost its colours";
    }
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Items, KeyPictures,
    ::testing::Values(KeyItem{"flooded-bars", false}, KeyItem{"simple-polygons", false},
                      KeyItem{"twisted-polygons", false}, KeyItem{"random-sectors", true},
                      KeyItem{"rotating-rectangles", false}, KeyItem{"palette-painting", true}),
    [](const ::testing::TestParamInfo<KeyItem>& row) {
      std::string name = row.param.item;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace lumo::capture
