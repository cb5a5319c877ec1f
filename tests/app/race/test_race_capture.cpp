// lumo-capture --beside against single runs: through the whole show, each side of a race draws at
// every sampling time exactly what its machine draws alone, and logs exactly the lines its single
// run logs, under its own side.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/key_script.h"
#include "app/race/race_side.h"
#include "framework/run_session.h"
#include "host/headless_display.h"
#include "pc/machine.h"
#include "pc/overlay.h"
#include "show/show.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSampleUs = 100000;  // the race's grid at the default 10 frames a second
constexpr uint64_t kHoldUs = 2000000;

struct Change {
  uint64_t atUs = 0;
  uint64_t digest = 0;
  bool operator==(const Change&) const = default;
};

struct Race {
  std::map<std::string, std::vector<Change>> frames;      // by side
  std::map<std::string, std::vector<std::string>> lines;  // by side, the side field taken out
  std::vector<std::string> strays;                        // lines that name no side
};

std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

uint64_t Micros(const std::string& seconds) {
  const size_t dot = seconds.find('.');
  std::string fraction = dot == std::string::npos ? "" : seconds.substr(dot + 1);
  fraction.resize(6, '0');
  return std::stoull(seconds.substr(0, dot)) * 1000000 + std::stoull(fraction);
}

// The text between `open` and the next `close` after it, or nullopt when either is missing.
std::optional<std::string> Between(const std::string& text, const std::string& open,
                                   const std::string& close, size_t from = 0) {
  const size_t start = text.find(open, from);
  if (start == std::string::npos) return std::nullopt;
  const size_t end = text.find(close, start + open.size());
  if (end == std::string::npos) return std::nullopt;
  return text.substr(start + open.size(), end - start - open.size());
}

Race ReadRace(const fs::path& log) {
  const std::string sideHead = "{\"side\":\"";
  Race race;
  for (const std::string& line : ReadLines(log)) {
    const std::optional<std::string> name = Between(line, sideHead, "\",");
    if (line.rfind(sideHead, 0) != 0 || !name) {
      race.strays.push_back(line);
      continue;
    }
    const std::string rest = line.substr(sideHead.size() + name->size() + 2);
    const std::optional<std::string> t = Between(rest, "\"t\":", ",");
    const std::optional<std::string> digest = Between(rest, "\"digest\":\"", "\"");
    if (rest.find("\"event\":\"frame\"") != std::string::npos && t && digest) {
      race.frames[*name].push_back({Micros(*t), std::stoull(*digest, nullptr, 16)});
    } else if (rest.find("\"event\":\"side-ended\"") == std::string::npos) {
      race.lines[*name].push_back("{" + rest);
    }
  }
  return race;
}

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

std::string Capture() {
  const char* dir = std::getenv("LUMO_BIN_DIR");
  return (dir != nullptr ? fs::path(dir) : fs::path(LUMO_BIN_DIR)).string() + "/lumo-capture";
}

// The machine alone, in-process: the picture at the first retrace at or after each sampling
// time, kept where it changed.
std::vector<Change> AloneFrames(const std::string& machine, const std::string& keys) {
  std::vector<Change> changes;
  uint64_t next = 0;
  HeadlessDisplay display;
  display.SetHoldMicros(kHoldUs);
  if (!keys.empty()) display.SetKeyScript(capture::ParseKeyScript(keys).value());
  display.SetFrameSink([&](const FrameView& frame, uint64_t emulatedUs) {
    if (next * kSampleUs > emulatedUs) return;
    const uint64_t digest =
        race::PictureDigest(frame.pixels, frame.width, frame.height, frame.palette);
    if (changes.empty() || changes.back().digest != digest) {
      changes.push_back({next * kSampleUs, digest});
    }
    while (next * kSampleUs <= emulatedUs) ++next;
  });
  RunSettings settings;
  settings.machine = *FindMachine(machine);
  settings.display = &display;
  {
    RunSession session(settings);
    (void)session.Run(ShowSequence);
  }
  OvrClose();
  return changes;
}

struct RaceCase {
  const char* left;
  const char* right;
  const char* keys;      // the race's script: a Y at the right side's plot card, or none
  const char* leftKeys;  // what each side's single run is given of it
  const char* rightKeys;
};

// Each test's files, in a folder of its own.
class RaceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lumo-race-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

class RaceCapture : public RaceFiles, public ::testing::WithParamInterface<RaceCase> {};
std::string KeysOption(const std::string& keys) {
  return keys.empty() ? std::string() : " --keys '" + keys + "'";
}

