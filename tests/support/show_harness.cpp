// The test harness: one in-process run of a piece of the show on the headless machine. Every run
// starts from the same state (machine, clock, keyboard, framework globals, graphics), records the
// show events with the frame on screen at each key read, and puts the process-wide hooks back
// when it ends, so tests can follow one another in one program.
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/run_session.h"
#include "framework/screen.h"
#include "framework/startup.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "show/show.h"

namespace lumo::testing {

namespace {

// Runs a body against the emulated machine and gathers what happened into a RunResult. Run builds
// a display, a recorder and settings for the one call and hands them to a RunSession; events,
// frames and console lines arrive while the body runs, the outcome and end time afterwards.
// RunItem and InCaptionFrame are thin wrappers that put their own steps around the caller's body.
// A machine name that is not found falls back to the default profile.
const MachineProfile& MachineNamed(const std::string& name) {
  const MachineProfile* machine = FindMachine(name);
  return machine != nullptr ? *machine : DefaultMachine();
}

class Recorder : public EventSink {
 public:
  explicit Recorder(RunResult& result) : result_(result) {}
  void OnEvent(const ShowEvent& event) override {
    // One frame is stored for each KeyRead event, so the nth entry of keyReadFrames belongs to the
    // nth KeyRead in events.
    if (event.kind == EventKind::KeyRead) result_.keyReadFrames.push_back(ShowHarness::Screen());
    result_.events.push_back(event);
  }

 private:
  RunResult& result_;
};

}  // namespace

std::vector<std::string> RunResult::Captions() const {
  std::vector<std::string> captions;
  for (const ShowEvent& event : events) {
    if (event.kind == EventKind::Caption) captions.push_back(event.text);
  }
  return captions;
}

int RunResult::Count(EventKind kind) const {
  int count = 0;
  for (const ShowEvent& event : events) count += event.kind == kind ? 1 : 0;
  return count;
}

// KeysAt(1000, 500, "ab") schedules 'a' at 1000 and 'b' at 1500 microseconds, both with scan code
// 0.
std::vector<ScriptedKey> KeysAt(uint64_t firstUs, uint64_t gapUs, const std::string& keys) {
  std::vector<ScriptedKey> script;
  uint64_t at = firstUs;
  for (char c : keys) {
    script.push_back(KeyAt(at, static_cast<uint8_t>(c)));
    at += gapUs;
  }
  return script;
}

ScriptedKey KeyAt(uint64_t atUs, uint8_t ascii, uint8_t scan) {
  ScriptedKey key;
  key.atUs = atUs;
  key.key = PcKey{ascii, scan};
  return key;
}

ShowHarness::ShowHarness(HarnessOptions options) : options_(std::move(options)) {
  // Selecting here as well as in Run's settings lets a test use the machine between construction
  // and the run.
  SelectMachine(MachineNamed(options_.machine));
}

ShowHarness::~ShowHarness() = default;

RunResult ShowHarness::Run(const std::function<void()>& body) {
  RunResult result;
  // The settings hold plain pointers to the display, the recorder and the result's lines, so these
  // are declared before the session and outlive it.
  HeadlessDisplay display;
  display.SetKeyScript(options_.keys);
  display.SetHoldMicros(options_.holdUs);
  Recorder recorder(result);

  RunSettings settings;
  settings.machine = MachineNamed(options_.machine);
  settings.startTimeOfDayCs = options_.startTimeOfDayCs;
  settings.display = &display;
  settings.events = &recorder;
  settings.stopAfterUs = options_.stopAfterUs;
  settings.consoleLines = &result.consoleLines;
  RunSession session(settings);
  const RunOutcome outcome = session.Run([&] {
    // Graphics come up inside the session's body, so this step runs under the session's settings
    // and a halt in it ends the run like one in the body.
    if (options_.startGraphics) EnterGraphics();
    body();
  });
  result.exitCode = outcome.exitCode;
  result.stopped = outcome.stopped;
  result.endUs = EmulatedMicros();
  return result;
}

Snapshot ShowHarness::Screen() {
  const FrameView frame = VisibleFrame();
  Snapshot shot;
  shot.width = frame.width;
  shot.height = frame.height;
  shot.palette = frame.palette;
  // A missing or empty frame leaves `pixels` empty, and PixelAt must not be called on it.
  // Otherwise the pixels are copied, since the view shows the live screen; rows are taken as
  // exactly `width` bytes apart.
  if (frame.pixels != nullptr && frame.width > 0 && frame.height > 0) {
    const auto count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    shot.pixels.assign(frame.pixels, frame.pixels + count);
  }
  return shot;
}

ItemEnding RunItem(const HarnessOptions& options, const std::function<void()>& item) {
  ItemEnding ending;
  ShowHarness harness(options);
  ending.result = harness.Run([&] {
    item();
    // A halt inside the item unwinds past these two lines, which leaves both flags false.
    ending.returned = true;
    ending.keyLeft = KeyPressed();
  });
  return ending;
}

void InCaptionFrame(const std::function<void()>& body) {
  HarnessOptions options;
  options.startTimeOfDayCs = 1234;
  ShowHarness harness(options);
  const RunResult result = harness.Run([&] {
    ShowCaption("TEST");
    body();
  });
  // Checked outside the body, so a body that halts early is still tested.
  EXPECT_EQ(result.exitCode, 0);
}

}  // namespace lumo::testing
