// The GIF encoding stage. giflib writes each image's control extension and descriptor in a
// throwaway stream of its own, whose header and screen descriptor are cut off; the LZW codes that
// follow are those giflib's compressor would write, from a compressor of our own. In a stream,
// giflib resets its compressor at every image descriptor and sizes its codes by the colour map in
// force (16 colours, or 256 with the shades of a 4:3 recording; local or global alike), so
// nothing carries over from one image to the next.
#include "app/capture/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "host/monitor_crt.h"
#include "host/png_image.h"

namespace lumo::capture {

namespace {

// Encoding threads for the GIF; each image in flight holds at most a screen of pixels and its
// compressed bytes, a little over half a megabyte.
constexpr unsigned kMostEncoders = 6;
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

// The LZW data of an image, code for code what giflib's compressor writes after the descriptor:
// a clear code first, codes that widen as the table fills, a clear code and a fresh table once
// code 4095 would be reached, the last code and the end code, all packed low bit first into
// sub-blocks of up to 255 bytes and closed by an empty one. giflib finds each string in a hash
// table, which was a third of a GIF run's time; with 4- or 8-bit pixels the table here is a plain
// array indexed by the string's code and its next pixel.
class LzwWriter {
 public:
  LzwWriter(std::vector<uint8_t>& out, int bitsPerPixel)
      : out_(out),
        bitsPerPixel_(bitsPerPixel),
        clearCode_(1 << bitsPerPixel),
        endCode_(clearCode_ + 1),
        pixelValues_(static_cast<size_t>(1) << bitsPerPixel),
        next_(static_cast<size_t>(kMaxCode) * pixelValues_) {}

  void Write(const uint8_t* pixels, size_t count) {
    const auto mask = static_cast<uint8_t>((1 << bitsPerPixel_) - 1);
    Reset();
    Output(clearCode_);
    if (count == 0) return;
    int current = pixels[0] & mask;
    for (size_t i = 1; i < count; ++i) {
      const int pixel = pixels[i] & mask;
      int16_t& entry = next_[static_cast<size_t>(current) * pixelValues_ + pixel];
      if (entry >= 0) {
        current = entry;
        continue;
      }
      Output(current);
      current = pixel;
      if (runningCode_ >= kLastCode) {
        Output(clearCode_);
        Reset();
      } else {
        entry = static_cast<int16_t>(runningCode_++);
      }
    }
    Output(current);
    Output(endCode_);
    Flush();
  }

 private:
  static constexpr int kMaxCode = 4096;
  static constexpr int kLastCode = 4095;  // giflib clears the table on reaching it

  void Reset() {
    runningCode_ = endCode_ + 1;
    runningBits_ = bitsPerPixel_ + 1;
    maxCode1_ = 1 << runningBits_;
    std::fill(next_.begin(), next_.end(), int16_t{-1});
  }

  void Output(int code) {
    bits_ |= static_cast<uint64_t>(code) << bitCount_;
    bitCount_ += runningBits_;
    while (bitCount_ >= 8) {
      Byte(static_cast<uint8_t>(bits_ & 0xFF));
      bits_ >>= 8;
      bitCount_ -= 8;
    }
    // Codes widen once the next one would not fit, as giflib checks after every code it writes.
    if (runningCode_ >= maxCode1_ && code <= kLastCode) maxCode1_ = 1 << ++runningBits_;
  }

  void Byte(uint8_t byte) {
    if (block_.size() == 255) EndBlock();
    block_.push_back(byte);
  }

  void EndBlock() {
    out_.push_back(static_cast<uint8_t>(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }

  void Flush() {
    while (bitCount_ > 0) {
      Byte(static_cast<uint8_t>(bits_ & 0xFF));
      bits_ >>= 8;
      bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0;
    }
    if (!block_.empty()) EndBlock();
    out_.push_back(0);
  }

  std::vector<uint8_t>& out_;
  int bitsPerPixel_;
  int clearCode_;
  int endCode_;
  int runningCode_ = 0;
  int runningBits_ = 0;
  int maxCode1_ = 0;
  uint64_t bits_ = 0;
  int bitCount_ = 0;
  std::vector<uint8_t> block_;
  size_t pixelValues_;
  std::vector<int16_t> next_;
};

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
  LzwWriter(out, PixelBits(image.shades)).Write(image.pixels.data(), image.pixels.size());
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
