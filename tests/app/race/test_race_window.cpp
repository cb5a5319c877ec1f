// lumo --beside in its real window, on a private desktop (Xvfb and a window manager): the pair
// opens side by side and keeps its shape when the window is resized, a key reaches both sides, a
// jump in the item menu starts both sides at the chosen item, Esc ends both, and a race that ends
// by itself shows both figures in both strips. The race runs in this process, its log lines
// watched as the composer writes them; what the window shows is read back from the X server.
// Skipped without Xvfb, openbox, xdotool, xprop or the X library.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <SDL.h>

#include "app/capture/options.h"
#include "app/race/race_picture.h"
#include "app/race/race_window.h"
#include "tests/host/sdl/desktop_server.h"

// Last: Xlib's macros (Status, None) would rename what the headers above declare.
#ifdef LUMO_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

// The session bus library that SDL's video opens keeps a buffer until its own shutdown, which SDL
// never calls; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace lumo::race {
namespace {

constexpr int kFrom = 72;                              // waits for a key, as the item after it does
constexpr uint32_t kYellow = 0xFFFF55;                 // an ended strip's words
constexpr uint32_t kMenuSelection = 0x2848A0;          // the menu's bar over the selected entry
constexpr auto kEventBound = std::chrono::minutes(2);  // a busy machine's worst, not a pace

// What each side logged so far, as the composer wrote it.
struct SideLog {
  std::vector<int> items;          // the steps of its item lines, in order
  int ends = 0;                    // its side-ended lines, one a race
  std::vector<size_t> itemsAtEnd;  // how many items it had logged at each end
};

class RaceLog {
 public:
  void Take(const std::string& line) {
    const std::optional<std::string> side = Field(line, "\"side\":\"", "\"");
    const std::optional<std::string> event = Field(line, "\"event\":\"", "\"");
    if (!side || !event) return;
    const std::lock_guard lock(mutex_);
    SideLog& log = sides_[*side];
    if (*event == "item") {
      log.items.push_back(std::stoi(Field(line, "\"step\":", ",").value_or("0")));
    } else if (*event == "side-ended") {
      ++log.ends;
      log.itemsAtEnd.push_back(log.items.size());
    }
    changed_.notify_all();
  }
  std::map<std::string, SideLog> Sides() {
    const std::lock_guard lock(mutex_);
    return sides_;
  }
  // Each side's items and ends, for a failure's message.
  std::string Describe() {
    const std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& [name, side] : sides_) {
      text += name + ": items";
      for (int step : side.items) text += " " + std::to_string(step);
      text += ", " + std::to_string(side.ends) + " ended; ";
    }
    return text;
  }
  // Waits until `holds` is true of both sides' logs; false when it never is.
  bool WaitUntil(const std::function<bool(const SideLog&)>& holds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kEventBound, [&] {
      return sides_.size() == 2 && holds(sides_["vga"]) && holds(sides_["pc8088"]);
    });
  }

 private:
  static std::optional<std::string> Field(const std::string& line, const std::string& open,
                                          const std::string& close) {
    const size_t start = line.find(open);
    if (start == std::string::npos) return std::nullopt;
    const size_t end = line.find(close, start + open.size());
    if (end == std::string::npos) return std::nullopt;
    return line.substr(start + open.size(), end - start - open.size());
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, SideLog> sides_;
};

bool Last(const SideLog& log, int step) {
  return !log.items.empty() && log.items.back() == step;
}

#ifdef LUMO_HAVE_X11

// The window's pixels as the X server holds them, 0xRRGGBB.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
};

// Where the picture must lie in a window of that size: the largest rectangle of its shape, in
// the middle.
struct Place {
  int x, y, width, height;
};
Place PictureIn(int width, int height) {
  const RacePicture shape(2, true);
  Place place{0, 0, width, height};
  if (int64_t{width} * shape.Height() <= int64_t{height} * shape.Width()) {
    place.height = static_cast<int>(int64_t{width} * shape.Height() / shape.Width());
  } else {
    place.width = static_cast<int>(int64_t{height} * shape.Width() / shape.Height());
  }
  place.x = (width - place.width) / 2;
  place.y = (height - place.height) / 2;
  return place;
}

class WindowReader {
 public:
  WindowReader(const std::string& display, const std::string& window)
      : display_(XOpenDisplay(display.c_str())), window_(std::stoul(window)) {}
  ~WindowReader() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  WindowReader(const WindowReader&) = delete;
  WindowReader& operator=(const WindowReader&) = delete;

