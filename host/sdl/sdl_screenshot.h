// Ctrl+F5: the picture on screen as a PNG at the emulated screen's own size, in the next free
// numbered file of the capture directory (lumo0000.png, lumo0001.png, ...), never over one that is
// already there.
#pragma once

#include <string>

#include "kernel/graphics.h"
#include "pc/result.h"

namespace lumo {

class Screenshots {
 public:
  void SetDirectory(std::string directory) { directory_ = std::move(directory); }
  // Writes FRAME and answers with its path; a failure is also told on stderr.
  Result<std::string> Take(const FrameView& frame);
  // The last picture written, empty before the first.
  const std::string& Last() const { return last_; }

 private:
  std::string directory_ = "capture";
  std::string last_;
};

}  // namespace lumo
