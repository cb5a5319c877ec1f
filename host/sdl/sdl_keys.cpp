// The player's key mapping: SDL's key codes to the neutral keys of host/host_keys.h, whose tables
// give the PC keys and the window keys. Extended keys go to the show whatever the modifiers (the
// BIOS gives Ctrl+Up the same code as Up to a program that reads only the code), except the few
// Ctrl and Alt combinations the window keeps for itself; the window asks WindowActionFor first, so
// they never reach it.
#include "host/sdl/sdl_keys.h"

#include <SDL.h>

#include <array>

#include "pc/keys.h"

namespace lumo {

namespace {

constexpr std::array<SdlHostKey, 28> kSdlKeys{{
    {SDLK_RETURN, HostKey::Enter},  {SDLK_KP_ENTER, HostKey::Enter},
    {SDLK_ESCAPE, HostKey::Escape}, {SDLK_BACKSPACE, HostKey::Backspace},
    {SDLK_TAB, HostKey::Tab},       {SDLK_PAUSE, HostKey::Pause},
    {SDLK_UP, HostKey::Up},         {SDLK_DOWN, HostKey::Down},
    {SDLK_LEFT, HostKey::Left},     {SDLK_RIGHT, HostKey::Right},
    {SDLK_HOME, HostKey::Home},     {SDLK_END, HostKey::End},
    {SDLK_PAGEUP, HostKey::PageUp}, {SDLK_PAGEDOWN, HostKey::PageDown},
    {SDLK_INSERT, HostKey::Insert}, {SDLK_DELETE, HostKey::Delete},
    {SDLK_F1, HostKey::F1},         {SDLK_F2, HostKey::F2},
    {SDLK_F3, HostKey::F3},         {SDLK_F4, HostKey::F4},
    {SDLK_F5, HostKey::F5},         {SDLK_F6, HostKey::F6},
    {SDLK_F7, HostKey::F7},         {SDLK_F8, HostKey::F8},
    {SDLK_F9, HostKey::F9},         {SDLK_F10, HostKey::F10},
    {SDLK_F11, HostKey::F11},       {SDLK_F12, HostKey::F12},
}};

bool ToHostKey(int32_t keycode, HostKey& key) {
  for (const SdlHostKey& entry : kSdlKeys) {
    if (entry.keycode == keycode) {
      key = entry.key;
      return true;
    }
  }
  return false;
}

uint8_t HeldModifiers(uint16_t modifiers) {
  return static_cast<uint8_t>(((modifiers & KMOD_CTRL) != 0 ? kCtrlHeld : 0) |
                              ((modifiers & KMOD_ALT) != 0 ? kAltHeld : 0));
}

}  // namespace

std::span<const SdlHostKey> SdlHostKeys() {
  return kSdlKeys;
}

WindowAction WindowActionFor(int32_t keycode, uint16_t modifiers) {
  HostKey key;
  if (!ToHostKey(keycode, key)) return WindowAction::None;
  return WindowActionOf(key, HeldModifiers(modifiers), kPlayerWindow);
}

bool HostKeyToPcKey(int32_t keycode, uint16_t modifiers, PcKey& key) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  HostKey named;
  const bool known = ToHostKey(keycode, named);
  if (known && PcKeyIn(kExtendedKeys, named, key)) return true;
  if (alt) return false;
  if (known && PcKeyIn(kControlKeys, named, key)) return true;
  if (ctrl && keycode >= SDLK_a && keycode <= SDLK_z) {
    key = keys::ControlKey(static_cast<char>('a' + (keycode - SDLK_a)));
    return true;
  }
  // Printable characters come as text input, which knows the keyboard layout.
  return false;
}

bool TextToPcKey(const char* text, PcKey& key) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 32 || first > 126 || text[1] != '\0') return false;
  key = PcKey{first, 0};
  return true;
}

bool IsModifierKey(int32_t keycode) {
  switch (keycode) {
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
      return true;
    default:
      return false;
  }
}

}  // namespace lumo
