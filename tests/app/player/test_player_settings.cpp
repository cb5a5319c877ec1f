// The player's settings file: what it writes reads back as the same settings, each key under its
// comment; a damaged file (bad values, unknown keys, junk, a folder in its place) gives one
// warning line and the defaults; the command line overrides the file for one run, --no-config
// ignores it and --print-config says where each value came from. The capture folders follow the
// launch: --capture-dir, ./capture from a terminal, the XDG user folders from a desktop.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/player/capture_folders.h"
#include "app/player/settings.h"

namespace lumo::player {
namespace {

namespace fs = std::filesystem;

// A private folder for one test, with XDG_CONFIG_HOME (and HOME) pointing into it.
class ConfigFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("lumo-settings-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_VIDEOS_DIR");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path File() const { return root_ / "config" / "lumo" / "lumo.conf"; }
  void Write(const std::string& text) const {
    fs::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << text;
  }

  fs::path root_;
};

Settings Unusual() {
  Settings settings;
  settings.windowWidth = 1440;
  settings.windowHeight = 1080;
  settings.windowPlace = WindowPlace{-20, 35};
  settings.fullscreen = true;
  settings.machine = "ega128";
  settings.speed = SpeedClass::Pc8088;
  settings.monitor = "crt";
  return settings;
}

TEST(SettingsFile, WhatIsWrittenReadsBackTheSame) {
  Settings centred = Unusual();
  centred.windowPlace.reset();
  centred.speed.reset();
  for (const Settings& settings : {Settings{}, Unusual(), centred}) {
    const std::string text = FormatSettings(settings);
    SCOPED_TRACE(text);
    const ParsedSettings parsed = ParseSettings(text);
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.settings, settings);
    EXPECT_EQ(parsed.origins.machine, Origin::File);
    EXPECT_EQ(parsed.origins.monitor, Origin::File);
  }
}

TEST(SettingsFile, EachSettingLineHasItsCommentAbove) {
  const std::string text = FormatSettings(Unusual());
  std::vector<std::string> lines;
  std::string line;
  for (std::istringstream in(text); std::getline(in, line);) lines.push_back(line);
  int settings = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] == '#') continue;
    ++settings;
    ASSERT_GT(i, 0u);
    EXPECT_EQ(lines[i - 1].rfind("# ", 0), 0u) << lines[i];
  }
  EXPECT_EQ(settings, 6);
}

TEST(SettingsFile, HandWrittenTextWithSpacesCommentsAndSomeKeysOnly) {
  const ParsedSettings parsed =
      ParseSettings("# mine\r\n\n   machine=pc8088  \n\tspeed =  286\nwindow-size = 800 x 600\n");
  ASSERT_EQ(parsed.problem, "");
  EXPECT_EQ(parsed.settings.machine, "pc8088");
  EXPECT_EQ(parsed.settings.speed, SpeedClass::At286);
  EXPECT_EQ(parsed.settings.windowWidth, 800);
  EXPECT_EQ(parsed.settings.windowHeight, 600);
  EXPECT_EQ(parsed.origins.windowPlace, Origin::Default);
  EXPECT_EQ(parsed.origins.machine, Origin::File);
}

TEST(SettingsFile, ADamagedTextGivesTheDefaultsAndSaysWhichLine) {
  const struct {
    const char* name;
    std::string text;
    const char* mention;
  } cases[] = {
      {"unknown machine", "machine = vga\nmachine = amiga\n", "line 2: machine \"amiga\""},
      {"unknown key", "# fine\nvolume = 11\n", "line 2: unknown setting \"volume\""},
      {"no equals sign", "fullscreen yes\n", "line 1: \"fullscreen yes\" is not key = value"},
      {"bad yes or no", "fullscreen = maybe\n", "line 1: fullscreen"},
      {"tiny window", "window-size = 10x10\n", "line 1: window-size"},
      {"huge number", "window-size = 99999999999x2\n", "line 1: window-size"},
      {"bad place", "window-place = left\n", "line 1: window-place"},
      {"bad speed", "speed = fast\n", "line 1: speed"},
      {"bad monitor", "monitor = lcd\n", "line 1: monitor"},
      {"binary junk",
       std::string("\x7f"
                   "ELF\0\0\x01",
                   7),
       "not a text file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedSettings parsed = ParseSettings(c.text);
    EXPECT_NE(parsed.problem.find(c.mention), std::string::npos) << parsed.problem;
    EXPECT_EQ(parsed.settings, Settings{});
    EXPECT_EQ(parsed.origins.machine, Origin::Default);
  }
}

TEST_F(ConfigFolder, ThePathFollowsXdgConfigHomeThenHome) {
  EXPECT_EQ(SettingsPath(), File().string());
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsPath(), (root_ / "home" / ".config" / "lumo" / "lumo.conf").string());
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(SettingsPath(), (root_ / "home" / ".config" / "lumo" / "lumo.conf").string());
}

