// The runs are headless and unpaced, so the three of them take a fraction of a second; their
// console output is kept from the page's text screen. A yes is typed as the card's item starts:
// the card reads its answer without flushing the keys first, so the key waiting there is the
// answer, and the auto-advance answers no everywhere else.
#include "app/web/plot_costs.h"

#include <array>
#include <string_view>

#include "app/capture/event_log.h"
#include "framework/globals.h"
#include "framework/run_session.h"
#include "host/headless_display.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "show/show.h"

namespace lumo::web {

namespace {

constexpr std::array<std::string_view, 2> kPlotCards = {"quadric-surfaces-card", "fractals-card"};
// lumo-capture's auto-advance.
constexpr uint64_t kHoldUs = 2'000'000;
constexpr PcKey kYes{'y', 0x15};

struct CardSeen {
  std::string card;
  uint64_t atUs = 0;
  bool asked = false;
};

// Notes when each plot card starts and whether it asks, and types a yes at the one named.
class PlotWatcher : public EventSink {
 public:
  explicit PlotWatcher(std::string_view answerYesAt) : answerYesAt_(answerYesAt) {}

  void OnEvent(const ShowEvent& event) override {
    if (event.kind != EventKind::Item || !IsPlotCard(event.text)) return;
    seen.push_back(CardSeen{event.text, EmulatedMicros(), NoCoprocessor == 1});
    if (event.text == answerYesAt_) PushKey(kYes);
  }

  std::vector<CardSeen> seen;

 private:
  std::string_view answerYesAt_;
};

struct PlayedRun {
  std::vector<CardSeen> cards;
  uint64_t endUs = 0;
};

PlayedRun PlayUnseen(const MachineProfile& machine, std::optional<SpeedClass> speed,
                     uint32_t startTimeOfDayCs, std::string_view answerYesAt) {
  HeadlessDisplay display;
  display.SetHoldMicros(kHoldUs);
  PlotWatcher watcher(answerYesAt);
  std::vector<std::string> consoleLines;
  RunSettings settings;
  settings.machine = machine;
  settings.speed = speed;
  settings.startTimeOfDayCs = startTimeOfDayCs;
  settings.display = &display;
  settings.events = &watcher;
  settings.consoleLines = &consoleLines;
  PlayedRun run;
  {
    RunSession session(settings);
    (void)session.Run(ShowSequence);
    run.endUs = EmulatedMicros();
  }
  run.cards = std::move(watcher.seen);
  return run;
}

}  // namespace

bool IsPlotCard(const std::string& name) {
  for (const std::string_view card : kPlotCards) {
    if (name == card) return true;
  }
  return false;
}

std::vector<PlotCardCost> PlotCosts(const MachineProfile& machine, std::optional<SpeedClass> speed,
                                    uint32_t startTimeOfDayCs) {
  const PlayedRun no = PlayUnseen(machine, speed, startTimeOfDayCs, "");
  std::vector<PlotCardCost> costs;
  for (const CardSeen& card : no.cards) {
    if (!card.asked) continue;
    const PlayedRun yes = PlayUnseen(machine, speed, startTimeOfDayCs, card.card);
    costs.push_back(PlotCardCost{card.card, yes.endUs - card.atUs, no.endUs - card.atUs});
  }
  return costs;
}

std::string PlotCostsJson(const std::vector<PlotCardCost>& costs) {
  std::string json = "[";
  for (const PlotCardCost& cost : costs) {
    if (json.size() > 1) json += ",";
    json += "{\"card\":\"" + capture::JsonEscape(cost.card) +
            "\",\"yes\":" + std::to_string(static_cast<double>(cost.yesUs) / 1e6) +
            ",\"no\":" + std::to_string(static_cast<double>(cost.noUs) / 1e6) + "}";
  }
  return json + "]";
}

}  // namespace lumo::web
