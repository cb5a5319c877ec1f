// The SDL2 player. Each retrace only the rows of the visible page that changed since the last
// frame are expanded through the palette and sent on. Where the renderer is a real GPU and the
// monitor is sharp, the picture goes up at its own size and the GPU scales it, nearest to a
// whole-number multiple and then linearly to its place; otherwise the chosen monitor's CPU scaler
// writes the output rows the change reaches, already scaled, straight into the window's
// framebuffer and only that band goes to the screen (or into a texture of the renderer, a software
// one as the last resort). An unchanged frame is not drawn again, and the back end sleeps until
// the host clock reaches the emulated time, so a show waiting for a key costs almost no CPU.
#include "host/sdl/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/changed_rows.h"
#include "host/png_image.h"
#include "host/sdl/item_menu.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_recording.h"
#include "host/sdl/sdl_screenshot.h"
#include "host/sdl/sdl_title.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/keys.h"
#include "pc/machine.h"

namespace lumo {

namespace {

using HostClock = std::chrono::steady_clock;

constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 720;
// Behind by more than this, the player stops trying to catch up and runs on from now.
constexpr auto kMaxLag = std::chrono::milliseconds(250);
constexpr auto kMaxSleep = std::chrono::milliseconds(100);

volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int /*signal*/) {
  quitSignal = 1;
}

SpeedClass Slower(SpeedClass speed) {
  return speed == SpeedClass::Pc8088 ? speed : static_cast<SpeedClass>(static_cast<int>(speed) - 1);
}

SpeedClass Faster(SpeedClass speed) {
  return speed == SpeedClass::Pc486 ? speed : static_cast<SpeedClass>(static_cast<int>(speed) + 1);
}

}  // namespace

