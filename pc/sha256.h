// SHA-256 (FIPS 180-4) of a byte string, as lower-case hex. The overlay manager uses it to prove
// that LUMO87.OVR is byte for byte the file the build recorded, before the loader maps any of it;
// the build records the digest with CMake's own file(SHA256), so both sides agree by standard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo {

std::string Sha256Hex(const uint8_t* bytes, size_t size);

}  // namespace lumo
