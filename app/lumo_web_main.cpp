// lumo-web: the show in a browser page, started by the page with the choices of its address.
//
// The page turns `?machine=&speed=&seed=&from=&keys=&stop-after=&hold=&monitor=` into
// lumo-capture's options, so names, checks and messages are the same; a bad value is reported on
// the page and nothing starts. `fast=1` adds --fast, which only this program takes: the show then
// runs unpaced by the host clock. The run's events go to the page as the lines of lumo-capture's
// log, and when a stop time ends the run its last frame stays on the page to be compared with
// lumo-capture's picture. The page's pictures are written by lumo-capture's PNG writer, compiled
// in. With `from` the show before that item plays unseen and at once, as `lumo --from` does.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/capture/event_log.h"
#include "app/capture/options.h"
#include "app/capture/span.h"
#include "framework/run_session.h"
#include "host/png_image.h"
#include "host/web/web_display.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/overlay.h"
#include "show/show.h"

namespace {

// clang-format off
EM_JS(void, LumoPageEvent, (const char* line), {
  LumoPage.event(UTF8ToString(line));
});
EM_JS(void, LumoPageRefused, (const char* message), {
  LumoPage.refused(UTF8ToString(message));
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
// The show's two plot cards (PlotTitleCard), which wait for Y or N instead of any key when the
// machine has no coprocessor.
constexpr std::array<std::string_view, 2> kPlotCards = {"quadric-surfaces-card", "fractals-card"};
constexpr int kRefusedExitCode = 2;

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
  lumo::WebDisplay& display_;
  lumo::capture::SpanTracker span_;
  bool sampling_;
};

lumo::WebDisplay* activeDisplay = nullptr;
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
  std::vector<std::string> args;
  std::string line;
  for (const char* c = lines; *c != '\0'; ++c) {
    if (*c == '\n') {
      if (line != kFastFlag) args.push_back(line);
      line.clear();
    } else {
      line += *c;
    }
  }
  if (!line.empty() && line != kFastFlag) args.push_back(line);
  const lumo::capture::OptionsResult parsed = lumo::capture::ParseOptions(args);
  problem = parsed.ok() ? "" : parsed.error();
  if (parsed.ok() && lumo::FindMachine(parsed->machine) == nullptr) {
    problem = "unknown machine";
  }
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

// The items that ask a machine without a coprocessor the plot question, answered Y or N, as a JSON
// array of their names: the page offers its Y and N buttons while one of them is on screen.
EMSCRIPTEN_KEEPALIVE const char* LumoWebYesNoItems() {
  static std::string json;
  json = "[";
  for (const std::string_view name : kPlotCards) {
    if (json.size() > 1) json += ",";
    json += "\"" + lumo::capture::JsonEscape(std::string(name)) + "\"";
  }
  json += "]";
  return json.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  using namespace lumo;
  std::vector<std::string> args;
  bool fast = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == kFastFlag) {
      fast = true;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  const capture::OptionsResult parsed = capture::ParseOptions(args);
  const MachineProfile* machine = parsed.ok() ? FindMachine(parsed->machine) : nullptr;
  if (machine == nullptr) {
    LumoPageRefused(parsed.ok() ? "unknown machine" : parsed.error().c_str());
    return kRefusedExitCode;
  }
  const capture::CaptureOptions& options = parsed.value();

  WebDisplay display(fast);
  display.SetKeyScript(options.keys);
  display.SetHoldMicros(options.holdUs);
  display.SetMonitor(capture::MonitorOf(options));
  PageEvents events(display, options.from);
  RunSettings settings;
  settings.machine = *machine;
  settings.speed = options.speed;
  settings.startTimeOfDayCs = options.seed;
  settings.display = &display;
  settings.events = &events;
  settings.stopAfterUs = options.stopAfterUs;

  activeDisplay = &display;
  RunOutcome outcome;
  {
    RunSession session(settings);
    outcome = session.Run(ShowSequence);
    if (outcome.stopped) {
      events.OnStopped();
      display.ShowFrame(VisibleFrame());
    }
  }
  activeDisplay = nullptr;
  OvrClose();
  display.Close();
  LumoPageEnded(outcome.exitCode, outcome.stopped ? 1 : 0);
  return outcome.exitCode;
}
