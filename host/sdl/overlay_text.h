// The player's own lettering for what it draws over the picture (the item menu, the key list): a
// small bitmap font of the printable ASCII characters, drawn at whole-number scales into an ARGB
// image with alpha. It is the player's, not the show's: the show's own text goes through the
// emulated screen, and nothing here touches it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// An image of 0xAARRGGBB pixels, not premultiplied, row by row.
struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  void Resize(int w, int h);  // and clears to transparent
  void Fill(int x, int y, int w, int h, uint32_t argb);
};

// Each glyph is 5 pixels wide and 9 high (capitals and ascenders in the top 7 rows, descenders in
// the last 2); a character cell adds a pixel column and two rows of space.
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 9;
inline constexpr int kCellWidth = 6;
inline constexpr int kCellHeight = 11;

// UTF-8 text as the font draws it, one cell for each code point: dashes as '-', other characters
// outside printable ASCII as '?'. DrawText draws it with its first cell's top left at (x, y), each
// font pixel a scale x scale square, clipped to the image.
std::string Drawable(std::string_view utf8);
void DrawText(ArgbImage& image, int x, int y, std::string_view utf8, uint32_t argb, int scale);

// Lays an image with alpha over opaque 0xRRGGBB pixels (a window's framebuffer), in place.
void BlendOnto(const ArgbImage& image, uint32_t* target, size_t targetStride);

}  // namespace lumo
