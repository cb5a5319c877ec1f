// The player's own window keys: the keys the window answers itself and never passes to the show.
//
// This table is the one place they are written down. `lumo --help`, the lumo(6) man page, the
// README's key table and the player's on-screen key list are all made from it, so a key added to
// the player and to this table appears everywhere at once, and a test notices one that is missing.
#pragma once

#include <span>

namespace lumo {

struct WindowKey {
  const char* keys;    // as shown to people: "Alt+Enter", "Ctrl+F5", "Ctrl+F11 / Ctrl+F12"
  const char* action;  // one line: "full screen on and off"
};

// Every window key, in the order they are listed to people.
std::span<const WindowKey> WindowKeys();

}  // namespace lumo
