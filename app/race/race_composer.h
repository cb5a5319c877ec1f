// The composer of a race: it walks the grid of emulated time, and at each sampling time takes
// from every side its log lines and its picture, writes the lines in the order of their times, a
// frame line for each side whose picture changed, and hands the composed picture to its sink (the
// GIF, or the window). A side that has ended keeps its last picture and shows how long its show
// took; when all have, the strips show every side's figure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/capture/event_log.h"
#include "app/capture/options.h"
#include "app/race/race_picture.h"
#include "app/race/race_side.h"
#include "pc/result.h"

namespace lumo::race {

struct Side {
  std::string name;  // the machine's, with a number when two sides run the same machine
  std::unique_ptr<RaceSide> run;
  std::shared_ptr<const SidePicture> picture;
  std::shared_ptr<const SidePicture> notedPicture;  // at the last sample the log noted
  int step = 0;
  bool ended = false;
  uint64_t endUs = 0;       // the race's time at the side's end
  uint64_t endClockUs = 0;  // the side's own emulated time then
  int exitCode = 0;
  bool haveDigest = false;
  uint64_t digest = 0;
};

// The sides of the options' race: --machine first, then each --beside, all with the options'
// seed, speed, keys and hold, on `grid`; with `live`, paced by a window.
Result<std::vector<Side>> MakeSides(const capture::CaptureOptions& options, SampleGrid grid,
                                    LiveLink* live);

// Where the composed pictures go.
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // The picture from `atUs` on; `final` for the last, with every side's figure.
  virtual void Show(const RacePicture& picture, uint64_t atUs, bool final) = 0;
};

class Composer {
 public:
  Composer(std::vector<Side>& sides, capture::EventLog& log, PictureSink* sink, SampleGrid grid,
           bool aspect);
  // Walks the grid until every side has ended; returns the race's end time.
  uint64_t Run();

 private:
  struct TimedLine {
    uint64_t atUs = 0;
    size_t side = 0;
    std::string line;
  };
  void TakeSample(bool noted);
  void WriteLines();
  static void NoteFrame(Side& side, size_t index, const SideItem& sample,
                        std::vector<TimedLine>& lines);
  bool AllEnded() const;
  uint64_t EndTime() const;
  void ShowPicture(uint64_t atUs, bool final);

  std::vector<Side>& sides_;
  capture::EventLog& log_;
  PictureSink* sink_;
  SampleGrid grid_;
  RacePicture picture_;
  std::vector<TimedLine> lines_;  // taken since the last noted sample
};

}  // namespace lumo::race
