// The event log of a capture run: one JSON object a line, each with the emulated time "t" in
// seconds and the "event" name, plus the event's own fields. Lines are written as the events
// happen, so a log of a run that is cut short still holds everything up to that point (under its
// temporary name, when the run was killed before it could finish the file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "pc/events.h"

namespace lumo::capture {

// Escapes text for a JSON string: quotes, backslashes and control characters; bytes above 127
// are passed through as they are (the show's texts are ASCII).
std::string JsonEscape(const std::string& text);
// Emulated microseconds as decimal seconds with no trailing zeros beyond the first decimal.
std::string FormatSeconds(uint64_t us);
// The log line of one show event, without the line break.
std::string EventLine(const ShowEvent& event, uint64_t atUs);
std::string StoppedLine(uint64_t atUs);

class EventLog {
 public:
  EventLog() = default;
  // PATH names the file in messages and in the stop request of a reader that went away.
  EventLog(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  // Each line handed to `lines` instead, as it is written (a window's race, watched by a test).
  explicit EventLog(std::function<void(const std::string& line)> lines)
      : lines_(std::move(lines)) {}
  void Write(const std::string& line);
  // False when any write failed.
  bool Good() const { return good_; }
  // True when a write failed because the reader went away (a closed pipe): that ends the run.
  bool Closed() const { return closed_; }
  // The errno of the first write that failed, or 0.
  int Error() const { return error_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::function<void(const std::string& line)> lines_;
  bool good_ = true;
  bool closed_ = false;
  int error_ = 0;
};

}  // namespace lumo::capture
