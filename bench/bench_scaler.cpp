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

// A scaler of type Scaler, sized for the benchmark's width, with the picture and the output.
template <class Scaler>
struct Setup {
  int width, height;
  Picture picture;
  Scaler scaler;
  std::vector<uint32_t> out;
  explicit Setup(const benchmark::State& state)
      : width(static_cast<int>(state.range(0))),
        height(width * 3 / 4),
        out(static_cast<size_t>(width) * static_cast<size_t>(height)) {
    scaler.Resize(640, 350, width, height);
  }
  void ScaleWhole() {
    scaler.Scale(picture.frame, out.data(), static_cast<size_t>(width));
    benchmark::DoNotOptimize(out.data());
  }
};

template <class Scaler>
void WholeFrame(benchmark::State& state) {
  Setup<Scaler> setup(state);
  for (auto _ : state) setup.ScaleWhole();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(setup.out.size()));
}

template <class Scaler>
void FourChangedRows(benchmark::State& state) {
  Setup<Scaler> setup(state);
  const RowSpan rows = setup.scaler.OutputRowsOf(170, 173);
  uint32_t* band =
      setup.out.data() + static_cast<size_t>(rows.first) * static_cast<size_t>(setup.width);
  for (auto _ : state) {
    setup.scaler.ScaleRows(setup.picture.frame, rows, band, static_cast<size_t>(setup.width));
    benchmark::DoNotOptimize(setup.out.data());
  }
}

// Every frame under a new palette, as the palette-cycling items show it.
void CrtWholeFrameNewPalette(benchmark::State& state) {
  Setup<CrtScaler> setup(state);
  uint8_t colour = 0;
  for (auto _ : state) {
    setup.picture.frame.palette.colors[1] = colour;
    colour = static_cast<uint8_t>((colour + 1) & 63);
    setup.ScaleWhole();
  }
}

BENCHMARK(WholeFrame<SharpBilinearScaler>)
    ->Arg(960)
    ->Arg(1440)
    ->Arg(2880)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FourChangedRows<SharpBilinearScaler>)->Arg(960)->Arg(1440)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeFrame<CrtScaler>)->Arg(960)->Arg(1440)->Arg(2880)->Unit(benchmark::kMicrosecond);
BENCHMARK(CrtWholeFrameNewPalette)->Arg(1440)->Unit(benchmark::kMicrosecond);
BENCHMARK(FourChangedRows<CrtScaler>)->Arg(960)->Arg(1440)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
