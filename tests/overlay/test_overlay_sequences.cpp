// The five sequences of LUMO87.OVR, loaded through the overlay manager and run on the headless
// machine: what they leave for the rest of the show, their two resolutions, and Esc.
#include <gtest/gtest.h>

#include <set>

#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/startup.h"
#include "host/headless_display.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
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

// The titles that fade in pass through their own colour's dim shades: every shade on the way
// keeps a channel dimmer than another wherever the final colour does, so none is a grey.
TEST_F(OverlaySequences, OpeningTitlesFadeThroughTheirOwnShades) {
  ShowHarness harness(Options("vga", {KeyAt(20 * kSecond, ' '), KeyAt(21 * kSecond, ' ')}));
  std::vector<PaletteType> palettes;
  harness.Run([&] {
    auto* display = dynamic_cast<HeadlessDisplay*>(CurrentDisplayBackend());
    ASSERT_NE(display, nullptr);
    display->SetFrameSink(
        [&](const FrameView& frame, uint64_t) { palettes.push_back(frame.palette); });
    OpeningSequence();
  });
  auto level = [](uint8_t colour, int channel) {
    return ((colour >> channel) & 1) * 2 + ((colour >> (channel + 3)) & 1);
  };
  for (const uint16_t entry : {uint16_t{13}, uint16_t{10}}) {
    SCOPED_TRACE(entry);
    const uint8_t target = SavedPalette.colors[entry];
    std::set<uint8_t> seen;
    for (const PaletteType& palette : palettes) seen.insert(palette.colors[entry]);
    EXPECT_GE(seen.size(), 3u) << "black, at least one dim shade, the colour";
    for (const uint8_t shade : seen) {
      SCOPED_TRACE(static_cast<int>(shade));
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
          if (shade != 0 && level(target, a) < level(target, b)) {
            EXPECT_LT(level(shade, a), level(shade, b));
          }
        }
        EXPECT_LE(level(shade, a), level(target, a));
      }
    }
  }
}

// The emulated time one of the plot sequences takes, with each plot's key pressed as soon as it
// is waited for (keys pressed while a plot draws are discarded): that is, the time its drawing
// takes.
uint64_t PlotTime(void (*sequence)(), const char* machine, uint8_t noCoprocessor, uint8_t hires) {
  HarnessOptions options;
  options.machine = machine;
  options.holdUs = 1000;
  options.stopAfterUs = 3600 * kSecond;
  ShowHarness harness(options);
  uint64_t drawUs = 0;
  harness.Run([&] {
    NoCoprocessor = noCoprocessor;
    HiresPlots = hires;
    const uint64_t start = EmulatedMicros();
    sequence();
    drawUs = EmulatedMicros() - start;
  });
  return drawUs;
}

struct PlotSequence {
  const char* name;
  void (*sequence)();
};
const PlotSequence kPlotSequences[] = {{"quadrics", QuadricSurfacePlots},
                                       {"fractals", FractalPlots}};

// The card's premise: without a coprocessor the fine plots are much slower than with one on the
// same processor and the coarse ones make up for much of that; with one, the answer changes
// nothing.
TEST_F(OverlaySequences, PlotCostFollowsTheCoprocessor) {
  for (const PlotSequence& c : kPlotSequences) {
    SCOPED_TRACE(c.name);
    const uint64_t with287 = PlotTime(c.sequence, "286-287", 0, 0);
    const uint64_t askedFor287 = PlotTime(c.sequence, "286-287", 0, 1);
    const uint64_t fineWithout = PlotTime(c.sequence, "286-none", 0, 1);
    const uint64_t coarseWithout = PlotTime(c.sequence, "286-none", 1, 0);
    EXPECT_EQ(with287, askedFor287);
    EXPECT_GT(fineWithout, 3 * with287);
    EXPECT_GT(fineWithout, 4 * coarseWithout);
  }
}

// The processor's speed scales the plots too, and the default machine keeps each plot within
// about six seconds (six quadric plots; three fractal plots, the last a dive of a few frames).
TEST_F(OverlaySequences, PlotCostFollowsTheProcessor) {
  const std::pair<PlotSequence, uint64_t> cases[] = {{kPlotSequences[0], 6 * 6 * kSecond},
                                                     {kPlotSequences[1], 3 * 7 * kSecond}};
  for (const auto& [c, limitUs] : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t at386 = PlotTime(c.sequence, "vga", 0, 0);
    const uint64_t at286 = PlotTime(c.sequence, "286-287", 0, 0);
    EXPECT_GT(at286, 2 * at386);
    EXPECT_LT(at386, limitUs);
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
    SetPalette(3, 9);
    HummingbirdAnimation();
    maxYDuring = GetMaxY();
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
      SetVisualPage(page);
      pages.push_back(ShowHarness::Screen());
    }
  });
  ASSERT_EQ(pages.size(), 4u);
  for (size_t i = 1; i < pages.size(); ++i) {
    EXPECT_NE(pages[i].pixels, pages[0].pixels) << "page " << i << " shows the wing elsewhere";
  }
}

