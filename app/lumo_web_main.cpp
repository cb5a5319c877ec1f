// lumo-web: the show in a browser page, started by the page with the choices of its address.
//
// The page turns `?machine=&speed=&seed=&from=&keys=&stop-after=&hold=&monitor=` into
// lumo-capture's options, so names, checks and messages are the same; a bad value is reported on
// the page and nothing starts. `fast=1` adds --fast, which only this program takes: the show then
// runs unpaced by the host clock, and `at=SECONDS` (--at) plays the show unseen to that emulated
// moment first, as a link to a moment asks. The run's events go to the page as the lines of
// lumo-capture's log, and when a stop time ends the run its last frame stays on the page to be
// compared with lumo-capture's picture. The page's pictures are written by lumo-capture's PNG
// writer, compiled in. With `from` the show before that item plays unseen and at once, as `lumo
// --from` does; an item chosen in the page's menu ends the run and plays the show again the same
// way up to it.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/capture/event_log.h"
#include "app/capture/key_script.h"
#include "app/capture/options.h"
#include "app/capture/span.h"
#include "app/web/moment_link.h"
#include "app/web/plot_costs.h"
#include "framework/globals.h"
#include "framework/run_session.h"
#include "host/png_image.h"
#include "host/web/web_display.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/overlay.h"
#include "pc/result.h"
#include "show/show.h"