PicturePlace PlacePicture(int windowWidth, int windowHeight, int sourceWidth) {
  if (windowWidth <= 0 || windowHeight <= 0) return PicturePlace{0, 0, 1, 1};
  int width = windowWidth;
  int height = windowWidth * 3 / 4;
  if (height > windowHeight) {
    height = windowHeight;
    width = windowHeight * 4 / 3;
  }
  if (width < sourceWidth && windowWidth >= sourceWidth) width = sourceWidth;
  width = std::max(1, width);
  height = std::max(1, height);
  return PicturePlace{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

namespace {

// A software rasteriser behind an OpenGL renderer (Mesa's llvmpipe under Xvfb, say) would do the
// GPU path's scaling on the CPU, at far more cost than the CPU scaler.
bool RendersOnRealGpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_ACCELERATED) == 0 ||
      (info.flags & SDL_RENDERER_TARGETTEXTURE) == 0)
    return false;
  const std::string name = info.name != nullptr ? info.name : "";
  if (name.rfind("opengl", 0) != 0) return name != "software";
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = getString(kGlRenderer);
  if (text == nullptr) return false;
  const std::string gl(reinterpret_cast<const char*>(text));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software"}) {
    if (gl.find(software) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

struct SdlDisplay::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool gpu = false;
  bool windowSurface = false;  // the CPU scaler draws into the window's framebuffer
  // CPU path: the picture already scaled to its place in the window. GPU path: the picture at its
  // own size, and `prescaled` the whole-number multiple the GPU scales it to first.
  SDL_Texture* picture = nullptr;
  SDL_Texture* prescaled = nullptr;
  int pictureWidth = 0;
  int pictureHeight = 0;
  int prescaledWidth = 0;
  int prescaledHeight = 0;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  MonitorScaler scaler;
  bool videoStarted = false;
  WindowGeometry geometry{kInitialWidth, kInitialHeight, 0, 0, false, false};
  std::optional<SpeedClass> speedChosen;
  bool quitRequested = false;
  bool paused = false;
  // The window needs drawing again whole (exposed, resized, a new texture).
  bool needsRedraw = true;

  std::vector<uint8_t> lastPixels;
  FrameView lastFrame;

  bool paceStarted = false;
  HostClock::time_point paceHostStart;
  uint64_t paceEmulatedStartUs = 0;

  Screenshots screenshots;     // Ctrl+F5
  RecordingControl recording;  // Ctrl+F7
  uint64_t lastEmulatedUs = 0;

  Notice notice;

  ItemMenu menu;  // Ctrl+F6
  ArgbImage overlay;
  SDL_Texture* overlayTexture = nullptr;
  int overlayTextureWidth = 0;
  int overlayTextureHeight = 0;
  int currentStep = 0;
  std::optional<int> chosenStep;

  struct sigaction oldInt {};
  struct sigaction oldTerm {};
  bool signalsInstalled = false;

  bool QuitNow() const { return quitRequested || quitSignal != 0; }

  void InstallSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    signalsInstalled = true;
  }

  void RestoreSignals() {
    if (!signalsInstalled) return;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    signalsInstalled = false;
  }

  void DestroyTextures() {
    if (overlayTexture != nullptr) SDL_DestroyTexture(overlayTexture);
    overlayTexture = nullptr;
    overlayTextureWidth = overlayTextureHeight = 0;
    if (picture != nullptr) SDL_DestroyTexture(picture);
    if (prescaled != nullptr) SDL_DestroyTexture(prescaled);
    picture = nullptr;
    prescaled = nullptr;
    pictureWidth = pictureHeight = prescaledWidth = prescaledHeight = 0;
  }

  // The window's size and place while it is not full screen, and whether it is, kept up to date
  // so that they can be remembered after the window is gone.
  void NoteGeometry() {
    if (window == nullptr) return;
    const uint32_t flags = SDL_GetWindowFlags(window);
    geometry.fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (geometry.fullscreen || (flags & SDL_WINDOW_HIDDEN) != 0) return;
    SDL_GetWindowSize(window, &geometry.width, &geometry.height);
    SDL_GetWindowPosition(window, &geometry.x, &geometry.y);
    geometry.placed = true;
  }

  void Destroy() {
    NoteGeometry();
    // Closing the window finishes a recording; where it went is told, as the title would have.
    const std::string finished = recording.Stop(lastEmulatedUs);
    if (finished.rfind("saved ", 0) == 0)
      std::fprintf(stderr, "lumo: recording %s\n", finished.c_str());
    DestroyTextures();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    gpu = false;
    windowSurface = false;
    if (videoStarted) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      // The last subsystem gone, SDL_Quit also drops the session-bus connection video opened.
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    videoStarted = false;
    RestoreSignals();
  }

  // Without a GPU the CPU scaler writes straight into the window's own framebuffer (shared memory
  // with the X server), only the rows that changed, and only they are sent on: no renderer clears,
  // copies and sends the whole window at every frame. It takes 32-bit RGB in the usual order.
  bool UseWindowSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    const bool usable = surface != nullptr && surface->format->BytesPerPixel == 4 &&
                        surface->format->Rmask == 0xFF0000u && surface->format->Gmask == 0xFF00u &&
                        surface->format->Bmask == 0xFFu;
    windowSurface = usable;
    return usable;
  }

  // A renderer on a real GPU when there is one, else the window's framebuffer, else the software
  // renderer. SDL_RENDER_DRIVER chooses: "software" goes straight to the CPU path without trying
  // a GPU, any other driver is used as the GPU path.
  bool CreateRenderer() {
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const std::string driver = chosen != nullptr ? chosen : "";
    if (driver != "software") {
      renderer =
          SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
      if (renderer != nullptr) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        const bool targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        gpu = targets && (RendersOnRealGpu(renderer) || !driver.empty());
        if (gpu) return true;
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
      }
    }
    if (UseWindowSurface()) return true;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
    return renderer != nullptr;
  }

  PicturePlace Place(int sourceWidth) const {
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    return PlacePicture(outW, outH, sourceWidth);
  }

  SDL_Texture* MakeTexture(int access, int width, int height, SDL_ScaleMode mode) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, width, height);
    if (texture != nullptr) SDL_SetTextureScaleMode(texture, mode);
    return texture;
  }

  bool EnsurePicture(int width, int height) {
    if (picture != nullptr && pictureWidth == width && pictureHeight == height) return true;
    if (picture != nullptr) SDL_DestroyTexture(picture);
    picture = MakeTexture(SDL_TEXTUREACCESS_STREAMING, width, height, SDL_ScaleModeNearest);
    pictureWidth = picture != nullptr ? width : 0;
    pictureHeight = picture != nullptr ? height : 0;
    needsRedraw = true;
    return picture != nullptr;
  }

  bool EnsurePrescaled(int width, int height) {
    if (prescaled != nullptr && prescaledWidth == width && prescaledHeight == height) return true;
    if (prescaled != nullptr) SDL_DestroyTexture(prescaled);
    prescaled = MakeTexture(SDL_TEXTUREACCESS_TARGET, width, height, SDL_ScaleModeLinear);
    prescaledWidth = prescaled != nullptr ? width : 0;
    prescaledHeight = prescaled != nullptr ? height : 0;
    return prescaled != nullptr;
  }

  // CPU path: scale the changed rows into the texture of the picture's place.
  bool UploadScaled(const FrameView& frame, const PicturePlace& place, RowSpan source) {
    if (!EnsurePicture(place.width, place.height)) return false;
    scaler.Resize(frame.width, frame.height, place.width, place.height);
    const RowSpan rows = needsRedraw
                             ? RowSpan{0, place.height}
                             : scaler.OutputRowsOf(source.first, source.first + source.count - 1);
    if (rows.count <= 0) return true;
    const SDL_Rect band{0, rows.first, place.width, rows.count};
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture, &band, &texels, &pitch) != 0) return false;
    scaler.ScaleRows(frame, rows, static_cast<uint32_t*>(texels), static_cast<size_t>(pitch) / 4);
    SDL_UnlockTexture(picture);
    return true;
  }

  // GPU path: expand the changed rows through the palette at the picture's own size.
  bool UploadSource(const FrameView& frame, RowSpan source) {
    if (!EnsurePicture(frame.width, frame.height)) return false;
    if (needsRedraw) source = RowSpan{0, frame.height};
    if (source.count <= 0) return true;
    std::array<uint32_t, 16> argb{};
    for (size_t i = 0; i < argb.size(); ++i) {
      const Rgb rgb = EgaColourToRgb(frame.palette.colors[i]);
      argb[i] = 0xFF000000u | (uint32_t{rgb.r} << 16) | (uint32_t{rgb.g} << 8) | rgb.b;
    }
    const SDL_Rect band{0, source.first, frame.width, source.count};
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture, &band, &texels, &pitch) != 0) return false;
    const auto width = static_cast<size_t>(frame.width);
    for (int y = 0; y < source.count; ++y) {
      const uint8_t* row = frame.pixels + static_cast<size_t>(source.first + y) * width;
      auto* target = reinterpret_cast<uint32_t*>(
          static_cast<uint8_t*>(texels) + static_cast<size_t>(y) * static_cast<size_t>(pitch));
      for (size_t x = 0; x < width; ++x) target[x] = argb[row[x] & 15u];
    }
    SDL_UnlockTexture(picture);
    return true;
  }

  // GPU path: nearest to the smallest whole-number multiple that covers the place, then linear to
  // the place, which is sharp-bilinear done by the renderer.
  bool DrawPrescaled(const FrameView& frame, const PicturePlace& place) {
    const int across = std::max(1, (place.width + frame.width - 1) / frame.width);
    const int down = std::max(1, (place.height + frame.height - 1) / frame.height);
    if (!EnsurePrescaled(frame.width * across, frame.height * down)) return false;
    if (SDL_SetRenderTarget(renderer, prescaled) != 0) return false;
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    CopyToPlace(prescaled, place);
    return true;
  }

  // The window black around the picture, the texture in its place.
  void CopyToPlace(SDL_Texture* texture, PicturePlace place) {
    SDL_Rect target;
    target.x = place.x;
    target.y = place.y;
    target.w = place.width;
    target.h = place.height;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
  }

  // The window's framebuffer: the changed rows scaled straight into it and sent on alone.
  void DrawIntoWindow(const FrameView& frame, RowSpan source) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    if (surface->w != surfaceWidth || surface->h != surfaceHeight) {
      surfaceWidth = surface->w;
      surfaceHeight = surface->h;
      needsRedraw = true;
    }
    const PicturePlace place = PlacePicture(surface->w, surface->h, frame.width);
    scaler.Resize(frame.width, frame.height, place.width, place.height);
    const RowSpan rows = needsRedraw
                             ? RowSpan{0, place.height}
                             : scaler.OutputRowsOf(source.first, source.first + source.count - 1);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (needsRedraw) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (rows.count > 0) {
      auto* pixels =
          static_cast<uint8_t*>(surface->pixels) +
          static_cast<size_t>(place.y + rows.first) * static_cast<size_t>(surface->pitch) +
          static_cast<size_t>(place.x) * 4;
      scaler.ScaleRows(frame, rows, reinterpret_cast<uint32_t*>(pixels),
                       static_cast<size_t>(surface->pitch) / 4);
    }
    if (needsRedraw && menu.IsOpen()) {
      RenderOverlay(surface->w, surface->h);
      BlendOnto(overlay, static_cast<uint32_t*>(surface->pixels),
                static_cast<size_t>(surface->pitch) / 4);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (needsRedraw) {
      SDL_UpdateWindowSurface(window);
    } else if (rows.count > 0) {
      SDL_Rect band;
      band.x = place.x;
      band.y = place.y + rows.first;
      band.w = place.width;
      band.h = rows.count;
      SDL_UpdateWindowSurfaceRects(window, &band, 1);
    }
    needsRedraw = false;
  }

  // The menu drawn over a transparent image of the window's size.
  void RenderOverlay(int width, int height) {
    overlay.Resize(width, height);
    menu.Render(overlay);
  }

  // Renderer paths: the menu as a blended texture over the whole output.
  void CopyOverlay() {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return;
    RenderOverlay(width, height);
    if (overlayTexture == nullptr || overlayTextureWidth != width ||
        overlayTextureHeight != height) {
      if (overlayTexture != nullptr) SDL_DestroyTexture(overlayTexture);
      overlayTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
      if (overlayTexture == nullptr) return;
      SDL_SetTextureBlendMode(overlayTexture, SDL_BLENDMODE_BLEND);
      overlayTextureWidth = width;
      overlayTextureHeight = height;
    }
    SDL_UpdateTexture(overlayTexture, nullptr, overlay.pixels.data(), width * 4);
    SDL_RenderCopy(renderer, overlayTexture, nullptr, nullptr);
  }

  // Draws the frame; `source` names the rows that changed since the last one drawn.
  void Draw(const FrameView& frame, RowSpan source) {
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
    if (menu.IsOpen()) {
      needsRedraw = true;
      source = RowSpan{0, frame.height};
    }
    if (windowSurface) {
      DrawIntoWindow(frame, source);
      return;
    }
    const PicturePlace place = Place(frame.width);
    // The renderer scales only sharp-bilinear; another monitor is drawn by the CPU scaler.
    if (gpu && scaler.Choice().kind == MonitorKind::Sharp) {
      if (!UploadSource(frame, source) || !DrawPrescaled(frame, place)) return;
    } else {
      if (!UploadScaled(frame, place, source)) return;
      CopyToPlace(picture, place);
    }
    if (menu.IsOpen()) CopyOverlay();
    SDL_RenderPresent(renderer);
    needsRedraw = false;
  }

  // The rows of `frame` that differ from the last frame drawn; all of them after a palette
  // change, none when it is the same picture.
  RowSpan ChangedSince(const FrameView& frame) const {
    if (lastFrame.pixels == nullptr || frame.width != lastFrame.width ||
        frame.height != lastFrame.height || !(frame.palette == lastFrame.palette)) {
      return RowSpan{0, frame.height};
    }
    const ChangedRowSpan changed =
        ChangedRows(lastPixels.data(), frame.pixels, frame.width, frame.height);
    return RowSpan{changed.first, changed.Count()};
  }

  void Remember(const FrameView& frame) {
    const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    if (lastFrame.width != frame.width || lastFrame.height != frame.height) needsRedraw = true;
    lastPixels.assign(frame.pixels, frame.pixels + count);
    lastFrame = frame;
    lastFrame.pixels = lastPixels.data();
  }

  void ChangeSpeed(SpeedClass speed) {
    SetSpeedClass(speed);
    speedChosen = speed;
    Notify(std::string("speed ") + SpeedClassName(speed));
  }

  void UpdateTitle() {
    SetTitle(window, WindowTitle(PlayerState{paused, recording.Current(), notice.Text()}));
  }

  void Notify(std::string text) {
    notice.Set(std::move(text));
    UpdateTitle();
  }

  void ExpireNotice() {
    if (notice.Expire()) UpdateTitle();
  }

  void TakeScreenshot() {
    if (lastFrame.pixels == nullptr) return;
    std::string path;
    std::string problem;
    if (screenshots.Take(lastFrame, path, problem)) {
      Notify(path);
    } else {
      Notify("screenshot failed: " + problem);
    }
  }

  void ToggleRecording() {
    const std::string message = recording.Toggle(lastEmulatedUs, CurrentMachine().refreshHz);
    if (message.empty()) {
      UpdateTitle();
    } else {
      Notify(message);
    }
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needsRedraw = true;
  }

  // The window's own keys; true when the key was one of them.
  bool WindowKey(const SDL_Keysym& keysym) {
    switch (WindowActionFor(keysym.sym, keysym.mod)) {
      case WindowAction::None:
        return false;
      case WindowAction::FullScreen:
        ToggleFullScreen();
        break;
      case WindowAction::Screenshot:
        TakeScreenshot();
        break;
      case WindowAction::Record:
        ToggleRecording();
        break;
      case WindowAction::Slower:
        ChangeSpeed(Slower(CurrentSpeedClass()));
        break;
      case WindowAction::Faster:
        ChangeSpeed(Faster(CurrentSpeedClass()));
        break;
      case WindowAction::Menu:
        if (menu.IsOpen()) {
          menu.Key(MenuKey::SwitchPage);
        } else {
          menu.Open(ItemMenu::Page::Items, currentStep);
        }
        needsRedraw = true;
        break;
      case WindowAction::Pause:
        paused = !paused;
        paceStarted = false;
        UpdateTitle();
        break;
    }
    return true;
  }

  // Ctrl+F5 and friends also come with the plain key of the combination as text; the text that
  // follows a window key is swallowed.
  bool swallowText = false;

  void Handle(const SDL_Event& event) {
    PcKey key;
    switch (event.type) {
      case SDL_QUIT:
        quitRequested = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) quitRequested = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          needsRedraw = true;
        }
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_MOVED) {
          NoteGeometry();
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        needsRedraw = true;
        break;
      case SDL_KEYDOWN:
        swallowText = false;
        if (menu.IsOpen() &&
            WindowActionFor(event.key.keysym.sym, event.key.keysym.mod) == WindowAction::None) {
          // While the menu is open every key is the menu's; none reaches the show.
          swallowText = true;
          MenuKeyDown(event.key.keysym.sym);
        } else if (WindowKey(event.key.keysym)) {
          swallowText = true;
        } else if (HostKeyToPcKey(event.key.keysym.sym, event.key.keysym.mod, key)) {
          PushKey(key);
        }
        break;
      case SDL_TEXTINPUT:
        if (!swallowText && !menu.IsOpen() && TextToPcKey(event.text.text, key)) PushKey(key);
        swallowText = false;
        break;
      case SDL_MOUSEMOTION:
        if (menu.IsOpen()) MenuPointer(event.motion.x, event.motion.y, false);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (menu.IsOpen() && event.button.button == SDL_BUTTON_LEFT) {
          MenuPointer(event.button.x, event.button.y, true);
        }
        break;
      case SDL_MOUSEWHEEL:
        if (menu.IsOpen()) {
          const int notches =
              event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
          MenuOutcome(menu.Wheel(notches));
        }
        break;
      default:
        break;
    }
  }

  void MenuOutcome(ItemMenu::Outcome outcome) {
    switch (outcome) {
      case ItemMenu::Outcome::Nothing:
        return;
      case ItemMenu::Outcome::Choose:
        chosenStep = menu.SelectedStep();
        // The show starts again, its time from zero: a recording ends here, whole.
        if (recording.Recording()) Notify(recording.Stop(lastEmulatedUs));
        break;
      case ItemMenu::Outcome::Redraw:
      case ItemMenu::Outcome::Close:
        break;
    }
    needsRedraw = true;
  }

  void MenuKeyDown(SDL_Keycode keycode) {
    MenuKey key{};
    switch (keycode) {
      case SDLK_UP:
      case SDLK_KP_8:
        key = MenuKey::Up;
        break;
      case SDLK_DOWN:
      case SDLK_KP_2:
        key = MenuKey::Down;
        break;
      case SDLK_PAGEUP:
        key = MenuKey::PageUp;
        break;
      case SDLK_PAGEDOWN:
        key = MenuKey::PageDown;
        break;
      case SDLK_HOME:
        key = MenuKey::Home;
        break;
      case SDLK_END:
        key = MenuKey::End;
        break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        key = MenuKey::Enter;
        break;
      case SDLK_ESCAPE:
        key = MenuKey::Escape;
        break;
      case SDLK_TAB:
        key = MenuKey::SwitchPage;
        break;
      default:
        return;
    }
    MenuOutcome(menu.Key(key));
  }

  // Pointer positions come in window coordinates; the overlay has the output's pixels, which a
  // high-density display makes more.
  void MenuPointer(int x, int y, bool click) {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    const int scaleX = windowWidth > 0 ? std::max(1, overlay.width / windowWidth) : 1;
    const int scaleY = windowHeight > 0 ? std::max(1, overlay.height / windowHeight) : 1;
    MenuOutcome(menu.Pointer(x * scaleX, y * scaleY, click));
  }

  // While the menu is open the show's time stands still, as when paused.
  void WaitWhileMenuOpen() {
    if (!menu.IsOpen()) return;
    RedrawIfNeeded();
    while (menu.IsOpen() && !QuitNow()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) != 0) Handle(event);
      ExpireNotice();
      RedrawIfNeeded();
    }
    paceStarted = false;
    RedrawIfNeeded();
  }

  void PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Handle(event);
  }

  void RedrawIfNeeded() {
    if (needsRedraw && lastFrame.pixels != nullptr) Draw(lastFrame, RowSpan{0, lastFrame.height});
  }

  // While paused, the show's time stands still; the window still answers.
  void WaitWhilePaused() {
    while (paused && !QuitNow()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) != 0) Handle(event);
      ExpireNotice();
      RedrawIfNeeded();
    }
  }
};

