// The opening sequence: the four titles of the show, then a report of the machine it runs on.
//
// Between two palette-cycled bars and over a field of stars, each title grows out of the middle
// of the screen, size by size, or fades in through its colour's own dim shades, and stands for a
// moment and a half; a curtain then wipes the titles away. A key skips to the report and Esc
// ends the program. The report runs the
// processor and expanded-memory probes, which is what tells the plot cards later whether a
// coprocessor is present. It hands the screen back in 640x350 mode with the saved palette and the
// full-screen viewport, where the opening picture draws next.
#include <array>
#include <string>

#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/probes.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "overlay/sequences.h"
#include "pc/console.h"

namespace lumo::overlay {

namespace {

// How long each title stands once it is drawn.
constexpr uint16_t kTitleHoldMs = 1500;
// The bars cycle the six colours no title uses, one step every three pauses of 20 ms.
constexpr uint16_t kFirstBarColour = 1;
constexpr uint16_t kBarColours = 6;
constexpr int kPausesPerBarStep = 3;
constexpr int16_t kStripeWidth = 8;
constexpr int kStars = 140;

struct Opening {
  int16_t mid = static_cast<int16_t>(GetMaxX() / 2);
  bool skipped = false;
  int pauses = 0;
  uint16_t barShift = 0;

  // Stops the titles at the first key; Esc there ends the program.
  bool KeyEndsTitles() {
    if (!skipped && KeyPressed()) {
      CheckQuitKey();
      skipped = true;
    }
    return skipped;
  }

  void CycleBars() {
    if (++pauses % kPausesPerBarStep != 0) return;
    barShift = static_cast<uint16_t>((barShift + 1) % kBarColours);
    for (uint16_t i = 0; i < kBarColours; ++i) {
      const uint16_t from = static_cast<uint16_t>(kFirstBarColour + (i + barShift) % kBarColours);
      SetPalette(kFirstBarColour + i, SavedPalette.colors[from]);
    }
  }

  void Pause(uint16_t ms) {
    for (uint16_t waited = 0; waited < ms && !KeyEndsTitles(); waited += 20) {
      CycleBars();
      Delay(20);
    }
  }

  // Stars from a fixed little generator of their own, so the show's random numbers stay as
  // they are: most dim, some grey, a few bright.
  static void DrawStars() {
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
      state = state * 1103515245u + 12345u;
      return (state >> 16) % range;
    };
    for (int i = 0; i < kStars; ++i) {
      const auto x = static_cast<int16_t>(next(static_cast<uint32_t>(GetMaxX()) + 1));
      const auto y = static_cast<int16_t>(24 + next(static_cast<uint32_t>(GetMaxY()) - 48));
      const uint32_t kind = next(8);
      PutPixel(x, y, kind < 5 ? 8 : (kind < 7 ? 7 : 15));
    }
  }

  // A band of stripes in the six bar colours across the screen.
  void DrawBar(int16_t top) const {
    for (int16_t x = 0; x <= GetMaxX(); x = static_cast<int16_t>(x + kStripeWidth)) {
      const auto colour = static_cast<uint16_t>(kFirstBarColour + (x / kStripeWidth) % kBarColours);
      SetFillStyle(kSolidFill, colour);
      Bar(x, top, static_cast<int16_t>(x + kStripeWidth - 1), static_cast<int16_t>(top + 7));
    }
  }

  // Draws the text at every size up to `size`, wiping each smaller one, so it seems to grow.
  void Grow(const std::string& text, uint16_t font, uint16_t size, int16_t y, uint16_t colour) {
    for (uint16_t step = 1; step <= size && !KeyEndsTitles(); ++step) {
      SetTextStyle(font, kHorizontalText, step);
      SetColor(colour);
      OutTextXY(mid, y, text);
      Pause(60);
      if (step < size) {
        SetColor(0);
        OutTextXY(mid, y, text);
      }
    }
  }

  // The colour at `step` of `steps` on the way from black to `target`: every channel climbs in
  // proportion to its own level, so the colour passes through its own dim shades, never grey.
  static uint8_t DimShade(uint8_t target, uint8_t step, uint8_t steps) {
    auto level = [&](uint8_t channel) {
      return static_cast<uint8_t>((ChannelLevel(target, channel) * step + steps / 2) / steps);
    };
    return EgaColour(level(2), level(1), level(0));
  }

