// Loading through a descriptor under a name that no other library already loaded holds (see the
// header for why a reused descriptor number would hand back another library). The same file
// loaded again keeps the name it was loaded under, so the loader hands back the one copy it has.
#include "pc/descriptor_load.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace lumo {
namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// True when the loader already has a library under the name of `fd`.
bool NameTaken(int fd) {
  void* earlier = dlopen(DescriptorPath(fd).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (earlier == nullptr) return false;
  dlclose(earlier);
  return true;
}

// The file loaded again while it is still loaded, maybe from another thread through another
// descriptor: the loader knows it by the name it was first loaded under and hands back that one
// copy (RTLD_NOLOAD: if it has gone meanwhile, nothing is loaded under that name now).
void* AlreadyLoaded(const std::map<int, FileIdentity>& loadedFrom, const FileIdentity& file) {
  for (const auto& [name, identity] : loadedFrom) {
    if (identity != file) continue;
    if (void* handle = dlopen(DescriptorPath(name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
      return handle;
    }
  }
  return nullptr;
}

}  // namespace

std::filesystem::path ExecutableDirectory() {
  std::array<char, 4096> buffer{};
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  return std::filesystem::path(std::string(buffer.data(), static_cast<size_t>(length)))
      .parent_path();
}

void* LoadThroughDescriptor(int fd) {
  // The file each name was loaded from, by this function.
  static std::mutex mutex;
  static std::map<int, FileIdentity> loadedFrom;
  struct stat status {};
  if (fstat(fd, &status) != 0) return nullptr;
  const FileIdentity file{status.st_dev, status.st_ino};
  std::lock_guard lock(mutex);
  if (void* handle = AlreadyLoaded(loadedFrom, file)) return handle;
  // A few tries are plenty: each loaded module holds one name, and there are two modules.
  constexpr int kTries = 16;
  int free = fd;
  for (int tries = 0; NameTaken(free); ++tries) {
    const auto known = loadedFrom.find(free);
    if (known != loadedFrom.end() && known->second == file) break;  // this file, loaded before
    const int next = fcntl(fd, F_DUPFD_CLOEXEC, free + 1);
    if (free != fd) close(free);
    if (next < 0 || tries + 1 == kTries) {
      if (next >= 0) close(next);
      return nullptr;
    }
    free = next;
  }
  void* handle = dlopen(DescriptorPath(free).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) loadedFrom[free] = file;
  if (free != fd) close(free);
  return handle;
}

}  // namespace lumo
