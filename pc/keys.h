// The PC keys the show can be sent, as the BIOS holds them: an ASCII code with its scan code, or
// 0 with the scan code of an extended key. The player's key mapping, the key scripts and the web
// page all take their codes from here, so a key means the same wherever it comes from.
#pragma once

#include <cstdint>

#include "pc/console.h"

namespace lumo::keys {

inline constexpr PcKey kSpace{' ', 0x39};
inline constexpr PcKey kEsc{kEscKey, 0x01};
inline constexpr PcKey kEnter{kEnterKey, 0x1C};
inline constexpr PcKey kTab{9, 0x0F};
inline constexpr PcKey kBackspace{8, 0x0E};
inline constexpr PcKey kComma{',', 0x33};

inline constexpr PcKey kUp{0, 0x48};
inline constexpr PcKey kDown{0, 0x50};
inline constexpr PcKey kLeft{0, 0x4B};
inline constexpr PcKey kRight{0, 0x4D};
inline constexpr PcKey kHome{0, 0x47};
inline constexpr PcKey kEnd{0, 0x4F};
inline constexpr PcKey kPageUp{0, 0x49};
inline constexpr PcKey kPageDown{0, 0x51};
inline constexpr PcKey kInsert{0, 0x52};
inline constexpr PcKey kDelete{0, 0x53};

// F1..F10 have consecutive scan codes from 3Bh.
constexpr PcKey FunctionKey(int n) {
  return PcKey{0, static_cast<uint8_t>(0x3A + n)};
}

// Ctrl with a letter gives the control code 1..26. The scan code is left 0: ReadKey delivers only
// the ASCII code of a key that has one.
constexpr PcKey ControlKey(char lowerCaseLetter) {
  return PcKey{static_cast<uint8_t>(lowerCaseLetter - 'a' + 1), 0};
}

}  // namespace lumo::keys
