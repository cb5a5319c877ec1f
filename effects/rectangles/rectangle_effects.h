// The rectangle and pattern group: XOR and copy-mode rectangles, rotated rectangles, fill
// patterns on 3D bars.
#pragma once

namespace lumo {

void RectanglesMoveXor();
void RotatingRectangles();
void PatternsOn3DBars();

}  // namespace lumo
