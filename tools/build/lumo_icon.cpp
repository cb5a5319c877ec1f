// Draws the program's icon with the show's own kernel and writes it as an indexed PNG: a small
// title card in the show's manner, orbits round a sun inside a double frame, with the name below.
// It runs at build time, so the icon always matches the kernel that draws the show, and nothing
// drawn elsewhere is shipped. Usage: lumo_icon DIR NAME writes DIR/SIZExSIZE/apps/NAME.png in the
// usual hicolor sizes: drawn at 128 pixels, averaged down for the small sizes (so the card stays
// readable at 48) and doubled pixel for pixel above. The files are RGB without a pixel-shape
// chunk, since an icon's pixels are square. With a third argument, HEADER, it also writes the
// 64-pixel icon as a C++ table the player's window gives to its desktop.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/png_image.h"
#include "kernel/graphics.h"
#include "pc/machine.h"

namespace {

using namespace lumo;

constexpr int kSize = 128;

void DrawCard() {
  SetFillStyle(kSolidFill, 1);
  Bar(0, 0, kSize - 1, kSize - 1);
  SetColor(11);
  Rectangle(2, 2, kSize - 3, kSize - 3);
  SetColor(15);
  Rectangle(5, 5, kSize - 6, kSize - 6);
  // Square pixels in the file: the orbits take equal radii rather than the monitor's aspect.
  const uint16_t orbitColours[] = {14, 12, 10, 13};
  for (uint16_t i = 0; i < 4; ++i) {
    SetColor(orbitColours[i]);
    Ellipse(64, 52, 0, 360, static_cast<uint16_t>(14 + i * 9), static_cast<uint16_t>(6 + i * 4));
  }
  SetColor(14);
  SetFillStyle(kSolidFill, 14);
  FillEllipse(64, 52, 8, 8);
  SetFillStyle(kSolidFill, 12);
  FillEllipse(96, 60, 3, 3);
  SetFillStyle(kSolidFill, 10);
  FillEllipse(37, 43, 3, 3);
  SetColor(15);
  SetTextStyle(kTriplexFont, 0, 3);
  SetTextJustify(1, 2);
  OutTextXY(64, 84, "LUMO");
}

// The 128-pixel icon as 0xAARRGGBB at SIZE pixels: each output pixel the average of the source
// area it covers.
std::vector<uint32_t> Resampled(const std::vector<Rgb>& source, int size) {
  std::vector<uint32_t> out(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int x0 = x * kSize / size, x1 = std::max(x0 + 1, (x + 1) * kSize / size);
      const int y0 = y * kSize / size, y1 = std::max(y0 + 1, (y + 1) * kSize / size);
      unsigned r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const Rgb& c = source[static_cast<size_t>(sy) * kSize + static_cast<size_t>(sx)];
          r += c.r;
          g += c.g;
          b += c.b;
          ++n;
        }
      }
      out[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
          0xFF000000u | ((r / n) << 16) | ((g / n) << 8) | (b / n);
    }
  }
  return out;
}

constexpr int kWindowIconSize = 64;

Status WriteWindowIconHeader(const std::string& path, const std::vector<Rgb>& rgb) {
  const std::vector<uint32_t> pixels = Resampled(rgb, kWindowIconSize);
  std::string text =
      "// Written by lumo_icon: the window's icon, 0xAARRGGBB row by row.\n#pragma once\n"
      "#include <cstdint>\nnamespace lumo {\ninline constexpr int kWindowIconSize = " +
      std::to_string(kWindowIconSize) + ";\ninline constexpr uint32_t kWindowIcon[] = {";
  char value[16];
  for (size_t i = 0; i < pixels.size(); ++i) {
    std::snprintf(value, sizeof value, "%s0x%08Xu,", i % 8 == 0 ? "\n" : " ", pixels[i]);
    text += value;
  }
  text += "\n};\n}  // namespace lumo\n";
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: lumo_icon DIR NAME [HEADER]\n");
    return 2;
  }
  SelectMachine(DefaultMachine());
  SetDisplayAvailable(true);
  int16_t driver = kDriverEga;
  int16_t mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  if (GraphResult() != kGraphOk) {
    std::fprintf(stderr, "lumo_icon: the kernel did not start\n");
    return 1;
  }
  DrawCard();
  const FrameView page = VisibleFrame();
  std::vector<Rgb> rgb(static_cast<size_t>(kSize) * kSize);
  for (size_t y = 0; y < kSize; ++y) {
    for (size_t x = 0; x < kSize; ++x) {
      const uint8_t index = page.pixels[y * static_cast<size_t>(page.width) + x];
      rgb[y * kSize + x] = EgaColourToRgb(page.palette.colors[index & 15]);
    }
  }
  CloseGraph();
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string sized = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / sized / "apps";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::string path = (dir / (std::string(argv[2]) + ".png")).string();
    if (error || !WriteFileBytes(path, EncodeArgbPng(Resampled(rgb, size), size, size))) {
      std::perror(path.c_str());
      return 1;
    }
  }
  if (argc == 4 && !WriteWindowIconHeader(argv[3], rgb)) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
