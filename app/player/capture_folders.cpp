// The user folders are read the way the desktop's own tools read them: the user-dirs.dirs file
// holds shell assignments whose values are either absolute or start with $HOME, and nothing else
// is expanded.
#include "app/player/capture_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace lumo::player {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string Home() {
  std::string home = Environment("HOME");
  return home.empty() ? std::string("/") : home;
}

// The value of `variable` in a user-dirs.dirs file, with $HOME expanded; empty when it is not
// there or not in a form the desktop would accept.
std::string FromUserDirsFile(const std::string& variable) {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = Home() + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  std::string found;
  while (std::getline(file, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    if (line.compare(start, variable.size() + 1, variable + "=") != 0) continue;
    std::string value = line.substr(start + variable.size() + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      value = Home() + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    found = value;  // the last assignment wins, as in the shell
  }
  return found;
}

}  // namespace

bool StartedFromTerminal() {
  return ::isatty(STDIN_FILENO) == 1 || ::isatty(STDOUT_FILENO) == 1;
}

std::string UserFolder(const std::string& name) {
  const std::string variable = "XDG_" + name + "_DIR";
  std::string folder = Environment(variable.c_str());
  if (!folder.empty() && folder[0] == '/') return folder;
  folder = FromUserDirsFile(variable);
  if (!folder.empty()) return folder;
  return Home() + (name == "VIDEOS" ? "/Videos" : "/Pictures");
}

CaptureFolders ChooseCaptureFolders(const std::string& commandLine, bool fromTerminal) {
  if (!commandLine.empty()) return CaptureFolders{commandLine, commandLine};
  if (fromTerminal) return CaptureFolders{"capture", "capture"};
  return CaptureFolders{UserFolder("PICTURES") + "/Lumo", UserFolder("VIDEOS") + "/Lumo"};
}

}  // namespace lumo::player
