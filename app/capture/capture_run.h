// One capture run: the show on the headless machine with the chosen options, its PNGs, GIF, video,
// contact sheet and event log. Outputs are opened before the show starts so a path that cannot be
// written is reported at once, not after minutes of rendering.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/capture/options.h"

namespace lumo::capture {

// Exit code for a bad option or an output that cannot be written; the show itself uses 0 and 1.
inline constexpr int kUsageExitCode = 2;

// The file name of the n-th picture (counting from 1) taken under that caption: a zero-padded
// number and the caption reduced to lower-case words joined by dashes. The picture of a key that
// ended an item unread follows the number before it with a letter (`unread` 1 gives "0043a").
std::string PictureName(int number, const std::string& caption, const std::string& suffix = "",
                        int unread = 0);

// A failure of the video at PATH as one sentence that names the file once: the output file's own
// failures name it already, the encoder's and the container's do not and get LEAD before them.
std::string VideoFailure(const std::string& path, const std::string& lead,
                         const std::string& reason);

// Runs the show; returns the show's exit code, 0 when --stop-after ended it, kUsageExitCode when
// an output could not be written, 130 or 143 after SIGINT or SIGTERM and kClosedOutputExitCode
// (141) when the reader of standard output went away. Problems go to `errors`.
int RunCapture(const CaptureOptions& options, std::ostream& errors);

}  // namespace lumo::capture
