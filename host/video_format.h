// The video formats the recorders write, chosen by a file name's extension, and the facts about
// them the command line needs (the default size, the H.264 level a size takes). Kept apart from
// the encoder so that the command line can check a name without loading FFmpeg.
#pragma once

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

// The default picture: each source pixel becomes three columns and four or five rows, so it
// always holds at least one whole two-by-two 4:2:0 colour block, and a lone pixel or a one-pixel
// line keeps its colour (bench_video_colour measures it; 1280x960, two columns but only 2.7 rows
// a pixel, loses up to 56 levels on a lone pixel).
inline constexpr int kDefaultVideoWidth = 1920;
inline constexpr int kDefaultVideoHeight = 1440;

// The format a file name asks for by its extension (letter case ignored).
std::optional<VideoFormat> VideoFormatFor(const std::string& path);

// The lowest H.264 level (times ten: 31 is 3.1) whose frame size and macroblock rate take a
// WIDTHxHEIGHT picture at `framesPerSecond`, or 62 (the highest) for pictures beyond every level.
int H264Level(int width, int height, int framesPerSecond);

}  // namespace lumo
