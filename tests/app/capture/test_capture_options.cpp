// lumo-capture's command line, key scripts, log lines and picture names: what is accepted, what
// it turns into, and that every refusal names the offending value.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/capture/capture_run.h"
#include "app/capture/event_log.h"
#include "app/capture/key_script.h"
#include "app/capture/options.h"
#include "show/show.h"

namespace lumo::capture {
namespace {

// Calls the parsers and formatters in process and compares the values they return, without
// starting a capture run. Options and key scripts come back as a result that holds either a value
// or an error text, so the tests check ok() before they look at either side. Error texts are
// matched by fragments, which leaves their wording free as long as the offending value and the
// accepted ones are named. Times go in as decimal seconds and are compared as whole microseconds.
// Expected step numbers and names rest on the show's own tables, so a change to the sequence has
// to be followed here.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ParseOptions, DefaultsAdvanceOnTheirOwn) {
  const OptionsResult result = ParseOptions({});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->machine, "vga");
  EXPECT_EQ(result->fps, kDefaultFps);
  EXPECT_EQ(result->holdUs, kDefaultHoldUs);
  // An unset speed stays distinguishable from a chosen one.
  EXPECT_FALSE(result->speed.has_value());
  EXPECT_EQ(result->monitor, MonitorKind::Sharp);
}

// MonitorOf joins two options: --monitor gives the kind and the mask, while the tube follows the
// machine. So ega256 yields the Ega tube, and leaving --machine out yields Vga, because the
// default machine is vga.
TEST(ParseOptions, TheMonitorForBothProgramsOnTheMachinesAdapter) {
  const OptionsResult capture = ParseOptions({"--monitor", "crt", "--machine", "ega256"});
  ASSERT_TRUE(capture.ok()) << capture.error();
  EXPECT_EQ(MonitorOf(capture.value()), (MonitorChoice{MonitorKind::Crt, CrtTube::Ega, false}));
  const OptionsResult player = ParsePlayerOptions({"--monitor=crt"});
  ASSERT_TRUE(player.ok()) << player.error();
  EXPECT_EQ(MonitorOf(player.value()), (MonitorChoice{MonitorKind::Crt, CrtTube::Vga, false}));
  EXPECT_TRUE(Contains(PlayerHelpText(), "--monitor"));
  const OptionsResult mask = ParseOptions({"--monitor", "crt-mask"});
  ASSERT_TRUE(mask.ok()) << mask.error();
  EXPECT_EQ(MonitorOf(mask.value()), (MonitorChoice{MonitorKind::Crt, CrtTube::Vga, true}));
}

TEST(ParseOptions, ValuesInBothSpellings) {
  // Both lists must produce the same options, one with separate values and one with values after
  // an equals sign. --aspect stands alone in both, since it takes no value.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--out", "shots", "--gif", "a.gif", "--fps", "25", "--machine",
                                 "ega256", "--seed", "4711", "--hold", "1.5", "--log", "run.log",
                                 "--stop-after", "30", "--aspect", "--keys", "3:Esc"},
        std::vector<std::string>{"--out=shots", "--gif=a.gif", "--fps=25", "--machine=ega256",
                                 "--seed=4711", "--hold=1.5", "--log=run.log", "--stop-after=30",
                                 "--aspect", "--keys=3:Esc"}}) {
    SCOPED_TRACE(args[0]);
    const OptionsResult result = ParseOptions(args);
    ASSERT_TRUE(result.ok()) << result.error();
    const CaptureOptions& o = result.value();
    EXPECT_EQ(o.outDir, "shots");
    EXPECT_EQ(o.gifPath, "a.gif");
    EXPECT_EQ(o.fps, 25);
    EXPECT_EQ(o.machine, "ega256");
    EXPECT_EQ(o.seed, 4711u);
    // 1.5 seconds is 1,500,000 microseconds. The hold survives although --keys is given too; only
    // a script without --hold sets it to zero.
    EXPECT_EQ(o.holdUs, 1500000u);
    EXPECT_EQ(o.logPath, "run.log");
    EXPECT_EQ(o.stopAfterUs, 30000000u);
    EXPECT_TRUE(o.aspect);
    ASSERT_EQ(o.keys.size(), 1u);
    EXPECT_EQ(o.keys[0].atUs, 3000000u);
    EXPECT_EQ(o.keys[0].key.ascii, 27);
  }
}

