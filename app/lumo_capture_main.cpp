// lumo-capture: the show without a window. Parses the options and hands them to the run driver;
// the process's exit code is the show's own. The stop handlers come first, so SIGINT or SIGTERM at
// any moment, even while the program is still starting, ends the run whole instead of killing it.
#include <iostream>
#include <string>
#include <vector>

#include "app/capture/capture_run.h"
#include "app/capture/options.h"
#include "app/capture/text_output.h"
#include "app/race/race_run.h"
#include "host/stop_signals.h"
#include "pc/console.h"

int main(int argc, char** argv) {
  using namespace lumo::capture;
  const lumo::StopSignals stopSignals;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const OptionsResult parsed = ParseOptions(args);
  if (!parsed.ok()) {
    std::cerr << "lumo-capture: " << parsed.error() << "\n";
    return kUsageExitCode;
  }
  if (parsed->help || parsed->version) {
    if (lumo::Status printed = WriteStandardOutput(parsed->help ? HelpText() : VersionText());
        !printed) {
      std::cerr << "lumo-capture: " << printed.error() << "\n";
      return kUsageExitCode;
    }
    return 0;
  }
  // The show clears its text screen at the start and the end; here that would be the user's
  // terminal, which a batch program leaves alone.
  lumo::SetTerminalClearing(false);
  if (const std::string note = NothingToWriteNote(parsed.value()); !note.empty()) {
    std::cerr << "lumo-capture: " << note << "\n";
  }
  if (!parsed.value().beside.empty()) return lumo::race::RunRace(parsed.value(), std::cerr);
  return RunCapture(parsed.value(), std::cerr);
}
