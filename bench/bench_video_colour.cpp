// How well the lossy videos keep the show's colours, at each candidate size and chroma: every one
// of the 16 palette colours as a lone pixel and as one-pixel lines, recorded through the video
// module, decoded with FFmpeg and compared with the sharp scaler's picture of the same screen.
// Counters: the worst channel error of any colour's lone pixel and of any line's middle, in
// levels (target: 12 or less), and the PSNR of the whole thin-line picture (target: 30 dB).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/scaler.h"
#include "host/video/video_recorder.h"

namespace {

namespace fs = std::filesystem;
using lumo::FrameView;
using lumo::PaletteType;

constexpr int kHz = 70;

PaletteType DefaultPalette() {
  PaletteType palette;
  palette.colors = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  return palette;
}

uint8_t Clamp(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The first decoded frame as 0xRRGGBB, through the limited-range SMPTE 170M matrix.
std::vector<uint32_t> DecodeFirstFrame(const std::string& path) {
  std::vector<uint32_t> out;
  AVFormatContext* container = nullptr;
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(container, nullptr);
  const AVCodec* decoder = avcodec_find_decoder(container->streams[0]->codecpar->codec_id);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, container->streams[0]->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool got = false;
  while (!got && av_read_frame(container, packet) >= 0) {
    avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    got = avcodec_receive_frame(codec, frame) == 0;
  }
  if (!got) {
    avcodec_send_packet(codec, nullptr);
    got = avcodec_receive_frame(codec, frame) == 0;
  }
  if (got) {
    const bool full = frame->format == AV_PIX_FMT_YUV444P;
    for (int y = 0; y < frame->height; ++y) {
      for (int x = 0; x < frame->width; ++x) {
        const int cx = full ? x : x / 2, cy = full ? y : y / 2;
        const double luma = 1.164 * (frame->data[0][y * frame->linesize[0] + x] - 16);
        const double cb = frame->data[1][cy * frame->linesize[1] + cx] - 128;
        const double cr = frame->data[2][cy * frame->linesize[2] + cx] - 128;
        out.push_back(uint32_t{Clamp(luma + 1.596 * cr)} << 16 |
                      uint32_t{Clamp(luma - 0.813 * cr - 0.391 * cb)} << 8 |
                      Clamp(luma + 2.018 * cb));
      }
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&container);
  return out;
}

// Records one still screen for a second and gives back its first frame decoded.
std::vector<uint32_t> RoundTrip(const std::vector<uint8_t>& screen, const std::string& extension,
                                int width, int height, lumo::VideoChroma chroma) {
  const fs::path path = fs::temp_directory_path() / ("lumo_bench_colour." + extension);
  lumo::VideoRecorder recorder;
  lumo::VideoSettings settings{path.string(), width, height, kHz};
  settings.chroma = chroma;
  if (!recorder.Open(settings)) return {};
  const FrameView view{screen.data(), 640, 350, DefaultPalette()};
  recorder.OnRetrace(view, 0);
  (void)recorder.Finish(1000000);
  std::vector<uint32_t> decoded = DecodeFirstFrame(path.string());
  fs::remove(path);
  return decoded;
}

std::vector<uint32_t> Reference(const std::vector<uint8_t>& screen, int width, int height) {
  lumo::SharpBilinearScaler scaler;
  scaler.Resize(640, 350, width, height);
  std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
  scaler.Scale(FrameView{screen.data(), 640, 350, DefaultPalette()}, argb.data(),
               static_cast<size_t>(width));
  for (uint32_t& pixel : argb) pixel &= 0xFFFFFF;
  return argb;
}

int ChannelError(uint32_t a, uint32_t b) {
  int worst = 0;
  for (const int shift : {16, 8, 0}) {
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

// The worst error at the output pixels nearest the middle of the given source pixels.
int WorstAt(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want,
            const std::vector<std::pair<int, int>>& sourcePixels, int width, int height) {
  if (got.size() != want.size()) return 255;
  int worst = 0;
  for (const auto& [x, y] : sourcePixels) {
    const int ox = static_cast<int>((x + 0.5) * width / 640);
    const int oy = static_cast<int>((y + 0.5) * height / 350);
    const size_t at =
        static_cast<size_t>(oy) * static_cast<size_t>(width) + static_cast<size_t>(ox);
    worst = std::max(worst, ChannelError(got[at], want[at]));
  }
  return worst;
}

double Psnr(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
  if (got.size() != want.size() || got.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    for (const int shift : {16, 8, 0}) {
      const double d = static_cast<double>((got[i] >> shift) & 0xFF) -
                       static_cast<double>((want[i] >> shift) & 0xFF);
      sum += d * d;
    }
  }
  const double mse = sum / (3.0 * static_cast<double>(got.size()));
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

void BM_Colours(benchmark::State& state, const std::string& extension, int width, int height,
                lumo::VideoChroma chroma) {
  // Lone pixels: colour c at (40c + 20, 60 + 10c) on black, colour 0 on a white square.
  std::vector<uint8_t> lone(640 * 350, 0);
  std::vector<std::pair<int, int>> lonePixels;
  for (int c = 0; c < 16; ++c) {
    const int x = 40 * c + 20, y = 60 + 10 * c;
    if (c == 0) {
      for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) lone[static_cast<size_t>((y + dy) * 640 + x + dx)] = 15;
    }
    lone[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(c);
    lonePixels.emplace_back(x, y);
  }
  // Thin lines: a vertical and a horizontal one-pixel line of every colour, three pixels apart,
  // on black (colour 0's lines on white), the densest line work of the show.
  std::vector<uint8_t> lines(640 * 350, 0);
  std::vector<std::pair<int, int>> linePixels;
  for (int c = 0; c < 16; ++c) {
    const int x = 4 * c + 8 + (c == 0 ? 0 : 0);
    for (int y = 10; y < 340; ++y)
      lines[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(c);
    const int y = 4 * c + 80;
    for (int xx = 100; xx < 620; ++xx)
      lines[static_cast<size_t>(y * 640 + xx)] = static_cast<uint8_t>(c);
    linePixels.emplace_back(x, 40);
    linePixels.emplace_back(400, y);
  }
  // Colour 0 needs a light ground to be seen: its lines cross a white band.
  for (int y = 10; y < 340; ++y) {
    for (int x = 6; x <= 10; ++x) {
      if (x != 8) lines[static_cast<size_t>(y * 640 + x)] = 15;
    }
  }
  int loneError = 0, lineError = 0;
  double psnr = 0;
  for (auto _ : state) {
    const std::vector<uint32_t> loneGot = RoundTrip(lone, extension, width, height, chroma);
    const std::vector<uint32_t> linesGot = RoundTrip(lines, extension, width, height, chroma);
    loneError = WorstAt(loneGot, Reference(lone, width, height), lonePixels, width, height);
    const std::vector<uint32_t> lineWant = Reference(lines, width, height);
    lineError = WorstAt(linesGot, lineWant, linePixels, width, height);
    psnr = Psnr(linesGot, lineWant);
  }
  state.counters["lone_pixel_error"] = loneError;
  state.counters["thin_line_error"] = lineError;
  state.counters["thin_line_psnr_dB"] = psnr;
  state.counters["targets_met"] = loneError <= 12 && lineError <= 12 && psnr >= 30 ? 1 : 0;
}

using lumo::VideoChroma;
BENCHMARK_CAPTURE(BM_Colours, mp4_960x720, "mp4", 960, 720, VideoChroma::k420)->Iterations(1);
BENCHMARK_CAPTURE(BM_Colours, mp4_1280x960, "mp4", 1280, 960, VideoChroma::k420)->Iterations(1);
BENCHMARK_CAPTURE(BM_Colours, mp4_1600x1200, "mp4", 1600, 1200, VideoChroma::k420)->Iterations(1);
BENCHMARK_CAPTURE(BM_Colours, mp4_1920x1440, "mp4", 1920, 1440, VideoChroma::k420)->Iterations(1);
BENCHMARK_CAPTURE(BM_Colours, mp4_2560x1920, "mp4", 2560, 1920, VideoChroma::k420)->Iterations(1);
BENCHMARK_CAPTURE(BM_Colours, mp4_1280x960_444, "mp4", 1280, 960, VideoChroma::k444)->Iterations(1);
BENCHMARK_CAPTURE(BM_Colours, webm_960x720, "webm", 960, 720, VideoChroma::k420)->Iterations(1);
BENCHMARK_CAPTURE(BM_Colours, webm_1280x960, "webm", 1280, 960, VideoChroma::k420)->Iterations(1);
BENCHMARK_CAPTURE(BM_Colours, webm_1920x1440, "webm", 1920, 1440, VideoChroma::k420)->Iterations(1);
BENCHMARK_CAPTURE(BM_Colours, webm_1280x960_444, "webm", 1280, 960, VideoChroma::k444)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
