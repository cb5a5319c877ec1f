// The span of the show a capture records, given by --from and --to. An item is named by its step
// number, its short name (a step's or a stage's) or a prefix of its caption; the run before the
// span still plays, unrecorded, so the span's pictures equal those of a whole run.
#pragma once

#include <optional>
#include <string>

#include "pc/events.h"

#include "pc/result.h"

namespace lumo::capture {

// One step, or one stage of a step when `stage` is set.
struct ItemRef {
  int step = 0;
  std::string stage;
};

// A step number 1..74, a step or stage name, a caption prefix, or words from inside a caption
// that only one item's caption holds (letter case ignored, a dash of a name taken as a blank).
Result<ItemRef> ParseItem(const std::string& text);

// Refuses a span that ends before it starts.
Status CheckSpan(const std::optional<ItemRef>& from, const std::optional<ItemRef>& to);

// Follows the show's Item events and says whether the span is being recorded. Without a start the
// span begins with the run; without an end it lasts to the end of the run.
class SpanTracker {
 public:
  SpanTracker(std::optional<ItemRef> from, std::optional<ItemRef> to)
      : from_(std::move(from)), to_(std::move(to)), inside_(!from_) {}

  // Called for each Item event; returns false once the span is over (the run can stop).
  bool OnItem(const ShowEvent& item);
  bool Inside() const { return inside_; }
  bool Over() const { return over_; }

 private:
  static bool Matches(const ItemRef& ref, const ShowEvent& item);

  std::optional<ItemRef> from_, to_;
  bool inside_ = false;
  bool inLast_ = false;  // inside the item that --to names
  bool over_ = false;
};

// The list --list prints: number, name and caption of each step, stage names indented under it.
std::string StepList();

}  // namespace lumo::capture
