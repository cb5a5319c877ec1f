// Stroked text: SetTextStyle, SetTextJustify, OutTextXY, OutText, TextWidth, TextHeight.
//
// Glyphs are drawn from the embedded Hershey tables as one-pixel solid lines in the current
// colour, in copy mode, clipped like lines. Size n scales a font by n/4 of its size-4 form; the
// size-4 scales are chosen so that Small at size 5 is 9 pixels tall and the longest texts of the
// show fit the 638-pixel drawing area. Positions are rounded from exact font units, so a string
// is as wide as TextWidth says wherever it is drawn.
#include <algorithm>
#include <array>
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

// A font with its size-4 scale, the box of its points and the divider of its scale's rounding
// (Scaler), built once rather than for every call.
struct FontFace {
  const StrokeFont& strokes;
  Scale sizeFour;
  UnitBox box;
  FloorDivider divide;
};

FontFace MakeFace(const StrokeFont& strokes, Scale sizeFour) {
  return {strokes, sizeFour, BoxOf(strokes), FloorDivider(2 * sizeFour.denominator * 4)};
}

const FontFace& FaceOf(uint16_t font) {
  // Small: 21 units of capital height are 7.2 pixels at size 4, 9 at size 5.
  static const FontFace small = MakeFace(SmallStrokes(), {12, 35});
  // Triplex and Gothic: capitals 16 pixels tall at size 4, 20 at size 5.
  static const FontFace triplex = MakeFace(TriplexStrokes(), {16, 21});
  static const FontFace gothic = MakeFace(GothicStrokes(), {16, 21});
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
// `divide` divides by 2 den.
struct Scaler {
  Scaler(int64_t numerator, int64_t denominator, const FloorDivider& divider)
      : twiceNumerator(2 * numerator), half(denominator), divide(divider) {}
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
  return Scaler{face.sizeFour.numerator * s.text.charSize, face.sizeFour.denominator * 4,
                face.divide};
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

// Where a call's glyphs land. A point `along` pixels along the text and `across` pixels up from
// its baseline has the screen coordinates Along(along) along the text and acrossOrigin - across
// across it. Horizontal text runs along x, across y; vertical text is turned a quarter
// counter-clockwise, running up the rows, its baseline on the right.
template <bool kVertical>
struct TextFrame {
  int64_t alongOrigin;
  int64_t acrossOrigin;
  int64_t Along(int64_t along) const {
    return kVertical ? alongOrigin - along : alongOrigin + along;
  }
};

// What drawing a glyph's strokes took, for the clock.
struct GlyphWork {
  uint32_t segments = 0;
  uint32_t stepped = 0;
};

// The screen coordinate across the text of every height a font's points have (a row, or for
// vertical text a column), worked out once for a call: a font's points span some 35 heights, a
// call's some hundreds of points.
class AcrossCoordinates {
 public:
  AcrossCoordinates(const UnitBox& box, const Scaler& scale, int64_t origin) {
    for (int64_t y = box.minY; y <= box.maxY; ++y) {
      coordinates_[static_cast<size_t>(y + 128)] = origin - scale.Pixels(y);
    }
  }
  int64_t operator()(int8_t y) const { return coordinates_[static_cast<size_t>(y + 128)]; }

 private:
  std::array<int64_t, 256> coordinates_;
};

// A stroke from (along, across) a to b in screen coordinates, put the right way round.
template <bool kVertical, typename Coordinate, typename Draw>
uint32_t Stroke(Coordinate alongA, Coordinate acrossA, Coordinate alongB, Coordinate acrossB,
                Draw&& draw) {
  return kVertical ? draw(acrossA, alongA, acrossB, alongB)
                   : draw(alongA, acrossA, alongB, acrossB);
}

// A glyph wholly inside the clip: its strokes go straight to the page. Each point is scaled once,
// as the end of one stroke and the start of the next; the glyph's offsets along the text are all
// within the divider's reach, and every coordinate fits an int.
template <bool kVertical>
GlyphWork StrokeGlyphInside(uint8_t* page, const TextFrame<kVertical>& frame,
                            std::span<const StrokePoint> points, const Scaler& scale,
                            const AcrossCoordinates& across, int64_t alongBase, uint8_t colour) {
  GlyphWork work;
  // Copies, kept in registers: the page's byte stores could be taken for writes to the originals.
  const FloorDivider divide = scale.divide;
  const int64_t twiceNumerator = scale.twiceNumerator;
  const TextFrame<kVertical> at = frame;
  auto along = [&](StrokePoint p) {
    return static_cast<int>(at.Along(divide.Near(alongBase + p.x * twiceNumerator)));
  };
  auto draw = [page, colour](int x1, int y1, int x2, int y2) {
    return kernel::StrokeInside(page, x1, y1, x2, y2, colour);
  };
  const size_t count = points.size();
  for (size_t i = 0; i < count;) {
    if (points[i] == kPenUp) {
      ++i;
      continue;
    }
    int alongA = along(points[i]);
    auto acrossA = static_cast<int>(across(points[i].y));
    for (++i; i < count && points[i] != kPenUp; ++i) {
      const int alongB = along(points[i]);
      const auto acrossB = static_cast<int>(across(points[i].y));
      work.stepped += Stroke<kVertical>(alongA, acrossA, alongB, acrossB, draw);
      ++work.segments;
      alongA = alongB;
      acrossA = acrossB;
    }
  }
  return work;
}

// Any other glyph: each stroke clipped as a line.
template <bool kVertical>
GlyphWork StrokeGlyphClipped(KernelState& s, const TextFrame<kVertical>& frame,
                             std::span<const StrokePoint> points, const Scaler& scale,
                             const AcrossCoordinates& across, int64_t alongBase,
                             const kernel::LinePen& pen) {
  GlyphWork work;
  auto draw = [&s, &pen](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    return kernel::StrokeLine(s, x1, y1, x2, y2, pen);
  };
  bool penDown = false;
  int64_t alongA = 0, acrossA = 0;
  for (const StrokePoint p : points) {
    if (p == kPenUp) {
      penDown = false;
      continue;
    }
    const int64_t alongB = frame.Along(scale.PixelsFrom(alongBase, p.x));
    const int64_t acrossB = across(p.y);
    if (penDown) {
      work.stepped += Stroke<kVertical>(alongA, acrossA, alongB, acrossB, draw);
      ++work.segments;
    }
    penDown = true;
    alongA = alongB;
    acrossA = acrossB;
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
  const AcrossCoordinates across(face.box, scale, frame.acrossOrigin);
  const ClipRect clip = s.clip;
  // The clip across the text and along it.
  const int64_t acrossLo = kVertical ? clip.x1 : clip.y1, acrossHi = kVertical ? clip.x2 : clip.y2;
  const int64_t alongLo = kVertical ? clip.y1 : clip.x1, alongHi = kVertical ? clip.y2 : clip.x2;
  // Whether the rows (columns, for vertical text) of the font's highest and lowest points are
  // inside the clip; the highest point has the least coordinate across.
  const bool acrossInside = across(static_cast<int8_t>(face.box.maxY)) >= acrossLo &&
                            across(static_cast<int8_t>(face.box.minY)) <= acrossHi;
  const int64_t reach = scale.divide.Reach();
  int64_t penUnits = 0;
  for (char c : text) {
    const StrokeGlyph* glyph = GlyphOf(font, c);
    if (glyph == nullptr) continue;
    const std::span<const StrokePoint> points = font.points.subspan(glyph->first, glyph->count);
    const int64_t alongBase = scale.Base(penUnits);
    const int64_t first = frame.Along(scale.PixelsFrom(alongBase, face.box.minX));
    const int64_t last = frame.Along(scale.PixelsFrom(alongBase, face.box.maxX));
    const bool inside = acrossInside && std::min(first, last) >= alongLo &&
                        std::max(first, last) <= alongHi &&
                        alongBase + face.box.minX * scale.twiceNumerator > -reach &&
                        alongBase + face.box.maxX * scale.twiceNumerator < reach;
    const GlyphWork work =
        inside ? StrokeGlyphInside(s.page, frame, points, scale, across, alongBase, pen.colour)
               : StrokeGlyphClipped(s, frame, points, scale, across, alongBase, pen);
    kernel::Report(Work::TextStroke, work.segments, Work::LinePixel, work.stepped);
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
    StrokeText(s, face, scale, TextFrame<true>{anchorY - u0, anchorX + v0}, text);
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
