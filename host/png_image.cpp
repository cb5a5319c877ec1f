// Indexed PNG images of a frame through libpng. The frame's 16 palette entries become the PNG's
// palette and each pixel is stored as its 4-bit index, so a file is a faithful and small copy of
// what the emulated monitor showed. Everything is encoded to memory first; the file writer only
// copies the bytes out, so tests compare encodings without touching the disk.
#include "host/png_image.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>

namespace lumo {

namespace {

// Two bits of intensity per channel: the 2/3 bit and the 1/3 bit of the rgbRGB colour.
uint8_t Channel(uint8_t egaColour, int primaryBit, int secondaryBit) {
  const int level = ((egaColour >> primaryBit) & 1) * 2 + ((egaColour >> secondaryBit) & 1);
  return static_cast<uint8_t>(level * 0x55);
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

void IgnorePngWarning(png_structp, png_const_charp) {}

// Rows of the picture as stored: each source row, or with `aspect` the nearest source row of
// every output row so the frame fills a 4:3 picture.
int OutputHeight(const FrameView& frame, bool aspect) {
  return aspect ? frame.width * 3 / 4 : frame.height;
}

int SourceRow(int outputRow, int outputHeight, int sourceHeight) {
  return static_cast<int>(static_cast<int64_t>(outputRow) * sourceHeight / outputHeight);
}

// Two pixels a byte, the left one in the high nibble; only the low four bits of a pixel count.
void PackRow(const uint8_t* source, size_t width, std::vector<uint8_t>& packed) {
  std::fill(packed.begin(), packed.end(), uint8_t{0});
  for (size_t x = 0; x < width; ++x) {
    const auto index = static_cast<uint8_t>(source[x] & 0x0F);
    packed[x / 2] = static_cast<uint8_t>(packed[x / 2] | ((x % 2 == 0) ? index << 4 : index));
  }
}

// Runs libpng's writer. libpng reports fatal errors by longjmp back here; every C++ object the
// writer touches belongs to the caller, so the jump skips no destructor.
bool WriteImage(png_structp png, png_infop info, const FrameView& frame, bool aspect,
                std::vector<uint8_t>& out, std::vector<uint8_t>& packed) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int height = OutputHeight(frame, aspect);
  const auto width = static_cast<size_t>(frame.width);
  png_set_write_fn(png, &out, AppendToVector, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(height),
               4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb rgb = EgaColourToRgb(frame.palette.colors[static_cast<size_t>(i)]);
    colours[i] = png_color{rgb.r, rgb.g, rgb.b};
  }
  png_set_PLTE(png, info, colours, 16);
  png_write_info(png, info);
  for (int row = 0; row < height; ++row) {
    const uint8_t* source =
        frame.pixels + static_cast<size_t>(SourceRow(row, height, frame.height)) * width;
    PackRow(source, width, packed);
    png_write_row(png, packed.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

Rgb EgaColourToRgb(uint8_t egaColour) {
  return Rgb{Channel(egaColour, 2, 5), Channel(egaColour, 1, 4), Channel(egaColour, 0, 3)};
}

std::vector<uint8_t> EncodePng(const FrameView& frame, bool aspect) {
  std::vector<uint8_t> out;
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnorePngWarning);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  struct Cleanup {
    png_structp* png;
    png_infop* info;
    ~Cleanup() { png_destroy_write_struct(png, info); }
  } cleanup{&png, &info};
  if (info == nullptr) return out;

  std::vector<uint8_t> packed((static_cast<size_t>(frame.width) + 1) / 2);
  if (!WriteImage(png, info, frame, aspect, out, packed)) out.clear();
  return out;
}

bool WritePng(const std::string& path, const FrameView& frame, bool aspect) {
  const std::vector<uint8_t> bytes = EncodePng(frame, aspect);
  if (bytes.empty()) {
    errno = EINVAL;
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  return std::fclose(file.release()) == 0;
}

}  // namespace lumo
