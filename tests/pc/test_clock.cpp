// The emulated clock: the default cost table against the paces the show was tuned to, how speed
// classes scale it, that a frame goes out at every retrace (also in the middle of a long delay),
// the stop time, and that two runs with the same start give the same frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "host/headless_display.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/machine.h"

namespace lumo {
namespace {

// A graphics session on the default machine with no back end: time passes, nothing is shown.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectMachine(DefaultMachine());
    SetDisplayBackend(nullptr);
    SetStopTime(0);
    ResetKeyboard();
    ResetClock(0, SpeedClass::Pc386);
    int16_t driver = kDriverEga;
    int16_t mode = kEgaHighMode;
    InitGraph(driver, mode, "");
    SetRandSeed(12345);
  }
  void TearDown() override {
    CloseGraph();
    SetStopTime(0);
    SetDisplayBackend(nullptr);
  }

  static uint64_t MeasureUs(const std::function<void()>& work) {
    const uint64_t start = EmulatedMicros();
    work();
    return EmulatedMicros() - start;
  }
};

struct Pace {
  const char* what;
  double expectedUs;
  std::function<void()> work;
};

void RandomLines() {
  for (int i = 0; i < 1000; ++i) {
    const auto x1 = static_cast<int16_t>(Random(640));
    const auto y1 = static_cast<int16_t>(Random(350));
    const auto x2 = static_cast<int16_t>(Random(640));
    const auto y2 = static_cast<int16_t>(Random(350));
    SetColor(static_cast<uint16_t>(Random(15) + 1));
    Line(x1, y1, x2, y2);
  }
}

void RandomPixels() {
  for (int i = 0; i < 500; ++i) {
    const auto x = static_cast<int16_t>(Random(640));
    const auto y = static_cast<int16_t>(Random(350));
    PutPixel(x, y, static_cast<uint16_t>(Random(15) + 1));
  }
}

// The drawing area under a caption: the frame's inside, about 638 x 330 pixels.
void FloodDrawingArea() {
  SetColor(15);
  Rectangle(0, 18, 639, 349);
  SetFillStyle(kSolidFill, 4);
  FloodFill(320, 200, 15);
}

