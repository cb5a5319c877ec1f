// The keys the back ends share, by names of their own: whatever a host calls a key (an SDL key
// code, a browser's key string), its back end first turns it into one of these, and the PC keys
// and the window keys are written once against them.
//
// The extended keys are the BIOS's 0-then-scan-code keys; the control keys the four named keys
// that give a character. Printable characters are not here: they arrive as text, in the viewer's
// keyboard layout.
#pragma once

#include <array>
#include <cstdint>

#include "pc/console.h"
#include "pc/keys.h"

namespace lumo {

enum class HostKey : uint8_t {
  Enter,
  Escape,
  Backspace,
  Tab,
  Pause,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

// Modifier keys held with a press, as the tables below match them.
enum HostModifier : uint8_t {
  kCtrlHeld = 1,
  kAltHeld = 2,
};

struct HostPcKey {
  HostKey key;
  PcKey pc;
};

inline constexpr std::array<HostPcKey, 20> kExtendedKeys{{
    {HostKey::Up, keys::kUp},
    {HostKey::Down, keys::kDown},
    {HostKey::Left, keys::kLeft},
    {HostKey::Right, keys::kRight},
    {HostKey::Home, keys::kHome},
    {HostKey::End, keys::kEnd},
    {HostKey::PageUp, keys::kPageUp},
    {HostKey::PageDown, keys::kPageDown},
    {HostKey::Insert, keys::kInsert},
    {HostKey::Delete, keys::kDelete},
    {HostKey::F1, keys::FunctionKey(1)},
    {HostKey::F2, keys::FunctionKey(2)},
    {HostKey::F3, keys::FunctionKey(3)},
    {HostKey::F4, keys::FunctionKey(4)},
    {HostKey::F5, keys::FunctionKey(5)},
    {HostKey::F6, keys::FunctionKey(6)},
    {HostKey::F7, keys::FunctionKey(7)},
    {HostKey::F8, keys::FunctionKey(8)},
    {HostKey::F9, keys::FunctionKey(9)},
    {HostKey::F10, keys::FunctionKey(10)},
}};

inline constexpr std::array<HostPcKey, 4> kControlKeys{{
    {HostKey::Enter, keys::kEnter},
    {HostKey::Escape, keys::kEsc},
    {HostKey::Backspace, keys::kBackspace},
    {HostKey::Tab, keys::kTab},
}};

// The PC key KEY gives in TABLE (kExtendedKeys or kControlKeys); false when it gives none there.
template <size_t N>
bool PcKeyIn(const std::array<HostPcKey, N>& table, HostKey key, PcKey& pc) {
  for (const HostPcKey& entry : table) {
    if (entry.key == key) {
      pc = entry.pc;
      return true;
    }
  }
  return false;
}

// As people read a key: "Enter", "Pause", "F11".
inline const char* HostKeyName(HostKey key) {
  static constexpr std::array<const char*, 27> kNames = {
      "Enter", "Esc", "Backspace", "Tab",  "Pause", "Up",  "Down", "Left", "Right",
      "Home",  "End", "PgUp",      "PgDn", "Ins",   "Del", "F1",   "F2",   "F3",
      "F4",    "F5",  "F6",        "F7",   "F8",    "F9",  "F10",  "F11",  "F12"};
  return kNames[static_cast<size_t>(key)];
}

}  // namespace lumo
