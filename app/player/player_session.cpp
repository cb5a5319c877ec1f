// A choice in the menu ends the run in progress the way a stop time does, by a StopRequest from
// the clock's retrace, so nothing of the run is left behind; the next run is a fresh session.
#include "app/player/player_session.h"

#include <string_view>

#include "app/capture/options.h"
#include "framework/run_session.h"
#include "host/headless_display.h"
#include "pc/clock.h"
#include "show/show.h"

namespace lumo::player {

namespace {

bool IsCard(std::string_view name) {
  constexpr std::string_view kSuffix = "-card";
  return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

// The window's back end, with the show before the chosen item played headless in front of it.
class FastForwardDisplay : public DisplayBackend, public EventSink {
 public:
  FastForwardDisplay(SdlDisplay& window, std::optional<capture::ItemRef> from, uint64_t holdUs,
                     const SessionObserver& observer)
      : window_(window), span_(std::move(from), std::nullopt), observer_(observer) {
    headless_.SetHoldMicros(holdUs);
  }

  bool Open() override { return window_.Open() && headless_.Open(); }
  void Present(const FrameView& frame, uint64_t emulatedUs) override {
    if (span_.Inside()) window_.Present(frame, emulatedUs);
  }
  void CollectKeys(uint64_t emulatedUs) override {
    if (!span_.Inside()) {
      headless_.CollectKeys(emulatedUs);
      return;
    }
    window_.CollectKeys(emulatedUs);
    if (const std::optional<int> step = window_.TakeChosenItem()) {
      chosen_ = step;
      throw StopRequest{};
    }
  }
  void WaitFor(uint64_t emulatedUs) override {
    if (span_.Inside()) window_.WaitFor(emulatedUs);
  }
  bool KeysCanArrive() const override { return true; }
  void Close() override {}

  void OnEvent(const ShowEvent& event) override {
    if (event.kind == EventKind::Item) {
      span_.OnItem(event);
      if (span_.Inside()) window_.SetCurrentItem(event.code);
    }
    if (observer_) observer_(event, span_.Inside());
  }

  std::optional<int> Chosen() const { return chosen_; }

 private:
  SdlDisplay& window_;
  HeadlessDisplay headless_;
  capture::SpanTracker span_;
  const SessionObserver& observer_;
  std::optional<int> chosen_;
};

}  // namespace

std::vector<MenuEntry> MenuEntries() {
  std::vector<MenuEntry> entries;
  for (const ShowStep& step : ShowSteps()) {
    entries.push_back(MenuEntry{step.number, std::string(step.name), std::string(step.caption),
                                IsCard(step.name)});
  }
  // The last step leaves to the text screen and ends the program: said, so a choice of it is no
  // surprise.
  if (!entries.empty() && entries.back().caption.empty()) {
    entries.back().caption = "(the end of the show: lumo leaves here)";
  }
  return entries;
}

std::vector<SettingGroup> SettingGroups() {
  const auto values = [](std::string_view option) {
    for (const capture::OptionRow& row : capture::Options()) {
      if (row.name == option) return capture::OptionValues(row);
    }
    return std::vector<std::string>{};
  };
  std::vector<SettingGroup> groups = {{SettingKind::Machine, "Machine", {}},
                                      {SettingKind::Speed, "Speed", {}},
                                      {SettingKind::Monitor, "Monitor", {}}};
  for (const std::string& name : values("--machine")) {
    const MachineProfile* machine = FindMachine(name);
    groups[0].choices.push_back({name, machine != nullptr ? machine->description : ""});
  }
  for (const std::string& name : values("--speed")) groups[1].choices.push_back({name, ""});
  for (const std::string& name : values("--monitor")) groups[2].choices.push_back({name, ""});
  return groups;
}

SessionResult PlaySession(SdlDisplay& window, const SessionSettings& settings,
                          const SessionObserver& observer) {
  window.SetMenuEntries(MenuEntries());
  window.SetSettingChoices(SettingGroups());
  SessionResult result;
  std::optional<capture::ItemRef> from = settings.from;
  for (;;) {
    FastForwardDisplay display(window, from, settings.holdUs, observer);
    RunSettings run;
    const MachineProfile* chosen =
        window.MachineChosen() ? FindMachine(*window.MachineChosen()) : nullptr;
    run.machine = chosen != nullptr ? *chosen : settings.machine;
    // A speed the viewer chose with Ctrl+F11 / Ctrl+F12 holds for the runs after it.
    run.speed = window.SpeedChosen() ? window.SpeedChosen() : settings.speed;
    run.startTimeOfDayCs = settings.startTimeOfDayCs;
    run.display = &display;
    run.events = &display;
    RunOutcome outcome;
    {
      RunSession session(run);
      if (result.runs == 0) result.opened = session.DisplayOpened();
      ++result.runs;
      outcome = session.Run(ShowSequence);
    }
    if (!display.Chosen() || window.QuitRequested()) {
      result.exitCode = outcome.exitCode;
      return result;
    }
    from = capture::ItemRef{*display.Chosen(), {}};
  }
}

}  // namespace lumo::player
