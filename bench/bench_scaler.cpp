// The sharp-bilinear scaler on its own: one whole 640x350 frame of random colours scaled to the
// player's usual places (960x720 window, 1440x1080 in full screen at 1920x1080, 2880x2160 at
// 3840x2160), and a band of four changed rows as the player rescales after a small change; the
// same for the crt monitor model, and its whole frame again after a palette change.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/monitor_crt.h"
#include "host/scaler.h"

namespace {

using namespace lumo;

struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 350);
  FrameView frame;
  Picture() {
    std::mt19937 random(7);
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() % 16);
    frame.pixels = pixels.data();
    frame.width = 640;
    frame.height = 350;
    const uint8_t defaults[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (size_t i = 0; i < 16; ++i) frame.palette.colors[i] = defaults[i];
  }
};

void WholeFrame(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const int height = width * 3 / 4;
  Picture picture;
  SharpBilinearScaler scaler;
  scaler.Resize(640, 350, width, height);
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (auto _ : state) {
    scaler.Scale(picture.frame, out.data(), static_cast<size_t>(width));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(WholeFrame)->Arg(960)->Arg(1440)->Arg(2880)->Unit(benchmark::kMicrosecond);

void FourChangedRows(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const int height = width * 3 / 4;
  Picture picture;
  SharpBilinearScaler scaler;
  scaler.Resize(640, 350, width, height);
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  const RowSpan rows = scaler.OutputRowsOf(170, 173);
  for (auto _ : state) {
    scaler.ScaleRows(picture.frame, rows,
                     out.data() + static_cast<size_t>(rows.first) * static_cast<size_t>(width),
                     static_cast<size_t>(width));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(FourChangedRows)->Arg(960)->Arg(1440)->Unit(benchmark::kMicrosecond);

void CrtWholeFrame(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const int height = width * 3 / 4;
  Picture picture;
  CrtScaler scaler;
  scaler.Resize(640, 350, width, height);
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (auto _ : state) {
    scaler.Scale(picture.frame, out.data(), static_cast<size_t>(width));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(CrtWholeFrame)->Arg(960)->Arg(1440)->Arg(2880)->Unit(benchmark::kMicrosecond);

// Every frame under a new palette, as the palette-cycling items show it.
void CrtWholeFrameNewPalette(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const int height = width * 3 / 4;
  Picture picture;
  CrtScaler scaler;
  scaler.Resize(640, 350, width, height);
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  uint8_t colour = 0;
  for (auto _ : state) {
    picture.frame.palette.colors[1] = colour;
    colour = static_cast<uint8_t>((colour + 1) & 63);
    scaler.Scale(picture.frame, out.data(), static_cast<size_t>(width));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(CrtWholeFrameNewPalette)->Arg(1440)->Unit(benchmark::kMicrosecond);

void CrtFourChangedRows(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const int height = width * 3 / 4;
  Picture picture;
  CrtScaler scaler;
  scaler.Resize(640, 350, width, height);
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  const RowSpan rows = scaler.OutputRowsOf(170, 173);
  for (auto _ : state) {
    scaler.ScaleRows(picture.frame, rows,
                     out.data() + static_cast<size_t>(rows.first) * static_cast<size_t>(width),
                     static_cast<size_t>(width));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(CrtFourChangedRows)->Arg(960)->Arg(1440)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
