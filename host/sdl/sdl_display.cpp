// The SDL2 player: the window and its life, the events it answers (the window's own keys, the
// show's keys, the item menu's input), pause, speed, screenshots, recordings and the notices the
// title tells. Drawing is the presenter's (sdl_presenter.h), the menu's input its controller's
// (sdl_menu_control.h), keeping time the pacer's (sdl_pacing.h) and the quit signals
// sdl_signals.h's.
#include "host/sdl/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/sdl/item_menu.h"
#include "host/sdl/sdl_desktop.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_menu_control.h"
#include "host/sdl/sdl_pacing.h"
#include "host/sdl/sdl_presenter.h"
#include "host/sdl/sdl_recording.h"
#include "host/sdl/sdl_screenshot.h"
#include "host/sdl/sdl_signals.h"
#include "host/sdl/sdl_title.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/keys.h"
#include "pc/machine.h"

namespace lumo {

namespace {

constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 720;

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

struct SdlDisplay::Impl {
  SDL_Window* window = nullptr;
  bool videoStarted = false;
  WindowGeometry geometry{kInitialWidth, kInitialHeight, 0, 0, false, false};
  std::optional<SpeedClass> speedChosen;
  std::optional<std::string> machineChosen;  // on the settings page; the next run plays on it
  std::optional<std::string> monitorChosen;
  bool quitRequested = false;
  bool paused = false;
  // Asked once to be mapped; SDL's flags say when it is, and after that only the viewer and the
  // desktop hide it.
  bool mapAsked = false;
  bool covered = false;  // other windows cover it wholly
  uint64_t keysForTheShow = 0;
  std::vector<std::string> warning;  // the card still to show before the first picture
  bool warningShown = false;
  PointerHider pointer;

  SdlPresenter presenter;
  SdlPacer pacer;
  QuitSignals signals;
  ItemMenuControl menu;  // Ctrl+F6

  Screenshots screenshots;     // Ctrl+F5
  RecordingControl recording;  // Ctrl+F7
  uint64_t lastEmulatedUs = 0;

  Notice notice;

  bool QuitNow() const { return quitRequested || QuitSignals::Raised(); }

