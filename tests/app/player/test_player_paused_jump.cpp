// A jump in the item menu made while the show is paused, in the real window on a desktop with a
// window manager: the chosen item starts at once and stands paused at its first picture, and Esc
// then leaves without unpausing. Skipped without Xvfb, openbox, xdotool or xprop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/player/player_session.h"
#include "host/sdl/sdl_display.h"
#include "tests/host/sdl/desktop_server.h"

// The session bus library that SDL's video opens keeps a buffer until its own shutdown, which SDL
// never calls; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace lumo::player {
namespace {

TEST(PlayerPausedJump, AJumpWhilePausedShowsTheChosenItemPaused) {
  testing::DesktopServer desktop;
  const std::string problem = desktop.Start("1024x768x24");
  if (!problem.empty()) GTEST_SKIP() << problem;
  setenv("DISPLAY", desktop.Display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);

  std::atomic<int> seen{0};
  std::atomic<int> seenAfterJump{0};
  const SessionObserver observer = [&](const ShowEvent& event, bool shown) {
    if (event.kind != EventKind::Item || !shown) return;
    if (seen.load() == 36) ++seenAfterJump;
    seen.store(event.code);
  };
  const auto waitToSee = [&](int step) {
    for (int i = 0; i < 600 && seen.load() != step; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return seen.load() == step;
  };
  bool reached = false;
  std::string title;
  SdlDisplay window;
  std::thread viewer([&] {
    const std::string id = desktop.WindowNamed("^Lumo");
    const std::string keys = "windowfocus --sync " + id + " key --delay 100 ";
    if (!waitToSee(35)) return desktop.Xdotool(keys + "Escape");
    desktop.Xdotool(keys + "alt+Pause");
    desktop.Xdotool(keys + "ctrl+F6 Down Return");
    reached = waitToSee(36);
    // A second of real time paused: the item stands at its first picture, going nowhere.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    title = desktop.Property(id, "_NET_WM_NAME");
    desktop.Xdotool(keys + "Escape");
  });
  SessionSettings settings;
  settings.startTimeOfDayCs = 4242;
  settings.from = capture::ItemRef{35, {}};
  const SessionResult result = PlaySession(window, settings, observer);
  viewer.join();
  window.Close();

  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.runs, 2);
  EXPECT_TRUE(reached) << "the chosen item did not start while paused";
  EXPECT_EQ(seenAfterJump.load(), 0) << "the show went on past the chosen item while paused";
  EXPECT_EQ(title, "_NET_WM_NAME(UTF8_STRING) = \"Lumo — paused\"");
}

}  // namespace
}  // namespace lumo::player
