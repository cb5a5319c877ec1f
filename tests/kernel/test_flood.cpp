// The flood fill against a plain reference: a breadth-first walk of the 4-connected pixels
// around the seed that are not the border colour, inside the viewport, painted with the fill
// pattern at absolute coordinates. The scenes put region edges and viewport sides at columns
// that fall anywhere within the fill's sixteen-pixel tests, on the last row of the screen and on
// the last page of the low mode, where a test window runs past the end of a row.
#include <array>
#include <deque>
#include <random>

#include "tests/kernel/graphics_fixture.h"

namespace lumo::testing {
namespace {

struct FloodScene {
  const char* name;
  int16_t mode;
  uint16_t page;
  ViewPortType view;
  int16_t seedX, seedY;  // viewport-relative
  uint32_t mazeSeed;
};

class FloodTest : public KernelTest, public ::testing::WithParamInterface<FloodScene> {};

constexpr uint8_t kBorder = 15;
constexpr uint8_t kFillColour = 4;
// The interleaving fill: a clear bit draws colour 0, so only the marks tell a filled pixel.
constexpr std::array<uint8_t, 8> kInterleave{0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};

// What the fill must leave: `page` with the region around the seed painted.
std::vector<uint8_t> ReferenceFill(std::vector<uint8_t> page, int width, const ViewPortType& v,
                                   int seedX, int seedY) {
  std::vector<bool> reached(page.size(), false);
  auto open = [&](int x, int y) {
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    return x >= v.x1 && x <= v.x2 && y >= v.y1 && y <= v.y2 && !reached[i] && page[i] != kBorder;
  };
  std::deque<std::pair<int, int>> queue;
  if (open(seedX, seedY)) {
    reached[static_cast<size_t>(seedY) * static_cast<size_t>(width) + static_cast<size_t>(seedX)] =
        true;
    queue.emplace_back(seedX, seedY);
  }
  std::vector<std::pair<int, int>> region;
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    region.emplace_back(x, y);
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      if (!open(x + dx, y + dy)) continue;
      reached[static_cast<size_t>(y + dy) * static_cast<size_t>(width) +
              static_cast<size_t>(x + dx)] = true;
      queue.emplace_back(x + dx, y + dy);
    }
  }
  for (const auto& [x, y] : region) {
    const bool set = ((kInterleave[static_cast<size_t>(y) & 7u] >> (7 - (x & 7))) & 1) != 0;
    page[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
        set ? kFillColour : 0;
  }
  return page;
}

TEST_P(FloodTest, FillsExactlyTheRegionAroundTheSeed) {
  const FloodScene& scene = GetParam();
  int16_t driver = kDriverEga, mode = scene.mode;
  InitGraph(driver, mode, "");
  SetActivePage(scene.page);
  SetVisualPage(scene.page);
  // Lines in the border colour and in others the fill must cross, over the whole screen.
  std::mt19937 random(scene.mazeSeed);
  std::uniform_int_distribution<int> x(-20, GetMaxX() + 20), y(-20, GetMaxY() + 20), colour(0, 3);
  for (int i = 0; i < 40; ++i) {
    SetColor(colour(random) == 0 ? 9 : kBorder);
    Line(static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random)),
         static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random)));
  }
  SetFillPattern(kInterleave, kFillColour);
  const ViewPortType& v = scene.view;
  SetViewPort(v.x1, v.y1, v.x2, v.y2, true);
  const std::vector<uint8_t> expected =
      ReferenceFill(Page(), VisibleFrame().width, v, v.x1 + scene.seedX, v.y1 + scene.seedY);
  FloodFill(scene.seedX, scene.seedY, kBorder);
  const std::vector<uint8_t> filled = Page();
  ASSERT_EQ(filled.size(), expected.size());
  size_t wrong = 0;
  for (size_t i = 0; i < filled.size(); ++i) wrong += filled[i] != expected[i] ? 1 : 0;
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, FloodTest,
    ::testing::Values(
        FloodScene{"WholeScreen", kEgaHighMode, 0, {0, 0, 639, 349, true}, 0, 0, 1},
        FloodScene{"SecondPageFromTheMiddle", kEgaHighMode, 1, {0, 0, 639, 349, true}, 320, 175, 2},
        FloodScene{"OddSidesToTheLastRow", kEgaHighMode, 0, {3, 5, 620, 349, true}, 300, 340, 3},
        FloodScene{"NarrowerThanATest", kEgaHighMode, 0, {17, 0, 39, 349, true}, 5, 200, 4},
        FloodScene{"BottomRowsOnly", kEgaHighMode, 1, {0, 330, 639, 349, true}, 639, 19, 5},
        FloodScene{"LastPageOfTheLowMode", kEgaLowMode, 3, {0, 0, 639, 199, true}, 100, 199, 6},
        FloodScene{"RightEdgeSeed", kEgaHighMode, 0, {9, 9, 630, 340, true}, 621, 0, 7}),
    [](const ::testing::TestParamInfo<FloodScene>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace lumo::testing
