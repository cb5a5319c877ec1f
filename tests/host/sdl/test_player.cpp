// The SDL player under a private X server: the window opens with its title, keys sent to it reach
// ReadKey (extended keys as two bytes), the window's own screenshot key never reaches the show,
// a close request or SIGTERM leaves through the Esc path, the picture fills its 4:3 place at any
// window size, and the title tells pause and a failed screenshot. Each test starts its own Xvfb
// (tests/support/private_x_server.h) and is skipped when Xvfb is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/sdl_display.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "tests/support/private_x_server.h"
// Last: Xlib's macros must not meet the headers above. Only its types are used; the functions
// come through dlopen, so the test links nothing of X.
#include <X11/Xlib.h>
#include <dlfcn.h>

extern char** environ;

// The session bus library that SDL's video opens keeps a buffer until its own shutdown, which SDL
// never calls; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace lumo {
namespace {

namespace fs = std::filesystem;
constexpr uint64_t kSecond = 1'000'000;

using lumo::testing::FindProgram;

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program and returns its standard output.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Sends the window the WM_DELETE_WINDOW message a window manager sends when its close button is
// pressed.
bool SendCloseRequest(const std::string& display, const std::string& windowId) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return false;
  using OpenFn = ::Display* (*)(const char*);
  using InternFn = Atom (*)(::Display*, const char*, int);
  using SendFn = int (*)(::Display*, ::Window, int, long, XEvent*);
  using DisplayFn = int (*)(::Display*);
  const auto open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
  const auto intern = reinterpret_cast<InternFn>(dlsym(x11, "XInternAtom"));
  const auto send = reinterpret_cast<SendFn>(dlsym(x11, "XSendEvent"));
  const auto flush = reinterpret_cast<DisplayFn>(dlsym(x11, "XFlush"));
  const auto close = reinterpret_cast<DisplayFn>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  if (open != nullptr && intern != nullptr && send != nullptr && flush != nullptr &&
      close != nullptr) {
    if (::Display* x = open(display.c_str())) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = std::stoul(windowId);
      event.xclient.message_type = intern(x, "WM_PROTOCOLS", 0);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(intern(x, "WM_DELETE_WINDOW", 0));
      event.xclient.data.l[1] = 0;  // CurrentTime
      sent = send(x, event.xclient.window, 0, 0, &event) != 0;
      flush(x);
      close(x);
    }
  }
  dlclose(x11);
  return sent;
}

// The window's title as a window manager shows it: _NET_WM_NAME, in UTF-8.
std::string WindowTitleOf(const std::string& display, const std::string& windowId) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return "";
  using OpenFn = ::Display* (*)(const char*);
  using InternFn = Atom (*)(::Display*, const char*, int);
  using PropertyFn = int (*)(::Display*, ::Window, Atom, long, long, int, Atom, Atom*, int*,
                             unsigned long*, unsigned long*, unsigned char**);
  using FreeFn = int (*)(void*);
  using DisplayFn = int (*)(::Display*);
  const auto open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
  const auto intern = reinterpret_cast<InternFn>(dlsym(x11, "XInternAtom"));
  const auto property = reinterpret_cast<PropertyFn>(dlsym(x11, "XGetWindowProperty"));
  const auto release = reinterpret_cast<FreeFn>(dlsym(x11, "XFree"));
  const auto close = reinterpret_cast<DisplayFn>(dlsym(x11, "XCloseDisplay"));
  std::string title;
  if (open != nullptr && intern != nullptr && property != nullptr && release != nullptr &&
      close != nullptr) {
    if (::Display* x = open(display.c_str())) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      if (property(x, std::stoul(windowId), intern(x, "_NET_WM_NAME", 0), 0, 256, 0,
                   intern(x, "UTF8_STRING", 0), &type, &format, &count, &after, &data) == 0 &&
          data != nullptr) {
        title.assign(reinterpret_cast<const char*>(data), count);
        release(data);
      }
      close(x);
    }
  }
  dlclose(x11);
  return title;
}

