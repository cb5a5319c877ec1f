// The settings file's format. The keys are few and fixed, so the parser is a table of them, each
// with its reader and writer. Each line is taken on its own; one that cannot be used is named by
// its number, which is what its warning tells the viewer, and an update rewrites only the value
// of the line in force, so the viewer's own text stays theirs.
#include "app/player/settings.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/capture/options.h"

namespace lumo::player {

namespace {

// Bounds the window's width and height, and its place on both sides of zero.
constexpr int kMaxWindowSide = 16384;

// Strips the line break as well as blanks, so lines ending in CR LF read like the others. Text of
// nothing but blanks gives an empty string, and past that check the second search is sure to find
// a character.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Takes decimal digits only, with a leading minus where allowed; a plus sign, inner blanks or a
// lone "-" give nothing.
std::optional<int> ParseInt(const std::string& text, bool allowNegative) {
  // Six characters at most, sign included, keep the value within 999999, so the sum below cannot
  // overflow an int.
  if (text.empty() || text.size() > 6) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (allowNegative && text[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  int value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// "A x B" or "A , B" into two numbers.
bool ParsePair(const std::string& text, char separator, bool allowNegative, int& a, int& b) {
  // Splits at the first separator, so "1x2x3" fails on its second half, "2x3". Each half is
  // trimmed, which lets "960 x 720" through. The outputs are written only once both halves are
  // good.
  const size_t at = text.find(separator);
  if (at == std::string::npos) return false;
  const std::optional<int> first = ParseInt(Trim(text.substr(0, at)), allowNegative);
  const std::optional<int> second = ParseInt(Trim(text.substr(at + 1)), allowNegative);
  if (!first || !second) return false;
  a = *first;
  b = *second;
  return true;
}

// One row of the settings table. A reader must leave the settings untouched when it returns a
// problem, because ParseSettings hands it the live settings. A writer must produce text its own
// reader accepts, since that text goes into the file and is read at the next start.
struct Key {
  const char* name;
  const char* comment;
  // Reads the value into the settings; an empty string, or what a valid value looks like.
  std::string (*read)(const std::string& value, Settings& settings);
  std::string (*write)(const Settings& settings);
  // A pointer to the field of Origins that belongs to this key, so the parser and the description
  // can reach it without a case for each key.
  Origin Origins::*origin;
};

// The order here is the order of the keys in a new file and in the printed description. A key
// added here also needs its fields in Settings and Origins.
const Key kKeys[] = {
    {"window-size", "the window's size in pixels, WIDTHxHEIGHT",
     [](const std::string& value, Settings& s) -> std::string {
       int width = 0;
       int height = 0;
       // The pair is parsed first, so the range tests see real numbers. Sizes from 64x48 up to the
       // limit on each side pass.
       if (!ParsePair(value, 'x', false, width, height) || width < 64 || height < 48 ||
           width > kMaxWindowSide || height > kMaxWindowSide) {
         return "give WIDTHxHEIGHT in pixels, such as 960x720";
       }
       s.windowWidth = width;
       s.windowHeight = height;
       return {};
     },
     [](const Settings& s) {
       return std::to_string(s.windowWidth) + "x" + std::to_string(s.windowHeight);
     },
     &Origins::windowSize},
    {"window-place",
     "where the window's top left corner goes, X,Y; centred lets the desktop choose",
     [](const std::string& value, Settings& s) -> std::string {
       if (value == "centred") {
         // Clears the place rather than leaving it, so this line can undo one that the base
         // settings or an earlier line gave.
         s.windowPlace.reset();
         return {};
       }
       WindowPlace place;
       // Unlike the size, a place may be negative, down to the limit's negative.
       if (!ParsePair(value, ',', true, place.x, place.y) || place.x < -kMaxWindowSide ||
           place.y < -kMaxWindowSide || place.x > kMaxWindowSide || place.y > kMaxWindowSide) {
         return "give X,Y in pixels, such as 100,80, or centred";
       }
       s.windowPlace = place;
       return {};
     },
     [](const Settings& s) -> std::string {
       if (!s.windowPlace) return "centred";
       return std::to_string(s.windowPlace->x) + "," + std::to_string(s.windowPlace->y);
     },
     &Origins::windowPlace},
    {"fullscreen", "open full screen: yes or no (Alt+Enter switches)",
     [](const std::string& value, Settings& s) -> std::string {
       if (value != "yes" && value != "no") return "give yes or no";
       s.fullscreen = value == "yes";
       return {};
     },
     [](const Settings& s) -> std::string { return s.fullscreen ? "yes" : "no"; },
     &Origins::fullscreen},
    {"machine", "the emulated PC, as lumo --help lists them",
     [](const std::string& value, Settings& s) -> std::string {
       if (FindMachine(value) == nullptr) return "the machines are: " + capture::MachineNames();
       s.machine = value;
       return {};
     },
     [](const Settings& s) { return s.machine; }, &Origins::machine},
    {"speed", "drawing speed: 8088, 286, 386, 486, or machine for the machine's own",
     [](const std::string& value, Settings& s) -> std::string {
       if (value == "machine") {
         s.speed.reset();
         return {};
       }
       // Parsed into a local first, so a bad value leaves the speed that was set before.
       SpeedClass speed{};
       if (!ParseSpeedClass(value, speed)) return "give 8088, 286, 386, 486 or machine";
       s.speed = speed;
       return {};
     },
     [](const Settings& s) -> std::string {
       return s.speed ? SpeedClassName(*s.speed) : "machine";
     },
     &Origins::speed},
    {"monitor", "the monitor the picture is shown as: sharp, crt or crt-mask",
     [](const std::string& value, Settings& s) -> std::string {
       if (value != "sharp" && value != "crt" && value != "crt-mask") {
         return "give sharp, crt or crt-mask";
       }
       s.monitor = value;
       return {};
     },
     [](const Settings& s) { return s.monitor; }, &Origins::monitor},
    {"screenshot",
     "what Ctrl+F5 saves: shown (4:3 and the monitor's, as the window shows it) or exact (the "
     "640x350 screen)",
     [](const std::string& value, Settings& s) -> std::string {
       if (value != "shown" && value != "exact") return "give shown or exact";
       s.screenshot = value;
       return {};
     },
     [](const Settings& s) { return s.screenshot; }, &Origins::screenshot},
    {"warning-shown", "the flashing-colours warning was shown at the first start: yes or no",
     [](const std::string& value, Settings& s) -> std::string {
       if (value != "yes" && value != "no") return "give yes or no";
       s.warningShown = value == "yes";
       return {};
     },
     [](const Settings& s) -> std::string { return s.warningShown ? "yes" : "no"; },
     &Origins::warningShown},
};

const char* OriginName(Origin origin) {
  switch (origin) {
    case Origin::SystemFile:
      return "system settings";
    case Origin::File:
      return "settings file";
    case Origin::CommandLine:
      return "command line";
    // Leaves the switch for the return below it, which also gives the function a result for a
    // value outside the enumeration.
    case Origin::Default:
      break;
  }
  return "default";
}

// The text's lines, each with its own line break, so that joining them gives the text again.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // Without a further line break the search gives npos, and the minimum turns that into the last
    // character. "a\nb" gives "a\n" and "b", and a break at the very end adds no empty line after
    // it.
    const size_t end = std::min(text.find('\n', start), text.size() - 1);
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

// Where a trailing comment starts in a value: a '#' or ';' at its start or after a blank.
size_t CommentStart(const std::string& text, size_t from) {
  // The blank before the mark is what makes it a comment: "a#b" is all value, while in "a #b" the
  // comment starts at 2. With no comment the result is the text's size.
  for (size_t i = from; i < text.size(); ++i) {
    if ((text[i] == '#' || text[i] == ';') &&
        (i == from || text[i - 1] == ' ' || text[i - 1] == '\t')) {
      return i;
    }
  }
  return text.size();
}

enum class LineKind { Passed, Setting, Unusable };
// The key is set for a Setting only, and the problem for an Unusable line only.
struct LineReading {
  LineKind kind = LineKind::Passed;
  const Key* key = nullptr;
  std::string value;
  std::string problem;  // for an unusable line
};

// What one line is: nothing to use (blank, a comment, a section header), a known key with its
// value (not yet checked), or a line that cannot be used and why.
LineReading Read(std::string line) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Tried on every line, as this function does not know which one is the first. Left in place, the
  // mark would become part of the first key's name.
  if (line.rfind(kByteOrderMark, 0) == 0) line.erase(0, kByteOrderMark.size());
  const std::string content = Trim(line);
  LineReading reading;
  if (content.empty() || content[0] == '#' || content[0] == ';') return reading;
  if (content.front() == '[' && content.back() == ']') return reading;
  // Unusable until a known key is found, so each early return below has only to add its problem.
  reading.kind = LineKind::Unusable;
  const size_t equals = content.find('=');
  if (equals == std::string::npos) {
    reading.problem = "\"" + content + "\" is not key = value";
    return reading;
  }
  const std::string name = Trim(content.substr(0, equals));
  const std::string rest = content.substr(equals + 1);
  // An all-blank rest gives npos, turned here into its size, for an empty value. For "speed = 386
  // # fast" the rest is " 386  # fast": the value starts at 1, the comment at 6, and trimming
  // leaves "386".
  const size_t valueStart = std::min(rest.find_first_not_of(" \t"), rest.size());
  reading.value = Trim(rest.substr(0, CommentStart(rest, valueStart)));
  for (const Key& candidate : kKeys) {
    if (name == candidate.name) reading.key = &candidate;
  }
  if (reading.key == nullptr) {
    reading.problem = "unknown setting \"" + name + "\"";
    return reading;
  }
  reading.kind = LineKind::Setting;
  return reading;
}

// The last line that sets KEY to a valid value: the one in force.
std::optional<size_t> LineInForce(const std::vector<std::string>& lines, const Key& key) {
  std::optional<size_t> inForce;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineReading reading = Read(lines[i]);
    // A throwaway target: the reader is run only to learn whether the value is valid.
    Settings scratch;
    if (reading.kind == LineKind::Setting && reading.key == &key &&
        key.read(reading.value, scratch).empty()) {
      inForce = i;
    }
  }
  return inForce;
}

// LINE with its value replaced, everything around the value as it was.
std::string WithValue(const std::string& line, const std::string& value) {
  // The line must contain an equals sign, which holds for a line LineInForce chose.
  const size_t equals = line.find('=');
  size_t start = line.find_first_not_of(" \t", equals + 1);
  if (start == std::string::npos) start = line.size();
  size_t end = CommentStart(line, start);
  // With no comment the end would take in the line break, so it moves back before it; the blanks
  // after the value are then left out too. "speed = 386  # fast" set to 486 has start 8 and end
  // 11, and becomes "speed = 486  # fast".
  if (end == line.size()) end = line.find_last_not_of("\r\n") + 1;
  while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return line.substr(0, start) + value + line.substr(end);
}

}  // namespace

ParsedSettings ParseSettings(const std::string& text, const Settings& base,
                             const Origins& baseOrigins) {
  ParsedSettings parsed;
  parsed.settings = base;
  parsed.origins = baseOrigins;
  // Checked before any line is read, so the caller gets the base and its origins unchanged, with
  // no problems listed.
  if (text.find('\0') != std::string::npos) {
    parsed.isText = false;
    return parsed;
  }
  const std::vector<std::string> lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineReading reading = Read(lines[i]);
    if (reading.kind == LineKind::Passed) continue;
    std::string problem = reading.problem;
    if (reading.kind == LineKind::Setting) {
      // Reads straight into the result, so of several valid lines for one key the last wins, and a
      // bad one after them leaves their value standing.
      problem = reading.key->read(reading.value, parsed.settings);
      if (!problem.empty())
        problem = reading.key->name + (" \"" + reading.value + "\": " + problem);
    }
    if (!problem.empty()) {
      parsed.problems.push_back("line " + std::to_string(i + 1) + ": " + Escaped(problem));
      continue;
    }
    // Reached only when the reader took the value, and set even if that value equals the base's.
    parsed.origins.*(reading.key->origin) = Origin::File;
  }
  return parsed;
}

std::string FormatSettings(const Settings& settings) {
  std::string text =
      "# Lumo's settings, read when lumo starts and written when its window closes.\n"
      "# The command line overrides them for one run; lumo --no-config ignores this file.\n";
  // Writes every key, those at their defaults too, so a new file shows all there is to set.
  for (const Key& key : kKeys) {
    text += "\n# " + std::string(key.comment) + "\n";
    text += std::string(key.name) + " = " + key.write(settings) + "\n";
  }
  return text;
}

std::string UpdateSettingsText(const std::string& text, const Settings& before,
                               const Settings& after) {
  // With no text to preserve, a whole new file is made and BEFORE plays no part.
  if (text.empty()) return FormatSettings(after);
  std::vector<std::string> lines = Lines(text);
  std::string added;
  for (const Key& key : kKeys) {
    const std::string value = key.write(after);
    // Compared in written form. A value that is the same in both is skipped even if the file's
    // line differs, so an override present in both does not reach the file.
    if (value == key.write(before)) continue;
    const std::optional<size_t> inForce = LineInForce(lines, key);
    if (inForce) {
      lines[*inForce] = WithValue(lines[*inForce], value);
    } else {
      // Goes after all existing lines, where the last valid line wins. Invalid lines for the key
      // stay as they were.
      added += "\n# " + std::string(key.comment) + "\n" + key.name + " = " + value + "\n";
    }
  }
  std::string updated;
  for (const std::string& line : lines) updated += line;
  // Ends an unfinished last line first, or the added block's leading break would only finish that
  // line and the blank line before the comment would be lost.
  if (!added.empty() && !updated.empty() && updated.back() != '\n') updated += '\n';
  return updated + added;
}

std::string Escaped(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    // Plain char may be signed, and bytes from 0x80 up would then compare below 0x20. As unsigned
    // they pass unchanged, which keeps UTF-8 text readable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // Room for the backslash, the x, two hex digits and the terminating NUL; a line feed becomes
      // \x0a.
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      shown += code;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string DescribeSettings(const Settings& settings, const Origins& origins,
                             const std::string& path, FileState state) {
  std::string text;
  for (const Key& key : kKeys) {
    std::string line = key.name;
    // Pads the name to a column of 14. The longest, warning-shown, has 13 characters; a name of
    // more than 14 would be cut here.
    line.resize(14, ' ');
    std::string value = key.write(settings);
    // At least 12 wide and always two blanks after the value: "960x720" is padded to 12, a value
    // of 12 characters to 14.
    value.resize(std::max<size_t>(value.size() + 2, 12), ' ');
    text += line + value + "(" + OriginName(origins.*(key.origin)) + ")\n";
  }
  const char* what = "";
  switch (state) {
    case FileState::Missing:
      what = "not there yet; written when the window closes";
      break;
    case FileState::Read:
      what = "read";
      break;
    case FileState::Damaged:
      what = "damaged, ignored";
      break;
    case FileState::Ignored:
      what = "ignored: --no-config";
      break;
  }
  // An empty path takes precedence over whatever the state says.
  if (path.empty()) return text + "settings file none: no HOME, so nothing will be written\n";
  text += "settings file " + path + " (" + what + ")\n";
  return text;
}

}  // namespace lumo::player
