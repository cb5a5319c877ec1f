// The player's remembered settings: the window's size and place, full screen, the emulated
// machine, the speed class and the monitor, kept in $XDG_CONFIG_HOME/lumo/lumo.conf (or
// ~/.config/lumo/lumo.conf), over a system-wide lumo/lumo.conf in $XDG_CONFIG_DIRS. The file is
// short text, one "key = value" a line, each under a comment that says what it means, so a viewer
// can edit it by hand, and it is taken line by line: a line that cannot be used is named in a
// warning and left as it is, the rest is used. What the window changed is written back into the
// text as the viewer left it: comments, blank lines, unknown and bad lines and their order stay.
// Only a file that is no text file at all, or no regular file, counts for nothing (one warning
// line, the defaults) and is never written; the player never refuses to start over it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/result.h"

namespace lumo::player {

struct WindowPlace {
  int x = 0, y = 0;
  bool operator==(const WindowPlace&) const = default;
};

struct Settings {
  int windowWidth = 960;
  int windowHeight = 720;
  std::optional<WindowPlace> windowPlace;  // empty: the desktop centres the window
  bool fullscreen = false;
  std::string machine = "vga";
  std::optional<SpeedClass> speed;   // empty: the machine's own
  std::string monitor = "sharp";     // sharp, crt or crt-mask
  bool warningShown = false;         // the flashing-colours card was shown once
  std::string screenshot = "shown";  // shown (4:3, as the window shows it) or exact (640x350)
  bool operator==(const Settings&) const = default;
};

// Where each value in force came from, for --print-config.
enum class Origin { Default, SystemFile, File, CommandLine };
struct Origins {
  Origin windowSize = Origin::Default;
  Origin windowPlace = Origin::Default;
  Origin fullscreen = Origin::Default;
  Origin machine = Origin::Default;
  Origin speed = Origin::Default;
  Origin monitor = Origin::Default;
  Origin warningShown = Origin::Default;
  Origin screenshot = Origin::Default;
};

struct ParsedSettings {
  Settings settings;  // the base given, with what the text set over it
  Origins origins;    // the base's, and File for each key the text set
  // Each line that could not be used: "line 3: unknown setting \"volume\"", control bytes
  // escaped.
  std::vector<std::string> problems;
  bool isText = true;  // false: the text holds a NUL byte, and nothing of it was used
};

// Reads a settings file's text line by line over `base`: blank lines, "#" and ";" comments,
// "[section]" headers and a byte-order mark are passed over, a trailing "# comment" after a value
// too; a known key with a valid value sets it, and any other line becomes a problem.
ParsedSettings ParseSettings(const std::string& text, const Settings& base = {},
                             const Origins& baseOrigins = {});
// The text of a new settings file holding `settings`, each key under its comment.
std::string FormatSettings(const Settings& settings);
// TEXT with each key whose value differs between BEFORE and AFTER set to AFTER's value in place
// (on the line in force, its indentation and trailing comment kept); a key the text never set
// validly is added at its end under its comment. Everything else stays byte for byte.
std::string UpdateSettingsText(const std::string& text, const Settings& before,
                               const Settings& after);
// TEXT with control bytes shown as \xNN, so a warning cannot drive the terminal.
std::string Escaped(const std::string& text);

// The settings file's path: $XDG_CONFIG_HOME/lumo/lumo.conf, else $HOME/.config/lumo/lumo.conf;
// empty when neither variable gives an absolute folder.
std::string SettingsPath();
// The system-wide defaults: lumo/lumo.conf in the first folder of $XDG_CONFIG_DIRS (/etc/xdg
// unless set) that has one; empty when none does.
std::string SystemSettingsPath();

enum class FileState { Missing, Read, Damaged, Ignored };
struct LoadedSettings {
  ParsedSettings parsed;
  FileState state = FileState::Missing;
  std::string text;                   // the file as read, which an update starts from
  std::vector<std::string> warnings;  // one line each for stderr
};
// Reads the regular file at `path` over `base`, never blocking; a missing file gives the base and
// no warning, one that is no regular file or no text the base and one warning.
LoadedSettings LoadSettings(const std::string& path, const Settings& base = {},
                            const Origins& baseOrigins = {});
// Writes a new file holding `settings` whole through the output module, making its folder.
Status SaveSettings(const std::string& path, const Settings& settings);
// Writes what changed from BEFORE to AFTER into the file's TEXT as read (a new file when it was
// empty) and the result whole over it; refuses a path that is there but no regular file.
Status UpdateSettingsFile(const std::string& path, const std::string& text, const Settings& before,
                          const Settings& after);

// What --print-config prints: each value in force and where it came from, then the file.
std::string DescribeSettings(const Settings& settings, const Origins& origins,
                             const std::string& path, FileState state);

}  // namespace lumo::player
