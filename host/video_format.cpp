// Video formats by file name, and the H.264 levels by their frame-size and macroblock-rate limits.
#include "host/video_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <numeric>

namespace lumo {

SampleAspect SampleAspectOf(int width, int height) {
  // The picture shows 4 wide for 3 high: each stored pixel is (4 / width) / (3 / height).
  const int64_t across = int64_t{4} * height;
  const int64_t down = int64_t{3} * width;
  const int64_t common = std::gcd(across, down);
  if (common == 0) return {};
  return {static_cast<int>(across / common), static_cast<int>(down / common)};
}

int SourceMultiple(int width, int height) {
  if (width <= 0 || width % kSourceWidth != 0) return 0;
  const int times = width / kSourceWidth;
  return height == times * kSourceHeight ? times : 0;
}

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

namespace {

struct LevelLimit {
  int level;
  int64_t frameMacroblocks;  // MaxFS
  int64_t macroblockRate;    // MaxMBPS
  int64_t bitRate;           // MaxBR, in 1000 bit/s for the Main profile
  int64_t buffer;            // MaxCPB, in 1000 bits for the Main profile
};

// The standard's table A-1; the levels below 3 are too small for any size we take.
constexpr std::array<LevelLimit, 12> kLevelLimits{{{30, 1620, 40500, 10000, 10000},
                                                   {31, 3600, 108000, 14000, 14000},
                                                   {32, 5120, 216000, 20000, 20000},
                                                   {40, 8192, 245760, 20000, 25000},
                                                   {41, 8192, 245760, 50000, 62500},
                                                   {42, 8704, 522240, 50000, 62500},
                                                   {50, 22080, 589824, 135000, 135000},
                                                   {51, 36864, 983040, 240000, 240000},
                                                   {52, 36864, 2073600, 240000, 240000},
                                                   {60, 139264, 4177920, 240000, 240000},
                                                   {61, 139264, 8355840, 480000, 480000},
                                                   {62, 139264, 16711680, 800000, 800000}}};

// The High profile may use a quarter more bits than the Main profile's figures (table A-2).
constexpr int64_t kHighBitsNumerator = 5;
constexpr int64_t kHighBitsDenominator = 4;

}  // namespace

int H264Level(int width, int height, int framesPerSecond) {
  const int64_t across = (width + 15) / 16;
  const int64_t down = (height + 15) / 16;
  const int64_t macroblocks = across * down;
  const int64_t rate = macroblocks * framesPerSecond;
  for (const LevelLimit& limit : kLevelLimits) {
    if (limit.level == 62) break;  // the answer for everything beyond the levels below
    // A side may not be longer than the square root of eight frames' worth of macroblocks.
    const int64_t longestSide = std::max(across, down);
    if (macroblocks <= limit.frameMacroblocks && rate <= limit.macroblockRate &&
        longestSide * longestSide <= 8 * limit.frameMacroblocks) {
      return limit.level;
    }
  }
  return 62;
}

H264RateLimits H264LevelRates(int level) {
  for (const LevelLimit& limit : kLevelLimits) {
    if (limit.level >= level) {
      return {limit.bitRate * 1000 * kHighBitsNumerator / kHighBitsDenominator,
              limit.buffer * 1000 * kHighBitsNumerator / kHighBitsDenominator};
    }
  }
  const LevelLimit& top = kLevelLimits.back();
  return {top.bitRate * 1000 * kHighBitsNumerator / kHighBitsDenominator,
          top.buffer * 1000 * kHighBitsNumerator / kHighBitsDenominator};
}

int H264LevelWithRate(int width, int height, int framesPerSecond, int64_t bitsPerSecond) {
  const int least = H264Level(width, height, framesPerSecond);
  for (const LevelLimit& limit : kLevelLimits) {
    if (limit.level >= least && H264LevelRates(limit.level).bitsPerSecond >= bitsPerSecond) {
      return limit.level;
    }
  }
  return 62;
}

}  // namespace lumo
