// The event log of a capture run: one JSON object a line, each with the emulated time "t" in
// seconds and the "event" name, plus the event's own fields. Lines are written as the events
// happen, so a log of a run that is cut short still holds everything up to that point.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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
  explicit EventLog(std::FILE* file) : file_(file) {}
  void Write(const std::string& line);
  // False when any write failed.
  bool Good() const { return good_; }

 private:
  std::FILE* file_ = nullptr;
  bool good_ = true;
};

}  // namespace lumo::capture
