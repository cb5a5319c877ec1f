// The opening sequence: the four titles of the show, then a report of the machine it runs on.
//
// Each title grows out of the middle of the screen, size by size, and the last two fade in
// through the palette; a key skips to the report and Esc ends the program. The report runs the
// processor and expanded-memory probes, which is what tells the plot cards later whether a
// coprocessor is present. It hands the screen back in 640x350 mode with the saved palette and the
// full-screen viewport, where the opening picture draws next.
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

struct Opening {
  int16_t mid = static_cast<int16_t>(GetMaxX() / 2);
  bool skipped = false;

  // Stops the titles at the first key; Esc there ends the program.
  bool KeyEndsTitles() {
    if (!skipped && KeyPressed()) {
      CheckQuitKey();
      skipped = true;
    }
    return skipped;
  }

  void Pause(uint16_t ms) {
    for (uint16_t waited = 0; waited < ms && !KeyEndsTitles(); waited += 20) Delay(20);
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

  // Draws the text in a palette entry that starts black and climbs to its own colour: first
  // its one-third intensity bits, then its two-thirds bits, then both.
  void FadeIn(const std::string& text, uint16_t font, uint16_t size, int16_t y, uint16_t entry) {
    const uint8_t target = SavedPalette.colors[entry];
    const uint8_t ramp[] = {0, static_cast<uint8_t>(target & 0x38),
                            static_cast<uint8_t>(target & 0x07), target};
    SetPalette(entry, 0);
    SetTextStyle(font, kHorizontalText, size);
    SetColor(entry);
    OutTextXY(mid, y, text);
    for (uint8_t colour : ramp) {
      if (KeyEndsTitles()) break;
      SetPalette(entry, colour);
      Pause(150);
    }
    SetPalette(entry, target);
  }

  void Titles() {
    ClearDevice();
    FullScreenViewport();
    SetTextJustify(kCentreText, kTopText);
    Grow(OpeningTitles[0], kTriplexFont, 6, 50, 14);
    Pause(400);
    Grow(OpeningTitles[1], kGothicFont, 4, 115, 11);
    Pause(400);
    FadeIn(OpeningTitles[2], kTriplexFont, 4, 170, 13);
    Pause(300);
    FadeIn(OpeningTitles[3], kSmallFont, 6, 240, 10);
    Pause(1500);
    SetAllPalette(SavedPalette);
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
