// Just enough of Google Benchmark's interface to build bench/bench_kernel.cpp with emscripten,
// where the library is not packaged: registered functions with an iteration count, range-for
// over the state, counters, DoNotOptimize. Each benchmark prints its wall time per iteration and
// its counters, in the same units as the native library's console report (ns), so the two runs
// can be set side by side.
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
  explicit State(int64_t iterations) : iterations_(iterations) {}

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

  std::map<std::string, double> counters;

 private:
  int64_t iterations_;
};

struct Registration {
  std::string name;
  std::function<void(State&)> body;
  int64_t iterations = 1;
  Registration* Iterations(int64_t count) {
    iterations = count;
    return this;
  }
};

inline std::vector<Registration*>& Registry() {
  static std::vector<Registration*> registry;
  return registry;
}

inline Registration* Register(std::string name, std::function<void(State&)> body) {
  auto* registration = new Registration{std::move(name), std::move(body)};
  Registry().push_back(registration);
  return registration;
}

template <typename T>
inline void DoNotOptimize(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

inline int RunAll() {
  for (Registration* registration : Registry()) {
    State state(registration->iterations);
    const auto start = std::chrono::steady_clock::now();
    registration->body(state);
    const auto stop = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(stop - start).count() /
                      static_cast<double>(registration->iterations);
    std::printf("%-32s %14.0f ns", registration->name.c_str(), ns);
    for (const auto& [name, value] : state.counters) std::printf(" %s=%g", name.c_str(), value);
    std::printf("\n");
  }
  return 0;
}

}  // namespace benchmark

#define LUMO_BENCH_JOIN2(a, b) a##b
#define LUMO_BENCH_JOIN(a, b) LUMO_BENCH_JOIN2(a, b)
#define BENCHMARK(function)                                                \
  static ::benchmark::Registration* LUMO_BENCH_JOIN(lumoBench, __LINE__) = \
      ::benchmark::Register(#function, [](::benchmark::State& s) { function(s); })
#define BENCHMARK_CAPTURE(function, label, ...)                                                   \
  static ::benchmark::Registration* LUMO_BENCH_JOIN(lumoBench, __LINE__) = ::benchmark::Register( \
      #function "/" #label, [](::benchmark::State& s) { function(s, __VA_ARGS__); })
#define BENCHMARK_MAIN()          \
  int main() {                    \
    return ::benchmark::RunAll(); \
  }
