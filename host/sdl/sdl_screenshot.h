// Ctrl+F5: the picture on screen as a PNG in the next free numbered file of the capture directory
// (lumo0000.png, lumo0001.png, ...), never over one that is already there. Unless told otherwise
// it is the picture as shown: 4:3, drawn by the window's monitor, at the 4:3 size of lumo-capture's
// --aspect pictures nearest the picture's height in the window (640x480 up to 1920x1440), so any
// image viewer shows it as the window did; or exactly the emulated screen, 640x350 with the chunk
// that gives its pixels' shape.
#pragma once

#include <string>
#include <vector>

#include "host/monitor.h"
#include "kernel/graphics.h"
#include "pc/result.h"

namespace lumo {

enum class ScreenshotShape { Shown, Exact };

// The 4:3 size a picture shown PICTUREHEIGHT pixels high is saved at.
struct ShotSize {
  int width = 0, height = 0;
};
ShotSize ShownShotSize(int pictureHeight);

class Screenshots {
 public:
  void SetDirectory(std::string directory) { directory_ = std::move(directory); }
  void SetShape(ScreenshotShape shape) { shape_ = shape; }
  void SetMonitor(const MonitorChoice& monitor) { monitor_ = monitor; }
  // Writes FRAME, shown PICTUREHEIGHT pixels high, and answers with its path; a failure is also
  // told on stderr.
  Result<std::string> Take(const FrameView& frame, int pictureHeight);
  // The last picture written, empty before the first.
  const std::string& Last() const { return last_; }

 private:
  std::vector<uint8_t> Encode(const FrameView& frame, int pictureHeight) const;

  std::string directory_ = "capture";
  std::string last_;
  ScreenshotShape shape_ = ScreenshotShape::Shown;
  MonitorChoice monitor_;
};

}  // namespace lumo
