// The player as a desktop menu starts it: standard input and output are not a terminal, so
// Ctrl+F5 and Ctrl+F7 write into the pictures and videos folders the desktop names (Lumo/ in
// each), and the window's size and place are remembered in the settings file when it closes and
// used when it opens again, unless the place is on no display any more. The program runs under a
// private X server; the test is skipped without Xvfb or xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/player/settings.h"
#include "tests/support/private_x_server.h"

namespace lumo::player {
namespace {

namespace fs = std::filesystem;
using lumo::testing::FindProgram;

class DesktopLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    xdotool_ = FindProgram("xdotool");
    if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed";
    if (!lumo::testing::PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    const lumo::Status started = server_.Start("1280x1024x24");
    ASSERT_TRUE(started.ok()) << started.error();
    root_ = fs::temp_directory_path() / ("lumo-launch-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "config");
    // The desktop's own names for the folders, as xdg-user-dirs writes them.
    std::ofstream(root_ / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                          "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Starts lumo as a desktop would, from the home folder, runs `keys` through xdotool once its
  // window is there, and waits for it to leave.
  int Launch(const std::vector<std::string>& xdotoolCommands) {
    // In the sanitizer build the session bus library SDL's video opens keeps a buffer until a
    // shutdown SDL never calls; the leak checker is told so, and only so.
    const fs::path suppressions = root_ / "lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    const std::vector<std::string> environment = {
        "DISPLAY=" + server_.Display(),
        "SDL_VIDEODRIVER=x11",
        "SDL_RENDER_DRIVER=software",
        "HOME=" + (root_ / "home").string(),
        "XDG_CONFIG_HOME=" + (root_ / "config").string(),
        "XDG_PICTURES_DIR=",
        "XDG_VIDEOS_DIR=",
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions.string()};
    const fs::path here = fs::current_path();
    fs::current_path(root_ / "home");
    const pid_t lumo =
        lumo::testing::SpawnWith({LUMO_BIN_DIR "/lumo", "--seed", "1", "--no-warning"}, environment,
                                 (root_ / "out.txt").string(), (root_ / "err.txt").string());
    fs::current_path(here);
    EXPECT_GT(lumo, 0);
    const std::string search =
        xdotool_ + " search --sync --onlyvisible --name '^Lumo' 2>/dev/null | head -n 1";
    std::string id;
    if (FILE* pipe =
            popen(("DISPLAY=" + server_.Display() + " timeout 20 " + search).c_str(), "r")) {
      char buffer[64] = {};
      if (fgets(buffer, sizeof buffer, pipe) != nullptr) id = buffer;
      pclose(pipe);
    }
    while (!id.empty() && id.back() == '\n') id.pop_back();
    EXPECT_FALSE(id.empty()) << "no Lumo window";
    for (const std::string& command : xdotoolCommands) {
      if (command.rfind("sleep ", 0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(command.substr(6))));
        continue;
      }
      const std::string line =
          "DISPLAY=" + server_.Display() + " " + xdotool_ + " " + command + " " + " 2>/dev/null";
      std::string withId = line;
      for (size_t at; (at = withId.find("WINDOW")) != std::string::npos;) {
        withId.replace(at, 6, id);
      }
      (void)std::system(withId.c_str());
    }
    return lumo::testing::WaitExitWithin(lumo, 30);
  }

  std::string Errors() const {
    std::ifstream err(root_ / "err.txt");
    return std::string(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  }

  lumo::testing::PrivateXServer server_;
  std::string xdotool_;
  fs::path root_;
};

TEST_F(DesktopLaunch, CapturesGoToTheUserFoldersAndTheWindowIsRemembered) {
  const int code = Launch(
      {"windowsize --sync WINDOW 800 600", "windowmove --sync WINDOW 40 30", "sleep 300",
       "key --window WINDOW ctrl+F5", "sleep 300", "key --window WINDOW ctrl+F7", "sleep 1000",
       "key --window WINDOW ctrl+F7", "sleep 300", "key --window WINDOW Escape"});
  EXPECT_EQ(code, 0) << Errors();
  const fs::path home = root_ / "home";
  EXPECT_TRUE(fs::exists(home / "Bilder" / "Lumo" / "lumo0000.png")) << Errors();
  EXPECT_TRUE(fs::exists(home / "Filme" / "Lumo" / "lumo0000.mp4")) << Errors();
  EXPECT_FALSE(fs::exists(home / "capture"));

  const LoadedSettings saved = LoadSettings((root_ / "config" / "lumo" / "lumo.conf").string());
  ASSERT_EQ(saved.state, FileState::Read) << ::testing::PrintToString(saved.warnings);
  EXPECT_EQ(saved.parsed.settings.windowWidth, 800);
  EXPECT_EQ(saved.parsed.settings.windowHeight, 600);
  ASSERT_TRUE(saved.parsed.settings.windowPlace.has_value());
  EXPECT_EQ(*saved.parsed.settings.windowPlace, (WindowPlace{40, 30}));

  // The next start opens the window as it was left.
  std::string geometry;
  const int again = Launch({"getwindowgeometry WINDOW > " + (root_ / "geometry.txt").string(),
                            "key --window WINDOW Escape"});
  EXPECT_EQ(again, 0) << Errors();
  std::ifstream file(root_ / "geometry.txt");
  geometry.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  EXPECT_NE(geometry.find("Position: 40,30"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;

  // A place kept from a monitor that is gone: the window opens centred instead, out of sight never.
  Settings away = saved.parsed.settings;
  away.windowPlace = WindowPlace{9000, 9000};
  ASSERT_TRUE(SaveSettings((root_ / "config" / "lumo" / "lumo.conf").string(), away).ok());
  EXPECT_EQ(Launch({"getwindowgeometry WINDOW > " + (root_ / "geometry.txt").string(),
                    "key --window WINDOW Escape"}),
            0)
      << Errors();
  std::ifstream centred(root_ / "geometry.txt");
  geometry.assign(std::istreambuf_iterator<char>(centred), std::istreambuf_iterator<char>());
  EXPECT_NE(geometry.find("Position: 240,212"), std::string::npos) << geometry;
}

}  // namespace
}  // namespace lumo::player
