// Two runs at once: each thread that runs a show has its own kernel, clock, key buffer, console
// and framework values, so shows on two threads draw exactly what each draws alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/run_session.h"
#include "host/headless_display.h"
#include "pc/machine.h"
#include "pc/overlay.h"
#include "show/show.h"

namespace lumo {
namespace {

constexpr uint64_t kSecond = 1'000'000;

struct Retrace {
  uint64_t atUs = 0;
  uint64_t digest = 0;
  bool operator==(const Retrace&) const = default;
};

struct Trace {
  std::vector<Retrace> retraces;
  std::vector<int> items;  // the step numbers in the order the show began them
  int exitCode = -1;
};

uint64_t Digest(const FrameView& frame) {
  uint64_t h = 1469598103934665603ull;
  const size_t size = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, frame.pixels + i, 8);
    h = (h ^ word) * 1099511628211ull;
  }
  for (uint8_t c : frame.palette.colors) h = (h ^ c) * 1099511628211ull;
  return h;
}

class ItemRecorder : public EventSink {
 public:
  explicit ItemRecorder(std::vector<int>& items) : items_(items) {}
  void OnEvent(const ShowEvent& event) override {
    if (event.kind == EventKind::Item) items_.push_back(event.code);
  }

 private:
  std::vector<int>& items_;
};

// The first `seconds` of the show on one machine, the digest of every retrace that changed the
// picture kept (640-pixel rows are whole words).
Trace RunShow(const std::string& machineName, uint64_t holdUs, uint64_t seconds) {
  Trace trace;
  HeadlessDisplay display;
  display.SetHoldMicros(holdUs);
  display.SetFrameSink([&trace](const FrameView& frame, uint64_t emulatedUs) {
    const uint64_t digest = Digest(frame);
    if (trace.retraces.empty() || trace.retraces.back().digest != digest) {
      trace.retraces.push_back({emulatedUs, digest});
    }
  });
  ItemRecorder items(trace.items);
  RunSettings settings;
  settings.machine = *FindMachine(machineName);
  settings.startTimeOfDayCs = 1234;
  settings.display = &display;
  settings.events = &items;
  settings.stopAfterUs = seconds * kSecond;
  {
    RunSession session(settings);
    trace.exitCode = session.Run(ShowSequence).exitCode;
  }
  OvrClose();
  return trace;
}

struct Pair {
  const char* left;
  const char* right;
  uint64_t leftHoldUs;
  uint64_t rightHoldUs;
};

class RunThreads : public ::testing::TestWithParam<Pair> {};

TEST_P(RunThreads, EachDrawsWhatItDrawsAlone) {
  const Pair pair = GetParam();
  constexpr uint64_t kSeconds = 90;
  const Trace leftAlone = RunShow(pair.left, pair.leftHoldUs, kSeconds);
  const Trace rightAlone = RunShow(pair.right, pair.rightHoldUs, kSeconds);
  Trace left, right;
  std::thread leftThread([&] { left = RunShow(pair.left, pair.leftHoldUs, kSeconds); });
  std::thread rightThread([&] { right = RunShow(pair.right, pair.rightHoldUs, kSeconds); });
  leftThread.join();
  rightThread.join();
  ASSERT_GT(leftAlone.retraces.size(), 100u);
  EXPECT_GT(leftAlone.items.size(), 3u);
  EXPECT_EQ(left.retraces, leftAlone.retraces);
  EXPECT_EQ(right.retraces, rightAlone.retraces);
  EXPECT_EQ(left.items, leftAlone.items);
  EXPECT_EQ(right.items, rightAlone.items);
}

INSTANTIATE_TEST_SUITE_P(Machines, RunThreads,
                         ::testing::Values(Pair{"vga", "pc8088", 2 * kSecond, 2 * kSecond},
                                           Pair{"ega128", "286-none", 2 * kSecond, 5 * kSecond},
                                           Pair{"vga", "vga", 2 * kSecond, 3 * kSecond}));

// A run on a thread leaves the thread that started it as it found it.
TEST(RunThreads, LeaveTheStartingThreadAlone) {
  const Trace before = RunShow("vga", 2 * kSecond, 20);
  std::thread([] { RunShow("pc8088", kSecond, 20); }).join();
  EXPECT_EQ(RunShow("vga", 2 * kSecond, 20).retraces, before.retraces);
}

}  // namespace
}  // namespace lumo
