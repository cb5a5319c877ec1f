// The player's side of Ctrl+F7.
#include "host/sdl/sdl_recording.h"

#include <cstdio>

namespace lumo {

std::string RecordingControl::Toggle(uint64_t emulatedUs, int refreshHz) {
  std::string problem;
  if (!recorder_.Toggle(emulatedUs, refreshHz, problem)) {
    std::fprintf(stderr, "lumo: recording: %s\n", problem.c_str());
  }
  return recorder_.Title();
}

}  // namespace lumo
