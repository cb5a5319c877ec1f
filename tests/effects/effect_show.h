// Helpers for the effect tests that run effects in-process on the headless machine: the key
// scripts each family of tests starts from, one effect run from a fixed seed, and what the tests
// read from the frames they take.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/globals.h"
#include "host/png_image.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/events.h"
#include "tests/support/show_harness.h"

namespace lumo::effect_show {

// ---- Key scripts ----
// Each family keeps the time of day its expected pictures and generator draws were taken at.

// The curve effects: fractal web, palette painting, recursive patterns, worm, wriggling mass and
// wave forms.
namespace curves {

inline testing::HarnessOptions WithKeys(const std::string& keys,
                                        uint64_t firstUs = testing::kSecond,
                                        uint64_t gapUs = testing::kSecond) {
  testing::HarnessOptions options;
  options.startTimeOfDayCs = 4321;
  options.keys = testing::KeysAt(firstUs, gapUs, keys);
  return options;
}

}  // namespace curves

// The ellipse and circle pictures, and the bars, swirl, orb and circular motion shown with them.
namespace ellipses {

inline testing::HarnessOptions WithKeys(const std::string& keys,
                                        uint64_t firstUs = 2 * testing::kSecond,
                                        uint64_t gapUs = testing::kSecond) {
  testing::HarnessOptions options;
  options.startTimeOfDayCs = 2468;
  options.keys = testing::KeysAt(firstUs, gapUs, keys);
  options.stopAfterUs = 40 * testing::kSecond;  // a safety net: every run here ends on its keys
  return options;
}

}  // namespace ellipses

// The rectangle and pattern effects: rectangles with move and XOR, rotating rectangles and the
// patterns on 3D bars.
namespace rectangles {

inline testing::HarnessOptions Options(std::vector<ScriptedKey> keys, uint64_t holdUs = 0) {
  testing::HarnessOptions options;
  options.startTimeOfDayCs = 271828;
  options.keys = std::move(keys);
  options.holdUs = holdUs;
  options.stopAfterUs = 60 * testing::kSecond;  // a safety net; every run here ends long before
  return options;
}

}  // namespace rectangles

// ---- One effect from a fixed seed ----

inline constexpr uint64_t kMs = 1000;
inline constexpr int32_t kSeed = 20240601;
inline constexpr uint8_t kSpace = ' ';

struct EffectRun {
  testing::RunResult result;
  bool returned = false;  // the effect came back to its caller
  bool keyLeft = false;   // a key was still waiting after it returned
  PaletteType paletteAfter;
  PaletteType saved;
  FillSettingsType fillAfter;
  int32_t seedAfter = 0;
};

// Runs one effect with the generator at kSeed and the given keys.
inline EffectRun RunEffect(const std::function<void()>& effect, std::vector<ScriptedKey> keys,
                           int32_t seed = kSeed) {
  testing::HarnessOptions options;
  options.keys = std::move(keys);
  EffectRun run;
  testing::ShowHarness harness(options);
  run.result = harness.Run([&] {
    SetRandSeed(seed);
    run.saved = SavedPalette;
    effect();
    run.returned = true;
    run.keyLeft = KeyPressed();
    GetPalette(run.paletteAfter);
    GetFillSettings(run.fillAfter);
    run.seedAfter = GetRandSeed();
  });
  return run;
}

inline std::vector<uint8_t> KeysRead(const testing::RunResult& result) {
  std::vector<uint8_t> keys;
  for (const ShowEvent& event : result.events) {
    if (event.kind == EventKind::KeyRead) keys.push_back(event.key);
  }
  return keys;
}

// The index of the last event of a kind, or -1.
inline int LastEvent(const testing::RunResult& result, EventKind kind) {
  for (size_t k = result.events.size(); k-- > 0;) {
    if (result.events[k].kind == kind) return static_cast<int>(k);
  }
  return -1;
}

// ---- The frames ----

inline uint8_t AreaPixel(const testing::Snapshot& frame, int x, int y) {
  return frame.PixelAt(testing::kAreaX + x, testing::kAreaY + y);
}

inline int LitPixels(const testing::Snapshot& frame) {
  int lit = 0;
  for (const uint8_t p : frame.pixels) lit += p != 0;
  return lit;
}

inline int CountColour(const testing::Snapshot& frame, int x1, int y1, int x2, int y2,
                       uint8_t colour) {
  int count = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) count += frame.PixelAt(x, y) == colour;
  return count;
}

// With LUMO_TEST_FRAMES_DIR set, writes a frame there as a PNG, so the pictures can be looked at.
inline void MaybeWriteFrame(const std::string& name, const testing::Snapshot& frame) {
  const char* dir = std::getenv("LUMO_TEST_FRAMES_DIR");
  if (dir == nullptr || frame.pixels.empty()) return;
  const FrameView view{frame.pixels.data(), frame.width, frame.height, frame.palette};
  const Status written = WritePng(std::string(dir) + "/" + name + ".png", view, true);
  EXPECT_TRUE(written) << written.error();
}

inline void MaybeWriteFrames(const std::string& name, const testing::RunResult& result) {
  for (size_t n = 0; n < result.keyReadFrames.size(); ++n)
    MaybeWriteFrame(name + "-" + std::to_string(n), result.keyReadFrames[n]);
}

}  // namespace lumo::effect_show
