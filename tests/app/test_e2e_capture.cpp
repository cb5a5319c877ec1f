// End-to-end runs of lumo-capture and lumo as real processes: the whole show with auto-advance,
// Esc at title cards, the refusal profiles, missing and broken overlay files, repeatable
// pictures, the GIF, and the tool's own refusals. The whole show runs once for the suite and
// its log, pictures and timings are shared by the tests that need them.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "host/png_image.h"
#include "show/show.h"

extern char** environ;

namespace lumo {
namespace {

namespace fs = std::filesystem;

// ---- Processes ----

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

fs::path MakeTempDir(const std::string& name) {
  fs::path dir = fs::path(::testing::TempDir()) / ("lumo_e2e_" + name + "_XXXXXX");
  std::string pattern = dir.string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  return pattern;
}

// Runs a program with its output into files; `env` replaces the environment when given.
ProcessResult RunProcess(const fs::path& program, const std::vector<std::string>& args,
                         const std::optional<std::vector<std::string>>& env = std::nullopt) {
  static int counter = 0;
  const fs::path dir = MakeTempDir("proc" + std::to_string(counter++));
  const std::string outPath = (dir / "out").string();
  const std::string errPath = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> argStrings{program.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = env.value_or(std::vector<std::string>{});
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ProcessResult result;
  const int spawned = posix_spawn(&pid, argStrings[0].c_str(), &actions, nullptr, argv.data(),
                                  env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << program;
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  fs::remove_all(dir);
  return result;
}

fs::path BinDir() {
  const char* dir = std::getenv("LUMO_BIN_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(LUMO_BIN_DIR);
}

fs::path Capture() {
  return BinDir() / "lumo-capture";
}

// ---- The event log ----

// One log line: the flat JSON object the tool writes, with string and number fields.
struct LogEvent {
  double t = 0;
  std::string event;
  std::map<std::string, std::string> fields;
  std::string Field(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string("<none>") : it->second;
  }
};

std::string ParseJsonString(const std::string& line, size_t& at) {
  std::string out;
  ++at;  // opening quote
  while (at < line.size() && line[at] != '"') {
    if (line[at] == '\\') {
      const char e = line[++at];
      if (e == 'n')
        out += '\n';
      else if (e == 't')
        out += '\t';
      else if (e == 'r')
        out += '\r';
      else if (e == 'u') {
        out += static_cast<char>(std::stoi(line.substr(at + 1, 4), nullptr, 16));
        at += 4;
      } else
        out += e;
    } else {
      out += line[at];
    }
    ++at;
  }
  ++at;  // closing quote
  return out;
}

std::optional<LogEvent> ParseLogLine(const std::string& line) {
  if (line.size() < 2 || line.front() != '{' || line.back() != '}') return std::nullopt;
  LogEvent event;
  size_t at = 1;
  while (at < line.size() && line[at] == '"') {
    const std::string name = ParseJsonString(line, at);
    if (line[at++] != ':') return std::nullopt;
    std::string value;
    if (line[at] == '"') {
      value = ParseJsonString(line, at);
    } else {
      while (at < line.size() && line[at] != ',' && line[at] != '}') value += line[at++];
    }
    event.fields[name] = value;
    if (line[at] == ',') ++at;
  }
  if (at != line.size() - 1) return std::nullopt;
  if (!event.fields.count("t") || !event.fields.count("event")) return std::nullopt;
  event.t = std::stod(event.fields["t"]);
  event.event = event.fields["event"];
  return event;
}

std::vector<LogEvent> ReadLog(const fs::path& path) {
  std::vector<LogEvent> events;
  std::istringstream stream(ReadFile(path));
  for (std::string line; std::getline(stream, line);) {
    std::optional<LogEvent> event = ParseLogLine(line);
    EXPECT_TRUE(event.has_value()) << "not a log line: " << line;
    if (event) events.push_back(*event);
  }
  return events;
}

// ---- The show's fixed order of cards and captions ----

std::string Card(const std::string& first, const std::string& second) {
  return "card: " + first + " / " + second;
}
std::string Caption(const std::string& text) {
  return "caption: " + text;
}

// The title screens that draw their step's caption in large letters over an empty caption frame,
// so the log shows no text for them.
bool IsDrawnTitle(const ShowStep& step) {
  return step.name == "kaleidoscope-title" || step.name == "my-kaleidoscope-title" ||
         step.name == "circular-motion-title";
}

// A step's caption as the log shows it: a card's two lines are written "first / second".
std::string ShownAs(const ShowStep& step) {
  const std::string caption(step.caption);
  const size_t slash = caption.find(" / ");
  return slash == std::string::npos ? Caption(caption)
                                    : Card(caption.substr(0, slash), caption.substr(slash + 3));
}

// Every caption the show's steps name, in show order, and the later captions of the steps whose
// stages show captions of their own that the step table does not name.
const std::vector<std::string>& ExpectedSequence() {
  static const std::vector<std::string> sequence = [] {
    const std::map<std::string, std::vector<std::string>> laterCaptions = {
        {"distorted-rounded-rectangles", {Caption("MORE ROUNDED RECTANGLES AND MORE DISTORTION")}},
    };
    std::vector<std::string> items;
    for (const ShowStep& step : ShowSteps()) {
      if (step.caption.empty() || IsDrawnTitle(step)) continue;
      items.push_back(ShownAs(step));
      auto later = laterCaptions.find(std::string(step.name));
      if (later != laterCaptions.end()) {
        items.insert(items.end(), later->second.begin(), later->second.end());
      }
    }
    return items;
  }();
  return sequence;
}

std::optional<std::string> SequenceItem(const LogEvent& event) {
  if (event.event == "card") return Card(event.Field("first"), event.Field("second"));
  if (event.event == "caption") return Caption(event.Field("text"));
  return std::nullopt;
}

// ---- Pictures ----

std::vector<Rgb> DecodePngRgb(const std::string& bytes, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<Rgb> out;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
  image.format = PNG_FORMAT_RGB;
  out.resize(static_cast<size_t>(image.width) * image.height);
  png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return out;
}

std::vector<fs::path> SortedFiles(const fs::path& dir, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// ---- The whole show, run once ----

constexpr const char* kHoldSeconds = "1";

class WholeShow : public ::testing::Test {
 protected:
  struct Shared {
    ProcessResult process;
    fs::path dir;
    std::vector<LogEvent> log;
  };
  static Shared* shared_;

  static void SetUpTestSuite() {
    shared_ = new Shared;
    shared_->dir = MakeTempDir("whole_show");
    shared_->process = RunProcess(Capture(), {"--hold", kHoldSeconds, "--seed", "4242", "--log",
                                              (shared_->dir / "log.jsonl").string(), "--out",
                                              (shared_->dir / "pictures").string(), "--sheet",
                                              (shared_->dir / "sheet.png").string()});
    shared_->log = ReadLog(shared_->dir / "log.jsonl");
  }
  static void TearDownTestSuite() {
    fs::remove_all(shared_->dir);
    delete shared_;
    shared_ = nullptr;
  }

  // The emulated time at which the key that ends the given card is read.
  static std::optional<double> KeyReadAfterCard(const std::string& card) {
    bool seen = false;
    for (const LogEvent& event : shared_->log) {
      if (SequenceItem(event) == card) seen = true;
      if (seen && event.event == "key-read") return event.t;
    }
    return std::nullopt;
  }
};
WholeShow::Shared* WholeShow::shared_ = nullptr;

TEST_F(WholeShow, RunsToExitZeroWithEveryCardAndCaptionInOrder) {
  ASSERT_EQ(shared_->process.exitCode, 0) << shared_->process.err;
  const std::vector<LogEvent>& log = shared_->log;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().event, "item");
  EXPECT_EQ(log.front().Field("step"), "1");
  auto overlay =
      std::find_if(log.begin(), log.end(), [](const LogEvent& e) { return e.event != "item"; });
  ASSERT_NE(overlay, log.end());
  EXPECT_EQ(overlay->event, "overlay");
  EXPECT_EQ(overlay->Field("code"), "0");
  EXPECT_EQ(log.back().event, "exit");
  EXPECT_EQ(log.back().Field("code"), "0");
  for (size_t i = 1; i < log.size(); ++i) ASSERT_LE(log[i - 1].t, log[i].t) << "line " << i + 1;

  const std::vector<std::string>& expected = ExpectedSequence();
  std::vector<std::string> seen;
  for (const LogEvent& event : log) {
    std::optional<std::string> item = SequenceItem(event);
    if (!item || std::find(expected.begin(), expected.end(), *item) == expected.end()) continue;
    // A stage that repeats its item's caption is still the same item.
    if (!seen.empty() && seen.back() == *item) continue;
    seen.push_back(*item);
  }
  size_t next = 0;
  for (const std::string& item : seen) {
    auto at = std::find(expected.begin() + static_cast<ptrdiff_t>(next), expected.end(), item);
    ASSERT_NE(at, expected.end()) << item << " is out of order or repeated";
    next = static_cast<size_t>(at - expected.begin()) + 1;
  }
  for (const std::string& item : expected) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), item), seen.end()) << item << " is missing";
  }
  // The closing screen: an empty caption frame after the last effect, then its key and the end.
  auto lastCaption = std::find_if(log.rbegin(), log.rend(),
                                  [](const LogEvent& e) { return e.event == "caption"; });
  ASSERT_NE(lastCaption, log.rend());
  EXPECT_EQ(lastCaption->Field("text"), "");
}

// The step table is the one list of the show's steps: a real run announces each step once, in
// the table's order and under its name, and the first caption or card a step shows is the one the
// table gives it.
TEST_F(WholeShow, EachStepComesInTableOrderAndShowsTheTablesCaptionFirst) {
  ASSERT_EQ(shared_->process.exitCode, 0) << shared_->process.err;
  const std::span<const ShowStep> steps = ShowSteps();
  struct Shown {
    std::optional<std::string> first;
    bool emptyFrame = false;
  };
  std::vector<Shown> shown(steps.size());
  size_t current = 0;  // the number of the step in force, 0 before the first
  for (const LogEvent& event : shared_->log) {
    if (event.event == "item") {
      const auto step = static_cast<size_t>(std::stoi(event.Field("step")));
      if (step == current) continue;  // one of the step's own stages
      ASSERT_EQ(step, current + 1) << event.Field("name") << " follows step " << current;
      EXPECT_EQ(event.Field("name"), steps[step - 1].name);
      current = step;
      continue;
    }
    if (current == 0) continue;
    Shown& step = shown[current - 1];
    if (event.event == "caption" && event.Field("text").empty()) {
      step.emptyFrame = true;
    } else if (!step.first) {
      step.first = SequenceItem(event);
    }
  }
  EXPECT_EQ(current, steps.size());
  for (const ShowStep& step : steps) {
    if (step.caption.empty()) continue;
    SCOPED_TRACE("step " + std::to_string(step.number) + " " + std::string(step.name));
    const Shown& seen = shown[static_cast<size_t>(step.number) - 1];
    if (IsDrawnTitle(step)) {
      EXPECT_TRUE(seen.emptyFrame);
      EXPECT_EQ(seen.first, std::nullopt) << "a drawn title showed a caption";
    } else {
      EXPECT_EQ(seen.first, ShownAs(step));
    }
  }
}

// Each picture is named after the show item that noticed its key: the item's name, with a stage
// number where the item waits for several keys, and never a caption or "untitled".
TEST_F(WholeShow, OnePictureForEveryKeyThatWasNotThrownAwayNamedAfterItsItem) {
  // A key that ends an item unread (the next item empties the buffer first) gets a picture under
  // the number before it and a letter; the plain numbers pair with the key reads.
  std::vector<fs::path> pictures;
  std::vector<std::string> lettered;
  for (const fs::path& picture : SortedFiles(shared_->dir / "pictures", ".png")) {
    const std::string name = picture.filename().string();
    if (name[4] == '-') {
      pictures.push_back(picture);
    } else {
      lettered.push_back(name.substr(name.find('-') + 1));
    }
  }
  EXPECT_EQ(lettered,
            (std::vector<std::string>{"rotating-rectangles-5.png", "laser-line-fantasy.png"}));
  // The item in force at each key read, or the one before it: the hummingbirds notice the key
  // that the step after them reads.
  std::vector<std::pair<std::string, std::string>> items;
  std::string item = "start", before = "start";
  for (const LogEvent& event : shared_->log) {
    if (event.event == "item") before = std::exchange(item, event.Field("name"));
    if (event.event == "key-read") items.emplace_back(item, before);
  }
  // A key the show threw away (a Space read between a plot's lines) keeps its number but has no
  // picture; only the fractal plots throw keys away, and their finished plots still have theirs.
  std::vector<bool> pictured(items.size(), false);
  for (const fs::path& picture : pictures) {
    const size_t number = std::stoul(picture.filename().string().substr(0, 4));
    ASSERT_GE(number, 1u);
    ASSERT_LE(number, items.size()) << picture;
    pictured[number - 1] = true;
  }
  size_t thrownAway = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (pictured[i]) continue;
    ++thrownAway;
    EXPECT_EQ(items[i].first, "fractal-plots") << "key read " << i + 1 << " has no picture";
  }
  EXPECT_EQ(pictures.size() + thrownAway, items.size());
  EXPECT_GE(thrownAway, 1u) << "the third plot takes longer than --hold: its Spaces are dropped";
  std::set<std::string> names;
  for (const fs::path& picture : pictures) {
    const std::string name = picture.filename().string();
    const size_t i = std::stoul(name.substr(0, 4)) - 1;
    EXPECT_TRUE(name.substr(5, items[i].first.size()) == items[i].first ||
                name.substr(5, items[i].second.size()) == items[i].second)
        << name;
    EXPECT_TRUE(names.insert(name.substr(5)).second) << "a second " << name;
    int width = 0, height = 0;
    EXPECT_FALSE(DecodePngRgb(ReadFile(picture), width, height).empty()) << name;
    EXPECT_EQ(width, 640);
    // The hummingbirds notice their key in the 640x200 mode of their animation.
    EXPECT_EQ(height, name.find("-hummingbirds.png") != std::string::npos ? 200 : 350) << name;
  }
}

