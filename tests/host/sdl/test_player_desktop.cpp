// The player's window on a desktop with a window manager (openbox under a private Xvfb): minimised
// it stays minimised, it carries its icon and the class its desktop file names, a window closed
// unmoved opens again exactly where it was, and paused it is a pause: Esc leaves at once and other
// keys are dropped, never replayed. Skipped when Xvfb, openbox, xdotool or xprop is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/monitor.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_recording.h"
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

namespace lumo {
namespace {

using testing::DesktopServer;
constexpr uint64_t kSecond = 1'000'000;

class PlayerDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string problem = desktop_.Start("1024x768x24");
    if (!problem.empty()) GTEST_SKIP() << problem;
    setenv("DISPLAY", desktop_.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
  }

  // The window open and graphics started, as the show starts them.
  void Open(SdlDisplay& window) {
    SelectMachine(DefaultMachine());
    ResetKeyboard();
    ASSERT_TRUE(window.Open()) << "the player window did not open on " << desktop_.Display();
    SetDisplayAvailable(true);
    SetDisplayBackend(&window);
    ResetClock(0, SpeedClass::Pc386);
    SetStopTime(60 * kSecond);  // a lost key must not hang the test
    int16_t driver = kDriverEga;
    int16_t mode = kEgaHighMode;
    InitGraph(driver, mode, "");
  }

  void Close(SdlDisplay& window) {
    SetStopTime(0);
    SetDisplayBackend(nullptr);
    CloseGraph();
    window.Close();
  }

  // Runs `viewer` on its own thread while the show draws lines and reads keys into `keys` until
  // Esc; returns the show's exit code once both are done.
  int PlayWhile(const std::function<void()>& viewer, std::vector<uint8_t>* keys = nullptr) {
    std::thread helper(viewer);
    const int code = RunProgram([&] {
      for (;;) {
        while (!KeyPressed()) {
          SetColor(static_cast<uint16_t>(Random(15) + 1));
          Line(static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)),
               static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)));
        }
        const uint8_t key = ReadKey();
        if (key == kEscKey) Halt(0);
        if (keys != nullptr) keys->push_back(key);
      }
    });
    helper.join();
    return code;
  }

  std::string Window() const { return desktop_.WindowNamed("^Lumo"); }
  void Keys(const std::string& id, const std::string& keys) const {
    desktop_.Xdotool("windowfocus --sync " + id + " key --delay 100 " + keys);
  }

  DesktopServer desktop_;
};

// Waits up to `seconds` for `done`; false when it never came.
bool WaitFor(const std::function<bool()>& done, int seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST_F(PlayerDesktop, AMinimisedWindowStaysMinimised) {
  SdlDisplay window;
  Open(window);
  std::vector<std::string> states;
  const int code = PlayWhile([&] {
    const std::string id = Window();
    desktop_.Xdotool("windowminimize --sync " + id);
    // Once a second for three seconds: the show would have put it back within a frame.
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      states.push_back(desktop_.Property(id, "WM_STATE"));
    }
    kill(getpid(), SIGTERM);
  });
  Close(window);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(states.size(), 3u);
  for (const std::string& state : states) {
    EXPECT_NE(state.find("window state: Iconic"), std::string::npos) << state;
  }
}

// On each renderer path: trying OpenGL makes SDL create the X window anew, which must not lose the
// icon.
class PlayerDesktopRenderers : public PlayerDesktop,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayerDesktopRenderers, TheWindowCarriesItsIconAndTheClassOfItsDesktopFile) {
#if defined(__SANITIZE_ADDRESS__)
  if (std::string(GetParam()) == "opengl") {
    GTEST_SKIP() << "Mesa's software GL leaks a few blocks the leak checker would report";
  }
#endif
  setenv("SDL_RENDER_DRIVER", GetParam(), 1);
  std::ifstream file(std::string(LUMO_SOURCE_DIR) + "/packaging/io.github.lumoshow.lumo.desktop");
  std::string line;
  std::string wmClass;
  while (std::getline(file, line)) {
    if (line.rfind("StartupWMClass=", 0) == 0) wmClass = line.substr(15);
  }
  ASSERT_FALSE(wmClass.empty()) << "the desktop file names no StartupWMClass";
  SdlDisplay window;
  Open(window);
  std::string icon;
  std::string classes;
  const int code = PlayWhile([&] {
    const std::string id = Window();
    icon = desktop_.Property(id, "_NET_WM_ICON");
    classes = desktop_.Property(id, "WM_CLASS");
    kill(getpid(), SIGTERM);
  });
  Close(window);
  EXPECT_EQ(code, 0);
  // The program's own 64-pixel icon, as xprop prints it.
  EXPECT_NE(icon.find("Icon (64 x 64)"), std::string::npos) << icon.substr(0, 200);
  EXPECT_EQ(classes, "WM_CLASS(STRING) = \"" + wmClass + "\", \"" + wmClass + "\"");
}

