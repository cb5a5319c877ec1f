// Parsing of key scripts into timed PC keys. Every entry is checked on its own so an error can
// name the entry by its number and text; times must not go backwards, since the headless display
// presses the keys in script order as emulated time passes them.
#include "app/capture/key_script.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "pc/keys.h"

namespace lumo::capture {

namespace {

struct NamedKey {
  const char* name;
  PcKey key;
};

constexpr NamedKey kNamedKeys[] = {
    {"space", keys::kSpace},         {"esc", keys::kEsc},       {"escape", keys::kEsc},
    {"enter", keys::kEnter},         {"return", keys::kEnter},  {"tab", keys::kTab},
    {"backspace", keys::kBackspace}, {"comma", keys::kComma},   {"up", keys::kUp},
    {"down", keys::kDown},           {"left", keys::kLeft},     {"right", keys::kRight},
    {"home", keys::kHome},           {"end", keys::kEnd},       {"pgup", keys::kPageUp},
    {"pgdn", keys::kPageDown},       {"ins", keys::kInsert},    {"insert", keys::kInsert},
    {"del", keys::kDelete},          {"delete", keys::kDelete},
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsSeparator(char c) {
  return c == ',' || std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Splits the script into entries, dropping comments. A comma directly after "TIME:" is the
// entry's key, not a separator, so "5:," presses a comma.
std::vector<std::string> SplitEntries(const std::string& script) {
  std::vector<std::string> entries;
  size_t i = 0;
  while (i < script.size()) {
    if (IsSeparator(script[i])) {
      ++i;
      continue;
    }
    if (script[i] == '#') {
      while (i < script.size() && script[i] != '\n') ++i;
      continue;
    }
    // Only the first colon of an entry opens its key; tracking it keeps the split linear.
    const size_t start = i;
    size_t firstColon = std::string::npos;
    while (i < script.size()) {
      const char c = script[i];
      const bool keyPosition = firstColon != std::string::npos && firstColon == i - 1;
      if (IsSeparator(c) && !(keyPosition && c == ',')) break;
      if (c == ':' && firstColon == std::string::npos) firstColon = i;
      ++i;
    }
    entries.push_back(script.substr(start, i - start));
  }
  return entries;
}

constexpr size_t kQuotedEntryLength = 60;

// The entry as an error quotes it: cut to about kQuotedEntryLength characters, control bytes and
// quotes escaped, so that a line of garbage cannot flood or garble the terminal.
std::string QuotedEntry(const std::string& entry) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted;
  size_t i = 0;
  for (; i < entry.size() && quoted.size() < kQuotedEntryLength; ++i) {
    const auto byte = static_cast<unsigned char>(entry[i]);
    if (byte < 0x20 || byte >= 0x7F) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0x0F];
    } else if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(byte);
    } else {
      quoted += static_cast<char>(byte);
    }
  }
  if (i < entry.size()) quoted += "...";
  return quoted;
}

std::string EntryError(size_t number, const std::string& entry, const std::string& problem) {
  return "key script entry " + std::to_string(number) + " \"" + QuotedEntry(entry) +
         "\": " + problem;
}

}  // namespace

std::optional<uint64_t> ParseSecondsToMicros(const std::string& text) {
  if (text.empty()) return std::nullopt;
  uint64_t whole = 0;
  uint64_t fraction = 0;
  uint64_t fractionScale = 1000000;
  bool seenPoint = false;
  bool seenDigit = false;
  for (char c : text) {
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    seenDigit = true;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (!seenPoint) {
      // Ten million seconds is far beyond any run; refusing more keeps the sums below exact.
      if (whole > 10000000) return std::nullopt;
      whole = whole * 10 + digit;
    } else if (fractionScale > 1) {
      fractionScale /= 10;
      fraction += digit * fractionScale;
    }
  }
  if (!seenDigit || whole > 10000000) return std::nullopt;
  return whole * 1000000 + fraction;
}

std::optional<PcKey> ParseKeyName(const std::string& name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (c >= 0x21 && c < 0x7F) return PcKey{c, 0};
    return std::nullopt;
  }
  const std::string lower = Lower(name);
  for (const NamedKey& named : kNamedKeys) {
    if (lower == named.name) return named.key;
  }
  if (lower.size() == 6 && lower.rfind("ctrl+", 0) == 0 && lower[5] >= 'a' && lower[5] <= 'z') {
    return keys::ControlKey(lower[5]);
  }
  if (lower.size() >= 2 && lower[0] == 'f') {
    const std::string number = lower.substr(1);
    if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        number.size() <= 2) {
      const int n = std::stoi(number);
      if (n >= 1 && n <= 10) return keys::FunctionKey(n);
    }
  }
  return std::nullopt;
}

Result<std::vector<ScriptedKey>> ParseKeyScript(const std::string& script) {
  std::vector<ScriptedKey> keys;
  uint64_t previousUs = 0;
  size_t number = 0;
  for (const std::string& entry : SplitEntries(script)) {
    ++number;
    const size_t colon = entry.find(':');
    if (colon == std::string::npos) {
      return Fail(EntryError(number, entry, "expected TIME:KEY"));
    }
    std::string timeText = entry.substr(0, colon);
    const std::string keyText = entry.substr(colon + 1);
    const bool relative = !timeText.empty() && timeText[0] == '+';
    if (relative) timeText.erase(0, 1);
    const std::optional<uint64_t> timeUs = ParseSecondsToMicros(timeText);
    if (!timeUs) {
      return Fail(EntryError(number, entry, "the time is not a number of seconds"));
    }
    const std::optional<PcKey> key = ParseKeyName(keyText);
    if (!key) {
      return Fail(EntryError(number, entry, "unknown key"));
    }
    if (relative && (previousUs > kMaxKeyScriptUs || *timeUs > kMaxKeyScriptUs - previousUs)) {
      return Fail(EntryError(number, entry, "the times add up beyond any run"));
    }
    const uint64_t atUs = relative ? previousUs + *timeUs : *timeUs;
    if (atUs < previousUs) {
      return Fail(EntryError(number, entry, "the time is before the entry ahead of it"));
    }
    previousUs = atUs;
    keys.push_back(ScriptedKey{atUs, *key});
  }
  return keys;
}

const char* KeyScriptHelp() {
  return "Key scripts (--keys): entries TIME:KEY separated by commas, blanks or line breaks;\n"
         "@FILE reads the script from a file. TIME is in emulated seconds (12, 3.25); a leading\n"
         "+ counts from the entry before. KEY is a printable character or one of Space, Esc,\n"
         "Enter, Tab, Backspace, Comma, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,\n"
         "F1..F10, Ctrl+A..Ctrl+Z (any case). A # starting an entry comments out the rest of\n"
         "the line. Example: --keys '5:Space,+3:y,+10:Esc'\n";
}

}  // namespace lumo::capture