TEST_P(RaceCapture, EachSideDrawsAndLogsWhatItsMachineDoesAlone) {
  const RaceCase c = GetParam();
  const fs::path log = dir_ / "race.log";
  ASSERT_EQ(Shell(Capture() + " --quiet --machine " + c.left + " --beside " + c.right +
                  " --hold 2" + KeysOption(c.keys) + " --log " + log.string()),
            0);
  const Race race = ReadRace(log);
  EXPECT_TRUE(race.strays.empty()) << race.strays.front();
  for (const auto& [machine, keys] : {std::pair{c.left, c.leftKeys}, {c.right, c.rightKeys}}) {
    SCOPED_TRACE(machine);
    const fs::path single = dir_ / (std::string(machine) + ".log");
    ASSERT_EQ(Shell(Capture() + " --quiet --machine " + machine + " --hold 2" + KeysOption(keys) +
                    " --log " + single.string()),
              0);
    ASSERT_TRUE(race.lines.count(machine));
    EXPECT_EQ(race.lines.at(machine), ReadLines(single));
    const std::vector<Change> alone = AloneFrames(machine, keys);
    ASSERT_GT(alone.size(), 500u);
    EXPECT_EQ(race.frames.at(machine), alone);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, RaceCapture,
    ::testing::Values(RaceCase{"vga", "pc8088", "", "", ""},
                      // 286-none asks at the quadric surfaces' card (139.6 s alone); ega128 has a
                      // coprocessor and never asks, so the Y is only the right side's.
                      RaceCase{"ega128", "286-none", "140:Y", "", "140:Y"}));

// With --from both sides start at the item, and each logs what its single run from there logs.
TEST_F(RaceFiles, WithFromBothSidesStartAtTheItem) {
  const fs::path log = dir_ / "race.log";
  ASSERT_EQ(Shell(Capture() + " --quiet --beside pc8088 --hold 2 --from 37 --log " + log.string()),
            0);
  const Race race = ReadRace(log);
  for (const std::string machine : {"vga", "pc8088"}) {
    SCOPED_TRACE(machine);
    const fs::path single = dir_ / (machine + ".log");
    ASSERT_EQ(Shell(Capture() + " --quiet --machine " + machine + " --hold 2 --from 37 --log " +
                    single.string()),
              0);
    ASSERT_TRUE(race.lines.count(machine));
    EXPECT_EQ(race.lines.at(machine), ReadLines(single));
    const std::string& first = race.lines.at(machine).front();
    EXPECT_NE(first.find("\"step\":37"), std::string::npos) << first;
    // The side's first picture is the one on screen as the item starts, at the item's own time.
    ASSERT_FALSE(race.frames.at(machine).empty());
    EXPECT_EQ(race.frames.at(machine).front().atUs, Micros(first.substr(5, first.find(',') - 5)));
  }
}

struct OutputCase {
  const char* option;
  const char* given;  // its value, a file or folder under the test's own folder when it names one
  bool path;
  const char* refusal;  // what the one line of a refusal says; null for an output the race records
  const char* more = "";  // other options
};

class RaceOutputs : public RaceFiles, public ::testing::WithParamInterface<OutputCase> {};

// Each output a single run records is recorded by the race too, or refused before any side
// starts, not silently left out: the refusal names the option, the exit is a usage error and
// nothing is left where the outputs would be.
TEST_P(RaceOutputs, AreRecordedOrRefusedByName) {
  const OutputCase c = GetParam();
  const fs::path target = dir_ / c.given;
  const fs::path errors = dir_ / "errors.txt";
  const fs::path log = dir_ / "race.log";
  const int status =
      Shell(Capture() + " --quiet --beside pc8088 --stop-after 3 --log " + log.string() + " " +
            c.option + (c.path ? " " + target.string() : std::string(" ") + c.given) + " " +
            c.more + " 2> " + errors.string());
  ASSERT_TRUE(WIFEXITED(status));
  const std::vector<std::string> said = ReadLines(errors);
  if (c.refusal == nullptr) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_GT(fs::file_size(target), 0u);
    EXPECT_TRUE(fs::exists(log));
    return;
  }
  EXPECT_EQ(WEXITSTATUS(status), 2);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().find(c.refusal), std::string::npos) << said.front();
  if (c.path) {
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_FALSE(fs::exists(log));
}

INSTANTIATE_TEST_SUITE_P(Options, RaceOutputs,
                         ::testing::Values(OutputCase{"--video", "race.mp4", true, nullptr},
                                           OutputCase{"--video", "race.webm", true, nullptr},
                                           OutputCase{"--video", "race.mkv", true, nullptr,
                                                      "--cfr --size 640x480"},
                                           OutputCase{"--video", "huge.mp4", true,
                                                      "larger than 7680x5760", "--size 7680x5760"},
                                           OutputCase{"--video", "race.log", true, "--video", ""},
                                           OutputCase{"--out", "pictures", true, "not --out"},
                                           OutputCase{"--sheet", "sheet.png", true, "not --sheet"},
                                           OutputCase{"--to", "5", false, "not --to"}),
                         [](const ::testing::TestParamInfo<OutputCase>& param) {
                           std::string name =
                               std::string(param.param.option).substr(2) + "_" + param.param.given;
                           for (char& ch : name)
                             ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A video samples the race on a finer grid than the GIF's ten pictures a second (and than a GIF
// at 4, which 60 is no multiple of); the GIF and the log still take the very pictures and lines
// they take without it.
TEST_F(RaceFiles, AVideoBesideLeavesTheGifAndTheLogAsTheyWere) {
  for (const std::string fps : {"10", "4"}) {
    SCOPED_TRACE(fps);
    const std::string run = Capture() + " --quiet --beside pc8088 --hold 2 --stop-after 25 --fps " +
                            fps + " --gif " + (dir_ / "race").string() + ".gif --log " +
                            (dir_ / "race").string() + ".log";
    ASSERT_EQ(Shell(run), 0);
    const std::string gif = Contents(dir_ / "race.gif");
    const std::string log = Contents(dir_ / "race.log");
    ASSERT_GT(gif.size(), 1000u);
    ASSERT_EQ(Shell(run + " --video " + (dir_ / "race.webm").string()), 0);
    EXPECT_TRUE(Contents(dir_ / "race.gif") == gif);
    EXPECT_EQ(Contents(dir_ / "race.log"), log);
    EXPECT_TRUE(fs::exists(dir_ / "race.webm"));
  }
}

// The Y was answered: the right side drew the slower hires plots, unlike a run without it.
TEST(RaceCaptureKeys, TheYChangesTheSideThatAsks) {
  EXPECT_NE(AloneFrames("286-none", "140:Y"), AloneFrames("286-none", ""));
}

}  // namespace
}  // namespace lumo
