// Where the settings files are and how they are read and written: the user's file over the
// system-wide one, opened only when it is a regular file and never blocking (a FIFO in its place
// would hang the player), and written back whole through the output module, so a full disk or a
// crash leaves the old file rather than half a new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>

#include "app/player/settings.h"
#include "host/output_file.h"

namespace lumo::player {

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;  // a settings file is a few hundred bytes

std::string Absolute(const char* value) {
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// The whole of a regular file, or why not.
Result<std::string> ReadRegularFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Fail("not a regular file");
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(std::strerror(errno));
    if (got == 0) return text;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > kMaxFileBytes) return Fail("larger than a settings file can be");
  }
}

}  // namespace

std::string SettingsPath() {
  std::string base = Absolute(std::getenv("XDG_CONFIG_HOME"));
  if (base.empty()) {
    const std::string home = Absolute(std::getenv("HOME"));
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/lumo/lumo.conf";
}

std::string SystemSettingsPath() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  const std::string list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/etc/xdg";
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string dir = list.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {
      const std::string path = dir + "/lumo/lumo.conf";
      if (::access(path.c_str(), F_OK) == 0) return path;
    }
    start = end + 1;
  }
  return {};
}

LoadedSettings LoadSettings(const std::string& path, const Settings& base,
                            const Origins& baseOrigins) {
  LoadedSettings loaded;
  loaded.parsed.settings = base;
  loaded.parsed.origins = baseOrigins;
  if (path.empty()) return loaded;
  const auto damaged = [&](const std::string& why) {
    loaded.state = FileState::Damaged;
    loaded.warnings.push_back("lumo: ignoring the settings file " + Escaped(path) + " (" + why +
                              "); using the defaults");
    return loaded;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) return loaded;
  if (fd < 0) return damaged(std::strerror(errno));
  const Result<std::string> text = ReadRegularFile(fd);
  ::close(fd);
  if (!text) return damaged(text.error());
  const ParsedSettings parsed = ParseSettings(*text, base, baseOrigins);
  if (!parsed.isText) return damaged("not a text file");
  loaded.parsed = parsed;
  loaded.text = *text;
  loaded.state = FileState::Read;
  for (const std::string& problem : parsed.problems) {
    // "line 3: ..." becomes "PATH:3: ...", the form editors jump to.
    loaded.warnings.push_back("lumo: " + Escaped(path) + ":" + problem.substr(5) +
                              "; the line is left as it is");
  }
  return loaded;
}

Status SaveSettings(const std::string& path, const Settings& settings) {
  return UpdateSettingsFile(path, {}, Settings{}, settings);
}

Status UpdateSettingsFile(const std::string& path, const std::string& text, const Settings& before,
                          const Settings& after) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return Fail(path + " is not a regular file");
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return Fail("cannot make " + folder.string() + ": " + ErrorReason(made.value()));
  const std::string updated = UpdateSettingsText(text, before, after);
  return WriteWholeFile(
      path, std::span(reinterpret_cast<const uint8_t*>(updated.data()), updated.size()));
}

}  // namespace lumo::player