TEST(ParseOptions, KeyScriptAloneTurnsAutoAdvanceOff) {
  const OptionsResult result = ParseOptions({"--keys", "1:a"});
  ASSERT_TRUE(result.ok());
  // A hold of zero means that the show does not advance on its own, so the scripted keys alone
  // drive it.
  EXPECT_EQ(result->holdUs, 0u);
}

TEST(ParseOptions, EveryMachineAndSpeedNameIsAccepted) {
  // Walking the program's own table covers a new machine without a change here. The speed classes
  // below are listed by hand, so a new one has to be added.
  for (const MachineProfile& profile : MachineProfiles()) {
    SCOPED_TRACE(profile.name);
    EXPECT_TRUE(ParseOptions({"--machine", profile.name}).ok());
  }
  for (SpeedClass speed :
       {SpeedClass::Pc8088, SpeedClass::At286, SpeedClass::Pc386, SpeedClass::Pc486}) {
    SCOPED_TRACE(SpeedClassName(speed));
    const OptionsResult result = ParseOptions({"--speed", SpeedClassName(speed)});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->speed, speed);
  }
}

TEST(ParseOptions, RefusalsNameTheValueAndWhatIsAccepted) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  };
  // The last profile in the table must appear in the refusal, which a message naming only the
  // first few machines would fail.
  const std::string someMachine = MachineProfiles().back().name;
  // 0 and 51 frames per second are both refused, and the first refusal also has to name 50. The
  // exponent form 1e3 is not accepted as a time. In the key script, entries count from one, and
  // the refusal quotes both the whole entry 7:Jump and the key name in it.
  const Case cases[] = {
      {{"--machine", "amiga"}, {"amiga", "vga", someMachine}},
      {{"--speed", "warp"}, {"warp", SpeedClassName(SpeedClass::Pc8088)}},
      {{"--fps", "0"}, {"--fps", "50"}},
      {{"--fps", "51"}, {"--fps"}},
      {{"--fps", "ten"}, {"ten"}},
      {{"--seed", "-3"}, {"--seed", "-3"}},
      {{"--seed", "8640000"}, {"8640000"}},
      {{"--hold", "two"}, {"--hold", "two"}},
      {{"--stop-after", "1e3"}, {"--stop-after"}},
      {{"--keys", "5:Space,7:Jump"}, {"entry 2", "7:Jump", "Jump"}},
      {{"--keys", "@/nonexistent/keys.txt"}, {"/nonexistent/keys.txt"}},
      {{"--gif"}, {"--gif", "value"}},
      {{"--out="}, {"--out"}},
      {{"--colour", "red"}, {"--colour"}},
      {{"--monitor", "tv"}, {"\"tv\"", "sharp", "crt", "crt-mask"}},
      {{"shots"}, {"shots"}},
  };
  for (const Case& c : cases) {
    // Some cases have a single argument, so the second is added to the trace only when there is
    // one.
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const OptionsResult result = ParseOptions(c.args);
    ASSERT_FALSE(result.ok());
    for (const std::string& mention : c.mentions) {
      EXPECT_TRUE(Contains(result.error(), mention)) << result.error() << " lacks " << mention;
    }
  }
}

// Items by what a viewer would call them: names in any case, words of a caption, and the
// captions the overlaid sequences show.
TEST(ParseOptions, ItemsByTheWordsAViewerUses) {
  // Upper and lower case are equal, and a name matches with hyphens or with spaces:
  // SATURN-AND-MOONS and "Saturn and moons" both give step 35. A plain number is the step itself.
  const std::pair<const char*, int> cases[] = {
      {"fern", 71},
      {"A FERN", 71},
      {"Fern", 71},
      {"saturn", 35},
      {"Saturn and moons", 35},
      {"SATURN-AND-MOONS", 35},
      {"hummingbirds", 66},
      {"quadric", 56},
      {"mandelbrot", 69},
      {"the machine", 2},
      {"61", 61},
  };
  for (const auto& [text, step] : cases) {
    SCOPED_TRACE(text);
    const OptionsResult result = ParseOptions({"--from", text});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->from->step, step);
  }
  // Words in several captions name no item: the refusal lists some of them.
  const OptionsResult several = ParseOptions({"--from", "polygons"});
  ASSERT_FALSE(several.ok());
  EXPECT_TRUE(Contains(several.error(), "twisted-polygons")) << several.error();
}