  std::optional<Shot> Read() const {
    // A window being resized, or gone, is an error to X, not to the test. Set at every reading:
    // SDL puts back the handler it found when its video closes.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes{};
    if (display_ == nullptr || XGetWindowAttributes(display_, window_, &attributes) == 0) {
      return std::nullopt;
    }
    XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    Shot shot{attributes.width, attributes.height, {}};
    shot.rgb.reserve(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height));
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) shot.rgb.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return shot;
  }

  // Reads the window until `shows` holds of what it shows; the last reading when it never does.
  std::optional<Shot> WaitFor(const std::function<bool(const Shot&)>& shows) const {
    const auto until = std::chrono::steady_clock::now() + kEventBound;
    std::optional<Shot> shot;
    while (std::chrono::steady_clock::now() < until) {
      std::optional<Shot> now = Read();
      if (!now && shot) return shot;  // the window is gone
      shot = std::move(now);
      if (shot && shows(*shot)) return shot;
      // The window redraws sixty times a second; this only spares the X server.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return shot;
  }

 private:
  ::Display* display_;
  ::Window window_;
};

bool AnyNot(const Shot& shot, int x0, int y0, int x1, int y1, uint32_t colour) {
  for (int y = std::max(0, y0); y < std::min(y1, shot.height); ++y) {
    for (int x = std::max(0, x0); x < std::min(x1, shot.width); ++x) {
      if (shot.At(x, y) != colour) return true;
    }
  }
  return false;
}

bool Any(const Shot& shot, uint32_t colour) {
  for (uint32_t pixel : shot.rgb) {
    if (pixel == colour) return true;
  }
  return false;
}

// Black around the picture's place, and in it something drawn in each half: both screens.
bool SideBySideInShape(const Shot& shot) {
  const Place p = PictureIn(shot.width, shot.height);
  const int margin = 2;  // the scaler's rounding at the picture's edges
  const bool outsideBlack = !AnyNot(shot, 0, 0, p.x - margin, shot.height, 0) &&
                            !AnyNot(shot, p.x + p.width + margin, 0, shot.width, shot.height, 0) &&
                            !AnyNot(shot, 0, 0, shot.width, p.y - margin, 0) &&
                            !AnyNot(shot, 0, p.y + p.height + margin, shot.width, shot.height, 0);
  const int middle = p.x + p.width / 2;
  return outsideBlack && AnyNot(shot, p.x, p.y, middle - margin, p.y + p.height, 0) &&
         AnyNot(shot, middle + margin, p.y, p.x + p.width, p.y + p.height, 0);
}

// The two strips, each the strip of its own screen, as the window shows them.
struct Strips {
  std::vector<uint32_t> left, right;
};
Strips StripsOf(const Shot& shot) {
  const Place p = PictureIn(shot.width, shot.height);
  const RacePicture shape(2, true);
  const int top = p.y + p.height * shape.PanelHeight() / shape.Height() + 2;
  const int half = p.width / 2;
  Strips strips;
  for (int y = top; y < p.y + p.height - 1; ++y) {
    for (int x = 1; x < half - 1; ++x) {
      strips.left.push_back(shot.At(p.x + x, y));
      strips.right.push_back(shot.At(p.x + half + x, y));
    }
  }
  return strips;
}

// Both strips tell the same words in the ended sides' colour: the figures of every side.
bool FiguresInBothStrips(const Shot& shot) {
  const Strips strips = StripsOf(shot);
  const auto yellow = [](const std::vector<uint32_t>& strip) {
    return std::find(strip.begin(), strip.end(), kYellow) != strip.end();
  };
  return strips.left == strips.right && yellow(strips.left);
}

#endif  // LUMO_HAVE_X11

class RaceWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef LUMO_HAVE_X11
    GTEST_SKIP() << "built without the X library";
#else
    // Room for the pair at its own size, pixel for pixel, so the two strips can be compared.
    const std::string problem = desktop_.Start("1600x1200x24");
    if (!problem.empty()) GTEST_SKIP() << problem;
    setenv("DISPLAY", desktop_.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
#endif
  }

  // The race of vga and pc8088 from the item. With no hold each item that waits for a key waits.
  static capture::CaptureOptions Race(uint64_t holdUs) {
    capture::CaptureOptions options;
    options.machine = "vga";
    options.beside = {"pc8088"};
    options.seed = 4242;
    options.holdUs = holdUs;
    options.from = capture::ItemRef{kFrom, {}};
    return options;
  }

  // Plays the race on this thread while `viewer` runs on another; the race's exit code.
  int Play(uint64_t holdUs, const std::function<void()>& viewer) {
    std::thread watching([&] {
      viewer();
      LeaveTheRace();
    });
    std::ostringstream errors;
    const int code =
        PlayRaceWindow(Race(holdUs), errors, [this](const std::string& line) { log_.Take(line); });
    {
      const std::lock_guard lock(overMutex_);
      over_ = true;
    }
    overChanged_.notify_all();
    watching.join();
    EXPECT_EQ(errors.str(), "");
    return code;
  }

  // However the viewer's steps went, the race ends: a race still running when they are done (a
  // step that failed) is closed as the window's close button closes it.
  void LeaveTheRace() {
    std::unique_lock lock(overMutex_);
    for (int attempt = 0; attempt < 120 && !over_; ++attempt) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      overChanged_.wait_for(lock, std::chrono::seconds(1), [this] { return over_; });
    }
  }

  void Keys(const std::string& window, const std::string& keys) const {
    desktop_.Xdotool("windowfocus --sync " + window + " key --delay 100 " + keys);
  }

  testing::DesktopServer desktop_;
  RaceLog log_;
  std::mutex overMutex_;
  std::condition_variable overChanged_;
  bool over_ = false;  // PlayRaceWindow has returned
};