  // Draws the text in a palette entry that starts black and climbs to its own colour.
  void FadeIn(const std::string& text, uint16_t font, uint16_t size, int16_t y, uint16_t entry) {
    constexpr uint8_t kSteps = 3;
    const uint8_t target = SavedPalette.colors[entry];
    SetPalette(entry, 0);
    SetTextStyle(font, kHorizontalText, size);
    SetColor(entry);
    OutTextXY(mid, y, text);
    for (uint8_t step = 1; step <= kSteps && !KeyEndsTitles(); ++step) {
      SetPalette(entry, DimShade(target, step, kSteps));
      Pause(200);
    }
    SetPalette(entry, target);
  }

  // Black curtains close from both sides onto the middle.
  void Wipe() {
    constexpr int16_t kStep = 16;
    SetFillStyle(kSolidFill, 0);
    for (int16_t x = 0; x < mid && !KeyEndsTitles(); x = static_cast<int16_t>(x + kStep)) {
      Bar(x, 0, static_cast<int16_t>(x + kStep - 1), GetMaxY());
      Bar(static_cast<int16_t>(GetMaxX() - x - kStep + 1), 0, static_cast<int16_t>(GetMaxX() - x),
          GetMaxY());
      Pause(20);
    }
  }

  void Titles() {
    ClearDevice();
    FullScreenViewport();
    DrawStars();
    DrawBar(8);
    DrawBar(static_cast<int16_t>(GetMaxY() - 15));
    SetTextJustify(kCentreText, kTopText);
    Grow(OpeningTitles[0], kTriplexFont, 6, 50, 14);
    Pause(kTitleHoldMs);
    Grow(OpeningTitles[1], kGothicFont, 4, 115, 11);
    Pause(kTitleHoldMs);
    FadeIn(OpeningTitles[2], kTriplexFont, 4, 170, 13);
    Pause(kTitleHoldMs);
    FadeIn(OpeningTitles[3], kSmallFont, 6, 240, 10);
    Pause(kTitleHoldMs);
    Wipe();
    SetAllPalette(SavedPalette);
    SetFillStyle(kSolidFill, GetMaxColor());
  }

  static std::string AdapterName() {
    int16_t driver = kDriverDetect;
    int16_t mode = 0;
    DetectGraph(driver, mode);
    return driver == kDriverVga ? "VGA" : "EGA";
  }

  static std::string ExpandedMemoryLine() {
    if (!EmsDriverPresent()) return "Expanded Memory : None Installed";
    uint16_t total = 0;
    uint16_t free = 0;
    if (EmsPageCounts(total, free) != 0) return "Expanded Memory : Present, Not Answering";
    return "Expanded Memory : " + IntToStr(total) + " Pages, " + IntToStr(free) + " Free";
  }

  void MachineReport() {
    std::string cpuName;
    std::string fpuName;
    DescribeProcessors(cpuName, fpuName);
    ShowCaption("THE MACHINE THIS SHOW IS RUNNING ON");
    SetColor(14);
    SetTextStyle(kTriplexFont, kHorizontalText, 3);
    SetTextJustify(kCentreText, kTopText);
    const std::string lines[] = {
        "Processor : " + cpuName,
        "Coprocessor : " + fpuName,
        ExpandedMemoryLine(),
        "Graphics : " + AdapterName() + " In 640 x 350, 16 Colours",
    };
    int16_t y = 50;
    for (const std::string& line : lines) {
      OutTextXY(mid, y, line);
      y = static_cast<int16_t>(y + 50);
    }
    if (NoCoprocessor == 1) {
      SetColor(12);
      SetTextStyle(kSmallFont, kHorizontalText, 5);
      OutTextXY(mid, 260, "No coprocessor: the plots will be drawn in low resolution");
    }
    WaitKeyOrQuit();
  }
};

}  // namespace

void OpeningSequence() {
  Opening opening;
  opening.Titles();
  opening.MachineReport();
  FullScreenViewport();
}

}  // namespace lumo::overlay
