// Loading a module through its descriptor when an earlier module was loaded through the same
// descriptor number: the loader must map the new file, not hand back the library it already
// holds under that name (which is what made the player's first recording after start-up refuse
// the video module as "another build").
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "pc/descriptor_load.h"

namespace lumo {
namespace {

int OpenModule(const char* name) {
  return open((std::string(LUMO_BIN_DIR) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
}

TEST(LoadThroughDescriptor, ASecondModuleOnAReusedNumberIsTheSecondModule) {
  const int overlay = OpenModule("LUMO87.OVR");
  ASSERT_GE(overlay, 0);
  void* first = LoadThroughDescriptor(overlay);
  ASSERT_NE(first, nullptr) << dlerror();
  close(overlay);

  const int video = OpenModule("lumo-video.so");
  ASSERT_GE(video, 0);
  ASSERT_EQ(video, overlay) << "the test needs the descriptor number to be reused";
  void* second = LoadThroughDescriptor(video);
  close(video);
  ASSERT_NE(second, nullptr) << dlerror();
  EXPECT_NE(second, first);
  EXPECT_NE(dlsym(second, "LumoNewVideoEngine"), nullptr);
  EXPECT_EQ(dlsym(second, "LumoOverlayBuildId"), nullptr);
}

}  // namespace
}  // namespace lumo
