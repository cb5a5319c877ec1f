// Runs pieces of the show in-process on the headless machine, as the tests need them.
//
// A harness selects a machine profile, resets the clock with a fixed time of day, installs a
// headless display with a key script, and brings graphics up the way start-up does (the globals,
// mode 1, the saved palette, the random seed). Run() executes a body the way the program runs
// (Halt unwinds to it) and records every show event with the frame on screen at each key read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/headless_display.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/events.h"

namespace lumo::testing {

inline constexpr uint64_t kSecond = 1'000'000;  // of emulated time, in microseconds
// The drawing area's origin on the screen: one pixel inside the frame below the caption band.
inline constexpr int kAreaX = 1;
inline constexpr int kAreaY = 14;

struct HarnessOptions {
  std::string machine = "vga";
  uint32_t startTimeOfDayCs = 0;  // what Randomize reads at the start
  std::vector<ScriptedKey> keys;  // keys at emulated times
  uint64_t holdUs = 0;            // auto-advance (Space) after this long without a key
  uint64_t stopAfterUs = 0;       // 0: run until the body returns or halts
  bool startGraphics = true;      // bring graphics up like start-up before the body runs
};

struct Snapshot {
  std::vector<uint8_t> pixels;  // 640 x height palette indices
  int width = 0;
  int height = 0;
  PaletteType palette;
  uint8_t PixelAt(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

struct RunResult {
  int exitCode = 0;
  bool stopped = false;  // the stop time ended the run
  std::vector<ShowEvent> events;
  std::vector<Snapshot> keyReadFrames;  // the visible frame just before each key read
  std::vector<std::string> consoleLines;
  uint64_t endUs = 0;
  std::vector<std::string> Captions() const;
  int Count(EventKind kind) const;
};

// Keys pressed one after another, `gapUs` apart, starting at `firstUs`.
std::vector<ScriptedKey> KeysAt(uint64_t firstUs, uint64_t gapUs, const std::string& keys);
ScriptedKey KeyAt(uint64_t atUs, uint8_t ascii, uint8_t scan = 0);

// How a show item ended: its run, whether it came back to its caller, and whether it left a key
// waiting in the buffer when it did.
struct ItemEnding {
  RunResult result;
  bool returned = false;
  bool keyLeft = false;
};
ItemEnding RunItem(const HarnessOptions& options, const std::function<void()>& item);

// Runs a body with graphics up and the drawing area of a caption frame in force, from the time of
// day 12.34 s, and expects it to end with exit code 0.
void InCaptionFrame(const std::function<void()>& body);

class ShowHarness {
 public:
  explicit ShowHarness(HarnessOptions options = {});
  ~ShowHarness();
  RunResult Run(const std::function<void()>& body);
  // The frame on screen now.
  static Snapshot Screen();

 private:
  HarnessOptions options_;
};

}  // namespace lumo::testing
