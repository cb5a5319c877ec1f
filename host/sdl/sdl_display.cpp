// The SDL2 player. Each retrace the visible page is expanded through the palette straight into a
// streaming texture the size of the picture's letterboxed 4:3 place in the window, scaled
// sharp-bilinear on the way (as if scaled up by whole pixels, then smoothly to the place): edges
// stay sharp, rows even, and the renderer only copies the texture without scaling it. An unchanged
// frame is not drawn again, and the back end sleeps until the host clock reaches the emulated time,
// so a show waiting for a key costs almost no CPU.
#include "host/sdl/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/png_image.h"
#include "host/video/player_recorder.h"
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

// Extended keys: the BIOS delivers them as 0 followed by their scan code.
struct ExtendedKey {
  SDL_Keycode keycode;
  PcKey key;
};
constexpr std::array<ExtendedKey, 20> kExtendedKeys = {{
    {SDLK_UP, keys::kUp},
    {SDLK_DOWN, keys::kDown},
    {SDLK_LEFT, keys::kLeft},
    {SDLK_RIGHT, keys::kRight},
    {SDLK_HOME, keys::kHome},
    {SDLK_END, keys::kEnd},
    {SDLK_PAGEUP, keys::kPageUp},
    {SDLK_PAGEDOWN, keys::kPageDown},
    {SDLK_INSERT, keys::kInsert},
    {SDLK_DELETE, keys::kDelete},
    {SDLK_F1, keys::FunctionKey(1)},
    {SDLK_F2, keys::FunctionKey(2)},
    {SDLK_F3, keys::FunctionKey(3)},
    {SDLK_F4, keys::FunctionKey(4)},
    {SDLK_F5, keys::FunctionKey(5)},
    {SDLK_F6, keys::FunctionKey(6)},
    {SDLK_F7, keys::FunctionKey(7)},
    {SDLK_F8, keys::FunctionKey(8)},
    {SDLK_F9, keys::FunctionKey(9)},
    {SDLK_F10, keys::FunctionKey(10)},
}};

SpeedClass Slower(SpeedClass speed) {
  return speed == SpeedClass::Pc8088 ? speed : static_cast<SpeedClass>(static_cast<int>(speed) - 1);
}

SpeedClass Faster(SpeedClass speed) {
  return speed == SpeedClass::Pc486 ? speed : static_cast<SpeedClass>(static_cast<int>(speed) + 1);
}

}  // namespace

bool HostKeyToPcKey(int32_t keycode, uint16_t modifiers, PcKey& key) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  for (const ExtendedKey& extended : kExtendedKeys) {
    if (extended.keycode == keycode) {
      key = extended.key;
      return true;
    }
  }
  if (alt) return false;
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      key = keys::kEnter;
      return true;
    case SDLK_ESCAPE:
      key = keys::kEsc;
      return true;
    case SDLK_BACKSPACE:
      key = keys::kBackspace;
      return true;
    case SDLK_TAB:
      key = keys::kTab;
      return true;
    default:
      break;
  }
  if (ctrl && keycode >= SDLK_a && keycode <= SDLK_z) {
    key = keys::ControlKey(static_cast<char>('a' + (keycode - SDLK_a)));
    return true;
  }
  // Printable characters come as text input, which knows the keyboard layout.
  return false;
}

bool TextToPcKey(const char* text, PcKey& key) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 32 || first > 126 || text[1] != '\0') return false;
  key = PcKey{first, 0};
  return true;
}

