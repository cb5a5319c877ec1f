// The player's key mapping, as a table of host presses and the BIOS codes the show must receive.
// The expected codes are written out as numbers rather than taken from the key constants, so a
// wrong scan code anywhere between the host key and the show is caught here. The window's own
// keys must give the show nothing, and modifiers pressed alone must give nothing either.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "host/sdl/sdl_keys.h"

namespace lumo {
namespace {

constexpr uint16_t kNone = KMOD_NONE;
constexpr uint16_t kCtrl = KMOD_LCTRL;
constexpr uint16_t kRightCtrl = KMOD_RCTRL;
constexpr uint16_t kAlt = KMOD_LALT;
constexpr uint16_t kShift = KMOD_LSHIFT;

struct Press {
  const char* name;
  SDL_Keycode keycode;
  uint16_t modifiers;
  std::optional<PcKey> key;  // what the show receives; none for keys that give nothing
};

constexpr PcKey Code(uint8_t ascii, uint8_t scan) {
  return PcKey{ascii, scan};
}

const Press kPresses[] = {
    // The extended keys: 0 and the scan code, whatever the modifiers.
    {"Up", SDLK_UP, kNone, Code(0, 0x48)},
    {"Down", SDLK_DOWN, kNone, Code(0, 0x50)},
    {"Left", SDLK_LEFT, kNone, Code(0, 0x4B)},
    {"Right", SDLK_RIGHT, kNone, Code(0, 0x4D)},
    {"Home", SDLK_HOME, kNone, Code(0, 0x47)},
    {"End", SDLK_END, kNone, Code(0, 0x4F)},
    {"PageUp", SDLK_PAGEUP, kNone, Code(0, 0x49)},
    {"PageDown", SDLK_PAGEDOWN, kNone, Code(0, 0x51)},
    {"Insert", SDLK_INSERT, kNone, Code(0, 0x52)},
    {"Delete", SDLK_DELETE, kNone, Code(0, 0x53)},
    {"F1", SDLK_F1, kNone, Code(0, 0x3B)},
    {"F2", SDLK_F2, kNone, Code(0, 0x3C)},
    {"F3", SDLK_F3, kNone, Code(0, 0x3D)},
    {"F4", SDLK_F4, kNone, Code(0, 0x3E)},
    {"F5", SDLK_F5, kNone, Code(0, 0x3F)},
    {"F6", SDLK_F6, kNone, Code(0, 0x40)},
    {"F7", SDLK_F7, kNone, Code(0, 0x41)},
    {"F8", SDLK_F8, kNone, Code(0, 0x42)},
    {"F9", SDLK_F9, kNone, Code(0, 0x43)},
    {"F10", SDLK_F10, kNone, Code(0, 0x44)},
    {"Shift+Up", SDLK_UP, kShift, Code(0, 0x48)},
    {"Ctrl+Right", SDLK_RIGHT, kCtrl, Code(0, 0x4D)},
    {"Alt+Down", SDLK_DOWN, kAlt, Code(0, 0x50)},
    {"Ctrl+F1", SDLK_F1, kCtrl, Code(0, 0x3B)},
    {"Alt+F6", SDLK_F6, kAlt, Code(0, 0x40)},
    // The control keys.
    {"Enter", SDLK_RETURN, kNone, Code(13, 0x1C)},
    {"keypad Enter", SDLK_KP_ENTER, kNone, Code(13, 0x1C)},
    {"Esc", SDLK_ESCAPE, kNone, Code(27, 0x01)},
    {"Backspace", SDLK_BACKSPACE, kNone, Code(8, 0x0E)},
    {"Tab", SDLK_TAB, kNone, Code(9, 0x0F)},
    {"Shift+Tab", SDLK_TAB, kShift, Code(9, 0x0F)},
    {"Ctrl+Enter", SDLK_RETURN, kCtrl, Code(13, 0x1C)},
    {"Alt+Esc", SDLK_ESCAPE, kAlt, std::nullopt},
    // Ctrl with a letter: the control code 1..26, with either Ctrl key.
    {"Ctrl+A", SDLK_a, kCtrl, Code(1, 0)},
    {"Ctrl+B", SDLK_b, kCtrl, Code(2, 0)},
    {"Ctrl+C", SDLK_c, kRightCtrl, Code(3, 0)},
    {"Ctrl+M", SDLK_m, kCtrl, Code(13, 0)},
    {"Ctrl+Z", SDLK_z, kCtrl, Code(26, 0)},
    {"Ctrl+Shift+Q", SDLK_q, kCtrl | kShift, Code(17, 0)},
    {"Alt+Ctrl+A", SDLK_a, kCtrl | kAlt, std::nullopt},
    // Printable keys arrive as text, not here.
    {"a", SDLK_a, kNone, std::nullopt},
    {"Shift+a", SDLK_a, kShift, std::nullopt},
    {"Space", SDLK_SPACE, kNone, std::nullopt},
    {"1", SDLK_1, kNone, std::nullopt},
    {"Ctrl+1", SDLK_1, kCtrl, std::nullopt},
    // Modifiers alone give nothing.
    {"left Shift", SDLK_LSHIFT, kShift, std::nullopt},
    {"right Shift", SDLK_RSHIFT, KMOD_RSHIFT, std::nullopt},
    {"left Ctrl", SDLK_LCTRL, kCtrl, std::nullopt},
    {"right Ctrl", SDLK_RCTRL, kRightCtrl, std::nullopt},
    {"left Alt", SDLK_LALT, kAlt, std::nullopt},
    {"right Alt", SDLK_RALT, KMOD_RALT, std::nullopt},
    {"AltGr", SDLK_MODE, KMOD_MODE, std::nullopt},
    {"Caps Lock", SDLK_CAPSLOCK, KMOD_CAPS, std::nullopt},
    {"left GUI", SDLK_LGUI, KMOD_LGUI, std::nullopt},
    // Keys the PC of the show had no code for here.
    {"F11", SDLK_F11, kNone, std::nullopt},
    {"F12", SDLK_F12, kNone, std::nullopt},
    {"Pause", SDLK_PAUSE, kNone, std::nullopt},
};

// What the show receives for a press: nothing for a window key, else the mapping's key.
std::optional<PcKey> ShowReceives(SDL_Keycode keycode, uint16_t modifiers) {
  if (WindowActionFor(keycode, modifiers) != WindowAction::None) return std::nullopt;
  PcKey key;
  if (!HostKeyToPcKey(keycode, modifiers, key)) return std::nullopt;
  return key;
}

TEST(SdlKeyMapping, EachHostPressGivesTheShowItsBiosCode) {
  for (const Press& press : kPresses) {
    SCOPED_TRACE(press.name);
    EXPECT_EQ(WindowActionFor(press.keycode, press.modifiers), WindowAction::None);
    const std::optional<PcKey> got = ShowReceives(press.keycode, press.modifiers);
    ASSERT_EQ(got.has_value(), press.key.has_value());
    if (!got) continue;
    EXPECT_EQ(got->ascii, press.key->ascii);
    EXPECT_EQ(got->scan, press.key->scan);
  }
}

struct WindowPress {
  const char* name;
  SDL_Keycode keycode;
  uint16_t modifiers;
  WindowAction action;
};

const WindowPress kWindowPresses[] = {
    {"Alt+Enter", SDLK_RETURN, kAlt, WindowAction::FullScreen},
    {"Alt+keypad Enter", SDLK_KP_ENTER, kAlt, WindowAction::FullScreen},
    {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, WindowAction::FullScreen},
    {"Ctrl+F5", SDLK_F5, kCtrl, WindowAction::Screenshot},
    {"right Ctrl+F5", SDLK_F5, kRightCtrl, WindowAction::Screenshot},
    {"Ctrl+F6", SDLK_F6, kCtrl, WindowAction::Menu},
    {"Ctrl+F7", SDLK_F7, kCtrl, WindowAction::Record},
    {"Ctrl+Shift+F7", SDLK_F7, kCtrl | kShift, WindowAction::Record},
    {"Ctrl+F11", SDLK_F11, kCtrl, WindowAction::Slower},
    {"Ctrl+F12", SDLK_F12, kCtrl, WindowAction::Faster},
    {"Alt+Pause", SDLK_PAUSE, kAlt, WindowAction::Pause},
};

TEST(SdlKeyMapping, TheWindowsOwnKeysNeverReachTheShow) {
  for (const WindowPress& press : kWindowPresses) {
    SCOPED_TRACE(press.name);
    EXPECT_EQ(WindowActionFor(press.keycode, press.modifiers), press.action);
    EXPECT_FALSE(ShowReceives(press.keycode, press.modifiers).has_value());
  }
}

TEST(SdlKeyMapping, TextGivesPrintableAsciiOnly) {
  PcKey key;
  ASSERT_TRUE(TextToPcKey("a", key));
  EXPECT_EQ(key.ascii, 'a');
  ASSERT_TRUE(TextToPcKey("~", key));
  EXPECT_EQ(key.ascii, '~');
  ASSERT_TRUE(TextToPcKey(" ", key));
  EXPECT_EQ(key.ascii, ' ');
  for (const char* text : {"", "\t", "\x7f", "ab", "\xc3\xa9"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(TextToPcKey(text, key));
  }
}

}  // namespace
}  // namespace lumo
