// Renders one sheet with every kernel primitive, style, pattern and font to kernel_sheet.png in
// the build's bin directory, for a person to check the kernel by eye.
//
// The sheet's pixels are also kept as a digest, so that any change to what a primitive lights
// fails here, in every build (the portable kernel's and the sanitizers' too). After a change meant
// to alter a primitive, look at the sheet and take the digest the failure names.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "host/png_image.h"
#include "kernel/graphics.h"
#include "pc/machine.h"
#include "pc/sha256.h"

namespace lumo {
namespace {

// Five drawing functions each fill their own part of a single high-mode page; the test then hashes
// the visible frame and writes it out as a picture. They share the kernel's current colour, line
// style, fill, write mode and text settings, so whatever one leaves set is in force for the next.
// Label itself changes the colour and the text settings, which is why sections choose their colour
// again after calling it. Moving a shape or reordering overlapping ones can change the digest.
void Label(int16_t x, int16_t y, const std::string& text) {
  SetColor(15);
  SetTextStyle(kSmallFont, kHorizontalText, 4);
  SetTextJustify(kLeftText, kTopText);
  OutTextXY(x, y, text);
}

void DrawLines() {
  Label(4, 2, "lines, styles, XOR");
  for (int k = 0; k < 16; ++k) {
    SetColor(static_cast<uint16_t>(1 + k % 15));
    // Sixteen rays, 22.5 degrees apart. The sine is subtracted because y grows downwards: k = 4
    // points straight up, to (50, 22).
    const double t = k * 3.14159265 / 8;
    Line(50, 50, static_cast<int16_t>(50 + 36 * std::cos(t)),
         static_cast<int16_t>(50 - 28 * std::sin(t)));
  }
  for (uint16_t style = 0; style <= kUserLine; ++style) {
    SetColor(14);
    SetLineStyle(style, 0xF0F0, kNormalWidth);
    Line(100, static_cast<int16_t>(20 + style * 8), 190, static_cast<int16_t>(20 + style * 8));
    SetLineStyle(style, 0xF0F0, kThickWidth);
    Line(100, static_cast<int16_t>(62 + style * 8), 190, static_cast<int16_t>(62 + style * 8));
  }
  // The loop ends on a thick user-defined line; without this reset the shapes that follow would
  // inherit it.
  SetLineStyle(kSolidLine, 0, kNormalWidth);
  SetColor(12);
  Bar(200, 20, 260, 80);
  // Drawing 15 in this mode inverts a pixel's four bits, so over the empty ground it gives 15 and
  // over other colours their complement. Copy mode has to be restored below, or later sections
  // would combine with the page too.
  SetWriteMode(kXorMode);
  SetColor(15);
  Rectangle(210, 30, 280, 90);
  Line(200, 20, 280, 90);
  SetWriteMode(kCopyMode);
}

void DrawCurves() {
  Label(300, 2, "circle arc ellipse sector pie");
  SetColor(11);
  Circle(330, 40, 25);
  SetColor(10);
  Arc(330, 40, 30, 240, 18);
  ArcCoordsType arc;
  // Has to follow the arc it asks about. The chord drawn from these ends shows by eye whether they
  // meet the curve.
  GetArcCoords(arc);
  SetColor(12);
  Line(arc.xStart, arc.yStart, arc.xEnd, arc.yEnd);
  SetColor(13);
  Ellipse(395, 40, 0, 360, 30, 12);
  Ellipse(395, 40, 200, 340, 20, 25);
  SetColor(14);
  SetFillStyle(kHatchFill, 9);
  Sector(460, 45, 30, 300, 30, 22);
  SetFillStyle(kSolidFill, 4);
  // The only curve on the sheet whose start angle is greater than its end angle.
  PieSlice(530, 45, 300, 60, 30);
  SetFillStyle(kInterleaveFill, 2);
  SetColor(15);
  FillEllipse(600, 45, 30, 20);
}

void DrawPatterns() {
  Label(4, 100, "fill styles 0-12");
  const FillPatternType user{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  for (uint16_t style = 0; style <= kUserFill; ++style) {
    // Each box takes 34 pixels plus a depth of 6, leaving a gap in the 48-pixel step. Style 12
    // starts at 580 and ends at 620, still on the screen.
    const auto x = static_cast<int16_t>(4 + style * 48);
    if (style == kUserFill) {
      // SetFillStyle refuses the user style, so this one has to be set through its pattern.
      SetFillPattern(user, 14);
    } else {
      SetFillStyle(style, static_cast<uint16_t>(1 + style % 15));
    }
    SetColor(15);
    Bar3D(x, 118, static_cast<int16_t>(x + 34), 150, 6, true);
  }
}

void DrawPolygonsAndFlood() {
  Label(4, 160, "polygon, flood fill, images");
  const std::array<PointType, 6> star{
      {{60, 170}, {80, 230}, {20, 190}, {100, 190}, {40, 230}, {60, 170}}};
  SetColor(15);
  SetFillStyle(kSolidFill, 5);
  FillPoly(star);
  SetColor(9);
  Circle(170, 200, 30);
  // The diameter splits the circle into two closed halves, each flooded from a seed 10 pixels from
  // the line. A gap in the outline would let the pattern spill over the sheet.
  Line(140, 200, 200, 200);
  SetFillStyle(kSlashFill, 3);
  FloodFill(170, 190, 9);
  SetFillStyle(kCloseDotFill, 6);
  FloodFill(170, 210, 9);
  // The five image operations on a striped block over a patterned ground.
  std::vector<uint8_t> image(ImageSize(0, 0, 29, 29));
  SetFillStyle(kSolidFill, 10);
  Bar(230, 170, 259, 199);
  SetColor(4);
  Line(230, 170, 259, 199);
  GetImage(230, 170, 259, 199, image.data());
  for (uint16_t op = kCopyPut; op <= kNotPut; ++op) {
    const auto x = static_cast<int16_t>(270 + op * 40);
    SetFillStyle(kLineFill, 12);
    Bar(x, 165, static_cast<int16_t>(x + 34), 204);
    // The 30-pixel image sits inside a ground 35 wide and 40 high, so untouched pattern stays
    // visible around each result for comparison.
    PutImage(static_cast<int16_t>(x + 2), 170, image.data(), op);
  }
}

void DrawText() {
  const std::array<uint16_t, 3> fonts{kSmallFont, kTriplexFont, kGothicFont};
  for (size_t i = 0; i < fonts.size(); ++i) {
    SetColor(static_cast<uint16_t>(10 + i));
    SetTextStyle(fonts[i], kHorizontalText, 5);
    SetTextJustify(kLeftText, kTopText);
    OutTextXY(4, static_cast<int16_t>(240 + i * 26), "The Quick Brown Fox 0123 !?,;");
  }
  SetColor(7);
  // A vertical guide at the x passed to all three justified words, which should start at it,
  // straddle it and end at it.
  Line(420, 232, 420, 262);
  SetTextStyle(kTriplexFont, kHorizontalText, 2);
  const std::array<uint16_t, 3> horiz{kLeftText, kCentreText, kRightText};
  for (size_t i = 0; i < horiz.size(); ++i) {
    SetTextJustify(horiz[i], kTopText);
    SetColor(15);
    OutTextXY(420, static_cast<int16_t>(234 + i * 10), "justify");
  }
  SetTextStyle(kSmallFont, kHorizontalText, 5);
  SetTextJustify(kCentreText, kTopText);
  SetColor(3);
  OutTextXY(319, 322, "A UNIQUE COLLECTION OF ODDITIES CREATED WITH THE ROUNDED RECTANGLE");
}

TEST(KernelSheet, RendersEveryPrimitiveToAPng) {
  SelectMachine(DefaultMachine());
  SetDisplayAvailable(true);
  int16_t driver = kDriverEga, mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  ASSERT_EQ(GraphResult(), kGraphOk);
  DrawLines();
  DrawCurves();
  DrawPatterns();
  DrawPolygonsAndFlood();
  DrawText();
  const FrameView frame = VisibleFrame();
  const size_t size = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  // An expectation rather than an assertion, so that on a mismatch the picture is still written
  // and can be looked at. The frame holds one byte per pixel, so width times height is its size in
  // bytes.
  EXPECT_EQ(Sha256Hex(frame.pixels, size),
            "766f93955311767e233dc7c186c6ccb525cab91d05f0d67b37fd4330788f7fa1")
      << "the sheet's pixels changed; look at it before taking the new digest";
  const std::string path = std::string(LUMO_BIN_DIR) + "/kernel_sheet.png";
  ASSERT_TRUE(WritePng(path, VisibleFrame(), true)) << path;
  std::cout << "look sheet: " << path << "\n";
  CloseGraph();
}

}  // namespace
}  // namespace lumo
