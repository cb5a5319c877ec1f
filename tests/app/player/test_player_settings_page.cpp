// The settings page of the item menu in the real window, on a desktop with a window manager: crt
// chosen there is what the window shows at once, and the real program writes it into the user's
// settings file among the user's own lines; a machine chosen there plays the item that was playing
// again, on that machine. Skipped without Xvfb, openbox, xdotool or xprop.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/player/player_session.h"
#include "host/monitor.h"
#include "host/sdl/sdl_display.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "tests/host/sdl/desktop_server.h"

// The session bus library that SDL's video opens keeps a buffer until its own shutdown, which SDL
// never calls; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace lumo::player {
namespace {

namespace fs = std::filesystem;

// From the items, past the key page, to the settings page, which opens on the machine in force;
// the monitors are its last rows, crt the one before the last.
constexpr const char* kChooseCrt = "ctrl+F6 Tab Tab End Up Return";

class PlayerSettingsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string problem = desktop_.Start("1024x768x24");
    if (!problem.empty()) GTEST_SKIP() << problem;
    setenv("DISPLAY", desktop_.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
  }

  // The Lumo window, once it is mapped.
  std::string Window() const { return desktop_.WindowNamed("^Lumo"); }
  void Keys(const std::string& id, const std::string& keys) const {
    desktop_.Xdotool("windowfocus --sync " + id + " key --delay 100 " + keys);
  }

  testing::DesktopServer desktop_;
};

// Whether the lower half of the picture in the window (the notices stand at its top) is what the
// monitor makes of the emulated screen.
bool ShowsOn(const SdlDisplay& window, const MonitorChoice& monitor) {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  if (!window.ReadWindow(pixels, width, height)) return false;
  const PicturePlace place = PlacePicture(width, height, 640);
  MonitorScaler scaler;
  scaler.Choose(monitor);
  scaler.Resize(640, 350, place.width, place.height);
  std::vector<uint32_t> picture(static_cast<size_t>(place.width) * place.height);
  scaler.Scale(VisibleFrame(), picture.data(), static_cast<size_t>(place.width));
  for (int y = place.y + place.height / 2; y < place.y + place.height; ++y) {
    for (int x = place.x; x < place.x + place.width; ++x) {
      const uint32_t got = pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFFu;
      const uint32_t drawn =
          picture[static_cast<size_t>((y - place.y) * place.width + (x - place.x))] & 0xFFFFFFu;
      if (got != drawn) return false;
    }
  }
  return true;
}

TEST_F(PlayerSettingsPage, CrtChosenThereIsWhatTheWindowShows) {
  SdlDisplay window;
  SelectMachine(DefaultMachine());
  ResetKeyboard();
  ASSERT_TRUE(window.Open());
  window.SetSettingChoices(SettingGroups());
  SetDisplayAvailable(true);
  SetDisplayBackend(&window);
  ResetClock(0, SpeedClass::Pc386);
  SetStopTime(120'000'000);  // a lost key must not hang the test
  int16_t driver = kDriverEga;
  int16_t mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  MonitorChoice crt;
  crt.kind = MonitorKind::Crt;
  crt.tube = TubeOfDriver(kDriverVga);
  std::atomic<bool> sharpSeen{false};
  std::atomic<bool> crtSeen{false};
  std::thread viewer([&] {
    const std::string id = Window();
    Keys(id, kChooseCrt);
    for (int i = 0; i < 2400 && !crtSeen.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Keys(id, "Escape");
  });
  // Still lines of every colour; the show looks at the window at each retrace, on its own thread.
  const int code = RunProgram([&] {
    for (int16_t i = 0; i < 64; ++i) {
      SetColor(static_cast<uint16_t>(i % 15 + 1));
      Line(static_cast<int16_t>(i * 10), 0, static_cast<int16_t>(639 - i * 10), 349);
    }
    for (;;) {
      while (!KeyPressed()) {
        Delay(20);
        if (!crtSeen && ShowsOn(window, MonitorChoice{})) sharpSeen = true;
        if (!crtSeen && ShowsOn(window, crt)) crtSeen = true;
      }
      if (ReadKey() == kEscKey) Halt(0);
    }
  });
  viewer.join();
  SetStopTime(0);
  SetDisplayBackend(nullptr);
  CloseGraph();
  window.Close();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(sharpSeen) << "the window never showed the sharp picture it opens with";
  EXPECT_TRUE(crtSeen) << "the window never showed the crt picture";
  EXPECT_EQ(window.MonitorChosen(), "crt");
}

TEST_F(PlayerSettingsPage, AMachineChosenThereReplaysTheItemOnIt) {
  const std::string second = MachineProfiles()[1].name;
  std::mutex lock;
  std::vector<std::pair<int, std::string>> seenItems;  // each item seen, and the machine
  std::atomic<int> seenOnSecond{0};
  const SessionObserver observer = [&](const ShowEvent& event, bool seen) {
    if (event.kind != EventKind::Item || !seen) return;
    const std::lock_guard<std::mutex> hold(lock);
    seenItems.emplace_back(event.code, CurrentMachine().name);
    if (CurrentMachine().name == second) seenOnSecond = event.code;
  };
  SdlDisplay window;
  std::thread viewer([&] {
    const std::string id = Window();
    // The page opens on the machine in force, the first; the second is one row down.
    Keys(id, "ctrl+F6 Tab Tab Down Return");
    for (int i = 0; i < 2400 && seenOnSecond.load() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(getpid(), SIGTERM);
  });
  SessionSettings settings;
  settings.startTimeOfDayCs = 4242;
  settings.from = capture::ItemRef{35, {}};
  const SessionResult result = PlaySession(window, settings, observer);
  viewer.join();
  window.Close();

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.runs, 2);
  EXPECT_EQ(seenOnSecond.load(), 35) << "the item playing was not played again on " << second;
  ASSERT_FALSE(seenItems.empty());
  EXPECT_EQ(seenItems.front(), (std::pair<int, std::string>{35, DefaultMachine().name}));
  EXPECT_EQ(window.MachineChosen(), second);
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(PlayerSettingsPage, TheRealPlayerWritesTheChoiceAmongTheUsersLines) {
  const fs::path root = fs::temp_directory_path() / ("lumo-page-" + std::to_string(getpid()));
  const fs::path file = root / "config" / "lumo" / "lumo.conf";
  const std::string before =
      "# my own note: the big screen\n"
      "monitor = sharp   # until I try the other\n"
      "\n"
      "window-size = 800x600\n";
  const pid_t lumo =
      testing::SpawnPlayerWithSettings(LUMO_BIN_DIR "/lumo", desktop_.Display(), root, before);
  ASSERT_GT(lumo, 0);
  const std::string id = Window();
  if (id.empty()) {
    kill(lumo, SIGTERM);
    testing::WaitExitWithin(lumo, 10);
    FAIL() << "no Lumo window: " << Slurp(root / "err.txt");
  }
  Keys(id, std::string(kChooseCrt) + " Escape");
  EXPECT_EQ(testing::WaitExitWithin(lumo, 60), 0) << Slurp(root / "err.txt");

  std::string expected = before;
  expected.replace(expected.find("sharp"), 5, "crt");
  const std::string after = Slurp(file);
  // The window's place is new to the file: it comes at the end.
  EXPECT_EQ(after.rfind(expected, 0), 0u) << after;
  fs::remove_all(root);
}

}  // namespace
}  // namespace lumo::player
