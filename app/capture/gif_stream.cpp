// The GIF stream's giflib side. giflib writes the header and the trailer straight through the
// writer; the images' bytes come from the encoding stage, which makes them as this same stream
// would (gif_encoder.cpp says how), so the file is the one giflib alone would write.
#include "app/capture/gif_stream.h"

#include <gif_lib.h>

#include <utility>

namespace lumo::capture {

GifStream::GifStream(ByteWriter writer) : writer_(std::move(writer)), images_(writer_) {}

GifStream::~GifStream() {
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
}

int GifStream::WriteBytes(GifFileType* gif, const uint8_t* bytes, int size) {
  auto* self = static_cast<GifStream*>(gif->UserData);
  if (size <= 0) return size;
  if (!self->writer_(bytes, static_cast<size_t>(size))) {
    self->good_ = false;
    return 0;
  }
  return size;
}

void GifStream::Check(int giflibResult) {
  if (giflibResult != GIF_OK) good_ = false;
}

void GifStream::Start(int width, int height, int colourBits, const std::vector<Rgb>& colours) {
  if (started_) return;
  started_ = true;
  int error = 0;
  gif_ = EGifOpen(this, WriteBytes, &error);
  if (gif_ == nullptr) {
    good_ = false;
    return;
  }
  EGifSetGifVersion(gif_, true);
  std::vector<GifColorType> map(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) {
    map[i] = GifColorType{colours[i].r, colours[i].g, colours[i].b};
  }
  ColorMapObject* global = GifMakeMapObject(static_cast<int>(map.size()), map.data());
  Check(EGifPutScreenDesc(gif_, width, height, colourBits, 0, global));
  GifFreeMapObject(global);
  // Loop forever, as viewers of an animation on a web page expect.
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoopForever[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
  Check(EGifPutExtensionBlock(gif_, 11, kNetscape));
  Check(EGifPutExtensionBlock(gif_, 3, kLoopForever));
  Check(EGifPutExtensionTrailer(gif_));
}

void GifStream::Add(GifImage image) {
  if (gif_ == nullptr || finished_ || !good_) return;
  images_.Add(std::move(image));
}

void GifStream::Finish() {
  if (finished_) return;
  finished_ = true;
  images_.Flush();
  if (gif_ != nullptr) {
    int error = 0;
    if (EGifCloseFile(gif_, &error) != GIF_OK) good_ = false;
    gif_ = nullptr;
  }
}

}  // namespace lumo::capture
