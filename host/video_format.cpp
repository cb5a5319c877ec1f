// Video formats by file name, and the H.264 levels by their frame-size and macroblock-rate limits.
#include "host/video_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace lumo {

std::optional<VideoFormat> VideoFormatFor(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "mp4") return VideoFormat::Mp4;
  if (extension == "webm") return VideoFormat::WebM;
  if (extension == "mkv") return VideoFormat::Mkv;
  return std::nullopt;
}

int H264Level(int width, int height, int framesPerSecond) {
  struct Limit {
    int level;
    int64_t frameMacroblocks;  // MaxFS
    int64_t macroblockRate;    // MaxMBPS
  };
  // The standard's table A-1; the levels below 3 are too small for any 4:3 size we take.
  static constexpr std::array<Limit, 11> kLimits{{{30, 1620, 40500},
                                                  {31, 3600, 108000},
                                                  {32, 5120, 216000},
                                                  {40, 8192, 245760},
                                                  {41, 8192, 245760},
                                                  {42, 8704, 522240},
                                                  {50, 22080, 589824},
                                                  {51, 36864, 983040},
                                                  {52, 36864, 2073600},
                                                  {60, 139264, 4177920},
                                                  {61, 139264, 8355840}}};
  const int64_t across = (width + 15) / 16;
  const int64_t down = (height + 15) / 16;
  const int64_t macroblocks = across * down;
  const int64_t rate = macroblocks * framesPerSecond;
  for (const Limit& limit : kLimits) {
    // A side may not be longer than the square root of eight frames' worth of macroblocks.
    const int64_t longestSide = std::max(across, down);
    if (macroblocks <= limit.frameMacroblocks && rate <= limit.macroblockRate &&
        longestSide * longestSide <= 8 * limit.frameMacroblocks) {
      return limit.level;
    }
  }
  return 62;
}

}  // namespace lumo
