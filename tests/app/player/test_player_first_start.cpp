// The first start of the real player (no settings file yet) shows the flashing-colours warning as
// a card before the first picture, held until a key, and remembers in the settings file that it
// did; a first start with --no-warning shows the picture at once. A screenshot tells which:
// Ctrl+F5 over the card finds nothing shown yet. Skipped without Xvfb, openbox,
// xdotool or xprop.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/player/settings.h"
#include "tests/host/sdl/desktop_server.h"

namespace lumo::player {
namespace {

namespace fs = std::filesystem;

class FirstStart : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string problem = desktop_.Start("1024x768x24");
    if (!problem.empty()) GTEST_SKIP() << problem;
    root_ = fs::temp_directory_path() / ("lumo-first-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    std::ofstream(root_ / "lsan.supp") << "leak:libdbus-1.so\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Runs lumo with a config folder of its own, sends each group of keys to its window in turn,
  // and returns its exit code.
  int Run(const std::string& config, const std::vector<std::string>& extra,
          const std::vector<std::string>& keys) {
    std::vector<std::string> args = {LUMO_BIN_DIR "/lumo", "--seed", "1", "--capture-dir",
                                     (root_ / "capture").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const pid_t lumo = lumo::testing::SpawnWith(
        args, {"DISPLAY=" + desktop_.Display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
               "HOME=" + (root_ / "home").string(), "XDG_CONFIG_HOME=" + (root_ / config).string(),
               "XDG_CONFIG_DIRS=" + (root_ / "none").string(),
               "LSAN_OPTIONS=print_suppressions=0:suppressions=" + (root_ / "lsan.supp").string()});
    const std::string id = desktop_.WindowNamed("^Lumo");
    if (id.empty()) kill(lumo, SIGTERM);
    for (const std::string& group : keys) {
      desktop_.Xdotool("key --window " + id + " --delay 200 " + group + " sleep 0.5");
    }
    return lumo::testing::WaitExitWithin(lumo, 30);
  }

  std::vector<std::string> Pictures() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root_ / "capture", error)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  lumo::testing::DesktopServer desktop_;
  fs::path root_;
};

TEST_F(FirstStart, TheWarningHoldsTheFirstPictureOnceAndIsRemembered) {
  // Over the card there is nothing to save; a key starts the show, and then there is.
  EXPECT_EQ(Run("config", {}, {"ctrl+F5", "space", "ctrl+F5", "Escape"}), 0);
  EXPECT_EQ(Pictures(), std::vector<std::string>{"lumo0000.png"});
  const LoadedSettings saved = LoadSettings((root_ / "config" / "lumo" / "lumo.conf").string());
  EXPECT_TRUE(saved.parsed.settings.warningShown);
  EXPECT_EQ(saved.warnings, std::vector<std::string>{});
}

TEST_F(FirstStart, NoWarningSkipsTheCard) {
  EXPECT_EQ(Run("fresh", {"--no-warning"}, {"ctrl+F5", "Escape"}), 0);
  EXPECT_EQ(Pictures(), std::vector<std::string>{"lumo0000.png"});
}

}  // namespace
}  // namespace lumo::player
