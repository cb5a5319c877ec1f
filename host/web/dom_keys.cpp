// The browser's key names for the neutral keys. Extended keys go to the show whatever Ctrl does,
// as in the window; with Meta a press is the browser's.
#include "host/web/dom_keys.h"

#include <array>

#include "pc/keys.h"

namespace lumo {

namespace {

// The size must match the entries: a larger one would leave entries with an empty name, which an
// empty key name would then match.
constexpr std::array<DomHostKey, 27> kDomKeys{{
    {"Enter", HostKey::Enter},
    {"Escape", HostKey::Escape},
    {"Backspace", HostKey::Backspace},
    {"Tab", HostKey::Tab},
    {"Pause", HostKey::Pause},
    {"ArrowUp", HostKey::Up},
    {"ArrowDown", HostKey::Down},
    {"ArrowLeft", HostKey::Left},
    {"ArrowRight", HostKey::Right},
    {"Home", HostKey::Home},
    {"End", HostKey::End},
    {"PageUp", HostKey::PageUp},
    {"PageDown", HostKey::PageDown},
    {"Insert", HostKey::Insert},
    {"Delete", HostKey::Delete},
    {"F1", HostKey::F1},
    {"F2", HostKey::F2},
    {"F3", HostKey::F3},
    {"F4", HostKey::F4},
    {"F5", HostKey::F5},
    {"F6", HostKey::F6},
    {"F7", HostKey::F7},
    {"F8", HostKey::F8},
    {"F9", HostKey::F9},
    {"F10", HostKey::F10},
    {"F11", HostKey::F11},
    {"F12", HostKey::F12},
}};

// Names match exactly, letter case included. On false `key` is left unset, so callers test the
// result before reading it.
bool ToHostKey(std::string_view name, HostKey& key) {
  for (const DomHostKey& entry : kDomKeys) {
    if (entry.name == name) {
      key = entry.key;
      return true;
    }
  }
  return false;
}

}  // namespace

// The span views a constant of static storage, so it stays valid for the whole run.
std::span<const DomHostKey> DomHostKeys() {
  return kDomKeys;
}

bool DomKeyToPcKey(const DomKeyPress& press, PcKey& key) {
  const std::string_view name = press.key;
  if (press.meta) return false;
  HostKey named;
  const bool known = ToHostKey(name, named);
  // This lookup comes before the Alt test, so Alt does not stop an extended key.
  if (known && PcKeyIn(kExtendedKeys, named, key)) return true;
  if (press.alt) return false;
  if (known && PcKeyIn(kControlKeys, named, key)) return true;
  // Longer names such as "Shift" end here, as does a character of several UTF-8 bytes.
  if (name.size() != 1) return false;
  const auto character = static_cast<unsigned char>(name[0]);
  if (press.ctrl) {
    // Setting bit 0x20 folds capitals: 'C' (0x43) becomes 'c' (0x63), while '[' (0x5B) becomes
    // 0x7B, past 'z', and is refused.
    const auto lower = static_cast<char>(character | 0x20);
    if (lower < 'a' || lower > 'z') return false;
    key = keys::ControlKey(lower);
    return true;
  }
  if (character < 32 || character > 126) return false;
  key = PcKey{character, 0};
  return true;
}

WindowAction DomWindowAction(const DomKeyPress& press) {
  HostKey key;
  // Letters and digits are not in the table, so they are never window keys.
  if (!ToHostKey(press.key, key)) return WindowAction::None;
  const auto modifiers =
      static_cast<uint8_t>((press.ctrl ? kCtrlHeld : 0) | (press.alt ? kAltHeld : 0));
  return WindowActionOf(key, modifiers, kWebPage);
}

}  // namespace lumo
