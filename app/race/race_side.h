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

struct SideSettings {
  const MachineProfile* machine = nullptr;
  std::optional<SpeedClass> speed;
  uint32_t seed = 0;
  std::vector<ScriptedKey> keys;
  uint64_t holdUs = 0;
  uint64_t stopAfterUs = 0;
  uint64_t sampleUs = 100000;            // the grid's step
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
