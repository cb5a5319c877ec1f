// A video through each monitor model at the same size: the capture tool's run driver records the
// laser lines (a few rows changed at a time) and the random-pixel items (every row of every frame)
// as MP4 at 1440x1080, once sharp and once crt. The wall time of crt should stay within 1.5 times
// that of sharp; the encoder's share of it is the same for both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/capture/capture_run.h"
#include "app/capture/options.h"

namespace {

namespace fs = std::filesystem;

void RecordSpan(benchmark::State& state, const std::string& from, const std::string& to) {
  const std::string monitor = state.range(0) == 0 ? "sharp" : "crt";
  const fs::path file = fs::temp_directory_path() / ("lumo_bench_monitor_" + monitor + ".mp4");
  for (auto _ : state) {
    const lumo::capture::OptionsResult parsed = lumo::capture::ParseOptions(
        {"--hold", "2", "--quiet", "--from", from, "--to", to, "--video", file.string(), "--size",
         "1440x1080", "--monitor", monitor});
    std::ostringstream errors;
    const auto start = std::chrono::steady_clock::now();
    const int code = lumo::capture::RunCapture(parsed.value(), errors);
    const auto end = std::chrono::steady_clock::now();
    if (code != 0) state.SkipWithError(("the run failed: " + errors.str()).c_str());
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.SetLabel(monitor);
  fs::remove(file);
}

void BM_LaserLines(benchmark::State& state) {
  RecordSpan(state, "laser-line-fantasy", "arrays-of-lines");
}
void BM_RandomItems(benchmark::State& state) {
  RecordSpan(state, "assorted-lines", "flooded-bars");
}

}  // namespace

BENCHMARK(BM_LaserLines)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RandomItems)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