  // The window's size and place while it is not full screen, and whether it is, kept up to date
  // so that they can be remembered after the window is gone.
  void NoteGeometry() {
    if (window == nullptr) return;
    const uint32_t flags = SDL_GetWindowFlags(window);
    geometry.fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (geometry.fullscreen || (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return;
    SDL_GetWindowSize(window, &geometry.width, &geometry.height);
    const SDL_Point frame = FramePlace(window);
    geometry.x = frame.x;
    geometry.y = frame.y;
    geometry.placed = true;
  }

  void Destroy() {
    NoteGeometry();
    // Closing the window finishes a recording; where it went is told, as the title would have.
    const std::string finished = recording.Stop(lastEmulatedUs);
    if (finished.rfind("saved ", 0) == 0)
      std::fprintf(stderr, "lumo: recording %s\n", finished.c_str());
    presenter.Destroy();
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
    mapAsked = false;
    covered = false;
    if (videoStarted) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      // The last subsystem gone, SDL_Quit also drops the session-bus connection video opened.
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    videoStarted = false;
    signals.Restore();
  }

  void ChangeSpeed(SpeedClass speed) {
    SetSpeedClass(speed);
    speedChosen = speed;
    MarkSettings();
    Notify(std::string("speed ") + SpeedClassName(speed));
  }

  void ChangeMonitor(const MonitorChoice& monitor) {
    MonitorScaler& scaler = presenter.Scaler();
    if (monitor == scaler.Choice()) return;
    scaler.Choose(monitor);
    recording.SetMonitor(monitor);
    screenshots.SetMonitor(monitor);
    MarkSettings();
    presenter.Invalidate();
  }

  // The settings page marks the values in force: a machine chosen there before the show has
  // started on it, the speed and the monitor of now.
  void MarkSettings() {
    ItemMenu& page = menu.Menu();
    page.MarkSetting(SettingKind::Machine, machineChosen.value_or(CurrentMachine().name));
    page.MarkSetting(SettingKind::Speed, SpeedClassName(CurrentSpeedClass()));
    page.MarkSetting(SettingKind::Monitor, MonitorName(presenter.Scaler().Choice()));
  }

  // A value chosen on the settings page: speed and monitor at once; a machine for the show's next
  // run, which the menu control has asked for, so a recording ends here as at a jump. The monitor
  // follows the machine's adapter.
  void ApplySetting(const ChosenSetting& chosen) {
    SpeedClass speed{};
    const MachineProfile* machine = FindMachine(
        chosen.kind == SettingKind::Machine ? chosen.value : machineChosen.value_or(""));
    const int16_t driver =
        machine != nullptr ? machine->detectedDriver : CurrentMachine().detectedDriver;
    switch (chosen.kind) {
      case SettingKind::Speed:
        if (ParseSpeedClass(chosen.value, speed)) ChangeSpeed(speed);
        return;
      case SettingKind::Monitor:
        if (const std::optional<MonitorChoice> monitor = MonitorNamed(chosen.value, driver)) {
          monitorChosen = chosen.value;
          ChangeMonitor(*monitor);
          Notify("monitor " + chosen.value);
        }
        return;
      case SettingKind::Machine:
        if (machine == nullptr) return;
        machineChosen = chosen.value;
        if (recording.Recording()) Notify(recording.Stop(lastEmulatedUs));
        if (const std::optional<MonitorChoice> monitor =
                MonitorNamed(MonitorName(presenter.Scaler().Choice()), driver)) {
          ChangeMonitor(*monitor);
        }
        MarkSettings();
        return;
    }
  }

  void UpdateTitle() {
    SetTitle(window, WindowTitle(PlayerState{paused, recording.Current(), notice.Text()}));
    presenter.Notices().SetRecording(recording.Recording());
  }

  // Tells the viewer, in the title and over the picture; the picture's words name what was saved,
  // since there they stand alone.
  void Notify(std::string text) {
    constexpr std::string_view kSaved = "saved ";
    presenter.Notices().Say(
        text.rfind(kSaved, 0) == 0 ? "recording saved as " + text.substr(kSaved.size()) : text);
    notice.Set(std::move(text));
    UpdateTitle();
  }

  // How long a wait for the viewer lasts at most: short while a notice fades, so it fades
  // smoothly while the show stands still.
  int WaitMs() const {
    return presenter.Notices().Changing(PictureNotices::Clock::now()) ? 30 : 100;
  }

  void ExpireNotice() {
    if (notice.Expire()) UpdateTitle();
  }

  void TakeScreenshot() {
    const FrameView& lastFrame = presenter.LastFrame();
    if (lastFrame.pixels == nullptr) {
      Notify("screenshot failed: nothing shown yet");
      return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const int shownHeight = PlacePicture(width, height, lastFrame.width).height;
    if (const Result<std::string> saved = screenshots.Take(lastFrame, shownHeight); saved) {
      notice.Set(*saved);
      presenter.Notices().Say("screenshot saved as " + *saved);
      UpdateTitle();
    } else {
      Notify("screenshot failed: " + saved.error());
    }
  }

  void ToggleRecording() {
    const std::string message = recording.Toggle(lastEmulatedUs, CurrentMachine().refreshHz);
    if (message.empty()) {
      presenter.Notices().Say("recording to " + recording.Current());
      UpdateTitle();
    } else {
      Notify(message);
    }
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presenter.Invalidate();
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
        MarkSettings();
        menu.OpenOrSwitchPage();
        presenter.Invalidate();
        break;
      case WindowAction::Pause:
        paused = !paused;
        pacer.Restart();
        presenter.Notices().Say(paused ? "paused" : "");
        UpdateTitle();
        break;
    }
    return true;
  }

  // Ctrl+F5 and friends also come with the plain key of the combination as text; the text that
  // follows a window key is swallowed.
  bool swallowText = false;

  // The warning card, in the window shown for it, until a key other than the window's: that key
  // is the card's (Esc leaves), never the show's. The window's own keys still work.
  void ShowWarning() {
    const std::vector<std::string> lines = std::move(warning);
    warning.clear();
    warningShown = true;
    MapWindow(window);
    mapAsked = true;
    presenter.ShowCard(lines);
    while (!QuitNow()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 250) == 0) continue;
      // A modifier alone is no key yet: it may be the start of a window key.
      if (event.type == SDL_KEYDOWN && !IsModifierKey(event.key.keysym.sym) &&
          WindowActionFor(event.key.keysym.sym, event.key.keysym.mod) == WindowAction::None) {
        if (event.key.keysym.sym == SDLK_ESCAPE) quitRequested = true;
        swallowText = true;
        break;
      }
      Handle(event);
      presenter.ShowCard(lines);
    }
    pacer.Restart();
    presenter.Invalidate();
  }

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
          presenter.Invalidate();
        }
        // Something of it is to be drawn, so it is seen: a report of being covered that a change
        // of mapping (full screen, say) never took back must not leave the show standing for good.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SHOWN) {
          covered = false;
        }
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_MOVED) {
          NoteGeometry();
        }
        break;
      case SDL_SYSWMEVENT:
        if (const std::optional<bool> now = CoveringFrom(event)) {
          covered = *now;
          if (!covered) presenter.Invalidate();
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        presenter.Invalidate();
        break;
      case SDL_KEYDOWN:
        swallowText = false;
        if (const std::optional<ItemMenu::Outcome> outcome = TakeForMenu(event)) {
          swallowText = true;
          MenuOutcome(*outcome);
        } else if (WindowKey(event.key.keysym)) {
          swallowText = true;
        } else if (paused) {
          // Paused, the show hears nothing: a key is dropped, not kept for later, and Esc leaves
          // at once, as the close button does.
          swallowText = true;
          if (event.key.keysym.sym == SDLK_ESCAPE) quitRequested = true;
        } else if (HostKeyToPcKey(event.key.keysym.sym, event.key.keysym.mod, key)) {
          PushKey(key);
          ++keysForTheShow;
        }
        break;
      case SDL_TEXTINPUT:
        if (!swallowText && !menu.IsOpen() && !paused && TextToPcKey(event.text.text, key)) {
          PushKey(key);
          ++keysForTheShow;
        }
        swallowText = false;
        break;
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEWHEEL:
        if (event.type == SDL_MOUSEMOTION) pointer.Moved();
        if (const std::optional<ItemMenu::Outcome> outcome = TakeForMenu(event)) {
          MenuOutcome(*outcome);
        }
        break;
      default:
        break;
    }
  }

  // What the menu's answer does to the window.
  void MenuOutcome(ItemMenu::Outcome outcome) {
    if (outcome == ItemMenu::Outcome::Nothing) return;
    // The show starts again, its time from zero: a recording ends here, whole.
    if (outcome == ItemMenu::Outcome::Choose && recording.Recording()) {
      Notify(recording.Stop(lastEmulatedUs));
    }
    if (const std::optional<ChosenSetting> chosen = menu.TakeSetting()) ApplySetting(*chosen);
    presenter.Invalidate();
  }

  std::optional<ItemMenu::Outcome> TakeForMenu(const SDL_Event& event) {
    return menu.Take(event, window, presenter.OverlayWidth(), presenter.OverlayHeight());
  }

  // While the menu is open the show's time stands still, as when paused.
  void WaitWhileMenuOpen() {
    if (!menu.IsOpen()) return;
    RedrawIfNeeded();
    while (menu.IsOpen() && !QuitNow()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, WaitMs()) != 0) Handle(event);
      ExpireNotice();
      RedrawIfNeeded();
    }
    pacer.Restart();
    RedrawIfNeeded();
  }

  void PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Handle(event);
    pointer.Update(geometry.fullscreen, menu.IsOpen());
  }

  // Not mapped yet, minimised, hidden by the desktop or wholly covered, nobody sees the show:
  // nothing is drawn, and the show stands still, as a video player's does, until it is seen again;
  // a recording runs on unseen.
  bool Unseen() const {
    return mapAsked && (covered || (SDL_GetWindowFlags(window) &
                                    (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0);
  }

  // A key for the show ends the wait too: whoever typed it is there, and Esc must quit.
  void WaitWhileUnseen() {
    if (!Unseen() || recording.Recording()) return;
    const uint64_t keysBefore = keysForTheShow;
    while (Unseen() && !recording.Recording() && !QuitNow() && !menu.HasChoice() &&
           keysForTheShow == keysBefore) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 250) != 0) Handle(event);
      ExpireNotice();
    }
    pacer.Restart();
    presenter.Invalidate();
  }

  void RedrawIfNeeded() { presenter.RedrawIfNeeded(menu.Menu()); }

  // While paused, the show's time stands still; the window still answers. A choice in the menu
  // ends the wait, so the chosen item's first picture is shown, and it stands paused there.
  void WaitWhilePaused() {
    while (paused && !QuitNow() && !menu.HasChoice()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, WaitMs()) != 0) Handle(event);
      ExpireNotice();
      RedrawIfNeeded();
    }
  }
};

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
  if (!SomeDisplayNamed()) return false;
  NameWindowForDesktop();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  d.videoStarted = true;
  if (!ShowsAPicture(SDL_GetCurrentVideoDriver())) {
    d.Destroy();
    return false;
  }
  // The window stays hidden until graphics starts, so a start-up refusal leaves only the terminal.
  const WindowGeometry& start = d.geometry;
  const bool placed = start.placed && OnSomeDisplay(start.x, start.y, start.width, start.height);
  d.window = SDL_CreateWindow("Lumo", placed ? start.x : static_cast<int>(SDL_WINDOWPOS_CENTERED),
                              placed ? start.y : static_cast<int>(SDL_WINDOWPOS_CENTERED),
                              start.width, start.height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI |
                                  (start.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (d.window == nullptr) {
    d.Destroy();
    return false;
  }
  SDL_SetWindowMinimumSize(d.window, kMinimumWindowWidth, kMinimumWindowHeight);
  if (!d.presenter.Attach(d.window)) {
    d.Destroy();
    return false;
  }
  // After the renderer: trying OpenGL makes SDL create the X window anew.
  SetWindowIcon(d.window);
  WatchCovering(d.window);
  SDL_StartTextInput();
  d.quitRequested = false;
  d.signals.Install();
  d.presenter.ClearToBlack();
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
  if (!d.presenter.Attached() || frame.pixels == nullptr || !GraphicsActive()) return;
  d.lastEmulatedUs = emulatedUs;
  const std::string stopped = d.recording.OnRetrace(frame, emulatedUs);
  if (!stopped.empty()) d.Notify(stopped);
  if (!d.warning.empty()) {
    d.ShowWarning();
    if (d.QuitNow()) return;
  }
  // Shown once, at the first picture: a window the viewer minimised stays so. Until the window
  // system reports it mapped it is unseen, and the show waits for that report with the window
  // answering.
  if (!d.mapAsked) {
    MapWindow(d.window);
    d.mapAsked = true;
    d.presenter.Invalidate();
  }
  if (d.Unseen()) return;
  d.presenter.Show(frame, d.menu.Menu());
}

void SdlDisplay::CollectKeys(uint64_t /*emulatedUs*/) {
  Impl& d = *impl_;
  if (d.window == nullptr) return;
  d.PollEvents();
  d.ExpireNotice();
  d.WaitWhileUnseen();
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
  d.pacer.WaitFor(emulatedUs);
}

void SdlDisplay::Close() {
  impl_->Destroy();
}

void SdlDisplay::SetWarning(std::vector<std::string> lines) {
  impl_->warning = std::move(lines);
}

bool SdlDisplay::WarningShown() const {
  return impl_->warningShown;
}

bool SdlDisplay::QuitRequested() const {
  return impl_->QuitNow();
}

void SdlDisplay::SetMonitor(const MonitorChoice& monitor) {
  impl_->ChangeMonitor(monitor);
}

std::optional<std::string> SdlDisplay::MachineChosen() const {
  return impl_->machineChosen;
}

std::optional<std::string> SdlDisplay::MonitorChosen() const {
  return impl_->monitorChosen;
}

void SdlDisplay::SetSettingChoices(std::vector<SettingGroup> groups) {
  impl_->menu.SetSettings(std::move(groups));
  impl_->MarkSettings();
}

void SdlDisplay::SetCaptureDirectory(std::string directory) {
  SetCaptureDirectories(directory, directory);
}

void SdlDisplay::SetCaptureDirectories(std::string pictures, const std::string& videos) {
  // A player killed while it wrote left its claims and temporaries; they go before new ones come.
  ClearDeadCaptures(pictures);
  if (videos != pictures) ClearDeadCaptures(videos);
  impl_->recording.SetDirectory(videos);
  impl_->screenshots.SetDirectory(std::move(pictures));
}

void SdlDisplay::SetScreenshotShape(ScreenshotShape shape) {
  impl_->screenshots.SetShape(shape);
}

const std::string& SdlDisplay::LastScreenshot() const {
  return impl_->screenshots.Last();
}

void SdlDisplay::SetWindowSize(int width, int height) {
  Impl& d = *impl_;
  if (d.window == nullptr) return;
  SDL_SetWindowFullscreen(d.window, 0);
  SDL_SetWindowSize(d.window, width, height);
  d.presenter.Invalidate();
}

void SdlDisplay::SetMenuEntries(std::vector<MenuEntry> entries) {
  impl_->menu.SetEntries(std::move(entries));
}

void SdlDisplay::SetCurrentItem(int step) {
  impl_->menu.SetCurrentStep(step);
}

std::optional<int> SdlDisplay::TakeChosenItem() {
  return impl_->menu.TakeChosen();
}

bool SdlDisplay::MenuOpen() const {
  return impl_->menu.IsOpen();
}

bool SdlDisplay::ScalesOnGpu() const {
  return impl_->presenter.ScalesOnGpu();
}

bool SdlDisplay::ReadWindow(std::vector<uint32_t>& pixels, int& width, int& height) const {
  return impl_->presenter.ReadWindow(pixels, width, height);
}

}  // namespace lumo
