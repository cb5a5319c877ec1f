// libFuzzer target for lumo-capture's command line: the input, split at NUL bytes, is the argument
// list. Any list must give a result or a sentence, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/capture/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  // A key script file named in the input is never opened: fuzzing must not read the disk.
  for (std::string& arg : args) {
    if (arg.find('@') != std::string::npos) arg.clear();
  }
  (void)lumo::capture::ParseOptions(args);
  return 0;
}
