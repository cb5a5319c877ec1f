// The player's settings file: what it writes reads back as the same settings, each key under its
// comment; a line that cannot be used (a bad value, an unknown key, junk) is named by its number
// and the rest is used, while a file that is no text or no regular file (a folder, a FIFO) gives
// one warning line and the defaults; an update changes only the values that changed, in place,
// and keeps the viewer's comments, blank lines and bad lines; the system-wide file lies under the
// user's; the command line overrides both for one run, --no-config ignores them and
// --print-config says where each value came from. The capture folders follow the launch:
// --capture-dir, ./capture from a terminal, the XDG user folders from a desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>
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
  // The process id and the test's name keep runs side by side out of each other's folders, and the
  // first remove_all clears what an aborted run may have left. Only `home` is created, so `config`
  // is missing until a test makes it.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("lumo-settings-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    // The process's own environment is changed, so the programs that RunLumo starts inherit it and
    // read the same File() as the calls made here.
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
    // These two outrank the desktop's folder file, so a value from the user's own session would
    // decide the capture folder tests.
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_VIDEOS_DIR");
  }
  // The variables stay set after a test; the next SetUp sets or clears the same four again.
  void TearDown() override { fs::remove_all(root_); }

  fs::path File() const { return root_ / "config" / "lumo" / "lumo.conf"; }
  // Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
  // the text is on disk before the caller loads it; binary mode keeps control bytes and line ends
  // as given.
  void Write(const std::string& text) const {
    fs::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << text;
  }

  fs::path root_;
};

// The machine and window size differ from the defaults vga and 960x720, so a reader that fell back
// to the defaults could not pass the comparisons. The negative x checks that a sign survives the
// file.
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
    EXPECT_EQ(parsed.problems, std::vector<std::string>{});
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
  EXPECT_EQ(settings, 8);
}

TEST(SettingsFile, HandWrittenTextWithSpacesCommentsAndSomeKeysOnly) {
  const ParsedSettings parsed =
      ParseSettings("# mine\r\n\n   machine=pc8088  \n\tspeed =  286\nwindow-size = 800 x 600\n");
  ASSERT_EQ(parsed.problems, std::vector<std::string>{});
  EXPECT_EQ(parsed.settings.machine, "pc8088");
  EXPECT_EQ(parsed.settings.speed, SpeedClass::At286);
  EXPECT_EQ(parsed.settings.windowWidth, 800);
  EXPECT_EQ(parsed.settings.windowHeight, 600);
  EXPECT_EQ(parsed.origins.windowPlace, Origin::Default);
  EXPECT_EQ(parsed.origins.machine, Origin::File);
}

