// The boundary between the programs and the video module (lumo-video.so), which alone links
// FFmpeg: the programs load it only when a video is asked for, so the render, PNG and GIF runs
// start without the codec libraries. VideoRecorder is the programs' side; the module makes
// engines through the entry point below and is never unloaded while the process runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/output_file.h"
#include "host/video/video_recorder.h"
#include "pc/result.h"

namespace lumo {

class VideoEngine {
 public:
  virtual ~VideoEngine() = default;
  // Writes into FILE when there is one (a claimed number), else opens settings.path.
  virtual Status Open(const VideoSettings& settings, std::optional<OutputFile> file) = 0;
  virtual void StartChapter(const std::string& title) = 0;
  virtual void OnRetrace(const FrameView& frame, uint64_t emulatedUs) = 0;
  virtual Status Finish(uint64_t emulatedUs) = 0;
  virtual void Abandon() = 0;  // stops the encoders and leaves no file
  virtual uint64_t FramesQueued() const = 0;
};

// The module's file name, beside the running program.
inline constexpr char kVideoModuleName[] = "lumo-video.so";
// Its entry points: the build identity it was linked with, and a new engine (null when it could
// make none), which the caller deletes.
inline constexpr char kVideoModuleBuildIdSymbol[] = "LumoVideoModuleBuildId";
inline constexpr char kVideoModuleFactorySymbol[] = "LumoNewVideoEngine";
using VideoModuleBuildIdFunction = const char* (*)();
using VideoEngineFactory = VideoEngine* (*)();

// Loads the module once (later calls answer from the first) and gives its factory. The file is
// read whole and checked against its trailer (length, this build's identity) and against the
// digest the core recorded of it before the loader maps it, as the overlay file is.
Result<VideoEngineFactory> LoadVideoModule();
// The same from another directory, every time anew (for tests of the check).
Result<VideoEngineFactory> LoadVideoModuleFrom(const std::string& directory);

}  // namespace lumo
