// Patterns on 3D bars: a grid of 15 rows of 10 bars, one colour per row, in two stages.
//
// The first stage draws 3D bars in the kernel's built-in fill patterns, one bar every 33 ms; the
// second draws flat bars in the effect's own nine patterns, so every row becomes a shading ramp.
// Each stage draws its grid twice, first with every row clearing the area before it (a single row
// walks down the frame), then with the rows piling up, and only then waits for a key.
#include "effects/graphic_manipulation/bar_patterns.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr const char* kBarsCaption = "Patterns And Such Overlayed On 3D Bars";
constexpr const char* kUserCaption = "User Defined Patterns And Such In 640x350 EGA";

// The first built-in pattern of the 3D-bar rows; the rows then step through to the dots.
constexpr uint16_t kFirstBarPattern = kLineFill;

struct PatternedBars {
  using Row = void (PatternedBars::*)();

  void Run();
  void Pass(Row row);
  void DrawBarRow();
  void DrawPatternRow();
  void FrameGrid() const;

  int16_t x = 0;
  int16_t y = 0;
  uint16_t rowColour = 0;
  bool noClear = false;
};

void PatternedBars::Run() {
  noClear = false;
  ClearViewPort();
  ShowCaption(kBarsCaption);
  Pass(&PatternedBars::DrawBarRow);
  ShowCaption(kBarsCaption);
  noClear = true;
  ClearViewPort();
  ShowCaption(kBarsCaption);
  Pass(&PatternedBars::DrawBarRow);
  WaitKeyOrQuit();

  noClear = false;
  ShowCaption(kUserCaption);
  Pass(&PatternedBars::DrawPatternRow);
  FrameGrid();
  noClear = true;
  Pass(&PatternedBars::DrawPatternRow);
  FrameGrid();
  WaitKeyOrQuit();
  ClearDevice();
}

void PatternedBars::Pass(Row row) {
  x = kGridLeft;
  y = kGridTop;
  for (size_t i = 0; i < kBarRowColours.size(); ++i) {
    rowColour = kBarRowColours[i];
    (this->*row)();
    if (i + 1 < kBarRowColours.size()) {
      x = kGridLeft;
      y = static_cast<int16_t>(y + kRowPitch);
    }
  }
}

// Outlines and depth lines take the current colour, which is the caption's.
void PatternedBars::DrawBarRow() {
  if (!noClear) ClearViewPort();
  for (int i = 0; i < kBarsPerRow - 1; ++i) {
    SetFillStyle(static_cast<uint16_t>(kFirstBarPattern + i), rowColour);
    Bar3D(x, y, static_cast<int16_t>(x + kBarWidth), static_cast<int16_t>(y + kBarHeight),
          kBarDepth, true);
    Delay(33);
    x = static_cast<int16_t>(x + kBarWidth);
  }
  SetFillStyle(kSolidFill, rowColour);
  Bar3D(x, y, static_cast<int16_t>(x + kBarWidth), static_cast<int16_t>(y + kBarHeight), kBarDepth,
        true);
}

void PatternedBars::DrawPatternRow() {
  if (!noClear) ClearViewPort();
  for (const FillPatternType& pattern : UserPatterns) {
    SetFillPattern(pattern, rowColour);
    Bar(x, y, static_cast<int16_t>(x + kBarWidth), static_cast<int16_t>(y + kBarHeight));
    x = static_cast<int16_t>(x + kBarWidth);
  }
  SetFillStyle(kSolidFill, rowColour);
  Bar(x, y, static_cast<int16_t>(x + kBarWidth), static_cast<int16_t>(y + kBarHeight));
}

// One pixel outside the grid on every side.
void PatternedBars::FrameGrid() const {
  SetColor(7);
  Rectangle(18, 27, 620, 313);
}

}  // namespace

void PatternsOn3DBars() {
  PatternedBars effect;
  effect.Run();
}

}  // namespace lumo
