// Show events: what the show sequence, the framework and the console tell an observer (the
// capture tool's log and pictures, the web page, the tests) as the show runs. Nothing in the show
// depends on anyone listening.
#pragma once

#include <cstdint>
#include <string>

namespace lumo {

enum class EventKind : uint8_t {
  Caption,          // text: the caption ShowCaption drew (also when empty)
  Card,             // text: first line, text2: second line
  KeyPressed,       // key: a key entered the type-ahead buffer
  KeyRead,          // key: ReadKey is about to return this byte (sent before it returns)
  PaletteRestored,  // SetAllPalette put the saved palette back
  Overlay,          // code: the overlay manager's start-up result
  Exit,             // code: the exit code Halt was given
  Item,             // code: the show step that starts or whose stage starts; text: the step's or
                    // the stage's short stable name
  KeyNoticed,       // key: the first KeyPressed that answered yes since the last read
  KeyForEscOnly,    // the next ReadKey only looks for Esc: the show throws any other key away
                    // and goes on as it was
};

struct ShowEvent {
  EventKind kind = EventKind::Caption;
  std::string text;
  std::string text2;
  int code = 0;
  uint8_t key = 0;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void OnEvent(const ShowEvent& event) = 0;
};

void SetEventSink(EventSink* sink);
void Emit(const ShowEvent& event);

}  // namespace lumo
