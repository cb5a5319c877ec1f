// The page's key mapping: the browser's names of keys (KeyboardEvent.key) to the neutral keys of
// host/host_keys.h, and from there to the PC key or the window key a press is. Plain C++ with no
// browser in it, so the native tests check it beside the window's mapping.
#pragma once

#include <span>
#include <string_view>

#include "host/host_keys.h"
#include "host/window_keys.h"
#include "pc/console.h"

namespace lumo {

// A key press as the page sees it: the DOM `key` value and the modifier keys held.
struct DomKeyPress {
  const char* key = "";
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// A DOM key name and the neutral key it is.
struct DomHostKey {
  std::string_view name;
  HostKey key;
};
// Every DOM key name the page knows.
std::span<const DomHostKey> DomHostKeys();

// The PC key the show gets for a press; false for presses that give it nothing (modifier keys
// alone, keys the PC had not, characters outside printable ASCII).
bool DomKeyToPcKey(const DomKeyPress& press, PcKey& key);

// The window key a press is on the page, or None when it is the show's or the browser's.
WindowAction DomWindowAction(const DomKeyPress& press);

}  // namespace lumo
