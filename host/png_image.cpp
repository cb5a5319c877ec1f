// PNG images through libpng. At the screen's own size the frame's 16 palette entries become the
// PNG's palette and each pixel is stored as its 4-bit index, so a file is a faithful and small copy
// of what the emulated monitor showed, and the pixel's shape (pHYs) lets viewers that honour it
// show 4:3. Scaled pictures (4:3 through the sharp scaler, or a monitor's at any size) and composed
// ones are stored as RGB. Everything is encoded to memory first and the output module writes the
// bytes out whole, so tests compare encodings without touching the disk.
#include "host/png_image.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <numeric>

#include "host/output_file.h"
#include "host/scaler.h"

namespace lumo {

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

void IgnorePngWarning(png_structp, png_const_charp) {}

// The 4:3 picture is as wide as the screen; its height follows.
int AspectHeight(const FrameView& frame) {
  return frame.width * 3 / 4;
}

// The screen filled a 4:3 monitor, so a pixel is (4 / width) wide and (3 / height) tall: the
// horizontal density is 3 x width to a vertical 4 x height (48:35 at 640x350).
void SetPixelShape(png_structp png, png_infop info, const FrameView& frame) {
  const int across = 3 * frame.width;
  const int down = 4 * frame.height;
  const int common = std::gcd(across, down);
  png_set_pHYs(png, info, static_cast<png_uint_32>(across / common),
               static_cast<png_uint_32>(down / common), PNG_RESOLUTION_UNKNOWN);
}

// Two pixels a byte, the left one in the high nibble; only the low four bits of a pixel count.
void PackRow(const uint8_t* source, size_t width, std::vector<uint8_t>& packed) {
  std::fill(packed.begin(), packed.end(), uint8_t{0});
  for (size_t x = 0; x < width; ++x) {
    const auto index = static_cast<uint8_t>(source[x] & 0x0F);
    packed[x / 2] = static_cast<uint8_t>(packed[x / 2] | ((x % 2 == 0) ? index << 4 : index));
  }
}

void SetPalette(png_structp png, png_infop info, const FrameView& frame) {
  png_color colours[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb rgb = EgaColourToRgb(frame.palette.colors[static_cast<size_t>(i)]);
    colours[i] = png_color{rgb.r, rgb.g, rgb.b};
  }
  png_set_PLTE(png, info, colours, 16);
}

// Runs libpng's writer. libpng reports fatal errors by longjmp back here; every C++ object the
// writer touches belongs to the caller, so the jump skips no destructor.
bool WriteIndexed(png_structp png, png_infop info, const FrameView& frame,
                  std::vector<uint8_t>& out, std::vector<uint8_t>& packed) {
  if (setjmp(png_jmpbuf(png))) return false;
  const auto width = static_cast<size_t>(frame.width);
  png_set_write_fn(png, &out, AppendToVector, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
               static_cast<png_uint_32>(frame.height), 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  SetPalette(png, info, frame);
  SetPixelShape(png, info, frame);
  png_write_info(png, info);
  for (int row = 0; row < frame.height; ++row) {
    PackRow(frame.pixels + static_cast<size_t>(row) * width, width, packed);
    png_write_row(png, packed.data());
  }
  png_write_end(png, nullptr);
  return true;
}

// `argb` holds the scaled picture; each row is turned into RGB bytes in `row` as it is written.
bool WriteRgb(png_structp png, png_infop info, int width, int height,
              const std::vector<uint32_t>& argb, std::vector<uint8_t>& out,
              std::vector<uint8_t>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, AppendToVector, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const auto w = static_cast<size_t>(width);
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    for (size_t x = 0; x < w; ++x) {
      const uint32_t pixel = argb[y * w + x];
      row[x * 3] = static_cast<uint8_t>(pixel >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(pixel);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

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

  bool written = false;
  if (aspect) {
    const int height = AspectHeight(frame);
    std::vector<uint32_t> argb(static_cast<size_t>(frame.width) * static_cast<size_t>(height));
    SharpBilinearScaler scaler;
    scaler.Resize(frame.width, frame.height, frame.width, height);
    scaler.Scale(frame, argb.data(), static_cast<size_t>(frame.width));
    std::vector<uint8_t> row(static_cast<size_t>(frame.width) * 3);
    written = WriteRgb(png, info, frame.width, height, argb, out, row);
  } else {
    std::vector<uint8_t> packed((static_cast<size_t>(frame.width) + 1) / 2);
    written = WriteIndexed(png, info, frame, out, packed);
  }
  if (!written) out.clear();
  return out;
}

std::vector<uint8_t> EncodeArgbPng(const std::vector<uint32_t>& argb, int width, int height) {
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0 ||
      argb.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return out;
  }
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
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  if (!WriteRgb(png, info, width, height, argb, out, row)) out.clear();
  return out;
}

std::vector<uint8_t> EncodeMonitorPng(const FrameView& frame, const MonitorChoice& monitor,
                                      int width, int height) {
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0 || width <= 0 ||
      height <= 0) {
    return {};
  }
  std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
  MonitorScaler scaler;
  scaler.Choose(monitor);
  scaler.Resize(frame.width, frame.height, width, height);
  scaler.Scale(frame, argb.data(), static_cast<size_t>(width));
  return EncodeArgbPng(argb, width, height);
}

Status WritePng(const std::string& path, const FrameView& frame, bool aspect) {
  return WriteFileBytes(path, EncodePng(frame, aspect));
}

Status WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) {
    errno = EINVAL;
    return Fail("cannot encode " + path);
  }
  return WriteWholeFile(path, bytes);
}

}  // namespace lumo
