// Draws the program's icon with the show's own kernel and writes it as an indexed PNG: a small
// title card in the show's manner, orbits round a sun inside a double frame, with the name below.
// It runs at build time, so the icon always matches the kernel that draws the show, and nothing
// drawn elsewhere is shipped. Usage: lumo_icon OUTPUT.png
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumo_icon OUTPUT.png\n");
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
  std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize);
  for (size_t y = 0; y < kSize; ++y) {
    for (size_t x = 0; x < kSize; ++x) {
      pixels[y * kSize + x] = page.pixels[y * static_cast<size_t>(page.width) + x];
    }
  }
  FrameView icon = page;
  icon.pixels = pixels.data();
  icon.width = kSize;
  icon.height = kSize;
  const bool written = WritePng(argv[1], icon);
  CloseGraph();
  if (!written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
