// The browser's back end. The page script (web/lumo_page.js) owns the canvas, the buttons and the
// PNG writer; this file talks to it through a few EM_JS calls and takes the keyboard through
// emscripten's html5 callbacks. The clock's wait at a retrace is where the browser gets its turn:
// under ASYNCIFY emscripten_sleep unwinds the whole show to the event loop and rewinds it later,
// so the show stays one blocking loop as on the PC.
#include "host/web/web_display.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "host/changed_rows.h"
#include "kernel/graphics.h"
#include "pc/clock.h"

namespace lumo {

// clang-format off
EM_JS(void, LumoPageDraw, (const uint8_t* pixels, int width, int height, const uint8_t* palette,
                           int graphics, int top, int bottom), {
  LumoPage.draw(HEAPU8.subarray(pixels + top * width, pixels + bottom * width), width, height,
                HEAPU8.slice(palette, palette + 16), graphics !== 0, top, bottom);
});
EM_JS(void, LumoPageForwarding, (int forwarding), {
  LumoPage.forwarding(forwarding !== 0);
});
EM_JS(int, LumoPageScreenSize, (), {
  return LumoPage.screenSize();
});
EM_JS(void, LumoPageDrawScaled, (const uint8_t* rgba, int width, int height), {
  LumoPage.drawScaled(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, LumoPageStatus, (int paused, const char* speed), {
  LumoPage.status(paused !== 0, UTF8ToString(speed));
});
EM_JS(void, LumoPageMoment, (double atUs, const uint8_t* pixels, int width, int height,
                             const uint8_t* palette), {
  LumoPage.moment(atUs, HEAPU8.slice(pixels, pixels + width * height), width, height,
                  HEAPU8.slice(palette, palette + 16));
});
EM_JS(void, LumoPageWindowKey, (const char* action), {
  LumoPage.windowKey(UTF8ToString(action));
});
// clang-format on

namespace {

// Above this much lag (a busy host, a background tab) the pace starts afresh instead of racing.
constexpr double kMaxLagMs = 250.0;
// A fast run still hands the browser a turn this often, so the page stays alive and shows frames.
constexpr double kFastYieldMs = 16.0;
// A paced run that never has to sleep (a slow host) still yields this often.
constexpr double kLateYieldMs = 50.0;
constexpr unsigned kPausePollMs = 50;
// Once the picture has stood still this long (the show waits for a key), the page wakes only every
// few retraces: the retraces in between then run at once, behind the host clock by at most
// kIdleSleepMs, which no one can see on a still picture and which saves most of the wake-ups.
constexpr double kStillPictureMs = 500.0;
constexpr double kIdleSleepMs = 45.0;
constexpr size_t kMaxPendingKeys = 15;
// lumo-capture's auto-advance, which the run before a chosen item is played with.
constexpr uint64_t kForwardHoldUs = 2'000'000;

SpeedClass Slower(SpeedClass speed) {
  return speed == SpeedClass::Pc8088 ? speed : static_cast<SpeedClass>(static_cast<int>(speed) - 1);
}

SpeedClass Faster(SpeedClass speed) {
  return speed == SpeedClass::Pc486 ? speed : static_cast<SpeedClass>(static_cast<int>(speed) + 1);
}

EM_BOOL OnKeyDownEvent(int /*eventType*/, const EmscriptenKeyboardEvent* event, void* userData) {
  DomKeyPress press;
  press.key = event->key;
  press.ctrl = event->ctrlKey != 0;
  press.alt = event->altKey != 0;
  press.meta = event->metaKey != 0;
  return static_cast<WebDisplay*>(userData)->OnKeyDown(press) ? EM_FALSE : EM_TRUE;
}

}  // namespace

WebDisplay::WebDisplay(bool fast) : fast_(fast) {
  forward_.SetHoldMicros(kForwardHoldUs);
}

WebDisplay::~WebDisplay() {
  Close();
}

void WebDisplay::SetKeyScript(std::vector<ScriptedKey> keys) {
  script_.SetKeyScript(std::move(keys));
}

void WebDisplay::SetHoldMicros(uint64_t holdUs) {
  script_.SetHoldMicros(holdUs);
}

void WebDisplay::SetForwarding(bool forwarding) {
  forwardingItem_ = forwarding;
  UpdateForwarding();
}

void WebDisplay::SetMoment(uint64_t emulatedUs) {
  momentUs_ = emulatedUs;
  UpdateForwarding();
}

void WebDisplay::UpdateForwarding() {
  const bool forwarding = forwardingItem_ || momentUs_.has_value();
  if (forwarding == forwarding_) return;
  forwarding_ = forwarding;
  paceStarted_ = false;
  pending_.clear();
  LumoPageForwarding(forwarding ? 1 : 0);
}

// The keys are the picture's: they reach the show only while it has the focus, so the page's
// buttons and links keep theirs.
constexpr const char* kKeyTarget = "#stage";

bool WebDisplay::Open() {
  if (!open_) {
    emscripten_set_keydown_callback(kKeyTarget, this, EM_TRUE, OnKeyDownEvent);
    open_ = true;
  }
  return true;
}

void WebDisplay::ShowStatus() {
  statusShown_ = true;
  shownSpeed_ = CurrentSpeedClass();
  LumoPageStatus(paused_ ? 1 : 0, SpeedClassName(shownSpeed_));
}

void WebDisplay::Close() {
  if (!open_) return;
  emscripten_set_keydown_callback(kKeyTarget, nullptr, EM_TRUE, nullptr);
  open_ = false;
}

void WebDisplay::KeepFrame(const FrameView& frame) {
  const bool graphics = GraphicsActive();
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) {
    changed_ = changed_ || graphics_ != false;
    graphics_ = false;
    return;
  }
  const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  const bool whole = graphics != graphics_ || frame.width != width_ || frame.height != height_ ||
                     !(frame.palette == palette_) || pixels_.size() != count;
  const auto rowBytes = static_cast<size_t>(frame.width);
  int top = 0;
  int bottom = frame.height;
  if (!whole) {
    // Only the rows that differ go to the page; most frames change a few rows or none.
    const ChangedRowSpan rows =
        ChangedRows(pixels_.data(), frame.pixels, frame.width, frame.height);
    if (rows.Empty()) return;
    top = rows.first;
    bottom = rows.last + 1;
    std::memcpy(pixels_.data() + static_cast<size_t>(top) * rowBytes,
                frame.pixels + static_cast<size_t>(top) * rowBytes,
                static_cast<size_t>(bottom - top) * rowBytes);
  } else {
    pixels_.assign(frame.pixels, frame.pixels + count);
  }
  if (whole || !changed_) {
    dirtyTop_ = whole ? 0 : top;
    dirtyBottom_ = whole ? frame.height : bottom;
  } else {
    dirtyTop_ = std::min(dirtyTop_, top);
    dirtyBottom_ = std::max(dirtyBottom_, bottom);
  }
  width_ = frame.width;
  height_ = frame.height;
  palette_ = frame.palette;
  graphics_ = graphics;
  changed_ = true;
  lastChangeMs_ = emscripten_get_now();
}

void WebDisplay::DrawIfChanged() {
  const bool crt = monitor_.Choice().kind != MonitorKind::Sharp && graphics_ && width_ > 0;
  // The page's canvas may have changed size with a still picture: the monitor draws it again.
  const int size = crt ? LumoPageScreenSize() : 0;
  if (!changed_ && size == scaledSize_) return;
  if (changed_) {
    // The page keeps the indices for its pictures and, on the sharp monitor, draws them itself.
    LumoPageDraw(pixels_.data(), width_, height_, palette_.colors.data(), graphics_ ? 1 : 0,
                 dirtyTop_, dirtyBottom_);
  }
  changed_ = false;
  scaledSize_ = size;
  if (!crt) return;
  const int width = size >> 16, height = size & 0xFFFF;
  if (width <= 0 || height <= 0) return;
  // The same scaler as the window's and lumo-capture's, so the same pixels; the canvas takes
  // them as RGBA bytes. Its light spreads across rows, so the whole picture is drawn again.
  monitor_.Resize(width_, height_, width, height);
  scaled_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const FrameView frame{pixels_.data(), width_, height_, palette_};
  monitor_.Scale(frame, scaled_.data(), static_cast<size_t>(width));
  for (uint32_t& pixel : scaled_) {
    pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
  }
  LumoPageDrawScaled(reinterpret_cast<const uint8_t*>(scaled_.data()), width, height);
}

void WebDisplay::ShowFrame(const FrameView& frame) {
  KeepFrame(frame);
  changed_ = true;
  dirtyTop_ = 0;
  dirtyBottom_ = height_;
  DrawIfChanged();
}

void WebDisplay::Present(const FrameView& frame, uint64_t emulatedUs) {
  const bool moment = !forwardingItem_ && momentUs_ && emulatedUs >= *momentUs_;
  if (moment) {
    momentUs_.reset();
    UpdateForwarding();
  }
  if (forwarding_) {
    presented_ = false;
    return;
  }
  KeepFrame(frame);
  presented_ = graphics_ && frame.pixels != nullptr;
  presentedUs_ = emulatedUs;
  if (moment && presented_) {
    LumoPageMoment(static_cast<double>(emulatedUs), pixels_.data(), width_, height_,
                   palette_.colors.data());
  }
}

bool WebDisplay::LastPresented(FrameView& frame, uint64_t& emulatedUs) const {
  if (!presented_) return false;
  frame.pixels = pixels_.data();
  frame.width = width_;
  frame.height = height_;
  frame.palette = palette_;
  emulatedUs = presentedUs_;
  return true;
}

void WebDisplay::HandToBrowser(double sleepMs) {
  DrawIfChanged();
  emscripten_sleep(sleepMs > 0 ? static_cast<unsigned>(sleepMs) : 0);
  lastYieldMs_ = emscripten_get_now();
}

void WebDisplay::ChooseItem(int step) {
  chosenStep_ = step;
  SetPaused(false);
}

std::optional<int> WebDisplay::TakeChosenItem() {
  return std::exchange(chosenStep_, std::nullopt);
}

void WebDisplay::CollectKeys(uint64_t emulatedUs) {
  if (chosenStep_) throw StopRequest{};
  if (forwardingItem_) {
    forward_.CollectKeys(emulatedUs);
    return;
  }
  if (forwarding_) {
    script_.CollectKeys(emulatedUs);
    return;
  }
  if (paused_) {
    // While paused the show's time stands still; the page still answers.
    while (paused_) HandToBrowser(kPausePollMs);
    paceStarted_ = false;
    if (chosenStep_) throw StopRequest{};
  }
  if (!statusShown_ || CurrentSpeedClass() != shownSpeed_) ShowStatus();
  // The typed keys go in before the script's and the auto-advance's, as a replay's script has
  // them at the same time, so a run replayed to a moment takes the same keys in the same order.
  while (!pending_.empty()) {
    PushKey(pending_.front());
    typed_.push_back(ScriptedKey{emulatedUs, pending_.front()});
    pending_.pop_front();
  }
  script_.CollectKeys(emulatedUs);
}

void WebDisplay::WaitFor(uint64_t emulatedUs) {
  const double now = emscripten_get_now();
  if (fast_ || forwarding_) {
    if (now - lastYieldMs_ >= kFastYieldMs) HandToBrowser(0);
    return;
  }
  if (!paceStarted_) {
    paceStarted_ = true;
    paceHostStartMs_ = now;
    paceEmulatedStartUs_ = emulatedUs;
    HandToBrowser(0);
    return;
  }
  const double dueMs =
      paceHostStartMs_ + static_cast<double>(emulatedUs - paceEmulatedStartUs_) / 1000.0;
  if (now > dueMs + kMaxLagMs) {
    paceHostStartMs_ = now;
    paceEmulatedStartUs_ = emulatedUs;
  }
  if (dueMs > now) {
    const bool still = !changed_ && now - lastChangeMs_ >= kStillPictureMs;
    HandToBrowser(still ? dueMs + kIdleSleepMs - now : dueMs - now);
  } else if (now - lastYieldMs_ >= kLateYieldMs) {
    HandToBrowser(0);
  }
}

bool WebDisplay::OnKeyDown(const DomKeyPress& press) {
  switch (DomWindowAction(press)) {
    case WindowAction::Screenshot:
      LumoPageWindowKey("picture");
      break;
    case WindowAction::Record:
      LumoPageWindowKey("record");
      break;
    case WindowAction::Slower:
      SetSpeedClass(Slower(CurrentSpeedClass()));
      speedChosen_ = CurrentSpeedClass();
      speedChangedInRun_ = true;
      break;
    case WindowAction::Faster:
      SetSpeedClass(Faster(CurrentSpeedClass()));
      speedChosen_ = CurrentSpeedClass();
      speedChangedInRun_ = true;
      break;
    case WindowAction::Pause:
      TogglePause();
      return false;
    case WindowAction::FullScreen:
      LumoPageWindowKey("fullscreen");
      break;
    case WindowAction::Menu:
      LumoPageWindowKey("menu");
      break;
    case WindowAction::None:
      return OnShowKey(press);
  }
  ShowStatus();
  return false;
}

bool WebDisplay::OnShowKey(const DomKeyPress& press) {
  // Reload, find, print, the address bar, history and the focus order are the browser's.
  if (press.ctrl || press.alt || press.meta || std::string_view(press.key) == "Tab") return true;
  PcKey key;
  if (!DomKeyToPcKey(press, key)) return true;
  // The PC's type-ahead buffer drops what it cannot hold; so does this queue, while paused.
  if (!forwarding_ && pending_.size() < kMaxPendingKeys) pending_.push_back(key);
  return false;
}

void WebDisplay::TogglePause() {
  SetPaused(!paused_);
}

void WebDisplay::SetPaused(bool paused) {
  paused_ = paused;
  ShowStatus();
}

}  // namespace lumo
