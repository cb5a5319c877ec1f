// A fixture for the kernel tests: graphics started in mode 1 on the default machine, and ways to
// read back what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "kernel/cost.h"
#include "kernel/graphics.h"
#include "pc/machine.h"

namespace lumo::testing {

using PixelSet = std::set<std::pair<int, int>>;

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWorkHook(nullptr);
    SelectMachine(DefaultMachine());
    SetDisplayAvailable(true);
    int16_t driver = kDriverEga, mode = kEgaHighMode;
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), kGraphOk);
  }
  void TearDown() override {
    SetWorkHook(nullptr);
    CloseGraph();
  }

  // The visible page at absolute (x, y).
  static uint8_t At(int x, int y) {
    const FrameView frame = VisibleFrame();
    return frame
        .pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)];
  }
  // Every pixel of the visible page that is not colour 0, in absolute coordinates.
  static PixelSet Lit() {
    PixelSet lit;
    const FrameView frame = VisibleFrame();
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        if (At(x, y) != 0) lit.insert({x, y});
      }
    }
    return lit;
  }
  static std::span<const uint8_t> PagePixels() {
    const FrameView frame = VisibleFrame();
    return {frame.pixels, static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)};
  }
  static std::vector<uint8_t> Page() {
    const std::span<const uint8_t> pixels = PagePixels();
    std::vector<uint8_t> page(pixels.size());
    std::copy(pixels.begin(), pixels.end(), page.begin());
    return page;
  }
  static size_t Count(uint8_t colour) {
    const std::span<const uint8_t> pixels = PagePixels();
    return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
  }
  // The pixels of `set` inside the inclusive rectangle.
  static PixelSet Inside(const PixelSet& set, int x1, int y1, int x2, int y2) {
    PixelSet inside;
    for (const auto& [x, y] : set) {
      if (x >= x1 && x <= x2 && y >= y1 && y <= y2) inside.insert({x, y});
    }
    return inside;
  }
};

}  // namespace lumo::testing
