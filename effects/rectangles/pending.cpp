// Empty stand-ins for this group's entry points while they are being written; each is removed
// when its effect lands.
#include "effects/rectangles/rectangle_effects.h"

namespace lumo {

void RectanglesMoveXor() {}
void RotatingRectangles() {}
void PatternsOn3DBars() {}

}  // namespace lumo
