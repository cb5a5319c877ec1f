// The race's video: the composed pictures, whose pixels are EGA colour numbers, recorded by the
// recorder one machine's video uses, on a grid of the video's own (60 frames a second unless
// --video-fps says otherwise), so sides that retrace at 70 Hz and at 60 Hz share one frame rate.
// --size sizes each side as it sizes one machine's picture and the strips scale with the sides;
// each stored pixel has the shape of a side's, so every side shows at 4:3.
#pragma once

#include <cstdint>

#include "app/capture/options.h"
#include "app/race/race_composer.h"
#include "app/race/race_picture.h"
#include "host/video/video_recorder.h"
#include "pc/result.h"

namespace lumo::race {

// The race video's frames a second when --video-fps is not given: what most screens show.
inline constexpr int kRaceVideoFps = 60;
int RaceVideoFps(const capture::CaptureOptions& options);

// The recorder's settings for the video of the options' race, whose picture has the shape of
// `shape`; fails when that picture would be larger than the largest video --size takes.
Result<VideoSettings> RaceVideoSettings(const capture::CaptureOptions& options,
                                        const RacePicture& shape);

// Hands the composed pictures that fall on the video's grid to an open recorder, the last one
// (every side's figure) held for `holdUs` after the race's end, and finishes the video.
class VideoSink : public PictureSink {
 public:
  VideoSink(VideoRecorder& recorder, CoarserGrid frames, uint64_t holdUs)
      : recorder_(recorder), frames_(frames), holdUs_(holdUs) {}
  void Show(const RacePicture& picture, uint64_t atUs, bool final) override;
  // How finishing the video went; a failure until the last picture has been shown.
  const Status& Finished() const { return finished_; }

 private:
  VideoRecorder& recorder_;
  CoarserGrid frames_;
  uint64_t holdUs_;
  Status finished_ = Fail("the race ended before its last picture");
};

}  // namespace lumo::race
