// Where the player's screenshots and recordings go. Run from a terminal, the viewer expects them
// beside the work at hand, in ./capture/; started from a desktop menu the working directory is the
// home folder, so they go where the desktop keeps pictures and videos (the XDG user folders, in a
// Lumo/ folder of each). --capture-dir puts both in one folder of the viewer's choosing.
#pragma once

#include <string>

namespace lumo::player {

struct CaptureFolders {
  std::string pictures;  // Ctrl+F5
  std::string videos;    // Ctrl+F7
  bool operator==(const CaptureFolders&) const = default;
};

// Whether lumo was started from a terminal: its standard input or output is one.
bool StartedFromTerminal();

// The folder the desktop keeps one kind of file in: NAME is PICTURES or VIDEOS. XDG_NAME_DIR in
// the environment, else that line of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs),
// else ~/Pictures or ~/Videos.
std::string UserFolder(const std::string& name);

// --capture-dir when given, ./capture/ from a terminal, else the user folders' Lumo/.
CaptureFolders ChooseCaptureFolders(const std::string& commandLine, bool fromTerminal);

}  // namespace lumo::player
