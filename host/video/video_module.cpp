// Finding, checking and loading the video module. Like the overlay file it is looked for only
// beside the running program, read whole and checked against the trailer the build appended
// before the dynamic loader sees it, and then loaded through the very descriptor that was read,
// so a damaged or foreign module never gets mapped and its constructors never run.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "host/video/video_engine.h"
#include "pc/descriptor_load.h"
#include "pc/overlay.h"
#include "pc/overlay_file.h"

namespace lumo {

namespace {

// Far beyond the module this program builds; a bigger file is refused without being read.
constexpr uint64_t kVideoModuleMaximumSize = uint64_t{256} << 20;

std::string Refused(const std::filesystem::path& path, const std::string& why) {
  return "the video module " + path.string() + " " + why;
}

}  // namespace

VideoEngineFactory LoadVideoModuleFrom(const std::string& directory, std::string& error) {
  const std::filesystem::path path = std::filesystem::path(directory) / kVideoModuleName;
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    error = Refused(path, std::string("cannot be read: ") + std::strerror(errno));
    return nullptr;
  }
  if (S_ISLNK(status.st_mode)) {
    // A link may only lead to a file in the same directory, so what runs is what was installed.
    std::error_code failed;
    const auto target = std::filesystem::canonical(path, failed);
    const auto home = std::filesystem::canonical(path.parent_path(), failed);
    if (failed || target.parent_path() != home) {
      error = Refused(path, "leads out of the program's directory");
      return nullptr;
    }
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = Refused(path, std::string("cannot be read: ") + std::strerror(errno));
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
               static_cast<uint64_t>(status.st_size) <= kVideoModuleMaximumSize;
  if (whole) {
    bytes.assign(static_cast<size_t>(status.st_size), 0);
    size_t done = 0;
    while (whole && done < bytes.size()) {
      const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      whole = got > 0;
      if (whole) done += static_cast<size_t>(got);
    }
  }
  if (!whole || CheckOverlayImage(bytes.data(), bytes.size(), ProgramBuildId()) != kOverlayOk) {
    close(fd);
    error = Refused(path, "is damaged or belongs to another build of lumo");
    return nullptr;
  }
  bytes = {};
  void* handle = LoadThroughDescriptor(fd);
  close(fd);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = Refused(path, std::string("cannot be loaded: ") + (why != nullptr ? why : "unknown"));
    return nullptr;
  }
  auto buildId =
      reinterpret_cast<VideoModuleBuildIdFunction>(dlsym(handle, kVideoModuleBuildIdSymbol));
  auto factory = reinterpret_cast<VideoEngineFactory>(dlsym(handle, kVideoModuleFactorySymbol));
  if (buildId == nullptr || factory == nullptr || std::strcmp(buildId(), ProgramBuildId()) != 0) {
    dlclose(handle);
    error = Refused(path, "belongs to another build of lumo");
    return nullptr;
  }
  // Never closed: engines and the codec libraries' own threads live in it until the process ends.
  return factory;
}

VideoEngineFactory LoadVideoModule(std::string& error) {
  static std::mutex mutex;
  static VideoEngineFactory factory = nullptr;
  static std::string failure;
  static bool tried = false;
  std::lock_guard lock(mutex);
  if (!tried) {
    tried = true;
    factory = LoadVideoModuleFrom(ExecutableDirectory().string(), failure);
  }
  if (factory == nullptr) error = failure;
  return factory;
}

}  // namespace lumo
