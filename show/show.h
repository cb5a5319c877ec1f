// The show sequence: start-up, the 74 steps of the show in their fixed order, the closing screen
// and the return to text mode. It is the one place that knows every effect and every overlaid
// sequence.
#pragma once

namespace lumo {

// The whole show; ends through Halt.
void ShowSequence();

}  // namespace lumo
