// The real player on a desktop with a window manager, over a settings file as people edit it: a
// byte-order mark, their own comments, a trailing comment, an unknown key and one bad value. The
// good values are used (the window opens at the size the file gives), each unusable line is
// named once, and after the window was resized and closed the file holds every line it held, in
// order, with only the size changed. Skipped without Xvfb, openbox, xdotool or xprop.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/host/sdl/desktop_server.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PlayerKeptSettings, AHandEditedFileKeepsEveryLineAndItsGoodValuesAreUsed) {
  testing::DesktopServer desktop;
  const std::string problem = desktop.Start("1280x1024x24");
  if (!problem.empty()) GTEST_SKIP() << problem;
  const fs::path root = fs::temp_directory_path() / ("lumo-kept-" + std::to_string(getpid()));
  const fs::path file = root / "config" / "lumo" / "lumo.conf";
  const std::string before =
      "\xEF\xBB\xBF# my own note: the old laptop's settings\n"
      "window-size = 700x500   # small, please\n"
      "\n"
      "volume = 11\n"
      "monitor = crtt\n"
      "machine = ega128\n";
  const pid_t lumo =
      testing::SpawnPlayerWithSettings(LUMO_BIN_DIR "/lumo", desktop.Display(), root, before);
  ASSERT_GT(lumo, 0);
  const std::string id = desktop.WindowNamed("^Lumo");
  if (id.empty()) {
    kill(lumo, SIGTERM);
    testing::WaitExitWithin(lumo, 10);
    FAIL() << "no Lumo window: " << Slurp(root / "err.txt");
  }
  const std::string opened =
      testing::Output("DISPLAY=" + desktop.Display() + " xdotool getwindowgeometry " + id);
  desktop.Xdotool("windowsize --sync " + id + " 800 640");
  desktop.Xdotool("sleep 0.3 key --window " + id + " Escape");
  EXPECT_EQ(testing::WaitExitWithin(lumo, 30), 0);

  EXPECT_NE(opened.find("Geometry: 700x500"), std::string::npos) << opened;
  const std::string errors = Slurp(root / "err.txt");
  EXPECT_EQ(errors, "lumo: " + file.string() +
                        ":4: unknown setting \"volume\"; the line is left as it is\n"
                        "lumo: " +
                        file.string() +
                        ":5: monitor \"crtt\": give sharp, crt or crt-mask; the line is left as "
                        "it is\n");
  const std::string after = Slurp(file);
  std::string expected = before;
  expected.replace(expected.find("700x500"), 7, "800x640");
  // The place the window had is new to the file: added at its end, under its comment.
  ASSERT_EQ(after.rfind(expected, 0), 0u) << after;
  EXPECT_NE(after.find("\nwindow-place = ", expected.size()), std::string::npos) << after;
  fs::remove_all(root);
}

}  // namespace
}  // namespace lumo
