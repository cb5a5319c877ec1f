// Kernel speed against plain reference loops doing the same amount of memory work.
//
// Each benchmark draws a fixed-seed workload through the kernel and runs a reference loop over
// the same pixels (a pointer-stepping line loop, memset of the same span lengths, memcpy rows, a
// byte XOR loop, raw random stores), alternating short slices of the two. The counter `ratio` is
// the median over the slices of kernel pixel rate / reference pixel rate, `ns_px` the median
// kernel time a pixel, and `pixels` how many pixels one pass of the workload writes. Every
// workload runs twice: with no work hook (clock:0), as the kernel tests run, and with the emulated
// clock's hook installed and no display back end (clock:1), as the show always runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "kernel/cost.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace lumo {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 350;
constexpr int kSlices = 15;

std::vector<uint8_t>& ReferencePage() {
  static std::vector<uint8_t> page(size_t{kWidth} * kHeight);
  return page;
}

void StartGraphics() {
  SelectMachine(DefaultMachine());
  SetDisplayAvailable(true);
  int16_t driver = kDriverEga, mode = kEgaHighMode;
  InitGraph(driver, mode, "");
}

// What the kernel reports while drawing one pass, to size the reference work.
struct WorkTally {
  uint64_t linePixels = 0;
  uint64_t fillPixels = 0;
  std::vector<uint32_t> spans;  // lengths of fill spans, in order
};
WorkTally* tally = nullptr;

void TallyHook(Work what, uint32_t count) {
  switch (what) {
    case Work::LinePixel:
      tally->linePixels += count;
      break;
    case Work::FillPixel:
    case Work::FloodPixel:
      tally->fillPixels += count;
      tally->spans.push_back(count);
      break;
    case Work::PlotPixel:
    case Work::ImagePixel:
      tally->linePixels += count;
      break;
    default:
      break;
  }
}

WorkTally Measure(const std::function<void()>& pass) {
  WorkTally result;
  tally = &result;
  SetWorkHook(TallyHook);
  pass();
  SetWorkHook(nullptr);
  tally = nullptr;
  return result;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count();
}

// Installs the clock's work hook for the variants that run with it (the benchmark's argument is
// 1); the tally of Measure must have been taken first, since it installs its own hook.
void InstallHook(const benchmark::State& state) {
  if (state.range(0) != 0) {
    ResetClock(0, SpeedClass::Pc386);
  } else {
    SetWorkHook(nullptr);
  }
}

// Both variants of every workload, a fixed number of slices each.
void HookVariants(benchmark::internal::Benchmark* b) {
  b->ArgName("clock")->DenseRange(0, 1)->Iterations(kSlices);
}

// Alternates kernel and reference slices and reports the median ratio of their pixel rates.
void Compare(benchmark::State& state, const std::function<void()>& kernelPass,
             uint64_t kernelPixels, const std::function<void()>& referencePass,
             uint64_t referencePixels) {
  std::vector<double> ratios;
  std::vector<double> nanosPerPixel;
  InstallHook(state);
  for (auto _ : state) {
    const double kernelSeconds = Seconds(kernelPass);
    const double referenceSeconds = Seconds(referencePass);
    benchmark::DoNotOptimize(ReferencePage().data());
    const double kernelRate = static_cast<double>(kernelPixels) / kernelSeconds;
    const double referenceRate = static_cast<double>(referencePixels) / referenceSeconds;
    ratios.push_back(kernelRate / referenceRate);
    nanosPerPixel.push_back(1e9 / kernelRate);
  }
  SetWorkHook(nullptr);
  std::sort(ratios.begin(), ratios.end());
  std::sort(nanosPerPixel.begin(), nanosPerPixel.end());
  state.counters["ratio"] = ratios[ratios.size() / 2];
  state.counters["ns_px"] = nanosPerPixel[nanosPerPixel.size() / 2];
  state.counters["pixels"] = static_cast<double>(kernelPixels);
}

// ---- Reference loops ----

struct Segment {
  int x1, y1, x2, y2;
};

// A plain Bresenham loop stepping a pointer through the page, no clipping.
void ReferenceLine(uint8_t* page, const Segment& s, uint8_t colour) {
  int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
  const ptrdiff_t sx = s.x2 >= s.x1 ? 1 : -1;
  const ptrdiff_t sy = s.y2 >= s.y1 ? kWidth : -kWidth;
  uint8_t* p = page + s.y1 * kWidth + s.x1;
  const bool xMajor = dx >= dy;
  const ptrdiff_t major = xMajor ? sx : sy, minor = xMajor ? sy : sx;
  const int dm = xMajor ? dx : dy, dn = xMajor ? dy : dx;
  int error = dm / 2;
  for (int i = 0; i <= dm; ++i) {
    *p = colour;
    p += major;
    error -= dn;
    if (error < 0) {
      error += dm;
      p += minor;
    }
  }
}

