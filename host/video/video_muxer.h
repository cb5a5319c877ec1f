// The container of a video in the video module: the file, written under a temporary name, its one
// stream, the header, the packets in the order the segments give them, and at the end the
// chapters and the index, after which the file takes its own name. A device, FIFO or standard
// output is written straight through its descriptor instead, the MP4 as fragments.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "host/video/video_codec.h"
#include "pc/result.h"

namespace lumo {

// A chapter of the video: a show item, from the tick of its first frame.
struct VideoChapter {
  std::string title;
  int64_t start = 0;
};

class VideoMuxer {
 public:
  // Creates the file at `path` and a container of the named muxer for it.
  Status Open(const std::string& path, const char* muxer);
  // The same in a file already opened (a claimed number).
  Status Open(OutputFile file, const char* muxer);
  // Whether the container wants the codec's header apart from the frames; known after Open.
  bool GlobalHeader() const;
  // Adds the stream that encoders of `plan` make, and opens the file for writing.
  Status AddStream(const EncoderPlan& plan);
  // Writes one packet, timed in the plan's ticks; the header goes first. From one thread only.
  Status Write(AVPacket& packet);
  // Writes the header if no packet came, then the chapters (each ending where the next begins, the
  // last at `endTick`) and the index, and gives the file its name. A failure abandons the file.
  Status Finish(const std::vector<VideoChapter>& chapters, int64_t endTick);
  // Closes the container and abandons the file, for a video that failed on the way.
  void Abandon();

 private:
  Status WriteHeader();
  void AddChapters(const std::vector<VideoChapter>& chapters, int64_t endTick);
  Status Close();

  std::string path_;
  VideoFormat format_ = VideoFormat::Mp4;
  std::optional<OutputFile> output_;
  bool straightThrough_ = false;
  std::string url_;  // what the container writes to
  int tickHz_ = 70;
  // Declared after output_, so the container is closed before the file is abandoned.
  std::unique_ptr<AVFormatContext, FormatContextFree> container_;
  AVStream* stream_ = nullptr;
  bool headerWritten_ = false;
};

}  // namespace lumo
