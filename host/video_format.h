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

// The default picture: each source column becomes exactly two output columns, so the 4:2:0
// colour blocks never straddle two source pixels across a line.
inline constexpr int kDefaultVideoWidth = 1280;
inline constexpr int kDefaultVideoHeight = 960;
// The largest picture a video may have.
inline constexpr int kMaxVideoWidth = 7680;
inline constexpr int kMaxVideoHeight = 5760;

// The format a file name asks for by its extension (letter case ignored).
std::optional<VideoFormat> VideoFormatFor(const std::string& path);

// The lowest H.264 level (times ten: 31 is 3.1) whose frame size and macroblock rate take a
// WIDTHxHEIGHT picture at `framesPerSecond`, or 62 (the highest) for pictures beyond every level.
int H264Level(int width, int height, int framesPerSecond);

}  // namespace lumo