// Each text sets the machine on its first line and holds one line that cannot be used: that line
// is named, and the machine is used all the same.
TEST(SettingsFile, ALineThatCannotBeUsedIsNamedAndTheRestIsUsed) {
  const struct {
    const char* name;
    std::string text;
    const char* problem;
  } cases[] = {
      {"unknown machine", "machine = ega128\nmachine = amiga\n", "line 2: machine \"amiga\""},
      {"unknown key", "machine = ega128\nvolume = 11\n", "line 2: unknown setting \"volume\""},
      {"no equals sign", "machine = ega128\nfullscreen yes\n",
       "line 2: \"fullscreen yes\" is not key = value"},
      {"bad yes or no", "machine = ega128\nfullscreen = maybe\n", "line 2: fullscreen"},
      {"tiny window", "machine = ega128\nwindow-size = 10x10\n", "line 2: window-size"},
      {"huge number", "machine = ega128\nwindow-size = 99999999999x2\n", "line 2: window-size"},
      {"bad place", "machine = ega128\nwindow-place = left\n", "line 2: window-place"},
      {"bad speed", "machine = ega128\nspeed = fast\n", "line 2: speed"},
      {"bad monitor", "machine = ega128\n\n# mine\nmonitor = crtt\n", "line 4: monitor"},
      {"control bytes", "machine = ega128\n\x1b]2;owned\x07 = 1\n",
       "line 2: unknown setting \"\\x1b]2;owned\\x07\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedSettings parsed = ParseSettings(c.text);
    ASSERT_EQ(parsed.problems.size(), 1u);
    EXPECT_EQ(parsed.problems[0].rfind(c.problem, 0), 0u) << parsed.problems[0];
    EXPECT_EQ(parsed.settings.machine, "ega128");
    EXPECT_EQ(parsed.origins.machine, Origin::File);
    EXPECT_TRUE(parsed.isText);
  }
  constexpr char kJunk[] =
      "machine = ega128\n\x7f"
      "ELF\0\0\x01";
  const ParsedSettings junk = ParseSettings(std::string(kJunk, sizeof kJunk - 1));
  EXPECT_FALSE(junk.isText);
  EXPECT_EQ(junk.settings, Settings{});
  EXPECT_EQ(junk.origins.machine, Origin::Default);
}

// What people put in files of this kind: none of it is a problem, and the values around it count.
TEST(SettingsFile, CommentsSectionsAndAByteOrderMarkArePassedOver) {
  const ParsedSettings parsed = ParseSettings(
      "\xEF\xBB\xBF# mine\n[lumo]\n; an ini comment\nmachine = ega128   # the old one\n"
      "monitor = crt;not a comment\nspeed = 286 ; slow\nfullscreen = yes\t# big\n");
  EXPECT_EQ(parsed.problems, std::vector<std::string>{"line 5: monitor \"crt;not a comment\": "
                                                      "give sharp, crt or crt-mask"});
  EXPECT_EQ(parsed.settings.machine, "ega128");
  EXPECT_EQ(parsed.settings.speed, SpeedClass::At286);
  EXPECT_TRUE(parsed.settings.fullscreen);
}

// An update rewrites the value of the line in force and nothing else; a key the text never set
// validly is added at the end under its comment.
TEST(SettingsFile, AnUpdateKeepsTheViewersTextAndChangesOnlyTheValues) {
  const std::string text =
      "\xEF\xBB\xBF# my own note about this file\r\n"
      "[lumo]\n"
      "window-size = 800x600   # as I like it\n"
      "volume = 11\n"
      "\n"
      "monitor = crtt\n"
      "  machine=ega128\n"
      "window-size = 640x480\n"
      "speed = 386";
  Settings before = ParseSettings(text).settings;
  Settings after = before;
  after.windowWidth = 1024;
  after.windowHeight = 768;
  after.machine = "pc8088";
  after.speed.reset();
  after.monitor = "crt";
  EXPECT_EQ(UpdateSettingsText(text, before, after),
            "\xEF\xBB\xBF# my own note about this file\r\n"
            "[lumo]\n"
            "window-size = 800x600   # as I like it\n"
            "volume = 11\n"
            "\n"
            "monitor = crtt\n"
            "  machine=pc8088\n"
            "window-size = 1024x768\n"
            "speed = machine\n"
            "\n# the monitor the picture is shown as: sharp, crt or crt-mask\nmonitor = crt\n");
  EXPECT_EQ(UpdateSettingsText(text, before, before), text) << "nothing changed, nothing moves";
  // The line in force keeps its trailing comment.
  Settings resized = before;
  resized.windowWidth = 1024;
  resized.windowHeight = 768;
  EXPECT_EQ(UpdateSettingsText("window-size = 800x600  # as I like it\n", before, resized),
            "window-size = 1024x768  # as I like it\n");
}

TEST_F(ConfigFolder, ThePathFollowsXdgConfigHomeThenHome) {
  // Ties File() to the path the player works out, which the tests that run the program rely on.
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
  EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
  EXPECT_EQ(loaded.parsed.settings, Unusual());
  // Nothing but the file itself is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(File().parent_path()), fs::directory_iterator()),
            1);

  Write("machine = ega128\nspeed = warp\n");
  loaded = LoadSettings(File().string());
  EXPECT_EQ(loaded.state, FileState::Read);
  EXPECT_EQ(loaded.parsed.settings.machine, "ega128");
  EXPECT_EQ(loaded.parsed.settings.speed, std::nullopt);
  EXPECT_EQ(loaded.warnings,
            std::vector<std::string>{"lumo: " + File().string() +
                                     ":2: speed \"warp\": give 8088, 286, 386, 486 or machine; "
                                     "the line is left as it is"});

  fs::remove(File());
  fs::create_directories(File());  // a folder where the file should be
  loaded = LoadSettings(File().string());
  EXPECT_EQ(loaded.state, FileState::Damaged);
  EXPECT_EQ(loaded.parsed.settings, Settings{});
  ASSERT_EQ(loaded.warnings.size(), 1u);
  EXPECT_NE(loaded.warnings[0].find(File().string()), std::string::npos) << loaded.warnings[0];
  fs::remove(File());

  // A FIFO, which a blocking open or a write would wait on for ever: refused at once, both ways.
  ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
  loaded = LoadSettings(File().string());
  EXPECT_EQ(loaded.state, FileState::Damaged);
  EXPECT_EQ(loaded.warnings,
            std::vector<std::string>{"lumo: ignoring the settings file " + File().string() +
                                     " (not a regular file); using the defaults"});
  const Status written = UpdateSettingsFile(File().string(), "", Settings{}, Unusual());
  EXPECT_FALSE(written);
  fs::remove(File());
  loaded = LoadSettings(File().string());
  EXPECT_EQ(loaded.state, FileState::Missing);
  EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
}