// A span recorded with --from and --to plays the run before it unrecorded with the same state,
// so its pictures are those of the whole run, byte for byte, under the same numbers.
TEST_F(WholeShow, SpanPicturesAreThoseOfTheWholeRun) {
  ASSERT_EQ(shared_->process.exitCode, 0);
  struct Span {
    const char* from;
    const char* to;
    const char* firstItem;
    size_t atLeast;  // pictures
  };
  const Span spans[] = {
      {"random-sectors", "lost-ellipses", "random-sectors", 2},
      {"39", "MY KALEIDOSCOPE", "kaleidoscope-title", 2},
      {"crystal-patterns", "hummingbirds-key", "crystal-pattern-2", 2},
      // It ends on a key that the next item, outside the span, empties unread.
      {"laser-line-fantasy", "laser-line-fantasy", "laser-line-fantasy", 1},
  };
  for (const Span& span : spans) {
    SCOPED_TRACE(std::string(span.from) + " to " + span.to);
    const fs::path dir = MakeTempDir("span");
    const ProcessResult run =
        RunProcess(Capture(), {"--hold", kHoldSeconds, "--seed", "4242", "--from", span.from,
                               "--to", span.to, "--out", (dir / "pictures").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<fs::path> pictures = SortedFiles(dir / "pictures", ".png");
    ASSERT_GE(pictures.size(), span.atLeast);
    EXPECT_NE(pictures.front().filename().string().find(span.firstItem), std::string::npos)
        << pictures.front();
    for (const fs::path& picture : pictures) {
      const fs::path whole = shared_->dir / "pictures" / picture.filename();
      ASSERT_TRUE(fs::exists(whole)) << picture.filename() << " is not a picture of the whole run";
      EXPECT_TRUE(ReadFile(picture) == ReadFile(whole)) << picture.filename();
    }
    fs::remove_all(dir);
  }
}

// The contact sheet holds every picture of the run in rows of eight, each with its label.
TEST_F(WholeShow, ContactSheetHoldsEveryPictureWithItsLabel) {
  const size_t count = SortedFiles(shared_->dir / "pictures", ".png").size();
  int width = 0, height = 0;
  const std::vector<Rgb> sheet = DecodePngRgb(ReadFile(shared_->dir / "sheet.png"), width, height);
  ASSERT_FALSE(sheet.empty());
  // The run has no --aspect, so the cells are halves of the 640x350 screen.
  constexpr int kColumns = 8, kMargin = 16, kThumbWidth = 320, kThumbHeight = 175;
  constexpr int kCellHeight = kThumbHeight + 30 + 16;
  const int rows = static_cast<int>((count + kColumns - 1) / kColumns);
  EXPECT_EQ(width, kMargin + kColumns * (kThumbWidth + kMargin));
  EXPECT_EQ(height, kMargin + rows * kCellHeight);
  // Every label band lights some white pixels of its title, and no band after the last picture.
  for (size_t i = 0; i < static_cast<size_t>(rows * kColumns); ++i) {
    const int left = kMargin + static_cast<int>(i % kColumns) * (kThumbWidth + kMargin);
    const int top = kMargin + static_cast<int>(i / kColumns) * kCellHeight + kThumbHeight + 4;
    int white = 0;
    for (int y = top; y < top + 12 && y < height; ++y) {
      for (int x = left; x < left + kThumbWidth; ++x) {
        white += sheet[static_cast<size_t>(y) * width + x] == Rgb{255, 255, 255};
      }
    }
    if (i < count) {
      EXPECT_GT(white, 40) << "label " << i + 1;
    } else {
      EXPECT_EQ(white, 0) << "label " << i + 1;
    }
  }
  // A cell shows its own item's caption or none: the opening picture writes none, so its caption
  // line stays dark, where the opening sequence's before it is lit (the caption's grey, 14 rows
  // under the title).
  const std::vector<fs::path> files = SortedFiles(shared_->dir / "pictures", ".png");
  const auto captionPixels = [&](const std::string& name) {
    const auto found = std::find_if(files.begin(), files.end(), [&](const fs::path& file) {
      return file.filename().string() == name;
    });
    EXPECT_NE(found, files.end()) << name;
    const size_t i = static_cast<size_t>(found - files.begin());
    const int left = kMargin + static_cast<int>(i % kColumns) * (kThumbWidth + kMargin);
    const int top = kMargin + static_cast<int>(i / kColumns) * kCellHeight + kThumbHeight + 4 + 14;
    int grey = 0;
    for (int y = top; y < top + 12 && y < height; ++y) {
      for (int x = left; x < left + kThumbWidth; ++x) {
        grey += sheet[static_cast<size_t>(y) * width + x] == Rgb{0xA8, 0xA8, 0xA8};
      }
    }
    return grey;
  };
  EXPECT_GT(captionPixels("0002-opening-sequence-2.png"), 40);
  EXPECT_EQ(captionPixels("0003-opening-picture.png"), 0);
}

// Esc pressed while a title card waits for its key: the run ends there with exit code 0.
TEST_F(WholeShow, EscAtATitleCardEndsTheShowThere) {
  ASSERT_EQ(shared_->process.exitCode, 0);
  const std::string cards[] = {Card("AND NOW....", "ON THE LIGHTER SIDE...."),
                               Card("And Now A Bit Of", "Graphic Manipulation")};
  for (const std::string& card : cards) {
    SCOPED_TRACE(card);
    const std::optional<double> keyAt = KeyReadAfterCard(card);
    ASSERT_TRUE(keyAt.has_value());
    // Shortly before auto-advance would press Space, the card is drawn and waiting.
    const std::string escAt = std::to_string(*keyAt - 0.2);
    const fs::path dir = MakeTempDir("esc");
    const ProcessResult run =
        RunProcess(Capture(), {"--hold", kHoldSeconds, "--seed", "4242", "--keys", escAt + ":Esc",
                               "--log", (dir / "log").string()});
    const std::vector<LogEvent> log = ReadLog(dir / "log");
    fs::remove_all(dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().event, "exit");
    EXPECT_EQ(log.back().Field("code"), "0");
    auto cardLine = std::find_if(log.begin(), log.end(),
                                 [&](const LogEvent& e) { return SequenceItem(e) == card; });
    ASSERT_NE(cardLine, log.end());
    bool escRead = false;
    for (auto it = cardLine + 1; it != log.end(); ++it) {
      EXPECT_NE(it->event, "caption") << "a caption after Esc: " << it->Field("text");
      EXPECT_NE(it->event, "card");
      if (it->event == "key-read" && it->Field("key") == "27") escRead = true;
    }
    EXPECT_TRUE(escRead);
  }
}

TEST_F(WholeShow, StopAfterEndsWithAStoppedEventAndALastPicture) {
  ASSERT_EQ(shared_->process.exitCode, 0);
  const std::optional<double> keyAt =
      KeyReadAfterCard(Card("AND NOW....", "ON THE LIGHTER SIDE...."));
  ASSERT_TRUE(keyAt.has_value());
  const fs::path dir = MakeTempDir("stop");
  const std::string stopAt = std::to_string(*keyAt - 0.05);
  const ProcessResult run =
      RunProcess(Capture(), {"--hold", kHoldSeconds, "--seed", "4242", "--stop-after", stopAt,
                             "--log", (dir / "log").string(), "--out", (dir / "pictures").string(),
                             "--gif", (dir / "show.gif").string(), "--fps", "10"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<LogEvent> log = ReadLog(dir / "log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().event, "stopped");
  EXPECT_NEAR(log.back().t, std::stod(stopAt), 0.001);
  const std::vector<fs::path> pictures = SortedFiles(dir / "pictures", ".png");
  const auto keyReads = std::count_if(log.begin(), log.end(),
                                      [](const LogEvent& e) { return e.event == "key-read"; });
  ASSERT_EQ(pictures.size(), static_cast<size_t>(keyReads) + 1);
  EXPECT_NE(pictures.back().filename().string().find("lighter-side-card-stopped"),
            std::string::npos)
      << pictures.back();

  // The GIF: it lasts exactly as long as the run, no delay is under two hundredths, and what it
  // shows at its end is the last picture (the card has been still for most of a second).
  const std::string gifBytes = ReadFile(dir / "show.gif");
  int error = 0;
  GifFileType* gif = DGifOpenFileName((dir / "show.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  const int samples = static_cast<int>(std::stod(stopAt) * 10) + 1;
  EXPECT_GE(gif->ImageCount, 2);
  EXPECT_LE(gif->ImageCount, samples);
  int totalCs = 0;
  std::vector<Rgb> picture(640 * 350);
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    EXPECT_GE(control.DelayTime, 2) << "image " << i;
    totalCs += control.DelayTime;
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType c = map->Colors[index];
        picture[static_cast<size_t>(d.Top + y) * 640 + static_cast<size_t>(d.Left + x)] =
            Rgb{c.Red, c.Green, c.Blue};
      }
    }
  }
  DGifCloseFile(gif, &error);
  EXPECT_EQ(totalCs, static_cast<int>(std::stod(stopAt) * 100));
  int width = 0, height = 0;
  EXPECT_EQ(picture, DecodePngRgb(ReadFile(pictures.back()), width, height));
  fs::remove_all(dir);
}

TEST(Capture, SameSeedGivesTheSamePictureBytesAndAnotherSeedDoesNot) {
  auto picturesOf = [](const std::string& seed) {
    const fs::path dir = MakeTempDir("seed");
    const ProcessResult run = RunProcess(
        Capture(), {"--hold", "1", "--seed", seed, "--stop-after", "25", "--out", dir.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::path& file : SortedFiles(dir, ".png")) {
      files.emplace_back(file.filename().string(), ReadFile(file));
    }
    fs::remove_all(dir);
    return files;
  };
  const auto first = picturesOf("777");
  const auto second = picturesOf("777");
  ASSERT_GE(first.size(), 3u);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].first, second[i].first);
    EXPECT_TRUE(first[i].second == second[i].second) << first[i].first << " differs";
  }
  // The seed does reach the random effects: another one changes some picture.
  const auto other = picturesOf("778");
  EXPECT_TRUE(first != other) << "seed 778 drew the same pictures as seed 777";
}

// ---- Refusals ----

struct RefusalCase {
  const char* machine;
  const char* modeLine;
};

class RefusalProfile : public ::testing::TestWithParam<RefusalCase> {};

// With a video asked for too: the refusal comes before any picture, and its code is the answer.
TEST_P(RefusalProfile, PrintsTheRefusalAndExitsOne) {
  const fs::path dir = MakeTempDir("refusal");
  const ProcessResult run =
      RunProcess(Capture(), {"--machine", GetParam().machine, "--log", (dir / "log").string(),
                             "--video", (dir / "refused.mp4").string()});
  const std::vector<LogEvent> log = ReadLog(dir / "log");
  EXPECT_FALSE(fs::exists(dir / "refused.mp4"));
  fs::remove_all(dir);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("no video written"), std::string::npos) << run.err;
  EXPECT_EQ(run.OutLines(),
            (std::vector<std::string>{"", " Sorry Lumo Requires at least EGA 128k Or VGA To Run",
                                      GetParam().modeLine}));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().event, "exit");
  EXPECT_EQ(log.back().Field("code"), "1");
}

