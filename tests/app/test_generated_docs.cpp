// The documents made from the programs' tables against the tables themselves: every option of each
// program in its --help, its man page and the bash completion, every window key in lumo --help,
// lumo(6) and the README's key table, and nothing in those documents that the tables do not hold.
// The checks walk the tables, so an option or key added later is covered without a new test.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/options.h"
#include "host/sdl/sdl_keys.h"
#include "host/web/dom_keys.h"
#include "host/window_keys.h"

namespace lumo::capture {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// As the man page generator writes option names and keys.
std::string RoffDashes(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

struct Program {
  const char* name;
  unsigned bit;
  std::string help;
  std::string manPage;
};

std::vector<Program> Programs() {
  return {{"lumo-capture", kCapture, HelpText(), std::string(LUMO_PACKAGE_DIR) + "/lumo-capture.1"},
          {"lumo", kPlayer, PlayerHelpText(), std::string(LUMO_PACKAGE_DIR) + "/lumo.6"}};
}

// The words the completion offers PROGRAM's options from.
std::set<std::string> CompletionWords(const std::string& program) {
  const std::string completion = ReadFile(std::string(LUMO_PACKAGE_DIR) + "/lumo.bash-completion");
  const std::string start =
      program == "lumo" ? "    *) options=\"" : "    lumo-capture) options=\"";
  const size_t at = completion.find(start);
  if (at == std::string::npos) return {};
  const size_t end = completion.find('"', at + start.size());
  std::istringstream words(completion.substr(at + start.size(), end - at - start.size()));
  std::set<std::string> set;
  for (std::string word; words >> word;) set.insert(word);
  return set;
}

TEST(GeneratedDocs, EveryOptionInTheHelpTheManPageAndTheCompletion) {
  for (const Program& program : Programs()) {
    const std::string page = ReadFile(program.manPage);
    const std::set<std::string> words = CompletionWords(program.name);
    for (const OptionRow& option : Options()) {
      if ((option.programs & program.bit) == 0) continue;
      SCOPED_TRACE(std::string(program.name) + " " + option.name);
      EXPECT_NE(program.help.find(std::string(" ") + option.name + " "), std::string::npos);
      EXPECT_NE(page.find("\\fB" + RoffDashes(option.name) + "\\fR"), std::string::npos);
      EXPECT_EQ(words.count(option.name), 1u);
      if (option.shortName != nullptr) {
        EXPECT_NE(program.help.find(option.shortName), std::string::npos);
        EXPECT_NE(page.find("\\fB" + RoffDashes(option.shortName) + "\\fR"), std::string::npos);
      }
    }
  }
}

// What bash offers after `PROGRAM OPTION ` with the generated completion loaded.
std::set<std::string> CompletedValues(const std::string& program, const std::string& option) {
  // In single quotes for sh; bash gets the file, program and option as $0, $1 and $2.
  const std::string command =
      "bash -c 'source \"$0\"; COMP_WORDS=(\"$1\" \"$2\" \"\"); COMP_CWORD=2; _lumo; "
      "printf \"%s\\n\" \"${COMPREPLY[@]}\"' " +
      std::string(LUMO_PACKAGE_DIR) + "/lumo.bash-completion " + program + " " + option;
  std::set<std::string> values;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return values;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string value(line);
    if (!value.empty() && value.back() == '\n') value.pop_back();
    if (!value.empty()) values.insert(value);
  }
  pclose(pipe);
  return values;
}

// An option whose value is one of a few words completes to exactly those, and the program takes
// each of them.
TEST(GeneratedDocs, TheCompletionOffersEachOptionsFixedValues) {
  size_t withValues = 0;
  for (const Program& program : Programs()) {
    for (const OptionRow& option : Options()) {
      const std::vector<std::string> values = OptionValues(option);
      if ((option.programs & program.bit) == 0 || values.empty()) continue;
      SCOPED_TRACE(std::string(program.name) + " " + option.name);
      ++withValues;
      EXPECT_EQ(CompletedValues(program.name, option.name),
                std::set<std::string>(values.begin(), values.end()));
      for (const std::string& value : values) {
        const std::vector<std::string> args = {option.name, value};
        const OptionsResult parsed =
            program.bit == kPlayer ? ParsePlayerOptions(args) : ParseOptions(args);
        EXPECT_TRUE(parsed.ok()) << value << ": " << parsed.error();
      }
    }
  }
  // --machine, --speed and --monitor for both, --chroma and --video-fps for lumo-capture.
  EXPECT_EQ(withValues, 8u);
}

// The long options TEXT names: "--" and a lower-case word, not inside a longer word or dash run.
std::vector<std::string> OptionsNamedIn(const std::string& text) {
  std::vector<std::string> names;
  const auto wordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  };
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    if (at > 0 && wordChar(text[at - 1])) continue;
    if (at + 2 >= text.size() || text[at + 2] < 'a' || text[at + 2] > 'z') continue;
    size_t end = at + 2;
    while (end < text.size() &&
           (std::islower(static_cast<unsigned char>(text[end])) != 0 ||
            std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) {
      ++end;
    }
    names.push_back(text.substr(at, end - at));
  }
  return names;
}

