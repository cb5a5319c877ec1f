// The last overlaid sequence: a fern that grows point by point from four affine rules.
//
// Each step picks one of four maps at random, weighted towards the one that builds the fronds,
// applies it to the current point and plots the result; the shape appears out of the noise as
// the points pile up, paced so that it grows over a few seconds, and it runs until a key is
// pressed. A point's colour follows the history that placed it: the stem map last gives the
// stem, and after a leaflet map the number of frond maps since says which leaflet pair up the
// frond it lies in, so the colours change only where one leaflet meets the next.
#include <array>

#include "framework/screen.h"
#include "kernel/graphics.h"
#include "overlay/sequences.h"
#include "pc/console.h"

namespace lumo::overlay {

namespace {

struct AffineMap {
  double a, b, c, d, e, f;
  uint16_t weight;  // out of 100
};

constexpr std::array<AffineMap, 4> kFernMaps = {{
    {0.00, 0.00, 0.00, 0.16, 0.00, 0.00, 1},    // the stem
    {0.85, 0.04, -0.04, 0.85, 0.00, 1.60, 85},  // the ever smaller copies up the frond
    {0.20, -0.26, 0.23, 0.22, 0.00, 1.60, 7},   // the largest left leaflet
    {-0.15, 0.28, 0.26, 0.24, 0.00, 0.44, 7},   // the largest right leaflet
}};

constexpr size_t kStemMap = 0;
constexpr size_t kFrondMap = 1;
// About ten thousand points a second: the outline shows within a second, the fern is full after
// four or five, and it keeps filling in.
constexpr int kPointsPerBatch = 100;
constexpr uint16_t kBatchDelayMs = 8;
// The first points have no history worth showing: they are still falling onto the fern.
constexpr int kSettlingPoints = 20;
// Leaflet pairs up the frond below this count are the old growth.
constexpr int kLowerLeaflets = 4;
// The floating-point work of one step: two products and a sum for each coordinate, and the scale.
constexpr uint32_t kStepOps = 12;

struct Fern {
  double x = 0;
  double y = 0;
  int frondMapsSince = 0;  // frond maps applied since the last stem or leaflet map
  bool onStem = true;      // the last map other than the frond map was the stem map
  int settling = kSettlingPoints;
  int16_t width = 0;
  int16_t height = 0;

  Fern() {
    const AreaSize area = ViewportSize();
    width = area.width;
    height = area.height;
  }

  static size_t PickMap() {
    uint16_t roll = Random(100);
    for (size_t i = 0; i < kFernMaps.size(); ++i) {
      if (roll < kFernMaps[i].weight) return i;
      roll = static_cast<uint16_t>(roll - kFernMaps[i].weight);
    }
    return kFrondMap;
  }

  void Remember(size_t map) {
    if (map == kFrondMap) {
      ++frondMapsSince;
      return;
    }
    frondMapsSince = 0;
    onStem = map == kStemMap;
  }

  uint16_t Colour() const {
    if (onStem) return 6;
    return frondMapsSince < kLowerLeaflets ? 2 : 10;
  }

  void Step() {
    const size_t chosen = PickMap();
    const AffineMap& m = kFernMaps[chosen];
    Remember(chosen);
    ChargeFloatOps(kStepOps);
    const double nx = m.a * x + m.b * y + m.e;
    const double ny = m.c * x + m.d * y + m.f;
    x = nx;
    y = ny;
    // The fern spans about -2.2..2.7 across and 0..10 up; it stands in the middle of the area.
    const double scale = (height - 10) / 10.0;
    const auto px = static_cast<int16_t>(width / 2 + x * scale * 1.37);
    const auto py = static_cast<int16_t>(height - 5 - y * scale);
    if (settling > 0) {
      --settling;
      return;
    }
    PutPixel(px, py, Colour());
  }

  void GrowUntilKey() {
    do {
      for (int i = 0; i < kPointsPerBatch; ++i) Step();
      Delay(kBatchDelayMs);
    } while (!KeyPressed());
  }
};

}  // namespace

void LastOverlaidSequence() {
  ShowCaption("A FERN GROWN FROM FOUR SIMPLE RULES, ONE POINT AT A TIME");
  Fern fern;
  fern.GrowUntilKey();
  CheckQuitKey();
}

}  // namespace lumo::overlay