// The window's title once it starts with `wanted`: the wait is for the title itself, however busy
// the machine, bounded only so that a lost key cannot hang the test; a title that never comes is
// returned as it is, for the test to name.
std::string TitleOnceItReads(const std::string& display, const std::string& windowId,
                             const std::string& wanted) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string title = WindowTitleOf(display, windowId);
  while (title.rfind(wanted, 0) != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    title = WindowTitleOf(display, windowId);
  }
  return title;
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!lumo::testing::PrivateXServer::Installed()) {
      GTEST_SKIP() << "Xvfb is not installed; the player tests need it";
    }
    xdotool_ = FindProgram("xdotool");
    const auto started = server_.Start("1024x768x24");  // Xlib takes the name Status
    ASSERT_TRUE(started.ok()) << started.error();
    display_ = server_.Display();
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", RenderDriver(), 1);

    SelectMachine(DefaultMachine());
    ResetKeyboard();
    ASSERT_TRUE(display.Open()) << "the player window did not open on " << display_;
    SetDisplayAvailable(true);
    SetDisplayBackend(&display);
    ResetClock(0, SpeedClass::Pc386);
    SetStopTime(20 * kSecond);  // a lost key must not hang the test
    int16_t driver = kDriverEga;
    int16_t mode = kEgaHighMode;
    InitGraph(driver, mode, "");
  }

  void TearDown() override {
    // The key sender finishes with the window still there to receive its last key release.
    for (pid_t pid : helpers_) WaitExit(pid);
    SetStopTime(0);
    SetDisplayBackend(nullptr);
    CloseGraph();
    display.Close();
  }

  // The CPU path, without trying a GPU first: under Xvfb that would be Mesa's software GL, whose
  // code generator leaks a few blocks the sanitizer build reports.
  virtual const char* RenderDriver() const { return "software"; }

  // Sends keys to the window once it is mapped, while the show runs on.
  void SendKeys(const std::vector<std::string>& keys) {
    if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed; it sends the test's keys";
    // Only a mapped window can take the focus; one found before it is mapped answers BadMatch.
    std::vector<std::string> args = {xdotool_, "search",  "--sync",      "--onlyvisible",
                                     "--name", "^Lumo$",  "windowfocus", "--sync",
                                     "key",    "--delay", "100"};
    args.insert(args.end(), keys.begin(), keys.end());
    helpers_.push_back(Spawn(args));
  }

  std::string WindowId() const {
    return Capture(xdotool_ + " search --name '^Lumo$' 2>/dev/null | head -n 1");
  }

  lumo::testing::PrivateXServer
      server_;  // destroyed last: the window closes before its server stops
  SdlDisplay display;
  std::string display_;
  std::string xdotool_;
  std::vector<pid_t> helpers_;
};

TEST_F(PlayerTest, TheWindowOpensWithItsTitle) {
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  Delay(100);  // a few retraces: the window is mapped and drawn
  EXPECT_FALSE(WindowId().empty()) << "no window named Lumo on " << display_;
}

TEST_F(PlayerTest, KeysReachReadKeyAndTheWindowsOwnKeysDoNot) {
  const fs::path shots = fs::temp_directory_path() / ("lumo-player-" + std::to_string(getpid()));
  fs::remove_all(shots);
  display.SetCaptureDirectory(shots.string());
  SetColor(14);
  Bar(100, 100, 300, 200);
  SendKeys({"a", "ctrl+F5", "ctrl+F12", "Up", "Return", "ctrl+b"});
  const uint8_t expected[] = {'a', 0, 0x48, kEnterKey, 2};
  for (uint8_t byte : expected) {
    SCOPED_TRACE(static_cast<int>(byte));
    uint8_t got = 0;
    ASSERT_NO_THROW(got = ReadKey()) << "the key never arrived";
    EXPECT_EQ(got, byte);
  }
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(CurrentSpeedClass(), SpeedClass::Pc486) << "Ctrl+F12 draws faster";
  ASSERT_FALSE(display.LastScreenshot().empty()) << "Ctrl+F5 wrote no picture";
  EXPECT_EQ(fs::path(display.LastScreenshot()).filename(), "lumo0000.png");
  EXPECT_GT(fs::file_size(display.LastScreenshot()), 0u);
  fs::remove_all(shots);
}

// A show in miniature: it draws until a key waits and leaves on Esc, as QuitToDos does.
int RunUntilEsc(const std::function<void()>& atStart) {
  return RunProgram([&] {
    atStart();
    for (;;) {
      while (!KeyPressed()) {
        SetColor(static_cast<uint16_t>(Random(15) + 1));
        Line(static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)),
             static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)));
      }
      if (ReadKey() == kEscKey) Halt(0);
    }
  });
}

