// The monitor choice in lumo-capture: crt changes the 4:3 pictures (--aspect, sized by --size
// when it is given) and nothing else; the indexed 640x350 pictures stay byte for byte as sharp
// writes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/capture_run.h"
#include "app/capture/options.h"

namespace lumo::capture {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The width and height in a PNG's header, and its colour type (3 indexed, 2 RGB).
struct PngHeader {
  uint32_t width = 0, height = 0;
  int colourType = -1;
};
PngHeader HeaderOf(const std::vector<uint8_t>& png) {
  PngHeader header;
  if (png.size() < 26) return header;
  const auto word = [&](size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 |
           png[at + 3];
  };
  header.width = word(16);
  header.height = word(20);
  header.colourType = png[25];
  return header;
}

// The last picture of a short run (the frame on screen when it stops).
std::vector<uint8_t> LastPicture(const std::vector<std::string>& extra, const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("lumo_monitor_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  std::vector<std::string> args = {"--stop-after", "4",     "--hold",    "1",
                                   "--quiet",      "--out", dir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const OptionsResult parsed = ParseOptions(args);
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  std::ostringstream errors;
  EXPECT_EQ(RunCapture(parsed.value(), errors), 0) << errors.str();
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<uint8_t> bytes = files.empty() ? std::vector<uint8_t>{} : ReadBytes(files.back());
  fs::remove_all(dir);
  return bytes;
}

TEST(CaptureMonitor, CrtChangesOnlyTheFourByThreePictures) {
  const std::vector<uint8_t> sharpIndexed = LastPicture({}, "sharp-indexed");
  const std::vector<uint8_t> crtIndexed = LastPicture({"--monitor", "crt"}, "crt-indexed");
  EXPECT_EQ(HeaderOf(sharpIndexed).colourType, 3);
  EXPECT_EQ(crtIndexed, sharpIndexed);

  const std::vector<uint8_t> sharpAspect = LastPicture({"--aspect"}, "sharp-aspect");
  const std::vector<uint8_t> crtAspect =
      LastPicture({"--aspect", "--monitor", "crt"}, "crt-aspect");
  for (const auto* png : {&sharpAspect, &crtAspect}) {
    const PngHeader header = HeaderOf(*png);
    EXPECT_EQ(header.width, 640u);
    EXPECT_EQ(header.height, 480u);
    EXPECT_EQ(header.colourType, 2);
  }
  EXPECT_NE(crtAspect, sharpAspect);

  const std::vector<uint8_t> crtLarge =
      LastPicture({"--aspect", "--monitor", "crt", "--size", "1440x1080"}, "crt-large");
  EXPECT_EQ(HeaderOf(crtLarge).width, 1440u);
  EXPECT_EQ(HeaderOf(crtLarge).height, 1080u);
}

}  // namespace
}  // namespace lumo::capture
