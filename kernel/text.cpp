// Stroked text: SetTextStyle, SetTextJustify, OutTextXY, OutText, TextWidth, TextHeight.
//
// Glyphs are drawn from the embedded Hershey tables as one-pixel solid lines in the current
// colour, in copy mode, clipped like lines. Size n scales a font by n/4 of its size-4 form; the
// size-4 scales are chosen so that Small at size 5 is 9 pixels tall and the longest texts of the
// show fit the 638-pixel drawing area. Positions are rounded from exact font units, so a string
// is as wide as TextWidth says wherever it is drawn.
#include <algorithm>
#include <span>
#include <string>

#include "kernel/arithmetic.h"
#include "kernel/internal/fonts.h"
#include "kernel/internal/kernel_state.h"

namespace lumo {

using kernel::ClipRect;
using kernel::KernelState;
using kernel::State;

namespace {

// Pixels per font unit at size 4, as a fraction.
struct Scale {
  int64_t numerator;
  int64_t denominator;
};

// The extremes of a font's stroke points in font units: every glyph lies in this box.
struct UnitBox {
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
};

UnitBox BoxOf(const StrokeFont& font) {
  UnitBox box;
  for (const StrokePoint& p : font.points) {
    if (p == kPenUp) continue;
    box.minX = std::min<int64_t>(box.minX, p.x);
    box.maxX = std::max<int64_t>(box.maxX, p.x);
    box.minY = std::min<int64_t>(box.minY, p.y);
    box.maxY = std::max<int64_t>(box.maxY, p.y);
  }
  return box;
}

struct FontFace {
  const StrokeFont& strokes;
  Scale sizeFour;
  UnitBox box;
};

const FontFace& FaceOf(uint16_t font) {
  // Small: 21 units of capital height are 7.2 pixels at size 4, 9 at size 5.
  static const FontFace small{SmallStrokes(), {12, 35}, BoxOf(SmallStrokes())};
  // Triplex and Gothic: capitals 16 pixels tall at size 4, 20 at size 5.
  static const FontFace triplex{TriplexStrokes(), {16, 21}, BoxOf(TriplexStrokes())};
  static const FontFace gothic{GothicStrokes(), {16, 21}, BoxOf(GothicStrokes())};
  switch (font) {
    case kTriplexFont:
      return triplex;
    case kGothicFont:
      return gothic;
    default:
      return small;
  }
}

// Font units to pixels at the current size, rounded half up: floor((2 units num + den) / 2 den).
struct Scaler {
  Scaler(int64_t numerator, int64_t denominator)
      : twiceNumerator(2 * numerator), half(denominator), divide(2 * denominator) {}
  int64_t Pixels(int64_t units) const { return divide(units * twiceNumerator + half); }
  // Pixels(units + more), from Base(units) worked out once.
  int64_t Base(int64_t units) const { return units * twiceNumerator + half; }
  int64_t PixelsFrom(int64_t base, int64_t more) const {
    return divide(base + more * twiceNumerator);
  }

