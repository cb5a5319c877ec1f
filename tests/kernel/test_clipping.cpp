// Clipping changes nothing inside the viewport: filled and outlined shapes drawn through a
// clipping viewport light, inside it, exactly the pixels they light when drawn whole, and nothing
// outside it. The shapes are random from a fixed seed, and the viewports cut them on every side,
// so the rasterisers' clipped paths (rows that start part-way down a polygon edge, outlines that
// cross a side of the clip, lines cut across their minor axis) are held to the whole drawing.
#include <functional>
#include <random>
#include <string>

#include "tests/kernel/graphics_fixture.h"

namespace lumo::testing {
namespace {

class ClippingTest : public KernelTest {};

// A shape drawn with its coordinates moved by (dx, dy).
using Draw = std::function<void(int16_t dx, int16_t dy)>;

struct NamedShape {
  std::string name;
  Draw draw;
};

std::vector<NamedShape> RandomShapes(uint32_t seed) {
  std::mt19937 random(seed);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::vector<NamedShape> shapes;
  for (int i = 0; i < 6; ++i) {
    const int cx = in(100, 540), cy = in(60, 290);
    std::vector<PointType> points(static_cast<size_t>(in(3, 12)));
    for (PointType& p : points) {
      p = {static_cast<int16_t>(cx + in(-90, 90)), static_cast<int16_t>(cy + in(-70, 70))};
    }
    shapes.push_back({"polygon " + std::to_string(i), [points](int16_t dx, int16_t dy) {
                        std::vector<PointType> moved = points;
                        for (PointType& p : moved) {
                          p.x = static_cast<int16_t>(p.x + dx);
                          p.y = static_cast<int16_t>(p.y + dy);
                        }
                        FillPoly(moved);
                      }});
    const auto x = static_cast<int16_t>(cx), y = static_cast<int16_t>(cy);
    const auto a = static_cast<uint16_t>(in(0, 120)), b = static_cast<uint16_t>(in(0, 90));
    const auto start = static_cast<int16_t>(in(0, 359)), end = static_cast<int16_t>(in(0, 359));
    shapes.push_back({"filled ellipse " + std::to_string(i), [=](int16_t dx, int16_t dy) {
                        FillEllipse(static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy), a,
                                    b);
                      }});
    shapes.push_back({"sector " + std::to_string(i), [=](int16_t dx, int16_t dy) {
                        Sector(static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy), start,
                               end, a, b);
                      }});
    shapes.push_back({"arc " + std::to_string(i), [=](int16_t dx, int16_t dy) {
                        Ellipse(static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy), start,
                                end, a, b);
                      }});
    shapes.push_back({"circle " + std::to_string(i), [=](int16_t dx, int16_t dy) {
                        Circle(static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy), a);
                      }});
  }
  return shapes;
}

TEST_F(ClippingTest, ClippedShapesAgreeWithWholeOnesInsideTheViewport) {
  const ViewPortType viewports[] = {
      {150, 100, 400, 250, true}, {0, 0, 200, 120, true},    {333, 17, 639, 349, true},
      {90, 150, 91, 300, true},   {10, 200, 630, 201, true},
  };
  constexpr uint32_t kSeed = 7;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  SetFillStyle(kHatchFill, 12);
  SetColor(14);
  for (const NamedShape& shape : RandomShapes(kSeed)) {
    SCOPED_TRACE(shape.name);
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
    ClearDevice();
    shape.draw(0, 0);
    const std::vector<uint8_t> whole = Page();
    for (const ViewPortType& v : viewports) {
      SCOPED_TRACE(std::to_string(v.x1) + "," + std::to_string(v.y1) + " - " +
                   std::to_string(v.x2) + "," + std::to_string(v.y2));
      SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
      ClearDevice();
      SetViewPort(v.x1, v.y1, v.x2, v.y2, true);
      shape.draw(static_cast<int16_t>(-v.x1), static_cast<int16_t>(-v.y1));
      const std::vector<uint8_t> clipped = Page();
      size_t wrong = 0;
      for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
          const size_t i = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
          const bool inside = x >= v.x1 && x <= v.x2 && y >= v.y1 && y <= v.y2;
          wrong += clipped[i] != (inside ? whole[i] : 0) ? 1 : 0;
        }
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

}  // namespace
}  // namespace lumo::testing
