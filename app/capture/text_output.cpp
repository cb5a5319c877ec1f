// Standard output for the programs' texts, flushed at once so a write error is known before exit.
#include "app/capture/text_output.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lumo::capture {

Status WriteStandardOutput(const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0) return Status::Ok();
  const int error = errno != 0 ? errno : EIO;
  std::clearerr(stdout);
  // As host/output_file's messages give a reason; that file is not in every build of the options.
  std::string reason = std::strerror(error);
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return Fail("write error on standard output: " + reason);
}

}  // namespace lumo::capture
