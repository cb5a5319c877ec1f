// Just enough of Google Benchmark's interface to build bench/bench_kernel.cpp with emscripten,
// where the library is not packaged: registered functions with arguments (Apply, ArgName,
// DenseRange, State::range), an iteration count, range-for over the state, counters and
// DoNotOptimize. Names are made as the library makes them ("Lines/solid/clock:1/iterations:15"),
// so bench/web/compare.mjs can set each line beside the native run's; each benchmark prints one
// JSON object a line with its wall time per iteration in nanoseconds and its counters.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchmark {

class State {
 public:
  State(int64_t iterations, std::vector<int64_t> arguments)
      : iterations_(iterations), arguments_(std::move(arguments)) {}

  // A value with a destructor of its own, so `for (auto _ : state)` is not an unused variable.
  struct Value {
    ~Value() {}
  };
  struct Iterator {
    int64_t left;
    bool operator!=(const Iterator& other) const { return left != other.left; }
    void operator++() { --left; }
    Value operator*() const { return {}; }
  };
  Iterator begin() { return {iterations_}; }
  Iterator end() { return {0}; }
  int64_t iterations() const { return iterations_; }
  int64_t range(size_t index = 0) const {
    return index < arguments_.size() ? arguments_[index] : 0;
  }

  std::map<std::string, double> counters;

 private:
  int64_t iterations_;
  std::vector<int64_t> arguments_;
};

namespace internal {

class Benchmark {
 public:
  Benchmark(std::string name, std::function<void(State&)> body)
      : name_(std::move(name)), body_(std::move(body)) {}

  Benchmark* Iterations(int64_t count) {
    iterations_ = count;
    return this;
  }
  Benchmark* ArgName(std::string name) {
    argName_ = std::move(name);
    return this;
  }
  Benchmark* Arg(int64_t value) {
    arguments_.push_back(value);
    return this;
  }
  Benchmark* DenseRange(int64_t first, int64_t last, int64_t step = 1) {
    for (int64_t value = first; value <= last; value += step) arguments_.push_back(value);
    return this;
  }
  Benchmark* Apply(void (*apply)(Benchmark*)) {
    apply(this);
    return this;
  }

  // One run per argument (or one without), each under the library's name for it.
  void RunAll() const {
    if (arguments_.empty()) {
      Run(name_, {});
      return;
    }
    for (int64_t value : arguments_) {
      const std::string label = argName_.empty() ? "" : argName_ + ":";
      Run(name_ + "/" + label + std::to_string(value), {value});
    }
  }

 private:
  void Run(std::string name, const std::vector<int64_t>& arguments) const {
    int64_t iterations = iterations_;
    double ns = 0;
    std::map<std::string, double> counters;
    if (iterations_ > 0) {
      name += "/iterations:" + std::to_string(iterations_);
      ns = Time(iterations, arguments, &counters);
    } else {
      // As the native library does: ten times more iterations until a run lasts long enough for
      // the clock and the engine's warm-up not to count.
      for (iterations = 1;; iterations *= 10) {
        ns = Time(iterations, arguments, &counters);
        if (ns * static_cast<double>(iterations) >= 2e8 || iterations >= 10000000) break;
      }
    }
    std::printf("{\"name\":\"%s\",\"iterations\":%lld,\"real_time\":%.1f", name.c_str(),
                static_cast<long long>(iterations), ns);
    for (const auto& [counter, value] : counters)
      std::printf(",\"%s\":%.9g", counter.c_str(), value);
    std::printf("}\n");
  }

  // The wall time an iteration of one run; its counters are copied out.
  double Time(int64_t iterations, const std::vector<int64_t>& arguments,
              std::map<std::string, double>* counters) const {
    State state(iterations, arguments);
    const auto start = std::chrono::steady_clock::now();
    body_(state);
    const auto stop = std::chrono::steady_clock::now();
    *counters = state.counters;
    return std::chrono::duration<double, std::nano>(stop - start).count() /
           static_cast<double>(iterations);
  }

  std::string name_;
  std::function<void(State&)> body_;
  std::string argName_;
  std::vector<int64_t> arguments_;
  int64_t iterations_ = 0;
};

inline std::vector<Benchmark*>& Registry() {
  static std::vector<Benchmark*> registry;
  return registry;
}

inline Benchmark* Register(std::string name, std::function<void(State&)> body) {
  auto* benchmark = new Benchmark(std::move(name), std::move(body));
  Registry().push_back(benchmark);
  return benchmark;
}

}  // namespace internal

template <typename T>
inline void DoNotOptimize(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

inline int RunAll() {
  for (const internal::Benchmark* benchmark : internal::Registry()) benchmark->RunAll();
  return 0;
}

}  // namespace benchmark

#define LUMO_BENCH_JOIN2(a, b) a##b
#define LUMO_BENCH_JOIN(a, b) LUMO_BENCH_JOIN2(a, b)
#define BENCHMARK(function)                                                       \
  static ::benchmark::internal::Benchmark* LUMO_BENCH_JOIN(lumoBench, __LINE__) = \
      ::benchmark::internal::Register(#function, [](::benchmark::State& s) { function(s); })
#define BENCHMARK_CAPTURE(function, label, ...)                                   \
  static ::benchmark::internal::Benchmark* LUMO_BENCH_JOIN(lumoBench, __LINE__) = \
      ::benchmark::internal::Register(#function "/" #label,                       \
                                      [](::benchmark::State& s) { function(s, __VA_ARGS__); })
#define BENCHMARK_MAIN()          \
  int main() {                    \
    return ::benchmark::RunAll(); \
  }