TEST_F(PlayerTest, ACloseRequestLeavesThroughTheEscPath) {
  if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed";
  Delay(100);
  const std::string id = WindowId();
  ASSERT_FALSE(id.empty());
  int code = -1;
  bool sent = false;
  ASSERT_NO_THROW(code = RunUntilEsc([&] { sent = SendCloseRequest(display_, id); }));
  EXPECT_TRUE(sent);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(display.QuitRequested());
}

TEST_F(PlayerTest, SigtermLeavesThroughTheEscPath) {
  int code = -1;
  ASSERT_NO_THROW(code = RunUntilEsc([] { kill(getpid(), SIGTERM); }));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(display.QuitRequested());
  EXPECT_LT(EmulatedMicros(), 2 * kSecond);
}

void DrawTestCard() {
  SetColor(15);
  Rectangle(0, 0, 639, 349);
  for (int16_t x = 400; x < 620; x += 2) Line(x, 200, x, 330);
  SetColor(14);
  Circle(200, 200, 90);
  OutTextXY(20, 20, "Thin strokes stay apart");
}

// Resizes the window and checks that its place holds what the scaler makes of the frame, each
// channel within `tolerance`, and that everything around it is black.
void ExpectThePictureFillsItsPlace(SdlDisplay& display, int width, int height, int tolerance,
                                   const MonitorChoice& monitor = {}) {
  SCOPED_TRACE(::testing::Message() << width << "x" << height);
  display.SetWindowSize(width, height);
  Delay(100);  // a few retraces: the resize arrives and the window is drawn again
  std::vector<uint32_t> window;
  int windowWidth = 0;
  int windowHeight = 0;
  ASSERT_TRUE(display.ReadWindow(window, windowWidth, windowHeight));
  ASSERT_EQ(windowWidth, width);
  ASSERT_EQ(windowHeight, height);
  const PicturePlace place = PlacePicture(width, height, 640);
  MonitorScaler scaler;
  scaler.Choose(monitor);
  scaler.Resize(640, 350, place.width, place.height);
  std::vector<uint32_t> picture(static_cast<size_t>(place.width) * place.height);
  scaler.Scale(VisibleFrame(), picture.data(), static_cast<size_t>(place.width));
  size_t wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside =
          x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
      const uint32_t expected =
          inside ? picture[static_cast<size_t>((y - place.y) * place.width + (x - place.x))]
                 : 0xFF000000u;
      const uint32_t got = window[static_cast<size_t>(y * width + x)];
      for (int shift : {0, 8, 16}) {
        const int difference = static_cast<int>((got >> shift) & 0xFFu) -
                               static_cast<int>((expected >> shift) & 0xFFu);
        if (std::abs(difference) > tolerance) {
          ++wrong;
          break;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// The window at sizes whose 4:3 place is a whole-number scale, a fraction, wider than 4:3 and too
// short for 4:3 at full width: the place holds exactly what the scaler makes of the frame, and
// everything around it is black.
TEST_F(PlayerTest, ThePictureFillsItsPlaceInTheWindowAsTheScalerDrawsIt) {
  DrawTestCard();
  for (const auto& [width, height] :
       {std::pair{640, 480}, {800, 600}, {1000, 500}, {1024, 768}, {700, 350}}) {
    ExpectThePictureFillsItsPlace(display, width, height, 0);
  }
}

// With the crt monitor the place holds exactly the crt model's picture.
TEST_F(PlayerTest, TheCrtMonitorFillsItsPlaceAsTheModelDrawsIt) {
  const MonitorChoice crt{MonitorKind::Crt, CrtTube::Vga, false};
  display.SetMonitor(crt);
  DrawTestCard();
  for (const auto& [width, height] : {std::pair{1024, 768}, {800, 600}}) {
    ExpectThePictureFillsItsPlace(display, width, height, 0, crt);
  }
}

// The GPU path, on whatever OpenGL the X server offers (Mesa's software GL under Xvfb): the same
// picture as the CPU scaler's but for the GPU's rounding of the linear step.
class GpuPlayerTest : public PlayerTest {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "Mesa's software GL leaks a few blocks the leak checker would report";
#endif
    PlayerTest::SetUp();
  }
  const char* RenderDriver() const override {
    return "opengl";
  }
};

TEST_F(GpuPlayerTest, ThePictureFillsItsPlaceAsTheCpuScalerDrawsIt) {
  if (!display.ScalesOnGpu()) GTEST_SKIP() << "no OpenGL renderer on this X server";
  DrawTestCard();
  for (const auto& [width, height] : {std::pair{640, 480}, {800, 600}, {1024, 768}}) {
    ExpectThePictureFillsItsPlace(display, width, height, 4);
  }
}

// The renderer scales only sharp: with crt the CPU model draws the picture, exactly.
TEST_F(GpuPlayerTest, TheCrtMonitorIsDrawnByTheModelOnTheCpu) {
  if (!display.ScalesOnGpu()) GTEST_SKIP() << "no OpenGL renderer on this X server";
  const MonitorChoice crt{MonitorKind::Crt, CrtTube::Ega, false};
  display.SetMonitor(crt);
  DrawTestCard();
  ExpectThePictureFillsItsPlace(display, 1024, 768, 0, crt);
}

TEST_F(PlayerTest, TheTitleTellsPauseAndAFailedScreenshot) {
  if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed";
  Delay(100);
  const std::string id = WindowId();
  ASSERT_FALSE(id.empty());
  // A capture directory that cannot be made: its parent is a file.
  display.SetCaptureDirectory("/dev/null/capture");
  // The sender reads the title while the show stands paused, and always unpauses before Esc.
  std::vector<std::string> titles;
  std::thread sender([&] {
    const std::string key = xdotool_ + " windowfocus --sync " + id + " key ";
    (void)std::system((key + "alt+Pause").c_str());
    titles.push_back(TitleOnceItReads(display_, id, "Lumo — paused"));
    (void)std::system((key + "alt+Pause ctrl+F5").c_str());
    titles.push_back(TitleOnceItReads(display_, id, "Lumo — screenshot failed: "));
    (void)std::system((key + "Escape").c_str());
  });
  int code = -1;
  EXPECT_NO_THROW(code = RunUntilEsc([] {}));
  sender.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "Lumo — paused", "Lumo — screenshot failed: /dev/null is not a folder"}));
  EXPECT_TRUE(display.LastScreenshot().empty());
}

