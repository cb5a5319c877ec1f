// libFuzzer target for key scripts: any bytes give keys in time order or an error that quotes a
// short, escaped entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/capture/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  const lumo::Result<std::vector<lumo::ScriptedKey>> result = lumo::capture::ParseKeyScript(script);
  if (!result.ok()) {
    if (result.error().size() > 300) std::abort();
    for (char c : result.error()) {
      if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
    return 0;
  }
  for (size_t i = 1; i < result.value().size(); ++i) {
    if (result.value()[i].atUs < result.value()[i - 1].atUs) std::abort();
  }
  return 0;
}
