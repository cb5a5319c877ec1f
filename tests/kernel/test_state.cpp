// Start and stop, viewport, pages and palette: the kernel's settings and their refusal rules.
#include "tests/kernel/graphics_fixture.h"

namespace lumo::testing {
namespace {

// Changes the settings that outlive a drawing call, then checks them through the kernel's getters
// and by their effect on the page. A refused viewport or page reports an error and leaves the
// earlier choice in force, while a palette index or colour out of range is ignored. GraphResult
// clears the code it returns, so it is read right after the call being judged. Drawing is relative
// to the viewport, but the helpers that read pixels back use screen coordinates on the visible
// page.
class StateTest : public KernelTest {};

// Moves the settings away from their defaults and calls InitGraph while graphics is already on.
// Anything the second start failed to reset would keep the value given here.
TEST_F(StateTest, InitGraphResetsEverySetting) {
  SetColor(3);
  SetFillStyle(kHatchFill, 4);
  SetLineStyle(kDottedLine, 0, kThickWidth);
  SetWriteMode(kXorMode);
  SetViewPort(10, 10, 100, 100, false);
  SetPalette(2, 9);
  SetTextStyle(kGothicFont, kHorizontalText, 7);
  // Leaves pixels behind, so the empty page checked below shows that InitGraph also clears the
  // screen.
  Line(0, 0, 50, 50);
  int16_t driver = kDriverEga, mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GetColor(), 15);
  FillSettingsType fill;
  GetFillSettings(fill);
  EXPECT_EQ(fill.pattern, kSolidFill);
  EXPECT_EQ(fill.color, 15);
  LineSettingsType line;
  GetLineSettings(line);
  EXPECT_EQ(line.lineStyle, kSolidLine);
  EXPECT_EQ(line.thickness, kNormalWidth);
  ViewPortType view;
  GetViewSettings(view);
  EXPECT_EQ(view.x2, 639);
  EXPECT_EQ(view.y2, 349);
  EXPECT_TRUE(view.clip);
  PaletteType palette, defaults;
  GetPalette(palette);
  GetDefaultPalette(defaults);
  EXPECT_EQ(palette, defaults);
  // The default palette does not simply map each index to itself: entry 6 holds 20.
  EXPECT_EQ(palette.colors[6], 20);
  TextSettingsType text;
  GetTextSettings(text);
  EXPECT_EQ(text.font, kDefaultFont);
  EXPECT_EQ(text.charSize, 1);
  EXPECT_EQ(Lit().size(), 0u);
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 349);
  EXPECT_EQ(GetMaxColor(), 15);
}

// Detection names the adapter it finds even where InitGraph then refuses the EGA driver: the
// ega64, egamono and cga machines are detected but do not start. A VGA does run the EGA driver.
TEST_F(StateTest, DetectionAndStartFollowTheMachine) {
  struct Case {
    const char* machine;
    bool display;
    int16_t detected;
    int16_t detectedMode;
    int16_t initResult;
  };
  const Case cases[] = {{"vga", true, kDriverVga, kVgaHighMode, kGraphOk},
                        {"ega256", true, kDriverEga, kEgaHighMode, kGraphOk},
                        {"ega64", true, kDriverEga64, kEgaHighMode, kGraphNotDetected},
                        {"egamono", true, kDriverEgaMono, kEgaMonoHighMode, kGraphNotDetected},
                        {"cga", true, kDriverCga, kCgaHighMode, kGraphNotDetected},
                        {"vga", false, kNoGraphicsHardware, 0, kGraphNotDetected}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.machine << (c.display ? "" : " without display"));
    const MachineProfile* machine = FindMachine(c.machine);
    ASSERT_NE(machine, nullptr);
    SelectMachine(*machine);
    SetDisplayAvailable(c.display);
    // Mode starts at -1, which no case expects, so a DetectGraph that left it unset would be
    // noticed.
    int16_t driver = kDriverDetect, mode = -1;
    DetectGraph(driver, mode);
    EXPECT_EQ(driver, c.detected);
    EXPECT_EQ(mode, c.detectedMode);
    // Reads and drops whatever code detection left, so that the check below sees the result of
    // InitGraph alone.
    GraphResult();
    driver = kDriverEga;
    mode = kEgaHighMode;
    InitGraph(driver, mode, "");
    EXPECT_EQ(GraphResult(), c.initResult);
    EXPECT_EQ(GraphicsActive(), c.initResult == kGraphOk);
    CloseGraph();
    CloseGraph();  // harmless when graphics is off
    EXPECT_FALSE(GraphicsActive());
  }
  // The last case turned the display off and the loop replaced the machine, so both are put back.
  SetDisplayAvailable(true);
  SelectMachine(DefaultMachine());
}

