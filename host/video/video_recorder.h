// Video recordings of the emulated monitor, encoded by the video module (lumo-video.so, which
// alone links FFmpeg) that the first Open loads. By default every retrace that changes the picture
// is a frame on the monitor's own time grid (1/70 s on VGA), so a video plays at exactly the
// show's pace; constant-rate files are made by the rules of VideoSettings.
//
// The show's thread only packs the screen rows that changed into a bounded queue. The video is
// cut into segments at each chapter (a show item) and after a fixed length, and a video shorter
// than ten seconds into pieces of about an eighth of it, so that it too takes several cores. Each
// segment starts with a keyframe and is scaled, converted and encoded on an encoder of its own
// from a pool that keeps to a memory budget, and the segments are written to the container in
// order. The cuts depend only on the frames, and no encoder's threads follow the cores, so a file
// is the same bytes whatever the number of cores or the budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/monitor.h"
#include "host/output_file.h"
#include "host/video_format.h"
#include "kernel/graphics.h"
#include "pc/result.h"

namespace lumo {

// The memory a video may take by default, whatever the number of cores.
inline constexpr size_t kDefaultVideoMemoryBytes = size_t{1} << 30;

struct VideoSettings {
  std::string path;
  int width = kDefaultVideoWidth;  // the 4:3 picture; even numbers
  int height = kDefaultVideoHeight;
  int refreshHz = 70;  // the monitor's retrace grid
  // 0: a frame for every retrace that changes the picture, on the retrace grid (variable rate).
  // 60, 50 or 30: a constant-rate file; frame i shows the retrace nearest to i/fps seconds, the
  // earlier one when two are equally near.
  int fps = 0;
  bool everyRetrace = false;  // with fps 0: a constant-rate file of every retrace (--cfr)
  VideoChroma chroma = VideoChroma::k420;
  // The pool's encoders; 0: as many as the memory budget holds, at most one per core this
  // process may use. The bytes are the same for any number.
  int encoders = 0;
  size_t memoryBytes = kDefaultVideoMemoryBytes;  // the budget the pool and its queues keep to
  MonitorChoice monitor{};  // the monitor the pictures are drawn with; set from SetMonitor by Open
  // The shape a player stretches each stored pixel to. None: the one that shows the whole picture
  // at 4:3, as it shows one screen; a picture of several screens says its own.
  std::optional<SampleAspect> sampleAspect{};
  // The H.264 level the MP4 declares and keeps to; 0: the lowest that takes the picture at its
  // rate. A picture of several screens asks for one whose bits are theirs together.
  int h264Level = 0;
};

class VideoRecorder {
 public:
  VideoRecorder();
  ~VideoRecorder();  // finishes the file if Finish was not called
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Creates the file and starts the encoders; with FILE (a claimed number, its name the one in
  // SETTINGS), writes into that instead.
  Status Open(const VideoSettings& settings, std::optional<OutputFile> file = std::nullopt);
  // The monitor the pictures are drawn with (sharp unless told), for the next Open.
  void SetMonitor(const MonitorChoice& monitor) { monitor_ = monitor; }
  bool IsOpen() const;
  // A chapter named `title` starts at the next retrace, with a keyframe there.
  void StartChapter(const std::string& title, uint64_t emulatedUs);
  // One retrace at that emulated time. Waits only when the encoders are far behind.
  void OnRetrace(const FrameView& frame, uint64_t emulatedUs);
  // Ends the video at that emulated time, flushes the encoders and writes the index and the
  // chapters; fails when anything along the way failed, or when no picture was ever shown (then
  // no file is left).
  Status Finish(uint64_t emulatedUs);

  // Stops the encoders and removes the file being written (a run that cannot go on).
  void Abandon();

  // Frames handed to the encoders so far.
  uint64_t FramesQueued() const;

 private:
  std::unique_ptr<class VideoEngine> engine_;  // made by the video module
  MonitorChoice monitor_;
};

}  // namespace lumo
