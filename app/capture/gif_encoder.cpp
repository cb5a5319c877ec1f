// The GIF encoding stage. giflib writes each image's control extension and descriptor in a
// throwaway stream of its own, whose header and screen descriptor are cut off; the LZW codes that
// follow are those giflib's compressor would write, from a compressor of our own
// (gif_encoder_lzw.h). In a stream, giflib resets its compressor at every image descriptor and
// sizes its codes by the colour map in force (16 colours, or 256 with the shades of a 4:3
// recording; local or global alike), so nothing carries over from one image to the next.
#include "app/capture/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "app/capture/gif_encoder_lzw.h"
#include "host/monitor_crt.h"
#include "host/png_image.h"

namespace lumo::capture {

namespace {

// Encoding threads for the GIF; each batch in flight holds a little over kBatchPixels of pixels
// and their compressed bytes, two to three megabytes.
constexpr unsigned kMostEncoders = 6;
// A batch is handed on once it holds this many pixels: about three screens of one show, or one
// screen and a half of a race of two. Fewer batches were slower (the workers woken for every
// image), larger ones keep more memory for no gain.
constexpr size_t kBatchPixels = 640 * 350 * 3;
constexpr uint32_t kThird = 85;  // of 256, the scaler's blend weights nearest one and two thirds
constexpr uint32_t kTwoThirds = 171;

// The pixels' bits: codes start one wider.
int PixelBits(bool shades) {
  return shades ? 8 : 4;
}

int PairNumber(int low, int high) {
  return low * (31 - low) / 2 + (high - low - 1);
}

uint8_t BlendChannel(uint8_t a, uint8_t b, uint32_t weight) {
  return static_cast<uint8_t>((a * (256 - weight) + b * weight) >> 8);
}

Rgb BlendColour(const Rgb& a, const Rgb& b, uint32_t weight) {
  return Rgb{BlendChannel(a.r, b.r, weight), BlendChannel(a.g, b.g, weight),
             BlendChannel(a.b, b.b, weight)};
}

ColorMapObject* MakeColourMap(const PaletteType& palette, bool shades, bool crt) {
  const std::vector<Rgb> rgb = GifColours(palette, shades, crt);
  std::vector<GifColorType> colours(rgb.size());
  for (size_t i = 0; i < rgb.size(); ++i) colours[i] = GifColorType{rgb[i].r, rgb[i].g, rgb[i].b};
  return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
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

bool PutImage(GifFileType* gif, const GifImage& image) {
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
  const ColourMapHolder map{
      image.hasLocalPalette ? MakeColourMap(image.localPalette, image.shades, image.crt) : nullptr};
  if (EGifPutImageDesc(gif, image.x, image.y, image.width, image.height, false, map.map) !=
      GIF_OK) {
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeGifImage(const GifImage& image) {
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
    const ColourMapHolder global{MakeColourMap(PaletteType{}, image.shades, image.crt)};
    if (EGifPutScreenDesc(stream.gif, image.x + image.width, image.y + image.height,
                          PixelBits(image.shades), 0, global.map) != GIF_OK) {
      return {};
    }
    start = out.size();
    // giflib writes the extension, the descriptor, the colour map and the code size byte; the
    // codes that follow are written here.
    if (!PutImage(stream.gif, image)) return {};
    end = out.size();
  }
  out.resize(end);
  out.erase(out.begin(), out.begin() + static_cast<ptrdiff_t>(start));
  AppendLzwData(out, image.pixels.data(), image.pixels.size(), PixelBits(image.shades));
  return out;
}

std::vector<Rgb> GifColours(const PaletteType& palette, bool shades, bool crt) {
  std::vector<Rgb> colours(shades ? kShadedColours : 16);
  for (size_t i = 0; i < 16; ++i) {
    colours[i] = crt ? CrtColourOf(palette.colors[i]) : EgaColourToRgb(palette.colors[i]);
  }
  if (!shades) return colours;
  for (int low = 0; low < 16; ++low) {
    for (int high = low + 1; high < 16; ++high) {
      const auto at = static_cast<size_t>(16 + 2 * PairNumber(low, high));
      colours[at] = BlendColour(colours[static_cast<size_t>(low)],
                                colours[static_cast<size_t>(high)], kThird);
      colours[at + 1] = BlendColour(colours[static_cast<size_t>(low)],
                                    colours[static_cast<size_t>(high)], kTwoThirds);
    }
  }
  return colours;
}

uint8_t GifShadeIndex(uint8_t first, uint8_t second, uint32_t weight) {
  const uint32_t thirds = (weight * 3 + 128) / 256;
  if (first == second || thirds == 0) return first;
  if (thirds >= 3) return second;
  const bool upwards = first < second;
  const int low = upwards ? first : second;
  const int high = upwards ? second : first;
  const uint32_t towardsHigh = upwards ? thirds : 3 - thirds;
  return static_cast<uint8_t>(16 + 2 * PairNumber(low, high) + static_cast<int>(towardsHigh) - 1);
}

GifImageEncoder::GifImageEncoder(ByteWriter writer)
    : writer_(std::move(writer)),
      maxInFlight_(WorkQueue::WorkersFor(kMostEncoders) + 2),
      workers_(std::make_unique<WorkQueue>(WorkQueue::WorkersFor(kMostEncoders), maxInFlight_)) {}

GifImageEncoder::~GifImageEncoder() {
  workers_.reset();
}

void GifImageEncoder::Add(GifImage image) {
  batchPixels_ += image.pixels.size();
  batch_.push_back(std::move(image));
  if (batchPixels_ >= kBatchPixels) SubmitBatch();
  while (!inFlight_.empty() &&
         (inFlight_.size() > maxInFlight_ ||
          inFlight_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
    WriteOldest();
  }
}

// The batch's bytes are its images' in order, or none when one of them failed.
void GifImageEncoder::SubmitBatch() {
  if (batch_.empty()) return;
  auto promise = std::make_shared<std::promise<std::vector<uint8_t>>>();
  inFlight_.push_back(promise->get_future());
  auto shared = std::make_shared<std::vector<GifImage>>(std::move(batch_));
  batch_.clear();
  batchPixels_ = 0;
  workers_->Submit([promise, shared] {
    std::vector<uint8_t> bytes;
    try {
      for (GifImage& image : *shared) {
        const std::vector<uint8_t> one = EncodeGifImage(image);
        image.pixels = {};
        if (one.empty()) {
          bytes.clear();
          break;
        }
        bytes.insert(bytes.end(), one.begin(), one.end());
      }
    } catch (const std::bad_alloc&) {
      bytes.clear();
    }
    promise->set_value(std::move(bytes));
  });
}

void GifImageEncoder::Flush() {
  SubmitBatch();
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