struct SdlDisplay::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;  // the picture already scaled to its place in the window
  int pictureWidth = 0;
  int pictureHeight = 0;
  SharpBilinearScaler scaler;
  bool videoStarted = false;
  bool quitRequested = false;
  bool paused = false;
  bool needsRedraw = true;

  std::vector<uint8_t> lastPixels;
  FrameView lastFrame;

  bool paceStarted = false;
  HostClock::time_point paceHostStart;
  uint64_t paceEmulatedStartUs = 0;

  std::string captureDirectory = "capture";
  PlayerRecorder recorder;  // Ctrl+F7
  uint64_t lastEmulatedUs = 0;
  std::string lastScreenshot;
  int nextScreenshot = 0;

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

  void Destroy() {
    recorder.Stop(lastEmulatedUs);
    if (picture != nullptr) SDL_DestroyTexture(picture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    picture = nullptr;
    renderer = nullptr;
    window = nullptr;
    pictureWidth = pictureHeight = 0;
    if (videoStarted) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      // The last subsystem gone, SDL_Quit also drops the session-bus connection video opened.
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    videoStarted = false;
    RestoreSignals();
  }

  // The picture's place in the window: 4:3, centred, and a whole number of rows per pixel row
  // when the window is tall enough for that.
  SDL_Rect PictureRect(int height) const {
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    int h = std::min(outH, outW * 3 / 4);
    if (height > 0 && h >= height) h = h / height * height;
    const int w = std::min(outW, h * 4 / 3);
    return SDL_Rect{(outW - w) / 2, (outH - h) / 2, std::max(1, w), std::max(1, h)};
  }

  bool EnsurePicture(int width, int height) {
    if (picture != nullptr && pictureWidth == width && pictureHeight == height) return true;
    if (picture != nullptr) SDL_DestroyTexture(picture);
    picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
    if (picture == nullptr) return false;
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    pictureWidth = width;
    pictureHeight = height;
    return true;
  }

  void Draw(const FrameView& frame) {
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
    const SDL_Rect place = PictureRect(frame.height);
    if (!EnsurePicture(place.w, place.h)) return;
    scaler.Resize(frame.width, frame.height, place.w, place.h);
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture, nullptr, &texels, &pitch) != 0) return;
    scaler.Scale(frame, static_cast<uint32_t*>(texels), static_cast<size_t>(pitch) / 4);
    SDL_UnlockTexture(picture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, picture, nullptr, &place);
    SDL_RenderPresent(renderer);
    needsRedraw = false;
  }

  void Remember(const FrameView& frame) {
    const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    lastPixels.assign(frame.pixels, frame.pixels + count);
    lastFrame = frame;
    lastFrame.pixels = lastPixels.data();
  }

  bool SameAsLast(const FrameView& frame) const {
    if (lastFrame.pixels == nullptr || frame.width != lastFrame.width ||
        frame.height != lastFrame.height || !(frame.palette == lastFrame.palette)) {
      return false;
    }
    const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    return std::memcmp(frame.pixels, lastPixels.data(), count) == 0;
  }

  void TakeScreenshot() {
    if (lastFrame.pixels == nullptr) return;
    std::error_code error;
    std::filesystem::create_directories(captureDirectory, error);
    for (; nextScreenshot <= 9999; ++nextScreenshot) {
      char name[32];
      std::snprintf(name, sizeof name, "lumo%04d.png", nextScreenshot);
      const std::filesystem::path path = std::filesystem::path(captureDirectory) / name;
      if (std::filesystem::exists(path, error)) continue;
      if (WritePng(path.string(), lastFrame)) lastScreenshot = path.string();
      ++nextScreenshot;
      return;
    }
  }

  void ToggleRecording() {
    std::string problem;
    if (!recorder.Toggle(lastEmulatedUs, CurrentMachine().refreshHz, problem)) {
      std::fprintf(stderr, "lumo: recording: %s\n", problem.c_str());
    }
    SDL_SetWindowTitle(window, recorder.Title().c_str());
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needsRedraw = true;
  }

  // The window's own keys; true when the key was one of them.
  bool WindowKey(const SDL_Keysym& keysym) {
    const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    if (alt && (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER)) {
      ToggleFullScreen();
    } else if (ctrl && keysym.sym == SDLK_F5) {
      TakeScreenshot();
    } else if (ctrl && keysym.sym == SDLK_F7) {
      ToggleRecording();
    } else if (ctrl && keysym.sym == SDLK_F11) {
      SetSpeedClass(Slower(CurrentSpeedClass()));
    } else if (ctrl && keysym.sym == SDLK_F12) {
      SetSpeedClass(Faster(CurrentSpeedClass()));
    } else if (alt && keysym.sym == SDLK_PAUSE) {
      paused = !paused;
      paceStarted = false;
    } else {
      return false;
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
        break;
      case SDL_KEYDOWN:
        swallowText = false;
        if (WindowKey(event.key.keysym)) {
          swallowText = true;
        } else if (HostKeyToPcKey(event.key.keysym.sym, event.key.keysym.mod, key)) {
          PushKey(key);
        }
        break;
      case SDL_TEXTINPUT:
        if (!swallowText && TextToPcKey(event.text.text, key)) PushKey(key);
        swallowText = false;
        break;
      default:
        break;
    }
  }

  void PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Handle(event);
  }

  void RedrawIfNeeded() {
    if (needsRedraw && lastFrame.pixels != nullptr) Draw(lastFrame);
  }

  // While paused, the show's time stands still; the window still answers.
  void WaitWhilePaused() {
    while (paused && !QuitNow()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) != 0) Handle(event);
      RedrawIfNeeded();
    }
  }
};

namespace {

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
  d.window = SDL_CreateWindow("Lumo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kInitialWidth,
                              kInitialHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (d.window == nullptr) {
    d.Destroy();
    return false;
  }
  // The picture arrives already scaled, so the renderer only copies it: the software renderer
  // straight into the window's shared-memory framebuffer costs least, and far less than a GL
  // renderer on a software rasteriser (as under Xvfb). The environment may still choose another.
  d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
  if (d.renderer == nullptr) d.renderer = SDL_CreateRenderer(d.window, -1, 0);
  if (d.renderer == nullptr) {
    d.Destroy();
    return false;
  }
  SDL_StartTextInput();
  quitSignal = 0;
  d.quitRequested = false;
  d.InstallSignals();
  SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
  SDL_RenderClear(d.renderer);
  SDL_RenderPresent(d.renderer);
  return true;
}

void SdlDisplay::Present(const FrameView& frame, uint64_t emulatedUs) {
  Impl& d = *impl_;
  if (d.renderer == nullptr || frame.pixels == nullptr || !GraphicsActive()) return;
  d.lastEmulatedUs = emulatedUs;
  d.recorder.OnRetrace(frame, emulatedUs);
  if ((SDL_GetWindowFlags(d.window) & SDL_WINDOW_HIDDEN) != 0) {
    SDL_ShowWindow(d.window);
    d.needsRedraw = true;
  }
  if (!d.needsRedraw && d.SameAsLast(frame)) return;
  d.Remember(frame);
  d.Draw(d.lastFrame);
}

void SdlDisplay::CollectKeys(uint64_t /*emulatedUs*/) {
  Impl& d = *impl_;
  if (d.window == nullptr) return;
  d.PollEvents();
  d.WaitWhilePaused();
  d.RedrawIfNeeded();
  // Leaving takes the Esc path: an Esc is put in front of the show at every retrace until it
  // reaches a key check that quits.
  if (d.QuitNow()) PushKey(PcKey{kEscKey, 0x01});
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

void SdlDisplay::SetCaptureDirectory(std::string directory) {
  impl_->recorder.SetDirectory(directory);
  impl_->captureDirectory = std::move(directory);
}

const std::string& SdlDisplay::LastScreenshot() const {
  return impl_->lastScreenshot;
}

}  // namespace lumo
