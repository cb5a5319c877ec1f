// What the programs print on standard output for --help, --version, --list and --print-config.
// As GNU programs do, a text that cannot be written whole (a full disk, a closed descriptor) is a
// failure the user hears of, with an exit code that says so, not a silent success.
#pragma once

#include <string>

#include "pc/result.h"

namespace lumo::capture {

// Writes TEXT to standard output and flushes it; the failure's sentence gives the reason
// ("write error on standard output: no space left on device").
Status WriteStandardOutput(const std::string& text);

}  // namespace lumo::capture
