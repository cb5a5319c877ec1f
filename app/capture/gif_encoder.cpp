// The GIF encoding stage. Each image is compressed in a throwaway giflib stream of its own: the
// header and screen descriptor that giflib insists on writing first are cut off, and so is the
// trailer it writes on closing, which leaves exactly the image's bytes. In a stream, giflib resets
// its compressor at every image descriptor and sizes its codes by the colour map in force (16
// colours here, local or global alike), so nothing carries over from one image to the next.
#include "app/capture/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <new>

#include "host/png_image.h"

namespace lumo::capture {

namespace {

// Encoding threads for the GIF; each image in flight holds at most a screen of pixels and its
// compressed bytes, a little over half a megabyte.
constexpr unsigned kMostEncoders = 6;

ColorMapObject* MakeColourMap(const PaletteType& palette) {
  GifColorType colours[16];
  for (size_t i = 0; i < 16; ++i) {
    const Rgb rgb = EgaColourToRgb(palette.colors[i]);
    colours[i] = GifColorType{rgb.r, rgb.g, rgb.b};
  }
  return GifMakeMapObject(16, colours);
}

struct ColourMapHolder {
  ColorMapObject* map;
  ~ColourMapHolder() { GifFreeMapObject(map); }
};

int AppendBytes(GifFileType* gif, const GifByteType* bytes, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  if (size > 0) out->insert(out->end(), bytes, bytes + size);
  return size;
}

struct StreamCloser {
  GifFileType* gif;
  ~StreamCloser() {
    int error = 0;
    if (gif != nullptr) EGifCloseFile(gif, &error);
  }
};

bool PutImage(GifFileType* gif, GifImage& image) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = image.delayCs;
  control.TransparentColor = image.transparent >= 0 ? image.transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
      GIF_OK) {
    return false;
  }
  const ColourMapHolder map{image.hasLocalPalette ? MakeColourMap(image.localPalette) : nullptr};
  if (EGifPutImageDesc(gif, image.x, image.y, image.width, image.height, false, map.map) !=
      GIF_OK) {
    return false;
  }
  // giflib masks each line to the code size in place, which is why the pixels are scratch.
  for (int row = 0; row < image.height; ++row) {
    GifPixelType* line = image.pixels.data() + static_cast<size_t>(row) * image.width;
    if (EGifPutLine(gif, line, image.width) != GIF_OK) return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeGifImage(GifImage& image) {
  std::vector<uint8_t> out;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height) {
    return out;
  }
  size_t start = 0;
  size_t end = 0;
  {
    int error = 0;
    const StreamCloser stream{EGifOpen(&out, AppendBytes, &error)};
    if (stream.gif == nullptr) return {};
    EGifSetGifVersion(stream.gif, true);
    const ColourMapHolder global{MakeColourMap(PaletteType{})};
    if (EGifPutScreenDesc(stream.gif, 640, 350, 4, 0, global.map) != GIF_OK) return {};
    start = out.size();
    if (!PutImage(stream.gif, image)) return {};
    end = out.size();
  }
  out.resize(end);
  out.erase(out.begin(), out.begin() + static_cast<ptrdiff_t>(start));
  return out;
}

GifImageEncoder::GifImageEncoder(ByteWriter writer)
    : writer_(std::move(writer)),
      maxInFlight_(2 * WorkQueue::WorkersFor(kMostEncoders) + 2),
      workers_(std::make_unique<WorkQueue>(WorkQueue::WorkersFor(kMostEncoders), maxInFlight_)) {}

GifImageEncoder::~GifImageEncoder() {
  workers_.reset();
}

void GifImageEncoder::Add(GifImage image) {
  auto promise = std::make_shared<std::promise<std::vector<uint8_t>>>();
  inFlight_.push_back(promise->get_future());
  auto shared = std::make_shared<GifImage>(std::move(image));
  workers_->Submit([promise, shared] {
    try {
      promise->set_value(EncodeGifImage(*shared));
    } catch (const std::bad_alloc&) {
      promise->set_value({});
    }
    shared->pixels = {};
  });
  while (!inFlight_.empty() &&
         (inFlight_.size() > maxInFlight_ ||
          inFlight_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
    WriteOldest();
  }
}

void GifImageEncoder::Flush() {
  while (!inFlight_.empty()) WriteOldest();
}

void GifImageEncoder::WriteOldest() {
  const std::vector<uint8_t> bytes = inFlight_.front().get();
  inFlight_.pop_front();
  if (bytes.empty()) {
    good_ = false;
    return;
  }
  if (good_ && !writer_(bytes.data(), bytes.size())) good_ = false;
}

}  // namespace lumo::capture
