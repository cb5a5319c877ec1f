// Video formats by file name.
#include "host/video_format.h"

#include <algorithm>
#include <cctype>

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

}  // namespace lumo
