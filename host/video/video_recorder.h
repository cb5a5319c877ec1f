// Video recordings of the emulated monitor through FFmpeg's libraries: every retrace is a frame on
// the monitor's own time grid (1/70 s on VGA), so a video plays at exactly the show's pace.
//
// The show's thread only copies a changed frame into a short queue; scaling to 4:3 with the
// player's sharp scaler and colour conversion happen on a thread of the recorder, handing frames
// to the encoder happens on a second one, and encoding on the encoder's own threads. A retrace that
// shows the same picture as the one before adds nothing: the next changed frame simply carries a
// later time stamp (all three containers allow that).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/monitor.h"
#include "host/video_format.h"
#include "kernel/graphics.h"

namespace lumo {

struct VideoSettings {
  std::string path;
  int width = 960;  // the 4:3 picture; even numbers
  int height = 720;
  int refreshHz = 70;  // the time grid of the frames
};

class VideoRecorder {
 public:
  VideoRecorder();
  ~VideoRecorder();  // finishes the file if Finish was not called
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Creates the file and starts the encoder; false with a sentence in `error`.
  bool Open(const VideoSettings& settings, std::string& error);
  // The monitor the pictures are drawn with (sharp unless told), for the next Open.
  void SetMonitor(const MonitorChoice& monitor) { monitor_ = monitor; }
  bool IsOpen() const;
  // One retrace at that emulated time. Waits only when the encoder is far behind.
  void OnRetrace(const FrameView& frame, uint64_t emulatedUs);
  // Ends the video at that emulated time, flushes the encoder and writes the index; false with a
  // sentence in `error` when anything along the way failed.
  bool Finish(uint64_t emulatedUs, std::string& error);

  // Frames handed to the encoder so far (changed retraces).
  uint64_t FramesQueued() const { return framesQueued_; }

 private:
  struct Picture {
    std::vector<uint8_t> pixels;
    PaletteType palette;
    int width = 0, height = 0;
    int64_t retrace = 0;
  };
  struct Encoder;

  int64_t RetraceIndex(uint64_t emulatedUs) const;
  bool SameAsLast(const FrameView& frame) const;
  void Push(Picture picture);
  void EncodeLoop();

  VideoSettings settings_;
  MonitorChoice monitor_;
  std::unique_ptr<Encoder> encoder_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Picture> queue_;
  bool closing_ = false;
  Picture last_;  // the last picture queued, to tell a changed retrace
  bool haveLast_ = false;
  int64_t lastRetrace_ = -1;
  uint64_t framesQueued_ = 0;
};

}  // namespace lumo
