// How a host key press reaches the player: either as one of the window's own keys (full screen,
// screenshot, item menu, recording, speed, pause), which the show never sees, or as the PC key
// the BIOS would have delivered. Printable characters arrive separately as text, so the viewer's
// keyboard layout decides what a key types; the key codes here are SDL's, the modifiers SDL's
// KMOD_ bits.
#pragma once

#include <cstdint>

#include "pc/console.h"

namespace lumo {

// The window's own keys, each a Ctrl or Alt combination no show key needs.
enum class WindowAction {
  None,
  FullScreen,  // Alt+Enter
  Screenshot,  // Ctrl+F5
  Record,      // Ctrl+F7
  Slower,      // Ctrl+F11
  Faster,      // Ctrl+F12
  Pause,       // Alt+Pause
  Menu,        // Ctrl+F6: the item menu, and within it the window-key list
};

// The window key a press is, or None when it is meant for the show.
WindowAction WindowActionFor(int32_t keycode, uint16_t modifiers);

// The PC key for a host key press (SDL key code and modifier bits): Enter, Esc, Backspace, Tab,
// Ctrl+letter and the extended keys. False for keys that give nothing, and for printable
// characters, which arrive as text (TextToPcKey) so the keyboard layout is respected.
bool HostKeyToPcKey(int32_t keycode, uint16_t modifiers, PcKey& key);
// The PC key for one piece of host text input: printable ASCII only.
bool TextToPcKey(const char* text, PcKey& key);

}  // namespace lumo
