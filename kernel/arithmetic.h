// Arithmetic shared by the kernel and the show: floor division (also by a reciprocal), 16-bit
// wrap-around and the 16-byte block that the rasterisers move pixels in.
//
// The show's numbers are 16-bit and wrap as they did on the PC, so a wide intermediate result is
// brought back with the Wrap family rather than by a cast that hides which width was meant.
// Bytes16 is GCC's vector of sixteen bytes where the compiler has one; elsewhere, and in builds
// with LUMO_PORTABLE_VECTORS, it is a plain struct with the same operators, so the code written
// against it compiles to the same results either way.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__wasm_simd128__) && !defined(LUMO_PORTABLE_VECTORS)
#include <wasm_simd128.h>
#endif

namespace lumo {

// ---- Division ----

// n / d rounded towards minus infinity, for either sign of n and d (d != 0).
constexpr int64_t FloorDiv(int64_t n, int64_t d) {
  const int64_t q = n / d;
  const int64_t r = n % d;
  return q - static_cast<int64_t>(r != 0 && (r < 0) != (d < 0));
}

// n / d rounded towards plus infinity.
constexpr int64_t CeilDiv(int64_t n, int64_t d) {
  return -FloorDiv(-n, d);
}

// FloorDiv by one positive divisor many times over, as one multiply: a 64-bit division takes
// tens of cycles, and text divides both coordinates of every stroke's ends. With
// m = floor(2^32 / d) + 1, floor(k m / 2^32) is floor(k / d) for 0 <= k <= (2^32 - 1) / d, as
// m d exceeds 2^32 by at most d. n is moved up by a multiple of d into that range first; an n
// beyond Reach() divides as FloorDiv does.
class FloorDivider {
 public:
  explicit constexpr FloorDivider(int64_t divisor)
      : d_(divisor),
        multiplier_((uint64_t{1} << 32) / static_cast<uint64_t>(divisor) + 1),
        // At most 2^31 - 1, so that k m stays below 2^64 even for d = 1.
        offsetQuotient_(std::min<int64_t>(((int64_t{1} << 32) - 1) / divisor, INT32_MAX) /
                        (2 * divisor)),
        offset_(offsetQuotient_ * divisor) {}

  constexpr int64_t operator()(int64_t n) const {
    if (n <= -offset_ || n >= offset_) return FloorDiv(n, d_);
    return Near(n);
  }

  // The n above -Reach() and below Reach() take the multiply.
  constexpr int64_t Reach() const { return offset_; }
  // The multiply alone, for an n the caller knows to be within Reach().
  constexpr int64_t Near(int64_t n) const {
    const auto k = static_cast<uint64_t>(n + offset_);
    return static_cast<int64_t>((k * multiplier_) >> 32) - offsetQuotient_;
  }

 private:
  int64_t d_;
  uint64_t multiplier_;
  int64_t offsetQuotient_;
  int64_t offset_;
};

// ---- Wrap-around ----

// The low bits of a wide result, as the show's 16-bit (and 8- and 32-bit) arithmetic leaves them.
constexpr int16_t Wrap16(int64_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu));
}
constexpr uint16_t WrapU16(int64_t value) {
  return static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu);
}
constexpr int8_t Wrap8(int64_t value) {
  return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(value) & 0xFFu));
}
constexpr int32_t Wrap32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu));
}

// ---- Sixteen bytes at a time ----

// Bytes16 is moved to and from memory with std::memcpy only, so it never needs to be aligned.
#if defined(__GNUC__) && !defined(LUMO_PORTABLE_VECTORS)

using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Sixteen copies of one byte.
inline Bytes16 BroadcastBytes(uint8_t value) {
  return Bytes16{} + value;
}

// 0xFF in each byte where a and b hold the same byte, 0 elsewhere.
inline Bytes16 EqualBytes(Bytes16 a, Bytes16 b) {
  return reinterpret_cast<Bytes16>(a == b);
}

#else

struct Bytes16 {
  uint8_t lane[16];
};

inline Bytes16 BroadcastBytes(uint8_t value) {
  Bytes16 v;
  std::memset(v.lane, value, sizeof v.lane);
  return v;
}

inline Bytes16 EqualBytes(Bytes16 a, Bytes16 b) {
  Bytes16 v;
  for (int i = 0; i < 16; ++i) v.lane[i] = a.lane[i] == b.lane[i] ? 0xFF : 0x00;
  return v;
}

// The lane by lane operators of the vector type.
template <typename Op>
inline Bytes16 EachLane(Bytes16 a, Bytes16 b, Op op) {
  Bytes16 v;
  for (int i = 0; i < 16; ++i) v.lane[i] = static_cast<uint8_t>(op(a.lane[i], b.lane[i]));
  return v;
}
inline Bytes16 operator&(Bytes16 a, Bytes16 b) {
  return EachLane(a, b, [](unsigned x, unsigned y) { return x & y; });
}
inline Bytes16 operator|(Bytes16 a, Bytes16 b) {
  return EachLane(a, b, [](unsigned x, unsigned y) { return x | y; });
}
inline Bytes16 operator^(Bytes16 a, Bytes16 b) {
  return EachLane(a, b, [](unsigned x, unsigned y) { return x ^ y; });
}
inline Bytes16 operator~(Bytes16 a) {
  return EachLane(a, a, [](unsigned x, unsigned) { return ~x; });
}

#endif

// The top bit of each of sixteen bytes gathered into sixteen bits, the first byte's lowest. SSE2
// and WebAssembly's SIMD have one instruction for it; elsewhere each half is gathered by a
// multiply.
inline uint32_t ByteSigns(Bytes16 bytes) {
#if defined(__GNUC__) && defined(__SSE2__) && !defined(LUMO_PORTABLE_VECTORS)
  using Chars16 = char __attribute__((vector_size(16)));
  return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars16>(bytes)));
#elif defined(__wasm_simd128__) && !defined(LUMO_PORTABLE_VECTORS)
  return static_cast<uint32_t>(wasm_i8x16_bitmask(reinterpret_cast<v128_t>(bytes)));
#else
  static_assert(std::endian::native == std::endian::little);
  uint64_t words[2];
  std::memcpy(words, &bytes, 16);
  auto gather = [](uint64_t word) {
    return static_cast<uint32_t>(((word & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
  };
  return gather(words[0]) | gather(words[1]) << 8;
#endif
}

}  // namespace lumo
