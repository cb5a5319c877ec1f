// Naming items of the show for --from, --to and --list. Names come from the show's own step table,
// so they stay the same from one build to the next and match the names in picture files and in
// the log's item events.
#include "app/capture/span.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "show/show.h"

namespace lumo::capture {

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

std::optional<int> StepNumber(const std::string& text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > static_cast<int>(ShowSteps().size())) return std::nullopt;
  return number;
}

}  // namespace

ItemParse ParseItem(const std::string& text) {
  ItemParse result;
  if (const std::optional<int> number = StepNumber(text)) {
    result.item = ItemRef{*number, {}};
    return result;
  }
  for (const ShowStep& step : ShowSteps()) {
    if (step.name == text) {
      result.item = ItemRef{step.number, {}};
      return result;
    }
  }
  for (const ShowStage& stage : ShowStages()) {
    if (stage.name == text) {
      result.item = ItemRef{stage.step, stage.name};
      return result;
    }
  }
  if (!text.empty()) {
    for (const ShowStep& step : ShowSteps()) {
      if (!step.caption.empty() && StartsWithIgnoringCase(step.caption, text)) {
        result.item = ItemRef{step.number, {}};
        return result;
      }
    }
  }
  result.error = "no item of the show is called \"" + text + "\"; give a step number 1 to " +
                 std::to_string(ShowSteps().size()) +
                 ", a name or the start of a caption (see --list)";
  return result;
}

bool SpanTracker::Matches(const ItemRef& ref, const ShowEvent& item) {
  return item.code == ref.step && (ref.stage.empty() || item.text == ref.stage);
}

bool SpanTracker::OnItem(const ShowEvent& item) {
  if (over_) return false;
  if (inLast_ && !Matches(*to_, item) && (!to_->stage.empty() || item.code > to_->step)) {
    over_ = true;
    inside_ = false;
    return false;
  }
  if (!inside_ && from_ && Matches(*from_, item)) inside_ = true;
  if (inside_ && to_ && Matches(*to_, item)) inLast_ = true;
  return true;
}

std::string StepList() {
  std::string list;
  char line[32];
  for (const ShowStep& step : ShowSteps()) {
    std::snprintf(line, sizeof line, "%3d  ", step.number);
    std::string name(step.name);
    name.resize(std::max<size_t>(name.size() + 2, 30), ' ');
    list += line + name + std::string(step.caption) + "\n";
    for (const ShowStage& stage : ShowStages()) {
      if (stage.step == step.number) list += "       " + stage.name + "\n";
    }
  }
  return list;
}

}  // namespace lumo::capture
