// The player's own window keys: the keys the window answers itself and never passes to the show.
//
// This table is the one place they are written down: which key and modifiers, what they do, and
// how they are named to people. The window and the page look a press up here (each back end only
// turns its own key codes into HostKey), and `lumo --help`, the lumo(6) man page, the README's key
// table and the player's on-screen key list are all made from it, so a key added here appears
// everywhere at once, and a test notices an output or a back end that misses one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "host/host_keys.h"

namespace lumo {

// The window's own keys, each a Ctrl or Alt combination no show key needs.
enum class WindowAction {
  None,
  FullScreen,
  Screenshot,
  Record,
  Slower,
  Faster,
  Pause,
  Menu,  // the item menu, and within it the window-key list
};

// The back ends a row is bound in.
enum WindowBackEnd : uint8_t {
  kPlayerWindow = 1,
  kWebPage = 2,
};

// One key and the modifiers that must be held with it (others may be too).
struct WindowBinding {
  HostKey key = HostKey::Enter;
  uint8_t modifiers = 0;
  WindowAction action = WindowAction::None;
};

struct WindowKey {
  const char* keys;    // as shown to people: "Alt+Enter", "Ctrl+F5", "Ctrl+F11 / Ctrl+F12"
  const char* action;  // one line: "full screen on and off"
  uint8_t backEnds = 0;
  // The presses of the row; none for a row that is no key (closing the window).
  std::array<WindowBinding, 2> bindings{};
  uint8_t bindingCount = 0;
  // What the row does in the player's window alone, told after the action wherever the player's
  // keys are listed; nullptr when nothing.
  const char* playerDetail = nullptr;

  std::span<const WindowBinding> Bindings() const { return {bindings.data(), bindingCount}; }
};

// Every window key, in the order they are listed to people.
std::span<const WindowKey> WindowKeys();

// The row's action as BACKEND's listings give it: the action, and the player's own detail.
std::string WindowKeyAction(const WindowKey& key, WindowBackEnd backEnd);

// The window key a press is in BACKEND, or None when it is meant for the show (or the browser).
WindowAction WindowActionOf(HostKey key, uint8_t modifiers, WindowBackEnd backEnd);

}  // namespace lumo
