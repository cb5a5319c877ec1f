// The player's remembered settings: the window's size and place, full screen, the emulated
// machine, the speed class and the monitor, kept in $XDG_CONFIG_HOME/lumo/lumo.conf (or
// ~/.config/lumo/lumo.conf). The file is short text, one "key = value" a line, each under a
// comment that says what it means, so a viewer can edit it by hand. A file that cannot be read
// as a whole counts for nothing: one warning line and the defaults, never a refusal to start.
#pragma once

#include <optional>
#include <string>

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
  std::optional<SpeedClass> speed;  // empty: the machine's own
  std::string monitor = "sharp";    // sharp, crt or crt-mask
  bool operator==(const Settings&) const = default;
};

// Where each value in force came from, for --print-config.
enum class Origin { Default, File, CommandLine };
struct Origins {
  Origin windowSize = Origin::Default;
  Origin windowPlace = Origin::Default;
  Origin fullscreen = Origin::Default;
  Origin machine = Origin::Default;
  Origin speed = Origin::Default;
  Origin monitor = Origin::Default;
};

struct ParsedSettings {
  Settings settings;    // the defaults when the text is damaged
  Origins origins;      // File for each key the text set
  std::string problem;  // why the text was refused ("line 3: ..."); empty when it was not
};

// Reads a settings file's text. Every line must be blank, a comment or a known key with a valid
// value; otherwise the whole text is refused and the defaults stand.
ParsedSettings ParseSettings(const std::string& text);
// The text of a settings file holding `settings`, each key under its comment.
std::string FormatSettings(const Settings& settings);

// The settings file's path: $XDG_CONFIG_HOME/lumo/lumo.conf, else $HOME/.config/lumo/lumo.conf;
// empty when neither variable gives an absolute folder.
std::string SettingsPath();

enum class FileState { Missing, Read, Damaged, Ignored };
struct LoadedSettings {
  ParsedSettings parsed;
  FileState state = FileState::Missing;
  std::string warning;  // one line for stderr when the file was damaged or unreadable
};
// Reads the file at `path`; a missing file gives the defaults and no warning.
LoadedSettings LoadSettings(const std::string& path);
// Writes the file whole through the output module, making its folder; false with `error`.
Status SaveSettings(const std::string& path, const Settings& settings);

// What --print-config prints: each value in force and where it came from, then the file.
std::string DescribeSettings(const Settings& settings, const Origins& origins,
                             const std::string& path, FileState state);

}  // namespace lumo::player
