// What each answer at the show's plot cards costs on one machine, found by playing the show.
//
// On a machine without a coprocessor the two plot cards ask whether to draw the slow hires plots
// anyway; a yes at the first also answers the second. How long that is on this machine is known
// only by playing it: the show is played unseen, as lumo-capture plays it (Space every two emulated
// seconds), once answering no everywhere and once answering yes at each card, and the time from
// each card that asks to the end of the show is kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace lumo::web {

// One plot card that asks, and the emulated microseconds from it to the end of the show after
// each answer.
struct PlotCardCost {
  std::string card;
  uint64_t yesUs = 0;
  uint64_t noUs = 0;
};

// The plot cards that ask on this machine, in show order; none on a machine with a coprocessor.
std::vector<PlotCardCost> PlotCosts(const MachineProfile& machine, std::optional<SpeedClass> speed,
                                    uint32_t startTimeOfDayCs);

// The costs as a JSON array of {card, yes, no}, the times in emulated seconds.
std::string PlotCostsJson(const std::vector<PlotCardCost>& costs);

// True for the names of the plot cards (PlotTitleCard), which may ask Y or N instead of waiting for
// any key.
bool IsPlotCard(const std::string& name);

}  // namespace lumo::web
