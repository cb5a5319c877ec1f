// lumo --beside: a race in a window. Every side is paced to real time from one instant zero, the
// pair (or the 2x2 grid) is fitted to the window keeping its shape, keys go to every side's own
// buffer (a Y or N only to the sides that ask at the plot cards), Esc ends every side's show and
// closing the window ends the race. Ctrl+F6 opens the player's item menu over the race.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "app/capture/options.h"

namespace lumo::race {

// Told every line of the race's log as the composer writes it, each with its side.
using RaceLineObserver = std::function<void(const std::string& line)>;

// Plays the race, and again from the item the viewer chooses in the menu, each time with every
// side starting at it; returns 0 when every side's show of the last race ended with 0, the first
// other code otherwise, 1 when no window could be opened, 2 for a machine there is none of.
// Problems go to `errors`.
int PlayRaceWindow(const capture::CaptureOptions& options, std::ostream& errors,
                   const RaceLineObserver& observer = {});

}  // namespace lumo::race
