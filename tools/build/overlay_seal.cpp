// Records a sealed module's digest (the overlay file's, the video module's) in the core library it
// was built with: finds the marker of the module's digest slot in the linked library (its file name
// and kSealMarkerSuffix) and writes the module's trailer digest after it, in place, so that only
// this module passes the program's check. Writing in place (no new file)
// keeps the library whole for a linker that reads it at the same moment.
//
//   overlay_seal CORE_LIBRARY MODULE [--if-built]
//
// The build runs it after linking the module, and after relinking the core (which brings the
// slot back to zeros) with --if-built, which passes over a module not built yet. A slot that
// already holds the digest is left untouched, so the library is not rewritten for nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "pc/overlay_file.h"

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsHexDigest(std::string_view text) {
  if (text.size() != lumo::kTrailerDigestDigits) return false;
  for (char c : text) {
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ifBuilt = argc == 4 && std::string_view(argv[3]) == "--if-built";
  if (argc != 3 && !ifBuilt) {
    std::fprintf(stderr, "usage: overlay_seal CORE_LIBRARY MODULE [--if-built]\n");
    return 2;
  }
  if (ifBuilt && access(argv[2], F_OK) != 0) return 0;
  const std::string module = ReadAll(argv[2]);
  if (module.size() < lumo::kTrailerSize ||
      module.compare(module.size() - lumo::kTrailerSize, lumo::kTrailerMagic.size(),
                     lumo::kTrailerMagic) != 0) {
    std::fprintf(stderr, "overlay_seal: %s has no overlay trailer\n", argv[2]);
    return 1;
  }
  const std::string digest =
      module.substr(module.size() - lumo::kTrailerDigestDigits - 1, lumo::kTrailerDigestDigits);
  if (!IsHexDigest(digest)) {
    std::fprintf(stderr, "overlay_seal: the trailer of %s holds no digest\n", argv[2]);
    return 1;
  }
  // The slot is the marker followed by 64 hexadecimal digits (zeros, or an earlier seal); the
  // marker's text may appear elsewhere too, but not so followed.
  const std::string marker =
      std::filesystem::path(argv[2]).filename().string() + std::string(lumo::kSealMarkerSuffix);
  const std::string core = ReadAll(argv[1]);
  size_t slots = 0, at = 0;
  for (size_t found = core.find(marker); found != std::string::npos;
       found = core.find(marker, found + 1)) {
    const size_t digits = found + marker.size();
    if (IsHexDigest(std::string_view(core).substr(digits, lumo::kTrailerDigestDigits))) {
      ++slots;
      at = digits;
    }
  }
  if (slots != 1) {
    std::fprintf(stderr, "overlay_seal: %s has %zu digest slots for %s, not one\n", argv[1], slots,
                 marker.c_str());
    return 1;
  }
  if (core.compare(at, digest.size(), digest) == 0) return 0;
  const auto slot = static_cast<off_t>(at);
  const int fd = open(argv[1], O_WRONLY | O_CLOEXEC);
  const bool written =
      fd >= 0 &&
      pwrite(fd, digest.data(), digest.size(), slot) == static_cast<ssize_t>(digest.size()) &&
      fsync(fd) == 0;
  if (fd >= 0) close(fd);
  if (!written) {
    std::fprintf(stderr, "overlay_seal: cannot write the digest into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
