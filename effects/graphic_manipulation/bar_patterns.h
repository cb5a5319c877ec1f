// The grid and the fill patterns of the patterns-on-bars effect, open to the tests.
//
// Both stages fill the caption frame with 15 rows of 10 bars, one colour per row; the second stage
// shades each row with the effect's own nine patterns, sparse dots to almost solid, then solid.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/graphics.h"

namespace lumo {

// Nine 8x8 cells, byte k row k, the high bit leftmost; a set bit is the fill colour.
inline constexpr std::array<FillPatternType, 9> UserPatterns = {{
    {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00},
    {0x20, 0x00, 0x02, 0x00, 0x80, 0x00, 0x08, 0x00},
    {0x20, 0x02, 0x80, 0x08, 0x20, 0x02, 0x80, 0x08},
    {0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11},
    {0x92, 0x29, 0x94, 0x49, 0xA4, 0x49, 0x92, 0x49},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
    {0x6D, 0xD6, 0x6B, 0xB6, 0x5B, 0xB6, 0x6D, 0xB6},
    {0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE},
    {0xDF, 0xFD, 0x7F, 0xF7, 0xDF, 0xFD, 0x7F, 0xF7},
}};

// The grid in drawing-viewport coordinates. Neighbouring bars share their edge column, since a
// bar runs from x to x + kBarWidth inclusive.
inline constexpr int16_t kGridLeft = 19;
inline constexpr int16_t kGridTop = 28;
inline constexpr int16_t kBarWidth = 60;
inline constexpr int16_t kBarHeight = 18;
inline constexpr int16_t kRowPitch = 19;
inline constexpr int16_t kBarDepth = 35;
inline constexpr int kBarsPerRow = 10;

// Row colours, top to bottom.
inline constexpr std::array<uint16_t, 15> kBarRowColours = {8,  7, 15, 1, 9,  6, 14, 4,
                                                            12, 5, 13, 3, 11, 2, 10};

}  // namespace lumo
