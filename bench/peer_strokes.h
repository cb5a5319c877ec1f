// The stroked text of bench_peers' peers: the kernel's three Hershey fonts read with
// libhersheyfont, the fonts the kernel's tables are generated from, and scaled as the kernel scales
// them, so that a peer drawing the strokes with its own lines lights the kernel's pixels.
#pragma once

// The library's header has no C++ linkage block of its own.
extern "C" {
#include <hersheyfont.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace lumo::peers {

// One font at the one size the text workload uses.
struct StrokeFace {
  const hershey_font* font = nullptr;
  double pixelsPerUnit = 0;

  // No product is a half: the kernel's size-5 scales are 9/21 and 20/21 pixels a unit, so the
  // rounding to nearest matches the kernel's rounding half up.
  int Pixels(int units) const { return static_cast<int>(std::lrint(units * pixelsPerUnit)); }
};

// Calls line(x1, y1, x2, y2) for every stroke of `text` with its baseline's left end at (x, y),
// as a stroke-font renderer does: each point scaled from font units as it is reached.
template <typename Line>
void StrokeText(const StrokeFace& face, int x, int y, const std::string& text, Line&& line) {
  int pen = 0;
  for (const char c : text) {
    const hershey_glyph& glyph = face.font->glyphs[static_cast<unsigned char>(c)];
    for (const hershey_path* path = glyph.paths; path != nullptr; path = path->next) {
      int fromX = 0, fromY = 0;
      for (unsigned i = 0; i < path->nverts; ++i) {
        const int toX = x + face.Pixels(pen + path->verts[i].x);
        const int toY = y - face.Pixels(path->verts[i].y);
        if (i > 0) line(fromX, fromY, toX, toY);
        fromX = toX;
        fromY = toY;
      }
    }
    pen += glyph.width;
  }
}

// The box the strokes of `text` cover, relative to the baseline's left end.
struct TextExtent {
  int left = 0, right = 0, top = 0, bottom = 0;
};
inline TextExtent ExtentOf(const StrokeFace& face, const std::string& text) {
  TextExtent e;
  StrokeText(face, 0, 0, text, [&e](int x1, int y1, int x2, int y2) {
    e.left = std::min({e.left, x1, x2});
    e.right = std::max({e.right, x1, x2});
    e.top = std::min({e.top, y1, y2});
    e.bottom = std::max({e.bottom, y1, y2});
  });
  return e;
}

// The textbook line: Bresenham's midpoint loop stepping a pointer through an 8-bit page, no
// clipping, from the end with the smaller major coordinate so that A-B and B-A light the same
// pixels; a step exactly halfway between two pixels takes the farther one, as the kernel's does.
inline void BresenhamLine(uint8_t* page, int width, int x1, int y1, int x2, int y2,
                          uint8_t colour) {
  const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
  if (xMajor ? x1 > x2 : y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dm = xMajor ? x2 - x1 : y2 - y1;
  const int minorDelta = xMajor ? y2 - y1 : x2 - x1;
  const int dn = std::abs(minorDelta);
  const ptrdiff_t major = xMajor ? 1 : width;
  const ptrdiff_t minor = (minorDelta < 0 ? -1 : 1) * (xMajor ? width : 1);
  uint8_t* p = page + static_cast<ptrdiff_t>(y1) * width + x1;
  int decision = 2 * dn - dm;
  for (int i = 0; i <= dm; ++i) {
    *p = colour;
    p += major;
    if (decision >= 0) {
      p += minor;
      decision -= 2 * dm;
    }
    decision += 2 * dn;
  }
}

// The kernel's fonts by their SetTextStyle numbers' order (Small, Triplex, Gothic), under the
// Hershey names tools/build/fonts.cmake embeds them from.
class StrokeFonts {
 public:
  static constexpr std::array<const char*, 3> kHersheyNames = {"rowmans", "rowmant", "gothiceng"};

  // capitalPixels: each font's capital height at the workload's size, as the kernel gives it.
  explicit StrokeFonts(const std::array<int, 3>& capitalPixels) {
    for (size_t i = 0; i < faces_.size(); ++i) {
      fonts_[i] = hershey_font_load(kHersheyNames[i]);
      if (fonts_[i] == nullptr) continue;
      faces_[i].font = fonts_[i];
      faces_[i].pixelsPerUnit = static_cast<double>(capitalPixels[i]) / CapitalUnits(*fonts_[i]);
    }
  }
  ~StrokeFonts() {
    for (hershey_font* font : fonts_) {
      if (font != nullptr) hershey_font_free(font);
    }
  }
  StrokeFonts(const StrokeFonts&) = delete;
  StrokeFonts& operator=(const StrokeFonts&) = delete;

  bool Ready() const {
    return std::all_of(fonts_.begin(), fonts_.end(), [](auto* f) { return f != nullptr; });
  }
  const StrokeFace& Face(size_t index) const { return faces_[index]; }

 private:
  // The top of the M above the baseline, as the kernel's tables measure capitals.
  static int CapitalUnits(const hershey_font& font) {
    int top = 1;
    for (const hershey_path* path = font.glyphs[static_cast<unsigned char>('M')].paths;
         path != nullptr; path = path->next) {
      for (unsigned i = 0; i < path->nverts; ++i) top = std::max<int>(top, path->verts[i].y);
    }
    return top;
  }

  std::array<hershey_font*, 3> fonts_{};
  std::array<StrokeFace, 3> faces_{};
};

}  // namespace lumo::peers
