// One side of a race: the show on one machine, run in its own run session on a thread of its
// own (the run state is per thread), with its own key script and hold timer. What the side shows
// and logs is handed to the composer through a channel, on a grid of emulated time: at the first
// retrace at or after each sampling time the picture on screen is the side's sample for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/capture/span.h"
#include "app/race/live_link.h"
#include "app/race/race_channel.h"
#include "host/headless_display.h"
#include "kernel/graphics.h"
#include "pc/machine.h"

namespace lumo::race {

// A side's picture at one sampling time: the emulated screen's palette indices and palette.
struct SidePicture {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  PaletteType palette;
  uint64_t digest = 0;
};

// The digest of a picture as the race log gives it: of the palette indices, row by row, and of
// the palette's 16 colour numbers.
uint64_t PictureDigest(const uint8_t* pixels, int width, int height, const PaletteType& palette);

// What a side hands over, in its own order of emulated time.
struct SideItem {
  enum class Kind { Line, Sample, End };
  Kind kind = Kind::Line;
  uint64_t atUs = 0;     // the race's time: the side's emulated time since the race's start
  uint64_t clockUs = 0;  // the side's own emulated time, as its log lines give it
  std::string line;      // Line: a log line without the side; End: empty
  uint64_t sample = 0;   // Sample: the index on the grid
  std::shared_ptr<const SidePicture> picture;  // Sample: the picture on screen
  int step = 0;                                // Sample: the show step in progress (0 before)
  int exitCode = 0;                            // End: the show's own
  bool stopped = false;                        // End: the stop time ended it
};

// The race's grid of emulated time: `perSecond` samples a second, sample i at the whole
// microsecond at or before i / perSecond seconds, so that it never drifts from a video's frame
// rate however long the race. When a video asks for a grid finer than the GIF's (--fps), every
// `noteEvery`-th sample is on the GIF's, and only those are noted in the log, which so stays the
// same with a video or without.
struct SampleGrid {
  uint64_t perSecond = 10;
  uint64_t noteEvery = 1;
  uint64_t TimeUs(uint64_t sample) const { return sample * 1'000'000 / perSecond; }
};

// Every `every`-th sample of a grid: the times at which a sink takes the composed pictures when
// it keeps a coarser grid than the race's.
class CoarserGrid {
 public:
  CoarserGrid(SampleGrid grid, uint64_t every) : grid_(grid), every_(every) {}
  // Sample k of this grid.
  uint64_t TimeUs(uint64_t k) const { return grid_.TimeUs(k * every_); }
  // Whether the picture shown at `atUs` is the first at or after a time of this grid that has not
  // had its picture yet; the pictures come in order of time.
  bool Takes(uint64_t atUs) {
    if (atUs < TimeUs(next_)) return false;
    while (TimeUs(next_) <= atUs) ++next_;
    return true;
  }
  // The sample of this grid that no picture has been taken for yet.
  uint64_t Next() const { return next_; }

 private:
  SampleGrid grid_;
  uint64_t every_;
  uint64_t next_ = 0;
};

struct SideSettings {
  const MachineProfile* machine = nullptr;
  std::optional<SpeedClass> speed;
  uint32_t seed = 0;
  std::vector<ScriptedKey> keys;
  uint64_t holdUs = 0;
  uint64_t stopAfterUs = 0;
  SampleGrid grid;
  std::optional<capture::ItemRef> from;  // the item every side starts at; none: the start
  LiveLink* live = nullptr;  // a window's: paced to real time, keys from it; none headless
  size_t index = 0;          // the side's place in the race, as the live link counts them
};

class RaceSide {
 public:
  explicit RaceSide(SideSettings settings);
  ~RaceSide();  // lets the thread go and waits for it
  RaceSide(const RaceSide&) = delete;
  RaceSide& operator=(const RaceSide&) = delete;

  // Starts the side's thread; every side of a race is started before any is read.
  void Start();
  // The next item, waiting for it; nullopt after the End item.
  std::optional<SideItem> Next() { return channel_.Pop(); }
  const MachineProfile& Machine() const { return *settings_.machine; }

 private:
  void Run();

  SideSettings settings_;
  Channel<SideItem> channel_;
  std::thread thread_;
};

}  // namespace lumo::race
