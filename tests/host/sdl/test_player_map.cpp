// The window's first show asks the window manager to map it and never waits for the answer: under
// a window manager that takes the map request and never answers, the show still runs and SIGTERM
// still ends it. SDL's own show waits for the map in Xlib, where a signal cannot reach the show.
// Skipped without Xvfb or the X11 library.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "host/sdl/sdl_display.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "tests/support/private_x_server.h"

#if defined(LUMO_HAVE_X11)
#include <X11/Xlib.h>
#endif

// The session bus library that SDL's video opens keeps a buffer until its own shutdown, which SDL
// never calls; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace lumo {
namespace {

#if defined(LUMO_HAVE_X11)

// Takes every map request on the screen, as a window manager does, and answers none; once the
// first has come it raises SIGTERM in this process.
class SilentWindowManager {
 public:
  bool Start(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) return false;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    XSync(display_, False);
    listener_ = std::thread([this] {
      XEvent event{};
      do {
        XNextEvent(display_, &event);
      } while (event.type != MapRequest);
      mapRequested_ = true;
      kill(getpid(), SIGTERM);
    });
    return true;
  }
  ~SilentWindowManager() {
    if (listener_.joinable()) listener_.join();
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool MapRequested() const { return mapRequested_; }

 private:
  Display* display_ = nullptr;
  std::thread listener_;
  std::atomic<bool> mapRequested_ = false;
};

TEST(PlayerMap, AWindowManagerThatNeverMapsTheWindowCannotHoldTheShow) {
  if (!testing::PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  testing::PrivateXServer server;
  const auto started = server.Start("1024x768x24");
  ASSERT_TRUE(started.ok()) << started.error();
  setenv("DISPLAY", server.Display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  SilentWindowManager manager;
  ASSERT_TRUE(manager.Start(server.Display()));

  SdlDisplay window;
  SelectMachine(DefaultMachine());
  ResetKeyboard();
  ASSERT_TRUE(window.Open());
  SetDisplayAvailable(true);
  SetDisplayBackend(&window);
  ResetClock(0, SpeedClass::Pc386);
  int16_t driver = kDriverEga;
  int16_t mode = kEgaHighMode;
  InitGraph(driver, mode, "");
  // The show waits for a key the whole time; only the quit that SIGTERM asks for ends it.
  const int code = RunProgram([] {
    for (;;) {
      while (!KeyPressed()) Line(0, 0, 639, 349);
      if (ReadKey() == 27) Halt(0);
    }
  });
  SetDisplayBackend(nullptr);
  CloseGraph();
  window.Close();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(manager.MapRequested());
}

#else

TEST(PlayerMap, AWindowManagerThatNeverMapsTheWindowCannotHoldTheShow) {
  GTEST_SKIP() << "built without the X11 library";
}

#endif

}  // namespace
}  // namespace lumo
