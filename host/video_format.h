// The video formats the recorders write, chosen by a file name's extension. Kept apart from the
// encoder so that the command line can check a name without linking FFmpeg.
#pragma once

#include <optional>
#include <string>

namespace lumo {

enum class VideoFormat {
  Mp4,   // H.264 in 4:2:0, which every player plays
  WebM,  // VP9 in 4:2:0
  Mkv,   // FFV1, lossless RGB
};

// The format a file name asks for by its extension (letter case ignored).
std::optional<VideoFormat> VideoFormatFor(const std::string& path);

}  // namespace lumo
