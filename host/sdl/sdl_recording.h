// Ctrl+F7: starts and stops the player's own recording, and says what became of it. The recording
// itself (numbered MP4 files of every retrace) is the video layer's PlayerRecorder; this is the
// player's side of it: when to start and stop, what the viewer is told, and that a recording which
// failed or caught no frame leaves no file behind.
#pragma once

#include <cstdint>
#include <string>

#include "host/video/player_recorder.h"
#include "kernel/graphics.h"
#include "pc/result.h"

namespace lumo {

class RecordingControl {
 public:
  void SetDirectory(const std::string& directory);
  void SetMonitor(const MonitorChoice& monitor) { recorder_.SetMonitor(monitor); }
  // Starts or stops at that emulated time; returns the message for the title: where a finished
  // recording was saved, or why one could not start or failed. A failure is also told on stderr.
  std::string Toggle(uint64_t emulatedUs, int refreshHz);
  // Every retrace. Returns a message when the recording had to stop: its disk is full, so every
  // frame from here on would be lost (the encoder's writes fail without a word until the end).
  std::string OnRetrace(const FrameView& frame, uint64_t emulatedUs);
  // Finishes a recording still going (the player closing); returns the message as Toggle does,
  // empty when nothing was recording.
  std::string Stop(uint64_t emulatedUs);

  bool Recording() const { return recorder_.Recording(); }
  // The file being recorded, empty when none is.
  std::string Current() const { return Recording() ? recorder_.Path() : std::string(); }

 private:
  std::string Start(uint64_t emulatedUs, int refreshHz);
  std::string Finish(uint64_t emulatedUs);

  std::string directory_ = "capture";
  PlayerRecorder recorder_;
  uint64_t frames_ = 0;  // retraces handed to the recording going
  std::string folder_;   // where the recording going is written
};

// Makes sure `directory` is a folder this process can create files in, making it if needed; a
// failure's sentence says why not ("capture is not a folder", "read-only file system"). The reason
// is found here because the claim of a file name that follows would report only the symptom (no
// such file, not a directory).
Status PrepareCaptureDirectory(const std::string& directory);

// Clears what killed players left in `directory`: their temporaries, and the empty file under the
// final name each of them had claimed its number with, so the next recording takes that number
// again. A live player's files, and any file with something in it, are left alone.
void ClearDeadCaptures(const std::string& directory);

}  // namespace lumo