TEST_F(StateTest, EveryErrorHasItsOwnText) {
  std::set<std::string> texts;
  for (int16_t code = kGraphInvalidFontNumber; code <= kGraphOk; ++code) {
    const std::string text = GraphErrorMsg(code);
    EXPECT_FALSE(text.empty());
    texts.insert(text);
  }
  // The set merges equal texts, so two codes sharing a message would bring the count below 15.
  EXPECT_EQ(texts.size(), 15u);
}

TEST_F(StateTest, ViewportsOutsideTheScreenAreRefused) {
  SetViewPort(10, 20, 100, 200, true);
  ASSERT_EQ(GraphResult(), kGraphOk);
  struct Case {
    int16_t x1, y1, x2, y2;
  };
  // One pixel past the left, right and bottom edges, then corners reversed in x and in y. The
  // valid viewport set above must survive each refusal.
  for (const Case c : {Case{-1, 0, 10, 10}, Case{0, 0, 640, 10}, Case{0, 0, 10, 350},
                       Case{20, 0, 10, 10}, Case{0, 20, 10, 10}}) {
    SetViewPort(c.x1, c.y1, c.x2, c.y2, true);
    EXPECT_EQ(GraphResult(), kGraphError);
    ViewPortType view;
    GetViewSettings(view);
    EXPECT_EQ(view.x1, 10);
    EXPECT_EQ(view.y2, 200);
  }
}

TEST_F(StateTest, ClearViewPortClearsOnlyTheViewportAndClearDeviceKeepsIt) {
  SetFillStyle(kSolidFill, 6);
  Bar(0, 0, 639, 349);
  SetViewPort(100, 100, 199, 149, true);
  MoveTo(5, 5);
  ClearViewPort();
  // Both corners are inclusive, so columns 100 to 199 and rows 100 to 149 make 100 by 50 pixels.
  // The current position also returns to the viewport's corner.
  EXPECT_EQ(Count(0), 100u * 50u);
  EXPECT_EQ(GetX(), 0);
  ClearDevice();
  // ClearDevice reaches the whole page although a smaller viewport is in force, and the PutPixel
  // below shows that the viewport still offsets drawing afterwards.
  EXPECT_EQ(Count(0), 640u * 350u);
  ViewPortType view;
  GetViewSettings(view);
  EXPECT_EQ(view.x1, 100);
  PutPixel(0, 0, 1);
  EXPECT_EQ(At(100, 100), 1);
}

TEST_F(StateTest, ModeZeroHasFourPagesOfTwoHundredRows) {
  int16_t driver = kDriverEga, mode = kEgaLowMode;
  InitGraph(driver, mode, "");
  ASSERT_EQ(GraphResult(), kGraphOk);
  EXPECT_EQ(GetMaxY(), 199);
  for (uint16_t page = 0; page < 4; ++page) {
    SetActivePage(page);
    // Each page gets its own colour on its last row. If pages overlapped or started at a wrong
    // offset, a neighbour's colour or a line on row 198 would show up below.
    SetColor(static_cast<uint16_t>(page + 1));
    Line(0, 199, 639, 199);
  }
  SetActivePage(4);
  EXPECT_EQ(GraphResult(), kGraphError);
  for (uint16_t page = 0; page < 4; ++page) {
    SetVisualPage(page);
    const FrameView frame = VisibleFrame();
    EXPECT_EQ(frame.height, 200);
    EXPECT_EQ(frame.pixels[199 * 640 + 320], page + 1);
    EXPECT_EQ(frame.pixels[198 * 640 + 320], 0);
  }
  mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  // The high mode has two pages, 0 and 1, so page 2 is refused here although the low mode accepts
  // it.
  SetActivePage(2);
  EXPECT_EQ(GraphResult(), kGraphError);
  SetActivePage(1);
  PutPixel(5, 5, 9);
  // The pixel went to page 1 while page 0 is shown, so it appears once the visual page follows.
  EXPECT_EQ(At(5, 5), 0);
  SetVisualPage(1);
  EXPECT_EQ(At(5, 5), 9);
}

