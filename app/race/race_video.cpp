// The race's video settings and its sink. The engine takes the race's grid for its retraces, so
// frame k of the video is the composed picture at the k-th time of the video's grid exactly.
#include "app/race/race_video.h"

#include <string>

#include "host/video_format.h"

namespace lumo::race {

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
