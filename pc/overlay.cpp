// The overlay manager: finds, checks and loads LUMO87.OVR, and calls the sequences it holds.
//
// The module is looked for only beside the running executable, never in the current directory or
// on a search path, so what runs is what was installed with the program. Before the dynamic loader
// sees the file it is read whole and checked against the trailer the build appended (length,
// digest, build identity; see overlay_file.h), and the trailer's digest against the one this core
// library recorded when the module was built with it: a damaged, foreign or forged module never
// gets mapped, so its code and constructors never run. Only then is it loaded and asked for its
// entry points.
#include "pc/overlay.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/descriptor_load.h"
#include "pc/machine.h"
#include "pc/overlay_file.h"
#include "pc/overlay_memory.h"

namespace lumo {

namespace {

using Sequence = void (*)();
using BuildIdFunction = const char* (*)();

struct OverlayState {
  void* handle = nullptr;
  std::array<Sequence, 5> entries{};
  int16_t result = kOverlayOk;
};

OverlayState& State() {
  thread_local OverlayState state;
  return state;
}

// Where the module is looked for is the process's setting; every run's manager reads it.
struct DirectoryOverride {
  std::mutex mutex;
  std::string directory;
};

DirectoryOverride& Override() {
  static DirectoryOverride override;
  return override;
}

std::string OverrideDirectory() {
  DirectoryOverride& o = Override();
  const std::lock_guard lock(o.mutex);
  return o.directory;
}

// An open file descriptor that closes itself.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

int16_t CodeForMissingOr(int errorNumber, int16_t otherwise) {
  return errorNumber == ENOENT || errorNumber == ENOTDIR ? kOverlayNotFound : otherwise;
}

// A link named LUMO87.OVR may only lead to a file in the same directory, so that what runs is
// still what was installed beside the program.
int16_t CheckLinkTarget(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return CodeForMissingOr(error.value(), kOverlayIoError);
  const std::filesystem::path directory = std::filesystem::canonical(path.parent_path(), error);
  if (error || target.parent_path() != directory) return kOverlayIoError;
  return kOverlayOk;
}

// Opens the file so that a FIFO or a device put in its place cannot make the open wait
// (O_NONBLOCK), and reads all of it; only a regular file no bigger than any overlay is read.
int16_t ReadOverlayFile(const std::filesystem::path& path, FileDescriptor& fd,
                        std::vector<uint8_t>& bytes) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return CodeForMissingOr(errno, kOverlayIoError);
  if (S_ISLNK(status.st_mode)) {
    const int16_t link = CheckLinkTarget(path);
    if (link != kOverlayOk) return link;
  }
  fd.Reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return CodeForMissingOr(errno, kOverlayIoError);
  if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return kOverlayIoError;
  if (static_cast<uint64_t>(status.st_size) > kOverlayMaximumSize) return kOverlayIoError;
  bytes.assign(static_cast<size_t>(status.st_size), 0);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return kOverlayIoError;
    done += static_cast<size_t>(got);
  }
  return kOverlayOk;
}

// Loads the module through the descriptor that was checked, so the loader maps the very file
// whose bytes passed, whatever has happened to the name since.
int16_t LoadModule(const FileDescriptor& fd) {
  OverlayState& state = State();
  void* handle = LoadThroughDescriptor(fd.get());
  if (handle == nullptr) return kOverlayError;
  auto buildId = reinterpret_cast<BuildIdFunction>(dlsym(handle, kOverlayBuildIdSymbol));
  if (buildId == nullptr || std::strcmp(buildId(), ProgramBuildId()) != 0) {
    dlclose(handle);
    return kOverlayError;
  }
  std::array<Sequence, 5> entries{};
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = reinterpret_cast<Sequence>(dlsym(handle, kOverlayEntrySymbols[i]));
    if (entries[i] == nullptr) {
      dlclose(handle);
      return kOverlayError;
    }
  }
  if (state.handle != nullptr) dlclose(state.handle);
  state.handle = handle;
  state.entries = entries;
  return kOverlayOk;
}

// Runs one of the module's sequences; with no module loaded (OvrInit failed, or OvrClose let it go)
// there is nothing to run.
void CallEntry(size_t index) {
  const Sequence entry = State().entries[index];
  if (entry != nullptr) entry();
}

// The digest of the overlay module built with this library, written into the linked file by
// tools/build/overlay_seal.cpp (see kOverlaySealMarker). Volatile, so every read takes what the
// file holds rather than the zeros the compiler saw.
__attribute__((used)) volatile char gOverlaySeal[] =
    "LUMO87.OVR digest of the module built with this core: "
    "0000000000000000000000000000000000000000000000000000000000000000";

static_assert(sizeof gOverlaySeal == kOverlaySealMarker.size() + kTrailerDigestDigits + 1);

// The recorded digest; all zeros when the library was never sealed, which no module matches.
std::string SealedOverlayDigest() {
  std::string digest;
  for (size_t i = 0; i < kTrailerDigestDigits; ++i) {
    digest += gOverlaySeal[kOverlaySealMarker.size() + i];
  }
  return digest;
}

}  // namespace

void SetOverlayDirectory(const std::string& directory) {
  DirectoryOverride& o = Override();
  const std::lock_guard lock(o.mutex);
  o.directory = directory;
}

void OvrInit(const std::string& fileName) {
  OverlayState& state = State();
  const std::string override = OverrideDirectory();
  const std::filesystem::path directory =
      override.empty() ? ExecutableDirectory() : std::filesystem::path(override);
  const std::filesystem::path path = directory / fileName;
  FileDescriptor fd;
  std::vector<uint8_t> bytes;
  state.result = ReadOverlayFile(path, fd, bytes);
  if (state.result == kOverlayOk) {
    state.result = CheckOverlayImage(bytes.data(), bytes.size(), ProgramBuildId());
  }
  // A whole module of this build's identity that is not the one built with this library: its
  // trailer was recomputed over other bytes.
  if (state.result == kOverlayOk &&
      TrailerDigest(bytes.data(), bytes.size()) != SealedOverlayDigest()) {
    state.result = kOverlayIoError;
  }
  if (state.result == kOverlayOk) state.result = LoadModule(fd);
}

int16_t OvrResult() {
  return State().result;
}

void OvrInitEms() {
  State().result = MoveOverlaysToExpandedMemory();
}

void OvrSetBuf(uint32_t /*size*/) {
  State().result = kOverlayOk;
}

void OvrClose() {
  OverlayState& state = State();
  if (state.handle != nullptr) dlclose(state.handle);
  state.handle = nullptr;
  state.entries = {};
}

void OpeningSequence() {
  CallEntry(0);
}
void QuadricSurfacePlots() {
  CallEntry(1);
}
void HummingbirdAnimation() {
  CallEntry(2);
}
void FractalPlots() {
  CallEntry(3);
}
void LastOverlaidSequence() {
  CallEntry(4);
}

}  // namespace lumo
