// The whole show rendered by the capture tool's run driver, auto-advancing every two emulated
// seconds, with the pictures, the GIF at 10 frames a second and the log all written. The figure
// that matters is how many emulated seconds pass per second of wall time; the GIF's size is
// reported beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/capture/capture_run.h"
#include "app/capture/options.h"
#include "pc/clock.h"

namespace {

namespace fs = std::filesystem;

void RunWholeShow(benchmark::State& state, bool withOutputs) {
  const fs::path dir = fs::temp_directory_path() / "lumo_bench_capture";
  double emulatedSeconds = 0;
  double wallSeconds = 0;
  uintmax_t gifBytes = 0;
  for (auto _ : state) {
    fs::remove_all(dir);
    std::vector<std::string> args = {"--hold", "2"};
    if (withOutputs) {
      args.insert(args.end(),
                  {"--out", (dir / "pictures").string(), "--gif", (dir / "show.gif").string(),
                   "--fps", "10", "--log", (dir / "log.jsonl").string()});
    }
    const lumo::capture::OptionsResult parsed = lumo::capture::ParseOptions(args);
    std::ostringstream errors;
    const auto start = std::chrono::steady_clock::now();
    const int code = lumo::capture::RunCapture(parsed.options, errors);
    const auto end = std::chrono::steady_clock::now();
    if (code != 0) state.SkipWithError(("the show ended with " + errors.str()).c_str());
    emulatedSeconds += lumo::EmulatedSeconds();
    wallSeconds += std::chrono::duration<double>(end - start).count();
    if (withOutputs) gifBytes = fs::file_size(dir / "show.gif");
  }
  state.counters["emulated_s"] = emulatedSeconds / static_cast<double>(state.iterations());
  state.counters["emulated_s_per_wall_s"] = emulatedSeconds / wallSeconds;
  if (withOutputs) state.counters["gif_MB"] = static_cast<double>(gifBytes) / 1e6;
  fs::remove_all(dir);
}

void BM_WholeShowWithOutputs(benchmark::State& state) {
  RunWholeShow(state, true);
}
void BM_WholeShowRenderOnly(benchmark::State& state) {
  RunWholeShow(state, false);
}

BENCHMARK(BM_WholeShowWithOutputs)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_WholeShowRenderOnly)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
