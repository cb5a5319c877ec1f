// The run session: the state of one run is spread over the kernel, the emulated PC and the
// framework, and this is the one place that knows all of it. Every piece is put back to its
// power-on value here, in an order in which nothing reads a piece before it is reset.
#include "framework/run_session.h"

#include "framework/globals.h"
#include "kernel/graphics.h"
#include "pc/clock.h"
#include "pc/console.h"

namespace lumo {

namespace {

void TakeOutHooks() {
  SetEventSink(nullptr);
  SetDisplayBackend(nullptr);
  SetStopTime(0);
  SetConsoleCapture(nullptr);
  SetPaletteObserver(nullptr);
  SetWorkHook(nullptr);
}

}  // namespace

RunSession::RunSession(const RunSettings& settings) {
  TakeOutHooks();
  SelectMachine(settings.machine);
  displayOpened_ = settings.display != nullptr && settings.display->Open();
  SetDisplayAvailable(displayOpened_);
  CloseGraph();
  ResetFrameworkGlobals();
  ResetKeyboard();
  SetRandSeed(0);
  SetExitProc(nullptr);
  SetConsoleCapture(settings.consoleLines);
  TextMode(kColourText80);
  ResetClock(settings.startTimeOfDayCs, settings.speed.value_or(settings.machine.speed));
  SetDisplayBackend(displayOpened_ ? settings.display : nullptr);
  SetEventSink(settings.events);
  SetStopTime(settings.stopAfterUs);
}

RunSession::~RunSession() {
  TakeOutHooks();
  SetDisplayAvailable(true);
}

RunOutcome RunSession::Run(const std::function<void()>& body) {
  RunOutcome outcome;
  try {
    outcome.exitCode = RunProgram(body);
  } catch (const StopRequest&) {
    outcome.stopped = true;
  }
  // What the observers are told after the run is not part of it.
  SetStopTime(0);
  return outcome;
}

}  // namespace lumo
