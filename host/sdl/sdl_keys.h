// How a host key press reaches the player: either as one of the window's own keys (full screen,
// screenshot, item menu, recording, speed, pause), which the show never sees, or as the PC key
// the BIOS would have delivered. Printable characters arrive separately as text, so the viewer's
// keyboard layout decides what a key types; the key codes here are SDL's, the modifiers SDL's
// KMOD_ bits.
#pragma once

#include <cstdint>
#include <span>

#include "host/host_keys.h"
#include "host/window_keys.h"
#include "pc/console.h"

namespace lumo {

// An SDL key code and the neutral key it is.
struct SdlHostKey {
  int32_t keycode;
  HostKey key;
};
// Every SDL key code the player knows by name (both Enter keys are Enter).
std::span<const SdlHostKey> SdlHostKeys();

// The window key a press is, or None when it is meant for the show.
WindowAction WindowActionFor(int32_t keycode, uint16_t modifiers);

// Whether a key only modifies others (Ctrl, Shift, Alt, the logo keys, AltGr).
bool IsModifierKey(int32_t keycode);

// The PC key for a host key press (SDL key code and modifier bits): Enter, Esc, Backspace, Tab,
// Ctrl+letter and the extended keys. False for keys that give nothing, and for printable
// characters, which arrive as text (TextToPcKey) so the keyboard layout is respected.
bool HostKeyToPcKey(int32_t keycode, uint16_t modifiers, PcKey& key);
// The PC key for one piece of host text input: printable ASCII only.
bool TextToPcKey(const char* text, PcKey& key);

}  // namespace lumo
