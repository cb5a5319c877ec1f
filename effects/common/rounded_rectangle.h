// The rounded rectangle, shared by the opening picture and the random-object group.
#pragma once

#include <cstdint>

namespace lumo {

// A rectangle with quarter-arc corners, top-left (x, y), width w and height h; either may be zero
// or negative, and a radius beyond the half sides folds the outline.
void RoundedRectangle(int16_t x, int16_t y, int16_t w, int16_t h, int16_t r);

}  // namespace lumo