TEST_F(ClockTest, DefaultCostsKeepThePacesOfThe386Class) {
  MemBlock image = GetMem(ImageSize(0, 0, 70, 71));
  GetImage(0, 0, 70, 71, image.get());
  const Pace paces[] = {
      {"1000 random full-screen lines", 400'000, RandomLines},
      {"500 PutPixel", 12'000, RandomPixels},
      {"FloodFill of the drawing area", 300'000, FloodDrawingArea},
      {"ClearDevice", 5'000, [] { ClearDevice(); }},
      {"PutImage 71x72", 2'000, [&image] { PutImage(200, 100, image.get(), 0); }},
      {"SetPalette", 40, [] { SetPalette(3, 20); }},
      {"KeyPressed", 10, [] { (void)KeyPressed(); }},
  };
  std::printf("%-32s %12s %12s\n", "pace", "emulated us", "target us");
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.what);
    ClearDevice();
    const double us = static_cast<double>(MeasureUs(pace.work));
    std::printf("%-32s %12.0f %12.0f\n", pace.what, us, pace.expectedUs);
    EXPECT_GE(us, pace.expectedUs * 0.7);
    EXPECT_LE(us, pace.expectedUs * 1.3);
  }
  FreeMem(image, image.size);
}

TEST_F(ClockTest, SpeedClassesScaleEveryCost) {
  struct Row {
    SpeedClass speed;
    bool slower;
  };
  const uint64_t base = WorkCostNs(Work::LinePixel);
  for (const Row row : {Row{SpeedClass::Pc8088, true}, Row{SpeedClass::At286, true},
                        Row{SpeedClass::Pc486, false}}) {
    SCOPED_TRACE(SpeedClassName(row.speed));
    SetSpeedClass(row.speed);
    EXPECT_EQ(CurrentSpeedClass(), row.speed);
    for (int w = 0; w < static_cast<int>(Work::Count); ++w) {
      const auto what = static_cast<Work>(w);
      SetSpeedClass(SpeedClass::Pc386);
      const uint64_t at386 = WorkCostNs(what);
      SetSpeedClass(row.speed);
      if (row.slower) {
        EXPECT_GT(WorkCostNs(what), at386) << "work " << w;
      } else {
        EXPECT_LT(WorkCostNs(what), at386) << "work " << w;
      }
    }
  }
  SetSpeedClass(SpeedClass::Pc8088);
  EXPECT_GT(WorkCostNs(Work::LinePixel), 4 * base);
}

// Counts the frames handed out and remembers when.
class CountingDisplay : public DisplayBackend {
 public:
  bool Open() override { return true; }
  void Present(const FrameView& /*frame*/, uint64_t emulatedUs) override {
    presentedAt.push_back(emulatedUs);
  }
  void CollectKeys(uint64_t /*emulatedUs*/) override { ++collects; }
  void WaitFor(uint64_t /*emulatedUs*/) override { ++waits; }
  std::vector<uint64_t> presentedAt;
  int collects = 0;
  int waits = 0;
};

TEST_F(ClockTest, EveryRetraceOfALongDelayIsPresentedAtItsOwnTime) {
  struct Row {
    const char* machine;
    uint64_t hz;
  };
  for (const Row row : {Row{"vga", 70}, Row{"ega256", 60}}) {
    SCOPED_TRACE(row.machine);
    SelectMachine(*FindMachine(row.machine));
    CountingDisplay display;
    SetDisplayBackend(&display);
    ResetClock(0, SpeedClass::Pc386);
    Delay(1000);
    Delay(1000);
    SetDisplayBackend(nullptr);
    ASSERT_EQ(display.presentedAt.size(), 2 * row.hz);
    EXPECT_EQ(display.collects, static_cast<int>(2 * row.hz));
    EXPECT_EQ(display.waits, static_cast<int>(2 * row.hz));
    for (size_t i = 0; i < display.presentedAt.size(); ++i) {
      EXPECT_EQ(display.presentedAt[i], (i + 1) * 1'000'000 / row.hz) << "retrace " << i;
    }
    EXPECT_EQ(EmulatedMicros(), 2'000'000u);
  }
}

TEST_F(ClockTest, WorkBetweenRetracesPresentsNothing) {
  CountingDisplay display;
  SetDisplayBackend(&display);
  ResetClock(0, SpeedClass::Pc386);
  for (int i = 0; i < 100; ++i) (void)KeyPressed();  // 1 ms, well inside the first 1/70 s
  EXPECT_TRUE(display.presentedAt.empty());
  WaitForNextRetrace();
  ASSERT_EQ(display.presentedAt.size(), 1u);
  EXPECT_EQ(EmulatedMicros(), 1'000'000u / 70);
}

// Records how many rows from the top of the screen each presented frame shows filled.
class RowCountingDisplay : public CountingDisplay {
 public:
  void Present(const FrameView& frame, uint64_t emulatedUs) override {
    CountingDisplay::Present(frame, emulatedUs);
    int rows = 0;
    while (rows < frame.height && frame.pixels[static_cast<size_t>(rows) * frame.width] != 0)
      ++rows;
    filledRows.push_back(rows);
  }
  std::vector<int> filledRows;
};

// Most work is charged inline, without a call into the clock; a retrace inside a long fill must
// still fall on the very span whose cost reaches it, and the fill must cost what its parts cost.
TEST_F(ClockTest, ALongFillIsSeenHalfDrawnAtEachRetraceInsideIt) {
  RowCountingDisplay display;
  SetDisplayBackend(&display);
  ResetClock(0, SpeedClass::Pc386);
  SetFillStyle(kSolidFill, 4);
  const uint64_t startNs = EmulatedMicros() * 1000;  // SetFillStyle's whole microseconds
  Bar(0, 0, 639, 349);
  const uint64_t callNs = startNs + WorkCostNs(Work::KernelCall);
  const uint64_t spanNs = WorkCostNs(Work::FillSpan) + 640 * WorkCostNs(Work::FillPixel);
  const uint64_t totalNs = callNs + 350 * spanNs;
  EXPECT_EQ(EmulatedMicros(), totalNs / 1000);
  ASSERT_EQ(display.filledRows.size(), totalNs / (1'000'000'000 / 70));
  for (size_t i = 0; i < display.filledRows.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "retrace " << i + 1);
    // A span's store comes before its report, so the span whose report reaches the retrace shows.
    const uint64_t retraceNs = (i + 1) * 1'000'000'000 / 70;
    const uint64_t rowsShown = (retraceNs - callNs + spanNs - 1) / spanNs;
    EXPECT_EQ(display.filledRows[i], static_cast<int>(rowsShown));
  }
}

std::vector<Work>* seenReports = nullptr;
void RecordReport(Work what, uint32_t /*count*/) {
  seenReports->push_back(what);
}

// Only the clock's own hook takes reports inline; any other hook sees each one, even after the
// clock has moved its time on.
TEST_F(ClockTest, AnotherHookSeesEveryReport) {
  std::vector<Work> seen;
  seenReports = &seen;
  SetWorkHook(RecordReport);
  Delay(10);
  PutPixel(1, 1, 2);
  SetSpeedClass(SpeedClass::Pc486);
  SetStopTime(1);
  (void)GetPixel(1, 1);
  SetStopTime(0);
  SetWorkHook(nullptr);
  seenReports = nullptr;
  const std::vector<Work> expected = {Work::KernelCall, Work::PlotPixel, Work::KernelCall,
                                      Work::PlotPixel};
  EXPECT_EQ(seen, expected);
}

// Presses a key at one retrace.
class KeyAtRetrace : public CountingDisplay {
 public:
  explicit KeyAtRetrace(int retrace) : retrace_(retrace) {}
  void CollectKeys(uint64_t emulatedUs) override {
    CountingDisplay::CollectKeys(emulatedUs);
    if (collects == retrace_) PushKey({'k', 0});
  }

 private:
  int retrace_;
};

// The spin that charges its idle polls in one step ends at the very nanosecond the plain loop
// does, whether a key or the stop time ends it, and presents the same retraces.
TEST_F(ClockTest, SpinningOnKeyPressedKeepsThePlainLoopsTime) {
  struct Case {
    const char* what;
    int keyAtRetrace;
    uint64_t stopUs;  // 0: none
  };
  const Case cases[] = {{"a key at the first retrace", 1, 0},
                        {"a key at the 30th retrace", 30, 0},
                        {"the stop time first", 30, 123'457}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = [&c](bool spin) {
      KeyAtRetrace display(c.keyAtRetrace);
      SetDisplayBackend(&display);
      ResetKeyboard();
      ResetClock(0, SpeedClass::Pc386);
      SetStopTime(c.stopUs);
      ChargeMicros(3);  // off the grid of whole polls
      bool stopped = false;
      try {
        if (spin) {
          SpinOnKeyPressed();
        } else {
          while (!KeyPressed()) {
          }
        }
      } catch (const StopRequest&) {
        stopped = true;
      }
      SetStopTime(0);
      SetDisplayBackend(nullptr);
      return std::tuple(EmulatedSeconds(), display.presentedAt, stopped);
    };
    const auto plain = run(false);
    const auto spun = run(true);
    EXPECT_EQ(std::get<0>(spun), std::get<0>(plain));
    EXPECT_EQ(std::get<1>(spun), std::get<1>(plain));
    EXPECT_EQ(std::get<2>(spun), c.stopUs != 0);
    EXPECT_EQ(std::get<2>(plain), c.stopUs != 0);
  }
}

TEST_F(ClockTest, StopTimeEndsTheRunExactlyThere) {
  CountingDisplay display;
  SetDisplayBackend(&display);
  ResetClock(0, SpeedClass::Pc386);
  SetStopTime(500'000);
  EXPECT_THROW(Delay(2000), StopRequest);
  EXPECT_EQ(EmulatedMicros(), 500'000u);
  // Retraces up to the stop time were still shown; none after it.
  EXPECT_EQ(display.presentedAt.size(), 34u);
  SetStopTime(0);
  EXPECT_NO_THROW(Delay(10));
}

TEST_F(ClockTest, TimeOfDayRunsFromTheStartTimeAndWrapsAtMidnight) {
  ResetClock(8'639'990, SpeedClass::Pc386);  // 23:59:59.90
  EXPECT_EQ(TimeOfDayCs(), 8'639'990u);
  Delay(50);
  EXPECT_EQ(TimeOfDayCs(), 8'639'995u);
  Delay(200);
  EXPECT_EQ(TimeOfDayCs(), 15u);
}

// A small drawing run that reads the clock's random seed and a key script: its frames must come
// out the same every time.
std::vector<std::vector<uint8_t>> RecordRun() {
  SelectMachine(DefaultMachine());
  ResetKeyboard();
  HeadlessDisplay display;
  std::vector<std::vector<uint8_t>> frames;
  display.SetFrameSink([&frames](const FrameView& frame, uint64_t /*emulatedUs*/) {
    std::vector<uint8_t> bytes(frame.pixels, frame.pixels + frame.width * frame.height);
    bytes.insert(bytes.end(), frame.palette.colors.begin(), frame.palette.colors.end());
    frames.push_back(std::move(bytes));
  });
  display.SetKeyScript({{300'000, PcKey{'a', 0}}, {700'000, PcKey{'b', 0}}});
  SetDisplayBackend(&display);
  ResetClock(123'456, SpeedClass::Pc386);
  int16_t driver = kDriverEga;
  int16_t mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  Randomize();
  for (int round = 0; round < 2; ++round) {
    while (!KeyPressed()) {
      SetColor(static_cast<uint16_t>(Random(15) + 1));
      Line(static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)),
           static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)));
      SetPalette(static_cast<int>(Random(16)), static_cast<int>(Random(64)));
    }
    (void)ReadKey();
  }
  SetDisplayBackend(nullptr);
  return frames;
}

TEST_F(ClockTest, SameStartSeedAndKeysGiveTheSameFramesBitForBit) {
  const auto first = RecordRun();
  const auto second = RecordRun();
  ASSERT_GT(first.size(), 40u);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(first[i], second[i]) << "frame " << i;
  }
  EXPECT_NE(first.front(), first.back());
}

TEST_F(ClockTest, AKeyReachesTheScreenWithinTwoRetraces) {
  const uint64_t periodUs = 1'000'000 / 70;
  for (const uint64_t keyUs : {uint64_t{100'000}, uint64_t{100'001}, uint64_t{257'777}}) {
    SCOPED_TRACE(keyUs);
    ResetKeyboard();
    HeadlessDisplay display;
    uint64_t shownUs = 0;
    display.SetFrameSink([&shownUs](const FrameView& frame, uint64_t emulatedUs) {
      if (shownUs == 0 && frame.pixels[100 * frame.width + 100] == 14) shownUs = emulatedUs;
    });
    display.SetKeyScript({{keyUs, PcKey{'k', 0}}});
    SetDisplayBackend(&display);
    ResetClock(0, SpeedClass::Pc386);
    ClearDevice();
    // An effect's loop: a little drawing between polls, then its answer to the key.
    while (!KeyPressed()) PutPixel(static_cast<int16_t>(Random(640)), 300, 1);
    (void)ReadKey();
    SetFillStyle(kSolidFill, 14);
    Bar(50, 50, 150, 150);
    Delay(100);
    SetDisplayBackend(nullptr);
    ASSERT_NE(shownUs, 0u);
    EXPECT_LE(shownUs, keyUs + 2 * periodUs);
  }
}

}  // namespace
}  // namespace lumo
