// The video formats the recorders write, chosen by a file name's extension, and the facts about
// them the command line needs (the default size, the H.264 level a size takes). Kept apart from
// the encoder so that the command line can check a name without loading FFmpeg.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumo {

enum class VideoFormat {
  Mp4,   // H.264, which every player plays
  WebM,  // VP9
  Mkv,   // FFV1, lossless RGB
};

// How the lossy formats store colour: for each two-by-two block (what every player and site
// takes), or for every pixel (H.264 High 4:4:4 and VP9 profile 1, for archives and editors).
enum class VideoChroma { k420, k444 };

// The default picture: the source twice across and down, stored in pixels that players narrow
// to 4:3 (sample aspect 35:48), so every source pixel is one whole two-by-two colour block and a
// one-pixel line keeps its colour. The 4:3 sizes cannot do that: 1920x1440 puts every other
// pixel edge inside a block, and lost-ellipses fell to 18.2 dB there against 30.6 here. Four
// times (2560x1400) reaches 38 dB, but each encoder takes four times the memory, so fewer run.
// bench/video_quality.sh measures them; the README has the table.
inline constexpr int kDefaultVideoWidth = 1280;
inline constexpr int kDefaultVideoHeight = 700;

// The show's own picture, which a stored size may repeat a whole number of times across and down.
inline constexpr int kSourceWidth = 640;
inline constexpr int kSourceHeight = 350;

// The shape of one stored pixel, as a reduced ratio: what a player stretches each pixel by so that
// a WIDTHxHEIGHT picture shows at the monitor's 4:3. 1:1 for the 4:3 sizes.
struct SampleAspect {
  int across = 1;
  int down = 1;
};
SampleAspect SampleAspectOf(int width, int height);

// How many times a stored size repeats the source each way (the same both ways), or 0 when it is
// not such a whole multiple.
int SourceMultiple(int width, int height);

// The format a file name asks for by its extension (letter case ignored).
std::optional<VideoFormat> VideoFormatFor(const std::string& path);

// The lowest H.264 level (times ten: 31 is 3.1) whose frame size and macroblock rate take a
// WIDTHxHEIGHT picture at `framesPerSecond`, or 62 (the highest) for pictures beyond every level.
int H264Level(int width, int height, int framesPerSecond);

// The lowest level (as H264Level gives it) that takes a WIDTHxHEIGHT picture at
// `framesPerSecond` and lets it have at least `bitsPerSecond` (High profile), or 62.
int H264LevelWithRate(int width, int height, int framesPerSecond, int64_t bitsPerSecond);

// What a decoder of an H.264 level (High profile) must take: the most bits a second that may
// arrive, and the size of the buffer that holds them until their frame is decoded.
struct H264RateLimits {
  int64_t bitsPerSecond = 0;
  int64_t bufferBits = 0;
};
H264RateLimits H264LevelRates(int level);

}  // namespace lumo
