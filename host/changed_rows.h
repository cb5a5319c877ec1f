// Which rows of a picture changed since the last one: the first and the last that differ.
//
// Every back end that keeps the previous frame (the window, the page, the GIF and the video
// recorders) sends on only the rows between these two, so each asks this one question the same
// way. The rows are compared whole, a byte a pixel, and the span is inclusive at both ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumo {

// An inclusive span of rows; empty when nothing changed (then first > last). Named apart from
// the scalers' RowSpan (a first row and a count), which the same files use.
struct ChangedRowSpan {
  int first = 0;
  int last = -1;
  bool Empty() const { return first > last; }
  int Count() const { return Empty() ? 0 : last - first + 1; }
};

// The rows in which two pictures of `width` x `height` bytes differ.
inline ChangedRowSpan ChangedRows(const uint8_t* before, const uint8_t* after, int width,
                                  int height) {
  const auto rowBytes = static_cast<size_t>(width);
  const auto differs = [&](int y) {
    const size_t at = static_cast<size_t>(y) * rowBytes;
    return std::memcmp(before + at, after + at, rowBytes) != 0;
  };
  ChangedRowSpan span;
  span.first = 0;
  while (span.first < height && !differs(span.first)) ++span.first;
  if (span.first == height) return ChangedRowSpan{};
  span.last = height - 1;
  while (span.last > span.first && !differs(span.last)) --span.last;
  return span;
}

}  // namespace lumo
