// JSON-lines formatting of show events, and the writer of the log. The field names and event
// names are the log's contract with whoever reads it (the end-to-end tests, scripts, the browser
// page); keys are logged as their byte values, which is what the show itself sees from ReadKey.
#include "app/capture/event_log.h"

#include <cerrno>

#include "host/stop_signals.h"

namespace lumo::capture {

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += JsonEscape(text);
  quoted += '"';
  return quoted;
}

std::string Head(const char* name, uint64_t atUs) {
  return std::string("{\"t\":") + FormatSeconds(atUs) + ",\"event\":\"" + name + "\"";
}

}  // namespace

std::string JsonEscape(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0x0F];
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string FormatSeconds(uint64_t us) {
  std::string fraction = std::to_string(us % 1000000);
  fraction.insert(0, 6 - fraction.size(), '0');
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  return std::to_string(us / 1000000) + "." + fraction;
}

std::string EventLine(const ShowEvent& event, uint64_t atUs) {
  switch (event.kind) {
    case EventKind::Caption:
      return Head("caption", atUs) + ",\"text\":" + Quoted(event.text) + "}";
    case EventKind::Card:
      return Head("card", atUs) + ",\"first\":" + Quoted(event.text) +
             ",\"second\":" + Quoted(event.text2) + "}";
    case EventKind::KeyPressed:
      return Head("key-pressed", atUs) + ",\"key\":" + std::to_string(event.key) + "}";
    case EventKind::KeyRead:
      return Head("key-read", atUs) + ",\"key\":" + std::to_string(event.key) + "}";
    case EventKind::PaletteRestored:
      return Head("palette-restored", atUs) + "}";
    case EventKind::Overlay:
      return Head("overlay", atUs) + ",\"code\":" + std::to_string(event.code) + "}";
    case EventKind::Exit:
      return Head("exit", atUs) + ",\"code\":" + std::to_string(event.code) + "}";
    case EventKind::Item:
      return Head("item", atUs) + ",\"step\":" + std::to_string(event.code) +
             ",\"name\":" + Quoted(event.text) + "}";
    case EventKind::KeyNoticed:
    case EventKind::KeyForEscOnly:
      return {};  // only the pictures need it; the key's key-pressed and key-read lines tell the
                  // rest
  }
  return Head("unknown", atUs) + "}";
}

std::string StoppedLine(uint64_t atUs) {
  return Head("stopped", atUs) + "}";
}

void EventLog::Write(const std::string& line) {
  if (lines_ && !line.empty()) lines_(line);
  if (file_ == nullptr || line.empty() || closed_) return;
  // One write of the whole line, flushed at once: a run cut short leaves only whole lines.
  const std::string whole = line + "\n";
  if (std::fwrite(whole.data(), 1, whole.size(), file_) != whole.size() ||
      std::fflush(file_) != 0) {
    if (good_) error_ = errno;
    good_ = false;
    if (errno == EPIPE) {
      closed_ = true;
      NoteClosedOutput(path_);
    }
  }
}

}  // namespace lumo::capture
