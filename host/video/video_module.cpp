// Finding, checking and loading the video module. Like the overlay file it is looked for only
// beside the running program and proved by the sealed-module reader (pc/sealed_module.h) whole, of
// this build and the very module the core library recorded, before the dynamic loader sees it; it
// is then loaded through the very descriptor that was read, so a damaged, foreign or forged module
// never gets mapped and its constructors never run.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "host/video/video_engine.h"
#include "pc/descriptor_load.h"
#include "pc/overlay.h"
#include "pc/sealed_module.h"

namespace lumo {

namespace {

// Far beyond the module this program builds; a bigger file is refused without being read.
constexpr uint64_t kVideoModuleMaximumSize = uint64_t{256} << 20;

std::string Refused(const std::filesystem::path& path, const std::string& why) {
  return "the video module " + path.string() + " " + why;
}

const char* Why(SealedRead read) {
  switch (read) {
    case SealedRead::kMissing:
      return "cannot be read: No such file or directory";
    case SealedRead::kOutsideDirectory:
      return "leads out of the program's directory";
    case SealedRead::kNotAFile:
      return "is not a file";
    case SealedRead::kTooBig:
      return "is too big to be this build's";
    case SealedRead::kDamaged:
      return "is damaged";
    case SealedRead::kForeign:
      return "belongs to another build of lumo";
    case SealedRead::kNotRecorded:
      return "is not the one built with this program";
    default:
      return "cannot be read";
  }
}

}  // namespace

Result<VideoEngineFactory> LoadVideoModuleFrom(const std::string& directory) {
  const std::filesystem::path path = std::filesystem::path(directory) / kVideoModuleName;
  SealedModuleFile file;
  const SealedRead read =
      ReadSealedModule(path, kVideoModuleMaximumSize, RecordedVideoModuleDigest(), file);
  if (read != SealedRead::kOk) return Fail(Refused(path, Why(read)));
  void* handle = LoadThroughDescriptor(file.descriptor());
  if (handle == nullptr) {
    const char* why = dlerror();
    return Fail(
        Refused(path, std::string("cannot be loaded: ") + (why != nullptr ? why : "unknown")));
  }
  auto buildId =
      reinterpret_cast<VideoModuleBuildIdFunction>(dlsym(handle, kVideoModuleBuildIdSymbol));
  auto factory = reinterpret_cast<VideoEngineFactory>(dlsym(handle, kVideoModuleFactorySymbol));
  if (buildId == nullptr || factory == nullptr || std::strcmp(buildId(), ProgramBuildId()) != 0) {
    dlclose(handle);
    return Fail(Refused(path, "belongs to another build of lumo"));
  }
  // Never closed: engines and the codec libraries' own threads live in it until the process ends.
  return factory;
}

Result<VideoEngineFactory> LoadVideoModule() {
  static std::mutex mutex;
  static std::optional<Result<VideoEngineFactory>> loaded;
  std::lock_guard lock(mutex);
  if (!loaded) loaded = LoadVideoModuleFrom(ExecutableDirectory().string());
  return *loaded;
}

}  // namespace lumo
