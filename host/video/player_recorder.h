// The player's own recording, which Ctrl+F7 starts and stops: a 1280x960 MP4 of every retrace from
// the press to the next press, in a new numbered file (capture/lumo0000.mp4, lumo0001.mp4, ...)
// that never replaces one already there.
//
// Time stamps are the show's emulated time from the start of the recording, so a recording plays
// at the show's pace; a pause of the player is left out. Encoding runs on the video module's pool
// of encoders, not on the show's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/video/video_recorder.h"
#include "kernel/graphics.h"

namespace lumo {

class PlayerRecorder {
 public:
  explicit PlayerRecorder(std::string directory = "capture");
  ~PlayerRecorder();  // finishes a recording still going
  PlayerRecorder(const PlayerRecorder&) = delete;
  PlayerRecorder& operator=(const PlayerRecorder&) = delete;

  // Starts a recording at that emulated time, or finishes the one going; fails when a file could
  // not be started or finished.
  Status Toggle(uint64_t emulatedUs, int refreshHz);
  bool Recording() const { return video_ != nullptr; }
  // Every retrace while recording; nothing otherwise.
  void OnRetrace(const FrameView& frame, uint64_t emulatedUs);
  // Finishes a recording still going (the player closing).
  void Stop(uint64_t emulatedUs);
  // Where the next recording goes.
  void SetDirectory(std::string directory) { directory_ = std::move(directory); }
  // The monitor the recordings are drawn with, as the window's.
  void SetMonitor(const MonitorChoice& monitor) { monitor_ = monitor; }

  // The file being written, or the last one written.
  const std::string& Path() const { return path_; }
  // The window title: "Lumo", or which file is being recorded.
  std::string Title() const;

 private:
  Status Start(uint64_t emulatedUs, int refreshHz);
  Status Finish(uint64_t emulatedUs);

  std::string directory_;
  std::string path_;
  uint64_t startUs_ = 0;
  uint64_t lastUs_ = 0;  // the last retrace recorded
  std::unique_ptr<VideoRecorder> video_;
  MonitorChoice monitor_;
};

}  // namespace lumo
