// The item menu in the real window, driven by keys and the mouse under a private X server: Ctrl+F6
// opens it over the picture, arrows and Enter (or a click on a row) choose an item, and the show
// plays again from its start, unseen, up to the chosen item, forwards and backwards alike; Esc in
// the show then leaves. The test checks the item events of every run: all items before the chosen
// one unseen, the chosen one the first the viewer sees. Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/player/player_session.h"
#include "host/sdl/item_menu.h"
#include "host/sdl/sdl_display.h"
#include "tests/support/private_x_server.h"

// The session bus library that SDL's video opens keeps a buffer until its own shutdown, which SDL
// never calls; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace lumo::player {
namespace {

struct SeenItem {
  int run = 0;
  int step = 0;
  bool seen = false;
};

class PlayerMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    xdotool_ = lumo::testing::FindProgram("xdotool");
    if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed";
    if (!lumo::testing::PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    const lumo::Status started = server_.Start("1024x768x24");
    ASSERT_TRUE(started.ok()) << started.error();
    setenv("DISPLAY", server_.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
  }

  // Runs xdotool with these arguments against the Lumo window.
  void Keys(const std::string& keys) const {
    const std::string command = xdotool_ + " search --sync --onlyvisible --name '^Lumo' " +
                                "windowfocus --sync key --delay 80 " + keys + " 2>/dev/null";
    (void)std::system(command.c_str());
  }

  // Where a click in the window lands on the row above the item marked in a menu opened on
  // `current`: the window opens at 960x720, and a menu of the same entries drawn at that size shows
  // where its selection bar is.
  static std::pair<int, int> RowAboveTheMarkedOne(int current) {
    ItemMenu menu;
    menu.SetEntries(MenuEntries());
    menu.Open(ItemMenu::Page::Items, current);
    ArgbImage image;
    image.Resize(960, 720);
    menu.Render(image);
    for (int y = 0; y < image.height; ++y) {
      if (image.pixels[static_cast<size_t>(y * image.width + 480)] == 0xFF2848A0u) {
        return {480, y - kCellHeight / 2};
      }
    }
    return {480, 0};
  }

  void Click(std::pair<int, int> at) const {
    const std::string command = xdotool_ + " search --sync --onlyvisible --name '^Lumo' " +
                                "mousemove --window %1 --sync " + std::to_string(at.first) + " " +
                                std::to_string(at.second) + " click 1 2>/dev/null";
    (void)std::system(command.c_str());
  }

  // Waits until the viewer sees that step: playing the show up to it unseen takes a busy machine
  // a while, so only a step that never comes (after two minutes) answers false.
  bool WaitToSee(int step) const {
    for (int i = 0; i < 2400; ++i) {
      if (seenStep_.load() == step) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Presses Esc until the session has ended: one that meets the menu still open (a choice the
  // window had not taken yet) only closes it, and one pressed while an item starts may be flushed
  // from the type-ahead buffer, as on the PC. Bounded, so a window that never leaves fails the
  // test rather than hanging it.
  void LeaveTheShow() const {
    for (int attempt = 0; attempt < 30 && !ended_.load(); ++attempt) {
      Keys("Escape");
      for (int i = 0; i < 40 && !ended_.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }

  lumo::testing::PrivateXServer server_;
  std::string xdotool_;
  std::atomic<int> seenStep_{0};
  std::atomic<bool> ended_{false};
};

TEST_F(PlayerMenu, ChoosingAnItemPlaysTheShowUpToItUnseenForwardsAndBackwards) {
  SdlDisplay window;
  std::mutex lock;
  std::vector<SeenItem> items;
  int run = 0;
  const SessionObserver observer = [&](const ShowEvent& event, bool seen) {
    if (event.kind != EventKind::Item) return;
    if (event.code == 1) ++run;  // each run begins with the start-up item
    {
      const std::lock_guard<std::mutex> hold(lock);
      items.push_back(SeenItem{run, event.code, seen});
    }
    if (seen) seenStep_.store(event.code);
  };
  std::atomic<bool> reached36{false};
  std::atomic<bool> reached32{false};
  std::atomic<bool> reached31{false};
  std::thread viewer([&] {
    if (!WaitToSee(35)) return LeaveTheShow();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keys("ctrl+F6 Down Return");  // one forwards: the laser line card
    reached36 = WaitToSee(36);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Esc closes the menu and no more: were it to reach the show, the show would leave here.
    Keys("ctrl+F6 Down Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keys("ctrl+F6 Up Up Up Up Return");  // four back: arcs and partial ellipses
    reached32 = WaitToSee(32);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keys("ctrl+F6");  // and one back with the mouse: a click on the row above the marked one
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Click(RowAboveTheMarkedOne(32));
    reached31 = WaitToSee(31);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    LeaveTheShow();
  });
  SessionSettings settings;
  settings.startTimeOfDayCs = 4242;
  settings.from = capture::ItemRef{35, {}};
  const SessionResult result = PlaySession(window, settings, observer);
  ended_ = true;
  viewer.join();
  window.Close();

  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(reached36);
  EXPECT_TRUE(reached32);
  EXPECT_TRUE(reached31);
  ASSERT_EQ(result.runs, 4);
  // Each run: every item before the chosen one unseen and in order, the chosen one seen first.
  const int chosen[] = {35, 36, 32, 31};
  for (int r = 1; r <= 4; ++r) {
    SCOPED_TRACE(::testing::Message() << "run " << r);
    std::vector<int> unseen;
    int firstSeen = 0;
    for (const SeenItem& item : items) {
      if (item.run != r) continue;
      if (!item.seen && firstSeen == 0) unseen.push_back(item.step);
      if (item.seen && firstSeen == 0) firstSeen = item.step;
      if (firstSeen != 0) {
        EXPECT_TRUE(item.seen) << "step " << item.step << " after the chosen one";
      }
    }
    EXPECT_EQ(firstSeen, chosen[r - 1]);
    ASSERT_EQ(unseen.size(), static_cast<size_t>(chosen[r - 1] - 1));
    for (size_t i = 0; i < unseen.size(); ++i) EXPECT_EQ(unseen[i], static_cast<int>(i) + 1);
  }
}

}  // namespace
}  // namespace lumo::player
