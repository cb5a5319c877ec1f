// The size of the area a plot fills, shared by the sequences that scale their pictures to it.
#include "kernel/graphics.h"
#include "overlay/sequences.h"

namespace lumo::overlay {

AreaSize ViewportSize() {
  ViewPortType viewport;
  GetViewSettings(viewport);
  return {static_cast<int16_t>(viewport.x2 - viewport.x1 + 1),
          static_cast<int16_t>(viewport.y2 - viewport.y1 + 1)};
}

}  // namespace lumo::overlay
