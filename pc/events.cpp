// The one observer of show events. The show emits whether or not anyone listens; with no sink an
// event costs a pointer test.
#include "pc/events.h"

namespace lumo {

namespace {
constinit thread_local EventSink* currentSink = nullptr;
}  // namespace

void SetEventSink(EventSink* sink) {
  currentSink = sink;
}

void Emit(const ShowEvent& event) {
  if (currentSink != nullptr) currentSink->OnEvent(event);
}

}  // namespace lumo