INSTANTIATE_TEST_SUITE_P(Paths, PlayerDesktopRenderers, ::testing::Values("software", "opengl"));

// Opened at a place, framed by the window manager and closed unmoved, the window remembers the
// place it was opened at, so a restart puts it back there, every time.
TEST_F(PlayerDesktop, AWindowClosedUnmovedComesBackWhereItWas) {
  WindowGeometry geometry;
  geometry.width = 640;
  geometry.height = 480;
  geometry.x = 181;
  geometry.y = 100;
  geometry.placed = true;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    SdlDisplay window;
    window.SetWindowGeometry(geometry);
    Open(window);
    const int code = PlayWhile([&] {
      const std::string id = Window();
      // Framed: the window manager has told the window its borders.
      WaitFor([&] {
        return desktop_.Property(id, "_NET_FRAME_EXTENTS").find(" = ") != std::string::npos;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      kill(getpid(), SIGTERM);
    });
    Close(window);
    EXPECT_EQ(code, 0);
    const WindowGeometry kept = window.Geometry();
    EXPECT_TRUE(kept.placed);
    EXPECT_EQ(kept.x, 181);
    EXPECT_EQ(kept.y, 100);
    EXPECT_EQ(kept.width, 640);
    EXPECT_EQ(kept.height, 480);
    geometry = kept;
  }
}

TEST_F(PlayerDesktop, EscWhilePausedLeavesAtOnce) {
  SdlDisplay window;
  Open(window);
  std::atomic<bool> ended{false};
  bool rescued = false;
  std::thread guard;
  const int code = PlayWhile([&] {
    const std::string id = Window();
    Keys(id, "alt+Pause");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keys(id, "Escape");
    // The show ends on the Esc alone; a player that kept it for after the pause is told to leave
    // another way, so the test fails rather than hangs.
    guard = std::thread([&] {
      if (!WaitFor([&] { return ended.load(); }, 15)) {
        rescued = true;
        kill(getpid(), SIGTERM);
      }
    });
  });
  ended = true;
  guard.join();
  Close(window);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(rescued) << "Esc while paused did not leave";
  EXPECT_TRUE(window.QuitRequested());
}

TEST_F(PlayerDesktop, KeysWhilePausedAreDroppedNotReplayed) {
  SdlDisplay window;
  Open(window);
  std::vector<uint8_t> keys;
  const int code = PlayWhile(
      [&] {
        const std::string id = Window();
        Keys(id, "alt+Pause a space Return b alt+Pause z Escape");
      },
      &keys);
  Close(window);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(keys, std::vector<uint8_t>{'z'});
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

namespace fs = std::filesystem;

// What of the window is not the picture the scaler makes of the frame: the pixels that differ in
// the top left and the top right quarters, and the pure red ones of a recording's marker.
struct OverPicture {
  int width = 0, height = 0;
  size_t topLeft = 0, topRight = 0, red = 0;
};

OverPicture WhatLiesOverThePicture(const SdlDisplay& window) {
  OverPicture seen;
  std::vector<uint32_t> pixels;
  if (!window.ReadWindow(pixels, seen.width, seen.height)) return seen;
  const PicturePlace place = PlacePicture(seen.width, seen.height, 640);
  MonitorScaler scaler;
  scaler.Resize(640, 350, place.width, place.height);
  std::vector<uint32_t> picture(static_cast<size_t>(place.width) * place.height);
  scaler.Scale(VisibleFrame(), picture.data(), static_cast<size_t>(place.width));
  for (int y = place.y; y < place.y + place.height / 2; ++y) {
    for (int x = place.x; x < place.x + place.width; ++x) {
      const uint32_t got = pixels[static_cast<size_t>(y * seen.width + x)] & 0xFFFFFFu;
      const uint32_t drawn =
          picture[static_cast<size_t>((y - place.y) * place.width + (x - place.x))] & 0xFFFFFFu;
      if (got == drawn) continue;
      ++(x < place.x + place.width / 2 ? seen.topLeft : seen.topRight);
      if (got == 0xE02020u) ++seen.red;
    }
  }
  return seen;
}

// Retraces go by until `seen` holds or ten seconds of real time pass; what lay over the picture.
OverPicture WaitOnScreen(const SdlDisplay& window,
                         const std::function<bool(const OverPicture&)>& seen) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  OverPicture now;
  do {
    Delay(20);
    now = WhatLiesOverThePicture(window);
  } while (!seen(now) && std::chrono::steady_clock::now() < until);
  return now;
}

TEST_F(PlayerDesktop, FullScreenShowsNoticesForAScreenshotAndARecording) {
  const fs::path dir = fs::temp_directory_path() / ("lumo-notices-" + std::to_string(getpid()));
  fs::remove_all(dir);
  SdlDisplay window;
  window.SetCaptureDirectory(dir.string());
  Open(window);
  std::atomic<int> step{0};
  OverPicture full, shot, recording;
  std::thread viewer([&] {
    const std::string id = Window();
    // Each group once the show has seen what the last one did.
    for (const char* keys : {"alt+Return", "ctrl+F5", "ctrl+F7"}) {
      const int before = step.load();
      Keys(id, keys);
      WaitFor([&] { return step.load() != before; });
    }
    Keys(id, "ctrl+F7 Escape");
  });
  const int code = RunProgram([&] {
    Bar(0, 0, 639, 349);  // white: no marker red in the picture itself
    full = WaitOnScreen(window, [](const OverPicture& o) { return o.width == 1024; });
    ++step;
    shot = WaitOnScreen(window, [](const OverPicture& o) { return o.topLeft > 200; });
    ++step;
    recording = WaitOnScreen(window, [](const OverPicture& o) { return o.red > 20; });
    ++step;
    while (ReadKey() != kEscKey) {
    }
    Halt(0);
  });
  viewer.join();
  Close(window);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(full.width, 1024) << "the window did not go full screen";
  EXPECT_EQ(full.height, 768);
  EXPECT_EQ(full.topLeft + full.topRight, 0u) << "something over the picture before any notice";
  EXPECT_GT(shot.topLeft, 200u) << "no notice of the screenshot";
  EXPECT_GT(recording.red, 20u) << "no recording marker";
  EXPECT_GT(recording.topLeft, 200u) << "no notice of the recording";
  EXPECT_EQ(fs::exists(dir / "lumo0000.png"), true);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// The width and height a PNG file's header gives.
std::pair<int, int> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto big = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  return {big(16), big(20)};
}

struct ShotCase {
  ScreenshotShape shape;
  int width, height;
};

class PlayerScreenshots : public PlayerDesktop, public ::testing::WithParamInterface<ShotCase> {};

// Ctrl+F5 in a 960x720 window: the picture as shown, 4:3 at the window's size, or the exact
// screen.
TEST_P(PlayerScreenshots, SaveThePictureAsShownOrExactly) {
  const fs::path dir = fs::temp_directory_path() / ("lumo-shots-" + std::to_string(getpid()));
  fs::remove_all(dir);
  SdlDisplay window;
  window.SetCaptureDirectory(dir.string());
  window.SetScreenshotShape(GetParam().shape);
  Open(window);
  const int code = PlayWhile([&] {
    Keys(Window(), "ctrl+F5");
    WaitFor([&] {
      return fs::exists(dir / "lumo0000.png") && fs::file_size(dir / "lumo0000.png") > 0;
    });
    kill(getpid(), SIGTERM);
  });
  Close(window);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(PngSize(dir / "lumo0000.png"), std::make_pair(GetParam().width, GetParam().height));
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PlayerScreenshots,
                         ::testing::Values(ShotCase{ScreenshotShape::Shown, 960, 720},
                                           ShotCase{ScreenshotShape::Exact, 640, 350}));

TEST(ScreenshotSizes, TheNearestFourByThreeSizeToThePicture) {
  for (const auto& [shown, height] :
       {std::pair{100, 480}, {600, 480}, {601, 720}, {768, 720}, {1080, 960}, {4000, 1440}}) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(ShownShotSize(shown).height, height);
    EXPECT_EQ(ShownShotSize(shown).width, height * 4 / 3);
  }
}

