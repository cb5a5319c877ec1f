// The five sequences of LUMO87.OVR, loaded through the overlay manager and run on the headless
// machine: what they leave for the rest of the show, their two resolutions, and Esc.
#include <gtest/gtest.h>

#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/startup.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/overlay.h"
#include "show/show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using testing::HarnessOptions;
using testing::KeyAt;
using testing::kSecond;
using testing::RunResult;
using testing::ShowHarness;

// The overlaid sequences are run here as the show would call them, against scripted keys and
// emulated time. The fixture loads the module before each test and closes it afterwards, since the
// sequences can only be called while it is loaded. A test builds a ShowHarness from Options, calls
// a sequence inside Run, and captures kernel state there into locals that are checked during or
// after the run.
class OverlaySequences : public ::testing::Test {
 protected:
  void SetUp() override {
    OvrInit("LUMO87.OVR");
    ASSERT_EQ(OvrResult(), kOverlayOk);
  }
  void TearDown() override { OvrClose(); }

  static HarnessOptions Options(std::string machine, std::vector<ScriptedKey> keys) {
    HarnessOptions options;
    options.machine = std::move(machine);
    options.startTimeOfDayCs = 777;
    options.keys = std::move(keys);
    options.holdUs = 0;
    // A limit in emulated time, so a sequence that never gets the key it waits for ends the run
    // instead of hanging the test.
    options.stopAfterUs = 600 * kSecond;
    return options;
  }
};

TEST_F(OverlaySequences, OpeningSequenceSetsNoCoprocessorFromTheMachine) {
  const std::pair<const char*, uint8_t> cases[] = {{"vga", 0}, {"pc8088", 1}, {"286-287", 0}};
  for (const auto& [machine, expected] : cases) {
    SCOPED_TRACE(machine);
    ShowHarness harness(Options(machine, {KeyAt(1 * kSecond, ' '), KeyAt(2 * kSecond, ' ')}));
    ViewPortType viewport;
    const RunResult result = harness.Run([&] {
      // 7 is neither expected value, so a sequence that left the variable untouched would fail for
      // all three machines.
      NoCoprocessor = 7;  // anything: the probe must decide
      OpeningSequence();
      GetViewSettings(viewport);
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(NoCoprocessor, expected);
    EXPECT_EQ(FixedCaptionColour, 0);
    EXPECT_EQ(GetMaxY(), 349) << "returns in 640x350";
    EXPECT_EQ(viewport.x1, 0);
    EXPECT_EQ(viewport.y2, 349) << "leaves the full screen for the opening picture";
    PaletteType palette;
    GetPalette(palette);
    EXPECT_EQ(palette, SavedPalette);
  }
}

// The emulated time one of the plot sequences takes, with each plot's key pressed as soon as it
// is waited for: that is, the time its drawing takes.
uint64_t PlotTime(void (*sequence)(), uint8_t noCoprocessor, uint8_t hires) {
  HarnessOptions options;
  options.machine = "vga";
  options.holdUs = 1000;
  options.stopAfterUs = 900 * kSecond;
  ShowHarness harness(options);
  uint64_t drawUs = 0;
  harness.Run([&] {
    NoCoprocessor = noCoprocessor;
    HiresPlots = hires;
    // The clock is read inside the run, on both sides of the call, so the harness's own start-up
    // does not count towards the drawing time.
    const uint64_t start = EmulatedMicros();
    sequence();
    drawUs = EmulatedMicros() - start;
  });
  return drawUs;
}

TEST_F(OverlaySequences, LowResolutionPlotsDrawSeveralTimesFaster) {
  struct Case {
    const char* name;
    void (*sequence)();
  };
  for (const Case& c : {Case{"quadrics", QuadricSurfacePlots}, Case{"fractals", FractalPlots}}) {
    SCOPED_TRACE(c.name);
    // With NoCoprocessor at 0 the plots are fine whatever HiresPlots says, so the first two times
    // must be equal. Only the third call, with NoCoprocessor at 1 and HiresPlots at 0, draws
    // coarsely.
    const uint64_t fine = PlotTime(c.sequence, 0, 0);
    const uint64_t askedForFine = PlotTime(c.sequence, 0, 1);
    const uint64_t coarse = PlotTime(c.sequence, 1, 0);
    EXPECT_EQ(fine, askedForFine);
    // The margin is strict: if the coarse plots took 10 emulated seconds, the fine ones would have
    // to take more than 30.
    EXPECT_GT(fine, 3 * coarse);
  }
}

TEST_F(OverlaySequences, HummingbirdsLeaveTheirKeyAndTheShowReinitialisesMode1) {
  ShowHarness harness(Options("vga", {KeyAt(3 * kSecond, 'k')}));
  bool keyWaiting = false;
  uint8_t key = 0;
  int16_t maxYDuring = 0;
  PaletteType after;
  PaletteType defaults;
  harness.Run([&] {
    // Moves entry 3 away from its default, so the later comparison with the default palette shows
    // that InitGraph really reset it.
    SetPalette(3, 9);
    HummingbirdAnimation();
    // Must be read before InitGraph, which changes the height from 200 lines to 350.
    maxYDuring = GetMaxY();
    // KeyPressed only looks at the key. It is left in the buffer across InitGraph and taken by
    // ReadKey at the end, which shows that neither the animation nor the mode change consumes it.
    keyWaiting = KeyPressed();
    int16_t driver = kDriverEga;
    int16_t mode = kEgaHighMode;
    InitGraph(driver, mode, "");
    GetPalette(after);
    GetDefaultPalette(defaults);
    key = ReadKey();
  });
  EXPECT_EQ(maxYDuring, 199) << "four pages of 640x200";
  EXPECT_TRUE(keyWaiting);
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(GetMaxY(), 349);
  EXPECT_EQ(after, defaults);
}

TEST_F(OverlaySequences, TheHummingbirdPagesDiffer) {
  ShowHarness harness(Options("vga", {KeyAt(2 * kSecond, ' ')}));
  std::vector<testing::Snapshot> pages;
  harness.Run([&] {
    HummingbirdAnimation();
    for (uint16_t page = 0; page < 4; ++page) {
      // Screen captures what is being displayed, so each page has to be made visible before its
      // snapshot is taken.
      SetVisualPage(page);
      pages.push_back(ShowHarness::Screen());
    }
  });
  ASSERT_EQ(pages.size(), 4u);
  // Every later page is compared with page 0 only; two later pages that matched each other would
  // still pass.
  for (size_t i = 1; i < pages.size(); ++i) {
    EXPECT_NE(pages[i].pixels, pages[0].pixels) << "page " << i << " shows the wing elsewhere";
  }
}

TEST_F(OverlaySequences, EveryKeyWaitTakesEscAsQuit) {
  struct Case {
    const char* name;
    void (*sequence)();
  };
  const Case cases[] = {{"opening", OpeningSequence},
                        {"quadrics", QuadricSurfacePlots},
                        {"fractals", FractalPlots},
                        {"fern", LastOverlaidSequence}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Esc is the only key in the script, so each sequence sits at a key wait until 40 seconds and
    // the quit is taken there.
    HarnessOptions options = Options("vga", {KeyAt(40 * kSecond, kEscKey)});
    ShowHarness harness(options);
    bool returned = false;
    const RunResult result = harness.Run([&] {
      c.sequence();
      returned = true;
    });
    // Quitting ends the run from inside the sequence, so the assignment after the call is never
    // reached. The exit code of 0 and the clear stopped flag tell this apart from an error and
    // from running into the time limit.
    EXPECT_FALSE(returned);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stopped);
  }
}

}  // namespace
}  // namespace lumo
