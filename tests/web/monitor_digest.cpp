// Digests of the monitor models' pixels for fixed frames at fixed sizes, one line per case. The
// same source is built natively and with emscripten (tests/web/monitor_same_pixels.sh), and the
// two lists must be equal: the window, the captures and the page then show the same pixels.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/monitor.h"
#include "kernel/graphics.h"

namespace {

// A frame that exercises every pair of neighbouring colours: random indices from a fixed
// generator (the same numbers everywhere), over bars and single-pixel lines.
std::vector<uint8_t> TestPixels(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  uint32_t state = 29;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      uint8_t value = static_cast<uint8_t>(state >> 28);
      if (y % 50 < 20) value = static_cast<uint8_t>((x / 40 + y / 50) & 15);
      if (x % 97 == 0 || y % 61 == 0) value = 15;
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = value;
    }
  }
  return pixels;
}

uint64_t Digest(const std::vector<uint32_t>& argb) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const uint32_t pixel : argb) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash = (hash ^ ((pixel >> shift) & 0xFFu)) * 1099511628211ull;
    }
  }
  return hash;
}

}  // namespace

int main() {
  using lumo::CrtTube;
  using lumo::MonitorKind;
  struct Case {
    const char* name;
    lumo::MonitorChoice monitor;
    int sourceHeight, width, height;
  };
  const Case cases[] = {
      {"crt-vga-960x720", {MonitorKind::Crt, CrtTube::Vga, false}, 350, 960, 720},
      {"crt-vga-1440x1080", {MonitorKind::Crt, CrtTube::Vga, false}, 350, 1440, 1080},
      {"crt-vga-2880x2160", {MonitorKind::Crt, CrtTube::Vga, false}, 350, 2880, 2160},
      {"crt-vga-1000x750", {MonitorKind::Crt, CrtTube::Vga, false}, 350, 1000, 750},
      {"crt-vga-640x480", {MonitorKind::Crt, CrtTube::Vga, false}, 350, 640, 480},
      {"crt-ega-1440x1080", {MonitorKind::Crt, CrtTube::Ega, false}, 350, 1440, 1080},
      {"crt-ega-mask-1920x1440", {MonitorKind::Crt, CrtTube::Ega, true}, 350, 1920, 1440},
      {"crt-vga-200-lines-1440x1080", {MonitorKind::Crt, CrtTube::Vga, false}, 200, 1440, 1080},
      {"sharp-1440x1080", {MonitorKind::Sharp, CrtTube::Vga, false}, 350, 1440, 1080},
      {"sharp-1000x750", {MonitorKind::Sharp, CrtTube::Vga, false}, 350, 1000, 750},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> pixels = TestPixels(640, c.sourceHeight);
    lumo::FrameView frame;
    frame.pixels = pixels.data();
    frame.width = 640;
    frame.height = c.sourceHeight;
    const uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (size_t i = 0; i < 16; ++i) frame.palette.colors[i] = palette[i];
    lumo::MonitorScaler scaler;
    scaler.Choose(c.monitor);
    scaler.Resize(640, c.sourceHeight, c.width, c.height);
    std::vector<uint32_t> argb(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    scaler.Scale(frame, argb.data(), static_cast<size_t>(c.width));
    // The same frame again under another palette, as the palette-cycling items do.
    frame.palette.colors[3] = 38;
    frame.palette.colors[9] = 11;
    std::vector<uint32_t> cycled(argb.size());
    scaler.Scale(frame, cycled.data(), static_cast<size_t>(c.width));
    std::printf("%s %016llx %016llx\n", c.name, static_cast<unsigned long long>(Digest(argb)),
                static_cast<unsigned long long>(Digest(cycled)));
  }
  return 0;
}
