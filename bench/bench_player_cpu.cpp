// Measures the player's CPU use: the share of one core the process takes while the show waits for
// a key in front of a fixed picture, and while an unpaced effect (random lines, polling the
// keyboard between them) runs at the default speed, in a window of a chosen size; and while that
// effect's window is minimised (which needs a window manager and xdotool) or wholly covered by
// another window, measured over real time since the show then stands still. Run it on an X
// display, as bench/player_cpu.sh does under Xvfb:
// bench_player_cpu [wait|draw|both|minimised|covered] [SECONDS] [WIDTHxHEIGHT] [sharp|crt].
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "host/monitor.h"
#include "host/sdl/sdl_display.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/machine.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace {

using namespace lumo;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void FixedPicture() {
  ClearDevice();
  for (int i = 0; i < 16; ++i) {
    SetFillStyle(kSolidFill, static_cast<uint16_t>(i));
    Bar(static_cast<int16_t>(i * 40), 40, static_cast<int16_t>(i * 40 + 39), 300);
  }
}

void WaitForKey() {
  FixedPicture();
  for (;;) (void)ReadKey();
}

void UnpacedLines() {
  ClearDevice();
  for (;;) {
    while (!KeyPressed()) {
      SetColor(static_cast<uint16_t>(Random(15) + 1));
      Line(static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)),
           static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)));
    }
    (void)ReadKey();
  }
}

// Runs `body` for `seconds` of emulated time, which the player keeps in step with the host's.
bool Measure(const char* label, const std::function<void()>& body, double seconds, int width,
             int height, MonitorKind monitor) {
  SdlDisplay display;
  display.SetMonitor(MonitorChoice{monitor, CrtTube::Vga, false});
  if (!display.Open()) {
    std::fprintf(stderr, "bench_player_cpu: no window could be opened (is DISPLAY set?)\n");
    return false;
  }
  if (width > 0 && height > 0) display.SetWindowSize(width, height);
  SelectMachine(DefaultMachine());
  ResetKeyboard();
  SetDisplayBackend(&display);
  ResetClock(0, DefaultMachine().speed);
  int16_t driver = kDriverEga;
  int16_t mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  Randomize();
  SetStopTime(static_cast<uint64_t>(seconds * 1e6));
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  try {
    body();
  } catch (const StopRequest&) {
  }
  const double cpu = CpuSeconds() - cpuStart;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  SetStopTime(0);
  SetDisplayBackend(nullptr);
  CloseGraph();
  display.Close();
  std::printf(
      "%-8s %4dx%-4d %-5s %s  wall %6.2f s  cpu %6.2f s  %5.1f %% of one core  (emulated %.2f "
      "s)\n",
      label, width, height, MonitorKindName(monitor), display.ScalesOnGpu() ? "gpu" : "cpu", wall,
      cpu, 100.0 * cpu / wall, EmulatedSeconds());
  return true;
}

void LinesUntilEsc() {
  ClearDevice();
  for (;;) {
    while (!KeyPressed()) {
      SetColor(static_cast<uint16_t>(Random(15) + 1));
      Line(static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)),
           static_cast<int16_t>(Random(640)), static_cast<int16_t>(Random(350)));
    }
    if (ReadKey() == 27) return;
  }
}

// Hides the window from the viewer (minimised by the window manager, or covered by a window of
// another client over the whole screen) and gives it back.
class Hider {
 public:
  Hider(bool minimise, std::string display) : minimise_(minimise), display_(std::move(display)) {}
  ~Hider() { Show(); }
  Hider(const Hider&) = delete;
  Hider& operator=(const Hider&) = delete;
  void Hide() {
    if (minimise_) {
      (void)std::system("xdotool search --sync --name '^Lumo$' windowminimize --sync");
      return;
    }
    x_ = XOpenDisplay(display_.c_str());
    if (x_ == nullptr) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = 1;
    const int screen = DefaultScreen(x_);
    cover_ = XCreateWindow(x_, RootWindow(x_, screen), 0, 0,
                           static_cast<unsigned>(DisplayWidth(x_, screen)),
                           static_cast<unsigned>(DisplayHeight(x_, screen)), 0, CopyFromParent,
                           InputOutput, nullptr, CWOverrideRedirect, &attributes);
    XMapRaised(x_, cover_);
    XSync(x_, 0);
  }
  void Show() {
    if (x_ == nullptr) return;
    XDestroyWindow(x_, cover_);
    XCloseDisplay(x_);
    x_ = nullptr;
  }

 private:
  bool minimise_;
  std::string display_;
  ::Display* x_ = nullptr;
  ::Window cover_ = 0;
};

// The unpaced lines with the window out of sight for `seconds` of real time, a second after it
// opened; then SIGTERM ends the show through its Esc path.
bool MeasureUnseen(bool minimise, double seconds, int width, int height, MonitorKind monitor) {
  SdlDisplay display;
  display.SetMonitor(MonitorChoice{monitor, CrtTube::Vga, false});
  if (!display.Open()) {
    std::fprintf(stderr, "bench_player_cpu: no window could be opened (is DISPLAY set?)\n");
    return false;
  }
  display.SetWindowSize(width, height);
  SelectMachine(DefaultMachine());
  ResetKeyboard();
  SetDisplayBackend(&display);
  ResetClock(0, DefaultMachine().speed);
  int16_t driver = kDriverEga;
  int16_t mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  Randomize();
  const char* x = std::getenv("DISPLAY");
  double cpu = 0;
  std::thread viewer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Hider hider(minimise, x != nullptr ? x : "");
    hider.Hide();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double start = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    cpu = CpuSeconds() - start;
    hider.Show();
    kill(getpid(), SIGTERM);
  });
  (void)RunProgram(LinesUntilEsc);
  viewer.join();
  SetDisplayBackend(nullptr);
  CloseGraph();
  display.Close();
  std::printf("%-9s %4dx%-4d %-5s %s  wall %6.2f s  cpu %6.2f s  %5.2f %% of one core\n",
              minimise ? "minimised" : "covered", width, height, MonitorKindName(monitor),
              display.ScalesOnGpu() ? "gpu" : "cpu", seconds, cpu, 100.0 * cpu / seconds);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "both";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  int width = 960;
  int height = 720;
  if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "bench_player_cpu: the size is WIDTHxHEIGHT, not %s\n", argv[3]);
    return 2;
  }
  const std::optional<MonitorKind> monitor = ParseMonitorKind(argc > 4 ? argv[4] : "sharp");
  if (!monitor) {
    std::fprintf(stderr, "bench_player_cpu: the monitor is sharp or crt, not %s\n", argv[4]);
    return 2;
  }
  if (what == "minimised" || what == "covered") {
    return MeasureUnseen(what == "minimised", seconds, width, height, *monitor) ? 0 : 1;
  }
  bool good = true;
  if (what == "wait" || what == "both") {
    good = Measure("waiting", WaitForKey, seconds, width, height, *monitor) && good;
  }
  if (what == "draw" || what == "both") {
    good = Measure("drawing", UnpacedLines, seconds, width, height, *monitor) && good;
  }
  return good ? 0 : 1;
}