// Lines of the same lengths as the kernel stepped, `pixels` in all.
std::function<void()> ReferenceLines(const std::vector<Segment>& segments) {
  return [&segments] {
    for (const Segment& s : segments) ReferenceLine(ReferencePage().data(), s, 7);
  };
}

// memset of spans of the given lengths, row after row.
std::function<void()> ReferenceSpans(const std::vector<uint32_t>& spans) {
  return [&spans] {
    uint8_t* page = ReferencePage().data();
    int row = 0;
    for (uint32_t length : spans) {
      std::memset(page + row * kWidth, 7, std::min<uint32_t>(length, kWidth));
      row = row + 1 == kHeight ? 0 : row + 1;
    }
  };
}

std::vector<Segment> RandomSegments(uint32_t seed, size_t count) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
  std::vector<Segment> segments;
  for (size_t i = 0; i < count; ++i)
    segments.push_back({x(random), y(random), x(random), y(random)});
  return segments;
}

// ---- Lines ----

void Lines(benchmark::State& state, uint16_t style, uint16_t thickness, int16_t writeMode) {
  StartGraphics();
  static const std::vector<Segment> segments = RandomSegments(1, 10000);
  SetLineStyle(style, 0x3C3C, thickness);
  SetWriteMode(writeMode);
  auto pass = [] {
    for (const Segment& s : segments) {
      Line(static_cast<int16_t>(s.x1), static_cast<int16_t>(s.y1), static_cast<int16_t>(s.x2),
           static_cast<int16_t>(s.y2));
    }
  };
  const WorkTally work = Measure(pass);
  // A thick line writes three pixels a step; a styled one is measured by the pixels it steps, as
  // the reference loop draws the same lines whole.
  uint64_t written = work.linePixels;
  if (thickness == kThickWidth) written *= 3;
  Compare(state, pass, written, ReferenceLines(segments), work.linePixels);
}
BENCHMARK_CAPTURE(Lines, solid, kSolidLine, kNormalWidth, kCopyMode)->Apply(HookVariants);
BENCHMARK_CAPTURE(Lines, dotted, kDottedLine, kNormalWidth, kCopyMode)->Apply(HookVariants);
BENCHMARK_CAPTURE(Lines, thick, kSolidLine, kThickWidth, kCopyMode)->Apply(HookVariants);
BENCHMARK_CAPTURE(Lines, xor, kSolidLine, kNormalWidth, kXorMode)->Apply(HookVariants);

// ---- Outlines, against the line loop's pixel rate ----

struct Shape {
  int16_t x, y;
  uint16_t a, b;
  int16_t start, end;
};

std::vector<Shape> RandomShapes(uint32_t seed, size_t count, int maxRadius) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), r(1, maxRadius),
      angle(0, 359);
  std::vector<Shape> shapes;
  for (size_t i = 0; i < count; ++i) {
    shapes.push_back({static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random)),
                      static_cast<uint16_t>(r(random)), static_cast<uint16_t>(r(random)),
                      static_cast<int16_t>(angle(random)), static_cast<int16_t>(angle(random))});
  }
  return shapes;
}

// The line workload scaled to a given number of pixels.
std::function<void()> LineLoopOf(uint64_t pixels) {
  static const std::vector<Segment> segments = RandomSegments(2, 2000);
  static uint64_t perPass = 0;
  if (perPass == 0) {
    for (const Segment& s : segments) {
      perPass += static_cast<uint64_t>(std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1)) + 1);
    }
  }
  const uint64_t passes = std::max<uint64_t>(1, pixels / perPass);
  return [passes] {
    for (uint64_t i = 0; i < passes; ++i) ReferenceLines(segments)();
  };
}
uint64_t LineLoopPixels(uint64_t pixels) {
  static const std::vector<Segment> segments = RandomSegments(2, 2000);
  uint64_t perPass = 0;
  for (const Segment& s : segments) {
    perPass += static_cast<uint64_t>(std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1)) + 1);
  }
  return std::max<uint64_t>(1, pixels / perPass) * perPass;
}

