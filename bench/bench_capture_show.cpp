// The whole show rendered by the capture tool's run driver, auto-advancing every two emulated
// seconds, with each mix of outputs people ask for: none, the pictures, the GIF at 10 and at 50
// frames a second, and pictures and GIF together. The figure that matters is `x_real_time`, how
// many emulated seconds pass per second of wall time, the median of three runs; the run counts
// until every output file is complete and closed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/capture_run.h"
#include "app/capture/options.h"
#include "pc/clock.h"

namespace {

namespace fs = std::filesystem;

struct Outputs {
  bool pictures = false;
  int gifFps = 0;  // 0: no GIF
};

std::vector<std::string> ArgumentsFor(const Outputs& outputs, const fs::path& dir) {
  std::vector<std::string> args = {"--hold", "2", "--quiet"};
  if (outputs.pictures) args.insert(args.end(), {"--out", (dir / "pictures").string()});
  if (outputs.gifFps != 0) {
    args.insert(args.end(),
                {"--gif", (dir / "show.gif").string(), "--fps", std::to_string(outputs.gifFps)});
  }
  return args;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void RunWholeShow(benchmark::State& state, Outputs outputs) {
  const fs::path dir = fs::temp_directory_path() / "lumo_bench_capture";
  std::vector<double> wallSeconds;
  double emulatedSeconds = 0;
  uintmax_t gifBytes = 0;
  for (auto _ : state) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const lumo::capture::OptionsResult parsed =
        lumo::capture::ParseOptions(ArgumentsFor(outputs, dir));
    std::ostringstream errors;
    const auto start = std::chrono::steady_clock::now();
    const int code = lumo::capture::RunCapture(parsed.value(), errors);
    const auto end = std::chrono::steady_clock::now();
    if (code != 0) state.SkipWithError(("the show ended with " + errors.str()).c_str());
    emulatedSeconds = lumo::EmulatedSeconds();
    wallSeconds.push_back(std::chrono::duration<double>(end - start).count());
    if (outputs.gifFps != 0) gifBytes = fs::file_size(dir / "show.gif");
  }
  const double medianWall = Median(wallSeconds);
  state.counters["emulated_s"] = emulatedSeconds;
  state.counters["wall_s"] = medianWall;
  state.counters["x_real_time"] = emulatedSeconds / medianWall;
  if (outputs.gifFps != 0) state.counters["gif_MB"] = static_cast<double>(gifBytes) / 1e6;
  fs::remove_all(dir);
}

void BM_RenderOnly(benchmark::State& state) {
  RunWholeShow(state, {});
}
void BM_Pictures(benchmark::State& state) {
  RunWholeShow(state, {.pictures = true});
}
void BM_Gif10(benchmark::State& state) {
  RunWholeShow(state, {.gifFps = 10});
}
void BM_Gif50(benchmark::State& state) {
  RunWholeShow(state, {.gifFps = 50});
}
void BM_PicturesAndGif10(benchmark::State& state) {
  RunWholeShow(state, {.pictures = true, .gifFps = 10});
}

BENCHMARK(BM_RenderOnly)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Pictures)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Gif10)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Gif50)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_PicturesAndGif10)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
