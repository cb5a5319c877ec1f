// The stroked fonts and the linked-in driver record, in the form the kernel registers them.
//
// A font is a table of glyphs for the printable ASCII characters 32..126. Each glyph is a run of
// stroke points in font units, x to the right from the glyph's left edge and y up from the
// baseline; a pen-up marker starts a new stroke. The tables are generated at build time from the
// Hershey data and carry a checksum, so RegisterFont can refuse a table that was damaged.
#pragma once

#include <cstdint>
#include <span>

namespace lumo {

struct StrokePoint {
  int8_t x = 0;
  int8_t y = 0;
  bool operator==(const StrokePoint&) const = default;
};

// Between two strokes of a glyph: lift the pen.
inline constexpr StrokePoint kPenUp{-128, -128};

// Glyphs cover the characters kFirstGlyph .. kFirstGlyph + kGlyphCount - 1.
inline constexpr unsigned kFirstGlyph = 32;
inline constexpr unsigned kGlyphCount = 95;

struct StrokeGlyph {
  uint16_t first = 0;   // index of the glyph's first point
  uint16_t count = 0;   // points of the glyph, pen-up markers included
  uint8_t advance = 0;  // the pen moves this far to the right after the glyph
};

struct StrokeFont {
  const char* name = "";    // the Hershey font the table came from
  uint16_t fontNumber = 0;  // the SetTextStyle number it answers to
  uint8_t capHeight = 0;    // top of the capitals above the baseline, in font units
  std::span<const StrokeGlyph> glyphs;
  std::span<const StrokePoint> points;
  uint32_t checksum = 0;  // FontChecksum of the table as generated
};

// FNV-1a over the glyph records and the points, the font number and the cap height.
constexpr uint32_t FontChecksum(uint16_t fontNumber, uint8_t capHeight,
                                std::span<const StrokeGlyph> glyphs,
                                std::span<const StrokePoint> points) {
  uint32_t hash = 2166136261u;
  auto mix = [&hash](uint32_t byte) {
    hash ^= byte & 0xFFu;
    hash *= 16777619u;
  };
  mix(fontNumber);
  mix(fontNumber >> 8);
  mix(capHeight);
  for (const StrokeGlyph& glyph : glyphs) {
    mix(glyph.first);
    mix(glyph.first >> 8u);
    mix(glyph.count);
    mix(glyph.count >> 8u);
    mix(glyph.advance);
  }
  for (const StrokePoint& point : points) {
    mix(static_cast<uint8_t>(point.x));
    mix(static_cast<uint8_t>(point.y));
  }
  return hash;
}

// True when the table is whole: one glyph per character, every glyph inside the point array and
// the checksum matching.
bool FontTableIsSound(const StrokeFont& font);

// The driver the program carries: its name and the screen it drives.
struct DriverImage {
  const char* name = "";
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t signature = 0;
};

}  // namespace lumo
