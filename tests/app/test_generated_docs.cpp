// The documents made from the programs' tables against the tables themselves: every option of each
// program in its --help, its man page and the bash completion, every window key in lumo --help,
// lumo(6) and the README's key table, and nothing in those documents that the tables do not hold.
// The checks walk the tables, so an option or key added later is covered without a new test.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/options.h"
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
    for (const OptionSpec& option : Options()) {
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

// An option the prose of a page or the README still names after it left the table.
TEST(GeneratedDocs, NoDocumentNamesAnOptionTheProgramsDoNotHave) {
  std::set<std::string> known;
  for (const OptionSpec& option : Options()) known.insert(option.name);
  for (const Program& program : Programs()) {
    std::string page = ReadFile(program.manPage);
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    const std::regex option(R"((^|[^-\w])(--[a-z][a-z0-9-]*))");
    for (std::sregex_iterator it(page.begin(), page.end(), option), end; it != end; ++it) {
      EXPECT_EQ(known.count((*it)[2]), 1u) << program.manPage << " names " << (*it)[2];
    }
  }
  // The README's command lines of the two programs.
  std::istringstream readme(ReadFile(std::string(LUMO_SOURCE_DIR) + "/README.md"));
  const std::regex command(R"((bin/lumo|lumo-capture)( |$))");
  const std::regex option(R"((^|\s)(--[a-z][a-z0-9-]*))");
  for (std::string line; std::getline(readme, line);) {
    if (!std::regex_search(line, command)) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
      EXPECT_EQ(known.count((*it)[2]), 1u) << "README.md names " << (*it)[2] << " in: " << line;
    }
  }
}

TEST(GeneratedDocs, EveryWindowKeyInLumoHelpTheManPageAndTheReadme) {
  const std::string help = PlayerHelpText();
  const std::string page = ReadFile(std::string(LUMO_PACKAGE_DIR) + "/lumo.6");
  std::string table = "| key | what it does |\n|---|---|\n";
  for (const WindowKey& key : WindowKeys()) {
    SCOPED_TRACE(key.keys);
    EXPECT_NE(help.find(std::string("  ") + key.keys), std::string::npos);
    EXPECT_NE(page.find(".B " + RoffDashes(key.keys) + "\n"), std::string::npos);
    table += std::string("| ") + key.keys + " | " + key.action + " |\n";
  }
  // The README's table is exactly the table's rows, in order, and nothing else.
  EXPECT_NE(ReadFile(std::string(LUMO_SOURCE_DIR) + "/README.md").find(table + "\n"),
            std::string::npos)
      << "README.md's key table should read:\n"
      << table;
}

}  // namespace
}  // namespace lumo::capture
