// One animated GIF as it is written: giflib's stream for the header (the screen descriptor with
// its global colour map and the extension that loops the animation forever) and the trailer, and
// between them the images, compressed on worker threads and written in order by the encoding
// stage (gif_encoder.h). The recorder of one show and the race's GIF both write through it; what
// goes into each image is theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/capture/gif_encoder.h"
#include "host/png_image.h"

typedef struct GifFileType GifFileType;

namespace lumo::capture {

class GifStream {
 public:
  // Receives the encoded bytes in order; returns false when they could not be stored.
  using ByteWriter = std::function<bool(const uint8_t* bytes, size_t size)>;

  explicit GifStream(ByteWriter writer);
  ~GifStream();
  GifStream(const GifStream&) = delete;
  GifStream& operator=(const GifStream&) = delete;

  // Writes the header: a screen of `width` x `height` whose colour resolution is `colourBits`
  // and whose global map is `colours` (16 or 256 of them), then the loop. Once only.
  void Start(int width, int height, int colourBits, const std::vector<Rgb>& colours);
  bool Started() const { return started_; }
  // Queues an image after those before it; dropped before Start, or when the stream failed.
  void Add(GifImage image);
  // Writes every image queued and the trailer; nothing is added after it.
  void Finish();
  // False once giflib, the encoding stage or the writer reported an error.
  bool Good() const { return good_ && images_.Good(); }

 private:
  static int WriteBytes(GifFileType* gif, const uint8_t* bytes, int size);
  void Check(int giflibResult);

  ByteWriter writer_;
  GifImageEncoder images_;
  GifFileType* gif_ = nullptr;
  bool started_ = false;
  bool finished_ = false;
  bool good_ = true;
};

}  // namespace lumo::capture
