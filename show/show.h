// The show sequence: start-up, the 74 steps of the show in their fixed order, the closing screen
// and the return to text mode. It is the one place that knows every effect and every overlaid
// sequence.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lumo {

// One step of the show sequence. The name is short and stable (file names and the log use it);
// the caption is the text the viewer sees for it, empty for steps that show none. A step whose
// own code waits for several keys has its stages numbered by whoever counts the keys it reads.
struct ShowStep {
  int number = 0;
  std::string_view name;
  std::string_view caption;
  bool numberedStages = false;
};

// The 74 steps in show order; step n is element n - 1.
std::span<const ShowStep> ShowSteps();

// Stages that the sequence itself names as it calls them (each crystal pattern, each web level),
// with the step they belong to.
struct ShowStage {
  int step = 0;
  std::string name;
};
std::span<const ShowStage> ShowStages();

// The whole show; ends through Halt.
void ShowSequence();

}  // namespace lumo
