// The GIF encoding stage. giflib writes each image's control extension and descriptor in a
// throwaway stream of its own, whose header and screen descriptor are cut off; the LZW codes that
// follow are those giflib's compressor would write, from a compressor of our own. In a stream,
// giflib resets its compressor at every image descriptor and sizes its codes by the colour map in
// force (16 colours here, local or global alike), so nothing carries over from one image to the
// next.
#include "app/capture/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "host/png_image.h"

namespace lumo::capture {

namespace {

// Encoding threads for the GIF; each image in flight holds at most a screen of pixels and its
// compressed bytes, a little over half a megabyte.
constexpr unsigned kMostEncoders = 6;
// Every colour map of the file has 16 entries, so codes start at 5 bits for 4-bit pixels.
constexpr int kCodeBits = 4;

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
  const ColourMapHolder map{image.hasLocalPalette ? MakeColourMap(image.localPalette) : nullptr};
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
// table, which was a third of a GIF run's time; with 4-bit pixels the table here is a plain
// array indexed by the string's code and its next pixel.
class LzwWriter {
 public:
  LzwWriter(std::vector<uint8_t>& out, int bitsPerPixel)
      : out_(out),
        bitsPerPixel_(bitsPerPixel),
        clearCode_(1 << bitsPerPixel),
        endCode_(clearCode_ + 1),
        next_(std::make_unique<std::array<int16_t, kMaxCode * kMostPixels>>()) {}

  void Write(const uint8_t* pixels, size_t count) {
    const auto mask = static_cast<uint8_t>((1 << bitsPerPixel_) - 1);
    Reset();
    Output(clearCode_);
    if (count == 0) return;
    int current = pixels[0] & mask;
    for (size_t i = 1; i < count; ++i) {
      const int pixel = pixels[i] & mask;
      int16_t& entry = (*next_)[static_cast<size_t>(current) * kMostPixels + pixel];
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
  static constexpr int kMostPixels = 16;

  void Reset() {
    runningCode_ = endCode_ + 1;
    runningBits_ = bitsPerPixel_ + 1;
    maxCode1_ = 1 << runningBits_;
    next_->fill(-1);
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
  std::unique_ptr<std::array<int16_t, kMaxCode * kMostPixels>> next_;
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
    const ColourMapHolder global{MakeColourMap(PaletteType{})};
    if (EGifPutScreenDesc(stream.gif, 640, 350, 4, 0, global.map) != GIF_OK) return {};
    start = out.size();
    // giflib writes the extension, the descriptor, the colour map and the code size byte; the
    // codes that follow are written here.
    if (!PutImage(stream.gif, image)) return {};
    end = out.size();
  }
  out.resize(end);
  out.erase(out.begin(), out.begin() + static_cast<ptrdiff_t>(start));
  LzwWriter(out, kCodeBits).Write(image.pixels.data(), image.pixels.size());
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