void Outlines(benchmark::State& state, bool circles) {
  StartGraphics();
  static const std::vector<Shape> shapes = RandomShapes(3, 20000, 80);
  const bool drawCircles = circles;
  auto pass = [drawCircles] {
    for (const Shape& s : shapes) {
      if (drawCircles) {
        Circle(s.x, s.y, s.a);
      } else {
        Ellipse(s.x, s.y, 0, 360, s.a, s.b);
      }
    }
  };
  const WorkTally work = Measure(pass);
  Compare(state, pass, work.linePixels, LineLoopOf(work.linePixels),
          LineLoopPixels(work.linePixels));
}
BENCHMARK_CAPTURE(Outlines, circles, true)->Apply(HookVariants);
BENCHMARK_CAPTURE(Outlines, ellipses, false)->Apply(HookVariants);

// ---- Fills, against memset of the same spans ----

void Fills(benchmark::State& state, const std::function<void()>& pass) {
  StartGraphics();
  SetFillStyle(kSolidFill, 9);
  const WorkTally work = Measure(pass);
  static std::vector<uint32_t> spans;
  spans = work.spans;
  Compare(state, pass, work.fillPixels, ReferenceSpans(spans), work.fillPixels);
}

void FilledEllipses(benchmark::State& state) {
  static const std::vector<Shape> shapes = RandomShapes(4, 20000, 80);
  Fills(state, [] {
    for (const Shape& s : shapes) FillEllipse(s.x, s.y, s.a, s.b);
  });
}
BENCHMARK(FilledEllipses)->Apply(HookVariants);

void Sectors(benchmark::State& state) {
  static const std::vector<Shape> shapes = RandomShapes(5, 20000, 80);
  Fills(state, [] {
    for (const Shape& s : shapes) Sector(s.x, s.y, s.start, s.end, s.a, s.b);
  });
}
BENCHMARK(Sectors)->Apply(HookVariants);

void Polygons(benchmark::State& state) {
  static std::vector<std::array<PointType, 9>> polygons;
  if (polygons.empty()) {
    std::mt19937 random(6);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), d(-60, 60);
    for (int i = 0; i < 10000; ++i) {
      const int cx = x(random), cy = y(random);
      std::array<PointType, 9> polygon;
      for (PointType& p : polygon) {
        p = {static_cast<int16_t>(cx + d(random)), static_cast<int16_t>(cy + d(random))};
      }
      polygons.push_back(polygon);
    }
  }
  Fills(state, [] {
    for (const auto& polygon : polygons) FillPoly(polygon);
  });
}
BENCHMARK(Polygons)->Apply(HookVariants);

void Bars(benchmark::State& state) {
  static const std::vector<Shape> shapes = RandomShapes(7, 20000, 160);
  Fills(state, [] {
    for (const Shape& s : shapes) {
      Bar(s.x, s.y, static_cast<int16_t>(s.x + s.a - 1), static_cast<int16_t>(s.y + s.b - 1));
    }
  });
}
BENCHMARK(Bars)->Apply(HookVariants);

void PatternBars(benchmark::State& state) {
  static const std::vector<Shape> shapes = RandomShapes(7, 20000, 160);
  StartGraphics();
  SetFillStyle(kHatchFill, 9);
  auto pass = [] {
    for (const Shape& s : shapes) {
      Bar(s.x, s.y, static_cast<int16_t>(s.x + s.a - 1), static_cast<int16_t>(s.y + s.b - 1));
    }
  };
  const WorkTally work = Measure(pass);
  static std::vector<uint32_t> spans;
  spans = work.spans;
  Compare(state, pass, work.fillPixels, ReferenceSpans(spans), work.fillPixels);
}
BENCHMARK(PatternBars)->Apply(HookVariants);

void FloodFills(benchmark::State& state) {
  StartGraphics();
  // Scenes: an empty screen, the inside of a big circle, and a field of random lines.
  static const std::vector<Segment> maze = RandomSegments(8, 60);
  auto pass = [] {
    SetFillStyle(kSolidFill, 1);
    ClearDevice();
    FloodFill(320, 175, 15);
    ClearDevice();
    SetColor(15);
    Circle(320, 175, 160);
    FloodFill(320, 175, 15);
    ClearDevice();
    for (const Segment& s : maze) {
      Line(static_cast<int16_t>(s.x1), static_cast<int16_t>(s.y1), static_cast<int16_t>(s.x2),
           static_cast<int16_t>(s.y2));
    }
    FloodFill(0, 0, 15);
  };
  const WorkTally work = Measure(pass);
  static std::vector<uint32_t> spans;
  spans = work.spans;
  // The clears and lines of the scene setting are small next to the fills; the reference clears
  // the page the same three times.
  auto reference = [] {
    for (int i = 0; i < 3; ++i) std::memset(ReferencePage().data(), 0, ReferencePage().size());
    ReferenceSpans(spans)();
  };
  Compare(state, pass, work.fillPixels, reference, work.fillPixels);
}
BENCHMARK(FloodFills)->Apply(HookVariants);

