// One side of a race on its own thread. The side's display is the headless one with the sampling
// grid added; its event sink turns the show's events into log lines. Both hand their items to the
// channel in the order they happen, so the composer can merge the sides by emulated time.
#include "app/race/race_side.h"

#include <cstring>
#include <utility>

#include "app/capture/event_log.h"
#include "app/capture/options.h"
#include "app/capture/span.h"
#include "framework/run_session.h"
#include "host/stop_signals.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/events.h"
#include "pc/keys.h"
#include "pc/overlay.h"
#include "show/show.h"

namespace lumo::race {

namespace {

// Enough for a few seconds of samples and lines of the side that runs ahead.
constexpr size_t kChannelItems = 256;

// Thrown when the composer has gone; the run session treats it as a stop.
struct ComposerGone : StopRequest {};

std::shared_ptr<const SidePicture> Copy(const FrameView& frame) {
  auto picture = std::make_shared<SidePicture>();
  const size_t size = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  if (frame.pixels != nullptr) picture->pixels.assign(frame.pixels, frame.pixels + size);
  picture->width = frame.width;
  picture->height = frame.height;
  picture->palette = frame.palette;
  picture->digest = PictureDigest(picture->pixels.data(), frame.width, frame.height, frame.palette);
  return picture;
}

// The side's show events as log lines, from the start of the span on (--from: the show before
// it plays unseen, its Space every two seconds as lumo-capture presses it). When the span starts
// the side's time is noted, as every time the side hands over is counted from it, and a live
// side waits there for the others, so all start the item at the same instant.
class SideEvents : public EventSink {
 public:
  SideEvents(Channel<SideItem>& channel, const SideSettings& settings, HeadlessDisplay& display)
      : channel_(channel), settings_(settings), display_(display), span_(settings.from, {}) {
    if (!span_.Inside()) display_.SetHoldMicros(capture::kDefaultHoldUs);
  }
  void OnEvent(const ShowEvent& event) override {
    if (event.kind == EventKind::Item) {
      step_ = event.code;
      const bool before = span_.Inside();
      span_.OnItem(event);
      if (!before && span_.Inside()) StartSpan();
    }
    if (!span_.Inside()) return;
    SideItem item;
    item.atUs = SinceStart(EmulatedMicros());
    item.line = capture::EventLine(event, EmulatedMicros());
    if (!item.line.empty() && !channel_.Push(std::move(item))) throw ComposerGone{};
  }
  int Step() const { return step_; }
  bool Inside() const { return span_.Inside(); }
  uint64_t SinceStart(uint64_t emulatedUs) const {
    return emulatedUs > startUs_ ? emulatedUs - startUs_ : 0;
  }

 private:
  void StartSpan() {
    startUs_ = EmulatedMicros();
    display_.SetHoldMicros(settings_.holdUs);
    if (settings_.live != nullptr) settings_.live->ArriveAndWait(settings_.index);
  }

  Channel<SideItem>& channel_;
  const SideSettings& settings_;
  HeadlessDisplay& display_;
  capture::SpanTracker span_;
  uint64_t startUs_ = 0;
  int step_ = 0;
};

class SideDisplay : public DisplayBackend {
 public:
  SideDisplay(HeadlessDisplay& inner, Channel<SideItem>& channel, const SideEvents& events,
              const SideSettings& settings)
      : inner_(inner),
        channel_(channel),
        events_(events),
        grid_(settings.grid),
        live_(settings.live),
        index_(settings.index) {}
  bool Open() override { return inner_.Open(); }
  void Present(const FrameView& frame, uint64_t emulatedUs) override {
    inner_.Present(frame, emulatedUs);
    if (!events_.Inside()) return;
    const uint64_t spanUs = events_.SinceStart(emulatedUs);
    std::shared_ptr<const SidePicture> picture;
    while (grid_.TimeUs(nextSample_) <= spanUs) {
      if (!picture) picture = Copy(frame);
      SideItem item;
      item.kind = SideItem::Kind::Sample;
      item.atUs = grid_.TimeUs(nextSample_);
      item.clockUs = emulatedUs - spanUs + item.atUs;
      item.sample = nextSample_++;
      item.picture = picture;
      item.step = events_.Step();
      if (!channel_.Push(std::move(item))) throw ComposerGone{};
    }
  }
  void CollectKeys(uint64_t emulatedUs) override {
    inner_.CollectKeys(emulatedUs);
    if (live_ == nullptr) return;
    if (live_->Abandoned()) throw StopRequest{};
    for (const PcKey key : live_->Take(index_)) PushKey(key);
    // Leaving takes the show's own way out, as the player's window does: an Esc at every
    // retrace until the show reaches a key check that quits.
    if (live_->Ended()) PushKey(keys::kEsc);
  }
  void WaitFor(uint64_t emulatedUs) override {
    if (StopRequested() || (live_ != nullptr && live_->Abandoned())) throw StopRequest{};
    inner_.WaitFor(emulatedUs);
    if (live_ != nullptr && !live_->Ended() && events_.Inside()) {
      live_->WaitFor(events_.SinceStart(emulatedUs));
    }
  }
  bool KeysCanArrive() const override { return live_ != nullptr || inner_.KeysCanArrive(); }
  void Close() override { inner_.Close(); }

 private:
  HeadlessDisplay& inner_;
  Channel<SideItem>& channel_;
  const SideEvents& events_;
  SampleGrid grid_;
  LiveLink* live_;
  size_t index_;
  uint64_t nextSample_ = 0;
};

}  // namespace

uint64_t PictureDigest(const uint8_t* pixels, int width, int height, const PaletteType& palette) {
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t h = 1469598103934665603ull;
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, pixels + i, 8);
    h = (h ^ word) * kPrime;
  }
  for (; i < size; ++i) h = (h ^ pixels[i]) * kPrime;
  for (uint8_t colour : palette.colors) h = (h ^ colour) * kPrime;
  return h;
}

RaceSide::RaceSide(SideSettings settings)
    : settings_(std::move(settings)), channel_(kChannelItems) {}

RaceSide::~RaceSide() {
  channel_.Abandon();
  if (thread_.joinable()) thread_.join();
}

void RaceSide::Start() {
  thread_ = std::thread([this] { Run(); });
}

void RaceSide::Run() {
  HeadlessDisplay display;
  display.SetKeyScript(settings_.keys);
  display.SetHoldMicros(settings_.holdUs);
  SideEvents events(channel_, settings_, display);
  SideDisplay sideDisplay(display, channel_, events, settings_);
  RunSettings run;
  run.machine = *settings_.machine;
  run.speed = settings_.speed;
  run.startTimeOfDayCs = settings_.seed;
  run.display = &sideDisplay;
  run.events = &events;
  run.stopAfterUs = settings_.stopAfterUs;
  SideItem end;
  end.kind = SideItem::Kind::End;
  {
    RunSession session(run);
    const RunOutcome outcome = session.Run(ShowSequence);
    end.exitCode = outcome.exitCode;
    end.stopped = outcome.stopped;
    end.atUs = events.SinceStart(EmulatedMicros());
    end.clockUs = EmulatedMicros();
  }
  OvrClose();
  // A side that never reached the span's start lets the others go all the same.
  if (settings_.live != nullptr) settings_.live->ArriveAndWait(settings_.index);
  channel_.Push(std::move(end));
  channel_.Close();
}

}  // namespace lumo::race