TEST(ParseOptions, ASpanThatEndsBeforeItStartsIsRefused) {
  // ShowStages covers several steps, so this keeps only the stages of the first step listed there,
  // in table order. Taking them from the table avoids fixing stage names in the test.
  const std::vector<std::string> stages = [] {
    std::vector<std::string> names;
    for (const ShowStage& stage : ShowStages()) {
      if (stage.step == ShowStages()[0].step) names.push_back(stage.name);
    }
    return names;
  }();
  // The cases below index stages[1], so stop here if the step has fewer than two.
  ASSERT_GE(stages.size(), 2u);
  const std::string step = std::to_string(ShowStages()[0].step);
  struct Case {
    std::string from, to;
    bool ok;
  };
  // A span may be a single item, as 20 to 20 shows. Stages of one step are ordered among
  // themselves, so the second to the first is refused. In the last case a whole step as the end
  // reaches past its own second stage, so the span is valid.
  const Case cases[] = {
      {"saturn", "opening-picture", false},
      {"60", "20", false},
      {"20", "20", true},
      {"20", "60", true},
      {stages[1], stages[0], false},
      {stages[0], stages[1], true},
      {stages[1], step, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " to " + c.to);
    const OptionsResult result = ParseOptions({"--from", c.from, "--to", c.to});
    EXPECT_EQ(result.ok(), c.ok) << result.error();
    if (!c.ok) {
      EXPECT_TRUE(Contains(result.error(), "end before it starts")) << result.error();
    }
  }
}

// The video keeps the monitor's 4:3: other shapes are refused, and every refusal names the limit
// that was crossed.
TEST(ParseOptions, VideoSizesAre4By3EvenAndWithinTheLimits) {
  // The smallest and largest permitted sizes are themselves accepted.
  for (const char* size : {"64x48", "640x480", "1440x1080", "7680x5760"}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(ParseOptions({"--size", size}).ok());
  }
  // Suggested sizes are 4k by 3k with k even, so that both sides are even. For 1000x1000, k = 332
  // gives 1328x996, since 334 would be 1002 high. 964x723 is exactly 4:3 with k = 241, but 723 is
  // odd, so the refusal offers k = 240, which is 960x720. 10240x7680 and 32x24 have the right
  // shape and fail only on the limits.
  const std::pair<const char*, std::vector<std::string>> refused[] = {
      {"1000x1000", {"not 4:3", "1328x996"}}, {"1920x1080", {"not 4:3", "1440x1080"}},
      {"10240x7680", {"7680x5760"}},          {"32x24", {"64x48"}},
      {"964x723", {"even", "960x720"}},       {"big", {"WIDTHxHEIGHT"}},
  };
  for (const auto& [size, mentions] : refused) {
    SCOPED_TRACE(size);
    const OptionsResult result = ParseOptions({"--size", size});
    ASSERT_FALSE(result.ok());
    for (const std::string& mention : mentions) {
      EXPECT_TRUE(Contains(result.error(), mention)) << result.error() << " lacks " << mention;
    }
  }
}

TEST(ParseOptions, ShortFormsAndTheEndOfOptionsAsInGnuPrograms) {
  EXPECT_TRUE(ParseOptions({"-V"}).value().version);
  EXPECT_TRUE(ParseOptions({"-h"}).value().help);
  EXPECT_TRUE(ParseOptions({"--out", "pictures", "--"}).ok());
  // After a bare -- nothing is read as an option any more, so --out becomes a plain argument, and
  // plain arguments are refused. A -- with nothing after it, as above, changes nothing.
  const OptionsResult after = ParseOptions({"--", "--out", "pictures"});
  ASSERT_FALSE(after.ok());
  EXPECT_TRUE(Contains(after.error(), "\"--out\"")) << after.error();
}