TEST_F(ConfigFolder, SavedSettingsLoadBackAndADamagedFileWarnsOnce) {
  const Status saved = SaveSettings(File().string(), Unusual());
  ASSERT_TRUE(saved) << saved.error();
  LoadedSettings loaded = LoadSettings(File().string());
  EXPECT_EQ(loaded.state, FileState::Read);
  EXPECT_EQ(loaded.warning, "");
  EXPECT_EQ(loaded.parsed.settings, Unusual());
  // Nothing but the file itself is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(File().parent_path()), fs::directory_iterator()),
            1);

  Write("machine = ega128\nspeed = warp\n");
  loaded = LoadSettings(File().string());
  EXPECT_EQ(loaded.state, FileState::Damaged);
  EXPECT_EQ(loaded.parsed.settings, Settings{});
  EXPECT_EQ(loaded.warning.find('\n'), std::string::npos);
  EXPECT_NE(loaded.warning.find(File().string()), std::string::npos) << loaded.warning;
  EXPECT_NE(loaded.warning.find("line 2"), std::string::npos) << loaded.warning;

  fs::remove(File());
  fs::create_directories(File());  // a folder where the file should be
  loaded = LoadSettings(File().string());
  EXPECT_EQ(loaded.state, FileState::Damaged);
  EXPECT_EQ(loaded.parsed.settings, Settings{});
  fs::remove(File());
  loaded = LoadSettings(File().string());
  EXPECT_EQ(loaded.state, FileState::Missing);
  EXPECT_EQ(loaded.warning, "");
}

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

ProgramRun RunLumo(const std::string& arguments) {
  const std::string errFile =
      (fs::temp_directory_path() / ("lumo-settings-err-" + std::to_string(getpid()))).string();
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY " LUMO_BIN_DIR "/lumo " + arguments + " 2>" + errFile;
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  fs::remove(errFile);
  return run;
}

TEST_F(ConfigFolder, PrintConfigSaysWhereEachValueCameFrom) {
  Write("# mine\nmachine = ega128\nmonitor = crt\nspeed = 8088\n");
  ProgramRun run = RunLumo("--print-config --speed 486");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("machine       ega128      (settings file)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("monitor       crt         (settings file)"), std::string::npos);
  EXPECT_NE(run.out.find("speed         486         (command line)"), std::string::npos);
  EXPECT_NE(run.out.find("window-size   960x720     (default)"), std::string::npos);
  EXPECT_NE(run.out.find(File().string() + " (read)"), std::string::npos);

  run = RunLumo("--print-config --no-config");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("machine       vga         (default)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(ignored: --no-config)"), std::string::npos);

  Write("machine = ega128\n\x01\x02\x03 garbage\n");
  run = RunLumo("--print-config");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("machine       vga         (default)"), std::string::npos) << run.out;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one warning line: " << run.err;
  EXPECT_NE(run.err.find("using the defaults"), std::string::npos) << run.err;
}

TEST_F(ConfigFolder, CaptureFoldersFollowTheLaunch) {
  EXPECT_EQ(ChooseCaptureFolders("shots", false), (CaptureFolders{"shots", "shots"}));
  EXPECT_EQ(ChooseCaptureFolders("shots", true), (CaptureFolders{"shots", "shots"}));
  EXPECT_EQ(ChooseCaptureFolders("", true), (CaptureFolders{"capture", "capture"}));
  const std::string home = (root_ / "home").string();
  // No user-dirs file: the usual names under home.
  EXPECT_EQ(ChooseCaptureFolders("", false),
            (CaptureFolders{home + "/Pictures/Lumo", home + "/Videos/Lumo"}));
  // The desktop's file, with $HOME expanded and the last assignment winning.
  fs::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                        "XDG_VIDEOS_DIR=\"/srv/old\"\n"
                                                        "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
                                                        "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";
  EXPECT_EQ(ChooseCaptureFolders("", false),
            (CaptureFolders{home + "/Bilder/Lumo", home + "/Filme/Lumo"}));
  // The environment before the file.
  setenv("XDG_PICTURES_DIR", "/data/pictures", 1);
  EXPECT_EQ(ChooseCaptureFolders("", false),
            (CaptureFolders{"/data/pictures/Lumo", home + "/Filme/Lumo"}));
}

}  // namespace
}  // namespace lumo::player