TEST_F(StateTest, SetPaletteIgnoresIndicesAndColoursOutOfRange) {
  struct Case {
    int index, colour;
    bool changes;
    uint8_t value;
  };
  // Colours 0 to 127 are accepted and keep their low six bits: 64 becomes 0, 100 becomes 36 and
  // 127 becomes 63. Where changes is false the value is not read, and the index, which may be -1
  // or 16, is not used as a subscript.
  const Case cases[] = {{3, 0, true, 0},      {3, 63, true, 63},  {3, 64, true, 0},
                        {3, 127, true, 63},   {3, 100, true, 36}, {3, 128, false, 3},
                        {3, -1, false, 3},    {-1, 5, false, 0},  {16, 5, false, 0},
                        {15, 200, false, 63}, {0, 9, true, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "SetPalette(" << c.index << ", " << c.colour << ")");
    PaletteType before, after, defaults;
    GetDefaultPalette(defaults);
    // Starts each case from the defaults, so that an entry set by the case before cannot hide a
    // missing change.
    SetAllPalette(defaults);
    GetPalette(before);
    SetPalette(c.index, c.colour);
    GetPalette(after);
    if (c.changes) {
      EXPECT_EQ(after.colors[static_cast<size_t>(c.index)], c.value);
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(StateTest, SetAllPaletteSkipsUnsetEntriesAndTellsTheObserver) {
  // Static, so that a lambda without captures can write to them. The count is set to zero again
  // below in case the test body runs more than once in a process.
  static int loads = 0;
  static PaletteType seen;
  loads = 0;
  SetPaletteObserver([](const PaletteType& palette) {
    ++loads;
    seen = palette;
  });
  PaletteType wanted;
  GetPalette(wanted);
  wanted.colors[1] = 0xFF;  // -1: leave register 1 alone
  wanted.colors[2] = 70;    // six bits kept
  wanted.colors[4] = 33;
  SetAllPalette(wanted);
  // Removed before the checks, so that later palette changes no longer reach this test's
  // variables.
  SetPaletteObserver(nullptr);
  PaletteType now;
  GetPalette(now);
  EXPECT_EQ(now.colors[1], 1);
  // 70 is 64 + 6, so six bits leave 6.
  EXPECT_EQ(now.colors[2], 6);
  EXPECT_EQ(now.colors[4], 33);
  // The whole palette counts as one load, not one for each register changed.
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(seen, now);
  EXPECT_EQ(VisibleFrame().palette, now);
}

TEST_F(StateTest, ColoursKeepTheirLowFourBits) {
  SetColor(16);
  EXPECT_EQ(GetColor(), 0);
  // 31 keeps its low four bits, 15, and a line whose ends coincide still lights one pixel.
  SetColor(31);
  Line(0, 0, 0, 0);
  EXPECT_EQ(At(0, 0), 15);
  uint16_t x = 0, y = 0;
  GetAspectRatio(x, y);
  EXPECT_EQ(x, 7750);
  EXPECT_EQ(y, 10000);
}

// Feeds each call the ends of its argument range, zero radii and reversed corners or angles. Added
// to the viewport's corner these pass 16 bits, as in 200 + 32767, so a sum that wrapped could land
// inside the screen. The test also has to finish, which a loop over every off-screen step might
// not do in reasonable time.
TEST_F(StateTest, ExtremeArgumentsFinishAndStayInsideTheViewport) {
  SetViewPort(200, 100, 300, 200, true);
  const int16_t lo = -32768, hi = 32767;
  SetLineStyle(kSolidLine, 0, kThickWidth);
  Line(lo, lo, hi, hi);
  Line(hi, lo, lo, hi);
  Rectangle(lo, lo, hi, hi);
  Bar(hi, hi, lo, lo);
  Bar3D(lo, lo, hi, hi, 65535, true);
  Circle(lo, hi, 65535);
  Arc(hi, lo, -32768, 32767, 30000);
  Ellipse(50, 50, 0, 360, 30000, 0);
  FillEllipse(50, 50, 0, 30000);
  PieSlice(50, 50, 32767, -32768, 65535);
  PutPixel(lo, hi, 3);
  MoveTo(lo, lo);
  // From -32768 the first step ends at -1 and the second at 32766, so the two lines together cross
  // the viewport.
  LineRel(hi, hi);
  LineRel(hi, hi);
  SetTextStyle(kTriplexFont, kHorizontalText, 10);
  OutTextXY(hi, hi, "WHOOPS !!");
  OutTextXY(lo, lo, "WHOOPS !!");
  SetFillStyle(kSolidFill, 4);
  // The seed is far outside the viewport, so there is no region to fill.
  FloodFill(lo, lo, 15);
  for (const auto& [x, y] : Lit()) {
    ASSERT_TRUE(x >= 200 && x <= 300 && y >= 100 && y <= 200) << x << "," << y;
  }
}

}  // namespace
}  // namespace lumo::testing
