// A player killed (SIGKILL) two seconds into a recording leaves nothing under the recording's name,
// only its hidden temporary in the capture folder; the next player clears it as it starts, and a
// recording it makes then takes the number again. The real program, on a private desktop; skipped
// without Xvfb, openbox, xdotool or xprop.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/sdl/desktop_server.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PlayerKilledRecording, TheNextPlayerClearsWhatTheKilledOneLeft) {
  testing::DesktopServer desktop;
  const std::string problem = desktop.Start("1024x768x24");
  if (!problem.empty()) GTEST_SKIP() << problem;
  const fs::path root = fs::temp_directory_path() / ("lumo-killed-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  const fs::path capture = root / "capture";
  const fs::path suppressions = root / "lsan.supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\n";
  const auto launch = [&] {
    return testing::SpawnWith(
        {LUMO_BIN_DIR "/lumo", "--seed", "1", "--no-config", "--capture-dir", capture.string()},
        {"DISPLAY=" + desktop.Display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
         "HOME=" + (root / "home").string(),
         "LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions.string()});
  };
  const pid_t first = launch();
  ASSERT_GT(first, 0);
  std::string id = desktop.WindowNamed("^Lumo");
  desktop.Xdotool("key --window " + id + " ctrl+F7");
  // The recording is under way once its temporary is there; two seconds later the player dies.
  for (int i = 0; i < 200 && Names(capture).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  kill(first, SIGKILL);
  testing::WaitExitWithin(first, 10);
  const std::vector<std::string> left = Names(capture);
  ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
  EXPECT_EQ(left[0].rfind(".lumo0000.mp4.lumo-tmp-", 0), 0u) << left[0];

  const pid_t second = launch();
  ASSERT_GT(second, 0);
  id = desktop.WindowNamed("^Lumo");
  EXPECT_EQ(Names(capture), std::vector<std::string>{}) << "the killed player's files stayed";
  desktop.Xdotool("key --window " + id + " ctrl+F7 sleep 1 key --window " + id +
                  " ctrl+F7 sleep 1 key --window " + id + " Escape");
  EXPECT_EQ(testing::WaitExitWithin(second, 30), 0);
  EXPECT_EQ(Names(capture), std::vector<std::string>{"lumo0000.mp4"});
  fs::remove_all(root);
}

}  // namespace
}  // namespace lumo
