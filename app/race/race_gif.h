// The race's animated GIF: the composed pictures sampled on the race's grid of emulated time,
// with one 256-entry global map whose first 64 entries are the EGA colours (the picture's pixels
// are colour numbers). Each image is the rectangle that changed since the one before, its
// unchanged pixels transparent; a picture that changed nothing lengthens the delay of the one
// before. The images are compressed on the capture's GIF workers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/capture/gif_stream.h"

namespace lumo::race {

class RaceGif {
 public:
  using ByteWriter = std::function<bool(const uint8_t* bytes, size_t size)>;

  RaceGif(ByteWriter writer, int width, int height);
  RaceGif(const RaceGif&) = delete;
  RaceGif& operator=(const RaceGif&) = delete;

  // The picture shown from `atUs` on.
  void Add(const std::vector<uint8_t>& pixels, uint64_t atUs);
  // Writes the last picture, lasting until `endUs`, and the trailer.
  void Finish(uint64_t endUs);
  bool Good() const { return stream_.Good(); }

 private:
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  void Start();
  bool Changed(const std::vector<uint8_t>& pixels, Rect& rect) const;
  void WritePending(uint64_t untilCs);

  capture::GifStream stream_;
  int width_;
  int height_;
  bool finished_ = false;
  std::vector<uint8_t> canvas_;  // the picture after the pending image
  bool hasPending_ = false;
  capture::GifImage pending_;
  bool hasPicture_ = false;
  uint64_t pendingCs_ = 0;
};

}  // namespace lumo::race
