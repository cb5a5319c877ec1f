// Stroked text: metrics, the fit of the show's longest texts, justification and the font tables.
#include <string>
#include <vector>

#include "kernel/internal/fonts.h"
#include "tests/kernel/graphics_fixture.h"

namespace lumo::testing {
namespace {

// Measures and draws stroked text, then checks the pixels it lights against the metrics the kernel
// reports. Most tests set a style and a justification, draw, and reduce the lit pixels to a box
// with Bounds or compare whole pages byte by byte. Style, justification, viewport and screen carry
// over from one draw to the next, so the loops set again what they depend on and clear the screen
// before each measurement. The last test needs no drawing: it hands damaged copies of the font and
// driver tables to the registration calls and expects refusals.
class TextTest : public KernelTest {
 protected:
  // The bounding box of everything lit.
  struct Box {
    // Starts inside out, beyond any screen coordinate, so the first lit pixel replaces all four
    // values. With nothing lit the box stays at 9999 and -1.
    int x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
  };
  // Both corners are inclusive, so a single pixel gives x1 == x2. Everything on the page counts,
  // whichever call drew it, so clear the screen between measurements.
  static Box Bounds() {
    Box box;
    for (const auto& [x, y] : Lit()) {
      box.x1 = std::min(box.x1, x);
      box.y1 = std::min(box.y1, y);
      box.x2 = std::max(box.x2, x);
      box.y2 = std::max(box.y2, y);
    }
    return box;
  }
};

TEST_F(TextTest, SmallAtSizeFiveIsNinePixelsTall) {
  SetTextStyle(kSmallFont, kHorizontalText, 5);
  EXPECT_EQ(TextHeight("M"), 9);
  SetTextJustify(kLeftText, kTopText);
  OutTextXY(100, 50, "M");
  const Box box = Bounds();
  EXPECT_EQ(box.y1, 50);  // top justification hangs the capitals below y
  // The height is the distance from first to last row, not the number of rows: 50 to 59 is ten
  // rows and a height of 9.
  EXPECT_EQ(box.y2, 50 + 9);
}

TEST_F(TextTest, SizesScaleTheSizeFourForm) {
  for (uint16_t font : {kSmallFont, kTriplexFont, kGothicFont}) {
    SetTextStyle(font, kHorizontalText, 4);
    const int four = TextWidth("Animation Of Hummingbirds");
    SetTextStyle(font, kHorizontalText, 8);
    const int eight = TextWidth("Animation Of Hummingbirds");
    // Stroke widths are rounded to whole pixels, so doubling the size may miss twice the width by
    // one.
    EXPECT_NEAR(eight, 2 * four, 1) << "font " << font;
  }
  // The default and sans serif fonts measure the same as the small font at the same size, checked
  // by comparing both with one width.
  SetTextStyle(kDefaultFont, kHorizontalText, 5);
  const int defaultWidth = TextWidth("ABC");
  SetTextStyle(kSansSerifFont, kHorizontalText, 5);
  EXPECT_EQ(TextWidth("ABC"), defaultWidth);
  SetTextStyle(kSmallFont, kHorizontalText, 5);
  EXPECT_EQ(TextWidth("ABC"), defaultWidth);
  EXPECT_EQ(TextWidth(""), 0);
}

TEST_F(TextTest, TheShowsTextsFitTheDrawingArea) {
  struct Case {
    uint16_t font, size;
    const char* text;
  };
  const Case cases[] = {
      {kSmallFont, 5, "A UNIQUE COLLECTION OF ODDITIES CREATED WITH THE ROUNDED RECTANGLE"},
      {kSmallFont, 5, "ANY KEY TO CONTINUE TO THE NEXT ROUTINE OR YOU MAY TERMINATE"},
      {kSmallFont, 5, "No 80x87 - Lumo Will Use Lowres Plots For > Speed"},
      {kTriplexFont, 5, "The Tavik Ega/Vga Graphics Demo"},
      {kGothicFont, 5, "The Tavik Ega/Vga Graphics Demo"},
      {kGothicFont, 5, "Animation Of Hummingbirds"},
      {kGothicFont, 5, "Of The Ellipse And Circle"},
      {kTriplexFont, 5, "ON THE LIGHTER SIDE...."},
      {kTriplexFont, 3, "Sorry - The Hummingbird Animation Requires"},
      {kTriplexFont, 3, "ANOTHER TAVIK SOFTWARE PRODUCTION"},
      {kTriplexFont, 2, "FEATURING GROSS CONTORTIONS OF THE CIRCULAR FUNCTION"},
      {kTriplexFont, 6, "MY KALEIDOSCOPE"},
      {kTriplexFont, 9, "WHOOPS !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ClearDevice();
    SetTextStyle(c.font, kHorizontalText, c.size);
    // Two separate limits: this one is on the reported width, while the box below is on the pixels
    // lit, since stroke ends can lie slightly outside that width. Centred on 319, a width of 636
    // would run from 1 to 637.
    EXPECT_LE(TextWidth(c.text), 638);
    SetTextJustify(kCentreText, kTopText);
    OutTextXY(319, 100, c.text);
    const Box box = Bounds();
    EXPECT_GE(box.x1, 1);
    EXPECT_LE(box.x2, 638);
  }
}

TEST_F(TextTest, JustificationPlacesTheTextAroundThePoint) {
  SetTextStyle(kTriplexFont, kHorizontalText, 4);
  // Plain capitals reach the top of the text height, which lets the first lit row be compared
  // exactly below.
  const std::string text = "HIH";
  const int width = TextWidth(text);
  const int height = TextHeight(text);
  struct Case {
    uint16_t horiz, vert;
    int left, top;  // where the text's box should start, from the anchor (300, 150)
  };
  // Offsets are those of the box's upper left corner. Halves drop the fraction towards zero: a
  // width of 61 starts 30 to the left of the anchor. The bare 1 in the last row is vertical
  // centring.
  const Case cases[] = {
      {kLeftText, kTopText, 0, 0},       {kCentreText, kTopText, -width / 2, 0},
      {kRightText, kTopText, -width, 0}, {kLeftText, kBottomText, 0, -height},
      {kLeftText, 1, 0, -height / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "justify " << c.horiz << "," << c.vert);
    ClearDevice();
    SetTextJustify(c.horiz, c.vert);
    OutTextXY(300, 150, text);
    const Box box = Bounds();
    // Serifs and stroke ends sit within a couple of pixels of the advance box.
    EXPECT_NEAR(box.x1, 300 + c.left, 3);
    EXPECT_NEAR(box.x2, 300 + c.left + width, 3);
    EXPECT_EQ(box.y1, 150 + c.top);
  }
}

TEST_F(TextTest, TextDrawsInTheCurrentColourInCopyModeAndClips) {
  SetColor(13);
  SetWriteMode(kXorMode);
  SetTextStyle(kGothicFont, kHorizontalText, 5);
  SetTextJustify(kLeftText, kTopText);
  OutTextXY(10, 10, "Gothic");
  // Drawing the same text twice would erase it under XOR, as 13 ^ 13 is 0. Pixels still in colour
  // 13 show that text ignores the write mode.
  OutTextXY(10, 10, "Gothic");
  EXPECT_GT(Count(13), 50u);
  ClearDevice();
  SetViewPort(100, 100, 140, 120, true);
  // Coordinates now count from the viewport's corner, so this starts at screen position (80, 95),
  // left of and above the clip, and is cut on both sides.
  OutTextXY(-20, -5, "Clipped Text");
  // ASSERT stops at the first stray pixel instead of reporting each one.
  for (const auto& [x, y] : Lit()) ASSERT_TRUE(x >= 100 && x <= 140 && y >= 100 && y <= 120);
}

// Glyphs wholly inside the clip are drawn without clipping their strokes, the rest stroke by
// stroke through the line clipper: both must light the same pixels.
TEST_F(TextTest, AGlyphCutByTheClipKeepsTheUncutGlyphsPixelsInsideIt) {
  struct Case {
    uint16_t font, direction;
    // Screen coordinates, with both corners inside the clip.
    int x1, y1, x2, y2;  // the clip, through the middle of some glyphs
  };
  constexpr uint16_t kVerticalText = 1;
  const Case cases[] = {
      {kTriplexFont, kHorizontalText, 213, 0, 639, 349},
      {kTriplexFont, kHorizontalText, 0, 0, 262, 349},
      {kGothicFont, kHorizontalText, 0, 141, 639, 349},
      {kSmallFont, kHorizontalText, 205, 0, 639, 146},
      {kGothicFont, kVerticalText, 189, 0, 639, 349},
      {kTriplexFont, kVerticalText, 0, 97, 639, 131},
  };
  const std::string text = "Wg@k&Q";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "font " << c.font << " direction " << c.direction << " clip " << c.x1 << ","
                 << c.y1 << "-" << c.x2 << "," << c.y2);
    // The previous case left its small clip in place; the uncut drawing needs the whole screen
    // back.
    SetViewPort(0, 0, 639, 349, true);
    ClearDevice();
    SetTextStyle(c.font, c.direction, 5);
    SetTextJustify(kLeftText, kBottomText);
    OutTextXY(200, 150, text);
    // Held in a vector of its own, so the clear and the second drawing leave it as it was.
    const std::vector<uint8_t> whole = Page();
    ClearDevice();
    SetViewPort(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
                static_cast<int16_t>(c.y2), true);
    // The viewport moves the origin, so its corner is subtracted to land on the same screen point:
    // with the clip at 213,0 the text goes to (-13, 150), which is (200, 150) again.
    OutTextXY(static_cast<int16_t>(200 - c.x1), static_cast<int16_t>(150 - c.y1), text);
    const std::vector<uint8_t> cut = Page();
    int kept = 0, cutAway = 0, wrong = 0;
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) {
        const size_t i = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
        const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
        // Inside the clip the two pages must agree; outside it the cut page must be blank.
        // Mismatches are counted, so a failure gives one number rather than a message per pixel.
        wrong += cut[i] != (inside ? whole[i] : 0);
        kept += inside && whole[i] != 0;
        cutAway += !inside && whole[i] != 0;
      }
    }
    EXPECT_EQ(wrong, 0);
    // Guards against an empty success: the clip must leave some of the text and remove some of it,
    // or the comparison would prove nothing.
    EXPECT_GT(kept, 50);
    EXPECT_GT(cutAway, 50);
  }
}

