// libFuzzer target for the overlay file check: any bytes are judged without reading past them,
// and only a file whose trailer and digest hold can pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pc/overlay.h"
#include "pc/overlay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int16_t code = lumo::CheckOverlayImage(data, size, "lumo-fuzz-identity");
  if (code != lumo::kOverlayOk && code != lumo::kOverlayError && code != lumo::kOverlayIoError) {
    std::abort();
  }
  return 0;
}