namespace {

// Whether the middle of a remembered window lies on one of the displays there are now: a place
// kept from a monitor that is gone would open the window where nobody sees it.
bool OnSomeDisplay(const WindowGeometry& geometry) {
  const int middleX = geometry.x + geometry.width / 2;
  const int middleY = geometry.y + geometry.height / 2;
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

// SDL falls back to drivers that draw into memory when there is no display at all; the show must
// then refuse to start rather than play to nobody.
bool ShowsAPicture(const char* driver) {
  if (driver == nullptr) return false;
  const std::string name(driver);
  return name != "offscreen" && name != "dummy" && name != "evdev";
}

}  // namespace

SdlDisplay::SdlDisplay() : impl_(std::make_unique<Impl>()) {}

SdlDisplay::~SdlDisplay() {
  Close();
}

bool SdlDisplay::Open() {
  Impl& d = *impl_;
  if (d.window != nullptr) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  d.videoStarted = true;
  if (!ShowsAPicture(SDL_GetCurrentVideoDriver())) {
    d.Destroy();
    return false;
  }
  // The window stays hidden until graphics starts, so a start-up refusal leaves only the terminal.
  const WindowGeometry& start = d.geometry;
  const bool placed = start.placed && OnSomeDisplay(start);
  d.window = SDL_CreateWindow("Lumo", placed ? start.x : static_cast<int>(SDL_WINDOWPOS_CENTERED),
                              placed ? start.y : static_cast<int>(SDL_WINDOWPOS_CENTERED),
                              start.width, start.height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN |
                                  (start.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (d.window == nullptr) {
    d.Destroy();
    return false;
  }
  if (!d.CreateRenderer()) {
    d.Destroy();
    return false;
  }
  SDL_StartTextInput();
  quitSignal = 0;
  d.quitRequested = false;
  d.InstallSignals();
  if (d.renderer != nullptr) {
    SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
    SDL_RenderClear(d.renderer);
    SDL_RenderPresent(d.renderer);
  }
  return true;
}

void SdlDisplay::SetFullscreen(bool on) {
  impl_->geometry.fullscreen = on;
}

void SdlDisplay::SetWindowGeometry(const WindowGeometry& geometry) {
  impl_->geometry = geometry;
}

WindowGeometry SdlDisplay::Geometry() const {
  impl_->NoteGeometry();
  return impl_->geometry;
}

std::optional<SpeedClass> SdlDisplay::SpeedChosen() const {
  return impl_->speedChosen;
}

void SdlDisplay::Present(const FrameView& frame, uint64_t emulatedUs) {
  Impl& d = *impl_;
  if ((d.renderer == nullptr && !d.windowSurface) || frame.pixels == nullptr || !GraphicsActive()) {
    return;
  }
  d.lastEmulatedUs = emulatedUs;
  const std::string stopped = d.recording.OnRetrace(frame, emulatedUs);
  if (!stopped.empty()) d.Notify(stopped);
  if ((SDL_GetWindowFlags(d.window) & SDL_WINDOW_HIDDEN) != 0) {
    SDL_ShowWindow(d.window);
    d.needsRedraw = true;
  }
  const RowSpan changed = d.ChangedSince(frame);
  if (!d.needsRedraw && changed.count == 0) return;
  d.Remember(frame);
  d.Draw(d.lastFrame, changed);
}

void SdlDisplay::CollectKeys(uint64_t /*emulatedUs*/) {
  Impl& d = *impl_;
  if (d.window == nullptr) return;
  d.PollEvents();
  d.ExpireNotice();
  d.WaitWhileMenuOpen();
  d.WaitWhilePaused();
  d.RedrawIfNeeded();
  // Leaving takes the Esc path: an Esc is put in front of the show at every retrace until it
  // reaches a key check that quits.
  if (d.QuitNow()) PushKey(keys::kEsc);
}

void SdlDisplay::WaitFor(uint64_t emulatedUs) {
  Impl& d = *impl_;
  if (d.window == nullptr || d.QuitNow()) return;
  const auto now = HostClock::now();
  if (!d.paceStarted) {
    d.paceStarted = true;
    d.paceHostStart = now;
    d.paceEmulatedStartUs = emulatedUs;
    return;
  }
  const auto due = d.paceHostStart + std::chrono::microseconds(emulatedUs - d.paceEmulatedStartUs);
  if (now > due + kMaxLag) {
    // The host could not keep up (or the show was paused): run on from here.
    d.paceHostStart = now;
    d.paceEmulatedStartUs = emulatedUs;
    return;
  }
  if (due > now) std::this_thread::sleep_for(std::min<HostClock::duration>(due - now, kMaxSleep));
}

void SdlDisplay::Close() {
  impl_->Destroy();
}

bool SdlDisplay::QuitRequested() const {
  return impl_->QuitNow();
}

void SdlDisplay::SetMonitor(const MonitorChoice& monitor) {
  if (monitor == impl_->scaler.Choice()) return;
  impl_->scaler.Choose(monitor);
  impl_->recording.SetMonitor(monitor);
  impl_->needsRedraw = true;
}

void SdlDisplay::SetCaptureDirectory(std::string directory) {
  SetCaptureDirectories(directory, directory);
}

void SdlDisplay::SetCaptureDirectories(std::string pictures, const std::string& videos) {
  impl_->recording.SetDirectory(videos);
  impl_->screenshots.SetDirectory(std::move(pictures));
}

const std::string& SdlDisplay::LastScreenshot() const {
  return impl_->screenshots.Last();
}

void SdlDisplay::SetWindowSize(int width, int height) {
  Impl& d = *impl_;
  if (d.window == nullptr) return;
  SDL_SetWindowFullscreen(d.window, 0);
  SDL_SetWindowSize(d.window, width, height);
  d.needsRedraw = true;
}

void SdlDisplay::SetMenuEntries(std::vector<MenuEntry> entries) {
  impl_->menu.SetEntries(std::move(entries));
}

void SdlDisplay::SetCurrentItem(int step) {
  impl_->currentStep = step;
}

std::optional<int> SdlDisplay::TakeChosenItem() {
  return std::exchange(impl_->chosenStep, std::nullopt);
}

bool SdlDisplay::MenuOpen() const {
  return impl_->menu.IsOpen();
}

bool SdlDisplay::ScalesOnGpu() const {
  return impl_->gpu;
}

bool SdlDisplay::ReadWindow(std::vector<uint32_t>& pixels, int& width, int& height) const {
  if (impl_->windowSurface) {
    SDL_Surface* surface = SDL_GetWindowSurface(impl_->window);
    if (surface == nullptr) return false;
    width = surface->w;
    height = surface->h;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                  static_cast<const uint8_t*>(surface->pixels) +
                      static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
                  static_cast<size_t>(width) * 4);
    }
    return true;
  }
  SDL_Renderer* renderer = impl_->renderer;
  if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
    return false;
  }
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                              width * 4) == 0;
}

}  // namespace lumo
