// A key is named by asking the script parser itself which name gives it, so whatever this writes
// reads back as the same key.
#include "app/web/moment_link.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "app/capture/key_script.h"

namespace lumo::web {

namespace {

constexpr std::array<std::string_view, 16> kNamedKeys = {
    "Space", "Comma", "Esc",  "Enter", "Tab",  "Backspace", "Up",  "Down",
    "Left",  "Right", "Home", "End",   "PgUp", "PgDn",      "Ins", "Del"};

// The show reads a key's scan code only when it has no character (console.cpp), so a character
// typed on the page (which has none) and the script's named key of that character are one key.
bool SameKey(const std::optional<PcKey>& parsed, PcKey key) {
  if (!parsed || parsed->ascii != key.ascii) return false;
  return key.ascii != 0 || parsed->scan == key.scan;
}

std::optional<std::string> ScriptName(PcKey key) {
  std::vector<std::string> names(kNamedKeys.begin(), kNamedKeys.end());
  for (int n = 1; n <= 10; ++n) names.push_back("F" + std::to_string(n));
  for (char letter = 'A'; letter <= 'Z'; ++letter) names.push_back(std::string("Ctrl+") + letter);
  if (key.ascii > ' ' && key.ascii < 0x7F) names.emplace_back(1, static_cast<char>(key.ascii));
  for (const std::string& name : names) {
    if (SameKey(capture::ParseKeyName(name), key)) return name;
  }
  return std::nullopt;
}

}  // namespace

std::string SecondsText(uint64_t emulatedUs) {
  std::string fraction = std::to_string(emulatedUs % 1000000);
  fraction.insert(0, 6 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  const std::string whole = std::to_string(emulatedUs / 1000000);
  return fraction.empty() ? whole : whole + "." + fraction;
}

Result<std::string> ReplayScript(const std::vector<ScriptedKey>& script,
                                 const std::vector<ScriptedKey>& typed) {
  std::vector<ScriptedKey> keys = typed;
  keys.insert(keys.end(), script.begin(), script.end());
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.atUs < b.atUs; });
  std::string text;
  for (const ScriptedKey& key : keys) {
    const std::optional<std::string> name = ScriptName(key.key);
    if (!name) return Fail("a key pressed in this run has no name a link could carry");
    if (!text.empty()) text += ",";
    text += SecondsText(key.atUs) + ":" + *name;
  }
  return text;
}

}  // namespace lumo::web
