// Key scripts: the keys lumo-capture presses, each at an emulated time.
//
// A script is a list of entries TIME:KEY separated by commas, blanks or line breaks. TIME is in
// emulated seconds (a decimal such as 12 or 3.25); a leading + makes it relative to the entry
// before. KEY is one printable character or a key name (Space, Esc, Enter, Tab, Backspace, Comma,
// Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1..F10, Ctrl+A..Ctrl+Z), names in any
// case. A # at the start of an entry comments out the rest of its line. Errors quote the entry cut
// to about 60 characters, with control characters escaped, so a binary file stays readable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/headless_display.h"
#include "pc/result.h"

namespace lumo::capture {

// No sensible script comes near this; a bigger one is refused before it is read.
inline constexpr size_t kMaxKeyScriptBytes = 1000000;
// The latest emulated time a script may reach, far beyond any run of the show.
inline constexpr uint64_t kMaxKeyScriptUs = 10000000ull * 1000000;

// The keys in the order of their times; a failure names the offending entry.
Result<std::vector<ScriptedKey>> ParseKeyScript(const std::string& script);

// The PC key a name or character stands for; nullopt when it is none of the accepted forms.
std::optional<PcKey> ParseKeyName(const std::string& name);

// Parses a decimal number of seconds into microseconds (no sign, no exponent, at most six
// decimals counted); nullopt when the text is not such a number.
std::optional<uint64_t> ParseSecondsToMicros(const std::string& text);

// The text lumo-capture --help shows for the script format.
const char* KeyScriptHelp();

}  // namespace lumo::capture
