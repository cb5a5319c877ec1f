// A link to one emulated moment of a run in the page: the run's own key script with the keys the
// visitor typed merged in, so the show replayed unseen with it reaches the same moment in the
// same state, and the moment itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/headless_display.h"
#include "pc/result.h"

namespace lumo::web {

// The key script (lumo-capture's --keys form) that presses SCRIPT's keys and TYPED's at their
// times; at the same time a typed key comes first, as the page pushes typed keys before the
// script's. Fails for a typed key no script can name.
Result<std::string> ReplayScript(const std::vector<ScriptedKey>& script,
                                 const std::vector<ScriptedKey>& typed);

// Microseconds as the seconds a script or an address takes, with every digit kept ("12.3456").
std::string SecondsText(uint64_t emulatedUs);

}  // namespace lumo::web
