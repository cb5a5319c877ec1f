// The GIF recorder's encoding stage: each image of the stream compressed on its own, on worker
// threads, and written in order.
//
// Every image of a GIF is an independent LZW stream after its graphic control extension and its
// descriptor, so images can be compressed in parallel and their bytes concatenated: the file is
// byte for byte the one a single giflib stream writes. Images go to the workers in batches of a
// few screens' worth of pixels, since waking a sleeping worker costs the adding thread more than
// a small image takes to compress. At most a few batches are in flight at a time, so a run's
// memory stays bounded however slow the disk is.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "app/capture/work_queue.h"
#include "host/png_image.h"
#include "kernel/graphics.h"

namespace lumo::capture {

// The colours of a GIF's maps: the palette's sixteen, and with `shades` (a 4:3 recording) also two
// in-between shades of every pair of different colours, a third and two thirds of the way from
// the lower index to the higher: 16 + 120 x 2 entries, a full 256-entry map.
inline constexpr int kShadedColours = 256;
// With `crt` the sixteen are those of the crt monitor (CrtColourOf) and the shades lie between
// them.
std::vector<Rgb> GifColours(const PaletteType& palette, bool shades, bool crt = false);
// The index of the shade nearest to colour `first` blended with `second` by weight/256.
uint8_t GifShadeIndex(uint8_t first, uint8_t second, uint32_t weight);

// One image with its control extension: a rectangle of indices on the canvas, 4-bit or, with
// shades, 8-bit.
struct GifImage {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height indices
  bool shades = false;          // the maps of the file have kShadedColours entries
  bool crt = false;             // the maps hold the crt monitor's colours
  bool hasLocalPalette = false;
  PaletteType localPalette;
  int transparent = -1;  // the transparent index, or -1
  int delayCs = 0;
};

// The bytes of the image's graphic control extension, descriptor, local colour map and LZW data,
// as giflib writes them in a stream whose global colour map has as many entries as the image's;
// empty when giflib fails.
std::vector<uint8_t> EncodeGifImage(const GifImage& image);

class GifImageEncoder {
 public:
  // Receives the encoded bytes in order; returns false when they could not be stored.
  using ByteWriter = std::function<bool(const uint8_t* bytes, size_t size)>;

  explicit GifImageEncoder(ByteWriter writer);
  ~GifImageEncoder();
  GifImageEncoder(const GifImageEncoder&) = delete;
  GifImageEncoder& operator=(const GifImageEncoder&) = delete;

  // Queues the image; writes out the batches before it that are done, and waits for the oldest
  // when too many are in flight.
  void Add(GifImage image);
  // Writes every image added so far.
  void Flush();
  // False once an image could not be encoded or its bytes not written.
  bool Good() const { return good_; }

 private:
  void SubmitBatch();
  void WriteOldest();

  ByteWriter writer_;
  bool good_ = true;
  size_t maxInFlight_;
  std::vector<GifImage> batch_;  // the images not yet handed to a worker
  size_t batchPixels_ = 0;
  std::deque<std::future<std::vector<uint8_t>>> inFlight_;
  // Last, so that its threads are done before the futures they fulfil go.
  std::unique_ptr<WorkQueue> workers_;
};

}  // namespace lumo::capture