// The pages flip at most once a retrace, so the monitor shows every page of the wing beat in turn:
// each frame it shows is the page before or after the last one in the back-and-forth order.
TEST_F(OverlaySequences, TheHummingbirdPagesFollowEachOtherFrameByFrame) {
  ShowHarness harness(Options("ega256", {KeyAt(2 * kSecond, ' ')}));
  std::vector<std::vector<uint8_t>> shown;
  std::vector<std::vector<uint8_t>> pages;
  harness.Run([&] {
    auto* display = dynamic_cast<HeadlessDisplay*>(CurrentDisplayBackend());
    ASSERT_NE(display, nullptr);
    display->SetFrameSink([&](const FrameView& frame, uint64_t) {
      if (frame.height != 200) return;
      shown.emplace_back(frame.pixels, frame.pixels + frame.width * frame.height);
    });
    HummingbirdAnimation();
    display->SetFrameSink(nullptr);
    for (uint16_t page = 0; page < 4; ++page) {
      SetVisualPage(page);
      pages.push_back(ShowHarness::Screen().pixels);
    }
  });
  ASSERT_EQ(pages.size(), 4u);
  std::vector<int> order;
  for (const std::vector<uint8_t>& frame : shown) {
    const auto page = std::find(pages.begin(), pages.end(), frame);
    if (page != pages.end()) order.push_back(static_cast<int>(page - pages.begin()));
  }
  // Page 0 stays on screen while the pages are drawn; the flipping starts after that.
  size_t first = 1;
  while (first < order.size() && order[first] == order[0]) ++first;
  ASSERT_GT(order.size() - first, 60u) << "about a second and a half of flipping at 60 Hz";
  for (size_t i = first; i < order.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::abs(order[i] - order[i - 1]), 1) << "no page skipped or held";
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
    HarnessOptions options = Options("vga", {KeyAt(40 * kSecond, kEscKey)});
    ShowHarness harness(options);
    bool returned = false;
    const RunResult result = harness.Run([&] {
      c.sequence();
      returned = true;
    });
    EXPECT_FALSE(returned);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stopped);
  }
}

// A key pressed while a plot draws is looked at between its lines: Esc ends the program there
// and then, any other key is thrown away and the plot carries on to its own key wait.
TEST_F(OverlaySequences, PlotsLookAtKeysBetweenTheirLines) {
  struct Case {
    const char* name;
    void (*sequence)();
    const char* machine;
  };
  const Case cases[] = {{"quadrics", QuadricSurfacePlots, "vga"},
                        {"fractals", FractalPlots, "vga"},
                        {"quadrics without a coprocessor", QuadricSurfacePlots, "286-none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t pressUs = 200'000;
    {
      ShowHarness harness(Options(c.machine, {KeyAt(pressUs, kEscKey)}));
      const RunResult result = harness.Run([&] {
        NoCoprocessor = 0;
        HiresPlots = 1;
        c.sequence();
      });
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_FALSE(result.stopped);
      EXPECT_EQ(result.Captions().size(), 1u) << "Esc ends the first plot";
      EXPECT_LT(result.endUs, pressUs + 100'000) << "and ends it at once";
    }
    {
      HarnessOptions options = Options(c.machine, {KeyAt(pressUs, 'x'), KeyAt(pressUs, 'y')});
      options.stopAfterUs = 20 * kSecond;
      ShowHarness harness(options);
      const RunResult result = harness.Run([&] {
        NoCoprocessor = 0;
        HiresPlots = 1;
        c.sequence();
      });
      EXPECT_TRUE(result.stopped) << "the plot waits for a key of its own";
      EXPECT_EQ(result.Captions().size(), 1u) << "the discarded keys do not end the plot";
      EXPECT_EQ(result.Count(EventKind::KeyRead), 1) << "the first key read, the second flushed";
    }
  }
}

}  // namespace
}  // namespace lumo
