// The show in the player's window, from the start or from an item, run again whenever the viewer
// chooses an item in the menu. A choice, forwards or backwards, replays the show from its start,
// unseen and as fast as the host allows, up to the chosen item, as --from does, with the same
// machine and random seed: the item then starts in the state a whole run gives it. A machine
// chosen on the settings page replays the show the same way, on that machine, up to the item
// that was playing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/capture/span.h"
#include "host/sdl/sdl_display.h"
#include "pc/events.h"
#include "pc/machine.h"

namespace lumo::player {

struct SessionSettings {
  MachineProfile machine = DefaultMachine();
  std::optional<SpeedClass> speed;
  uint32_t startTimeOfDayCs = 0;
  std::optional<capture::ItemRef> from;
  uint64_t holdUs = 2000000;  // the Space presses of the unseen part
};

struct SessionResult {
  int exitCode = 0;
  bool opened = false;  // the window opened
  int runs = 0;         // the first run and one more for each choice in the menu
};

// Told every show event of every run, and whether the viewer saw it (false in the unseen part).
using SessionObserver = std::function<void(const ShowEvent& event, bool seen)>;

// The menu's entries: the show's steps grouped under their title cards, as --list names them.
std::vector<MenuEntry> MenuEntries();

// The settings page's choices: the values --machine, --speed and --monitor take, in their order,
// the machines with their descriptions.
std::vector<SettingGroup> SettingGroups();

// Plays until a run ends other than by a choice in the menu; the window stays open throughout.
SessionResult PlaySession(SdlDisplay& window, const SessionSettings& settings,
                          const SessionObserver& observer = {});

}  // namespace lumo::player