namespace {

// clang-format off
EM_JS(void, LumoPageEvent, (const char* line), {
  LumoPage.event(UTF8ToString(line));
});
EM_JS(void, LumoPageRefused, (const char* message), {
  LumoPage.refused(UTF8ToString(message));
});
// A plot card asks Y or N (1), or its question is answered (0).
EM_JS(void, LumoPageAsking, (int asking), {
  LumoPage.asking(asking !== 0);
});
EM_JS(void, LumoPageEnded, (int code, int stopped), {
  LumoPage.ended(code, stopped !== 0);
});
// A test asks for the screen at every item's start and at the end (see PageEvents).
EM_JS(int, LumoPageWantsSamples, (), {
  return window.lumoSampleItems === true ? 1 : 0;
});
EM_JS(void, LumoPageSample, (double atUs, const uint8_t* pixels, int width, int height,
                             const uint8_t* palette), {
  LumoPage.sample(atUs, HEAPU8.slice(pixels, pixels + width * height), width, height,
                  HEAPU8.slice(palette, palette + 16));
});
// clang-format on

constexpr const char* kFastFlag = "--fast";
constexpr int kRefusedExitCode = 2;

// The player's menu groups the items under the title cards, which these names mark.
bool IsTitleCard(std::string_view name) {
  constexpr std::string_view kSuffix = "-card";
  return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

// The page's own options beside lumo-capture's.
struct PageOptions {
  lumo::capture::CaptureOptions capture;
  bool fast = false;
  std::optional<uint64_t> momentUs;
};

constexpr std::string_view kMomentPrefix = "--at=";

// The show's arguments as main takes them, read as lumo-capture reads them (the page's own --fast
// and --at taken out first), with a machine that exists.
lumo::Result<PageOptions> ParseShowArguments(std::vector<std::string> args) {
  PageOptions page;
  page.fast = std::erase(args, std::string(kFastFlag)) > 0;
  for (auto arg = args.begin(); arg != args.end();) {
    if (!arg->starts_with(kMomentPrefix)) {
      ++arg;
      continue;
    }
    page.momentUs = lumo::capture::ParseSecondsToMicros(arg->substr(kMomentPrefix.size()));
    if (!page.momentUs) return lumo::Fail("at= needs a time in seconds, such as 12.5");
    arg = args.erase(arg);
  }
  lumo::capture::OptionsResult parsed = lumo::capture::ParseOptions(args);
  if (!parsed.ok()) return lumo::Fail(parsed.error());
  if (lumo::FindMachine(parsed->machine) == nullptr) return lumo::Fail("unknown machine");
  page.capture = std::move(parsed).value();
  return page;
}

// The arguments the page passes to its checks, one a line.
lumo::Result<PageOptions> ParsePageArguments(const char* lines) {
  std::vector<std::string> args(1);
  for (const char* c = lines; *c != '\0'; ++c) {
    if (*c == '\n') {
      args.emplace_back();
    } else {
      args.back() += *c;
    }
  }
  if (args.back().empty()) args.pop_back();
  return ParseShowArguments(std::move(args));
}

class PageEvents : public lumo::EventSink {
 public:
  PageEvents(lumo::WebDisplay& display, std::optional<lumo::capture::ItemRef> from)
      : display_(display),
        span_(std::move(from), std::nullopt),
        sampling_(LumoPageWantsSamples() != 0) {
    display_.SetForwarding(!span_.Inside());
  }

  void OnEvent(const lumo::ShowEvent& event) override {
    if (event.kind == lumo::EventKind::Item) {
      span_.OnItem(event);
      display_.SetForwarding(!span_.Inside());
    }
    // Some events only time the pictures and have no line of the log; the page gets the log's
    // lines and nothing else, as a JSON parse of an empty line would end the run.
    const std::string line = lumo::capture::EventLine(event, lumo::EmulatedMicros());
    if (!line.empty()) LumoPageEvent(line.c_str());
    // After the item's line, so the page knows which card asks. A plot card asks only on a
    // machine without a coprocessor, and only until a yes.
    if (event.kind == lumo::EventKind::Item) {
      SetAsking(span_.Inside() && lumo::web::IsPlotCard(event.text) && lumo::NoCoprocessor == 1);
    }
    if (event.kind == lumo::EventKind::KeyRead) SetAsking(false);
    // The frame the viewer had in front of them as the previous item ended, and as the show
    // ended, with the time of the retrace that presented it: the tests compare each with
    // lumo-capture's picture stopped at that time, the whole show in one page run.
    if (sampling_ && (event.kind == lumo::EventKind::Item || event.kind == lumo::EventKind::Exit)) {
      lumo::FrameView frame;
      uint64_t atUs = 0;
      if (display_.LastPresented(frame, atUs)) {
        LumoPageSample(static_cast<double>(atUs), frame.pixels, frame.width, frame.height,
                       frame.palette.colors.data());
      }
    }
  }
  void OnStopped() { LumoPageEvent(lumo::capture::StoppedLine(lumo::EmulatedMicros()).c_str()); }

 private:
  void SetAsking(bool asking) {
    if (asking == asking_) return;
    asking_ = asking;
    LumoPageAsking(asking ? 1 : 0);
  }

  lumo::WebDisplay& display_;
  lumo::capture::SpanTracker span_;
  bool sampling_;
  bool asking_ = false;
};

lumo::WebDisplay* activeDisplay = nullptr;
// What the run in progress was started with, for a link to its moment.
const lumo::capture::CaptureOptions* activeOptions = nullptr;
std::optional<lumo::capture::ItemRef> activeFrom;
std::optional<lumo::SpeedClass> activeSpeed;
std::vector<uint8_t> pagePicture;

}  // namespace

extern "C" {

// The page's pause button.
EMSCRIPTEN_KEEPALIVE void LumoWebTogglePause() {
  if (activeDisplay != nullptr) activeDisplay->TogglePause();
}

// The page pauses a hidden tab's show and resumes it when it is seen again.
EMSCRIPTEN_KEEPALIVE void LumoWebSetPaused(int paused) {
  if (activeDisplay != nullptr) activeDisplay->SetPaused(paused != 0);
}

EMSCRIPTEN_KEEPALIVE int LumoWebPaused() {
  return activeDisplay != nullptr && activeDisplay->Paused() ? 1 : 0;
}

// A key from the page's own controls (a tap on the picture, the Next, Quit, Y and N buttons), by
// its DOM name, as if typed on the picture.
EMSCRIPTEN_KEEPALIVE void LumoWebKey(const char* key) {
  if (activeDisplay == nullptr) return;
  lumo::DomKeyPress press;
  press.key = key;
  activeDisplay->OnKeyDown(press);
}

// The panel's check before Play: the arguments it would start with, one a line, read as main
// reads them. Returns the first problem in lumo-capture's words, or an empty text.
EMSCRIPTEN_KEEPALIVE const char* LumoWebCheck(const char* lines) {
  static std::string problem;
  problem = ParsePageArguments(lines).error();
  return problem.c_str();
}

// The page's Save picture: the frame it shows (palette indices and the sixteen EGA colour
// numbers) encoded by lumo-capture's own PNG writer, so the file is the one lumo-capture writes.
// Returns the bytes, which stay until the next picture; LumoWebPngSize gives their count, 0 when
// the frame could not be encoded.
EMSCRIPTEN_KEEPALIVE const uint8_t* LumoWebPng(const uint8_t* pixels, int width, int height,
                                               const uint8_t* colours) {
  lumo::FrameView frame;
  frame.pixels = pixels;
  frame.width = width;
  frame.height = height;
  std::copy(colours, colours + frame.palette.colors.size(), frame.palette.colors.begin());
  pagePicture = lumo::EncodePng(frame);
  return pagePicture.data();
}

EMSCRIPTEN_KEEPALIVE int LumoWebPngSize() {
  return static_cast<int>(pagePicture.size());
}

// The machines the start panel offers, as a JSON array of {name, description, coprocessor}.
EMSCRIPTEN_KEEPALIVE const char* LumoWebMachines() {
  static std::string json;
  json = "[";
  for (const lumo::MachineProfile& machine : lumo::MachineProfiles()) {
    if (json.size() > 1) json += ",";
    json += "{\"name\":\"" + lumo::capture::JsonEscape(machine.name) + "\",\"description\":\"" +
            lumo::capture::JsonEscape(machine.description) +
            "\",\"coprocessor\":" + (machine.fpu.present ? "true" : "false") + "}";
  }
  json += "]";
  return json.c_str();
}

// The show's steps for the page's item menu, as a JSON array of {step, name, caption, card}: the
// step table itself, with the title cards that head the groups marked.
EMSCRIPTEN_KEEPALIVE const char* LumoWebItems() {
  static std::string json;
  json = "[";
  for (const lumo::ShowStep& step : lumo::ShowSteps()) {
    if (json.size() > 1) json += ",";
    json += "{\"step\":" + std::to_string(step.number) + ",\"name\":\"" +
            lumo::capture::JsonEscape(std::string(step.name)) + "\",\"caption\":\"" +
            lumo::capture::JsonEscape(std::string(step.caption)) +
            "\",\"card\":" + (IsTitleCard(step.name) ? "true" : "false") + "}";
  }
  json += "]";
  return json.c_str();
}

// A step chosen in the page's menu: the run ends at its next retrace and the show plays again,
// unseen, up to it.
EMSCRIPTEN_KEEPALIVE void LumoWebChoose(int step) {
  if (activeDisplay != nullptr) activeDisplay->ChooseItem(step);
}

// Before Play: what each answer at the plot cards costs with these arguments (one a line, as
// LumoWebCheck takes them), as the JSON of PlotCostsJson; an empty array when no card asks or the
// arguments do not parse. Never called while a show runs: it plays the show itself.
EMSCRIPTEN_KEEPALIVE const char* LumoWebPlotCosts(const char* lines) {
  static std::string json;
  const lumo::Result<PageOptions> parsed = ParsePageArguments(lines);
  if (!parsed.ok()) {
    json = "[]";
    return json.c_str();
  }
  const lumo::capture::CaptureOptions& options = parsed->capture;
  json = lumo::web::PlotCostsJson(
      lumo::web::PlotCosts(*lumo::FindMachine(options.machine), options.speed, options.seed));
  return json.c_str();
}

// The page's Link to this moment: {"at", "keys", "from"} that replay the run in progress to the
// retrace now on the page (at= and keys= of the address, and from= if the run started at an
// item), or {"error"} with the reason there is none.
EMSCRIPTEN_KEEPALIVE const char* LumoWebMomentLink() {
  static std::string json;
  lumo::FrameView frame;
  uint64_t atUs = 0;
  if (activeDisplay == nullptr || activeOptions == nullptr ||
      !activeDisplay->LastPresented(frame, atUs)) {
    json = "{\"error\":\"there is no picture of the show to link to yet\"}";
    return json.c_str();
  }
  if (activeDisplay->SpeedChangedInRun()) {
    json = "{\"error\":\"the speed was changed during this run, which a link cannot replay\"}";
    return json.c_str();
  }
  const lumo::Result<std::string> keys =
      lumo::web::ReplayScript(activeOptions->keys, activeDisplay->TypedKeys());
  if (!keys.ok()) {
    json = "{\"error\":\"" + lumo::capture::JsonEscape(keys.error()) + "\"}";
    return json.c_str();
  }
  std::string from;
  if (activeFrom)
    from = activeFrom->stage.empty() ? std::to_string(activeFrom->step) : activeFrom->stage;
  const std::string speed = activeSpeed ? lumo::SpeedClassName(*activeSpeed) : "";
  json = "{\"at\":\"" + lumo::web::SecondsText(atUs) + "\",\"speed\":\"" + speed +
         "\",\"keys\":\"" + lumo::capture::JsonEscape(*keys) + "\",\"from\":\"" +
         lumo::capture::JsonEscape(from) + "\"}";
  return json.c_str();
}

}  // extern "C"

namespace {

// Plays the show, and again up to each item chosen in the menu, until a run ends otherwise.
lumo::RunOutcome PlayChoices(lumo::WebDisplay& display, const lumo::MachineProfile& machine,
                             const PageOptions& page) {
  using namespace lumo;
  const capture::CaptureOptions& options = page.capture;
  std::optional<capture::ItemRef> from = options.from;
  if (page.momentUs) display.SetMoment(*page.momentUs);
  for (;;) {
    display.StartRun();
    activeFrom = from;
    PageEvents events(display, from);
    RunSettings settings;
    settings.machine = machine;
    // A speed chosen with Ctrl+F11 / Ctrl+F12 holds for the runs after it.
    settings.speed = display.SpeedChosen() ? display.SpeedChosen() : options.speed;
    activeSpeed = settings.speed;
    settings.startTimeOfDayCs = options.seed;
    settings.display = &display;
    settings.events = &events;
    settings.stopAfterUs = options.stopAfterUs;
    RunOutcome outcome;
    {
      RunSession session(settings);
      outcome = session.Run(ShowSequence);
      const std::optional<int> chosen = display.TakeChosenItem();
      if (chosen) {
        from = capture::ItemRef{*chosen, {}};
        continue;
      }
      if (outcome.stopped) {
        events.OnStopped();
        display.ShowFrame(VisibleFrame());
      }
    }
    return outcome;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumo;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const Result<PageOptions> parsed = ParseShowArguments(args);
  if (!parsed.ok()) {
    LumoPageRefused(parsed.error().c_str());
    return kRefusedExitCode;
  }
  const capture::CaptureOptions& options = parsed->capture;

  WebDisplay display(parsed->fast);
  display.SetKeyScript(options.keys);
  display.SetHoldMicros(options.holdUs);
  display.SetMonitor(capture::MonitorOf(options));
  activeDisplay = &display;
  activeOptions = &options;
  const RunOutcome outcome = PlayChoices(display, *FindMachine(options.machine), *parsed);
  activeDisplay = nullptr;
  activeOptions = nullptr;
  OvrClose();
  display.Close();
  LumoPageEnded(outcome.exitCode, outcome.stopped ? 1 : 0);
  return outcome.exitCode;
}
