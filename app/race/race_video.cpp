// The race's video settings and its sink. The engine takes the race's grid for its retraces, so
// frame k of the video is the composed picture at the k-th time of the video's grid exactly.
#include "app/race/race_video.h"

#include <string>
#include <vector>

#include "host/video_format.h"
#include "pc/machine.h"

namespace lumo::race {

namespace {

// Each side keeps the bits a second its machine's own video may take at its size: the sides'
// pictures share one stream, whose level must allow them all together. At 4.2, the level the
// size of a race of two takes, the VGA's half of the lost arcs at 20 s came out at 22.6 dB
// against 31.1 in its single video; at 5.0, which this gives, at 30.7.
int RaceH264Level(const capture::CaptureOptions& options, const VideoSettings& settings) {
  std::vector<std::string> names{options.machine};
  names.insert(names.end(), options.beside.begin(), options.beside.end());
  int64_t bitsPerSecond = 0;
  for (const std::string& name : names) {
    const MachineProfile* machine = FindMachine(name);
    const int hz = machine != nullptr ? machine->refreshHz : settings.refreshHz;
    bitsPerSecond +=
        H264LevelRates(H264Level(options.videoWidth, options.videoHeight, hz)).bitsPerSecond;
  }
  return H264LevelWithRate(settings.width, settings.height, settings.refreshHz, bitsPerSecond);
}

}  // namespace

int RaceVideoFps(const capture::CaptureOptions& options) {
  return options.videoFps > 0 ? options.videoFps : kRaceVideoFps;
}

Result<VideoSettings> RaceVideoSettings(const capture::CaptureOptions& options,
                                        const RacePicture& shape) {
  VideoSettings settings;
  settings.path = options.videoPath;
  settings.width = shape.Width() / kPanelWidth * options.videoWidth;
  // The strips keep the sides' scale down the picture, in the even rows the codecs take.
  const int64_t rows = (int64_t{shape.Height()} * options.videoHeight + shape.PanelHeight() / 2) /
                       shape.PanelHeight();
  settings.height = static_cast<int>((rows + 1) / 2 * 2);
  if (settings.width > static_cast<int>(capture::kMaxVideoWidth) ||
      settings.height > static_cast<int>(capture::kMaxVideoHeight)) {
    return Fail("--size " + std::to_string(options.videoWidth) + "x" +
                std::to_string(options.videoHeight) + " makes the race's video " +
                std::to_string(settings.width) + "x" + std::to_string(settings.height) +
                ", larger than " + std::to_string(capture::kMaxVideoWidth) + "x" +
                std::to_string(capture::kMaxVideoHeight));
  }
  settings.sampleAspect = SampleAspectOf(options.videoWidth, options.videoHeight);
  settings.refreshHz = RaceVideoFps(options);
  settings.h264Level = RaceH264Level(options, settings);
  // --video-fps asks for a constant rate; the race's grid is that rate, so every sample is a frame.
  settings.everyRetrace = options.videoEveryRetrace || options.videoFps > 0;
  settings.chroma = options.videoChroma;
  settings.memoryBytes = static_cast<size_t>(options.videoMemoryMb) << 20;
  return settings;
}

void VideoSink::Show(const RacePicture& picture, uint64_t atUs, bool final) {
  if (!final && !frames_.Takes(atUs)) return;
  const FrameView view{picture.Pixels().data(), picture.Width(), picture.Height(), PaletteType{},
                       PixelKind::ColourNumber};
  if (!final) {
    recorder_.OnRetrace(view, atUs);
    return;
  }
  // The last picture goes on the first frame at or after the race's end that has none yet, so
  // that it is never lost to the frame before it.
  uint64_t frame = frames_.Next();
  while (frames_.TimeUs(frame) < atUs) ++frame;
  recorder_.OnRetrace(view, frames_.TimeUs(frame));
  finished_ = recorder_.Finish(frames_.TimeUs(frame) + holdUs_);
}

}  // namespace lumo::race
