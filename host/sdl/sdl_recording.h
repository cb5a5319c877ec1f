// Ctrl+F7: starts and stops the player's own recording, and says in the title what it is doing.
// The recording itself (numbered MP4 files of every retrace) is the video layer's PlayerRecorder;
// this is the player's side of it: when to start and stop, and what the viewer is told.
#pragma once

#include <cstdint>
#include <string>

#include "host/video/player_recorder.h"
#include "kernel/graphics.h"

namespace lumo {

class RecordingControl {
 public:
  void SetDirectory(const std::string& directory) { recorder_.SetDirectory(directory); }
  void SetMonitor(const MonitorChoice& monitor) { recorder_.SetMonitor(monitor); }
  // Starts or stops at that emulated time; returns the window title to show. A failure is told on
  // stderr.
  std::string Toggle(uint64_t emulatedUs, int refreshHz);
  void OnRetrace(const FrameView& frame, uint64_t emulatedUs) {
    recorder_.OnRetrace(frame, emulatedUs);
  }
  // Finishes a recording still going (the player closing).
  void Stop(uint64_t emulatedUs) { recorder_.Stop(emulatedUs); }

 private:
  PlayerRecorder recorder_;
};

}  // namespace lumo
