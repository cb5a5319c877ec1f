// Videos made by the capture tool's run driver at the default 1920x1440, on two short spans: the
// random-pixel items, which change every row of every frame and are nearly incompressible, and
// the laser lines, which change a few rows at a time. The figure that matters is emulated seconds
// per second of wall time (the whole show must stay well above five); the file's size per
// emulated second is reported beside it. The whole show is a run of lumo-capture --video.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/capture_run.h"
#include "app/capture/options.h"
#include "pc/clock.h"

namespace {

namespace fs = std::filesystem;

void RecordSpan(benchmark::State& state, const std::string& from, const std::string& to,
                const std::string& extension) {
  const fs::path file = fs::temp_directory_path() / ("lumo_bench_video." + extension);
  const fs::path log = fs::temp_directory_path() / "lumo_bench_video.jsonl";
  double emulatedSeconds = 0;
  double wallSeconds = 0;
  uintmax_t bytes = 0;
  for (auto _ : state) {
    const lumo::capture::OptionsResult parsed =
        lumo::capture::ParseOptions({"--hold", "2", "--quiet", "--from", from, "--to", to,
                                     "--video", file.string(), "--log", log.string()});
    std::ostringstream errors;
    const auto start = std::chrono::steady_clock::now();
    const int code = lumo::capture::RunCapture(parsed.value(), errors);
    const auto end = std::chrono::steady_clock::now();
    if (code != 0) state.SkipWithError(("the run failed: " + errors.str()).c_str());
    wallSeconds += std::chrono::duration<double>(end - start).count();
    bytes = fs::file_size(file);
    // The log holds the span alone: its first line is the span's start.
    std::ifstream lines(log);
    std::string first;
    std::getline(lines, first);
    const size_t at = first.find("\"t\":");
    const double spanStart = at == std::string::npos ? 0 : std::stod(first.substr(at + 4));
    emulatedSeconds += lumo::EmulatedSeconds() - spanStart;
  }
  state.counters["emulated_s_per_wall_s"] = emulatedSeconds / wallSeconds;
  state.counters["MB_per_emulated_s"] = static_cast<double>(bytes) / 1e6 /
                                        (emulatedSeconds / static_cast<double>(state.iterations()));
  fs::remove(file);
  fs::remove(log);
}

void BM_RandomItemsMp4(benchmark::State& state) {
  RecordSpan(state, "assorted-lines", "lost-arcs", "mp4");
}
void BM_LaserLinesMp4(benchmark::State& state) {
  RecordSpan(state, "laser-line-fantasy", "arrays-of-lines", "mp4");
}
void BM_LaserLinesMkv(benchmark::State& state) {
  RecordSpan(state, "laser-line-fantasy", "arrays-of-lines", "mkv");
}

BENCHMARK(BM_RandomItemsMp4)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LaserLinesMp4)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LaserLinesMkv)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