TEST(ParseOptions, UnambiguousBeginningsOfLongOptionsAsInGnuPrograms) {
  struct Case {
    std::vector<std::string> args;
    bool player;
    std::string accepted;  // what the run takes it for, or empty when it is refused
    std::string mention;   // in the refusal
  };
  // A beginning is accepted when just one of the program's long options starts with it: --mach can
  // only be --machine. --vid fits both --video and --video-fps, so it is refused with both named.
  // --fu works only in the player, and a single dash does not introduce a shortened long name, so
  // -m is unknown.
  const Case cases[] = {
      {{"--mach", "cga"}, false, "cga", ""},
      {{"--mach=ega64"}, true, "ega64", ""},
      {{"--machine", "ega256"}, false, "ega256", ""},
      // Exact names win over longer ones they begin, and beginnings count per program: lumo has
      // no --size or --sheet, so its --s is one of two.
      {{"--s", "1"}, false, "", "--speed, --seed, --size, --sheet or --stop-after"},
      {{"--s", "1"}, true, "", "--speed or --seed"},
      {{"--vid", "a.mp4"}, false, "", "--video or --video-fps"},
      {{"--fu"}, false, "", "unknown option --fu"},
      {{"--fu"}, true, "", ""},
      {{"--"}, false, "", ""},
      {{"-m", "cga"}, false, "", "unknown option -m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.player ? " (lumo)" : " (lumo-capture)"));
    const OptionsResult result = c.player ? ParsePlayerOptions(c.args) : ParseOptions(c.args);
    // A non-empty mention marks a case that must be refused. When both strings are empty, being
    // accepted is all that is checked.
    if (!c.mention.empty()) {
      ASSERT_FALSE(result.ok());
      EXPECT_TRUE(Contains(result.error(), c.mention)) << result.error();
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error();
    if (!c.accepted.empty()) {
      EXPECT_EQ(result->machine, c.accepted);
    }
  }
  EXPECT_TRUE(ParsePlayerOptions({"--fu"})->fullscreen);
}

// An empty note means there is nothing to tell the user. A time limit on its own still keeps
// nothing, so it gets a note as well.
TEST(NothingToWriteNote, OnlyWhenARunWouldKeepNothing) {
  EXPECT_TRUE(Contains(NothingToWriteNote(ParseOptions({}).value()), "--help"));
  EXPECT_TRUE(Contains(NothingToWriteNote(ParseOptions({"--stop-after", "5"}).value()), "--out"));
  // Each of these alone silences the note: three name an output, --list asks for the list, and
  // --quiet asks for silence.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--out", "d"}, {"--log", "-"}, {"--list"}, {"--quiet"}, {"--video", "a.mp4"}}) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(NothingToWriteNote(ParseOptions(args).value()), "");
  }
}

TEST(ParseOptions, KeyScriptFromAFile) {
  const std::string path = ::testing::TempDir() + "capture_keys.txt";
  {
    // The inner block closes the stream, which flushes the script to disk before ParseOptions
    // opens it.
    std::ofstream file(path);
    file << "# wait for the first card\n10:Space\n+2.5:y   # answer the question\n+1:Esc\n";
  }
  const OptionsResult result = ParseOptions({"--keys", "@" + path});
  // Removed before the first assertion, so a failing test leaves no file behind.
  std::remove(path.c_str());
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_EQ(result->keys.size(), 3u);
  // Relative times count from the entry before: 10 + 2.5 = 12.5 seconds, then 12.5 + 1 = 13.5.
  EXPECT_EQ(result->keys[1].atUs, 12500000u);
  EXPECT_EQ(result->keys[1].key.ascii, 'y');
  EXPECT_EQ(result->keys[2].atUs, 13500000u);
}

TEST(HelpText, DocumentsEveryOptionAndTheKeyScript) {
  const std::string help = HelpText();
  // The list is kept by hand, so an option added to the program is checked only once it is added
  // here. It also holds samples of the key script's notation.
  for (const char* option : {"--out", "--aspect", "--gif", "--fps", "--machine", "--seed",
                             "--speed", "--keys", "--hold", "--log", "--stop-after", "--help",
                             "--version", "TIME:KEY", "Esc", "F10", "Ctrl+A", "--monitor"}) {
    EXPECT_TRUE(Contains(help, option)) << option;
  }
}

TEST(ParseKeyScript, EntriesBecomeTimedPcKeys) {
  struct Case {
    const char* script;
    uint64_t atUs;
    uint8_t ascii;
    uint8_t scan;
  };
  // The first colon ends the time, so in 6:: the second colon is the key; likewise a comma or #
  // straight after the colon is a key, not a separator or a comment. Ctrl with a letter gives its
  // place in the alphabet, so Ctrl+Z is 26. Keys without a character have ascii 0 and are known by
  // their scan code. Digits beyond the microsecond are cut, not rounded: 8.0000019 becomes
  // 8000001.
  const Case cases[] = {
      {"1:a", 1000000, 'a', 0},    {"0.25:Space", 250000, ' ', 0x39},
      {"2:esc", 2000000, 27, 1},   {"2:ENTER", 2000000, 13, 0x1C},
      {"3:F1", 3000000, 0, 59},    {"3:f10", 3000000, 0, 68},
      {"4:Up", 4000000, 0, 72},    {"4:PgDn", 4000000, 0, 81},
      {"5:Ctrl+C", 5000000, 3, 0}, {"5:ctrl+z", 5000000, 26, 0},
      {"6::", 6000000, ':', 0},    {"6:,", 6000000, ',', 0},
      {"7:#", 7000000, '#', 0},    {"8.0000019:Y", 8000001, 'Y', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Result<std::vector<ScriptedKey>> result = ParseKeyScript(c.script);
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result.value().size(), 1u);
    EXPECT_EQ(result.value()[0].atUs, c.atUs);
    EXPECT_EQ(result.value()[0].key.ascii, c.ascii);
    // A scan of 0 beside a character means the row makes no claim about the scan code, so it is
    // not compared.
    if (c.ascii == 0 || c.scan != 0) {
      EXPECT_EQ(result.value()[0].key.scan, c.scan);
    }
  }
}

TEST(ParseKeyScript, SeparatorsRelativeTimesAndComments) {
  // In 2:,, the first comma is the key and the second one separates. +0.5 then counts from 2
  // seconds and gives 2.5. The commented 9:Esc does not move the clock, so +1 gives 3.5, not 10.
  const Result<std::vector<ScriptedKey>> result =
      ParseKeyScript("  1:a,2:,, +0.5:b\n# 9:Esc\n\t+1:c  ");
  ASSERT_TRUE(result.ok()) << result.error();
  std::vector<std::pair<uint64_t, uint8_t>> got;
  for (const ScriptedKey& k : result.value()) got.emplace_back(k.atUs, k.key.ascii);
  EXPECT_EQ(got, (std::vector<std::pair<uint64_t, uint8_t>>{
                     {1000000, 'a'}, {2000000, ','}, {2500000, 'b'}, {3500000, 'c'}}));
  // The parser takes an empty script as no keys at all.
  EXPECT_TRUE(ParseKeyScript("").value().empty());
}

TEST(ParseKeyScript, ErrorsNameTheEntryByNumberAndText) {
  struct Case {
    const char* script;
    const char* entry;
  };
  // Entries may also be parted by spaces, which is why 3:Shift is entry 3. 5:a,4:b fails because
  // time may not run backwards, and the later entry is the one blamed. A lone dot has no digits
  // and so is not a time.
  const Case cases[] = {
      {"Space", "entry 1 \"Space\""},
      {"1:a,x:b", "entry 2 \"x:b\""},
      {"1:a 2:b 3:Shift", "entry 3"},
      {"1:a,2:", "entry 2 \"2:\""},
      {"5:a,4:b", "entry 2 \"4:b\""},
      {"1:F11", "F11"},
      {"1:Ctrl+1", "Ctrl+1"},
      {"-1:a", "entry 1"},
      {".:a", "entry 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Result<std::vector<ScriptedKey>> result = ParseKeyScript(c.script);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(Contains(result.error(), c.entry)) << result.error();
  }
}

TEST(EventLine, EachEventKindWithItsFields) {
  struct Case {
    ShowEvent event;
    uint64_t atUs;
    const char* line;
  };
  // Sets every field whatever the kind, so the expected lines below show which fields each kind
  // writes.
  auto event = [](EventKind kind, std::string text = "", std::string text2 = "", int code = 0,
                  uint8_t key = 0) {
    ShowEvent e;
    e.kind = kind;
    e.text = std::move(text);
    e.text2 = std::move(text2);
    e.code = code;
    e.key = key;
    return e;
  };
  // The kind alone decides the fields: an empty caption still writes its text as "", while a
  // restored palette writes only time and event. A card's text and text2 come out as first and
  // second.
  const Case cases[] = {
      {event(EventKind::Caption, "DIAMONDS ANYONE ..??"), 12500000,
       R"({"t":12.5,"event":"caption","text":"DIAMONDS ANYONE ..??"})"},
      {event(EventKind::Caption), 0, R"({"t":0.0,"event":"caption","text":""})"},
      {event(EventKind::Card, "AND NOW....", "ON THE LIGHTER SIDE...."), 1000001,
       R"({"t":1.000001,"event":"card","first":"AND NOW....","second":"ON THE LIGHTER SIDE...."})"},
      {event(EventKind::KeyPressed, "", "", 0, 32), 2000000,
       R"({"t":2.0,"event":"key-pressed","key":32})"},
      {event(EventKind::KeyRead, "", "", 0, 27), 3010000,
       R"({"t":3.01,"event":"key-read","key":27})"},
      {event(EventKind::PaletteRestored), 4000000, R"({"t":4.0,"event":"palette-restored"})"},
      {event(EventKind::Overlay, "", "", -5), 0, R"({"t":0.0,"event":"overlay","code":-5})"},
      {event(EventKind::Exit, "", "", 1), 5000000, R"({"t":5.0,"event":"exit","code":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(EventLine(c.event, c.atUs), c.line);
  }
  EXPECT_EQ(StoppedLine(90000000), R"({"t":90.0,"event":"stopped"})");
}

TEST(JsonEscape, QuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(JsonEscape("plain ..?? & 3-D"), "plain ..?? & 3-D");
  EXPECT_EQ(JsonEscape("say \"hi\""), "say \\\"hi\\\"");
  EXPECT_EQ(JsonEscape("a\\b"), "a\\\\b");
  EXPECT_EQ(JsonEscape("l1\nl2\r\t"), "l1\\nl2\\r\\t");
  // 0x7f is escaped as well, although JSON requires it only for characters below 0x20.
  EXPECT_EQ(JsonEscape(std::string("\x01\x1f\x7f", 3)), "\\u0001\\u001f\\u007f");
  // The explicit length of 5 keeps the zero byte and the x after it; built from the bare literal,
  // the string would end at nul.
  EXPECT_EQ(JsonEscape(std::string("nul\0x", 5)), "nul\\u0000x");
}

TEST(FormatSeconds, DecimalWithoutTrailingZeros) {
  // At least one decimal is written, so 0 gives 0.0, and leading zeros of the fraction are kept,
  // so 1 gives 0.000001. The last value is one microsecond short of a full day.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0.0"},        {1, "0.000001"},      {999999, "0.999999"},          {1000000, "1.0"},
      {1230000, "1.23"}, {200000000, "200.0"}, {86399999999, "86399.999999"},
  };
  for (const auto& [us, text] : cases) EXPECT_EQ(FormatSeconds(us), text) << us;
}

TEST(PictureName, NumberedAndNamedAfterTheCaption) {
  EXPECT_EQ(PictureName(7, "COMMON ASSORTED, SELF DESTRUCTING LINES IN A BIT OF SPACE"),
            "0007-common-assorted-self-destructing-lines-in-a-bit-of-space.png");
  EXPECT_EQ(PictureName(16, "DIAMONDS ANYONE ..??"), "0016-diamonds-anyone.png");
  EXPECT_EQ(PictureName(3, "3-D BARS IN SLOW MOTION"), "0003-3-d-bars-in-slow-motion.png");
  EXPECT_EQ(PictureName(12, "untitled", "stopped"), "0012-untitled-stopped.png");
  EXPECT_EQ(PictureName(1, "..??"), "0001.png");
  EXPECT_EQ(PictureName(12345, "x"), "12345-x.png");
  // Long captions are cut so names stay manageable, never in a way that leaves a dash.
  const std::string name = PictureName(1, std::string(200, 'A'));
  EXPECT_LE(name.size(), 70u);
  EXPECT_EQ(name.find("-.png"), std::string::npos);
  // The stop picture keeps its mark whatever the caption's length.
  const std::string stopped =
      PictureName(2, std::string(40, 'A') + " " + std::string(40, 'B'), "stopped");
  // "-stopped.png" is 12 characters long. The caption here has 81, so it is the caption that must
  // give way, not the mark.
  EXPECT_EQ(stopped.substr(stopped.size() - 12), "-stopped.png") << stopped;
}

}  // namespace
}  // namespace lumo::capture
