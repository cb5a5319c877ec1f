// Build-time tool: writes the man pages and the bash completion from the programs' own tables.
//
// Usage: lumo_docs man TEMPLATE OUTPUT PROGRAM   (PROGRAM: lumo or lumo-capture)
//        lumo_docs completion OUTPUT
// A man page template is hand-written prose with marker lines (@OPTIONS@, @WINDOW_KEYS@,
// @MACHINES@, @KEY_SCRIPT@) where the option table, the window-key table, the machine profiles
// and the key-script format are set; @VERSION@ anywhere becomes the version. So the pages cannot
// lag behind the programs, and a test checks the installed pages against the same tables.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/capture/key_script.h"
#include "app/capture/options.h"
#include "host/window_keys.h"
#include "pc/machine.h"
#include "show/show.h"

namespace {

using lumo::capture::OptionRow;

// Appends WORD to a blank-separated LIST. (Appending in place also keeps GCC 12 at -O3 from a
// false -Wrestrict alarm that string concatenation raises inside libstdc++.)
void AppendWord(std::string& list, std::string_view word) {
  if (!list.empty()) list += ' ';
  list += word;
}

// Escapes text for roff: backslashes, dashes (as minus signs in option names), a leading dot or
// quote, and the few non-ASCII characters the tables use.
std::string Roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (text.compare(i, 3, "\xe2\x80\x94") == 0) {
      out += "\\(em";
      i += 2;
    } else if (text.compare(i, 2, "\xc3\x97") == 0) {
      out += "\\(mu";
      i += 1;
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Breaks a text line of roff at blanks into lines of at most 78 bytes, as mandoc's lint asks.
std::string Filled(const std::string& line) {
  std::string out, current;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (!current.empty() && current.size() + 1 + word.size() > 78) {
      out += current + "\n";
      current.clear();
    }
    AppendWord(current, word);
  }
  return out + current + "\n";
}

// The help line as a sentence: a capital first letter and a full stop.
std::string Sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

unsigned ProgramBit(const std::string& program) {
  return program == "lumo" ? lumo::capture::kPlayer : lumo::capture::kCapture;
}

std::string OptionsSection(const std::string& program) {
  std::string text;
  for (const OptionRow& option : lumo::capture::Options()) {
    if ((option.programs & ProgramBit(program)) == 0) continue;
    text += ".TP\n";
    std::string names = option.shortName != nullptr
                            ? "\\fB" + Roff(option.shortName) + "\\fR, \\fB" + Roff(option.name)
                            : "\\fB" + Roff(option.name);
    names += "\\fR";
    if (option.argument != nullptr) names += " \\fI" + Roff(option.argument) + "\\fR";
    text += names + "\n" + Filled(Roff(Sentence(lumo::capture::OptionHelp(option))));
  }
  return text;
}

std::string WindowKeysSection() {
  std::string text;
  for (const lumo::WindowKey& key : lumo::WindowKeys()) {
    text += ".TP\n.B " + Roff(key.keys) + "\n" +
            Filled(Roff(Sentence(WindowKeyAction(key, lumo::kPlayerWindow))));
  }
  return text;
}

std::string MachinesSection() {
  std::string text;
  for (const lumo::MachineProfile& profile : lumo::MachineProfiles()) {
    text += ".TP\n.B " + Roff(profile.name) + "\n" + Filled(Roff(Sentence(profile.description)));
  }
  return text;
}

std::string KeyScriptSection() {
  std::string flat = lumo::capture::KeyScriptHelp();
  for (char& c : flat) {
    if (c == '\n') c = ' ';
  }
  // One sentence a line, as roff sources are written.
  std::string text;
  std::istringstream words(flat);
  std::string word, line;
  while (words >> word) {
    AppendWord(line, word);
    if (word.back() == '.' || word.back() == ';') {
      text += Filled(Roff(line));
      line.clear();
    }
  }
  if (!line.empty()) text += Filled(Roff(line));
  return text;
}

int WriteMan(const std::string& templatePath, const std::string& output,
             const std::string& program) {
  std::ifstream in(templatePath);
  if (!in) {
    std::cerr << "lumo_docs: cannot read " << templatePath << "\n";
    return 1;
  }
  std::string page, line;
  while (std::getline(in, line)) {
    if (line == "@OPTIONS@") {
      page += OptionsSection(program);
    } else if (line == "@WINDOW_KEYS@") {
      page += WindowKeysSection();
    } else if (line == "@MACHINES@") {
      page += MachinesSection();
    } else if (line == "@KEY_SCRIPT@") {
      page += KeyScriptSection();
    } else {
      for (size_t at = line.find("@VERSION@"); at != std::string::npos;
           at = line.find("@VERSION@")) {
        line.replace(at, 9, LUMO_VERSION);
      }
      page += line + "\n";
    }
  }
  std::ofstream out(output);
  out << page;
  return out.flush() ? 0 : 1;
}

// The words one program completes after its options, and what each option's value is.
std::string OptionWords(unsigned program) {
  std::string words;
  for (const OptionRow& option : lumo::capture::Options()) {
    if ((option.programs & program) == 0) continue;
    AppendWord(words, option.name);
    if (option.shortName != nullptr) words += std::string(" ") + option.shortName;
  }
  return words;
}

std::string ValueCases() {
  std::string dirs, files, items, none, fixed;
  for (const OptionRow& option : lumo::capture::Options()) {
    if (option.argument == nullptr) continue;
    const std::string argument = option.argument;
    const std::string name = option.name;
    if (name == "--machine" || name == "--speed") continue;
    if (const std::vector<std::string> values = lumo::capture::OptionValues(option);
        !values.empty()) {
      std::string words;
      for (const std::string& value : values) AppendWord(words, value);
      fixed +=
          "    " + name + ") COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\")); return ;;\n";
      continue;
    }
    std::string& list = argument == "DIR"      ? dirs
                        : argument == "FILE"   ? files
                        : argument == "ITEM"   ? items
                        : argument == "SCRIPT" ? files
                                               : none;
    list += (list.empty() ? "" : "|") + name;
  }
  std::string text;
  text += "    --machine) COMPREPLY=($(compgen -W \"$machines\" -- \"$cur\")); return ;;\n";
  text += "    --speed) COMPREPLY=($(compgen -W \"$speeds\" -- \"$cur\")); return ;;\n";
  text += fixed;
  if (!items.empty()) {
    text += "    " + items + ") COMPREPLY=($(compgen -W \"$items\" -- \"$cur\")); return ;;\n";
  }
  if (!dirs.empty()) text += "    " + dirs + ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
  if (!files.empty()) {
    text += "    " + files + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
  }
  if (!none.empty()) text += "    " + none + ") return ;;\n";
  return text;
}

int WriteCompletion(const std::string& output) {
  std::string machines, speeds, items;
  for (const lumo::MachineProfile& profile : lumo::MachineProfiles()) {
    AppendWord(machines, profile.name);
  }
  std::string speedList = lumo::capture::SpeedNames();
  for (char c : speedList) {
    if (c != ',') speeds += c;
  }
  for (const lumo::ShowStep& step : lumo::ShowSteps()) {
    AppendWord(items, step.name);
  }
  std::ofstream out(output);
  out << "# bash completion for lumo and lumo-capture -*- shell-script -*-\n"
      << "# Generated from the programs' option table by lumo_docs: do not edit.\n"
      << "_lumo()\n{\n"
      << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      << "    local machines=\"" << machines << "\"\n"
      << "    local speeds=\"" << speeds << "\"\n"
      << "    local items=\"" << items << "\"\n"
      << "    local options\n"
      << "    case ${COMP_WORDS[0]##*/} in\n"
      << "    lumo-capture) options=\"" << OptionWords(lumo::capture::kCapture) << "\" ;;\n"
      << "    *) options=\"" << OptionWords(lumo::capture::kPlayer) << "\" ;;\n"
      << "    esac\n"
      << "    case $prev in\n"
      << ValueCases() << "    esac\n"
      << "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      << "}\n"
      << "complete -F _lumo lumo lumo-capture\n";
  return out.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "man" && argc == 5) return WriteMan(argv[2], argv[3], argv[4]);
  if (mode == "completion" && argc == 3) return WriteCompletion(argv[2]);
  std::cerr << "usage: lumo_docs man TEMPLATE OUTPUT PROGRAM | lumo_docs completion OUTPUT\n";
  return 2;
}
