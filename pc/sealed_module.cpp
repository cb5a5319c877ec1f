// The one reader of sealed modules (see sealed_module.h), and the slot where the core keeps the
// video module's digest.
#include "pc/sealed_module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "pc/overlay.h"
#include "pc/overlay_file.h"

namespace lumo {

namespace {

SealedRead MissingOr(int errorNumber, SealedRead otherwise) {
  return errorNumber == ENOENT || errorNumber == ENOTDIR ? SealedRead::kMissing : otherwise;
}

// A link may only lead to a file in the same directory, so that what runs is still what was
// installed beside the program.
SealedRead CheckLinkTarget(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return MissingOr(error.value(), SealedRead::kUnreadable);
  const std::filesystem::path directory = std::filesystem::canonical(path.parent_path(), error);
  if (error || target.parent_path() != directory) return SealedRead::kOutsideDirectory;
  return SealedRead::kOk;
}

bool ReadWhole(int fd, std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Opens the file so that a FIFO or a device put in its place cannot make the open wait
// (O_NONBLOCK), and reads all of it; only a regular file no bigger than `maximumSize` is read.
SealedRead ReadFile(const std::filesystem::path& path, uint64_t maximumSize, SealedModuleFile& file,
                    std::vector<uint8_t>& bytes) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return MissingOr(errno, SealedRead::kUnreadable);
  if (S_ISLNK(status.st_mode)) {
    const SealedRead link = CheckLinkTarget(path);
    if (link != SealedRead::kOk) return link;
  }
  file.Reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.descriptor() < 0) return MissingOr(errno, SealedRead::kUnreadable);
  if (fstat(file.descriptor(), &status) != 0) return SealedRead::kUnreadable;
  if (!S_ISREG(status.st_mode)) return SealedRead::kNotAFile;
  if (static_cast<uint64_t>(status.st_size) > maximumSize) return SealedRead::kTooBig;
  bytes.assign(static_cast<size_t>(status.st_size), 0);
  return ReadWhole(file.descriptor(), bytes) ? SealedRead::kOk : SealedRead::kUnreadable;
}

// The digest of the video module built with this library, written into the linked file by
// tools/build/overlay_seal.cpp (see kVideoModuleSealMarker). Volatile, so that every read takes
// what the file holds rather than the zeros the compiler saw.
__attribute__((used)) volatile char gVideoModuleSeal[] =
    "lumo-video.so digest of the module built with this core: "
    "0000000000000000000000000000000000000000000000000000000000000000";

static_assert(sizeof gVideoModuleSeal == kVideoModuleSealMarker.size() + kTrailerDigestDigits + 1);

}  // namespace

SealedModuleFile::~SealedModuleFile() {
  Reset(-1);
}

void SealedModuleFile::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

SealedRead ReadSealedModule(const std::filesystem::path& path, uint64_t maximumSize,
                            std::string_view recordedDigest, SealedModuleFile& file) {
  std::vector<uint8_t> bytes;
  const SealedRead read = ReadFile(path, maximumSize, file, bytes);
  if (read != SealedRead::kOk) return read;
  const int16_t image = CheckOverlayImage(bytes.data(), bytes.size(), ProgramBuildId());
  if (image == kOverlayError) return SealedRead::kForeign;
  if (image != kOverlayOk) return SealedRead::kDamaged;
  if (TrailerDigest(bytes.data(), bytes.size()) != recordedDigest) return SealedRead::kNotRecorded;
  return SealedRead::kOk;
}

std::string RecordedVideoModuleDigest() {
  std::string digest;
  for (size_t i = 0; i < kTrailerDigestDigits; ++i) {
    digest += gVideoModuleSeal[kVideoModuleSealMarker.size() + i];
  }
  return digest;
}

}  // namespace lumo
