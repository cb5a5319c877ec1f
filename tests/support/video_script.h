// Scripted shows for the video tests, recorded through the real recorder and read back with
// FFmpeg's own demuxer: which retraces start an item, how each picture changes from the one
// before, and the stream a file holds (chapters, each packet's times, size and keyframe flag, the
// declared rate, shape and level).
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/video/video_recorder.h"
#include "kernel/graphics.h"
#include "pc/result.h"

namespace lumo::testing {

inline constexpr int kVideoHz = 70;

// The emulated time of retrace `index` on the 70 Hz grid, as the show's clock gives it.
uint64_t RetraceMicros(int64_t index);

// A file in the temporary directory that names this process and the test file, so that video
// tests run at the same time never share one.
std::filesystem::path VideoTempPath(const std::string& test, const std::string& name);

std::vector<char> FileBytes(const std::filesystem::path& path);

// The show's sixteen colours.
PaletteType ShowPalette();

// A show of 640x350 pictures: a chapter at each of `chapters`' retraces, one retrace after
// another from `firstRetrace` to `lastRetrace`, each picture made by `draw` from the one before
// (all zeros first), and the run ending at `endRetrace`.
struct VideoScript {
  std::vector<std::pair<int64_t, std::string>> chapters;
  int64_t firstRetrace = 0;
  int64_t lastRetrace = 0;
  int64_t endRetrace = 0;
  std::function<void(int64_t retrace, std::vector<uint8_t>& pixels, PaletteType& palette)> draw;
};

// A bar that moves on two retraces of every three and a colour change at retrace 500, in three
// items up to retrace `lastRetrace` (the second from 40 to 950).
VideoScript MovingBarScript(int64_t lastRetrace = 1000);
// `frames` retraces from retrace 1 on, as the show's first retrace comes one tick in, a new item
// every `framesPerItem`. `noise` makes each picture fresh random pixels, the costliest picture
// there is; otherwise one dot moves.
VideoScript ItemsScript(int frames, int framesPerItem, bool noise);

Status RecordScript(const VideoSettings& settings, const VideoScript& script);

// What a demuxer reads of a file's first video stream.
struct VideoProbe {
  std::vector<std::pair<int64_t, std::string>> chapters;  // start on the grid, title
  std::vector<int64_t> pts;                               // each packet's, on the grid
  std::vector<int64_t> keyframes;                         // on the grid
  std::vector<double> seconds;                            // each packet's decoding time
  std::vector<int64_t> bits;                              // each packet's size
  AVRational rate{0, 1};
  AVRational sampleAspect{0, 1};
  int level = 0;
  int64_t startTime = AV_NOPTS_VALUE;
};

// The file's stream, its times counted on a grid of `ticksPerSecond`.
VideoProbe ProbeVideo(const std::filesystem::path& path, int ticksPerSecond = kVideoHz);

}  // namespace lumo::testing
