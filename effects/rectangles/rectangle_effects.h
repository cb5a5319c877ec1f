// The rectangle effects: XOR and copy-mode rectangles, rotated rectangles.
#pragma once

namespace lumo {

void RectanglesMoveXor();
void RotatingRectangles();

}  // namespace lumo
