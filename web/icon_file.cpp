// The icon maker's one file write, for its build under node: the native OutputFile's careful
// opening (an inherited descriptor, a device, a temporary renamed into place) rests on calls the
// WebAssembly C library answers differently, and a picture written once at build time into a
// fresh folder needs none of it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/output_file.h"

namespace lumo {

Status WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written =
      file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr) written = std::fclose(file) == 0 && written;
  if (!written) return Fail("cannot write " + path + ": " + std::strerror(errno));
  return Status::Ok();
}

}  // namespace lumo