// An option the prose of a page or the README still names after it left the table.
TEST(GeneratedDocs, NoDocumentNamesAnOptionTheProgramsDoNotHave) {
  std::set<std::string> known;
  for (const OptionRow& option : Options()) known.insert(option.name);
  for (const Program& program : Programs()) {
    std::string page = ReadFile(program.manPage);
    for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
      page.erase(at, 1);
    }
    for (const std::string& name : OptionsNamedIn(page)) {
      EXPECT_EQ(known.count(name), 1u) << program.manPage << " names " << name;
    }
  }
  // The README's command lines of the two programs.
  std::istringstream readme(ReadFile(std::string(LUMO_SOURCE_DIR) + "/README.md"));
  for (std::string line; std::getline(readme, line);) {
    const bool command = line.find("bin/lumo ") != std::string::npos ||
                         line.find("lumo-capture ") != std::string::npos;
    if (!command) continue;
    for (const std::string& name : OptionsNamedIn(line)) {
      EXPECT_EQ(known.count(name), 1u) << "README.md names " << name << " in: " << line;
    }
  }
}

// The lines of TEXT after the one that is HEADING, up to the first that starts with END (an empty
// END: up to the first empty line).
std::vector<std::string> SectionLines(const std::string& text, const std::string& heading,
                                      const std::string& end) {
  std::istringstream lines(text);
  std::vector<std::string> section;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (inside && (end.empty() ? line.empty() : line.rfind(end, 0) == 0)) break;
    if (inside) section.push_back(line);
    if (line == heading) inside = true;
  }
  return section;
}

std::set<std::string> TableKeys() {
  std::set<std::string> keys;
  for (const WindowKey& key : WindowKeys()) keys.insert(key.keys);
  return keys;
}

// The keys `lumo --help` lists: each line that starts a row names one of the table's keys, or is
// kept whole as a row the table does not have.
std::set<std::string> HelpKeys() {
  std::set<std::string> listed;
  for (const std::string& line :
       SectionLines(PlayerHelpText(), "Window keys (they never reach the show):", "")) {
    if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;  // an action's continuation
    std::string named = line;
    for (const WindowKey& key : WindowKeys()) {
      const std::string label = std::string("  ") + key.keys;
      if (line.rfind(label, 0) == 0 && (line.size() == label.size() || line[label.size()] == ' ')) {
        named = key.keys;
      }
    }
    listed.insert(named);
  }
  return listed;
}

// The keys of lumo(6)'s KEYS section, as roff has them.
std::set<std::string> ManPageKeys() {
  const std::string page = ReadFile(std::string(LUMO_PACKAGE_DIR) + "/lumo.6");
  std::set<std::string> listed;
  for (const std::string& line : SectionLines(page, ".SH KEYS", ".PP")) {
    if (line.rfind(".B ", 0) == 0) listed.insert(line.substr(3));
  }
  return listed;
}

TEST(GeneratedDocs, EveryWindowKeyInLumoHelpTheManPageAndTheReadme) {
  EXPECT_EQ(HelpKeys(), TableKeys());
  std::set<std::string> roffKeys;
  for (const std::string& key : TableKeys()) roffKeys.insert(RoffDashes(key));
  EXPECT_EQ(ManPageKeys(), roffKeys);
  std::string table = "| key | what it does |\n|---|---|\n";
  for (const WindowKey& key : WindowKeys()) {
    table += std::string("| ") + key.keys + " | " + WindowKeyAction(key, kPlayerWindow) + " |\n";
  }
  // The README's table is exactly the table's rows, in order, and nothing else.
  EXPECT_NE(ReadFile(std::string(LUMO_SOURCE_DIR) + "/README.md").find(table + "\n"),
            std::string::npos)
      << "README.md's key table should read:\n"
      << table;
}

std::string Chord(const WindowBinding& binding) {
  std::string chord;
  if ((binding.modifiers & kCtrlHeld) != 0) chord += "Ctrl+";
  if ((binding.modifiers & kAltHeld) != 0) chord += "Alt+";
  return chord + HostKeyName(binding.key);
}

// What the window does with BINDING pressed, with each SDL key code that is its key.
std::set<WindowAction> WindowAnswers(const WindowBinding& binding) {
  const uint16_t modifiers =
      static_cast<uint16_t>(((binding.modifiers & kCtrlHeld) != 0 ? KMOD_LCTRL : 0) |
                            ((binding.modifiers & kAltHeld) != 0 ? KMOD_LALT : 0));
  std::set<WindowAction> answers;
  for (const SdlHostKey& code : SdlHostKeys()) {
    if (code.key == binding.key) answers.insert(WindowActionFor(code.keycode, modifiers));
  }
  return answers;
}

// What the page does with BINDING pressed, with each DOM key name that is its key.
std::set<WindowAction> PageAnswers(const WindowBinding& binding) {
  std::set<WindowAction> answers;
  for (const DomHostKey& name : DomHostKeys()) {
    if (name.key != binding.key) continue;
    const std::string key(name.name);
    DomKeyPress press;
    press.key = key.c_str();
    press.ctrl = (binding.modifiers & kCtrlHeld) != 0;
    press.alt = (binding.modifiers & kAltHeld) != 0;
    answers.insert(DomWindowAction(press));
  }
  return answers;
}

// Each key of the table names its presses, and each back end it is for answers every one of them
// with the row's action, whatever that back end calls the key.
TEST(GeneratedDocs, EveryWindowKeyIsBoundInEachOfItsBackEnds) {
  for (const WindowKey& key : WindowKeys()) {
    SCOPED_TRACE(key.keys);
    for (const WindowBinding& binding : key.Bindings()) {
      SCOPED_TRACE(Chord(binding));
      EXPECT_NE(std::string(key.keys).find(Chord(binding)), std::string::npos);
      if ((key.backEnds & kPlayerWindow) != 0) {
        EXPECT_EQ(WindowAnswers(binding), std::set<WindowAction>{binding.action});
      }
      if ((key.backEnds & kWebPage) != 0) {
        EXPECT_EQ(PageAnswers(binding), std::set<WindowAction>{binding.action});
      }
    }
  }
}

}  // namespace
}  // namespace lumo::capture