TEST_F(TextTest, OutTextAdvancesTheCurrentPositionWhenLeftJustified) {
  SetTextStyle(kSmallFont, kHorizontalText, 5);
  SetTextJustify(kLeftText, kTopText);
  MoveTo(10, 10);
  OutText("AB");
  EXPECT_EQ(GetX(), 10 + TextWidth("AB"));
  SetTextJustify(kCentreText, kTopText);
  OutText("AB");
  // Same value as before: the centred text was drawn without moving the position.
  EXPECT_EQ(GetX(), 10 + TextWidth("AB"));
}

TEST_F(TextTest, BadFontNumbersAreRefused) {
  SetTextStyle(kTriplexFont, kHorizontalText, 3);
  // The size differs from the 3 set above, so a refusal that still changed the size would show in
  // the settings read back.
  SetTextStyle(5, kHorizontalText, 4);
  EXPECT_EQ(GraphResult(), kGraphInvalidFontNumber);
  TextSettingsType settings;
  GetTextSettings(settings);
  EXPECT_EQ(settings.font, kTriplexFont);
  EXPECT_EQ(settings.charSize, 3);
}

TEST(FontTables, RegisterTheEmbeddedFontsAndRefuseACorruptCopy) {
  struct Case {
    const StrokeFont& font;
    int16_t number;
  };
  const Case cases[] = {{SmallStrokes(), kSmallFont},
                        {TriplexStrokes(), kTriplexFont},
                        {GothicStrokes(), kGothicFont}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font.name);
    // A successful registration returns the font's number; a refusal is negative.
    EXPECT_EQ(RegisterFont(c.font), c.number);
    std::vector<StrokePoint> points(c.font.points.begin(), c.font.points.end());
    // Changes one coordinate by one and leaves the counts alone, so the refusal must come from the
    // contents and not from a length. The sum is an int and needs the cast back.
    points[points.size() / 2].x = static_cast<int8_t>(points[points.size() / 2].x + 1);
    StrokeFont corrupt = c.font;
    // The copied StrokeFont still views the original points; this points it at the altered vector,
    // which must outlive the call.
    corrupt.points = points;
    EXPECT_LT(RegisterFont(corrupt), 0);
    StrokeFont truncated = c.font;
    // A shorter view of the same data, one point short, with nothing copied.
    truncated.points = c.font.points.first(c.font.points.size() - 1);
    EXPECT_LT(RegisterFont(truncated), 0);
    StrokeFont shortTable = c.font;
    shortTable.glyphs = c.font.glyphs.first(10);
    EXPECT_LT(RegisterFont(shortTable), 0);
  }
  GraphResult();
  EXPECT_GE(RegisterDriver(EgaVgaDriver()), 0);
  DriverImage wrong = EgaVgaDriver();
  // Flipping the lowest bit always yields a different signature, whatever its value. The change is
  // made to a local copy of the image.
  wrong.signature ^= 1;
  EXPECT_LT(RegisterDriver(wrong), 0);
  GraphResult();
}

}  // namespace
}  // namespace lumo::testing