// ---- Pixels and images ----

void PutPixels(benchmark::State& state) {
  StartGraphics();
  static std::vector<std::pair<int16_t, int16_t>> points;
  if (points.empty()) {
    std::mt19937 random(9);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
    for (int i = 0; i < 65536; ++i) {
      points.emplace_back(static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random)));
    }
  }
  auto pass = [] {
    uint16_t colour = 0;
    for (const auto& [x, y] : points) PutPixel(x, y, ++colour);
  };
  auto reference = [] {
    uint8_t* page = ReferencePage().data();
    uint8_t colour = 0;
    for (const auto& [x, y] : points) page[y * kWidth + x] = static_cast<uint8_t>(++colour & 15);
  };
  Compare(state, pass, points.size(), reference, points.size());
}
BENCHMARK(PutPixels)->Apply(HookVariants);

void Images(benchmark::State& state, uint16_t op) {
  StartGraphics();
  SetFillStyle(kInterleaveFill, 12);
  Bar(0, 0, 99, 99);
  static std::vector<uint8_t> image(ImageSize(0, 0, 99, 99));
  GetImage(0, 0, 99, 99, image.data());
  static std::vector<std::pair<int16_t, int16_t>> places;
  if (places.empty()) {
    std::mt19937 random(10);
    std::uniform_int_distribution<int> x(0, kWidth - 100), y(0, kHeight - 100);
    for (int i = 0; i < 1000; ++i) {
      places.emplace_back(static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random)));
    }
  }
  const uint16_t operation = op;
  auto pass = [operation] {
    for (const auto& [x, y] : places) PutImage(x, y, image.data(), operation);
  };
  auto reference = [operation] {
    uint8_t* page = ReferencePage().data();
    const uint8_t* pixels = image.data() + 4;
    for (const auto& [x, y] : places) {
      for (int row = 0; row < 100; ++row) {
        uint8_t* out = page + (y + row) * kWidth + x;
        const uint8_t* in = pixels + row * 100;
        if (operation == kCopyPut) {
          std::memcpy(out, in, 100);
        } else {
          for (int i = 0; i < 100; ++i) out[i] = static_cast<uint8_t>(out[i] ^ in[i]);
        }
      }
    }
  };
  Compare(state, pass, places.size() * 10000u, reference, places.size() * 10000u);
}
BENCHMARK_CAPTURE(Images, copy, kCopyPut)->Apply(HookVariants);
BENCHMARK_CAPTURE(Images, xor, kXorPut)->Apply(HookVariants);
BENCHMARK_CAPTURE(Images, or, kOrPut)->Apply(HookVariants);
BENCHMARK_CAPTURE(Images, and, kAndPut)->Apply(HookVariants);
BENCHMARK_CAPTURE(Images, not, kNotPut)->Apply(HookVariants);

// ---- Text, against the line loop's pixel rate ----

void Text(benchmark::State& state) {
  StartGraphics();
  auto pass = [] {
    for (uint16_t font : {kSmallFont, kTriplexFont, kGothicFont}) {
      SetTextStyle(font, kHorizontalText, 5);
      for (int16_t y = 0; y < 340; y += 20) {
        OutTextXY(0, y, "A UNIQUE COLLECTION OF ODDITIES CREATED WITH THE ROUNDED RECTANGLE");
      }
    }
  };
  const WorkTally work = Measure(pass);
  Compare(state, pass, work.linePixels, LineLoopOf(work.linePixels),
          LineLoopPixels(work.linePixels));
}
BENCHMARK(Text)->Apply(HookVariants);

// ---- Off-screen extent costs nothing ----

void HugeShapesOffScreen(benchmark::State& state) {
  StartGraphics();
  SetViewPort(100, 100, 300, 200, true);
  InstallHook(state);
  for (auto _ : state) {
    Circle(100, 50, 30000);
    FillEllipse(100, 50, 30000, 20000);
    Sector(32767, 32767, 10, 350, 40000, 40000);
    Line(-32768, -32768, 32767, 32767);
    FillPoly(std::array<PointType, 4>{
        {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}}});
  }
  SetWorkHook(nullptr);
}
BENCHMARK(HugeShapesOffScreen)->ArgName("clock")->DenseRange(0, 1);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
