// The player's key mapping. Extended keys go to the show whatever the modifiers (the BIOS gives
// Ctrl+Up the same code as Up to a program that reads only the code), except the few Ctrl and Alt
// combinations the window keeps for itself; the window asks WindowActionFor first, so they never
// reach it.
#include "host/sdl/sdl_keys.h"

#include <SDL.h>

#include <array>

#include "pc/keys.h"

namespace lumo {

namespace {

// Extended keys: the BIOS delivers them as 0 followed by their scan code.
struct ExtendedKey {
  SDL_Keycode keycode;
  PcKey key;
};
constexpr std::array<ExtendedKey, 20> kExtendedKeys = {{
    {SDLK_UP, keys::kUp},
    {SDLK_DOWN, keys::kDown},
    {SDLK_LEFT, keys::kLeft},
    {SDLK_RIGHT, keys::kRight},
    {SDLK_HOME, keys::kHome},
    {SDLK_END, keys::kEnd},
    {SDLK_PAGEUP, keys::kPageUp},
    {SDLK_PAGEDOWN, keys::kPageDown},
    {SDLK_INSERT, keys::kInsert},
    {SDLK_DELETE, keys::kDelete},
    {SDLK_F1, keys::FunctionKey(1)},
    {SDLK_F2, keys::FunctionKey(2)},
    {SDLK_F3, keys::FunctionKey(3)},
    {SDLK_F4, keys::FunctionKey(4)},
    {SDLK_F5, keys::FunctionKey(5)},
    {SDLK_F6, keys::FunctionKey(6)},
    {SDLK_F7, keys::FunctionKey(7)},
    {SDLK_F8, keys::FunctionKey(8)},
    {SDLK_F9, keys::FunctionKey(9)},
    {SDLK_F10, keys::FunctionKey(10)},
}};

}  // namespace

WindowAction WindowActionFor(int32_t keycode, uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  if (alt && (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER)) return WindowAction::FullScreen;
  if (ctrl && keycode == SDLK_F5) return WindowAction::Screenshot;
  if (ctrl && keycode == SDLK_F6) return WindowAction::Menu;
  if (ctrl && keycode == SDLK_F7) return WindowAction::Record;
  if (ctrl && keycode == SDLK_F11) return WindowAction::Slower;
  if (ctrl && keycode == SDLK_F12) return WindowAction::Faster;
  if (alt && keycode == SDLK_PAUSE) return WindowAction::Pause;
  return WindowAction::None;
}

bool HostKeyToPcKey(int32_t keycode, uint16_t modifiers, PcKey& key) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  for (const ExtendedKey& extended : kExtendedKeys) {
    if (extended.keycode == keycode) {
      key = extended.key;
      return true;
    }
  }
  if (alt) return false;
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      key = keys::kEnter;
      return true;
    case SDLK_ESCAPE:
      key = keys::kEsc;
      return true;
    case SDLK_BACKSPACE:
      key = keys::kBackspace;
      return true;
    case SDLK_TAB:
      key = keys::kTab;
      return true;
    default:
      break;
  }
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

}  // namespace lumo
