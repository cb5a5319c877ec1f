// The overlay manager's checks on LUMO87.OVR: where it looks, and each way the file can be wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc/overlay.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// These tests point the overlay loader at one directory after another and check the result code it
// leaves behind. Most go through ResultIn, which must set the directory before OvrInit and read
// OvrResult after it. The directory setting and the loaded overlay outlive a test, so TearDown
// resets the one and closes the other before deleting the scratch directory.
class OverlayManager : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lumo-overlay-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name can repeat from run to run, so leftovers of an interrupted run are cleared first;
    // AbsentFile relies on an empty directory.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    SetOverlayDirectory("");
    OvrClose();
    fs::remove_all(dir_);
  }
  int16_t ResultIn(const fs::path& directory) {
    SetOverlayDirectory(directory.string());
    OvrInit("LUMO87.OVR");
    return OvrResult();
  }
  static fs::path RealModule() { return fs::path(LUMO_BIN_DIR) / "LUMO87.OVR"; }
  fs::path dir_;
};

TEST_F(OverlayManager, LoadsTheModuleBuiltWithTheProgram) {
  EXPECT_EQ(ResultIn(LUMO_BIN_DIR), kOverlayOk);
}

TEST_F(OverlayManager, LooksBesideTheExecutableByDefault) {
  // The test programs are built into the same directory as the module.
  SetOverlayDirectory("");
  fs::current_path(dir_);  // an empty current directory must not matter
  OvrInit("LUMO87.OVR");
  EXPECT_EQ(OvrResult(), kOverlayOk);
}

TEST_F(OverlayManager, AbsentFile) {
  EXPECT_EQ(ResultIn(dir_), kOverlayNotFound);
}

TEST_F(OverlayManager, TruncatedFile) {
  const auto size = fs::file_size(RealModule());
  std::ifstream in(RealModule(), std::ios::binary);
  // Keeping the first half leaves a file that opens and begins like the real module but ends too
  // soon, which must count as a read error and not as a foreign file.
  std::string bytes(size / 2, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(dir_ / "LUMO87.OVR", std::ios::binary) << bytes;
  EXPECT_EQ(ResultIn(dir_), kOverlayIoError);
}

TEST_F(OverlayManager, ADirectoryInItsPlaceCannotBeRead) {
  fs::create_directory(dir_ / "LUMO87.OVR");
  EXPECT_EQ(ResultIn(dir_), kOverlayIoError);
}

TEST_F(OverlayManager, FilesThatAreNotModulesOfThisProgram) {
  std::ofstream(dir_ / "LUMO87.OVR") << "this is not a loadable module\n";
  // Plain text can be read in full, so the failure moves from kOverlayIoError to kOverlayError.
  EXPECT_EQ(ResultIn(dir_), kOverlayError);
  EXPECT_EQ(ResultIn(fs::path(LUMO_FIXTURE_DIR) / "wrong_build"), kOverlayError);
  EXPECT_EQ(ResultIn(fs::path(LUMO_FIXTURE_DIR) / "missing_entry"), kOverlayError);
}

}  // namespace
}  // namespace lumo
