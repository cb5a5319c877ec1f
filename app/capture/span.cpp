// Naming items of the show for --from, --to and --list. Names come from the show's own step table,
// so they stay the same from one build to the next and match the names in picture files and in
// the log's item events.
#include "app/capture/span.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "show/show.h"

namespace lumo::capture {

namespace {

// People write "Fern", "fern" or "A FERN", and "saturn and moons" for saturn-and-moons: letters
// compare without case, and a dash of a name equals a blank.
char Folded(char c) {
  if (c == '-') return ' ';
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return Folded(a) == Folded(b); });
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

// Whether WORDS begin at the start of one of the words of CAPTION ("fern" in "A FERN GROWN ...").
bool HasWordsIgnoringCase(std::string_view caption, std::string_view words) {
  for (size_t at = 0; at < caption.size(); ++at) {
    const bool wordStart =
        at == 0 || std::isalnum(static_cast<unsigned char>(caption[at - 1])) == 0;
    if (wordStart && StartsWithIgnoringCase(caption.substr(at), words)) return true;
  }
  return false;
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

Result<ItemRef> ParseItem(const std::string& text) {
  if (const std::optional<int> number = StepNumber(text)) {
    return ItemRef{*number, {}};
  }
  for (const ShowStep& step : ShowSteps()) {
    if (EqualIgnoringCase(step.name, text)) {
      return ItemRef{step.number, {}};
    }
  }
  for (const ShowStage& stage : ShowStages()) {
    if (EqualIgnoringCase(stage.name, text)) {
      return ItemRef{stage.step, stage.name};
    }
  }
  const bool blank = text.find_first_not_of(' ') == std::string::npos;
  if (!blank) {
    for (const ShowStep& step : ShowSteps()) {
      if (!step.caption.empty() && StartsWithIgnoringCase(step.caption, text)) {
        return ItemRef{step.number, {}};
      }
    }
    // Words from inside a caption name an item only when they name one alone.
    std::vector<const ShowStep*> matches;
    for (const ShowStep& step : ShowSteps()) {
      if (HasWordsIgnoringCase(step.caption, text)) matches.push_back(&step);
    }
    if (matches.size() == 1) {
      return ItemRef{matches[0]->number, {}};
    }
    if (matches.size() > 1) {
      std::string error =
          "\"" + text + "\" is in the captions of " + std::to_string(matches.size()) + " items (";
      for (size_t i = 0; i < matches.size() && i < 4; ++i) {
        error += (i > 0 ? ", " : "") + std::to_string(matches[i]->number) + " " +
                 std::string(matches[i]->name);
      }
      error += matches.size() > 4 ? ", ...)" : ")";
      error += "; give more of the caption, a name or a step number (see --list)";
      return Fail(error);
    }
  }
  return Fail("no item of the show is called \"" + text + "\"; give a step number 1 to " +
              std::to_string(ShowSteps().size()) + ", a name or words of a caption (see --list)");
}

namespace {

// Where an item starts in show order: its step, then its stage among the step's named stages
// (0 for a whole step, which starts with its first stage).
std::pair<int, int> ShowPosition(const ItemRef& item) {
  int stageIndex = 0;
  if (!item.stage.empty()) {
    for (const ShowStage& stage : ShowStages()) {
      if (stage.step != item.step) continue;
      ++stageIndex;
      if (stage.name == item.stage) break;
    }
  }
  return {item.step, stageIndex};
}

std::string Describe(const ItemRef& item) {
  const std::string_view name = ShowSteps()[static_cast<size_t>(item.step - 1)].name;
  return std::to_string(item.step) + " " + (item.stage.empty() ? std::string(name) : item.stage);
}

}  // namespace

Status CheckSpan(const std::optional<ItemRef>& from, const std::optional<ItemRef>& to) {
  if (!from || !to) return Status::Ok();
  const std::pair<int, int> start = ShowPosition(*from);
  const std::pair<int, int> end = ShowPosition(*to);
  // A whole step as the end takes in all its stages, so it never ends before one of them.
  if (end.first > start.first ||
      (end.first == start.first && (end.second == 0 || end.second >= start.second))) {
    return Status::Ok();
  }
  return Fail("--to " + Describe(*to) + " comes before --from " + Describe(*from) +
              " in the show: the span would end before it starts");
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
