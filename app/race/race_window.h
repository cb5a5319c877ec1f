// lumo --beside: a race in a window. Every side is paced to real time from one instant zero, the
// pair (or the 2x2 grid) is fitted to the window keeping its shape, keys go to every side's own
// buffer (a Y or N only to the sides that ask at the plot cards), Esc ends every side's show and
// closing the window ends the race.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "app/capture/options.h"

namespace lumo::race {

// Plays the race; returns 0 when every side's show ended with 0, the first other code
// otherwise, 1 when no window could be opened. Problems go to `errors`.
int PlayRaceWindow(const capture::CaptureOptions& options, std::ostream& errors);

}  // namespace lumo::race