  int64_t twiceNumerator;
  int64_t half;  // of the divisor
  FloorDivider divide;
};

Scaler CurrentScaler(const KernelState& s) {
  const FontFace& face = FaceOf(s.text.font);
  return Scaler{face.sizeFour.numerator * s.text.charSize, face.sizeFour.denominator * 4};
}

const StrokeGlyph* GlyphOf(const StrokeFont& font, char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < kFirstGlyph || code >= kFirstGlyph + kGlyphCount) return nullptr;
  return &font.glyphs[code - kFirstGlyph];
}

int64_t AdvanceUnits(const StrokeFont& font, const std::string& text) {
  int64_t units = 0;
  for (char c : text) {
    if (const StrokeGlyph* glyph = GlyphOf(font, c)) units += glyph->advance;
  }
  return units;
}

// Where a call's glyphs land: a point `along` the text and `across` it (up from the baseline),
// both in pixels from the baseline's left end, is at (X, Y) on the screen. Vertical text runs up
// the screen, turned a quarter counter-clockwise.
template <bool kVertical>
struct TextFrame {
  int64_t x0;
  int64_t y0;
  int64_t X(int64_t along, int64_t across) const { return kVertical ? x0 - across : x0 + along; }
  int64_t Y(int64_t along, int64_t across) const { return kVertical ? y0 - along : y0 - across; }
};

// What drawing a glyph's strokes took, for the clock.
struct GlyphWork {
  uint32_t segments = 0;
  uint32_t stepped = 0;
};

// A glyph wholly inside the clip: its strokes go straight to the page. Each point is scaled once,
// as the end of one stroke and the start of the next.
template <bool kVertical>
GlyphWork StrokeGlyphInside(uint8_t* page, const TextFrame<kVertical>& frame,
                            std::span<const StrokePoint> points, const Scaler& scale,
                            int64_t alongBase, uint8_t colour) {
  GlyphWork work;
  bool penDown = false;
  int xa = 0, ya = 0;
  for (const StrokePoint p : points) {
    if (p == kPenUp) {
      penDown = false;
      continue;
    }
    const int64_t along = scale.PixelsFrom(alongBase, p.x);
    const int64_t across = scale.Pixels(p.y);
    const auto xb = static_cast<int>(frame.X(along, across));
    const auto yb = static_cast<int>(frame.Y(along, across));
    if (penDown) {
      work.stepped += kernel::StrokeInside(page, xa, ya, xb, yb, colour);
      ++work.segments;
    }
    penDown = true;
    xa = xb;
    ya = yb;
  }
  return work;
}

// Any other glyph: each stroke clipped as a line.
template <bool kVertical>
GlyphWork StrokeGlyphClipped(KernelState& s, const TextFrame<kVertical>& frame,
                             std::span<const StrokePoint> points, const Scaler& scale,
                             int64_t alongBase, const kernel::LinePen& pen) {
  GlyphWork work;
  bool penDown = false;
  int64_t xa = 0, ya = 0;
  for (const StrokePoint p : points) {
    if (p == kPenUp) {
      penDown = false;
      continue;
    }
    const int64_t along = scale.PixelsFrom(alongBase, p.x);
    const int64_t across = scale.Pixels(p.y);
    const int64_t xb = frame.X(along, across), yb = frame.Y(along, across);
    if (penDown) {
      work.stepped += kernel::StrokeLine(s, xa, ya, xb, yb, pen);
      ++work.segments;
    }
    penDown = true;
    xa = xb;
    ya = yb;
  }
  return work;
}

// The glyphs of `text` from the frame's origin, each reported as it is drawn.
template <bool kVertical>
void StrokeText(KernelState& s, const FontFace& face, const Scaler& scale,
                const TextFrame<kVertical>& frame, const std::string& text) {
  const StrokeFont& font = face.strokes;
  kernel::LinePen pen;
  pen.colour = s.colour;
  // The rows or columns every glyph's strokes lie between.
  const int64_t acrossLo = scale.Pixels(face.box.minY), acrossHi = scale.Pixels(face.box.maxY);
  const ClipRect& clip = s.clip;
  int64_t penUnits = 0;
  for (char c : text) {
    const StrokeGlyph* glyph = GlyphOf(font, c);
    if (glyph == nullptr) continue;
    const std::span<const StrokePoint> points = font.points.subspan(glyph->first, glyph->count);
    const int64_t alongBase = scale.Base(penUnits);
    const int64_t alongLo = scale.PixelsFrom(alongBase, face.box.minX);
    const int64_t alongHi = scale.PixelsFrom(alongBase, face.box.maxX);
    const int64_t left = kVertical ? frame.x0 - acrossHi : frame.x0 + alongLo;
    const int64_t right = kVertical ? frame.x0 - acrossLo : frame.x0 + alongHi;
    const int64_t top = kVertical ? frame.y0 - alongHi : frame.y0 - acrossHi;
    const int64_t bottom = kVertical ? frame.y0 - alongLo : frame.y0 - acrossLo;
    const GlyphWork work =
        left >= clip.x1 && right <= clip.x2 && top >= clip.y1 && bottom <= clip.y2
            ? StrokeGlyphInside(s.page, frame, points, scale, alongBase, pen.colour)
            : StrokeGlyphClipped(s, frame, points, scale, alongBase, pen);
    kernel::Report(Work::TextStroke, work.segments);
    kernel::Report(Work::LinePixel, work.stepped);
    penUnits += glyph->advance;
  }
}

}  // namespace

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t charSize) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  if (font > kGothicFont) {
    s.result = kGraphInvalidFontNumber;
    return;
  }
  s.text.font = font;
  s.text.direction = direction == 0 ? kHorizontalText : 1;
  s.text.charSize = std::clamp<uint16_t>(charSize, 1, 10);
}

void SetTextJustify(uint16_t horiz, uint16_t vert) {
  KernelState& s = State();
  if (horiz > kRightText || vert > kTopText) {
    s.result = kGraphError;
    return;
  }
  s.text.horiz = horiz;
  s.text.vert = vert;
}

void GetTextSettings(TextSettingsType& settings) {
  settings = State().text;
}

uint16_t TextHeight(const std::string& /*text*/) {
  const KernelState& s = State();
  return static_cast<uint16_t>(CurrentScaler(s).Pixels(FaceOf(s.text.font).strokes.capHeight));
}

uint16_t TextWidth(const std::string& text) {
  const KernelState& s = State();
  const int64_t units = AdvanceUnits(FaceOf(s.text.font).strokes, text);
  return static_cast<uint16_t>(std::min<int64_t>(CurrentScaler(s).Pixels(units), 0xFFFF));
}

void OutTextXY(int16_t x, int16_t y, const std::string& text) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  const FontFace& face = FaceOf(s.text.font);
  const Scaler scale = CurrentScaler(s);
  // Offsets along the text (u, right) and across it (v, down) from the anchor to the baseline's
  // left end; vertical text turns them a quarter counter-clockwise.
  int64_t u0 = 0;
  if (s.text.horiz != kLeftText) {
    const int64_t width = scale.Pixels(AdvanceUnits(face.strokes, text));
    u0 = s.text.horiz == kCentreText ? -width / 2 : -width;
  }
  const int64_t height = scale.Pixels(face.strokes.capHeight);
  int64_t v0 = 0;
  if (s.text.vert == kTopText) v0 = height;
  if (s.text.vert == 1) v0 = height / 2;
  const int64_t anchorX = kernel::AbsX(s, x), anchorY = kernel::AbsY(s, y);
  if (s.text.direction != kHorizontalText) {
    StrokeText(s, face, scale, TextFrame<true>{anchorX + v0, anchorY - u0}, text);
  } else {
    StrokeText(s, face, scale, TextFrame<false>{anchorX + u0, anchorY + v0}, text);
  }
}

void OutText(const std::string& text) {
  KernelState& s = State();
  OutTextXY(s.cpX, s.cpY, text);
  if (s.text.horiz == kLeftText && s.text.direction == kHorizontalText) {
    const int64_t moved = int64_t{s.cpX} + TextWidth(text);
    s.cpX = Wrap16(moved);
  }
}

}  // namespace lumo