// A process id that was surely in use and is surely free now.
pid_t DeadPid() {
  const pid_t pid = testing::SpawnWith({"/bin/true"}, {});
  testing::WaitExitWithin(pid, 10);
  return pid;
}

TEST(CaptureFolder, WhatAKilledPlayerLeftIsClearedAndNothingElse) {
  const fs::path dir = fs::temp_directory_path() / ("lumo-dead-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string dead = std::to_string(DeadPid());
  const std::string alive = std::to_string(getppid());
  const auto make = [&](const std::string& name, const std::string& content) {
    std::ofstream(dir / name, std::ios::binary) << content;
  };
  make("lumo0000.mp4", "");  // the killed recording's claim
  make(".lumo0000.mp4.lumo-tmp-" + dead + "-a1", "half a video");
  make("lumo0001.mp4", "a whole video");  // saved, whatever the temporary beside it says
  make(".lumo0001.mp4.lumo-tmp-" + dead + "-b2", "");
  make("lumo0002.mp4", "");  // a live player's claim, and its temporary, which it holds locked
  make(".lumo0002.mp4.lumo-tmp-" + alive + "-c3", "being written");
  const std::string live = (dir / (".lumo0002.mp4.lumo-tmp-" + alive + "-c3")).string();
  const int writer = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  make("lumo0003.png", "");  // an empty file with no temporary: nobody's claim to judge
  ClearDeadCaptures(dir.string());
  close(writer);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".lumo0002.mp4.lumo-tmp-" + alive + "-c3",
                                            "lumo0001.mp4", "lumo0002.mp4", "lumo0003.png"}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lumo

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace lumo {
namespace {

// A window of another program over the whole screen, above everything, for as long as it lives.
class CoveringWindow {
 public:
  explicit CoveringWindow(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
    if (x_ == nullptr) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = 1;
    attributes.background_pixel = 0;
    const int screen = DefaultScreen(x_);
    window_ = XCreateWindow(x_, RootWindow(x_, screen), 0, 0,
                            static_cast<unsigned>(DisplayWidth(x_, screen)),
                            static_cast<unsigned>(DisplayHeight(x_, screen)), 0, CopyFromParent,
                            InputOutput, nullptr, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x_, window_);
    XSync(x_, 0);
  }
  ~CoveringWindow() {
    if (x_ == nullptr) return;
    XDestroyWindow(x_, window_);
    XCloseDisplay(x_);
  }
  CoveringWindow(const CoveringWindow&) = delete;
  CoveringWindow& operator=(const CoveringWindow&) = delete;
  bool Open() const { return x_ != nullptr; }

 private:
  ::Display* x_;
  ::Window window_ = 0;
};

// Wholly covered by another window, the show stands still, and goes on when it is seen again.
TEST_F(PlayerDesktop, AWhollyCoveredWindowStandsStill) {
  SdlDisplay window;
  Open(window);
  std::atomic<int> phase{0};  // 1: covered, 2: seen again
  bool covered = false;
  uint64_t whenCovered = 0;
  uint64_t whenSeenAgain = 0;
  std::thread viewer([&] {
    (void)Window();
    {
      const CoveringWindow cover(desktop_.Display());
      covered = cover.Open();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      phase = 1;
      std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    phase = 2;
  });
  const int code = RunProgram([&] {
    while (phase.load() < 2) {
      if (phase.load() == 1 && whenCovered == 0) whenCovered = EmulatedMicros();
      Delay(10);
    }
    whenSeenAgain = EmulatedMicros();
    Delay(200);  // and it goes on
    Halt(0);
  });
  viewer.join();
  Close(window);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(covered);
  // Two seconds of real time covered: a show that went on would be two seconds further.
  const uint64_t covering = whenSeenAgain - (whenCovered != 0 ? whenCovered : whenSeenAgain);
  EXPECT_LT(covering, kSecond / 2) << "the show went on while nobody could see it";
}

}  // namespace
}  // namespace lumo
