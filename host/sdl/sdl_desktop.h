// What the player's window tells its desktop and takes from it: whether there is a display to
// show on at all and which of its displays a remembered place lies on, the name a dock matches to
// the desktop file, the icon, the smallest size it may be dragged to, whether other windows cover
// it wholly, where its frame stands (the place that is remembered, not the picture's, so a window
// restarted unmoved comes back exactly where it was), and the pointer, hidden in full screen
// while it rests.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace lumo {

// The desktop file's name, which the window's class (X11) and application id (Wayland) carry so
// that a dock finds the launcher; the viewer's own SDL_VIDEO_*_WMCLASS stays in force. Call before
// SDL's video starts.
void NameWindowForDesktop();

// Whether the middle of a remembered window lies on one of the displays there are now.
bool OnSomeDisplay(int x, int y, int width, int height);
// Whether the environment names a display, or a video driver the user chose.
bool SomeDisplayNamed();
// Whether SDL's video driver shows a picture to anybody (not one that draws into memory).
bool ShowsAPicture(const char* driver);

// The window's icon, the program's own (drawn by the show's kernel at build time).
void SetWindowIcon(SDL_Window* window);

// The smallest window the picture is still worth seeing in.
inline constexpr int kMinimumWindowWidth = 320;
inline constexpr int kMinimumWindowHeight = 240;

// Asks the window system to say when the window is wholly covered by others (X11; elsewhere, and
// under a compositor that never covers a window, it stays uncovered as far as the player knows).
void WatchCovering(SDL_Window* window);
// What a window-system event says of the window being wholly covered, if it says anything.
std::optional<bool> CoveringFrom(const SDL_Event& event);

// Asks the window system to show the window and returns at once: SDL learns that it is shown
// from the window system's own report (SDL_WINDOWEVENT_SHOWN). SDL_ShowWindow instead waits for
// that report on X11, and a window manager that never maps the window (or not yet) would hold the
// show there for good; without a window manager the server maps at once, and SDL's way, which
// also gives the window the keyboard, is kept.
void MapWindow(SDL_Window* window);

// The top left of the window's frame (its title bar and borders included) on the desktop, which
// is where a window manager puts a window opened at that place.
SDL_Point FramePlace(SDL_Window* window);

// Full screen, the pointer hides once it has rested for a second, as in video players, and shows
// again when it moves; in a window, or over the menu, it always shows.
class PointerHider {
 public:
  using Clock = std::chrono::steady_clock;

  void Moved(Clock::time_point now = Clock::now());
  // Shows or hides the pointer as the window stands now.
  void Update(bool fullscreen, bool menuOpen, Clock::time_point now = Clock::now());
  // Whether the pointer should be hidden: full screen, no menu, and resting a second or more.
  static bool ShouldHide(bool fullscreen, bool menuOpen, Clock::duration resting);

 private:
  Clock::time_point lastMoved_ = Clock::now();
  bool hidden_ = false;
};

}  // namespace lumo