#ifdef LUMO_HAVE_X11

TEST_F(RaceWindowTest, ShapeKeysMenuJumpAndEsc) {
  bool opened = false, resizedWide = false, resizedTall = false, keyReachedBoth = false;
  bool menuShown = false, restarted = false, ended = false;
  // The item's animation runs until a key, so a key pressed any time in it is read.
  const int code = Play(0, [&] {
    const std::string id = desktop_.WindowNamed("^Lumo race$");
    if (id.empty()) return;
    const WindowReader reader(desktop_.Display(), id);
    const bool atItem = log_.WaitUntil([](const SideLog& s) { return Last(s, kFrom); });
    std::optional<Shot> shot = reader.WaitFor(SideBySideInShape);
    opened = atItem && shot && SideBySideInShape(*shot);
    for (const auto& [width, height, resized] :
         {std::tuple{1000, 300, &resizedWide}, std::tuple{700, 600, &resizedTall}}) {
      desktop_.Xdotool("windowsize --sync " + id + " " + std::to_string(width) + " " +
                       std::to_string(height));
      const auto sized = [w = width, h = height](const Shot& s) {
        return s.width == w && s.height == h && SideBySideInShape(s);
      };
      shot = reader.WaitFor(sized);
      *resized = shot && sized(*shot);
    }
    Keys(id, "space");
    keyReachedBoth = log_.WaitUntil([](const SideLog& s) { return Last(s, kFrom + 1); });
    Keys(id, "ctrl+F6");
    shot = reader.WaitFor([](const Shot& s) { return Any(s, kMenuSelection); });
    menuShown = shot && Any(*shot, kMenuSelection);
    Keys(id, "Up Up Return");  // two entries above the item playing
    restarted = log_.WaitUntil(
        [](const SideLog& s) { return s.ends == 1 && s.items.size() > s.itemsAtEnd[0]; });
    Keys(id, "Escape");
    ended = log_.WaitUntil([](const SideLog& s) { return s.ends == 2; });
  });
  SCOPED_TRACE(log_.Describe());
  EXPECT_TRUE(opened) << "the pair was not shown side by side";
  EXPECT_TRUE(resizedWide) << "a wide window lost the picture's shape";
  EXPECT_TRUE(resizedTall) << "a tall window lost the picture's shape";
  EXPECT_TRUE(keyReachedBoth) << "a key did not take both sides out of their key wait";
  EXPECT_TRUE(menuShown) << "the item menu was not drawn over the race";
  EXPECT_TRUE(restarted) << "no race started after the choice";
  EXPECT_TRUE(ended) << "Esc did not end both sides";
  EXPECT_EQ(code, 0);
  // Each side: the item, the one after it at the key, then the chosen one first of the new race.
  for (const auto& [name, side] : log_.Sides()) {
    SCOPED_TRACE(name);
    ASSERT_EQ(side.itemsAtEnd.size(), 2u);
    const std::vector<int> first(side.items.begin(),
                                 side.items.begin() + static_cast<long>(side.itemsAtEnd[0]));
    EXPECT_EQ(first, (std::vector<int>{kFrom, kFrom + 1}));
    ASSERT_GT(side.items.size(), side.itemsAtEnd[0]);
    EXPECT_EQ(side.items[side.itemsAtEnd[0]], kFrom - 1);
  }
}

TEST_F(RaceWindowTest, ARaceThatEndsShowsBothFiguresInBothStrips) {
  bool stripsDifferWhileRunning = false, figures = false;
  // The hold presses Space, again and again where a show drops a key it was not waiting for.
  const int code = Play(2'000'000, [&] {
    const std::string id = desktop_.WindowNamed("^Lumo race$");
    if (id.empty()) return;
    const WindowReader reader(desktop_.Display(), id);
    log_.WaitUntil([](const SideLog& s) { return Last(s, kFrom); });
    const std::optional<Shot> running = reader.WaitFor(SideBySideInShape);
    stripsDifferWhileRunning = running && StripsOf(*running).left != StripsOf(*running).right;
    log_.WaitUntil([](const SideLog& s) { return s.ends == 1; });
    const std::optional<Shot> last = reader.WaitFor(FiguresInBothStrips);
    figures = last && FiguresInBothStrips(*last);
    Keys(id, "space");  // the figures stand until a key
  });
  SCOPED_TRACE(log_.Describe());
  EXPECT_TRUE(stripsDifferWhileRunning) << "each strip should name its own machine";
  EXPECT_TRUE(figures) << "the strips did not both show every side's figure";
  EXPECT_EQ(code, 0);
}

#endif  // LUMO_HAVE_X11

}  // namespace
}  // namespace lumo::race
