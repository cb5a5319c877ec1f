// The overlay manager's expanded memory: the same whether the overlaid sequences come from
// LUMO87.OVR or are linked into the program (the browser build).
#pragma once

#include <cstdint>

namespace lumo {

// What OvrInitEms answers: no EMS driver (-5) on a machine without one; otherwise the overlaid
// code is in expanded memory, and the exit procedure that gives the memory back is installed
// once, chaining to the one before it.
int16_t MoveOverlaysToExpandedMemory();

}  // namespace lumo
