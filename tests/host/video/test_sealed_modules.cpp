// Both sealed modules, the overlay file and the video module, through their real loaders: one
// table of files placed beside the program, each tried on each module. The overlay answers with
// its emulated result code, the video loader with a factory or a sentence; the foreign modules
// leave a marker from their constructor, so every row also proves that none of their code ran.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "host/video/video_engine.h"
#include "pc/overlay.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

enum class Module { kOverlay, kVideo };

std::string FileName(Module module) {
  return module == Module::kOverlay ? "LUMO87.OVR" : kVideoModuleName;
}

fs::path RealModule(Module module) {
  return fs::path(LUMO_BIN_DIR) / FileName(module);
}

// The fixture of `variant` ("wrong_build", "forged") for `module`.
fs::path Fixture(Module module, const std::string& variant) {
  const std::string dir = module == Module::kOverlay ? variant : "video_" + variant;
  return fs::path(LUMO_FIXTURE_DIR) / dir / FileName(module);
}

void CopyCut(const fs::path& from, const fs::path& to, size_t length) {
  std::ifstream in(from, std::ios::binary);
  std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  bytes.resize(length);
  std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(length));
}

struct Row {
  const char* name;
  // Puts the file (or nothing) under the module's name in `dir`.
  std::function<void(Module module, const fs::path& dir)> make;
  int16_t overlayCode;
  const char* videoWords;  // what the video loader's refusal says; nullptr when it loads
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"Good",
       [](Module m, const fs::path& dir) { fs::copy_file(RealModule(m), dir / FileName(m)); },
       kOverlayOk, nullptr},
      {"ForeignIdentity",
       [](Module m, const fs::path& dir) {
         fs::copy_file(Fixture(m, "wrong_build"), dir / FileName(m));
       },
       kOverlayError, "belongs to another build of lumo"},
      {"RecomputedTrailer",
       [](Module m, const fs::path& dir) {
         fs::copy_file(Fixture(m, "forged"), dir / FileName(m));
       },
       kOverlayIoError, "is not the one built with this program"},
      {"Truncated",
       [](Module m, const fs::path& dir) {
         CopyCut(RealModule(m), dir / FileName(m), fs::file_size(RealModule(m)) / 2);
       },
       kOverlayIoError, "is damaged"},
      {"Missing", [](Module, const fs::path&) {}, kOverlayNotFound, "No such file"},
      {"DanglingLink",
       [](Module m, const fs::path& dir) { fs::create_symlink(dir / "gone", dir / FileName(m)); },
       kOverlayNotFound, "No such file"},
      {"LinkOutOfTheDirectory",
       [](Module m, const fs::path& dir) { fs::create_symlink(RealModule(m), dir / FileName(m)); },
       kOverlayIoError, "leads out of the program's directory"},
      {"LinkInsideTheDirectory",
       [](Module m, const fs::path& dir) {
         fs::copy_file(RealModule(m), dir / "installed-1.0");
         fs::create_symlink("installed-1.0", dir / FileName(m));
       },
       kOverlayOk, nullptr},
  };
  return rows;
}

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}
void PrintTo(Module module, std::ostream* out) {
  *out << FileName(module);
}

using Param = std::tuple<Module, Row>;

class SealedModule : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    const auto& [module, row] = GetParam();
    root_ = fs::path(LUMO_BIN_DIR).parent_path() / "sealed-module-cases" /
            (FileName(module) + "-" + row.name + "-" + std::to_string(getpid()));
    fs::remove_all(root_);
    dir_ = root_ / "bin";
    fs::create_directories(dir_);
    marker_ = root_ / "foreign-code-ran";
    setenv("LUMO_FOREIGN_CODE_MARKER", marker_.c_str(), 1);
    row.make(module, dir_);
  }
  void TearDown() override {
    SetOverlayDirectory("");
    OvrClose();
    unsetenv("LUMO_FOREIGN_CODE_MARKER");
    fs::remove_all(root_);
  }
  fs::path root_, dir_, marker_;
};

TEST_P(SealedModule, LoadsOnlyThisBuildsOwnAndRunsNoForeignCode) {
  const auto& [module, row] = GetParam();
  if (module == Module::kOverlay) {
    SetOverlayDirectory(dir_.string());
    OvrInit(FileName(module));
    EXPECT_EQ(OvrResult(), row.overlayCode);
  } else {
    const Result<VideoEngineFactory> factory = LoadVideoModuleFrom(dir_.string());
    if (row.videoWords == nullptr) {
      EXPECT_TRUE(factory) << factory.error();
    } else {
      EXPECT_FALSE(factory);
      EXPECT_NE(factory.error().find(row.videoWords), std::string::npos) << factory.error();
    }
  }
  EXPECT_FALSE(fs::exists(marker_));
}

INSTANTIATE_TEST_SUITE_P(BothModules, SealedModule,
                         ::testing::Combine(::testing::Values(Module::kOverlay, Module::kVideo),
                                            ::testing::ValuesIn(Rows())),
                         [](const ::testing::TestParamInfo<Param>& row) {
                           const char* module =
                               std::get<0>(row.param) == Module::kOverlay ? "Overlay" : "Video";
                           return std::string(module) + "_" + std::get<1>(row.param).name;
                         });

// The program itself, asked for a video beside a forged video module: it refuses the module with
// its sentence before the loader maps it, so the module's constructor never runs.
TEST(SealedVideoModule, AForgedOneNeverRunsInLumoCapture) {
  const fs::path root = fs::path(LUMO_BIN_DIR).parent_path() / "sealed-module-cases" /
                        ("capture-forged-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  for (const char* file : {"lumo-capture", "liblumo.so", "LUMO87.OVR"}) {
    fs::create_hard_link(fs::path(LUMO_BIN_DIR) / file, root / "bin" / file);
  }
  fs::copy_file(Fixture(Module::kVideo, "forged"), root / "bin" / kVideoModuleName);
  const fs::path marker = root / "foreign-code-ran";
  const std::string command = "cd " + root.string() +
                              " && LUMO_FOREIGN_CODE_MARKER=" + marker.string() +
                              " bin/lumo-capture --stop-after 1 --video show.mp4 >output 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(root / "output");
  const std::string output(std::istreambuf_iterator<char>(in), {});
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_NE(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("is not the one built with this program"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(fs::exists(root / "show.mp4"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace lumo
