// The rocket's climb in the opening picture: how long it takes in emulated time, how many of the
// emulated monitor's frames show it and how many miss it, and what the whole item costs the host.
//
// The climb has no delay of its own, so its pace is the cost of four PutImage calls a step; the
// counters report it per speed class. A frame shows the rocket when its brown body is on screen
// above its start place.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/opening/opening.h"
#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/startup.h"
#include "host/headless_display.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "show/show.h"

namespace lumo {
namespace {

constexpr uint8_t kBrown = 6;
constexpr int kStartTop = 291;  // the top row of the brown body before the climb

// Notes, for each presented frame, the top row of brown in the climb's column.
class ClimbWatcher : public DisplayBackend {
 public:
  struct Seen {
    uint64_t atUs;
    int topOfBody;  // kNone when no brown is on screen
  };
  static constexpr int kNone = 1000;

  bool Open() override { return inner_.Open(); }
  void Present(const FrameView& frame, uint64_t emulatedUs) override {
    int top = kNone;
    for (int y = 200; y < frame.height && top == kNone; ++y) {
      for (int x = 290; x <= 360; ++x) {
        if (frame.pixels[static_cast<size_t>(y * frame.width + x)] == kBrown) {
          top = y;
          break;
        }
      }
    }
    frames.push_back({emulatedUs, top});
  }
  void CollectKeys(uint64_t emulatedUs) override { inner_.CollectKeys(emulatedUs); }
  void WaitFor(uint64_t emulatedUs) override { inner_.WaitFor(emulatedUs); }

  std::vector<Seen> frames;

 private:
  HeadlessDisplay inner_;
};

struct ClimbFigures {
  double climbSeconds = 0;
  int shown = 0;
  int hidden = 0;
};

ClimbFigures MeasureClimb(SpeedClass speed) {
  ClimbWatcher watcher;
  SelectMachine(DefaultMachine());
  ResetFrameworkGlobals();
  ResetKeyboard();
  ResetClock(0, speed);
  SetDisplayBackend(&watcher);
  SetDisplayAvailable(watcher.Open());
  GraphDriver = kDriverEga;
  GraphMode = kEgaHighMode;
  InitGraph(GraphDriver, GraphMode, "");
  GetPalette(SavedPalette);
  Randomize();
  DrawAirliner();
  RocketWhoops();
  SetDisplayBackend(nullptr);

  ClimbFigures figures;
  size_t first = watcher.frames.size();
  size_t last = 0;
  for (size_t i = 0; i < watcher.frames.size(); ++i) {
    if (watcher.frames[i].topOfBody < kStartTop) {
      if (first == watcher.frames.size()) first = i;
      last = i;
    }
  }
  if (first == watcher.frames.size()) return figures;
  // The climb starts after the last frame before the first climbing one and ends before the
  // frame after the last one; the frame interval on each side is split evenly.
  const uint64_t before = first > 0 ? watcher.frames[first - 1].atUs : watcher.frames[first].atUs;
  const uint64_t after =
      last + 1 < watcher.frames.size() ? watcher.frames[last + 1].atUs : watcher.frames[last].atUs;
  const uint64_t startUs = (watcher.frames[first].atUs + before) / 2;
  const uint64_t endUs = (watcher.frames[last].atUs + after) / 2;
  figures.climbSeconds = static_cast<double>(endUs - startUs) / 1e6;
  for (size_t i = first; i <= last; ++i) {
    if (watcher.frames[i].topOfBody == ClimbWatcher::kNone) {
      ++figures.hidden;
    } else {
      ++figures.shown;
    }
  }
  return figures;
}

void BM_RocketClimb(benchmark::State& state) {
  const auto speed = static_cast<SpeedClass>(state.range(0));
  ClimbFigures figures;
  for (auto _ : state) {
    figures = MeasureClimb(speed);
    benchmark::DoNotOptimize(figures);
  }
  state.SetLabel(SpeedClassName(speed));
  state.counters["climb_emulated_s"] = figures.climbSeconds;
  state.counters["frames_shown"] = figures.shown;
  state.counters["frames_hidden"] = figures.hidden;
}
BENCHMARK(BM_RocketClimb)
    ->Arg(static_cast<int>(SpeedClass::Pc8088))
    ->Arg(static_cast<int>(SpeedClass::At286))
    ->Arg(static_cast<int>(SpeedClass::Pc386))
    ->Arg(static_cast<int>(SpeedClass::Pc486))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
