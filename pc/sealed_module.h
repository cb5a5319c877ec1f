// Reading a sealed module: a file that sits beside the program (the overlay file, the video
// module) and carries the trailer the build appended (see overlay_file.h), whose digest the core
// library also recorded when the module was built with it.
//
// The reader decides from the file's bytes alone whether the module is this build's own, before
// the dynamic loader sees any of it; a damaged, foreign or forged module is never mapped, so its
// code and constructors never run. Each module says what the answer means at its own interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumo {

enum class SealedRead {
  kOk,
  kMissing,           // no file of that name (a link that leads nowhere included)
  kOutsideDirectory,  // a link that leads out of the module's own directory
  kUnreadable,        // cannot be opened or read
  kNotAFile,          // a directory, a FIFO, a device
  kTooBig,            // bigger than any such module, so never read
  kDamaged,           // short, cut or altered: its trailer does not match its bytes
  kForeign,           // whole, but another library or another build's module
  kNotRecorded,       // this build's trailer, recomputed over bytes the core did not record
};

// A module file opened for reading, closed when it goes.
class SealedModuleFile {
 public:
  SealedModuleFile() = default;
  ~SealedModuleFile();
  SealedModuleFile(const SealedModuleFile&) = delete;
  SealedModuleFile& operator=(const SealedModuleFile&) = delete;
  int descriptor() const { return fd_; }
  void Reset(int fd);

 private:
  int fd_ = -1;
};

// Opens `path` and checks all of it against this build's identity and `recordedDigest`. On kOk,
// `file` holds the descriptor to hand to the loader, so it maps the very bytes that passed.
SealedRead ReadSealedModule(const std::filesystem::path& path, uint64_t maximumSize,
                            std::string_view recordedDigest, SealedModuleFile& file);

// The digest of the video module built with this core; all zeros when the core was never sealed,
// which no module matches.
std::string RecordedVideoModuleDigest();

}  // namespace lumo