INSTANTIATE_TEST_SUITE_P(Machines, RefusalProfile,
                         ::testing::Values(RefusalCase{"cga", " Mode 1 Was Detected"},
                                           RefusalCase{"ega64", " Mode 4 Was Detected"},
                                           RefusalCase{"egamono", " Mode 5 Was Detected"},
                                           RefusalCase{"none", " Mode -2 Was Detected"}),
                         [](const auto& row) { return std::string(row.param.machine); });

TEST(Lumo, WithoutADisplayRefusesAndPointsToTheCaptureTool) {
  const ProcessResult run = RunProcess(
      BinDir() / "lumo", {}, std::vector<std::string>{"SDL_VIDEODRIVER=x11", "HOME=/tmp"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.OutLines(),
            (std::vector<std::string>{"", " Sorry Lumo Requires at least EGA 128k Or VGA To Run",
                                      " Mode -2 Was Detected"}));
  EXPECT_NE(run.err.find("lumo-capture"), std::string::npos) << run.err;
}

// A copy of the programs in a directory of their own, with the overlay file as the case wants.
enum class OverlayState { Missing, Truncated, NotAModule, WrongBuild, MissingEntry };

struct OverlayCase {
  const char* name;
  OverlayState state;
  const char* line;
};

class BrokenOverlay : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(BrokenOverlay, BothProgramsGiveTheOverlayLineAndExitOne) {
  const fs::path dir = MakeTempDir(GetParam().name);
  for (const char* file : {"lumo", "lumo-capture", "liblumo.so"}) {
    fs::copy_file(BinDir() / file, dir / file);
  }
  const fs::path overlay = dir / "LUMO87.OVR";
  const std::string original = ReadFile(BinDir() / "LUMO87.OVR");
  switch (GetParam().state) {
    case OverlayState::Missing:
      break;
    case OverlayState::Truncated:
      std::ofstream(overlay, std::ios::binary) << original.substr(0, original.size() / 3);
      break;
    case OverlayState::NotAModule:
      std::ofstream(overlay, std::ios::binary) << "this is not a loadable module\n";
      break;
    case OverlayState::WrongBuild:
      fs::copy_file(fs::path(LUMO_FIXTURE_DIR) / "wrong_build" / "LUMO87.OVR", overlay);
      break;
    case OverlayState::MissingEntry:
      fs::copy_file(fs::path(LUMO_FIXTURE_DIR) / "missing_entry" / "LUMO87.OVR", overlay);
      break;
  }
  const ProcessResult capture = RunProcess(dir / "lumo-capture", {"--log", (dir / "log").string()});
  EXPECT_EQ(capture.exitCode, 1) << capture.err;
  EXPECT_EQ(capture.OutLines(), std::vector<std::string>{GetParam().line});
  const std::vector<LogEvent> log = ReadLog(dir / "log");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].event, "item");
  EXPECT_EQ(log[1].event, "overlay");
  EXPECT_EQ(log[2].event, "exit");
  EXPECT_EQ(log[2].Field("code"), "1");
  const ProcessResult show =
      RunProcess(dir / "lumo", {}, std::vector<std::string>{"SDL_VIDEODRIVER=x11"});
  EXPECT_EQ(show.exitCode, 1);
  EXPECT_EQ(show.OutLines(), std::vector<std::string>{GetParam().line});
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, BrokenOverlay,
    ::testing::Values(
        OverlayCase{"Missing", OverlayState::Missing,
                    "FATAL - Overlay File Not Found - Lumo87.ovr"},
        OverlayCase{"Truncated", OverlayState::Truncated, "FATAL - Overlay File I/O Error"},
        OverlayCase{"NotAModule", OverlayState::NotAModule, "FATAL - Overlay Manager Error"},
        OverlayCase{"WrongBuild", OverlayState::WrongBuild, "FATAL - Overlay Manager Error"},
        // Its trailer is this build's, recomputed: not the module the core library recorded.
        OverlayCase{"MissingEntry", OverlayState::MissingEntry, "FATAL - Overlay File I/O Error"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- The tool's own refusals ----

TEST(Capture, BadOptionsAndUnwritableOutputsAreRefusedBeforeTheShow) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  const Case cases[] = {
      {{"--machine", "c64"}, "ega256"},
      {{"--speed", "fast"}, "fast"},
      {{"--keys", "1:Space,2:Boom"}, "entry 2"},
      {{"--gif", "/nonexistent-dir/show.gif"}, "/nonexistent-dir/show.gif"},
      {{"--log", "/nonexistent-dir/log"}, "/nonexistent-dir/log"},
      {{"--out", "/proc/lumo-pictures"}, "/proc/lumo-pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProcessResult run = RunProcess(Capture(), c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "the show must not have started";
  }
}

// On a pc8088 a low-resolution plot draws for longer than --hold waits, and the plots read and drop
// each Space that comes meanwhile: those reads are logged, and only each finished plot's key makes
// a picture, one a stage as on a VGA.
TEST(Capture, KeysThrownAwayBetweenPlotLinesMakeNoPictures) {
  const fs::path dir = MakeTempDir("thrown_away");
  const ProcessResult run =
      RunProcess(Capture(), {"--machine", "pc8088", "--hold", "2", "--from", "fractal-plots",
                             "--to", "fractal-plots", "--out", (dir / "pictures").string(), "--log",
                             (dir / "log.jsonl").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> stages;
  for (const fs::path& picture : SortedFiles(dir / "pictures", ".png")) {
    stages.push_back(picture.filename().string().substr(5));
  }
  size_t reads = 0;
  for (const LogEvent& event : ReadLog(dir / "log.jsonl")) reads += event.event == "key-read";
  fs::remove_all(dir);
  EXPECT_EQ(stages, (std::vector<std::string>{"fractal-plots-1.png", "fractal-plots-2.png",
                                              "fractal-plots-3.png"}));
  EXPECT_GT(reads, 20u) << "the Spaces read while the plots drew are still logged";
}

// An output that cannot be written is named once, and the sentence says what stands in its way.
TEST(Capture, AnUnwritableOutputIsNamedOnceWithWhatItIs) {
  const fs::path dir = MakeTempDir("unwritable");
  fs::create_symlink("nowhere", dir / "dangling");
  std::ofstream(dir / "plain") << "a file";
  const std::string d = dir.string() + "/";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--video", d + "gone/s.mp4"},
       "cannot write " + d + "gone/s.mp4: no such file or directory"},
      {{"--out", d + "dangling"},
       "cannot write pictures to " + d +
           "dangling: it is a symbolic link to nowhere, which does not exist (make that "
           "directory, or remove the link)"},
      {{"--out", d + "plain"},
       "cannot write pictures to " + d +
           "plain: it is a file, not a "
           "directory"},
  };
  for (const auto& [args, sentence] : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const ProcessResult run = RunProcess(Capture(), args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "lumo-capture: " + sentence + "\n");
  }
  fs::remove_all(dir);
}

TEST(Capture, HelpAndVersion) {
  const ProcessResult help = RunProcess(Capture(), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--stop-after"), std::string::npos);
  EXPECT_NE(help.out.find("TIME:KEY"), std::string::npos);
  const ProcessResult version = RunProcess(Capture(), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("lumo-capture ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace lumo
