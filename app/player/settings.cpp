// The settings file's format. The keys are few and fixed, so the parser is a table of them, each
// with its reader and writer; a line is refused with its number, which is what the one warning
// line tells the viewer.
#include "app/player/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>

#include "app/capture/options.h"
#include "host/output_file.h"

namespace lumo::player {

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;  // a settings file is a few hundred bytes
constexpr int kMaxWindowSide = 16384;

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<int> ParseInt(const std::string& text, bool allowNegative) {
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
  const size_t at = text.find(separator);
  if (at == std::string::npos) return false;
  const std::optional<int> first = ParseInt(Trim(text.substr(0, at)), allowNegative);
  const std::optional<int> second = ParseInt(Trim(text.substr(at + 1)), allowNegative);
  if (!first || !second) return false;
  a = *first;
  b = *second;
  return true;
}

struct Key {
  const char* name;
  const char* comment;
  // Reads the value into the settings; an empty string, or what a valid value looks like.
  std::string (*read)(const std::string& value, Settings& settings);
  std::string (*write)(const Settings& settings);
  Origin Origins::*origin;
};

const Key kKeys[] = {
    {"window-size", "the window's size in pixels, WIDTHxHEIGHT",
     [](const std::string& value, Settings& s) -> std::string {
       int width = 0;
       int height = 0;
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
         s.windowPlace.reset();
         return {};
       }
       WindowPlace place;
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
};

const char* OriginName(Origin origin) {
  switch (origin) {
    case Origin::File:
      return "settings file";
    case Origin::CommandLine:
      return "command line";
    case Origin::Default:
      break;
  }
  return "default";
}

}  // namespace

ParsedSettings ParseSettings(const std::string& text) {
  ParsedSettings parsed;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  const auto refuse = [&](const std::string& why) {
    ParsedSettings damaged;
    damaged.problem = "line " + std::to_string(number) + ": " + why;
    return damaged;
  };
  if (text.find('\0') != std::string::npos) {
    number = 1;
    return refuse("not a text file");
  }
  while (std::getline(lines, line)) {
    ++number;
    const std::string content = Trim(line);
    if (content.empty() || content[0] == '#') continue;
    const size_t equals = content.find('=');
    if (equals == std::string::npos) return refuse("\"" + content + "\" is not key = value");
    const std::string name = Trim(content.substr(0, equals));
    const std::string value = Trim(content.substr(equals + 1));
    const Key* key = nullptr;
    for (const Key& candidate : kKeys) {
      if (name == candidate.name) key = &candidate;
    }
    if (key == nullptr) return refuse("unknown setting \"" + name + "\"");
    const std::string problem = key->read(value, parsed.settings);
    if (!problem.empty()) return refuse(name + " \"" + value + "\": " + problem);
    parsed.origins.*(key->origin) = Origin::File;
  }
  return parsed;
}

std::string FormatSettings(const Settings& settings) {
  std::string text =
      "# Lumo's settings, read when lumo starts and written when its window closes.\n"
      "# The command line overrides them for one run; lumo --no-config ignores this file.\n";
  for (const Key& key : kKeys) {
    text += "\n# " + std::string(key.comment) + "\n";
    text += std::string(key.name) + " = " + key.write(settings) + "\n";
  }
  return text;
}

std::string SettingsPath() {
  const auto absolute = [](const char* value) {
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
  };
  std::string base = absolute(std::getenv("XDG_CONFIG_HOME"));
  if (base.empty()) {
    const std::string home = absolute(std::getenv("HOME"));
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/lumo/lumo.conf";
}

LoadedSettings LoadSettings(const std::string& path) {
  LoadedSettings loaded;
  if (path.empty()) return loaded;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) return loaded;
  const auto damaged = [&](std::string why) {
    loaded.parsed = ParsedSettings{};
    loaded.state = FileState::Damaged;
    loaded.warning =
        "lumo: ignoring the settings file " + path + " (" + why + "); using the defaults";
    return loaded;
  };
  if (fd < 0) return damaged(std::strerror(errno));
  std::string text;
  char buffer[4096];
  std::string problem;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) problem = std::strerror(errno);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > kMaxFileBytes) {
      problem = "larger than a settings file can be";
      break;
    }
  }
  ::close(fd);
  if (!problem.empty()) return damaged(problem);
  loaded.parsed = ParseSettings(text);
  if (!loaded.parsed.problem.empty()) return damaged(loaded.parsed.problem);
  loaded.state = FileState::Read;
  return loaded;
}

Status SaveSettings(const std::string& path, const Settings& settings) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return Fail("cannot make " + folder.string() + ": " + ErrorReason(made.value()));
  const std::string text = FormatSettings(settings);
  return WriteWholeFile(path,
                        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string DescribeSettings(const Settings& settings, const Origins& origins,
                             const std::string& path, FileState state) {
  std::string text;
  for (const Key& key : kKeys) {
    std::string line = key.name;
    line.resize(14, ' ');
    std::string value = key.write(settings);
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
  text += "settings file " + (path.empty() ? std::string("(none: no HOME)") : path) + " (" + what +
          ")\n";
  return text;
}

}  // namespace lumo::player
