// The window's name and icon for the desktop, where its frame stands, and the resting pointer.
#include "host/sdl/sdl_desktop.h"

#include <SDL_syswm.h>

#include <cstdlib>
#include <string>

#include "window_icon.h"

namespace lumo {

namespace {

constexpr const char* kDesktopName = "io.github.lumoshow.lumo";
constexpr auto kPointerRest = std::chrono::seconds(1);

}  // namespace

void NameWindowForDesktop() {
  // SDL reads these from the environment alone; an overwrite of 0 leaves the viewer's choice.
  setenv("SDL_VIDEO_X11_WMCLASS", kDesktopName, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopName, 0);
}

void SetWindowIcon(SDL_Window* window) {
  // SDL copies the pixels; the table itself is never written.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32, kWindowIconSize * 4,
      SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

void WatchCovering(SDL_Window* window) {
#if defined(LUMO_HAVE_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) return;
  // SDL chose the other events; this one is added to them, and only it comes through as SDL's
  // window-system event.
  XSelectInput(info.info.x11.display, info.info.x11.window,
               attributes.your_event_mask | VisibilityChangeMask);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

std::optional<bool> CoveringFrom(const SDL_Event& event) {
#if defined(LUMO_HAVE_X11)
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != VisibilityNotify) return std::nullopt;
  return x.xvisibility.state == VisibilityFullyObscured;
#else
  (void)event;
  return std::nullopt;
#endif
}

#if defined(LUMO_HAVE_X11)
namespace {

// Whether a window manager takes the maps of the screen's windows to decide on them itself.
bool MapsAreRedirected(Display* display) {
  XWindowAttributes root{};
  if (XGetWindowAttributes(display, DefaultRootWindow(display), &root) == 0) return false;
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

}  // namespace
#endif

void MapWindow(SDL_Window* window) {
#if defined(LUMO_HAVE_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
      MapsAreRedirected(info.info.x11.display)) {
    XMapRaised(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    return;
  }
#endif
  SDL_ShowWindow(window);
}

SDL_Point FramePlace(SDL_Window* window) {
  SDL_Point place{};
  SDL_GetWindowPosition(window, &place.x, &place.y);
  int top = 0;
  int left = 0;
  // Without a window manager (or before it framed the window) there are no borders to take off.
  if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
    place.x -= left;
    place.y -= top;
  }
  return place;
}

void PointerHider::Moved(Clock::time_point now) {
  lastMoved_ = now;
}

bool PointerHider::ShouldHide(bool fullscreen, bool menuOpen, Clock::duration resting) {
  return fullscreen && !menuOpen && resting >= kPointerRest;
}

void PointerHider::Update(bool fullscreen, bool menuOpen, Clock::time_point now) {
  const bool hide = ShouldHide(fullscreen, menuOpen, now - lastMoved_);
  if (hide == hidden_) return;
  hidden_ = hide;
  SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
}

// Whether the middle of a remembered window lies on one of the displays there are now: a place
// kept from a monitor that is gone would open the window where nobody sees it.
bool OnSomeDisplay(int x, int y, int width, int height) {
  const int middleX = x + width / 2;
  const int middleY = y + height / 2;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (middleX >= bounds.x && middleX < bounds.x + bounds.w && middleY >= bounds.y &&
        middleY < bounds.y + bounds.h) {
      return true;
    }
  }
  return false;
}

// Whether the environment names a display, or a video driver the user chose. Without either there
// is none to open, and lumo says so before SDL tries its drivers: Wayland's client library prints
// its own complaint about XDG_RUNTIME_DIR when there is no session, ahead of lumo's refusal.
bool SomeDisplayNamed() {
  for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// SDL falls back to drivers that draw into memory when there is no display at all; the show must
// then refuse to start rather than play to nobody.
bool ShowsAPicture(const char* driver) {
  if (driver == nullptr) return false;
  const std::string name(driver);
  return name != "offscreen" && name != "dummy" && name != "evdev";
}

}  // namespace lumo