// A small file system of its own for a test: read-only, or so small a recording fills it. Mounting
// needs root; without it the test that wants one is skipped.
class ScratchMount {
 public:
  ScratchMount(const fs::path& where, const std::string& options) : where_(where) {
    fs::create_directories(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove_all(where_, ignored);
  }
  bool Mounted() const { return mounted_; }
  // Fills the file system to the last byte.
  void Fill() const {
    std::ofstream filler(where_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

 private:
  fs::path where_;
  bool mounted_ = false;
};

class PlayerFailureTitleTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed";
    root_ = fs::temp_directory_path() / ("lumo-titles-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    PlayerTest::TearDown();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // One step: keys to press (none: only wait), and the start of the title they must lead to; with
  // no title given, any change of the title that then holds for half a second.
  struct Step {
    std::string keys;
    std::string wanted;
  };

  // The title once the step's keys have had their effect: the one wanted, or without one any new
  // title that then holds for half a second.
  std::string TitleAfter(const std::string& id, const std::string& before, const Step& step) {
    if (!step.wanted.empty()) return TitleOnceItReads(display_, id, step.wanted);
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::seconds(60);
    std::string title = WindowTitleOf(display_, id);
    auto changedAt = Clock::now();
    while (Clock::now() < until &&
           (title == before || Clock::now() - changedAt < std::chrono::milliseconds(500))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string now = WindowTitleOf(display_, id);
      if (now != title) {
        title = now;
        changedAt = Clock::now();
      }
    }
    return title;
  }

  // Takes each step in turn while the show runs, reading the title it leads to, then leaves with
  // Esc.
  std::vector<std::string> TitlesAfter(const std::vector<Step>& steps) {
    Delay(100);
    const std::string id = WindowId();
    EXPECT_FALSE(id.empty());
    std::vector<std::string> titles;
    std::thread sender([&] {
      const std::string key = xdotool_ + " windowfocus --sync " + id + " key --delay 100 ";
      for (const Step& step : steps) {
        const std::string before = WindowTitleOf(display_, id);
        if (!step.keys.empty()) (void)std::system((key + step.keys).c_str());
        titles.push_back(TitleAfter(id, before, step));
      }
      // A pause the keys left on is lifted, so Esc reaches the show.
      if (titles.back().find(" — paused") != std::string::npos) {
        (void)std::system((key + "alt+Pause").c_str());
      }
      (void)std::system((key + "Escape").c_str());
    });
    int code = -1;
    EXPECT_NO_THROW(code = RunUntilEsc([] {}));
    sender.join();
    EXPECT_EQ(code, 0);
    return titles;
  }

  // The names in a folder, hidden ones included.
  static std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

TEST_F(PlayerFailureTitleTest, ARecordingSaysWhereItWasSavedAndOneWithoutAFrameLeavesNoFile) {
  const fs::path dir = root_ / "capture";
  display.SetCaptureDirectory(dir.string());
  // Paused, no retrace reaches the recording: started and stopped there, it has no frame.
  const std::string file = (dir / "lumo0000.mp4").string();
  const std::string wanted[] = {
      "Lumo — recording " + file + " (Ctrl+F7 stops)",
      "Lumo — recording " + file + " (Ctrl+F7 stops) — speed 486",
      "Lumo — saved " + file,
      "Lumo — paused — recording stopped before its first frame; nothing saved",
  };
  const std::vector<std::string> titles = TitlesAfter({{"ctrl+F7", wanted[0]},
                                                       {"ctrl+F12", wanted[1]},
                                                       {"ctrl+F7", wanted[2]},
                                                       {"alt+Pause ctrl+F7 ctrl+F7", wanted[3]},
                                                       {"alt+Pause", ""}});
  ASSERT_EQ(titles.size(), 5u);
  for (size_t i = 0; i < std::size(wanted); ++i) EXPECT_EQ(titles[i], wanted[i]);
  EXPECT_EQ(Files(dir), std::vector<std::string>{"lumo0000.mp4"});
  EXPECT_GT(fs::file_size(file), 0u);
}

TEST_F(PlayerFailureTitleTest, ARecordingThatCannotStartSaysWhy) {
  std::ofstream(root_ / "capture") << "a file where the folder should be";
  display.SetCaptureDirectory((root_ / "capture").string());
  const std::string wanted =
      "Lumo — cannot record: " + (root_ / "capture").string() + " is not a folder";
  EXPECT_EQ(TitlesAfter({{"ctrl+F7", wanted}}), std::vector<std::string>{wanted});
  EXPECT_EQ(Files(root_), std::vector<std::string>{"capture"});
}

TEST_F(PlayerFailureTitleTest, ARecordingInAReadOnlyFolderSaysSo) {
  const ScratchMount readOnly(root_ / "ro", "ro,size=64k");
  if (!readOnly.Mounted()) GTEST_SKIP() << "mounting a file system needs root";
  const fs::path dir = root_ / "ro" / "capture";
  display.SetCaptureDirectory(dir.string());
  const std::vector<std::string> wanted = {
      "Lumo — cannot record: cannot make the folder " + dir.string() + ": read-only file system",
      "Lumo — screenshot failed: cannot make the folder " + dir.string() +
          ": read-only file system"};
  EXPECT_EQ(TitlesAfter({{"ctrl+F7", wanted[0]}, {"ctrl+F5", wanted[1]}}), wanted);
}

TEST_F(PlayerFailureTitleTest, ARecordingThatFillsTheDiskSaysSoAndLeavesNothing) {
  const ScratchMount disk(root_ / "disk", "size=256k");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a file system needs root";
  const fs::path dir = root_ / "disk" / "capture";
  display.SetCaptureDirectory(dir.string());
  // Random lines at 960x720 outgrow a quarter of a megabyte within a few seconds; the recording
  // stops by itself once the disk is full, and says so without waiting for Ctrl+F7.
  const std::vector<std::string> titles =
      TitlesAfter({{"ctrl+F7", "Lumo — recording "},
                   {"", "Lumo — recording failed: "},
                   {"alt+Pause", "Lumo — paused — recording failed: "}});
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[1].rfind("Lumo — recording failed: ", 0), 0u) << titles[1];
  EXPECT_EQ(titles[2].rfind("Lumo — paused — recording failed: ", 0), 0u) << titles[2];
  EXPECT_NE(titles[2].find("No space left on device"), std::string::npos) << titles[2];
  EXPECT_EQ(Files(dir), std::vector<std::string>{});
}

TEST_F(PlayerFailureTitleTest, AScreenshotOnAFullDiskSaysSoAndLeavesNothing) {
  const ScratchMount disk(root_ / "disk", "size=64k");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a file system needs root";
  const fs::path dir = root_ / "disk" / "capture";
  fs::create_directories(dir);
  disk.Fill();
  display.SetCaptureDirectory(dir.string());
  const std::string wanted = "Lumo — screenshot failed: no space left on device";
  EXPECT_EQ(TitlesAfter({{"ctrl+F5", wanted}}), std::vector<std::string>{wanted});
  EXPECT_EQ(Files(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace lumo