// An exitCode of -1 means that the command could not be started or did not exit normally.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Standard output comes through the pipe and standard error through a file, so each can be checked
// alone. The arguments reach the shell unquoted and are split at spaces. The error file is named
// by process id only, so calls within one process must follow one another.
ProgramRun RunLumo(const std::string& arguments) {
  const std::string errFile =
      (fs::temp_directory_path() / ("lumo-settings-err-" + std::to_string(getpid()))).string();
  // With both display variables removed, the program cannot reach the desktop of whoever runs the
  // tests.
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY " LUMO_BIN_DIR "/lumo " + arguments + " 2>" + errFile;
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  // pclose waits for the command to end, so the error file is complete when it is read below.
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

  // A line of junk is named, its bytes escaped, and the rest used.
  Write("machine = ega128\n\x01\x02\x1b]2;owned\x07 garbage\n");
  run = RunLumo("--print-config");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("machine       ega128      (settings file)"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "lumo: " + File().string() +
                         ":2: \"\\x01\\x02\\x1b]2;owned\\x07 garbage\" is not key = value; the "
                         "line is left as it is\n");

  // Binary junk counts for nothing: one warning line and the defaults.
  constexpr char kBinary[] = "machine = ega128\n\0\0";
  Write(std::string(kBinary, sizeof kBinary - 1));
  run = RunLumo("--print-config");
  EXPECT_NE(run.out.find("machine       vga         (default)"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one warning line: " << run.err;
  EXPECT_NE(run.err.find("using the defaults"), std::string::npos) << run.err;
}

TEST_F(ConfigFolder, TheSystemWideFileLiesUnderTheUsersOwn) {
  const fs::path system = root_ / "etc" / "lumo" / "lumo.conf";
  fs::create_directories(system.parent_path());
  std::ofstream(system) << "machine = ega128\nmonitor = crt\n";
  setenv("XDG_CONFIG_DIRS", ("/nowhere:" + (root_ / "etc").string()).c_str(), 1);
  EXPECT_EQ(SystemSettingsPath(), system.string());
  Write("monitor = crt-mask\n");
  const ProgramRun run = RunLumo("--print-config");
  unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("machine       ega128      (system settings)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("monitor       crt-mask    (settings file)"), std::string::npos);
}

TEST_F(ConfigFolder, WithoutAHomeNothingIsWritten) {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  const ProgramRun run = RunLumo("--print-config");
  EXPECT_NE(run.out.find("nothing will be written"), std::string::npos) << run.out;
}

TEST_F(ConfigFolder, CaptureFoldersFollowTheLaunch) {
  EXPECT_EQ(ChooseCaptureFolders("shots", false), (CaptureFolders{"shots", "shots"}));
  EXPECT_EQ(ChooseCaptureFolders("shots", true), (CaptureFolders{"shots", "shots"}));
  // An empty first argument stands for no --capture-dir; only then does the launch from a terminal
  // matter.
  EXPECT_EQ(ChooseCaptureFolders("", true), (CaptureFolders{"capture", "capture"}));
  const std::string home = (root_ / "home").string();
  // No user-dirs file: the usual names under home.
  EXPECT_EQ(ChooseCaptureFolders("", false),
            (CaptureFolders{home + "/Pictures/Lumo", home + "/Videos/Lumo"}));
  // The desktop's file, with $HOME expanded and the last assignment winning.
  fs::create_directories(root_ / "config");
  // The videos folder is assigned twice, so /Filme in the result and not /srv/old shows that the
  // later line wins. The music line must change nothing.
  std::ofstream(root_ / "config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                        "XDG_VIDEOS_DIR=\"/srv/old\"\n"
                                                        "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
                                                        "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";
  EXPECT_EQ(ChooseCaptureFolders("", false),
            (CaptureFolders{home + "/Bilder/Lumo", home + "/Filme/Lumo"}));
  // The environment before the file.
  setenv("XDG_PICTURES_DIR", "/data/pictures", 1);
  // Only the pictures variable is set, so the videos folder still comes from the file: each of the
  // two is looked up on its own.
  EXPECT_EQ(ChooseCaptureFolders("", false),
            (CaptureFolders{"/data/pictures/Lumo", home + "/Filme/Lumo"}));
}

}  // namespace
}  // namespace lumo::player
