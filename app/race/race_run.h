// lumo-capture --beside: the same show, with the same seed and keys, on two to four machines at
// once, each on its own thread and its own emulated clock, recorded as one picture side by side
// (--gif) and one log (--log) whose lines name their side.
#pragma once

#include <iosfwd>

#include "app/capture/options.h"

namespace lumo::race {

// Runs the race; returns 0 when every side's show ended with 0, the first other code otherwise,
// capture::kUsageExitCode when the options or an output cannot be used, 128 + the signal after
// SIGINT or SIGTERM. Problems go to `errors`.
int RunRace(const capture::CaptureOptions& options, std::ostream& errors);

}  // namespace lumo::race
