// The video module is checked like the overlay file before the loader sees it: the one the build
// made loads, a copy with any byte changed or with its trailer cut off is refused, and so is none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/video/video_engine.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class VideoModule : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lumo_video_module_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ifstream in(fs::path(LUMO_BIN_DIR) / kVideoModuleName, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes_.size(), 1000u);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Place(const std::vector<char>& bytes) {
    std::ofstream out(dir_ / kVideoModuleName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  std::vector<char> bytes_;
};

TEST_F(VideoModule, TheBuildsOwnLoads) {
  Place(bytes_);
  const Result<VideoEngineFactory> loaded = LoadVideoModuleFrom(dir_.string());
  EXPECT_TRUE(loaded) << loaded.error();
}

TEST_F(VideoModule, AnyOtherFileIsRefusedBeforeItIsLoaded) {
  struct Case {
    const char* name;
    std::vector<char> bytes;
  };
  std::vector<char> flipped = bytes_;
  flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 1);
  std::vector<char> cut(bytes_.begin(), bytes_.end() - 100);
  const std::vector<Case> cases = {{"one byte changed", flipped}, {"trailer cut", cut}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Place(test.bytes);
    const Result<VideoEngineFactory> loaded = LoadVideoModuleFrom(dir_.string());
    EXPECT_FALSE(loaded);
    EXPECT_NE(loaded.error().find("damaged"), std::string::npos) << loaded.error();
  }
  fs::remove(dir_ / kVideoModuleName);
  const Result<VideoEngineFactory> missing = LoadVideoModuleFrom(dir_.string());
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace lumo
